/*
 * Holds two list screens of the way to a button of an infrared device: the first lists the
 * transponders, the second the devices stored for the chosen one, and a tap there opens
 * SceneIRBtnViewController. Both fill their rows once in viewDidLoad(), before the table is given
 * its data source. theViewController_ is not used by the screens themselves but handed from one to
 * the next.
 */
#include "MainInterface/DetailViewControllers/IR/ShowIRDevicesViewController.h"

#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/IR/SceneIRBtnViewController.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;
using ir_screens::text;

namespace {
constexpr std::uint16_t kTransponder = 0x0161;
// Indexed by IRDevType(), so the order is fixed: type 0 gives "IRAirCondition", type 6
// "IRTelevision" and type 8 "IRCustomDev". A new type needs an entry here and a wider range test
// in the cell method.
constexpr const char* kTypeKeys[] = {"IRAirCondition", "IRDVD",        "IRFan",   "IRiIPSetbox", "IRProjector",
                                     "IRSetbox",       "IRTelevision", "IRELamp", "IRCustomDev"};
}  // namespace

// --- transponders ------------------------------------------------------------------------------

ShowIRDevicesViewController::ShowIRDevicesViewController(ZqDefaultViewController* theViewController)
    : theViewController_(theViewController) {
  setTitle(text("selectIRDevice"));
}

void ShowIRDevicesViewController::viewDidLoad() {
  IRListViewController::viewDidLoad();
  // loadTheDatas() only appends, so without this a second load would list each transponder twice.
  dataSourceArray_.clear();
  loadTheDatas();
  TableView* table = loadTheTableView();
  table->setDataSource(this);
  table->setDelegate(this);
  table->reloadData();
}

// Null entries are left out here, which lets the cell method use a row without testing its
// pointer.
void ShowIRDevicesViewController::loadTheDatas() {
  for (const auto& d : DetailTabBarViewController::defaultDetailTabBarViewController()->allTheDevicesArray())
    if (d && d->deviceId() == kTransponder) dataSourceArray_.push_back(d);
}

int ShowIRDevicesViewController::tableViewNumberOfRowsInSection(TableView*, int) {
  return int(dataSourceArray_.size());
}

TableViewCell* ShowIRDevicesViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  auto* cell = tv->dequeueReusableCellWithIdentifier("showIRDevCellid");
  if (!cell) {
    cell = new TableViewCell(TableViewCell::StyleValue1, "showIRDevCellid");
    ir_screens::showsAName(cell->textLabel());
  }
  cell->imageView()->setImageNamed("icon_device_sensor_ir");
  if (ip.row >= 0 && std::size_t(ip.row) < dataSourceArray_.size())
    cell->textLabel()->setText(QString::fromStdString(dataSourceArray_[std::size_t(ip.row)]->deviceName().value_or("")));
  return cell;
}

void ShowIRDevicesViewController::tableViewDidSelectRowAtIndexPath(TableView* tv, IndexPath ip) {
  tv->deselectRowAtIndexPath(ip, true);
  // Guards the index before it is used, as a row number outside the list would read past its end.
  if (ip.row < 0 || std::size_t(ip.row) >= dataSourceArray_.size()) return;
  if (auto* nav = navigationController())
    nav->pushViewController(new SceneIRDevViewController(dataSourceArray_[std::size_t(ip.row)], theViewController_),
                            true);
}

// --- devices of a transponder ------------------------------------------------------------------

SceneIRDevViewController::SceneIRDevViewController(const std::shared_ptr<DeviceInfo>& transponder,
                                                   ZqDefaultViewController* theViewController)
    : theCurrentDeviceInfo_(transponder),
      iRUString_(QString::fromStdString(IRTransponderStore::iRUStringForUid(transponder ? transponder->uId() : 0))),
      theViewController_(theViewController) {
  // The store key was made from the transponder's uId(), or from 0 when no transponder was given.
  setTitle(text("deviceList"));
}

void SceneIRDevViewController::viewDidLoad() {
  IRListViewController::viewDidLoad();
  getDatasFromLocal();
  // With no stored devices no table is created, and the screen stays without a list.
  if (dataSource_.empty()) return;
  TableView* table = loadTheTableView();
  table->setDataSource(this);
  table->setDelegate(this);
  table->reloadData();
}

// Rebuilds the rows from the transponder's local store. Just the first room is read; if there is
// none, or it is null, the list stays empty.
void SceneIRDevViewController::getDatasFromLocal() {
  // Every device is read as a plain device record here, the air conditioner too.
  const auto rooms = IRTransponderStore(iRUString_.toStdString()).getDatasFromLocal();
  dataSource_.clear();
  if (rooms.empty() || !rooms[0]) return;
  for (const auto& d : rooms[0]->IRSceneDeviceArray()) {
    if (!d) continue;
    // Copies only the IRDeviceInformation part of the record, so what a derived type adds is lost,
    // and the row is an object separate from the one in the store.
    auto plain = std::make_shared<IRDeviceInformation>(static_cast<const IRDeviceInformation&>(*d));
    dataSource_.push_back(plain);
  }
}

int SceneIRDevViewController::tableViewNumberOfRowsInSection(TableView*, int) { return int(dataSource_.size()); }

TableViewCell* SceneIRDevViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  auto* cell = tv->dequeueReusableCellWithIdentifier("sceneircell");
  if (!cell) {
    cell = new TableViewCell(TableViewCell::StyleValue1, "sceneircell");
    ir_screens::showsAName(cell->textLabel());
  }
  if (ip.row < 0 || std::size_t(ip.row) >= dataSource_.size()) return cell;
  const auto& d = dataSource_[std::size_t(ip.row)];
  cell->textLabel()->setText(QString::fromStdString(d->IRDevName()));
  const std::int64_t type = d->IRDevType();
  // Keeps the type inside the nine entries of kTypeKeys before it is used as an index.
  if (type >= 0 && type <= 8) {
    cell->detailTextLabel()->setText(text(kTypeKeys[type]));
    cell->imageView()->setImageNamed(ir_screens::devicePictures(type).normal);
  } else {
    // A reused row still carries the words and picture of its last device, so an unknown type has
    // to clear both.
    cell->detailTextLabel()->setText(QString());
    cell->imageView()->setImage(QPixmap());
  }
  return cell;
}

void SceneIRDevViewController::tableViewDidSelectRowAtIndexPath(TableView* tv, IndexPath ip) {
  tv->deselectRowAtIndexPath(ip, true);
  if (ip.row < 0 || std::size_t(ip.row) >= dataSource_.size()) return;
  // The transponder is held weakly, so the next screen receives null for it if it has gone in the
  // meantime.
  if (auto* nav = navigationController())
    nav->pushViewController(
        new SceneIRBtnViewController(dataSource_[std::size_t(ip.row)], theCurrentDeviceInfo_.lock(), theViewController_),
        true);
}
