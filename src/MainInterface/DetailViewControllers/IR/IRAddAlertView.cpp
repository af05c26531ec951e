/*
 * Builds the naming pop-up and carries it from opening to removal. One of the showWith methods
 * sets the mode and the objects to change, then show places the pop-up inside a backdrop on the
 * key window and starts watching the keyboard and the rotation. sureBtn checks the name and acts
 * by mode; a refused name leaves the pop-up open for another try. hide drops the delegates and
 * observers at once, then fades and deletes the backdrop, which owns the pop-up as its child.
 * modelView_ doubles as the state: it is set while the pop-up is open and null before and after.
 */
#include "MainInterface/DetailViewControllers/IR/IRAddAlertView.h"

#include <QMouseEvent>
#include <algorithm>

#include "platform/log.h"
#include "platform/qt/composed_text.h"
#include "platform/qt/pictures.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/backdrop.h"
#include "platform/ui/window.h"

using namespace lintel::platform;
using ir_screens::text;

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 188;

// An unknown type gives null, which sureBtn answers by closing without touching the room list.
std::shared_ptr<IRSceneInfo> makeRoom(std::int64_t type) {
  switch (type) {
    case kIRRoomBedroom: return std::make_shared<IRSceneBedroom>();
    case kIRRoomSittingRoom: return std::make_shared<IRSceneSittingRoom>();
    case kIRRoomOffice: return std::make_shared<IRSceneOfficeRoom>();
    case kIRRoomMeeting: return std::make_shared<IRSceneMeetingRoom>();
    case kIRRoomKitchen: return std::make_shared<IRSceneKitchenRoom>();
    case kIRRoomDining: return std::make_shared<IRSceneDiningRoom>();
    case kIRRoomWashing: return std::make_shared<IRSceneWashingRoom>();
    case kIRRoomCustom: return std::make_shared<IRSceneRoomCustom>();
    default: return nullptr;
  }
}

// The device mode's icon and type key by device type.
struct DeviceKind {
  const char* icon;
  const char* key;
};
// Indexed directly by device type, so the order of the entries is part of the contract: type 6
// must stay the seventh entry, "IRTelevision". A new type needs an entry here and a wider range
// check in showWithAddDeviceByType.
constexpr DeviceKind kDeviceKinds[] = {
    {"ic_air_normal", "IRAirCondition"}, {"ic_dvd_normal", "IRDVD"},         {"ic_fans_normal", "IRFan"},
    {"ic_stb_normal", "IRiIPSetbox"},    {"ic_pjt_normal", "IRProjector"},   {"ic_stb_normal", "IRSetbox"},
    {"ic_tv_normal", "IRTelevision"},    {"ic_grid_light_normal", "IRELamp"}, {"ic_custom_normal", "IRCustomDev"},
};

}  // namespace

// The pop-up starts without a parent. show either hands it to the backdrop or, with no window,
// schedules its deletion, so the caller never deletes it after showing it.
IRAddAlertView* IRAddAlertView::instanceIRAddAlertView() { return new IRAddAlertView; }

IRAddAlertView::IRAddAlertView() {
  setObjectName("IRAddAlertView");
  resize(kWidth, kHeight);
  setBackgroundColor(QColor(0xFA, 0xFA, 0xFA));
  setBorder(0.5, Qt::transparent);
  setCornerRadius(5);
  imageView_ = new ImageView(this);
  imageView_->setObjectName("imageView");
  imageView_->setGeometry(14, 14, 44, 44);
  titleLabel_ = new Label(this);
  titleLabel_->setObjectName("titleLabel");
  titleLabel_->setGeometry(66, 14, kWidth - 80, 44);
  titleLabel_->setFontSize(16, true);
  titleLabel_->setAdjustsFontSizeToFitWidth(true);
  nameTextFiled_ = new QLineEdit(this);
  nameTextFiled_->setObjectName("nameTextFiled");
  nameTextFiled_->setGeometry(20, 76, kWidth - 40, 36);
  nameTextFiled_->setStyleSheet(
      "QLineEdit { border: 1px solid #C8C7CC; border-radius: 5px; background: white; padding: 0 6px;"
      " font-size: 15px; }");
  // The separator sits at 188 - 45 = 143, one unit above the two buttons, which fill the bottom 44
  // units side by side.
  auto* line = new View(this);
  line->setBackgroundColor(QColor(0, 0, 0, 40));
  line->setGeometry(0, kHeight - 45, kWidth, 1);
  cancelBtn_ = new Button(this);
  cancelBtn_->setObjectName("cancelBtn");
  cancelBtn_->setGeometry(0, kHeight - 44, kWidth / 2, 44);
  cancelBtn_->setFontSize(17);
  cancelBtn_->setTitleAdjustsFontSizeToFitWidth(true);
  sureBtn_ = new Button(this);
  sureBtn_->setObjectName("sureBtn");
  sureBtn_->setGeometry(kWidth / 2, kHeight - 44, kWidth / 2, 44);
  sureBtn_->setFontSize(17, true);
  sureBtn_->setTitleAdjustsFontSizeToFitWidth(true);
  connect(sureBtn_, &Button::touchUpInside, this, [this] { sureBtn(); });
  connect(cancelBtn_, &Button::touchUpInside, this, [this] { cancelBtn(); });
  // The return key confirms just as the button does, with the same checks.
  connect(nameTextFiled_, &QLineEdit::returnPressed, this, [this] { sureBtn(); });
}

void IRAddAlertView::showWithAddDeviceByType(std::int64_t type, const std::shared_ptr<IRSceneInfo>& room,
                                             const std::shared_ptr<IRDeviceInformation>& device) {
  isDevice_ = true;
  isAddBtn_ = false;
  room_ = room;
  irDeviceType_ = type;
  theAddedDevcieInfo_ = device;
  // Guards the table index below. A type out of range still opens the pop-up, but with no icon,
  // title or placeholder.
  if (type < 0 || type > 8) {
    show({}, {}, {});
    return;
  }
  const DeviceKind& kind = kDeviceKinds[type];
  show(kind.icon, composedTexts("addNewIRDevice", kind.key), text(kind.key));
}

void IRAddAlertView::showWithAddOneButton() {
  isDevice_ = false;
  isAddBtn_ = true;
  show("btn_icon", text("addNewIRBtn"), text("btn"));
}

void IRAddAlertView::showWithAddSceneByType(std::int64_t type, const std::shared_ptr<IRSceneList>& scenes) {
  isDevice_ = false;
  isAddBtn_ = false;
  sceneArray_ = scenes;
  irSceneType_ = type;
  const auto kind = ir_screens::roomKind(type);
  // A type without a name key opens a blank pop-up, as an unknown device type does.
  if (!kind.nameKey) {
    show({}, {}, {});
    return;
  }
  show(kind.normal, composedTexts("addNewIRScene", kind.nameKey), text(kind.nameKey));
}

QSize IRAddAlertView::screenSize(bool portrait) const {
  auto& app = Application::sharedApplication();
  // The window the pop-up and its backdrop cover, whatever its size; the screen's sides without one.
  if (const Window* window = app.keyWindow()) return window->size();
  return portrait ? QSize(app.mainScreenShorterSide(), app.mainScreenLongerSide())
                  : QSize(app.mainScreenLongerSide(), app.mainScreenShorterSide());
}

void IRAddAlertView::show(const QString& icon, const QString& title, const QString& placeholder) {
  Window* window = Application::sharedApplication().keyWindow();
  // Nothing would ever own or close a pop-up that has no window, so it deletes itself. The
  // deletion is deferred because the caller is still using the object.
  if (!window) {
    LINTEL_LOGW("ir", "no window to show the naming pop-up in");
    deleteLater();
    return;
  }
  // The observers capture this and are held as members, so they end with hide or with the pop-up.
  // A notification without the expected entry is ignored.
  rotation_ = ScopedObserver(kWillChangeStatusBarOrientationNotification, [this](const Notification& n) {
    auto it = n.userInfo.find(kStatusBarOrientationUserInfoKey);
    if (it != n.userInfo.end()) orientationWillChange(std::any_cast<int>(it->second));
  });
  if (icon.isEmpty()) imageView_->setImage(QPixmap());
  else imageView_->setImageNamed(icon);
  titleLabel_->setText(title);
  nameTextFiled_->setPlaceholderText(placeholder);
  sureBtn_->setTitle(text("sure"));
  cancelBtn_->setTitle(text("cancel"));
  keyboardShow_ = ScopedObserver(kKeyboardDidShowNotification, [this](const Notification& n) {
    auto it = n.userInfo.find(kKeyboardFrameUserInfoKey);
    if (it != n.userInfo.end()) keyboardDidShow(std::any_cast<QRect>(it->second));
  });
  keyboardHide_ = ScopedObserver(kKeyboardDidHideNotification, [this](const Notification&) { isKeyboardHide_ = true; });
  isPortrait_ = isPortrait(window->interfaceOrientation());
  // The backdrop covers the window and follows it to every size; the pop-up keeps to its middle.
  auto* backdrop = new Backdrop(window, QColor(0, 0, 0, 102));
  backdrop->setObjectName("IRAddAlertBackdrop");
  modelView_ = backdrop;
  // From here on the backdrop owns the pop-up, and the pop-up's coordinates are the backdrop's.
  // Changing the parent hides a widget, hence the explicit show further down.
  setParent(backdrop);
  // Recentres only while the keyboard is down; otherwise a resize would undo the lift made by
  // keyboardDidShow.
  connect(backdrop, &Backdrop::followed, this, [this, backdrop] {
    if (isKeyboardHide_) setCenter(this, QPointF(backdrop->width() / 2.0, backdrop->height() / 2.0));
  });
  backdrop->installEventFilter(this);
  backdrop->show();
  // Qualified because the three-argument show of this class hides the inherited one.
  QWidget::show();
  raise();
  setCenter(this, QPointF(backdrop->width() / 2.0, backdrop->height() / 2.0));
  nameTextFiled_->setFocus();
}

// Confirms the name. Empty, overlong and duplicate names show a message and return with the pop-up
// still open; objects that have gone close it.
void IRAddAlertView::sureBtn() {
  // After hide this is null, so a confirm that arrives during the fade does nothing.
  if (!modelView_) return;
  const QString name = nameTextFiled_->text();
  const std::string utf8 = name.toStdString();
  if (utf8.empty()) {
    ir_screens::toast(text("nameNotNull"));
    return;
  }
  // The limit counts UTF-8 bytes and not characters: six Chinese characters of 3 bytes make 18 and
  // pass, seven make 21 and are refused.
  if (utf8.size() > std::size_t(kMaxNameBytes)) {
    // The message names what is being named: a device in device mode, an infrared name (a
    // key's, a room's) otherwise.
    const char* message = isDevice_ ? "deviceNameLen" : "irDataNameLen";
    ir_screens::toast(ir_screens::formatted(message, {QString::number(kMaxNameBytes)}));
    return;
  }
  if (isAddBtn_) {
    // The delegate is called before hide, which clears it. Without a delegate the pop-up stays
    // open.
    if (auto* d = addOneBtnDelegate_.get()) {
      d->beSureToAddOneBtnWithTitle(name);
      hide();
    }
    return;
  }
  if (isDevice_) {
    auto room = room_.lock();
    auto device = theAddedDevcieInfo_.lock();
    if (!room || !device) {
      LINTEL_LOGW("ir", "the room or the device to name has gone");
      hide();
      return;
    }
    auto& list = room->IRSceneDeviceArray();
    // A device already in the room (named before) keeps its place: it is renamed in place.
    const bool inList = std::find(list.begin(), list.end(), device) != list.end();
    // The device itself is skipped, so confirming its present name again is not taken for a
    // duplicate.
    for (const auto& other : list) {
      if (other && other != device && other->IRDevName() == utf8) {
        ir_screens::toast(text("hasSameIRDevName"));
        return;
      }
    }
    // Name and list are settled before the delegate is told, so it finds the device in the room
    // under its new name.
    device->setIRDevName(utf8);
    if (!inList) list.push_back(device);
    if (auto* d = addDeviceDelegate_.get()) d->sureToAddIRDeviceWithDevice(device);
    hide();
    return;
  }
  // Room mode.
  auto scenes = sceneArray_.lock();
  if (!scenes) {
    LINTEL_LOGW("ir", "the room list to add to has gone");
    hide();
    return;
  }
  // Names are compared byte for byte, so a difference in case makes a different room.
  for (const auto& other : *scenes) {
    if (other && other->IRSceneName() == utf8) {
      ir_screens::toast(text("hasSameIRNameScene"));
      return;
    }
  }
  auto room = makeRoom(irSceneType_);
  if (!room) {
    LINTEL_LOGW("ir", "no room type %lld", static_cast<long long>(irSceneType_));
    hide();
    return;
  }
  room->setIRSceneName(utf8);
  scenes->push_back(room);
  // The new room is already in the list, so that the write can include it. No result means no
  // message and no going back; with a result, the delegate is told whether the write succeeded or
  // failed.
  if (auto written = ir_screens::writeThroughTheCurrentIRSceneVC()) {
    ir_screens::toast(text(*written ? "addSucces" : "addFailed"));
    if (auto* d = goBackDelegate_.get()) d->goBackToIRScene();
  }
  hide();
}

// Closes the pop-up. A second call is harmless: it finds no backdrop and returns before the
// animation.
void IRAddAlertView::hide() {
  nameTextFiled_->clearFocus();
  addDeviceDelegate_.set(nullptr);
  addOneBtnDelegate_.set(nullptr);
  goBackDelegate_.set(nullptr);
  keyboardShow_.reset();
  keyboardHide_.reset();
  rotation_.reset();
  isKeyboardHide_ = true;
  // The local pointer carries the backdrop through the fade while modelView_ is already null, so
  // isShown is false from this moment. It is a QPointer because the window may destroy the
  // backdrop before the fade ends.
  QPointer<View> backdrop = modelView_;
  modelView_ = nullptr;
  if (!backdrop) return;
  backdrop->removeEventFilter(this);
  setEnabled(false);  // no second confirm while it fades
  animate(0.4, {animateAlpha(backdrop, 0)}, [backdrop] {
    if (!backdrop) return;
    backdrop->hide();
    backdrop->setParent(nullptr);
    backdrop->deleteLater();  // the pop-up goes with it
  });
}

bool IRAddAlertView::eventFilter(QObject* watched, QEvent* e) {
  if (watched != modelView_) return false;
  // A tap is a press and a release on the backdrop. The second press of a double click whose
  // first click opened the pop-up is not one: it would close the pop-up at once.
  if (e->type() == QEvent::MouseButtonPress) {
    backdropPressed_ = true;
  } else if (e->type() == QEvent::MouseButtonDblClick) {
    backdropPressed_ = false;
    return true;
  } else if (e->type() == QEvent::MouseButtonRelease) {
    // The flag is read and cleared before the tap is handled, since handling it may close the
    // pop-up. A release whose press was not seen here is no tap.
    const bool tapped = backdropPressed_;
    backdropPressed_ = false;
    if (tapped) backdropTapped(static_cast<QMouseEvent*>(e)->position().toPoint());
  }
  return false;
}

// Handles a tap by keyboard state: with the keyboard up, the first tap only puts it away and moves
// the pop-up back; with it down, a tap outside the pop-up closes it. The position and geometry()
// are both in backdrop coordinates, so they compare directly.
void IRAddAlertView::backdropTapped(QPoint pos) {
  // Touches on the pop-up itself are its own, unless the keyboard is up.
  if (isKeyboardHide_ && geometry().contains(pos)) return;
  if (isKeyboardHide_) {
    hide();
    return;
  }
  nameTextFiled_->clearFocus();
  // Set here without waiting for the notification, so the next tap already counts as one with the
  // keyboard down.
  isKeyboardHide_ = true;
  animate(0.4, {animateCenter(this, oldCenter_)});
}

// Lifts the pop-up when the keyboard would cover its lower edge, and remembers the centre from
// before the move for backdropTapped to restore.
void IRAddAlertView::keyboardDidShow(const QRect& keyboard) {
  isKeyboardHide_ = false;
  oldCenter_ = center(this);
  const double H = screenSize(isPortrait_).height();
  const double K = keyboard.height();
  // QRect::bottom is the last row inside the rectangle, so adding 1 gives the true lower edge.
  if (geometry().bottom() + 1 > H - K) {
    const double h = height();
    // Leaves 5 units above the keyboard, but keeps the top at least 10 from the upper edge. For H
    // 640, K 260 and h 188 the centre goes to 281 and the lower edge to 375, with the keyboard
    // starting at 380. For H 320 and K 200 the first value is only 21, so 104 wins and the top
    // stays at 10.
    const double y = std::max(H - K - h / 2 - 5, h / 2 + 10);
    animate(0.5, {animateCenter(this, QPointF(center(this).x(), y))});
  }
}

// Moves the backdrop and the pop-up together, in the time the status bar takes to turn.
void IRAddAlertView::orientationWillChange(int orientation) {
  if (!modelView_) return;
  isPortrait_ = isPortrait(orientation);
  QWidget* window = modelView_->parentWidget();
  if (!window) return;
  const QSize s = screenSize(isPortrait_);
  // The target rectangle shares its centre with the parent's present rectangle, even where the
  // sizes differ. The pop-up is a child of the backdrop, so its own target is simply half of the
  // new size.
  QRect to(QPoint(0, 0), s);
  to.moveCenter(window->rect().center());
  resize(kWidth, kHeight);
  animate(Application::sharedApplication().statusBarOrientationAnimationDuration(),
          {animateGeometry(modelView_, to), animateCenter(this, QPointF(s.width() / 2.0, s.height() / 2.0))});
}
