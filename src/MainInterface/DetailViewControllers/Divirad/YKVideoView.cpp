#include "MainInterface/DetailViewControllers/Divirad/YKVideoView.h"

#include <QEvent>
#include <algorithm>
#include <QMouseEvent>

#include "Common/DiviradButton.h"
#include "Common/MessageTips.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "MainInterface/DetailViewControllers/Divirad/YKVideoCallController.h"
#include "MainInterface/DetailViewControllers/DoorLock/DeviceListView.h"
#include "gateway/GatewayModels.h"
#include "platform/log.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/click_burst.h"
#include "platform/user_defaults.h"
#include "viewer/Call/Call.h"
#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"
#include "viewer/WebSocket/Tools.h"
#include "viewer/WebSocket/WebSocketClient.h"

using namespace lintel::platform;

namespace {
constexpr const char* kLiveViewTag = "liveview";
constexpr double kLiveSlide = 0.25;
constexpr Millis kRecallGuard{3000};
constexpr std::uint16_t kDoorLockDeviceId = 10;
const QColor kBarGrey(205, 205, 205);
const QColor kBarPressedGrey(175, 175, 175);
// The bar's red, and the darker red of its title while held: the red on the held grey reads
// 2.4:1, this one 4.5:1.
const QColor kBarRed(215, 19, 28);
const QColor kBarHeldRed(140, 0, 14);
}  // namespace

YKVideoView::YKVideoView(const QRect& frame, ViewController* controller, QWidget* parent)
    : BackgroundView(frame, parent), curViewController_(controller) {
  setObjectName(QStringLiteral("YKVideoView"));
  nameLabel_ = new Label(this);
  nameLabel_->setObjectName(QStringLiteral("nameLabel"));
  nameLabel_->setAlignment(Qt::AlignCenter);
  nameLabel_->setFontSize(20);
  nameLabel_->setTextColor(Qt::white);
  nameLabel_->setLineBreakMode(Qt::ElideMiddle);  // a viewer's name keeps its end
  timeLabel_ = new Label(this);
  timeLabel_->setObjectName(QStringLiteral("timeLabel"));
  timeLabel_->setAlignment(Qt::AlignCenter);
  timeLabel_->setFontSize(20);
  timeLabel_->setTextColor(QColor(255, 80, 80));  // a red that reads on the dark picture
  imageViewVideo_ = new ImageView(this);
  imageViewVideo_->setObjectName(QStringLiteral("imageViewVideo"));
  videoView_ = new QWidget(this);
  videoView_->setObjectName(QStringLiteral("videoView"));

  const struct {
    int tag;
    const char* title;
    const char* picture;
    bool enabled;
  } kButtons[] = {{10000, "hangup", "DiviradPic_ClosePhone", true},
                  {10001, "photograph", "Divirad_camera", false},
                  {10002, "soundoff", "Divirad_turn_on_the_microphone_1", false},
                  {10003, "unlocking", "image_unlock_key", true}};
  for (const auto& k : kButtons) {
    auto* b = new DiviradButton(this);
    b->setObjectName(QStringLiteral("liveButton%1").arg(k.tag));
    b->setTag(k.tag);
    b->setFrame(QRect(0, 0, 60, 80));
    b->setImageEdgeInsets({0, 5, 30, 5});
    b->setTitleEdgeInsets({65, 0, 0, 0});
    b->setTitle(text(k.title));
    b->setTitleFontSize(12);
    b->setTitleColor(Qt::white);
    b->setImage(imageNamed(k.picture, QSize(50, 50)));
    if (k.tag == 10002)
      b->setImage(imageNamed(QStringLiteral("Divirad_Close_the_Microphone_1"), QSize(50, 50)), StateSelected);
    b->setEnabled(k.enabled);
    const int tag = k.tag;
    connect(b, &Button::touchUpInside, this, [this, tag] { buttonClick(tag); });
    buttons_.append(b);
  }

  radioButton_ = new Button(this);
  radioButton_->setObjectName(QStringLiteral("radioButton"));
  radioButton_->setTitle(text("holdforvoicecalls"));
  radioButton_->setFontSize(21);
  radioButton_->setTitleColor(kBarRed);
  radioButton_->setTitleColor(kBarHeldRed, StateHighlighted);
  radioButton_->setBackgroundColor(kBarGrey);
  radioButton_->raise();
  layoutForSize();
  imageViewVideo_->setImageNamed(QStringLiteral("pellory_image"));  // drawn at its laid-out size
  connect(radioButton_, &Button::touchDown, this, [this] { longPressDown(); });
  // Talk-back ends on every release, inside the bar or not, and when the touch is lost or
  // cancelled (the bar disabled under the finger).
  radioButton_->installEventFilter(this);
  connect(radioButton_, &Button::touchCancel, this, [this] {
    if (talking_) longPressOut();
  });

  messageObserver_ = ScopedObserver(lintel::viewer::kOstraOnMessageResult, [this](const Notification& n) {
    if (auto message = lintel::viewer::ostraMessage(n)) dealTheOstraMessage(*message);
  });
  std::weak_ptr<bool> alive = alive_;
  QPointer<YKVideoView> self(this);
  playingObserver_ = ScopedObserver(lintel::viewer::kVideoPlayingNotification, [alive, self](const Notification&) {
    // The engine's video thread: the buttons change on the main thread.
    mainQueue().post([alive, self] {
      if (alive.lock() && self) self->playingAction();
    });
  });
  // Posted on the main thread by the call's tick.
  timeoutObserver_ = ScopedObserver(lintel::viewer::kTimeoutNotification, [this](const Notification&) { callGaveUp(); });
  // A newer call opened (from another screen, or a second answer): one call at a time, so this
  // view's call has been hung up under it.
  openedObserver_ = ScopedObserver(lintel::viewer::kPreparePlayNotification, [this](const Notification&) { callEndedElsewhere(); });
}

void YKVideoView::layoutForSize() {
  const double w = width(), h = height();
  constexpr double kBar = 70;
  // The four buttons (60 x 80: the picture over its title) keep one gap from the bar, from the
  // clock and from one another: their room ends a gap above the bar.
  constexpr double kGap = 4, kButtonW = 60, kButtonH = 80, kMargin = 10;
  const double roomBottom = h - kBar - kGap;
  radioButton_->setGeometry(QRectF(0, h - kBar, w, kBar).toRect());
  if (h >= w) {
    // Upright: name, clock, the picture (4:3) across the width, the four buttons under it. A
    // window too low for the whole picture and the buttons above the bar takes a smaller
    // picture, centred, so that the buttons keep their room.
    // A long name, shortened in its middle, keeps the window's margin on both sides.
    nameLabel_->setGeometry(QRectF(kMargin, 50, w - 2 * kMargin, 30).toRect());
    timeLabel_->setGeometry(QRectF(kMargin, 90, w - 2 * kMargin, 40).toRect());
    constexpr double kVideoTop = 150, kUnderVideo = 20;
    const double videoHeight = std::clamp(roomBottom - kButtonH - kUnderVideo - kVideoTop, 0.0, 0.75 * w);
    const QRect videoFrame = QRectF((w - videoHeight / 0.75) / 2, kVideoTop, videoHeight / 0.75, videoHeight).toRect();
    imageViewVideo_->setGeometry(videoFrame);
    videoView_->setGeometry(videoFrame);
    const double g = (w - 4 * kButtonW) / 5;
    const double y = std::min(kVideoTop + videoHeight + kUnderVideo, roomBottom - kButtonH);
    for (int i = 0; i < buttons_.size(); ++i) buttons_[i]->move(QPointF(g + i * (g + kButtonW), y).toPoint());
  } else {
    // Wide: the picture (4:3) on the left between the status bar and the bar; name, clock and
    // the buttons on the right, in the room between the clock and the bar: two by two where
    // two rows fit that room's height with a gap around each, else in one row of four (a low
    // window), the picture narrowed where the row needs the width.
    constexpr double kTop = 30, kButtonsTop = 84;
    const double roomHeight = roomBottom - kButtonsTop;
    const int columns = roomHeight >= 2 * kButtonH + 3 * kGap ? 2 : 4;
    const int rows = int(buttons_.size() + columns - 1) / columns;
    const double sideNeeded = columns * kButtonW + (columns + 1) * kGap;
    const double videoHeight =
        std::max(0.0, std::min({0.55 * w * 0.75, h - kBar - kTop - 10, (w - 3 * kMargin - sideNeeded) * 0.75}));
    const QRect videoFrame = QRectF(kMargin, kTop, videoHeight / 0.75, videoHeight).toRect();
    imageViewVideo_->setGeometry(videoFrame);
    videoView_->setGeometry(videoFrame);
    // The right column keeps the picture's margin from the window's edge too.
    const double x0 = videoFrame.right() + 1 + kMargin, side = w - kMargin - x0;
    nameLabel_->setGeometry(QRectF(x0, kTop - 2, side, 26).toRect());
    timeLabel_->setGeometry(QRectF(x0, kTop + 24, side, 26).toRect());
    const double gx = (side - columns * kButtonW) / (columns + 1);
    const double gy = std::max(0.0, (roomHeight - rows * kButtonH) / (rows + 1));
    for (int i = 0; i < buttons_.size(); ++i)
      buttons_[i]->move(QPointF(x0 + gx + (i % columns) * (gx + kButtonW), kButtonsTop + gy + (i / columns) * (gy + kButtonH))
                            .toPoint());
  }
  // The lock panel sits just above the bar (see lockPanelFrame).
  if (listView_ && listView_->isPopup()) listView_->setGeometry(lockPanelFrame());
}

QRect YKVideoView::lockPanelFrame() const {
  // It takes the place of the call's buttons, just above the bar, and never comes nearer than a
  // gap to the clock: upright across the width, under the picture; wide over the right column
  // (the picture stays in sight), from the clock down to the bar where that room is lower than
  // the panel (a low window), the panel laying its parts out for that height.
  constexpr int kBar = 70, kGap = 4, kMargin = 10;
  const int w = width(), h = height();
  const int bottom = h - kBar;
  const int top = timeLabel_->geometry().bottom() + 1 + kGap;
  const int panelHeight = std::max(0, std::min(DeviceListView::kFullHeight, bottom - top));
  if (h >= w) return QRect(0, bottom - panelHeight, w, panelHeight);
  const int left = imageViewVideo_->geometry().right() + 1 + kMargin / 2;
  return QRect(left, bottom - panelHeight, std::max(0, w - left), panelHeight);
}

void YKVideoView::resizeEvent(QResizeEvent* event) {
  BackgroundView::resizeEvent(event);
  if (radioButton_) layoutForSize();
}

void YKVideoView::followParent() {
  if (QWidget* parent = parentWidget()) parent->installEventFilter(this);
}

YKVideoView::~YKVideoView() {
  *alive_ = false;
  // Going with its call still up (its screen or the window closed under it): the call is
  // hung up as the hang-up button would, its viewer told, before the picture's view goes.
  const auto call = Call::status();
  if (!videoSid_.isEmpty() && call.active && call.callSid == videoSid_) {
    LINTEL_LOGI(kLiveViewTag, "call %s: the live view goes, hanging up", videoSid_.toUtf8().constData());
    ZOVovizizoRuzeveziz::ostraCloseCall(videoSid_);
  }
  videoSid_.clear();
  stopTimer();
}

DiviradButton* YKVideoView::button(int tag) const {
  for (auto* b : buttons_)
    if (b->tag() == tag) return b;
  return nullptr;
}

bool YKVideoView::eventFilter(QObject* watched, QEvent* event) {
  // It covers its parent (the window, or its screen) as it is resized or turns.
  // Once ended it goes on following while its screen goes with it; alone on the window, it
  // slides itself out and keeps to its slide.
  if (watched == parentWidget() && event->type() == QEvent::Resize && !slidingOut_)
    setGeometry(parentWidget()->rect());
  if (watched == radioButton_ && talking_) {
    const auto type = event->type();
    if ((type == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) ||
        type == QEvent::UngrabMouse || type == QEvent::Hide || type == QEvent::TouchCancel)
      longPressOut();
  }
  return BackgroundView::eventFilter(watched, event);
}

void YKVideoView::loadDataWithInfo(std::shared_ptr<YKDeviceInfo> info, const QString& bid, bool isNotShowVideo) {
  info_ = std::move(info);
  bid_ = bid;
  videoSid_ = ZOVovizizoRuzeveziz::ostraOpenCall(bid, videoView_, true);
  LINTEL_LOGI(kLiveViewTag, "call %s opened", videoSid_.toUtf8().constData());
  if (isNotShowVideo) videoView_->hide();
  setTimer();
  const QString from = info_ ? info_->from() : QString();
  const bool off = UserDefaults::standardUserDefaults().stringForKey(microphoneOffKey(from).toStdString()) == "0";
  DiviradButton* sound = button(10002);
  sound->setSelected(off);
  sound->setTitle(text(off ? "originalsound" : "soundoff"));
  ZOVovizizoRuzeveziz::ostraAudioPlayEnable(!off);
  QPointer<YKVideoView> self(this);
  mainQueue().postAfter(Millis(1000), [self, bid] {
    if (!self) return;
    auto list = YKDiviradModel::sharedIndtanced().deviceList();
    if (!list || !list->onlines() || list->onlines()->isEmpty() || !list->bdylist()) return;
    // The viewer's screen opens the call by its binding id, a ring by the viewer's uid: an
    // online entry ties that uid to its binding.
    QString binding = bid;
    for (const auto& online : *list->onlines()) {
      if (online && !online->uid().isEmpty() && online->uid() == bid) {
        binding = online->bid();
        break;
      }
    }
    for (const auto& body : *list->bdylist()) {
      if (body && (body->bid() == bid || body->bid() == binding)) {
        self->nameLabel_->setText(body->nick().isEmpty() ? body->name() : body->nick());
        return;
      }
    }
  });
}

void YKVideoView::setTimer() {
  if (timer_) return;
  secondCount_ = 0;
  std::weak_ptr<bool> alive = alive_;
  // The pending tick keeps the schedule; the schedule holds itself only weakly (a cycle would
  // never be freed).
  auto schedule = std::make_shared<std::function<void()>>();
  std::weak_ptr<std::function<void()>> weakSchedule = schedule;
  *schedule = [this, alive, weakSchedule] {
    auto self = weakSchedule.lock();
    if (!self) return;
    timer_ = mainQueue().postAfter(Millis(1000), [this, alive, self] {
      if (!alive.lock()) return;
      // The clock counts this view's call only: a call ended under it ends the view, and the
      // clock with it.
      callEndedElsewhere();
      if (!timer_) return;
      upDateTime();
      (*self)();
    });
  };
  (*schedule)();
}

void YKVideoView::stopTimer() {
  if (timer_) mainQueue().cancel(timer_);
  timer_ = 0;
}

void YKVideoView::upDateTime() {
  timeLabel_->setText(QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(secondCount_ / 3600),
                                        static_cast<long long>((secondCount_ % 3600) / 60),
                                        static_cast<long long>(secondCount_ % 60)));
  ++secondCount_;
}

void YKVideoView::playingAction() {
  if (auto* b = button(10002)) b->setEnabled(true);
  if (auto* b = button(10001)) b->setEnabled(true);
}

bool YKVideoView::callIsMine() const {
  const auto call = Call::status();
  return !videoSid_.isEmpty() && call.active && call.callSid == videoSid_;
}

void YKVideoView::callEndedElsewhere() {
  if (finished_ || videoSid_.isEmpty() || callIsMine()) return;
  // Closed already (a newer call hung it up, or the kit ended it): no close of ours.
  LINTEL_LOGI(kLiveViewTag, "call %s ended under its screen: the screen closes", videoSid_.toUtf8().constData());
  videoSid_.clear();
  finishVideo();
  leaveScreen();
}

void YKVideoView::finishVideo() {
  // Only a call still up is closed: a call already ended (and whatever call came after it)
  // hears nothing more from this view.
  if (callIsMine()) ZOVovizizoRuzeveziz::ostraCloseCall(videoSid_);
  videoSid_.clear();
  stopTimer();
  if (talking_) longPressOut();
}

void YKVideoView::leaveScreen() {
  if (finished_) return;
  finished_ = true;
  if (auto* controller = qobject_cast<YKVideoCallController*>(curViewController_.data())) {
    controller->dismissViewControllerAnimated(true);
    return;
  }
  slidingOut_ = true;
  // Sliding out uncovers the screen beneath: the rest of the clicks that ended the call reach
  // nothing there.
  endClickBurst();
  QPointer<YKVideoView> self(this);
  animate(kLiveSlide, {animateGeometry(this, QRect(0, height(), width(), height()))}, [self] {
    if (self) self->deleteLater();
  }, this);
}

void YKVideoView::dealTheOstraMessage(const QJsonObject& message) {
  if (finished_ || Tools::textValue(message.value("method")) != QLatin1String("call") ||
      Tools::textValue(message.value("state")) != QLatin1String("close"))
    return;
  // Only this call's close ends it: its session, or the ring it answered. Another session's
  // close (another viewer's, or a ring of this viewer declined during the call) is not this
  // call's; a close without a session id is its viewer's.
  const QString sid = Tools::textValue(message.value("sid"));
  const QString from = Tools::textValue(message.value("from"));
  const QString peer = info_ && !info_->from().isEmpty() ? info_->from() : bid_;
  const bool mine =
      sid.isEmpty() ? (from == bid_ || from == peer) : (sid == videoSid_ || (ringSid_ && sid == *ringSid_));
  if (!mine) return;
  // The viewer has closed the call already: end it here without a "close" of our own.
  if (callIsMine()) ZOVovizizoRuzeveziz::ostraCloseCall(std::nullopt);
  videoSid_.clear();
  finishVideo();
  leaveScreen();
}

void YKVideoView::callGaveUp() {
  // Only this view's own call: no path reached the viewer, so the call ends here and says
  // why instead of leaving the clock counting over a black picture.
  if (finished_ || videoSid_.isEmpty() || Call::status().callSid != videoSid_) return;
  LINTEL_LOGW(kLiveViewTag, "call %s: no path to the viewer, ending it", videoSid_.toUtf8().constData());
  finishVideo();
  presentMessageTips(text("viewerOfflineCheck"));
  leaveScreen();
}

void YKVideoView::buttonClick(int tag) {
  // A view whose call has ended is on its way out: its buttons do nothing more.
  if (finished_) return;
  auto& model = YKDiviradModel::sharedIndtanced();
  switch (tag) {
    case 10000: {
      finishVideo();
      if (info_ && !info_->from().isEmpty()) {
        const QString from = info_->from();
        model.videoControllerDic().insert(from, QStringLiteral("offing"));
        mainQueue().postAfter(kRecallGuard, [from] { YKDiviradModel::sharedIndtanced().videoControllerDic().remove(from); });
      }
      leaveScreen();
      break;
    }
    case 10001: {
      const auto path = model.getPhotoPathWithUid(info_ ? info_->from() : QString());
      if (path) {
        ZOVovizizoRuzeveziz::ostraSnapCapture(5, *path);
        if (curViewController_)
          presentMessageTips(curViewController_, text("photossuccess"));
        else
          presentMessageTips(text("photossuccess"));
      } else {
        // No viewer to file the picture under: say so rather than claim success.
        presentMessageTips(text("photosfailed"));
      }
      break;
    }
    case 10002: {
      DiviradButton* b = button(10002);
      const bool selected = !b->isSelected();
      b->setSelected(selected);
      ZOVovizizoRuzeveziz::ostraAudioPlayEnable(!selected);
      b->setTitle(text(selected ? "originalsound" : "soundoff"));
      if (info_ && !info_->from().isEmpty())
        UserDefaults::standardUserDefaults().setObject(Value(selected ? "0" : "1"),
                                                       microphoneOffKey(info_->from()).toStdString());
      break;
    }
    case 10003: {
      // Laid out for the view as it is, upright or wide: from below its edge to its place
      // above the bar.
      if (!listView_ || !listView_->isPopup()) {
        if (listView_) listView_->deleteLater();
        listView_ = new DeviceListView(lockPanelFrame().translated(0, height() - lockPanelFrame().top()), this);
        listView_->setIsPopup(true);
      }
      if (auto* hub = model.hub()) listView_->setDelegate(hub);
      listView_->show();
      listView_->raise();
      animate(kLiveSlide, {animateGeometry(listView_, lockPanelFrame())}, {}, listView_);
      if (auto* hub = model.hub()) {
        for (const auto& d : hub->allTheDevicesArray()) {
          if (!d || d->deviceId() != kDoorLockDeviceId) continue;
          if (std::find(lockArray_.begin(), lockArray_.end(), d) == lockArray_.end()) lockArray_.push_back(d);
        }
      }
      listView_->setData(lockArray_);
      break;
    }
    default:
      break;
  }
}

void YKVideoView::longPressDown() {
  talking_ = true;
  ZOVovizizoRuzeveziz::ostraAudioRecordEnable(true);
  radioButton_->setBackgroundColor(kBarPressedGrey);
  radioButton_->setTitle(text("loosenTheEndCall"));
}

void YKVideoView::longPressOut() {
  talking_ = false;
  ZOVovizizoRuzeveziz::ostraAudioRecordEnable(false);
  radioButton_->setBackgroundColor(kBarGrey);
  radioButton_->setTitle(text("holdforvoicecalls"));
}
