/*
 * Runs the page of one door lock: its name, records, battery picture and the large button that
 * opens it remotely. Reports reach it through the hub while it is that hub's lock delegate, from
 * appearing to disappearing, and are turned into label texts, pictures and the flag that enables
 * the button. That flag is raised by a report that the lock is controllable or by a window already
 * known at loading, and falls again after a delay, a notification or an opening. Commands go out
 * over the hub's gateway link; renaming and deleting run off the main queue and post their results
 * back to it. One layout routine places all the views and serves loading, appearing, rotation and
 * a changed name.
 */
#include "MainInterface/DetailViewControllers/DoorLock/TheDoorLockViewController.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QScrollBar>
#include <algorithm>
#include <any>
#include <cmath>
#include <utility>

#include "Common/Toast.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockModel.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockRecordLabel.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockTools.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockHistoryViewController.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockPassword.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockStateModel.h"
#include "app/ViewExtensions.h"
#include "gateway/GatewayModels.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/log.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/queues.h"
#include "platform/strings.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/scroll_list.h"
#include "platform/user_defaults.h"
#include "platform/ui/text_style.h"
#include "platform/ui/window.h"

using namespace lintel::platform;

namespace {

constexpr char kTag[] = "doorlock";
const QString kLockNormal = QStringLiteral("icon_device_door_lock_normal");
const QColor kDivider(118, 118, 118);
constexpr int kBarsHeight = 64;  // our views begin under the status band and the bar

// The uid is written as a signed number, so one above 2147483647 gets a minus sign: 4294967295
// becomes "-1". This text is the key for the user defaults, the activity windows and the badge
// counts alike; a key built as unsigned would miss the entries of such locks.
std::string uidText(std::uint32_t uid) { return std::to_string(static_cast<std::int32_t>(uid)); }
QString nameOf(const DeviceInfo& lock) { return QString::fromStdString(lock.deviceName().value_or("")); }

// The hub's toast (the application's), or the kit's own without a hub.
void toastThrough(DetailTabBarViewController* hub, const QString& message) {
  // Both the hub and its callback can be absent, and each is tested before the call. Delayed
  // results rely on this: they pass a hub pointer that may have become null by the time they are
  // run.
  if (hub && hub->neighbours().alertWithDefaultColorMSG)
    hub->neighbours().alertWithDefaultColorMSG(message);
  else
    Toast::alertWithDefaultColorMSG(message);
}

// The whole-pixel rectangle of a layout frame in points.
void place(QWidget* w, const QRectF& frame, std::vector<AnimationTrack>* tracks) {
  // Without a track list the widget moves at once. With one, only a track is added here, and the
  // widget keeps its old geometry until the caller hands the list to animate; code that runs in
  // between must not read the new place from the widget.
  const QRect r = pixelRect(frame);
  if (tracks)
    tracks->push_back(animateGeometry(w, r));
  else
    w->setGeometry(r);
}

}  // namespace

TheDoorLockViewController::TheDoorLockViewController(std::shared_ptr<DeviceInfo> doorLock,
                                                     DetailTabBarViewController* hub, QObject* parent)
    : ZqDefaultViewController(parent), doorLock_(std::move(doorLock)), hub_(hub) {
  // A screen without a lock cannot be built. The other methods dereference doorLock_ without a
  // test because of this check.
  if (!doorLock_) throw DoorLockParameterError();
  setTitle(text("deviceDetail"));
}

TheDoorLockViewController::~TheDoorLockViewController() {
  // The hub may be destroyed before the screen, so the pointer is tested. The cast picks the
  // delegate base explicitly, so the hub gets the same base pointer here as when the screen
  // disappears.
  DetailTabBarViewController* h = hub_.data();
  if (h) h->giveBackDoorLockInfoDelegate(static_cast<DoorLockInfoDelegate*>(this));
}

TheDoorLockViewController* TheDoorLockViewController::initWithDoorLock(std::shared_ptr<DeviceInfo> doorLock,
                                                                      DetailTabBarViewController* hub) {
  return new TheDoorLockViewController(std::move(doorLock), hub);
}

DetailTabBarViewController* TheDoorLockViewController::hub() const {
  // The hub given at construction is used while it lives, then the application's default one.
  // Callers such as link() dereference the result without a test, so one of the two has to exist
  // whenever they run.
  return hub_ ? hub_.data() : DetailTabBarViewController::defaultDetailTabBarViewController();
}

JNI_iOS_SDK* TheDoorLockViewController::link() const { return &hub()->gatewayLink(); }

void TheDoorLockViewController::toast(const QString& message) const { toastThrough(hub(), message); }

void TheDoorLockViewController::replyToast(const QString& message) {
  // The text is remembered as well as shown, because nameLingeringReplyToasts later finds the
  // toast by its exact words. Replies from the lock go through here; the page's own complaints
  // about typed input use toast() and are not remembered.
  replyToasts_.append(message);
  toast(message);
}

void TheDoorLockViewController::nameLingeringReplyToasts() {
  // The list is emptied as it is taken, so leaving a second time without new replies does nothing.
  // The posted step below gets copies of the texts and the name, and so does not depend on the
  // screen still being there.
  const QStringList replies = std::exchange(replyToasts_, {});
  if (replies.isEmpty()) return;
  const QString name = nameOf(*doorLock_);
  // After the toasts already asked for have been drawn (they are drawn on the main queue).
  mainQueue().post([replies, name] {
    Window* window = Application::sharedApplication().keyWindow();
    if (!window) return;
    for (auto* label : window->findChildren<Label*>(QStringLiteral("toastLabel"))) {
      if (!replies.contains(label->text())) continue;
      label->setText(QStringLiteral("[%1] %2").arg(name, label->text()));
      // The prefix makes the text longer than the one the font was fitted to, so the font is
      // fitted again. A lock named "Front" turns a toast "X" into "[Front] X", which also no
      // longer equals a remembered reply.
      Toast::fitToastFont(label);
    }
  });
}

std::string TheDoorLockViewController::key() const { return uidText(doorLock_->uId()); }

// Mode 1 alone counts as manager. It decides whether the rename and delete buttons are offered and
// how much of the name's row the label may take.
bool TheDoorLockViewController::isManager() const { return hub()->theCurrentLoginMode() == 1; }

// --- loading ---------------------------------------------------------------------------------

void TheDoorLockViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  // Has to come before addSubViews, whose last step is a layout that reads this flag to choose
  // which screen side is the width.
  isGoingToPortrait_ = isPortrait(Application::sharedApplication().statusBarOrientation());
  addSubViews();

  const std::string uid = key();
  LockStateModel& windows = LockStateModel::sharedInstanced();
  if (windows.isCanSearchWithUid(uid)) {
    link()->getControlableStateWithUid(doorLock_->uId());
    // "0" marks the question as unanswered, and doorLock() overwrites it with "1" under the same
    // key when the lock reports that it is controllable. The last delayed step below reads the
    // mark to tell the two cases apart.
    UserDefaults::standardUserDefaults().setObject(Value(std::string("0")), uid);
    // The delayed steps hold the lock, not the screen.
    QPointer<DetailTabBarViewController> hubRef(hub());
    QPointer<TheDoorLockViewController> self(this);
    const std::uint32_t lockUid = doorLock_->uId();
    // The second step is started from inside the first, so the check runs after the sum of both
    // delays, counted from loading. It gives the repeated question its own full waiting time.
    mainQueue().postAfter(kRequeryDelay, [hubRef, self, lockUid] {
      if (hubRef) hubRef->gatewayLink().getControlableStateWithUid(lockUid);
      mainQueue().postAfter(kActivateCheckDelay, [self, lockUid] {
        const std::string key = uidText(lockUid);
        // Works from the uid alone, so the stored activity window is removed even when the screen
        // has gone; only the update of the views needs the screen. Any value but "0" means there
        // is nothing to take back.
        if (UserDefaults::standardUserDefaults().stringForKey(key) != "0") return;
        LockStateModel::sharedInstanced().removeDeviceActivationTimeWithUid(key);
        if (self) self->isActivate();
      });
    });
  }
  // Shows what is known now, without waiting for the answer to the question above. A later yes
  // arrives through doorLock(), a missing one through isActivate().
  if (windows.lockIsActivityWithDeviceUid(uid)) {
    setControlable(true);
    setDoorLockLableText(text("doorlockActive"));
  } else {
    setDoorLockLableText(text("doorlockNotActive"));
    setControlable(false);
  }
  QPointer<TheDoorLockViewController> self(this);
  // The observer is held in a member, so it lives with the screen; the guarded pointer covers a
  // notification that is handled after the screen has gone. lockStateChange filters out other
  // locks.
  notActive_ = ScopedObserver(LockStateModel::kDeviceNotActivity, [self](const Notification& note) {
    if (self) self->lockStateChange(note);
  });
  refreshStateLabel();
  const auto& badges = hub()->deviceBadgeNumDictinary();
  // Looked up with find so that no empty entry is added for a lock without a count. Text that is
  // not a number converts to 0 and shows no badge.
  if (const auto it = badges.find(uid); it != badges.end() && QString::fromStdString(it->second).toLongLong() > 0)
    showBadge(QString::fromStdString(it->second));
}

// With "0" still stored: the lock has not said yes since loading (the window is closed by
// the delayed step itself).
void TheDoorLockViewController::isActivate() {
  if (UserDefaults::standardUserDefaults().stringForKey(key()) != "0") return;
  setControlable(false);
  setDoorLockLableText(text("doorlockNotActive"));
}

void TheDoorLockViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  // Taken at each appearance because viewWillDisappear hands it back, for instance when the record
  // list is pushed over this page.
  hub()->setDoorLockInfoDelegate(this);
  const InterfaceOrientation o = interfaceOrientation();
  // The orientation may have changed while another screen was in front, so it is read again before
  // the layout below uses it.
  isGoingToPortrait_ = isPortrait(o);
  setCurrentOrientation(o);
  setStatusBarColor(Qt::black);
  setNavigationItems();
  resetTheSubViewsFrame();

  // The cloud's records, unless the record file holds newer ones.
  DoorLockModel& cloud = DoorLockModel::sharedInstanced();
  // The lock and the return block are set before loading starts, so that an answer finds both in
  // place, even one that comes at once.
  cloud.setCurrentDeviceInfo(doorLock_);
  QPointer<TheDoorLockViewController> self(this);
  cloud.setReturnBlock([self](const std::optional<Array>& records, bool) {
    if (!self) return;
    // Without records from the cloud the present list stays, and is still compared with the local
    // file in the next step. The labels are filled after that comparison, so they show the list it
    // settled on.
    if (records) self->datasource_ = *records;
    DoorLockTools::defaultTools().preferNewerLocalHistory(self->datasource_, *self->doorLock_);
    self->resetRecordLabelWithDataSource(self->datasource_);
  });
  cloud.loadDataFirst();
  // Assigned anew at each appearance, which replaces the observer of the last one; otherwise one
  // battery notification would be handled once for every visit to the page.
  battery_ = ScopedObserver(DoorLockModel::kBatteryPowerValue, [self](const Notification& note) {
    if (self) self->notificationAction(note);
  });
}

void TheDoorLockViewController::viewWillDisappear(bool animated) {
  ZqDefaultViewController::viewWillDisappear(animated);
  DetailTabBarViewController* h = hub();
  h->giveBackDoorLockInfoDelegate(static_cast<DoorLockInfoDelegate*>(this));
  // Answers that come after this are not this screen's to show; one that came just before
  // may still be showing as the user goes.
  nameLingeringReplyToasts();
}

// --- views -----------------------------------------------------------------------------------

void TheDoorLockViewController::addSubViews() {
  QWidget* root = view();
  root->setAutoFillBackground(true);
  QPalette pal = root->palette();
  pal.setColor(QPalette::Window, QColor(216, 216, 216));
  root->setPalette(pal);

  // The page scrolls up and down where the window is lower than it (a wide one), by a drag, the
  // wheel or its scroll bar, which shows where the page is.
  auto* scroll = new QScrollArea(root);
  // The style sheet below selects the scroll view and its content by their object names. Changing
  // either name without the selector would lose the grey background.
  scroll->setObjectName(QStringLiteral("scrollView"));
  setUpVerticalPage(scroll);
  scroll->setStyleSheet(
      QStringLiteral("QScrollArea#scrollView, QScrollArea#scrollView > QWidget > QWidget#contentView { background: rgb(216, 216, 216); }"));
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("contentView"));
  scroll->setWidget(content);
  scrollView_ = scroll;
  content_ = content;

  nameLabel_ = new Label(content);
  nameLabel_->setObjectName(QStringLiteral("nameLabel"));
  nameLabel_->setText(nameOf(*doorLock_));
  nameLabel_->setFontSize(21);
  nameLabel_->setAdjustsFontSizeToFitWidth(true);  // a long name shrinks (then ends in "…") in its 140 points
  nameLabel_->setAlignment(Qt::AlignCenter);
  nameLabel_->setTextColor(Qt::black);
  if (isManager()) nameLabel_->setBackgroundColor(Qt::white);

  changeNameButton_ = new Button(content);
  changeNameButton_->setObjectName(QStringLiteral("changeNameButton"));
  changeNameButton_->setTitle(text("modifyName"));
  changeNameButton_->setFontSize(16);
  changeNameButton_->setTitleColor(Qt::white);  // on the blue button face, resting and held
  changeNameButton_->setBackgroundImage(imageNamed(QStringLiteral("icon_setting_normal"), QSize(80, 30)));
  changeNameButton_->setBackgroundImage(imageNamed(QStringLiteral("icon_setting_pressed"), QSize(80, 30)), StateHighlighted);
  connect(changeNameButton_, &Button::touchUpInside, this, [this] { changeNameBtnClick(); });

  middleView_ = new View(content);
  middleView_->setObjectName(QStringLiteral("middleView"));
  const char* dividerNames[] = {"dividerTop", "dividerMiddle", "dividerBottom1", "dividerBottom2"};
  // The dividers are children of the middle view, so their frames are counted from its top-left
  // corner, not from the page's. The same holds for the two buttons with labels, the state label
  // and the badge.
  for (int i = 0; i < 4; ++i) {
    dividers_[i] = new View(middleView_);
    dividers_[i]->setObjectName(QString::fromLatin1(dividerNames[i]));
    dividers_[i]->setBackgroundColor(kDivider);
  }
  // Makes a button and its label as a pair and hands both back through the member pointers. They
  // get no frame here; the layout at the end of addSubViews places them.
  auto buttonWithLabel = [this](const char* buttonName, const char* labelName, const char* titleKey, QPointer<Button>* b,
                             QPointer<Label>* l) {
    *b = new Button(middleView_);
    (*b)->setObjectName(QString::fromLatin1(buttonName));
    (*b)->setImageScalesToFit(true);
    *l = new Label(middleView_);
    (*l)->setObjectName(QString::fromLatin1(labelName));
    (*l)->setText(text(titleKey));
    (*l)->setTextColor(lintel::platform::kGroupedTextColor);
    (*l)->setAlignment(Qt::AlignCenter);
  };
  buttonWithLabel("instantMessageButton", "instantMessageLabel", "doorlockInstantMessage", &instantMessageButton_,
                  &instantMessageLabel_);
  instantMessageButton_->setImage(imageNamed(QStringLiteral("ic_btn_im"), QSize(70, 70)));
  connect(instantMessageButton_, &Button::touchUpInside, this, [this] { instantMessageButtonClick(); });
  buttonWithLabel("batteryStateButton", "batteryStateLabel", "doorlockVoltageState", &batteryStateButton_,
                  &batteryStateLabel_);
  setBatteryPicture(QStringLiteral("ic_vol_full25"));  // tapping it does nothing

  doorLockStateLabel_ = new Label(middleView_);
  doorLockStateLabel_->setObjectName(QStringLiteral("doorLockStateLabel"));
  doorLockStateLabel_->setAlignment(Qt::AlignCenter);
  doorLockStateLabel_->setTextColor(Qt::black);

  for (int i = 0; i < 3; ++i) {
    recordLabels_[i] = new DoorLockRecordLabel(QRect(), content);
    recordLabels_[i]->setObjectName(QStringLiteral("recordLabel%1").arg(i + 1));
  }

  doorLockButton_ = new Button(content);
  doorLockButton_->setObjectName(QStringLiteral("doorLockButton"));
  doorLockButton_->setImageScalesToFit(true);
  doorLockButton_->setCornerRadius(3);
  lockPicture_ = kLockNormal;
  doorLockButton_->setImage(imageNamed(kLockNormal, QSize(116, 116)));
  // The white ground shows that the lock is held. A release inside clears it in
  // doorLockButtonClick, and the three signals below cover the other ways a touch can leave or
  // end; missing one would leave the button white.
  connect(doorLockButton_, &Button::touchDown, this, [this] { doorLockButton_->setBackgroundColor(Qt::white); });
  for (auto signal : {&Button::touchDragExit, &Button::touchUpOutside, &Button::touchCancel})
    connect(doorLockButton_, signal, this, [this] { doorLockButton_->setBackgroundColor(Qt::transparent); });
  connect(doorLockButton_, &Button::touchUpInside, this, [this] { doorLockButtonClick(); });

  bottomLabel_ = new Label(content);
  bottomLabel_->setObjectName(QStringLiteral("bottomLabel"));
  bottomLabel_->setText(text("pressActivity"));
  bottomLabel_->setFontSize(18);
  bottomLabel_->setTextColor(lintel::platform::kGroupedTextColor);
  bottomLabel_->setAlignment(Qt::AlignCenter);
  bottomLabel_->setAdjustsFontSizeToFitWidth(true);

  // Mouse events pass through these labels to the widget beneath, so a drag that begins on a text
  // still reaches the page and can scroll it.
  for (QWidget* l : std::initializer_list<QWidget*>{nameLabel_, instantMessageLabel_, batteryStateLabel_,
                                                    doorLockStateLabel_, bottomLabel_})
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
  dragsMoveThePage(scroll);
  resetTheSubViewsFrame();
}

BadgeView* TheDoorLockViewController::badgeView() {
  // Made at first use and then kept. The result is null when the middle view is gone, which
  // showBadge tests for.
  if (!badgeView_ && middleView_) {
    auto* badge = new BadgeView(middleView_);
    badge->setObjectName(QStringLiteral("badgeView"));
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badgeView_ = badge;
  }
  return badgeView_;
}

void TheDoorLockViewController::showBadge(const QString& count) {
  BadgeView* badge = badgeView();
  if (!badge) return;
  badge->setBadgeValue(count);
  // The size has to be settled first, since badgeFrame centres the badge on its corner point by
  // its present size. A count with more digits may need a wider badge.
  badge->resize(badge->sizeHint());
  if (!instantMessageButton_) return;
  badge->setGeometry(badgeFrame().toRect());
  badge->raise();
}

// At the records button's top-right corner, 10 points left and 5 down: the corner of the place
// the last layout gave the button. In a low window (a wide one) the button reaches above the
// middle view's top; the badge stays below that edge, so that its count is read whole.
QRectF TheDoorLockViewController::badgeFrame() const {
  // The stored frame is preferred over the button's geometry because during an animated layout the
  // button is still on its way. Before the first layout the frame is empty and the geometry has to
  // serve.
  const QRectF b = instantMessageFrame_.isEmpty() && instantMessageButton_ ? QRectF(instantMessageButton_->geometry())
                                                                           : QRectF(pixelRect(instantMessageFrame_));
  const QSizeF size = badgeView_ ? QSizeF(badgeView_->size()) : QSizeF();
  // A button at (45, 10) with a side of 70 and a badge of 20 by 20 give x = 45 + 70 - 10 - 10 = 95
  // and y = 10 + 5 - 10 = 5. With the button at y = 2 the sum would be -3, and the badge stays at
  // 0.
  return QRectF(QPointF(b.x() + b.width() - 10 - size.width() / 2, std::max(0.0, b.y() + 5 - size.height() / 2)), size);
}

void TheDoorLockViewController::refreshBadge() {
  const auto& badges = hub()->deviceBadgeNumDictinary();
  const auto it = badges.find(key());
  const QString count = it == badges.end() ? QString() : QString::fromStdString(it->second);
  // A count of 0 shows no badge.
  showBadge(count.toLongLong() > 0 ? count : QString());
}

DoorLockRecordLabel* TheDoorLockViewController::recordLabel(int line) const {
  // Lines are counted from 1, as in the labels' object names; a number outside 1 to 3 gives null.
  return line >= 1 && line <= 3 ? recordLabels_[line - 1] : nullptr;
}

void TheDoorLockViewController::setNavigationItems() {
  auto* back = new Button;
  back->setObjectName(QStringLiteral("leftBarButton"));
  back->resize(50, 30);
  back->setImage(imageNamed(QStringLiteral("icon_back_normal")));
  back->setImage(imageNamed(QStringLiteral("icon_back_pressed")), StateHighlighted);
  back->setTitle(text("goback"));
  back->setTitleColor(Qt::white);
  autoFitFontSizeToFitTheButtonWithscale(back, 0.6);
  connect(back, &Button::touchUpInside, this, [this] {
    if (NavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
  });
  leftBarButton_ = back;
  // The standard back button is hidden because the one made above takes its place. Both bar
  // buttons are made anew at each appearance, so a changed login mode takes effect when the page
  // is next shown.
  navigationItem()->setHidesBackButton(true);
  navigationItem()->setLeftBarButtonItem(new BarButtonItem(back));
  if (!isManager()) {
    // Clears the right side explicitly, so that a delete button from an earlier appearance as
    // manager does not stay. The member is reset with it.
    navigationItem()->setRightBarButtonItem(nullptr);
    deleteButton_ = nullptr;
    return;
  }
  auto* del = new Button;
  del->setObjectName(QStringLiteral("deleteButton"));
  del->resize(50, 30);
  del->setTitle(text("delete"));
  del->setTitleColor(Qt::white);
  del->setBackgroundImage(imageNamed(QStringLiteral("icon_setting_normal"), QSize(50, 30)));
  del->setBackgroundImage(imageNamed(QStringLiteral("icon_setting_pressed"), QSize(50, 30)), StateHighlighted);
  autoFitFontSizeToFitTheButtonWithscale(del, 0.6);
  keepBarButtonTitleReadable(del);
  connect(del, &Button::touchUpInside, this, [this] { editButtonClidk(); });
  deleteButton_ = del;
  navigationItem()->setRightBarButtonItem(new BarButtonItem(del));
}

void TheDoorLockViewController::resetTheSubViewsFrame(double duration) {
  if (!scrollView_) return;
  auto& app = Application::sharedApplication();
  // Width and height come from the screen's two sides and the orientation being turned to, not
  // from the view's present size. A rotation can therefore compute the final frames before the
  // view has reached them.
  const double screenWidth = isGoingToPortrait_ ? app.mainScreenShorterSide() : app.mainScreenLongerSide();
  const double H = isGoingToPortrait_ ? app.mainScreenLongerSide() : app.mainScreenShorterSide();
  std::vector<AnimationTrack> tracks;
  std::vector<AnimationTrack>* t = duration > 0 ? &tracks : nullptr;

  // Where the page is higher than the view below the bars, its scroll bar shows beside it and
  // the page takes the width the bar leaves, so that nothing lies under the bar.
  const double A = 0.272 * H;
  // The page's width depends on whether the bar shows, and that on the height, so the height is
  // estimated with the full width first. For 320 by 568 it is about 473 against 504 available, and
  // no bar shows. For 568 by 320 it is 480 against 256, so the bar appears and W loses its width.
  const double recordsTop = 0.009 * H + 35 + 5 + A + 8;
  const double pageHeight = recordsTop + 96 + 40 + 0.31 * screenWidth + 30;
  const bool scrolls = pageHeight > H - kBarsHeight;
  scrollView_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  const double W =
      scrolls ? std::max(1.0, screenWidth - scrollView_->verticalScrollBar()->sizeHint().width()) : screenWidth;

  // The name is centred in 140 points (0.009 H below the bar); a longer name widens its label
  // into the room the row leaves (16 points from the edges, and the rename button's place on
  // its right in manager mode) before it shrinks. In manager mode the label never reaches into
  // the button's place: in a narrow window it moves left (and shrinks, losing its middle)
  // rather than pushing the button to the window's edge.
  QFont nameFont = nameLabel_->font();
  // The need is measured at the full 21 pixels, whatever size the label's font has at the moment,
  // so that a name shrunk in a narrow layout can grow again in a wider one.
  nameFont.setPixelSize(21);
  const double needs = QFontMetricsF(nameFont).horizontalAdvance(nameLabel_->text()) + 2;
  const double rightEnd = isManager() ? W - 16 - 80 - 10 : W - 16;
  double left = W / 2 - 70, right = W / 2 + 70;
  // Example without manager rights, W = 320 and a name needing 200 points: right = min(260, 304) =
  // 260 and left = 60, which is centred. The outer max and min keep the label from becoming
  // narrower than its usual 90 to 230.
  if (needs > 140) {
    right = std::max(right, std::min(W / 2 + needs / 2, rightEnd));
    left = std::min(left, std::max(16.0, right - needs));
    if (!isManager()) left = std::min(W / 2 - 70, W - right);  // centred where nothing stands beside it
  }
  // With W = 320 in manager mode rightEnd is 214. A short name moves from 90..230 to 74..214 and
  // keeps its 140 points. One needing 200 would have to start at 14, is held at 16, and so gets
  // 198. The rename button then stands at 224..304, 16 points from the edge.
  if (isManager() && right > rightEnd) {
    right = std::max(16.0, rightEnd);
    left = std::max(16.0, std::min(left, right - std::max(140.0, needs)));
    left = std::min(left, right);
  }
  const QRectF name(left, 0.009 * H, right - left, 35);
  place(nameLabel_, name, t);
  place(changeNameButton_, QRectF(name.right() + 10, name.top() + 3, 80, 30), t);
  changeNameButton_->setVisible(isManager());
  nameLabel_->setBackgroundColor(isManager() ? Qt::white : Qt::transparent);

  const QRectF middle(0, name.bottom() + 5, W, A);
  place(middleView_, middle, t);
  place(dividers_[0], QRectF(0, 0, W, 1), t);
  place(dividers_[1], QRectF(W / 2, 0, 1, 0.7 * A), t);
  place(dividers_[2], QRectF(0, 0.7 * A, W, 1), t);
  // The lower divider along the middle view's foot as the view is drawn: its height in whole
  // points may be a point short of A, and a divider below it would not show.
  place(dividers_[3], QRectF(0, pixelRect(middle).height() - 1, W, 1), t);
  // The two buttons stand above their labels: 70 points centred at 0.285 A where the middle
  // view has the room, else as large as the room between its top and the labels' top (a low
  // window, 568 x 320), so that no icon lies over its label.
  // They end 4 points above their labels' words (a label's words may fill its frame's top).
  constexpr double kAboveLabel = 4;
  const double labelTop = A / 2;
  const double iconSide = std::min(70.0, labelTop - kAboveLabel);
  // With A = 154.5 the wished centre of 44 is pulled up to 38.2, so that the 70 point icon ends 4
  // points above the label. With A = 87 the icon shrinks to 39.5 and fills that room exactly.
  // Since iconSide is at most labelTop - 4, the lower bound cannot pass the upper one, which
  // std::clamp requires.
  const double buttonY = std::clamp((0.75 * A - 0.18 * A) / 2, iconSide / 2, labelTop - kAboveLabel - iconSide / 2);
  // Stored before the badge is placed below, because badgeFrame reads it. It stays in points and
  // is rounded to pixels at each use.
  instantMessageFrame_ = QRectF(W / 4 - iconSide / 2, buttonY - iconSide / 2, iconSide, iconSide);
  place(instantMessageButton_, instantMessageFrame_, t);
  // The badge goes with its button, in the same animation.
  if (badgeView_ && !badgeView_->badgeValue().isEmpty()) place(badgeView_, badgeFrame(), t);
  place(instantMessageLabel_, QRectF(W / 4 - A / 4, labelTop, A / 2, 0.18 * A), t);
  place(batteryStateButton_, QRectF(3 * W / 4 - iconSide / 2, buttonY - iconSide / 2, iconSide, iconSide), t);
  place(batteryStateLabel_, QRectF(3 * W / 4 - A / 4, labelTop, A / 2, 0.18 * A), t);
  place(doorLockStateLabel_, QRectF(0, 0.75 * A, W, 0.2 * A), t);

  // The three records are 40 points high and begin 48 apart, so the last one ends at y + 96 + 40,
  // from which the lock's place is counted.
  double y = middle.bottom() + 8;
  for (int i = 0; i < 3; ++i) place(recordLabels_[i], QRectF(0, y + 48 * i, W, 40), t);
  const double side = 0.31 * W;
  // The lock 8 points below the last record's line: a record of two lines fills it.
  const QRectF lock((W - side) / 2, y + 96 + 40 + 8, side, side);
  place(doorLockButton_, lock, t);
  const QRectF bottom(0, lock.bottom(), W, 30);
  place(bottomLabel_, bottom, t);

  // Kept for later passes: viewDidLayoutSubviews also runs when the view's own size changes,
  // without new frames being computed. Calling it here gives the content its new size at once,
  // even when the views inside are still animated.
  contentSize_ = QSize(int(W), int(std::ceil(bottom.bottom())));
  viewDidLayoutSubviews();
  if (!tracks.empty()) animate(duration, std::move(tracks), {}, this);

  // Fonts follow the labels' new sizes.
  auto fit = [](Label* l, const QRectF& frame, double scale) {
    // The font is fitted to the size the label will have. In an animated layout the label still
    // has its old size here, so it is given the final one for the measuring and then put back,
    // which leaves the animation its starting point.
    const QSize old = l->size();
    l->resize(pixelRect(frame).size());
    autoSetFontSizeToFitTheLabelWithScale(l, scale);
    l->resize(old);
  };
  fit(doorLockStateLabel_, QRectF(0, 0, W, 0.2 * A), 0.7);
  fit(instantMessageLabel_, QRectF(0, 0, A / 2, 0.18 * A), 1);
  fit(batteryStateLabel_, QRectF(0, 0, A / 2, 0.18 * A), 1);
}

// The scroll view covers the view; the contents are at least as high as it.
void TheDoorLockViewController::viewDidLayoutSubviews() {
  if (!scrollView_ || !content_) return;
  const QSize viewSize = view()->size();
  scrollView_->setGeometry(0, 0, viewSize.width(), viewSize.height());
  content_->resize(contentSize_.width(), std::max(viewSize.height(), contentSize_.height()));
}

void TheDoorLockViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o,
                                                                                     double duration) {
  ZqDefaultViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, duration);
  setCurrentOrientation(o);
  setDuration(duration);
  // Set before the layout, which reads it to pick width and height. The duration goes along, so a
  // rotation is animated, while one of 0 places the views at once.
  isGoingToPortrait_ = isPortrait(o);
  setStatusBarColor(Qt::black);
  resetTheSubViewsFrame(duration);
}

// --- state -----------------------------------------------------------------------------------

void TheDoorLockViewController::setControlable(bool on) {
  // The flag is kept apart from the button's enabled state, so doorLockButtonClick can ask it
  // directly, and it holds even when the button does not exist.
  isControlable_ = on;
  if (doorLockButton_) doorLockButton_->setEnabled(on);
}

void TheDoorLockViewController::setDoorLockLableText(const QString& t) {
  LINTEL_LOGI(kTag, "%s", t.toUtf8().constData());
  if (doorLockStateLabel_) doorLockStateLabel_->setText(t);
}

void TheDoorLockViewController::setBatteryPicture(const QString& name) {
  batteryPicture_ = name;
  if (batteryStateButton_) batteryStateButton_->setImage(imageNamed(name, QSize(70, 70)));
}

void TheDoorLockViewController::refreshStateLabel() {
  // Without a local history the list becomes empty, and the next call then returns early and
  // leaves the labels as they are.
  datasource_ = DoorLockTools::defaultTools().getLocalHistoryDataWithDeviceInfo(*doorLock_).value_or(Array{});
  resetRecordLabelWithDataSource(datasource_);
}

void TheDoorLockViewController::resetRecordLabelWithDataSource(const Array& records) {
  if (records.empty()) return;
  // Lines without a record keep what they showed; the nicknames come from one read.
  const Dictionary users = DoorLockTools::defaultTools().localUsersWithDeviceInfo(*doorLock_);
  for (std::size_t i = 0; i < 3 && i < records.size(); ++i) {
    // An entry that is not a dictionary is passed over, and its line keeps the old text. Later
    // records do not move up: record 2 still goes to the third line.
    if (!records[i].isDictionary()) continue;
    if (recordLabels_[i]) recordLabels_[i]->setLabelWithUsers(users, records[i].dictionary());
  }
}

void TheDoorLockViewController::lockStateChange(const Notification& note) {
  if (!LockStateModel::isNotificationForLock(note, doorLock_->uId())) return;
  setControlable(false);
  setDoorLockLableText(text("doorlockNotActive"));
}

void TheDoorLockViewController::notificationAction(const Notification& note) {
  // The pointer form of any_cast gives null for another type where the value form would throw.
  // Such a notification, like an unknown number, ends at the ic_vol_full25 picture;
  // doorLockBatteryPower differs, as it keeps the present picture for unknown values.
  const std::string* value = std::any_cast<std::string>(&note.object);
  const std::string v = value ? *value : std::string();
  if (v == "25")
    setBatteryPicture(QStringLiteral("ic_vol_low"));
  else if (v == "50")
    setBatteryPicture(QStringLiteral("ic_vol_full50"));
  else if (v == "75")
    setBatteryPicture(QStringLiteral("ic_vol_full75"));
  else if (v == "100")
    setBatteryPicture(QStringLiteral("ic_vol_full100"));
  else
    setBatteryPicture(QStringLiteral("ic_vol_full25"));
}

// --- the hub's lock reports ------------------------------------------------------------------

void TheDoorLockViewController::doorLock(std::uint32_t uid, bool controllable) {
  // Only a yes about this lock is acted on. A no changes nothing here; the unanswered mark stays,
  // and the delayed check started in viewDidLoad closes the state.
  if (uid != doorLock_->uId() || !controllable) return;
  setControlable(true);
  setDoorLockLableText(text("doorlockActive"));
  // Must use the same key as viewDidLoad. Without the "1" the delayed check would take the lock
  // for silent and disable the button again.
  UserDefaults::standardUserDefaults().setObject(Value(std::string("1")), key());
}

void TheDoorLockViewController::doorLockBatteryPower(std::uint32_t uid, std::int64_t batteryPower) {
  if (uid != doorLock_->uId()) return;
  switch (batteryPower) {
    case 25:
      setBatteryPicture(QStringLiteral("ic_vol_low"));
      refreshStateLabel();
      break;
    case 50: setBatteryPicture(QStringLiteral("ic_vol_full50")); break;
    case 75: setBatteryPicture(QStringLiteral("ic_vol_full75")); break;
    case 100: setBatteryPicture(QStringLiteral("ic_vol_full100")); break;
    default: break;
  }
}

void TheDoorLockViewController::doorLockReportDataClusterAttrib(std::uint32_t uid, const Data& b, std::uint16_t,
                                                                std::uint16_t) {
  if (uid != doorLock_->uId()) return;
  // The length tells the kind of report, and each index is read after the length has been tested.
  // Reports of another length do nothing but reread the record lines at the end.
  if (b.size() == 3) {
    if (b[1] == 1 && b[2] == 0) {  // opened
      // Disabled at once, so that no second opening can be started during the delay; the text
      // changes to inactive when notActivateStation's delay is over.
      setControlable(false);
      notActivateStation();
    } else if (b[1] == 1 && b[2] == 1) {  // wrong password
      // The button stays as it was here and no delay is started, so the password can be tried
      // again while the lock is still controllable.
      setDoorLockLableText(text("passWrong"));
      replyToast(text("passWrong"));
    } else if (b[2] == 2 || b[2] == 127) {  // remote opening refused
      // Reached by a last byte of 2 or 127, whatever the middle byte is; the two cases above need
      // the middle byte to be 1.
      setDoorLockLableText(text("forbidtoremoteopen"));
      replyToast(text("forbidtoremoteopen"));
      notActivateStation();
    }
  } else if (b.size() == 5) {
    refreshBadge();
  } else if (b.size() == 12 || b.size() == 13) {
    // Byte 12 exists only in the longer form, so the size is tested first in the same condition.
    // The menu flag goes before the source: a byte of 0x88 has both flags set and is shown as the
    // menu.
    if (b.size() == 13 && (b[12] & 0x08)) {  // the lock's menu
      refreshBadge();
      setDoorLockLableText(text("lockMenuEntered") + text("success"));
    } else if (b[3] == 2) {  // an opening, by its source
      // Stays empty for a source that is not listed, such as 1, and the label is then cleared;
      // otherwise "success" would stand there without saying what succeeded. Source 2 has two
      // texts, chosen by the top bit of byte 12: 0x80 gives the duress text, 0x00 the fingerprint
      // one.
      QString source;
      switch (b[2]) {
        case 0: source = text("keyPadEvent"); break;
        case 2:
          source = b.size() == 13 && (b[12] & 0x80) ? text("lockDuress") : text("fingerprintIdentification");
          break;
        case 3: source = text("Card"); break;
        case 4: source = text("remoteControl"); break;
        case 5: source = text("multiValidate"); break;
        default: break;
      }
      refreshBadge();
      setDoorLockLableText(source.isEmpty() ? QString() : source + text("success"));
    }
    notActivateStation();
  }
  // Runs after every report about this lock, whatever its length, so that the record lines follow
  // the local history.
  refreshStateLabel();
}

void TheDoorLockViewController::notActivateStation() {
  lockPicture_ = kLockNormal;
  if (doorLockButton_) doorLockButton_->setImage(imageNamed(kLockNormal, doorLockButton_->size()));
  QPointer<TheDoorLockViewController> self(this);
  // The delay leaves the text set just before on the screen long enough to be read. The screen may
  // close in the meantime, hence the guarded pointer.
  mainQueue().postAfter(kNotActiveDelay, [self] {
    if (!self) return;
    self->setControlable(false);
    self->setDoorLockLableText(text("doorlockNotActive"));
  });
}

// --- remote opening --------------------------------------------------------------------------

void TheDoorLockViewController::doorLockButtonClick() {
  doorLockButton_->setBackgroundColor(Qt::transparent);
  // Asked again although a disabled button should not be clicked, since this method can also be
  // called directly. The pressed colour is cleared before it, so an early return does not leave
  // the button white.
  if (!isControlable_) return;
  const double s = Application::sharedApplication().mainScreenShorterSide();
  const double l = Application::sharedApplication().mainScreenLongerSide();
  // At the bottom of the window: the backdrop (S by L) is centred on the window, so in
  // landscape its lower part hangs below the window's edge, and the keypad goes up by as much.
  const double h = Application::sharedApplication().mainScreenSize().height();
  // The frame is counted inside the backdrop. For 320 by 568 in portrait the top is 568 - 266.7 =
  // 301.3. In landscape it is 444 - 266.7 = 177.3; the backdrop begins 124 above the window, so
  // the keypad covers 53.3 to 320 and ends at the window's lower edge.
  auto* keyboard = new KeyBoardView(QRectF(0, (l + h) / 2 - 5 * s / 6, s, 5 * s / 6));
  keyboard->setDelegate(this);
  keyboard->showInViewController(this);
  keyboard_ = keyboard;
}

void TheDoorLockViewController::passValueWithText(const QString& digits) {
  // The window may have closed since the keypad opened: the command goes out all the same.
  lockpassword::sendOpening(*link(), doorLock_->uId(), digits);
}

// --- records ---------------------------------------------------------------------------------

void TheDoorLockViewController::instantMessageButtonClick() {
  // The count is cleared in the hub's own dictionary, not just on the page; otherwise the next
  // refreshBadge would bring the old number back. A lock without an entry gets one with "0".
  hub()->deviceBadgeNumDictinary()[key()] = std::to_string(0);
  showBadge(QString());
  pushRecordList();
}

void TheDoorLockViewController::pushRecordList() {
  NavigationController* nav = navigationController();
  if (!nav) return;
  LockHistoryViewController* list = LockHistoryViewController::initWithDevice(doorLock_);
  list->setCurrentDeviceInfo(doorLock_);
  nav->pushViewController(list, true);
}

// --- renaming --------------------------------------------------------------------------------

void TheDoorLockViewController::changeNameBtnClick() {
  auto* dialog = new AlertView(text("modifyDeviceName"), QString(), nullptr, text("cancel"), {text("sure")});
  dialog->setObjectName(QStringLiteral("renameDialog"));
  dialog->setAlertViewStyle(AlertView::PlainTextInput);
  if (QLineEdit* field = dialog->textFieldAtIndex(0)) field->setPlaceholderText(text("deviceNickname"));
  QPointer<TheDoorLockViewController> self(this);
  QPointer<AlertView> guard(dialog);
  // The actions stand in button order: the empty first one belongs to cancel, the second to
  // confirm. Dialog and screen are held by guarded pointers because either can go before the
  // action runs.
  dialog->setDelegate(new AlertButtonActions(dialog, {{}, [self, guard] {
                                                        if (!self || !guard) return;
                                                        QLineEdit* field = guard->textFieldAtIndex(0);
                                                        self->changeNameTo(field ? field->text() : QString());
                                                      }}));
  renameDialog_ = dialog;
  dialog->show();
}

void TheDoorLockViewController::showName(const QString& name) {
  // Changes the label alone, not the lock's record. changeNameTo uses this to show a new name
  // early and to put the recorded one back when it is refused.
  nameLabel_->setText(name);
  resetTheSubViewsFrame(0);  // a longer or shorter name takes another width
}

void TheDoorLockViewController::changeNameTo(const QString& typed) {
  if (!nameLabel_) return;  // the screen's view has gone
  const QString name = typed.trimmed();
  showName(name);
  const QByteArray bytes = name.toUtf8();
  // The limit counts UTF-8 bytes, not characters: a Chinese character commonly takes three, so
  // "门锁" counts as 6. The spaces around the name are already gone by then.
  if (std::size_t(bytes.size()) > kNameLimit) {
    toast(text("deviceNameLen").replace(QStringLiteral("%d"), QString::number(kNameLimit)));
    showName(nameOf(*doorLock_));
    return;
  }
  if (name.isEmpty()) {
    toast(text("inputNewDeviceName"));
    showName(nameOf(*doorLock_));
    return;
  }
  // The link, the lock and the hub are fetched here on the main thread; the background job works
  // with these copies and does not touch the screen. The shared pointer keeps the lock's record
  // alive if the page closes before the answer.
  JNI_iOS_SDK* l = link();
  std::shared_ptr<DeviceInfo> lock = doorLock_;
  QPointer<TheDoorLockViewController> self(this);
  QPointer<DetailTabBarViewController> hubRef(hub());
  const std::string newName = bytes.toStdString();
  dispatchGlobal([l, lock, self, hubRef, newName] {
    const int result = l->ChangeDeviceNameByShortAddr(lock->shortAdr(), lock->endPoint(), newName);
    mainQueue().post([result, lock, self, hubRef, newName] {
      auto say = [&](const char* k) { toastThrough(hubRef.data(), text(k)); };
      // A negative result is a failure, and 0 still counts as success, unlike the deletion below,
      // which needs at least 1. On failure the label returns to the recorded name, if the page is
      // still there.
      if (result < 0) {
        say("changeNameFailed");
        if (self && self->nameLabel_) self->showName(nameOf(*lock));
        return;
      }
      // The record changes after the gateway has accepted the name, so a failed attempt leaves the
      // old name to go back to. The label already shows the new one.
      lock->setDeviceName(newName);
      say("changeNameSuccess");
    });
  });
}

// --- deleting --------------------------------------------------------------------------------

void TheDoorLockViewController::editButtonClidk() {
  auto* confirm = new QRSureOrNotAlertView(text("sureToDeleteTheDevice"));
  confirm->setDelegate(this);
  confirm->showInViewController(this);
  deleteConfirmation_ = confirm;
}

void TheDoorLockViewController::sureOrNotAlertView(QRSureOrNotAlertView*, qint64 index) {
  // Only the confirm tag goes on; cancel ends here with the lock untouched.
  if (index != 1) return;
  if (NavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
  // The answer comes over the screen below.
  JNI_iOS_SDK* l = link();
  // The screen itself is not captured, since it is already being popped. The lock and a guarded
  // hub pointer are all the result needs.
  std::shared_ptr<DeviceInfo> lock = doorLock_;
  QPointer<DetailTabBarViewController> hubRef(hub());
  dispatchGlobal([l, lock, hubRef] {
    const int result = l->deleteDeviceByIEEE(lock->IEEE(), lock->shortAdr(), lock->endPoint());
    mainQueue().post([result, lock, hubRef] {
      if (!hubRef) return;
      auto say = [&](const char* k) { toastThrough(hubRef.data(), text(k)); };
      // Anything below 1 is a failure: the device stays in the hub's list and the table is not
      // reloaded.
      if (result < 1) {
        say("deleteDevFai");
        return;
      }
      say("deleteDevSuc");
      auto& devices = hubRef->allTheDevicesArray();
      for (auto it = devices.begin(); it != devices.end(); ++it)
        if (*it && (*it)->uId() == lock->uId()) {
          // Erasing makes the iterator invalid, so the loop has to stop right after it. At most
          // one entry goes, and null entries are passed over by the test above. The table is
          // reloaded after the list has changed.
          devices.erase(it);
          break;
        }
      hubRef->reloadTheDetailsTableView();
    });
  });
}

// --- the item views --------------------------------------------------------------------------

void TheDoorLockViewController::doorLock(DoorLockItemViel* item, qint64 index) {
  // The item views are compared by address below, and a member that is not set is null too.
  // Without this test a null item could match one of them.
  if (!item) return;
  JNI_iOS_SDK* l = link();
  const std::uint32_t uid = doorLock_->uId();
  if (item == doorlockControlStateView_) {
    if (index == 0)
      dispatchGlobal([l, uid] { l->getControlableStateWithUid(uid); });
    else if (index == 1 || index == 2)
      dispatchGlobal([l, uid, on = index == 1] { l->setControlableStateWithUid(uid, on); });
  } else if (item == doorlockStateView_) {
    if (index == 0 || index == 1) {
      // The index itself is sent as the state, 0 or 1. Indexes 2 and 3 need a password first and
      // go through the alert below.
      dispatchGlobal([l, uid, state = std::uint8_t(index)] { l->getDoorLockStateWithUid(uid, state); });
    } else if (index == 2 || index == 3) {
      auto* alert = new AlertView(text("inputDoorlockPass"), QString(), this, text("cancel"), {text("sure")});
      alert->setObjectName(QStringLiteral("passwordAlert"));
      alert->setAlertViewStyle(AlertView::SecureTextInput);
      if (QLineEdit* field = alert->textFieldAtIndex(0)) field->setInputMethodHints(Qt::ImhDigitsOnly);
      // The tag carries the choice to the alert's answer, which turns it round: index 2 gives tag
      // 0 and sends state 1, index 3 gives tag 1 and sends state 0. Both places have to change
      // together.
      alert->setTag(index == 2 ? 0 : 1);
      passwordAlert_ = alert;
      alert->show();
    }
  } else if (item == doorlockHistory_) {
    pushRecordList();
  }
}

void TheDoorLockViewController::alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex) {
  // An alert other than the latest password alert is ignored, and button 0 is cancel. The tag read
  // further down is therefore one set by the item view above.
  if (!alert || alert != passwordAlert_ || buttonIndex == 0) return;
  QLineEdit* field = alert->textFieldAtIndex(0);
  const QString typed = field ? field->text() : QString();
  // Digits only: each becomes the byte of its value.
  bool digits = !typed.isEmpty();
  // The input hint on the field does not keep other characters out, for example pasted ones. The
  // range test admits just "0" to "9"; digits of other scripts fail it, as the subtraction below
  // would not give their value.
  for (QChar c : typed) digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
  if (!digits) {
    toast(text("inputDoorlockPass"));
    return;
  }
  if (buttonIndex != 1) return;
  std::vector<std::uint8_t> password;
  // "1234" becomes the bytes 1, 2, 3, 4 and not the character codes 49 to 52. Leading zeros are
  // kept, since the digits are not read as one number.
  for (QChar c : typed) password.push_back(static_cast<std::uint8_t>(c.unicode() - '0'));
  JNI_iOS_SDK* l = link();
  const std::uint32_t uid = doorLock_->uId();
  const std::uint8_t state = alert->tag() == 0 ? 1 : 0;
  dispatchGlobal([l, uid, state, password] { l->setDoorLockState(uid, state, password); });
}
