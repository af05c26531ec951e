/*
 * Shows one scene, group or device as a tile and carries out its taps. A fill stores the item and
 * chooses its picture; a tap then sends a gateway command through a queue common to the tiles, or
 * opens a screen, in several cases after a delay on the main queue. Rows replace their tiles when
 * they are filled again, so a leaving tile gives up its open pop-ups and a held press, and the
 * tile that shows the same item next takes them. The list of live tiles and the waiting pop-ups
 * are shared by all tiles and have no lock, so they belong to the main thread.
 */
#include "MainInterface/DetailViewControllers/Device/ModeItemView.h"
#include "MainInterface/DefaultHub.h"
#include "platform/qt/localized_text.h"
#include "platform/ui/text_style.h"

#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <QPainter>
#include <QPainterPath>

#include "Common/LYHudView.h"
#include "Common/Toast.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Device/DeviceCommandQueue.h"
#include "MainInterface/DetailViewControllers/Device/GroupMemberFetch.h"
#include "MainInterface/DetailViewControllers/Device/SingleDeviceColorPicker.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "platform/qt/pictures.h"
#include "platform/ui/click_burst.h"
#include "platform/strings.h"
#include "platform/ui/gestures.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;
using lintel::device::TileAction;

namespace {

JNI_iOS_SDK* gTileLink = nullptr;
// Looked up at each use, so a link set by setGatewayLink() holds from the next tap on, and null
// brings back the default one. Queued commands keep the pointer they took, so a replaced link has
// to outlive them.
JNI_iOS_SDK& tileLink() { return gTileLink ? *gTileLink : JNI_iOS_SDK::defaultJNI_iOS_SDK(); }

// The tiles' commands go out one after another, in the order of the taps.
lintel::device::DeviceCommandQueue& tileCommands() {
  // Never deleted, so the queue stays valid while the program's static objects are being
  // destroyed.
  static auto* queue = new lintel::device::DeviceCommandQueue;
  return *queue;
}

}  // namespace

// In each of these overloads an entry has only the pointer of its own kind set. Null elements are
// kept, so positions in the result match those in the source list.
std::vector<TileItem> tileItems(const std::vector<std::shared_ptr<SenceInfo>>& scenes) {
  std::vector<TileItem> out;
  for (const auto& s : scenes) out.push_back({s, nullptr, nullptr});
  return out;
}
std::vector<TileItem> tileItems(const std::vector<std::shared_ptr<GroupInfo>>& groups) {
  std::vector<TileItem> out;
  for (const auto& g : groups) out.push_back({nullptr, g, nullptr});
  return out;
}
std::vector<TileItem> tileItems(const std::vector<std::shared_ptr<DeviceInfo>>& devices) {
  std::vector<TileItem> out;
  for (const auto& d : devices) out.push_back({nullptr, nullptr, d});
  return out;
}

ModeItemView::Destinations& ModeItemView::destinations() {
  static Destinations d;
  return d;
}

void ModeItemView::setGatewayLink(JNI_iOS_SDK* link) { gTileLink = link; }

namespace {
// Every tile alive, so that open pop-ups find the tile that shows their item next.
std::vector<ModeItemView*>& liveTiles() {
  static std::vector<ModeItemView*> tiles;
  return tiles;
}
// Open pop-ups of tiles dropped from their rows, until the next turn of the main queue.
std::vector<std::shared_ptr<TilePopUps>>& orphanedPopUps() {
  static std::vector<std::shared_ptr<TilePopUps>> popUps;
  return popUps;
}

}  // namespace

ModeItemView* ModeItemView::instanceModeItemView() { return new ModeItemView; }

ModeItemView::~ModeItemView() {
  auto& tiles = liveTiles();
  tiles.erase(std::remove(tiles.begin(), tiles.end(), this), tiles.end());
}

ModeItemView::ModeItemView() {
  liveTiles().push_back(this);
  resize(128, 120);
  imageView_ = new ImageView(this);
  imageView_->setObjectName("imageView");
  imageView_->setGeometry(29, 10, 70, 70);
  imageView_->setContentMode(ImageView::ScaleAspectFit);
  titleLabel_ = new Label(this);
  titleLabel_->setObjectName("titleLabel");
  titleLabel_->setGeometry(4, 88, 120, 24);
  titleLabel_->setAlignment(Qt::AlignCenter);
  titleLabel_->setFontSize(14);
  titleLabel_->setAdjustsFontSizeToFitWidth(true);
  deviceStatusView_ = new View(this);
  deviceStatusView_->setObjectName("deviceStatusView");
  deviceStatusView_->setGeometry(104, 8, 15, 15);
  deviceStatusView_->hide();
  colorSetButton_ = new Button(this);
  colorSetButton_->setObjectName("ColorSetButton");
  colorSetButton_->setGeometry(92, 52, 30, 30);
  colorSetButton_->setBackgroundColor(Qt::transparent);
  colorSetButton_->setImage(imageNamed("icon_color_set", QSize(30, 30)));
  colorSetButton_->setImageScalesToFit(true);
  colorSetButton_->setAdjustsImageWhenHighlighted(false);
  colorSetButton_->hide();
  connect(colorSetButton_, &Button::touchDown, this, [this] { changeImage(); });
  connect(colorSetButton_, &Button::touchUpInside, this, [this] { enterToSetColor(); });
  // The covering button carries the touches; the colour-set button lies above it.
  butt_ = new Button(this);
  butt_->setObjectName("butt");
  butt_->setGeometry(rect());
  connect(butt_, &Button::touchDown, this, [this] { buttonTouchDown(); });
  connect(butt_, &Button::touchUpInside, this, [this] { touchUpInside(); });
  connect(butt_, &Button::touchDragExit, this, [this] { touchFailed(); });
  colorSetButton_->raise();
}

BadgeView* ModeItemView::badgeView() {
  // Made on first use. touchUpInside() tests the pointer instead of calling this, so a tap on a
  // tile without a badge creates none.
  if (!badgeView_) {
    badgeView_ = new BadgeView(this);
    badgeView_->setObjectName("badgeView");
    badgeView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // At the tile's top left corner, moved in by (15, 15), clear of the online dot.
  const QSize size = badgeView_->sizeHint();
  // The centre lies at (22, 22) whatever the size: a badge of 20 x 20 is placed at (12, 12).
  badgeView_->setGeometry(15 + 7 - size.width() / 2, 15 + 7 - size.height() / 2, size.width(), size.height());
  badgeView_->raise();
  return badgeView_;
}

void ModeItemView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), background_);
  p.setPen(QPen(QColor(0xD3, 0xD3, 0xD3), 0.5));
  // The inset is half the pen's width, which keeps the whole line inside the tile.
  p.drawRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25));
}

void ModeItemView::setViewFunction() {
  butt_->setBackgroundColor(QColor(0, 0, 0, int(0.1 * 255)));
  setAlpha(butt_, 0.1);
  press_ = new LongPressGestureRecognizer(butt_, [this](LongPressGestureRecognizer*, GestureState state) {
    if (state == GestureState::Began) btnLong();
  });
  press_->setMinimumPressDuration(0.8);
  if (currentContentType_ != lintel::device::DeviceTile) deviceStatusView_->hide();
}

void ModeItemView::setTheDeviceStatus() {
  deviceStatusView_->setCornerRadius(7.5);
  deviceStatusView_->setBorder(0.1, Qt::transparent);
  // Any status other than 0 counts as online; a tile without a device gets the grey dot.
  const bool online = theDeviceInfo_ && theDeviceInfo_->deviceStatus() != 0;
  deviceStatusView_->setBackgroundColor(online ? QColor(0x30, 0xB0, 0x50) : QColor(0xD3, 0xD3, 0xD3));
  deviceStatusView_->show();
}

// Brings the dot up to date each time, but loads a picture only when its name differs from
// imageString_. A custom picture file replaced under an unchanged name is therefore not picked up
// here.
void ModeItemView::refreshDeviceTile() {
  if (currentContentType_ != lintel::device::DeviceTile || !theDeviceInfo_) return;
  setTheDeviceStatus();
  const std::uint16_t id = theDeviceInfo_->deviceId();
  const QString picture = QString::fromStdString(
      lintel::device::devicePictureName(id, theDeviceInfo_->zoneType(), theDeviceInfo_->deviceState()));
  if (picture == imageString_) return;
  imageString_ = picture;
  if (id == lintel::device::kCustomDeviceType && showCustomPicture()) return;
  showResourcePicture(imageString_);
}

QString ModeItemView::getTheItemIconPath() const {
  // The name is built from the title label's text, so the title must be set before a custom
  // picture is looked for, as fillItemViewWithInfo() does.
  const std::string name = lintel::device::tileIconFileName(
      currentContentType_, titleLabel_->text().toStdString(), theDeviceInfo_ ? theDeviceInfo_->uId() : 0);
  if (name.empty()) return {};
  return QString::fromStdString(documentsDirectory() + "/" + name);
}

void ModeItemView::showResourcePicture(const QString& name) {
  imageView_->setImage(imageNamed(name, imageView_->size()));
  shownPicture_ = name;
}

// False means that there is no name, no file or no readable picture. The tile is unchanged then,
// and the callers fall back to a resource picture.
bool ModeItemView::showCustomPicture() {
  const QString path = getTheItemIconPath();
  if (path.isEmpty() || !QFileInfo::exists(path)) return false;
  QPixmap picture(path);
  if (picture.isNull()) return false;
  imageView_->setImage(picture);
  shownPicture_ = path;
  return true;
}

void ModeItemView::fillItemViewWithInfo(const TileItem& item, unsigned type, ZqDefaultViewController* viewController,
                                        int tag) {
  theViewController_ = viewController;
  theCurrentTag_ = tag;
  currentContentType_ = type;
  // This, the tag, the kind and the title colour are renewed even on a tile that is already
  // filled; the check of imageString_ below stops only the rest.
  setViewFunction();
  const long long mode = hub()->theCurrentLoginMode();
  // The manager's red is the kit's: it reads on the white tile and on its held yellow.
  titleLabel_->setTextColor(mode == 1 ? lintel::platform::kDestructiveColor : QColor(Qt::black));
  if (!imageString_.isEmpty()) return;  // a tile is filled once

  switch (type) {
    case lintel::device::SceneTile:
      // Leaving here keeps imageString_ empty, so a later fill with a scene can still fill the
      // tile. The other kinds do the same.
      if (!item.scene) return;
      theSenseInfo_ = item.scene;
      titleLabel_->setText(QString::fromStdString(item.scene->senceName().value_or("")));
      if (!showCustomPicture()) {
        imageString_ = "icon_scene";
        showResourcePicture(imageString_);
      }
      break;
    case lintel::device::GroupTile:
      if (!item.group) return;
      theGroupInfo_ = item.group;
      titleLabel_->setText(QString::fromStdString(item.group->groupName().value_or("")));
      if (!showCustomPicture()) {
        imageString_ = "icon_group";
        showResourcePicture(imageString_);
      }
      break;
    case lintel::device::DeviceTile: {
      if (!item.device) return;
      theDeviceInfo_ = item.device;
      const auto& badges = hub()->deviceBadgeNumDictinary();
      // The counts are keyed by the uId as a signed decimal number. A count that is missing, not a
      // number, zero or negative gives an empty badge.
      auto it = badges.find(std::to_string(static_cast<int>(theDeviceInfo_->uId())));
      const QString count = it != badges.end() ? QString::fromStdString(it->second) : QString();
      badgeView()->setBadgeValue(count.toLongLong() > 0 ? count : QString());
      titleLabel_->setText(QString::fromStdString(theDeviceInfo_->deviceName().value_or("")));
      setTheDeviceStatus();
      const std::uint16_t id = theDeviceInfo_->deviceId();
      imageString_ = QString::fromStdString(
          lintel::device::devicePictureName(id, theDeviceInfo_->zoneType(), theDeviceInfo_->deviceState()));
      if (lintel::device::isColourLight(id)) colorSetButton_->show();
      if (id == lintel::device::kCustomDeviceType) {
        if (!showCustomPicture()) showResourcePicture(imageString_);
      } else {
        showResourcePicture(imageString_);
      }
      break;
    }
    default: return;
  }
  // Has to come last: pop-ups are matched by the item pointers stored above.
  takeOverPopUpsOfItsItem();
}

void ModeItemView::restoreBackgroundAfter(int ms) {
  // The number lets a later touch cancel this timer. If a release sets it to 5 and a new press at
  // 200 ms makes it 6, the timer that fires at 300 ms finds a mismatch and leaves the tile yellow.
  const std::uint64_t generation = ++restoreGeneration_;
  QPointer<ModeItemView> self(this);
  mainQueue().postAfter(Millis(ms), [self, generation] {
    if (!self || self->restoreGeneration_ != generation) return;
    self->background_ = Qt::transparent;
    self->update();
  });
}

void ModeItemView::buttonTouchDown() {
  ++restoreGeneration_;
  background_ = Qt::yellow;
  update();
}

void ModeItemView::touchFailed() { restoreBackgroundAfter(300); }

void ModeItemView::touchUpInside() {
  // Comes before the link check, so the yellow also goes away when the tap is refused.
  restoreBackgroundAfter(300);
  // While the gateway link is lost a tap sends nothing: it shows the loss and reconnects.
  if (hub()->refuseWhileLinkLost()) return;
  // Clears only what the tile shows; the count in the hub is not touched here, and a new tile
  // reads it again.
  if (badgeView_) badgeView_->setBadgeValue(QString());
  const long long mode = hub()->theCurrentLoginMode();
  switch (currentContentType_) {
    case lintel::device::SceneTile: tapScene(mode); break;
    case lintel::device::GroupTile: tapGroup(mode); break;
    case lintel::device::DeviceTile: tapDevice(mode); break;
    default: break;
  }
}

// Mode 1 fetches the scene's members and opens its editor; any other mode runs the scene. The
// tasks capture plain values and weak references instead of the tile, because the row may have
// replaced it by the time they run.
void ModeItemView::tapScene(long long mode) {
  auto scene = theSenseInfo_.lock();
  JNI_iOS_SDK* link = &tileLink();
  if (mode != 1) {
    // The first two entries switch every device on and off.
    const int tag = theCurrentTag_;
    const std::uint16_t id = scene ? scene->senceID() : 0;
    // The first two tiles work without a scene object, as their command needs only the tag: tag 0
    // sends state 1 and tag 1 sends state 0.
    if (tag != 0 && tag != 1 && !scene) return;
    tileCommands().async([link, tag, id] {
      if (tag == 0 || tag == 1) {
        link->setDeviceStateByShortAddr(0xFFFF, 0xFF, tag == 0 ? 1 : 0);
      } else {
        link->sendCMDToSenceBySenceID(id);
      }
    });
    return;
  }
  if (theCurrentTag_ == 0 || theCurrentTag_ == 1 || !scene) return;
  LYHudView::defaultHudView()->showHUDWithText(text("gettingSenMember"), LYHudView::Loading, true,
                                               QColor(0xD3, 0xD3, 0xD3));
  // Shared by the queued command and the timer below, whichever ends last. It starts at 0, so a
  // command that has not finished after 2500 ms is reported as a failure, just like a result of 0
  // or less.
  auto result = std::make_shared<std::atomic<int>>(0);
  const std::uint16_t id = scene->senceID();
  const lintel::gateway::Text name = scene->senceName();
  tileCommands().async([link, id, name, result] { result->store(link->getSenceMembersBySenceID(id, name)); });
  QPointer<ZqDefaultViewController> owner = theViewController_;
  std::weak_ptr<SenceInfo> weakScene = scene;
  mainQueue().postAfter(Millis(2500), [owner, weakScene, result] {
    LYHudView::defaultHudView()->showHUDWithText(QString(), LYHudView::Dismiss, true, Qt::transparent);
    if (result->load() <= 0) {
      Toast::alertWithDefaultColorMSG(text("getSenMemberFail"));
      return;
    }
    // A scene dropped from the lists or a closed tab in the meantime opens nothing, and no message
    // is shown.
    auto s = weakScene.lock();
    if (s && owner && destinations().sceneEditor) destinations().sceneEditor(owner, s);
  });
}

void ModeItemView::tapGroup(long long mode) {
  auto group = theGroupInfo_.lock();
  if (!group) return;
  LYHudView::defaultHudView()->showHUDWithText(text("gettingGpMember"), LYHudView::Loading, true,
                                               QColor(0xD3, 0xD3, 0xD3));
  JNI_iOS_SDK* link = &tileLink();
  QPointer<ZqDefaultViewController> owner = theViewController_;
  std::weak_ptr<GroupInfo> weakGroup = group;
  if (mode != 1) {
    const std::uint16_t id = group->groupID();
    // The call's own result is not used: after 1500 ms the group's deviceArray() decides, and an
    // empty one counts as a failure.
    tileCommands().async([link, id] { link->getGroupMemberByGroupID(id); });
    mainQueue().postAfter(Millis(1500), [owner, weakGroup] {
      LYHudView::defaultHudView()->showHUDWithText(QString(), LYHudView::Dismiss, true, Qt::transparent);
      auto g = weakGroup.lock();
      if (g && !g->deviceArray().empty()) {
        if (owner && destinations().groupControl) destinations().groupControl(owner, g);
      } else {
        Toast::alertWithDefaultColorMSG(text("getGpMemberFail"));
      }
    });
    return;
  }
  // Manager mode: every group's members first (the editor offers only free devices), then
  // the editor for this group.
  lintel::device::fetchEveryGroupsMembers(*link, Millis(200), [owner, weakGroup] {
    LYHudView::defaultHudView()->showHUDWithText(QString(), LYHudView::Dismiss, true, Qt::transparent);
    auto g = weakGroup.lock();
    if (g && owner && destinations().groupEditor) destinations().groupEditor(owner, g);
  });
}

void ModeItemView::openControlScreen() {
  if (!theViewController_ || !theViewController_->navigationController() || !theDeviceInfo_) return;
  auto* screen = new SingleDeviceColorPicker;
  screen->setCurrentDeviceInfo(theDeviceInfo_);
  theViewController_->navigationController()->pushViewController(screen, true);
}

// Cases that break go on to redraw the picture named by imageString_, while those that return
// leave it alone. In mode 1 nothing is redrawn here, even where a case has set a new name.
void ModeItemView::tapDevice(long long mode) {
  if (!theDeviceInfo_) return;
  const std::uint16_t id = theDeviceInfo_->deviceId();
  const TileAction action = lintel::device::deviceTapAction(id, theDeviceInfo_->zoneType(), mode);
  const Destinations& to = destinations();
  ZqDefaultViewController* owner = theViewController_;
  switch (action) {
    case TileAction::Nothing: return;
    case TileAction::Toggle: {
      // The picture is named after the new state at once, without waiting for the device;
      // deviceOnOffClick() takes it back if the command is not sent.
      const std::uint8_t state = lintel::device::toggledState(theDeviceInfo_->deviceState());
      imageString_ = QString::fromStdString(lintel::device::devicePictureName(id, theDeviceInfo_->zoneType(), state));
      deviceOnOffClick(state);
      break;
    }
    case TileAction::ControlScreen: openControlScreen(); break;
    case TileAction::SceneSwitchBinding:
      imageString_ = "icon_device_scene_switch";
      if (owner && to.sceneSwitchBinding) to.sceneSwitchBinding(owner, theDeviceInfo_);
      break;
    case TileAction::LockScreen:
      imageString_ = "icon_device_door_lock";
      if (owner && to.doorLock) to.doorLock(owner, theDeviceInfo_);
      break;
    case TileAction::SensorScreen:
      if (owner && to.sensor) to.sensor(owner, theDeviceInfo_);
      return;  // the picture stays as it is
    case TileAction::InfraredDevice:
      imageString_ = "icon_device_sensor_ir";
      if (owner && to.infraredDevice) to.infraredDevice(owner, theDeviceInfo_);
      break;
    case TileAction::CustomRemote:
      if (owner && to.customRemote) to.customRemote(owner, theDeviceInfo_);
      return;
    case TileAction::Unknown: imageString_ = "icon_device_unkown"; break;
  }
  if (mode != 1) showResourcePicture(imageString_);
}

void ModeItemView::deviceOnOffClick(std::uint8_t state) {
  if (!theDeviceInfo_) return;
  // The model is written here, on the main thread; the command carries the same state.
  const std::uint8_t before = theDeviceInfo_->deviceState();
  // Written before the command goes out, so a second quick tap toggles from the new state and not
  // from the old one.
  theDeviceInfo_->setDeviceState(state);
  const std::uint16_t shortAdr = theDeviceInfo_->shortAdr();
  const std::uint8_t endPoint = theDeviceInfo_->endPoint();
  JNI_iOS_SDK* link = &tileLink();
  QPointer<ModeItemView> self(this);
  std::weak_ptr<DeviceInfo> weakDevice = theDeviceInfo_;
  // A command that was not sent leaves the device as it was: model and picture go back
  // (unless a report or a later tap has changed the state meanwhile).
  tileCommands().sendOrUndo([link, shortAdr, endPoint, state] { return link->setDeviceStateByShortAddr(shortAdr, endPoint, state); },
                            [self, weakDevice, state, before] {
                              auto device = weakDevice.lock();
                              // If a tap took the state from 0 to 1, it goes back to 0 only while
                              // it still reads 1. The model is put back even when the tile is
                              // gone; the picture only if this tile still shows the same device.
                              if (device && device->deviceState() == state) {
                                device->setDeviceState(before);
                                if (self && self->theDeviceInfo_ == device) {
                                  self->imageString_ = QString::fromStdString(
                                      lintel::device::devicePictureName(device->deviceId(), device->zoneType(), before));
                                  self->showResourcePicture(self->imageString_);
                                }
                              }
                              hub()->alertCommandNotSent();
                            });
}

// Changes no picture: it hides the colour button for 500 ms from the moment it is touched. The
// guarded pointer covers a tile deleted within that time.
void ModeItemView::changeImage() {
  colorSetButton_->hide();
  QPointer<Button> button = colorSetButton_;
  mainQueue().postAfter(Millis(500), [button] {
    if (button) button->show();
  });
}

void ModeItemView::enterToSetColor() {
  if (!theDeviceInfo_) return;
  // The colour screen comes a moment later: the rest of this tap's burst (its double and triple
  // clicks, landing on the tile uncovered while this button hides) opens nothing more.
  endClickBurst();
  QPointer<ZqDefaultViewController> owner = theViewController_;
  // Held strongly, so the screen gets its device even if the tile is replaced during the 600 ms.
  // The controller is held weakly, and if it has gone nothing opens.
  std::shared_ptr<DeviceInfo> device = theDeviceInfo_;
  mainQueue().postAfter(Millis(600), [owner, device] {
    if (!owner || !owner->navigationController()) return;
    auto* screen = new SingleDeviceColorPicker;
    screen->setCurrentDeviceInfo(device);
    owner->navigationController()->pushViewController(screen, true);
  });
}

JNI_iOS_SDK& ModeItemView::gatewayLink() { return tileLink(); }

// Compares objects, not ids. The test of the item's pointer keeps an expired scene or group, which
// locks to null, from matching an empty item. Tiles that are leaving or have no picture name never
// match.
bool ModeItemView::shows(unsigned kind, const TileItem& item) const {
  if (leaving_ || imageString_.isEmpty() || kind != currentContentType_) return false;
  switch (kind) {
    case lintel::device::SceneTile: return item.scene && theSenseInfo_.lock() == item.scene;
    case lintel::device::GroupTile: return item.group && theGroupInfo_.lock() == item.group;
    case lintel::device::DeviceTile: return item.device && theDeviceInfo_ == item.device;
    default: return false;
  }
}

void ModeItemView::removeTheItemSelf() {
  // Set first, so that the searches for a successor pass over this tile. Raising the generation
  // below cancels a background reset that is still due.
  leaving_ = true;
  ++restoreGeneration_;
  handOverHeldPress();
  auto popUps = std::make_shared<TilePopUps>(takePopUps());
  if (!popUps->open()) return;
  // The rows are filled again right after (a resize, a reload): the tile that then shows the
  // same item takes the pop-ups; with none, they close as the tile goes.
  orphanedPopUps().push_back(popUps);
  // The list holds the only lasting strong reference. A tile that adopts the pop-ups erases it, so
  // the lock below fails and nothing is closed; if the lock succeeds, nobody took them.
  std::weak_ptr<TilePopUps> left = popUps;
  mainQueue().post([left] {
    auto p = left.lock();
    if (!p) return;
    auto& orphans = orphanedPopUps();
    orphans.erase(std::remove(orphans.begin(), orphans.end(), p), orphans.end());
    p->close();
  });
}

void ModeItemView::handOverHeldPress() {
  const auto held = press_ ? press_->takeHeldPress() : std::nullopt;
  if (!held) return;
  // The row's new tiles are made and filled right after this one goes: the press passes on
  // once they are.
  const unsigned kind = currentContentType_;
  const int tag = theCurrentTag_;
  // Locking here keeps the scene or group alive until the posted task has compared it, even if a
  // reload drops it from the lists first.
  const TileItem item{theSenseInfo_.lock(), theGroupInfo_.lock(), theDeviceInfo_};
  mainQueue().post([kind, tag, item, press = *held] {
    if (ModeItemView* now = tileShowing(kind, tag, item); now && now->press_) now->press_->continuePress(press);
  });
}

// Searches the live tiles for the one that now shows an item. A tile with the very same object
// wins at once; the first one with an equal id is only remembered, since an exact match may still
// follow.
ModeItemView* ModeItemView::tileShowing(unsigned kind, int tag, const TileItem& item) {
  // The same object first; else the same scene, group or device read again from the gateway
  // (a reload of the lists makes new objects for them).
  ModeItemView* sameThing = nullptr;
  for (ModeItemView* other : liveTiles()) {
    // A tile counts as visible only if the widgets around it are, so tiles of a hidden tab or of a
    // row kept in reserve are passed over.
    if (!other->isVisible() || other->leaving_ || other->currentContentType_ != kind) continue;
    if (other->shows(kind, item)) return other;
    if (sameThing) continue;
    // The scene tab's first two tiles are its built-in scenes: they stay at their places.
    const bool builtIn = tag < 2 || other->theCurrentTag_ < 2;
    // A scene that had tag 5 may be found again at tag 7 but not at 0 or 1, and one that had tag 0
    // only at tag 0. The id must match as well.
    if (kind == lintel::device::SceneTile && builtIn && other->theCurrentTag_ != tag) continue;
    const auto scene = other->theSenseInfo_.lock();
    const auto group = other->theGroupInfo_.lock();
    const auto& device = other->theDeviceInfo_;
    switch (kind) {
      case lintel::device::SceneTile:
        if (scene && item.scene && scene->senceID() == item.scene->senceID()) sameThing = other;
        break;
      case lintel::device::GroupTile:
        if (group && item.group && group->groupID() == item.group->groupID()) sameThing = other;
        break;
      case lintel::device::DeviceTile:
        if (device && item.device && device->uId() == item.device->uId()) sameThing = other;
        break;
      default: break;
    }
  }
  return sameThing;
}

// Moves the pop-ups out: the tile's own pointers are cleared, so it cannot act on them once
// another tile has them. The caller must pass them on or close them.
TilePopUps ModeItemView::takePopUps() {
  TilePopUps popUps;
  popUps.kind = currentContentType_;
  popUps.item = {theSenseInfo_.lock(), theGroupInfo_.lock(), theDeviceInfo_};
  popUps.menu = longPressAlert_;
  popUps.deleteAlert = deleteAlert_;
  popUps.iconSheet = changePhotoActionSheet_;
  // The rename view is taken only while it is visible and still reports to this tile.
  if (renameView_ && renameView_->isVisible() && renameView_->changeNameDelegate() == this) popUps.rename = renameView_;
  LYChooseIconView* chooser = LYChooseIconView::defaultChooseIconView();
  // The icon chooser is one view for all tiles, so being shown is not enough: it must be working
  // for this tile.
  popUps.chooser = chooser->isShown() && chooser->delegate() == this;
  longPressAlert_ = nullptr;
  deleteAlert_ = nullptr;
  changePhotoActionSheet_ = nullptr;
  renameView_ = nullptr;
  return popUps;
}

void ModeItemView::takeOverPopUpsOfItsItem() {
  const TileItem item{theSenseInfo_.lock(), theGroupInfo_.lock(), theDeviceInfo_};
  // Pop-ups of a tile dropped from its row, waiting for the tile that shows the item next.
  auto& orphans = orphanedPopUps();
  for (auto it = orphans.begin(); it != orphans.end();) {
    // All three pointers have to agree, and those of the other kinds are normally null on both
    // sides. Equal ids in different objects are not enough here, unlike in tileShowing().
    if ((*it)->kind == currentContentType_ && (*it)->item.scene == item.scene && (*it)->item.group == item.group &&
        (*it)->item.device == item.device) {
      adoptPopUps(**it);
      // Erased only after the adoption, which still reads the entry. Erasing also stops the posted
      // task from closing these pop-ups.
      it = orphans.erase(it);
    } else {
      ++it;
    }
  }
  // A tile left in a row that the table keeps for later (hidden: the rows shown now are fewer).
  for (ModeItemView* other : liveTiles()) {
    // This tile shows the item as well and would otherwise take the pop-ups from itself.
    if (other == this || other->isVisible() || !other->shows(currentContentType_, item)) continue;
    TilePopUps popUps = other->takePopUps();
    if (popUps.open()) adoptPopUps(popUps);
  }
}
