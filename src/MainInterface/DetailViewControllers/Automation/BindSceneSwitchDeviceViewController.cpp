/*
 * Shows the hub's scenes and bindable devices in a two-section table and binds the tapped entry to
 * the device passed to the constructor. In the table callbacks section 0 means scenes and any
 * other section means devices. The lists are rebuilt on every appearance, and rows index straight
 * into them. A tap ends in tableViewDidSelectRowAtIndexPath, which copies what it needs, sends the
 * command from a background queue, and returns to the main queue to update the table and report
 * the outcome.
 */
#include "MainInterface/DetailViewControllers/Automation/BindSceneSwitchDeviceViewController.h"

#include "Common/Toast.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Automation/AutomationLink.h"
#include "MainInterface/DetailViewControllers/Device/EquipListCell.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/qt/localized_text.h"
#include "platform/strings.h"

using namespace lintel::platform;

namespace {

constexpr std::uint8_t kSceneCommand = 4;
constexpr std::size_t kBuiltInScenes = 2;

}  // namespace

BindSceneSwitchDeviceViewController::BindSceneSwitchDeviceViewController(std::shared_ptr<DeviceInfo> device,
                                                                         QObject* parent)
    : ZqDefaultViewController(parent), currentDeviceInfo_(std::move(device)) {
  setTitle(text("bindDeviceScene"));
}

// Acts as the filter for the device section: a device whose id is not listed here is not offered
// by rebuildLists.
bool BindSceneSwitchDeviceViewController::isBindableKind(std::uint16_t id) {
  switch (id) {
    case 0x0101: case 0x0102: case 0x0105: case 0x0110: case 0x0210: case 0x0220:
    case 0x0009: case 0x0202: case 0x0000: case 0x0002: return true;
    default: return false;
  }
}

void BindSceneSwitchDeviceViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  view()->setObjectName("bindSceneSwitchView");
  view()->setStyleSheet("#bindSceneSwitchView { background-color: white; }");
  tableview_ = new TableView(TableViewStyle::Grouped, view());
  tableview_->setObjectName("tableview");
  tableview_->setDataSource(this);
  tableview_->setDelegate(this);
  tableview_->setGeometry(view()->rect());
}

void BindSceneSwitchDeviceViewController::viewDidLayoutSubviews() {
  if (tableview_) tableview_->setGeometry(view()->rect());
}

void BindSceneSwitchDeviceViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  rebuildLists();
}

// Both vectors are refilled before the reload, because row counts and cells are read from them. A
// hub with four scenes gives two scene rows, while one with two or fewer gives none.
void BindSceneSwitchDeviceViewController::rebuildLists() {
  auto* hub = DetailTabBarViewController::defaultDetailTabBarViewController();
  scenes_.clear();
  const auto& all = hub->allTheSencesArray();
  for (std::size_t i = kBuiltInScenes; i < all.size(); ++i) scenes_.push_back(all[i]);
  devices_.clear();
  for (const auto& d : hub->allTheDevicesArray())
    if (d && isBindableKind(d->deviceId())) devices_.push_back(d);
  if (tableview_) tableview_->reloadData();
}

int BindSceneSwitchDeviceViewController::numberOfSectionsInTableView(TableView*) { return 2; }

int BindSceneSwitchDeviceViewController::tableViewNumberOfRowsInSection(TableView*, int section) {
  return int(section == 0 ? scenes_.size() : devices_.size());
}

QString BindSceneSwitchDeviceViewController::tableViewTitleForHeaderInSection(TableView*, int section) {
  return text(section == 0 ? "selectBindSen" : "selectBindDev");
}

TableViewCell* BindSceneSwitchDeviceViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  // Separate reuse ids keep scene cells and device cells in pools of their own.
  const QString id = ip.section == 0 ? "thesencellid" : "thedevcellid";
  auto* cell = qobject_cast<EquipListCell*>(tv->dequeueReusableCellWithIdentifier(id));
  if (!cell) {
    cell = new EquipListCell(id);
    // The row's covering button carries the tap: it chooses the row.
    QPointer<EquipListCell> guarded(cell);
    // Connected only when the cell is created. Connecting on each reuse would add up handlers and
    // send the command several times for one tap.
    connect(cell->clickButton(), &Button::touchUpInside, this, [this, guarded] {
      if (!guarded || !tableview_) return;
      // The row is looked up at the moment of the tap, since a reused cell may by then stand for
      // another row than the one it was created for.
      if (auto at = tableview_->indexPathForCell(guarded)) tableViewDidSelectRowAtIndexPath(tableview_, *at);
    });
  }
  if (ip.section == 0) {
    cell->fillWithScene(ip.row < int(scenes_.size()) ? scenes_[ip.row] : nullptr);
  } else {
    cell->fillWithDevice(ip.row < int(devices_.size()) ? devices_[ip.row] : nullptr);
  }
  // Set either way, as a reused cell may still carry the checkmark of its former row.
  cell->setAccessoryType(selectedIndexPath_ && *selectedIndexPath_ == ip ? TableViewCell::AccessoryCheckmark
                                                                         : TableViewCell::AccessoryNone);
  return cell;
}

double BindSceneSwitchDeviceViewController::tableViewHeightForRowAtIndexPath(TableView*, IndexPath) { return 65; }
double BindSceneSwitchDeviceViewController::tableViewHeightForHeaderInSection(TableView*, int) { return 40; }
double BindSceneSwitchDeviceViewController::tableViewHeightForFooterInSection(TableView*, int) { return 0; }

void BindSceneSwitchDeviceViewController::tableViewDidSelectRowAtIndexPath(TableView* tv, IndexPath ip) {
  tv->deselectRowAtIndexPath(ip, true);
  // Without a source device the tap merely clears the row's highlight.
  if (!currentDeviceInfo_) return;
  const bool scene = ip.section == 0;
  if (ip.row < 0 || ip.row >= (scene ? int(scenes_.size()) : int(devices_.size()))) return;
  // What is sent is read here, on the main thread.
  const DeviceInfo source = *currentDeviceInfo_;
  // The objects themselves are copied, not just their pointers, so changes to the hub's entries
  // during the send do not reach the worker. Exactly one of the two pointers is set, and that
  // decides which command goes out.
  std::shared_ptr<SenceInfo> chosenScene = scene ? std::make_shared<SenceInfo>(*scenes_[ip.row]) : nullptr;
  std::shared_ptr<DeviceInfo> target = scene ? nullptr : std::make_shared<DeviceInfo>(*devices_[ip.row]);
  QPointer<BindSceneSwitchDeviceViewController> self(this);
  // Fetched before the dispatch, so this command stays on the link in use at the time of the tap.
  JNI_iOS_SDK* link = &automationLink();
  dispatchGlobal([link, source, chosenScene, target, ip, self] {
    const int result = chosenScene ? link->modifyScene(*chosenScene, source, kSceneCommand)
                                   : link->bindDevicesWithSourceDevice(source, *target);
    mainQueue().post([result, ip, self, scene = bool(chosenScene)] {
      // Only the table update depends on the screen still existing; the toast below appears even
      // after it is gone.
      if (self) {
        self->selectedIndexPath_ = ip;
        if (self->tableview_) self->tableview_->reloadData();
      }
      // Results above 0 mean success. A scene answered with 0 gives "bindSenFailed", a device
      // answered with 1 gives "bindDevSuccess".
      const char* key = scene ? (result > 0 ? "bindSenSuccess" : "bindSenFailed")
                              : (result > 0 ? "bindDevSuccess" : "bindDevFailed");
      Toast::alertWithDefaultColorMSG(text(key));
    });
  });
}
