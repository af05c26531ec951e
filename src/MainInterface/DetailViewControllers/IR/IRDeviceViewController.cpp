/*
 * Shows a room's devices as tiles and carries out opening, renaming and deleting them. Both
 * constructors end in showTheRoom, which leaves iRSceneInfo_ non-null, and iRDeviceArray() depends
 * on that. A tap or a long press stores the tile's index in selectedIndex_; the menu and the
 * rename pop-up answer later without naming a device, so their handlers use that index and check
 * it against the list again. Changes are made in memory first, then the whole room list is
 * written, and a failed write is undone in memory.
 */
#include "MainInterface/DetailViewControllers/IR/IRDeviceViewController.h"

#include "app/ViewExtensions.h"

#include "MainInterface/DetailViewControllers/IR/IRAddDeviceViewController.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyViewControllers.h"
#include "platform/log.h"
#include "platform/ui/gestures.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;
using ir_screens::text;
using ir_screens::toast;

namespace {
const QColor kTileColor = QColor::fromRgbF(0.07421875f, 0.31640625f, 0.6953125f);
}

// A null transponder counts as id 0. iRUString_ is computed from uid_, so uid_ must stay declared
// before it in the class: members are initialised in declaration order.
IRDeviceViewController::IRDeviceViewController(const std::shared_ptr<DeviceInfo>& transponder)
    : currentIRDeviceInfo_(transponder),
      uid_(transponder ? transponder->uId() : 0),
      iRUString_(QString::fromStdString(IRTransponderStore::iRUStringForUid(uid_))),
      iRSceneArray_(std::make_shared<IRSceneList>()) {
  setTitle(text("deviceList"));
  getDatasFromLocal();
  if (iRSceneArray_->empty()) {
    // Not written now: it reaches the file with the first write.
    auto room = std::make_shared<IRSceneInfo>();
    room->setIRSceneName("SceneName");
    room->setIRSceneType(0);
    // Added before showTheRoom(0), so that index 0 exists and the room shown is the one that later
    // writes include.
    iRSceneArray_->push_back(room);
  }
  showTheRoom(0);
}

// Does not read the file: the caller's list is used as it is, so both screens see each other's
// changes. A null list is replaced by an empty one. The title comes from the room, so showTheRoom
// has to run first.
IRDeviceViewController::IRDeviceViewController(const std::shared_ptr<DeviceInfo>& transponder,
                                               std::shared_ptr<IRSceneList> scenes, std::size_t index)
    : currentIRDeviceInfo_(transponder),
      uid_(transponder ? transponder->uId() : 0),
      iRUString_(QString::fromStdString(IRTransponderStore::iRUStringForUid(uid_))),
      iRSceneArray_(scenes ? std::move(scenes) : std::make_shared<IRSceneList>()) {
  showTheRoom(index);
  setTitle(QString::fromStdString(iRSceneInfo_->IRSceneName()));
}

// Accepts an index past the end and a null entry alike; either way iRSceneInfo_ points to a room
// afterwards.
void IRDeviceViewController::showTheRoom(std::size_t index) {
  if (index < iRSceneArray_->size() && (*iRSceneArray_)[index]) {
    iRSceneInfo_ = (*iRSceneArray_)[index];
  } else {
    // A room that is not there: an empty one that belongs to no list.
    LINTEL_LOGW("ir", "no room %zu among %zu", index, iRSceneArray_->size());
    iRSceneInfo_ = std::make_shared<IRSceneInfo>();
  }
}

// Replaces the contents of the list and not the pointer, so other holders of the list see the new
// rooms. iRSceneInfo_ still points to the earlier room object until showTheRoom is called again,
// as the constructor does.
void IRDeviceViewController::getDatasFromLocal() {
  *iRSceneArray_ = IRTransponderStore(iRUString_.toStdString()).getDatasFromLocal();
}

// Writes every room of the list, even when one device has changed.
bool IRDeviceViewController::writeDatasToLocal() {
  return IRTransponderStore(iRUString_.toStdString()).writeDatasToLocal(*iRSceneArray_);
}

void IRDeviceViewController::viewDidLoad() {
  IRGridViewController::viewDidLoad();
  view()->setObjectName("IRDeviceView");
}

void IRDeviceViewController::viewWillAppear(bool animated) {
  setBackButton();
  // "icon_setting_*" is a button face: the title is drawn on it (as a picture beside the
  // title, shrunk to 18 points, it showed as an empty square).
  Button* add = barButtonOnPicture("editButton", "icon_setting_normal", "icon_setting_pressed", ir_screens::text("add"));
  connect(add, &Button::touchUpInside, this, [this] { editButtonClidk(); });
  navigationItem()->setRightBarButtonItem(new BarButtonItem(add));
  // The grid base's version builds the tiles anew, so devices that were added or changed on a
  // pushed screen show up on return. That is why viewDidLoad does not fill the grid.
  IRGridViewController::viewWillAppear(animated);
}

// A tile's tag is the device's index in the room, so the whole grid is rebuilt after a deletion:
// with four devices, removing index 1 turns the old index 2 into 1.
void IRDeviceViewController::reloadTheButtons() {
  clearTiles();
  const auto& devices = iRDeviceArray();
  for (std::size_t k = 0; k < devices.size(); ++k) {
    ItemButton* tile = addTile(int(k), kTileColor);
    // Devices often share a beginning ("客厅空调", "客厅电视"): a long name keeps both ends.
    tile->setTitleAdjustsFontSizeToFitWidth(true);
    tile->setTitleLineBreakMode(Qt::ElideMiddle);
    const auto& device = devices[k];
    // A null entry keeps its tile, so that the tags still match the indices. It asks for type -1,
    // and the block below relies on that type having no picture, because it reads the device
    // without a null check.
    const auto pictures = ir_screens::devicePictures(device ? device->IRDevType() : -1);
    if (!pictures.normal.isEmpty()) {
      const QString name = QString::fromStdString(device->IRDevName());
      tile->setTitle(name, Qt::green, pictures.normal, StateNormal);
      tile->setTitle(name, QColor(0xD3, 0xD3, 0xD3), pictures.highlighted, StateHighlighted);  // 4.9:1 on the blue
    }
    const int tag = int(k);
    connect(tile, &Button::touchUpInside, this, [this, tag] { IRDeviceBtnClick(tag); });
    // Acts on Began alone, so that one long press opens one menu, whatever states follow.
    new LongPressGestureRecognizer(tile, [this, tag](LongPressGestureRecognizer*, GestureState state) {
      if (state == GestureState::Began) IRDeviceBtnLongPress(tag);
    });
  }
}

void IRDeviceViewController::editButtonClidk() {
  // Checked before the screen is made, so there is nothing to delete when there is no navigation
  // controller. The new screen shares the room object shown here.
  auto* nav = navigationController();
  if (!nav) return;
  nav->pushViewController(new IRAddDeviceViewController(iRSceneInfo_, currentIRDeviceInfo()), true);
}

// Opens the remote of a saved device: the screens get its index in the room, and false where the
// add-device screen passes true.
void IRDeviceViewController::IRDeviceBtnClick(int tag) {
  if (tag < 0 || std::size_t(tag) >= iRDeviceArray().size()) return;
  selectedIndex_ = std::size_t(tag);
  const auto& device = iRDeviceArray()[selectedIndex_];
  if (!device) return;
  // Taken from a weak pointer, so it is null once the transponder is gone; it is passed on as it
  // is.
  const auto transponder = currentIRDeviceInfo();
  ViewController* screen = nullptr;
  switch (device->IRDevType()) {
    case kIRDeviceAirCondition:
      screen = new IRStudyAirConditionViewController(iRSceneInfo_, selectedIndex_, transponder);
      break;
    case kIRDeviceDvd: screen = new IRStudyDVDViewController(iRSceneInfo_, selectedIndex_, transponder, false); break;
    case kIRDeviceFan: screen = new IRStudyFanViewController(iRSceneInfo_, selectedIndex_, transponder, false); break;
    case kIRDeviceIPSetTopBox:
    case kIRDeviceSetTopBox:
      screen = new IRStudySetTopBoxViewController(iRSceneInfo_, selectedIndex_, transponder, false);
      break;
    case kIRDeviceProjector:
      screen = new IRStudyProjectorViewController(iRSceneInfo_, selectedIndex_, transponder, false);
      break;
    case kIRDeviceTelevision:
      screen = new IRStudyTelevisionViewController(iRSceneInfo_, selectedIndex_, transponder, false);
      break;
    case kIRDeviceLamp: screen = new IRStudyELampViewController(iRSceneInfo_, selectedIndex_, transponder, false); break;
    case kIRDeviceCustom:
      screen = new IRStudyTheCustomViewController(iRSceneInfo_, selectedIndex_, transponder, false);
      break;
    // An unknown type leaves before any screen exists.
    default: return;
  }
  if (auto* nav = navigationController()) nav->pushViewController(screen, true);
  else delete screen;
}

void IRDeviceViewController::IRDeviceBtnLongPress(int tag) {
  if (tag < 0 || std::size_t(tag) >= iRDeviceArray().size()) return;
  selectedIndex_ = std::size_t(tag);
  // The order of the two texts fixes the indices 1 and 2 that the handler below tests.
  auto* alert = new AlertView(text("devOpera"), QString(), this, text("cancel"),
                              {text("changeName"), text("deleteDevice")});
  deviceMenu_ = alert;
  alert->show();
}

// Any other index, such as that of the cancel button, changes nothing.
void IRDeviceViewController::alertViewClickedButtonAtIndex(AlertView*, int buttonIndex) {
  if (buttonIndex == 1) {
    ChangeNameView* rename = ChangeNameView::instanceChangeNameView();
    rename->setChangeNameDelegate(this);
    // A device's name: the pop-up itself holds the device limit, so that a name too long is
    // refused while the pop-up and the typed text are still there.
    rename->showInViewController(this, ChangeNameView::Device);
  } else if (buttonIndex == 2) {
    deleteTheSelectedDevice();
  }
}

void IRDeviceViewController::deleteTheSelectedDevice() {
  auto& devices = iRDeviceArray();
  if (selectedIndex_ >= devices.size()) return;
  // This copy keeps the device alive after the erase, so that it can be put back. With A, B, C and
  // index 1, the list becomes A, C; if the write fails, B returns at index 1 and the order is as
  // before.
  auto removed = devices[selectedIndex_];
  devices.erase(devices.begin() + std::ptrdiff_t(selectedIndex_));
  if (writeDatasToLocal()) {
    reloadTheButtons();
    return;
  }
  // The file still holds the device: so does the room, at its place.
  devices.insert(devices.begin() + std::ptrdiff_t(std::min(selectedIndex_, devices.size())), removed);
  toast(text("deleteFailed"));
}

void IRDeviceViewController::changeNameWithName(const QString& name) {
  const std::string utf8 = name.toStdString();
  // Counts UTF-8 bytes, not characters: 18 Latin letters fit, but just 6 Chinese characters of 3
  // bytes each. Exactly 18 bytes is accepted.
  if (utf8.size() > kMaxRenameBytes) {
    toast(ir_screens::formatted("deviceNameLen", {QString::number(kMaxRenameBytes)}));
    return;
  }
  auto& devices = iRDeviceArray();
  // The list may have changed while the pop-up was open, so the index and the entry are checked
  // again.
  if (selectedIndex_ >= devices.size() || !devices[selectedIndex_]) return;
  auto& device = devices[selectedIndex_];
  // A copy, needed to restore the name if the write fails.
  const std::string old = device->IRDevName();
  device->setIRDevName(utf8);
  if (!writeDatasToLocal()) {
    device->setIRDevName(old);
    toast(text("changeNameFailed"));
    return;
  }
  // The order of the devices is unchanged, so giving the one tile its new title is enough and the
  // grid is not rebuilt.
  const auto list = tiles();
  if (selectedIndex_ < list.size()) list[selectedIndex_]->resetTitle(name);
  toast(text("changeNameSuccess"));
}
