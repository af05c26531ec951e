#include "MainInterface/DetailViewControllers/DoorLock/DeviceListView.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QWheelEvent>
#include <QScrollBar>

#include "Common/DiviradButton.h"
#include "Common/Toast.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockPassword.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockStateModel.h"
#include "gateway/GatewayModels.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/log.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"

using namespace lintel::platform;

namespace {

constexpr char kTag[] = "doorlock";
const QString kLockPicture = QStringLiteral("icon_device_door_lock_normal");
const QString kLockPressedPicture = QStringLiteral("icon_device_door_lock_pressed");

QString nameOf(const DeviceInfo& lock) { return QString::fromStdString(lock.deviceName().value_or("")); }
// The activation window keys a lock by its uid as signed decimal.
std::string uidText(std::uint32_t uid) { return std::to_string(static_cast<std::int32_t>(uid)); }

}  // namespace

DeviceListView::DeviceListView(const QRect& frame, QWidget* parent) : View(parent) {
  setObjectName(QStringLiteral("DeviceListView"));
  setGeometry(frame);
  setBackgroundColor(Qt::white);

  titleLabel_ = new Label(this);
  titleLabel_->setObjectName(QStringLiteral("titleLabel"));
  titleLabel_->setTextColor(Qt::black);
  titleLabel_->setAlignment(Qt::AlignCenter);
  titleLabel_->setFontSize(18);

  deviceScrollView_ = new QScrollArea(this);
  deviceScrollView_->setObjectName(QStringLiteral("deviceScrollView"));
  deviceScrollView_->setFrameShape(QFrame::NoFrame);
  deviceScrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  deviceScrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  deviceScrollView_->setWidgetResizable(false);
  deviceScrollView_->setStyleSheet(QStringLiteral("QScrollArea#deviceScrollView { background: white; }"));
  auto* strip = new View;
  strip->setBackgroundColor(Qt::white);
  strip_ = strip;
  strip_->setObjectName(QStringLiteral("deviceStrip"));
  strip_->resize(20, 120);
  deviceScrollView_->setWidget(strip_);
  deviceScrollView_->viewport()->installEventFilter(this);

  activationLabel_ = new Label(this);
  activationLabel_->setObjectName(QStringLiteral("activationLabel"));
  activationLabel_->setTextColor(QColor(96, 96, 96));  // a dark grey that reads on white (6:1)
  activationLabel_->setAlignment(Qt::AlignCenter);
  activationLabel_->setFontSize(18);
  activationLabel_->hide();

  unLockButton_ = new Button(this);
  unLockButton_->setObjectName(QStringLiteral("unLockButton"));
  unLockButton_->resize(80, 80);
  unLockButton_->setImageScalesToFit(true);
  unLockButton_->setImage(imageNamed(kLockPicture, QSize(80, 80)));
  unLockButton_->setImage(imageNamed(kLockPressedPicture, QSize(80, 80)), StateSelected);
  unLockButton_->hide();
  connect(unLockButton_, &Button::touchUpInside, this, [this] { unluckClick(); });

  // Labels let taps through to what lies beneath them, as on the phone.
  for (Label* l : {titleLabel_, activationLabel_}) l->setAttribute(Qt::WA_TransparentForMouseEvents);

  cancelButton_ = new Button(this);
  cancelButton_->setObjectName(QStringLiteral("cancelButton"));
  cancelButton_->setTitle(text("cancel"));
  cancelButton_->setTitleColor(Qt::black);
  layoutForSize();
  connect(cancelButton_, &Button::touchUpInside, this, [this] { cancelClick(); });

  notActive_ = ScopedObserver(LockStateModel::kDeviceNotActivity, [self = QPointer<DeviceListView>(this)](
                                                                       const Notification& note) {
    if (self) self->lockStateChange(note);
  });
}

DeviceListView::~DeviceListView() {
  notActive_.reset();
  // Gone with the call (a hang-up with the panel up): the slot goes back to its holder.
  if (hub_) hub_->giveBackDoorLockInfoDelegate(this);
}

JNI_iOS_SDK* DeviceListView::link() const {
  if (!hub_) {
    LINTEL_LOGW(kTag, "lock panel without a hub: nothing sent");
    return nullptr;
  }
  return &hub_->gatewayLink();
}

void DeviceListView::toast(const QString& message) const {
  if (hub_ && hub_->neighbours().alertWithDefaultColorMSG)
    hub_->neighbours().alertWithDefaultColorMSG(message);
  else
    Toast::alertWithDefaultColorMSG(message);
}

void DeviceListView::setDelegate(DetailTabBarViewController* hub) {
  if (hub_ && hub_ != hub) hub_->giveBackDoorLockInfoDelegate(this);
  hub_ = hub;
  // Borrowed while the panel is up: the holder before it (the lock screen beneath the call)
  // holds the slot again when the panel goes.
  if (hub) hub->setDoorLockInfoDelegate(this);
}

DiviradButton* DeviceListView::lockButton(int index) const {
  for (auto* b : strip_->findChildren<DiviradButton*>(Qt::FindDirectChildrenOnly))
    if (b->tag() == kLockTagBase + index) return b;
  return nullptr;
}

void DeviceListView::setData(const std::vector<std::shared_ptr<DeviceInfo>>& data) {
  data_ = data;
  if (data_.size() == 1) {
    // The one lock is chosen at once and counts as not active until it answers itself.
    currentDevInfo_ = data_.front();
    showChosenLock();
    if (JNI_iOS_SDK* l = link()) l->getControlableStateWithUid(currentDevInfo_->uId());
    setActive(false);
    return;
  }
  for (std::size_t i = 0; i < data_.size(); ++i) {
    DiviradButton* b = lockButton(int(i));
    if (!b) {
      b = new DiviradButton(QRect(20 + 100 * int(i), (120 - 100) / 2, 80, 100), strip_);
      b->setTag(kLockTagBase + int(i));
      b->setObjectName(QStringLiteral("lockButton%1").arg(kLockTagBase + int(i)));
      b->setTitleFontSize(12);
      b->setTitleColor(Qt::blue);
      connect(b, &Button::touchUpInside, this, [this, b] { buttonClick(b); });
      b->show();
    }
    b->setImage(imageNamed(kLockPicture, QSize(70, 70)));
    b->setTitle(nameOf(*data_[i]));
  }
  titleLabel_->setText(text("selectDoor"));
  layoutForSize();
}

// The lock buttons in their strip, 20 points apart, as tall as the strip lets them (100 points
// at most: the round picture over the lock's name), centred in its height.
void DeviceListView::placeLockButtons() {
  const int stripHeight = deviceScrollView_->height();
  const int buttonHeight = std::clamp(stripHeight - 2 * kGap, 40, 100), buttonWidth = buttonHeight * 4 / 5;
  // The round picture over a 30-point title, centred across the button.
  const double side = (buttonWidth - (buttonHeight - 30)) / 2.0;
  int count = 0;
  for (auto* b : strip_->findChildren<DiviradButton*>(Qt::FindDirectChildrenOnly)) {
    const int index = b->tag() - kLockTagBase;
    b->setFrame(QRect(20 + (buttonWidth + 20) * index, (stripHeight - buttonHeight) / 2, buttonWidth, buttonHeight));
    b->setImageEdgeInsets({0, side, 30, side});
    b->setTitleEdgeInsets({double(buttonHeight - 30), 0, 0, 0});
    count = std::max(count, index + 1);
  }
  strip_->resize((buttonWidth + 20) * count + 20, stripHeight);
}

void DeviceListView::showChosenLock() {
  deviceScrollView_->hide();
  titleLabel_->setText(nameOf(*currentDevInfo_));
  placeTitle();
  activationLabel_->show();
  unLockButton_->show();
}

void DeviceListView::setActive(bool active) {
  isControlable_ = active;
  activationLabel_->setText(text(active ? "doorlockActive" : "doorlockNotActive"));
  unLockButton_->setEnabled(active);
}

void DeviceListView::buttonClick(DiviradButton* lockButton) {
  if (!currentDevInfo_) {
    const int index = lockButton ? lockButton->tag() - kLockTagBase : -1;
    if (index < 0 || std::size_t(index) >= data_.size()) return;
    currentDevInfo_ = data_[std::size_t(index)];
  }
  showChosenLock();
  const std::string uid = uidText(currentDevInfo_->uId());
  LockStateModel& windows = LockStateModel::sharedInstanced();
  if (windows.isCanSearchWithUid(uid)) {
    if (JNI_iOS_SDK* l = link()) l->getControlableStateWithUid(currentDevInfo_->uId());
    // Asked once more a little later, for the lock chosen then, while the panel lives.
    QPointer<DeviceListView> self(this);
    mainQueue().postAfter(kRequeryDelay, [self] {
      if (!self || !self->currentDevInfo_) return;
      if (JNI_iOS_SDK* l = self->link()) l->getControlableStateWithUid(self->currentDevInfo_->uId());
    });
  }
  setActive(windows.lockIsActivityWithDeviceUid(uid));
}

// Across the panel's width, whatever the screen's orientation.
void DeviceListView::layoutForSize() {
  const int w = width(), h = height();
  // Cancel at the panel's top left, as wide as its word (and a little), so that what it takes
  // a click on is what it draws: the title beside it keeps clear of both.
  const int cancelWidth = int(std::ceil(QFontMetricsF(cancelButton_->font()).horizontalAdvance(cancelButton_->currentTitle()))) +
                          2 * kCancelPadding;
  cancelButton_->setGeometry(kInset, kInset, cancelWidth, 30);
  placeTitle();
  if (!isLow()) {
    deviceScrollView_->setGeometry(0, h - 120, w, 120);
    activationLabel_->setGeometry(0, titleLabel_->geometry().bottom() + 1 + 5, w, 30);
    activationLabel_->setNumberOfLines(1);
    unLockButton_->setGeometry(w / 2 - 40, activationLabel_->geometry().bottom() + 1, 80, 80);
  } else {
    // Under Cancel's line: the line on the left (on two lines where one is too short), the
    // unlock button on the right, both centred in the room; or the strip of locks.
    const int top = cancelButton_->geometry().bottom() + 1 + kGap, room = std::max(0, h - top - kGap);
    deviceScrollView_->setGeometry(0, top, w, std::max(0, h - top));
    const int side = std::min(80, room);
    unLockButton_->setGeometry(w - kInset - side, top + (room - side) / 2, side, side);
    activationLabel_->setNumberOfLines(2);
    activationLabel_->setGeometry(kInset, top, std::max(0, w - 2 * kInset - kGap - side), room);
  }
  placeLockButtons();
}

// The title (the chosen lock's name, or the request to choose one) centred across the panel
// where it fits there clear of Cancel; else centred in the room from Cancel's right (one gap
// on) to the panel's inset, and, where it is wider than that room, a name shortened in its
// middle by the kit's rule.
void DeviceListView::placeTitle() {
  const int w = width();
  const int left = cancelButton_->geometry().right() + 1 + kGap, right = w - kInset;
  const int wide = int(std::ceil(QFontMetricsF(titleLabel_->font()).horizontalAdvance(titleLabel_->text())));
  // On Cancel's line in a low panel, under it otherwise.
  const int top = isLow() ? kInset : 25;
  if ((w - wide) / 2 >= left && (w + wide) / 2 <= right)
    titleLabel_->setGeometry(0, top, w, 30);
  else
    titleLabel_->setGeometry(left, top, std::max(0, right - left), 30);
}

void DeviceListView::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  if (unLockButton_) layoutForSize();
}

void DeviceListView::unluckClick() {
  if (unLockButton_->isSelected() || !isControlable_) return;
  QWidget* host = parentWidget();
  if (!host) {
    LINTEL_LOGW(kTag, "lock panel outside a view: no keypad");
    return;
  }
  auto* keyboard = new KeyBoardView(KeyBoardView::frameInView(host->size(), KeyBoardView::underTheStatusBar(host)));
  keyboard->setDelegate(this);
  keyboard->showInView(host);
  keyboard_ = keyboard;
}

void DeviceListView::passValueWithText(const QString& digits) {
  LINTEL_LOGI(kTag, "键盘的文字：%s", digits.toUtf8().constData());
  if (!currentDevInfo_) {
    LINTEL_LOGW(kTag, "no lock chosen: the password is not sent");
    return;
  }
  if (JNI_iOS_SDK* l = link()) lockpassword::sendOpening(*l, currentDevInfo_->uId(), digits);
}

std::optional<std::vector<std::uint8_t>> DeviceListView::encrypt(const std::vector<std::uint8_t>& data) const {
  if (!hub_) return std::nullopt;
  return hub_->gatewayLink().encrypt(data);
}

void DeviceListView::doorLock(std::uint32_t uid, bool controllable) {
  if (!currentDevInfo_ || currentDevInfo_->uId() != uid || !controllable) return;
  setActive(true);
}

void DeviceListView::doorLockReportDataClusterAttrib(std::uint32_t uid, const Data& report, std::uint16_t,
                                                     std::uint16_t) {
  if (!currentDevInfo_ || currentDevInfo_->uId() != uid || report.size() != 3) return;
  const std::uint8_t result = report[1], code = report[2];
  if (result == 1 && code == 0) {
    isControlable_ = false;
    activationLabel_->setText(text("DoorOpenSuccessByRemoteControl"));
    unLockButton_->setSelected(true);
    QPointer<DeviceListView> self(this);
    mainQueue().postAfter(kCloseDelay, [self] {
      if (self) self->cancelClick();
    });
  } else if (result == 1 && code == 1) {
    activationLabel_->setText(text("DoorOpenFailByRemoteControl"));
    toast(text("passWrong"));
  } else if (code == 2 || code == 127) {
    activationLabel_->setText(text("forbidtoremoteopen"));
    toast(text("forbidtoremoteopen"));
  }
}

void DeviceListView::lockStateChange(const Notification& note) {
  if (!currentDevInfo_ || !LockStateModel::isNotificationForLock(note, currentDevInfo_->uId())) return;
  // The window has ended: taps on the unlock button are ignored until the lock answers again.
  activationLabel_->setText(text("doorlockNotActive"));
  isControlable_ = false;
}

void DeviceListView::cancelClick() {
  if (closing_) return;
  closing_ = true;
  isPopup_ = false;
  isControlable_ = false;
  currentDevInfo_.reset();
  // The lock delegate goes back to the one the panel took it from (the lock screen under the
  // call hears its lock again).
  if (hub_) hub_->giveBackDoorLockInfoDelegate(this);
  // Out through the bottom edge of the view it is in.
  const int l = parentWidget() ? parentWidget()->height() : Application::sharedApplication().mainScreenLongerSide();
  QPointer<DeviceListView> self(this);
  animate(0.25, {animateGeometry(this, QRect(x(), l, width(), height()))}, [self] {
    if (!self) return;
    self->hide();
    self->deleteLater();
  }, this);
}

// The strip scrolls sideways under the wheel too.
bool DeviceListView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == deviceScrollView_->viewport() && event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint d = wheel->angleDelta();
    QScrollBar* bar = deviceScrollView_->horizontalScrollBar();
    bar->setValue(bar->value() - (d.x() != 0 ? d.x() : d.y()) / 4);
    return true;
  }
  return View::eventFilter(watched, event);
}
