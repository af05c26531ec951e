/*
 * Lists the infrared codes that one scene sends through one transponder, and adds or deletes them.
 * The rows are derived data: reSetDataSource joins the scene's members with the shared code list,
 * and the table reads only the result. Both changes go to the gateway on a background queue first;
 * the scene and the rows follow on the main queue once the gateway has reported success. Scene and
 * transponder are held weakly, so the methods that need them lock them first and give up when
 * either has gone.
 */
#include "MainInterface/DetailViewControllers/IR/EditSceneIRDeviceBtnViewController.h"

#include <algorithm>

#include "MainInterface/DetailTabBarViewController.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/qt/pictures.h"
#include "platform/queues.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;
using ir_screens::text;

EditSceneIRDeviceBtnViewController::EditSceneIRDeviceBtnViewController(const std::shared_ptr<SenceInfo>& scene,
                                                                       const std::shared_ptr<DeviceInfo>& transponder)
    : theSceneInfo_(scene), theDeviceInfo_(transponder) {
  reSetDataSource();
}

void EditSceneIRDeviceBtnViewController::viewDidLoad() {
  IRListViewController::viewDidLoad();
  setEditBarButton("添加红外", [this] { editButtonClidk(); });
  TableView* table = loadTheTableView();
  table->setDataSource(this);
  table->setDelegate(this);
  table->reloadData();
}

// Redraws the rows already joined; it does not join them again.
void EditSceneIRDeviceBtnViewController::viewWillAppear(bool animated) {
  IRListViewController::viewWillAppear(animated);
  reloadTable();
}

// The table is null until the view has loaded, so callers need not check for it.
void EditSceneIRDeviceBtnViewController::reloadTable() {
  if (tableView()) tableView()->reloadData();
}

// Rebuilds the rows in the order of the scene's members. The old rows are cleared first, so a
// scene or transponder that has gone leaves an empty table. A member whose code number is not in
// the shared list gets no row.
void EditSceneIRDeviceBtnViewController::reSetDataSource() {
  theDatasourceArray_.clear();
  theDatasourceArray_.reserve(10);
  auto scene = theSceneInfo_.lock();
  auto transponder = theDeviceInfo_.lock();
  if (!scene || !transponder) return;
  const auto& codes = DetailTabBarViewController::defaultDetailTabBarViewController()->allTheIRDataArray();
  for (const auto& m : scene->senceDatas()) {
    if (!m || m->uID() != transponder->uId() || m->deviceID() != kTransponder) continue;
    for (const auto& c : codes)
      if (c && c->IRDataID() == m->IRID()) theDatasourceArray_.push_back(c);
  }
}

// The picker gets this screen as its delegate and reports the choice through sureToChooseIRData.
void EditSceneIRDeviceBtnViewController::editButtonClidk() {
  if (auto* nav = navigationController())
    nav->pushViewController(new ShowGatewayIRDataViewController(ShowGatewayIRDataViewController::Select, this), true);
}

// Refuses a code the scene already sends through this transponder, then a scene that is full,
// before it asks the gateway. The duplicate test runs inside the counting loop, so a repeated code
// gets its own message even when the limit is reached too.
void EditSceneIRDeviceBtnViewController::sureToChooseIRData(const std::shared_ptr<SenceData>& m) {
  auto scene = theSceneInfo_.lock();
  auto transponder = theDeviceInfo_.lock();
  if (!scene || !transponder || !m) return;
  int count = 0;
  for (const auto& member : scene->senceDatas()) {
    if (!member || member->uID() != transponder->uId()) continue;
    if (member->IRID() == m->IRID()) {
      ir_screens::toast(text("irItemEachDevIDNotSame"));
      return;
    }
    ++count;
  }
  // With 4 members counted a fifth is accepted; with 5 the next is refused.
  if (count >= kMaxStepsPerTransponder) {
    ir_screens::toast(ir_screens::formatted("irItemEachDevScene", {QString::number(kMaxStepsPerTransponder)}));
    return;
  }
  // A uid of 0 means none was set; a uid already present is kept.
  if (m->uID() == 0) m->setUID(transponder->uId());
  // The name and both messages are fetched here, so the background job need not touch the scene or
  // the text lookup.
  const auto name = scene->senceName();
  const QString added = text("addSucces"), failed = text("addFailed");
  std::weak_ptr<SenceInfo> weakScene = scene;
  QPointer<EditSceneIRDeviceBtnViewController> self(this);
  dispatchGlobal([self, weakScene, name, m, added, failed] {
    const int result = JNI_iOS_SDK::defaultJNI_iOS_SDK().addDeviceToSceneBySceneName(name, *m);
    if (result < 1) {
      ir_screens::toast(failed);
      return;
    }
    mainQueue().post([self, weakScene, m, added] {
      ir_screens::toast(added);
      // The scene gains the member even if this screen has been closed meanwhile; only the row
      // update below needs the screen.
      if (auto s = weakScene.lock()) s->senceDatas().push_back(m);
      if (!self) return;
      self->reSetDataSource();
      self->reloadTable();
    });
  });
}

int EditSceneIRDeviceBtnViewController::tableViewNumberOfRowsInSection(TableView*, int) {
  return int(theDatasourceArray_.size());
}

TableViewCell* EditSceneIRDeviceBtnViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  auto* cell = tv->dequeueReusableCellWithIdentifier("sceneDeviceIRCellID");
  if (!cell) {
    // The stored-code list's row: the same picture, name and number, inset alike.
    cell = new GatewayIRCell(TableViewCell::StyleValue1, "sceneDeviceIRCellID");
    ir_screens::showsAName(cell->textLabel());
  }
  // A row outside the data still has to return a cell, so it goes back unfilled.
  if (ip.row < 0 || std::size_t(ip.row) >= theDatasourceArray_.size()) return cell;
  const auto& code = theDatasourceArray_[std::size_t(ip.row)];
  cell->imageView()->setImageNamed("gateway_IR_data_image");
  cell->textLabel()->setText(QString::fromStdString(code->IRDataName().value_or("")));
  cell->detailTextLabel()->setText(ir_screens::formatted("irdataNum", {QString::number(code->IRDataID())}));
  // A reused row keeps its size: its name and number are placed again for their new texts.
  cell->layoutSubviews();
  return cell;
}

void EditSceneIRDeviceBtnViewController::tableViewDidSelectRowAtIndexPath(TableView* tv, IndexPath ip) {
  tv->deselectRowAtIndexPath(ip, true);
  if (ip.row < 0 || std::size_t(ip.row) >= theDatasourceArray_.size()) return;
  // Keeps the code itself and not its row number, so rows that change while the alert is open
  // cannot redirect the deletion.
  selectedEntry_ = theDatasourceArray_[std::size_t(ip.row)];
  auto* alert = new AlertView(text("sureToDelete"), QString(), this, text("cancel"), {text("delete")});
  deleteAlert_ = alert;
  alert->show();
}

// Only button 1, the delete button, goes on. The remembered code is taken out and cleared first,
// so cancelling forgets it as well.
void EditSceneIRDeviceBtnViewController::alertViewClickedButtonAtIndex(AlertView*, int buttonIndex) {
  auto code = std::move(selectedEntry_);
  selectedEntry_.reset();
  auto scene = theSceneInfo_.lock();
  auto transponder = theDeviceInfo_.lock();
  if (buttonIndex != 1 || !code || !scene || !transponder) return;
  const auto name = scene->senceName();
  const std::uint32_t uid = transponder->uId();
  std::weak_ptr<SenceInfo> weakScene = scene;
  QPointer<EditSceneIRDeviceBtnViewController> self(this);
  dispatchGlobal([self, weakScene, name, uid, code] {
    const int result = JNI_iOS_SDK::defaultJNI_iOS_SDK().deleteASceneIRInformationWithSceneName(name, uid, code->IRDataID());
    mainQueue().post([self, weakScene, uid, code, result] {
      if (result <= 0) {
        ir_screens::toast(text("deleteFailed"));
        return;
      }
      ir_screens::toast(text("deleteSuccess"));
      if (auto s = weakScene.lock()) {
        auto& members = s->senceDatas();
        // Uid, device id and code number must all match, since the scene may hold members of other
        // devices. Only the first match is erased.
        auto it = std::find_if(members.begin(), members.end(), [&](const std::shared_ptr<SenceData>& m) {
          return m && m->uID() == uid && m->deviceID() == kTransponder && m->IRID() == code->IRDataID();
        });
        if (it != members.end()) members.erase(it);
      }
      if (!self) return;
      auto& rows = self->theDatasourceArray_;
      // Removes by pointer: the captured code is the same object the row holds, so no new join is
      // needed.
      rows.erase(std::remove(rows.begin(), rows.end(), code), rows.end());
      self->reloadTable();
    });
  });
}
