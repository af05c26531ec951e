#include "MainInterface/DetailViewControllers/Divirad/ConnectView.h"

#include <QEvent>
#include <algorithm>

#include "Common/DiviradButton.h"
#include "MainInterface/DetailViewControllers/Divirad/ImageDownloadCache.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "MainInterface/DetailViewControllers/Divirad/YKVideoView.h"
#include "platform/log.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/click_burst.h"
#include "platform/ui/window.h"
#include "viewer/Call/Call.h"
#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"

using namespace lintel::platform;

namespace {
constexpr double kSlide = 0.25;
// The name keeps this margin from the window's edges: a viewer's name as long as the
// application accepts shows whole in a window 375 points wide; one too long for the rest loses
// its middle, keeping as many of its characters as fit.
constexpr int kNameMargin = 8;
}  // namespace

ConnectView::ConnectView(const QRect& frame, QWidget* parent) : BackgroundView(frame, parent) {
  setObjectName(QStringLiteral("ConnectView"));
  nameLabel_ = new Label(this);
  nameLabel_->setObjectName(QStringLiteral("nameLabel"));
  nameLabel_->setFontSize(20);
  nameLabel_->setAlignment(Qt::AlignCenter);
  nameLabel_->setTextColor(Qt::white);
  nameLabel_->setNumberOfLines(0);
  imageView_ = new ImageView(this);
  imageView_->setObjectName(QStringLiteral("imageView"));
  const struct {
    int tag;
    const char* title;
    const char* picture;
  } kButtons[] = {{1000, "hangup", "DiviradPic_ClosePhone"},
                  {1001, "voicecommunication", "DiviradPic_beginPhone"},
                  {1002, "videocall", "button_video"}};
  for (const auto& k : kButtons) {
    auto* b = new DiviradButton(this);
    b->setObjectName(QStringLiteral("ringButton%1").arg(k.tag));
    b->setTag(k.tag);
    b->setFrame(QRect(0, 0, 70, 90));
    b->setImageEdgeInsets({0, 5, 30, 5});
    b->setTitleEdgeInsets({65, 0, 0, 0});
    b->setTitle(text(k.title));
    b->setTitleFontSize(13);
    b->setTitleColor(Qt::white);
    b->setImage(imageNamed(k.picture, QSize(60, 60)));
    const int tag = k.tag;
    connect(b, &Button::touchUpInside, this, [this, tag] { buttonClick(tag); });
    buttons_.append(b);
  }
  layoutForSize();
  imageView_->setImageNamed(QStringLiteral("pellory_image"));  // drawn at its laid-out size
}

void ConnectView::layoutForSize() {
  const double w = width(), h = height();
  if (h >= w) {
    // Upright: the name, the visitor's picture below it and the three answers along the
    // bottom, equal margins outside and double gaps between them.
    nameLabel_->setGeometry(kNameMargin, 60, std::max(0, int(w) - 2 * kNameMargin), 40);
    imageView_->setGeometry(QRectF(w / 2 - 100, 140, 200, 200).toRect());
    const double g = (w - 210) / 6;
    for (int i = 0; i < buttons_.size(); ++i) buttons_[i]->move(QPointF(g + i * (2 * g + 70), h - 130).toPoint());
    return;
  }
  // Wide: the name across the top, the picture in the left half and the answers in the right
  // half, each centred in the height left under the name.
  constexpr double kTop = 70;
  nameLabel_->setGeometry(kNameMargin, 24, std::max(0, int(w) - 2 * kNameMargin), 40);
  const double side = std::max(0.0, std::min(200.0, h - kTop - 20));
  imageView_->setGeometry(QRectF(w / 4 - side / 2, kTop + (h - kTop - side) / 2, side, side).toRect());
  const double g = (w / 2 - 210) / 6;
  for (int i = 0; i < buttons_.size(); ++i)
    buttons_[i]->move(QPointF(w / 2 + g + i * (2 * g + 70), kTop + (h - kTop - 90) / 2).toPoint());
}

void ConnectView::resizeEvent(QResizeEvent* event) {
  BackgroundView::resizeEvent(event);
  if (nameLabel_) layoutForSize();
}

void ConnectView::followParent() {
  if (QWidget* parent = parentWidget()) parent->installEventFilter(this);
}

bool ConnectView::eventFilter(QObject* watched, QEvent* event) {
  // On the window the panel covers it whole, upright or wide, as it turns.
  if (watched == parentWidget() && event->type() == QEvent::Resize && !sliding_)
    setGeometry(parentWidget()->rect());
  return BackgroundView::eventFilter(watched, event);
}

ConnectView::~ConnectView() { stopNaming(); }

DiviradButton* ConnectView::button(int tag) const {
  for (auto* b : buttons_)
    if (b->tag() == tag) return b;
  return nullptr;
}

void ConnectView::stopNaming() {
  if (nameRetry_) mainQueue().cancel(nameRetry_);
  nameRetry_ = 0;
}

void ConnectView::setDeviceUid(const QString& uid) {
  deviceUid_ = uid;
  stopNaming();
  if (leaving_) return;
  auto list = YKDiviradModel::sharedIndtanced().deviceList();
  if (list && list->onlines() && !list->onlines()->isEmpty() && list->bdylist() && !list->bdylist()->isEmpty()) {
    for (const auto& body : *list->bdylist()) {
      if (!body) continue;
      for (const auto& online : *list->onlines()) {
        if (online && online->uid() == uid && online->bid() == body->bid()) {
          nameLabel_->setText(body->nick().isEmpty() ? body->name() : body->nick());
          break;
        }
      }
    }
    return;
  }
  ZOVovizizoRuzeveziz::ostraGetDeviceList();
  QPointer<ConnectView> self(this);
  nameRetry_ = mainQueue().postAfter(Millis(1000), [self, uid] {
    if (!self) return;
    self->nameRetry_ = 0;
    self->setDeviceUid(uid);
  });
}

void ConnectView::setPicUrl(const QUrl& url) {
  picUrl_ = url;
  ImageDownloadCache::shared().setImage(imageView_, url, QStringLiteral("pellory_image"));
}

void ConnectView::buttonClick(int tag) {
  // One answer per ring: a panel hung up, answered or closed takes no more presses, however
  // many clicks reach it while it slides out.
  if (leaving_) return;
  YKDiviradModel::sharedIndtanced().closeAlertSound();
  if (tag == 1000) {
    removeTheView();
    // Only the ring is declined: a call in progress stays up. A pushed ring has no call id
    // and nothing to decline.
    if (sid_ && !sid_->isEmpty() && !deviceUid_.isEmpty())
      Call::sendMsg(QStringLiteral("call"), QStringLiteral("close"), *sid_, QString(), deviceUid_, {});
  } else if (tag == 1001 || tag == 1002) {
    Window* window = Application::sharedApplication().keyWindow();
    if (!window) return;
    leaving_ = true;
    stopNaming();
    // The live view slides in where the clicks were: the rest of them reach nothing.
    endClickBurst();
    const int w = window->width(), h = window->height();
    auto* live = new YKVideoView(QRect(0, h, w, h), nullptr);
    auto info = std::make_shared<YKDeviceInfo>();
    info->setFrom(deviceUid_);
    live->setRingSid(sid_);
    live->loadDataWithInfo(info, deviceUid_, tag == 1001);
    window->addSubview(live);
    live->followParent();
    live->show();
    animate(kSlide, {animateGeometry(live, QRect(0, 0, w, h))}, {}, live);
    QPointer<ConnectView> self(this);
    mainQueue().postAfter(Millis(250), [self] {
      if (self) self->slideOut();
    });
  }
}

void ConnectView::removeTheView() {
  leaving_ = true;
  stopNaming();
  slideOut();
}

void ConnectView::slideOut() {
  if (sliding_) return;
  sliding_ = true;
  QPointer<ConnectView> self(this);
  animate(kSlide, {animateGeometry(this, QRect(0, height(), width(), height()))}, [self] {
    if (self) self->deleteLater();
  }, this);
}

void ConnectView::removeAtOnce() {
  leaving_ = true;
  stopNaming();
  hide();
  deleteLater();
}
