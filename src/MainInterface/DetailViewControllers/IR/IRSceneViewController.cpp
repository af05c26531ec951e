/*
 * Holds two grid screens: the transponder's rooms, and the chooser of a type for a new room. The
 * first reads the rooms when it loads and passes its list by shared pointer to the chooser and to
 * the device screen, so that changes made there are in its own list on return. Renaming and
 * deleting work on selectedIndex_, set by the last tap or long press, and are undone in memory
 * when the write fails. The chooser hands the type and the list to a pop-up, whose call to
 * goBackToIRScene returns to the rooms.
 */
#include "MainInterface/DetailViewControllers/IR/IRSceneViewController.h"

#include "MainInterface/DetailViewControllers/IR/IRDeviceViewController.h"
#include "app/AppDelegate.h"
#include "platform/qt/pictures.h"
#include "platform/ui/gestures.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;
using ir_screens::text;
using ir_screens::toast;

namespace {

// A violet dark enough for the green title, and the light grey one of a pressed tile, to read
// on it (contrast 5.2 and 4.8).
const QColor kRoomTileColor(0x4C, 0x44, 0xC4);

// A room's tile: its name and the pictures of its type (none outside 0 to 7).
void dressRoomTile(ItemButton* tile, std::int64_t type, const QString& name) {
  const auto kind = ir_screens::roomKind(type);
  // A type without a name key leaves the tile undressed but in the grid, so the tiles keep
  // matching the rooms by index.
  if (!kind.nameKey) return;
  tile->setTitle(name, Qt::green, kind.normal, StateNormal);
  tile->setTitle(name, QColor(0xD3, 0xD3, 0xD3), kind.highlighted, StateHighlighted);
}

}  // namespace

// --- the rooms ---------------------------------------------------------------------------------

IRSceneViewController::IRSceneViewController(const std::shared_ptr<DeviceInfo>& transponder)
    : currentIRInfo_(transponder),
      iRUString_(QString::fromStdString(IRTransponderStore::iRUStringForUid(transponder ? transponder->uId() : 0))) {
  // A null transponder gives an empty title, and so does one without a name.
  setTitle(transponder ? QString::fromStdString(transponder->deviceName().value_or("")) : QString());
}

void IRSceneViewController::getDatasFromLocal() {
  *iRsceneArray_ = IRTransponderStore(iRUString_.toStdString()).getDatasFromLocal();
}

bool IRSceneViewController::writeDatasToLocal() {
  // The file is written as a whole, so the list must hold all rooms at this point, not just the
  // changed one.
  return IRTransponderStore(iRUString_.toStdString()).writeDatasToLocal(*iRsceneArray_);
}

void IRSceneViewController::loadTheData() {
  // Empties the list object itself and keeps the pointer, so screens that already share it go on
  // seeing the same list.
  iRsceneArray_->clear();
  getDatasFromLocal();
}

void IRSceneViewController::viewDidLoad() {
  // Read before the base sets up the view, and just once: later appearances show the list in
  // memory.
  loadTheData();
  IRGridViewController::viewDidLoad();
  view()->setObjectName("IRSceneView");
}

// The saver is set on each appearance and not once on load, because a device screen can hold that
// role in between.
void IRSceneViewController::viewWillAppear(bool animated) {
  // The room-adding pop-up saves through the application delegate: while the rooms are shown,
  // this screen is the one that writes them.
  if (auto* app = AppDelegate::defaultDelegate()) app->setTheCurrentIRSceneVC(this);
  auto* add = new Button;
  add->setObjectName("editButton");
  add->setBackgroundImage(imageNamed("add_btn_icon_normal"), StateNormal);
  add->setBackgroundImage(imageNamed("add_btn_icon_highlighted"), StateSelected);
  add->setBorder(0.5, Qt::transparent);
  add->setCornerRadius(5);
  add->resize(50, 40);
  connect(add, &Button::touchUpInside, this, [this] { editButtonClidk(); });
  navigationItem()->setRightBarButtonItem(new BarButtonItem(add));
  // Rebuilds the grid from the list, so a room added through the chooser appears on return.
  IRGridViewController::viewWillAppear(animated);
}

void IRSceneViewController::reloadTheButtons() {
  clearTiles();
  for (std::size_t k = 0; k < iRsceneArray_->size(); ++k) {
    const auto& room = (*iRsceneArray_)[k];
    ItemButton* tile = addTile(int(k), kRoomTileColor);
    if (room) dressRoomTile(tile, room->IRSceneType(), QString::fromStdString(room->IRSceneName()));
    // The index is captured by value; it stays right because a deletion rebuilds all tiles.
    const int tag = int(k);
    connect(tile, &Button::touchUpInside, this, [this, tag] { sceneBtnClick(tag); });
    new LongPressGestureRecognizer(tile, [this, tag](LongPressGestureRecognizer*, GestureState state) {
      if (state == GestureState::Began) sceneBtnLongPress(tag);
    });
  }
}

void IRSceneViewController::editButtonClidk() {
  if (auto* nav = navigationController()) nav->pushViewController(new IRAddSceneViewController(iRsceneArray_), true);
}

void IRSceneViewController::sceneBtnClick(int tag) {
  if (tag < 0 || std::size_t(tag) >= iRsceneArray_->size()) return;
  selectedIndex_ = std::size_t(tag);
  // The device screen gets the whole list and an index, not one room, because its own writes must
  // cover all the rooms.
  if (auto* nav = navigationController())
    nav->pushViewController(new IRDeviceViewController(currentIRInfo(), iRsceneArray_, selectedIndex_), true);
}

void IRSceneViewController::sceneBtnLongPress(int tag) {
  if (tag < 0 || std::size_t(tag) >= iRsceneArray_->size()) return;
  // Remembered for the menu and the rename pop-up, which do not say which room they are for.
  selectedIndex_ = std::size_t(tag);
  auto* alert = new AlertView(text("sceneOpera"), QString(), this, text("cancel"),
                              {text("changeName"), text("deleteScence")});
  roomMenu_ = alert;
  alert->show();
}

void IRSceneViewController::alertViewClickedButtonAtIndex(AlertView*, int buttonIndex) {
  if (buttonIndex == 1) {
    ChangeNameView* rename = ChangeNameView::instanceChangeNameView();
    rename->setChangeNameDelegate(this);
    rename->showInViewController(this, ChangeNameView::IRData);
    return;
  }
  // Cancel ends here, as does an index that the list no longer has.
  if (buttonIndex != 2 || selectedIndex_ >= iRsceneArray_->size()) return;
  auto& rooms = *iRsceneArray_;
  // Holds the room, with its devices, until the write has succeeded. With rooms A, B, C and index
  // 2, a failed write puts C back at the end, since index 2 equals the size that is left.
  auto removed = rooms[selectedIndex_];
  rooms.erase(rooms.begin() + std::ptrdiff_t(selectedIndex_));
  if (writeDatasToLocal()) {
    reloadTheButtons();
    return;
  }
  // The file still holds the room: so does the list, at its place.
  rooms.insert(rooms.begin() + std::ptrdiff_t(std::min(selectedIndex_, rooms.size())), removed);
  toast(text("deleteFailed"));
}

void IRSceneViewController::changeNameWithName(const QString& name) {
  // Counts UTF-16 units, unlike the byte limit for device names: a common Chinese character counts
  // as 1 here and as 3 there.
  if (name.size() > kMaxRenameCharacters) {
    toast(ir_screens::formatted("sceneNameLen", {QString::number(kMaxRenameCharacters)}));
    return;
  }
  if (selectedIndex_ >= iRsceneArray_->size() || !(*iRsceneArray_)[selectedIndex_]) return;
  auto& room = (*iRsceneArray_)[selectedIndex_];
  // The old name is put back if the write fails, so that the list does not differ from the file.
  const std::string old = room->IRSceneName();
  room->setIRSceneName(name.toStdString());
  if (!writeDatasToLocal()) {
    room->setIRSceneName(old);
    toast(text("changeNameFailed"));
    return;
  }
  // Tile k stands for room k, so the selected index finds the tile to retitle without a rebuild.
  const auto list = tiles();
  if (selectedIndex_ < list.size()) list[selectedIndex_]->resetTitle(name);
  toast(text("changeNameSuccess"));
}

// --- the room-type chooser -------------------------------------------------------------------

IRAddSceneViewController::IRAddSceneViewController(std::shared_ptr<IRSceneList> sceneArray)
    : sceneArray_(sceneArray ? std::move(sceneArray) : std::make_shared<IRSceneList>()) {
  setTitle(text("addNewIRScene"));
}

void IRAddSceneViewController::viewDidLoad() {
  IRGridViewController::viewDidLoad();
  view()->setObjectName("IRAddSceneView");
  // The choices are fixed, so the grid is built once here.
  reloadTheButtons();
}

void IRAddSceneViewController::viewWillAppear(bool animated) {
  // Calls past the grid base, whose version would rebuild the tiles on each appearance.
  ZqDefaultViewController::viewWillAppear(animated);
  setStatusBarColor(Qt::black);
}

void IRAddSceneViewController::reloadTheButtons() {
  clearTiles();
  // The loop value is both tag and room type, so the types must run without gaps from 0 to
  // kIRRoomCustom, each with a name key in roomKind.
  for (int type = 0; type <= kIRRoomCustom; ++type) {
    ItemButton* tile = addTile(type, kRoomTileColor);
    dressRoomTile(tile, type, text(ir_screens::roomKind(type).nameKey));
    connect(tile, &Button::touchUpInside, this, [this, type] { addSceneBtnClick(type); });
  }
}

void IRAddSceneViewController::addSceneBtnClick(int tag) {
  if (tag < 0 || tag > kIRRoomCustom) return;
  IRAddAlertView* alert = IRAddAlertView::instanceIRAddAlertView();
  // Set before the pop-up is shown, so that its call back finds this screen.
  alert->setGoBackDelegate(this);
  addAlertView_ = alert;
  alert->showWithAddSceneByType(tag, sceneArray_);
}

void IRAddSceneViewController::goBackToIRScene() {
  // Removes the chooser; the rooms screen below then appears again and rebuilds its grid.
  if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}
