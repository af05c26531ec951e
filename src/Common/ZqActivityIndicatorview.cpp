#include "Common/ZqActivityIndicatorview.h"

#include <QMouseEvent>

#include "platform/log.h"
#include "platform/ui/application.h"
#include "platform/ui/tip_room.h"
#include "platform/ui/window.h"
#include "platform/ui/click_burst.h"

using namespace lintel::platform;

namespace {

// The backdrop: any touch on it stops its indicator.
class IndicatorBackdrop : public View {
 public:
  explicit IndicatorBackdrop(std::function<void()> onTouch) : onTouch_(std::move(onTouch)) {}

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    e->accept();
    if (onTouch_) onTouch_();
  }

 private:
  std::function<void()> onTouch_;
};

}  // namespace

std::unique_ptr<ZqActivityIndicatorview> ZqActivityIndicatorview::activityIndicatorview() {
  return std::unique_ptr<ZqActivityIndicatorview>(new ZqActivityIndicatorview);
}

ZqActivityIndicatorview::~ZqActivityIndicatorview() {
  stopAnimating();
  if (messageLabel_) delete messageLabel_.data();
}

void ZqActivityIndicatorview::setMessage(const QString& message) {
  if (!messageLabel_) {
    messageLabel_ = new Label;
    messageLabel_->setObjectName("messageLabel");
  }
  isShowMessage_ = !message.isEmpty();
  if (isShowMessage_) messageLabel_->setText(message);
  showMessage();
}

void ZqActivityIndicatorview::showMessage() {
  if (messageLabel_) messageLabel_->setVisible(isShowMessage_ && messageLabel_->parentWidget());
}

void ZqActivityIndicatorview::startAnimating() {
  Window* window = Application::sharedApplication().keyWindow();
  if (!window) {
    LINTEL_LOGW("indicator", "no window to show the activity indicator in");
    return;
  }
  if (!backdrop_) {
    QPointer<ZqActivityIndicatorview> self(this);
    auto* backdrop = new IndicatorBackdrop([self] {
      if (self) self->stopAnimating();
    });
    backdrop->setObjectName("activityBackdrop");
    backdrop->setBackgroundColor(QColor(0, 0, 0, 102));
    backdrop_ = backdrop;
    // Spinner and message lie on a dark box at the middle, the spinner at the window's centre.
    box_ = new View(backdrop);
    box_->setObjectName("indicatorBox");
    box_->setBackgroundColor(QColor(0x20, 0x20, 0x20, 240));
    box_->setCornerRadius(8);
    box_->setUserInteractionEnabled(false);
  markAsTip(box_);
    indicatorView_ = new ActivityIndicatorView(ActivityIndicatorView::White, box_);
    indicatorView_->setObjectName("indicatorView");
    if (!messageLabel_) {
      messageLabel_ = new Label;
      messageLabel_->setObjectName("messageLabel");
    }
    messageLabel_->setParent(box_);
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setAlignment(Qt::AlignCenter);
    messageLabel_->setFontSize(12);
    messageLabel_->setAdjustsFontSizeToFitWidth(true);
    messageLabel_->setTextColor(Qt::white);
    messageLabel_->setVisible(isShowMessage_);
    // Laid out again once the window has taken each new size.
    connect(window, &Window::laidOut, backdrop, [self] {
      if (self) self->layoutInWindow();
    });
  }
  window->addSubview(backdrop_);
  layoutInWindow();
  indicatorView_->startAnimating();
  // The rest of the burst that started it reaches nothing (a touch on it stops it).
  endClickBurst();
}

// The backdrop covers the window as it stands (the phone's screen, turned with it); the box is
// at its middle, the spinner at the window's centre and the message under it.
void ZqActivityIndicatorview::layoutInWindow() {
  QWidget* window = backdrop_ ? backdrop_->parentWidget() : nullptr;
  if (!window || !box_ || !indicatorView_ || !messageLabel_) return;
  backdrop_->setGeometry(window->rect());
  const double midX = backdrop_->width() / 2.0, midY = backdrop_->height() / 2.0;
  // (Moved the least that keeps it between the bars of the screen beneath, in a low window.)
  const QRect room = tipRoomInWindow(window).adjusted(kTipMargin, kTipMargin, -kTipMargin, -kTipMargin);
  const QRect wanted(int(midX - 60), int(midY - 30), 120, 90);
  box_->setGeometry(room.isValid() ? placedInside(wanted, room) : wanted);
  setCenter(indicatorView_, QPointF(60, 30));
  messageLabel_->setGeometry(5, indicatorView_->geometry().bottom() + 8, 110, 90 - indicatorView_->geometry().bottom() - 12);
}

void ZqActivityIndicatorview::stopAnimating() {
  if (indicatorView_) indicatorView_->stopAnimating();
  if (!backdrop_) return;
  // The message label outlives the backdrop: a later start shows the same message.
  if (messageLabel_) {
    messageLabel_->hide();
    messageLabel_->setParent(nullptr);
  }
  QPointer<View> b = backdrop_;
  backdrop_ = nullptr;
  b->hide();
  b->setParent(nullptr);
  b->deleteLater();
}
