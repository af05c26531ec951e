#include "MainInterface/DetailViewControllers/DoorLock/QRSureOrNotAlertView.h"

#include <QEvent>

#include "platform/log.h"
#include "platform/strings.h"
#include "platform/queues.h"
#include "platform/ui/backdrop.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "platform/ui/text_style.h"

using namespace lintel::platform;

namespace {
QString textOf(const char* key) { return QString::fromStdString(localizedString(key)); }

const QColor kBackdrop(0, 0, 0, 102);
// The buttons lie on the pop-up's white ground: the kit's readable blue.
const QColor kButtonTitle(lintel::platform::kTintTextColor);
constexpr double kFadeSeconds = 0.3;

}  // namespace

QRSureOrNotAlertView::QRSureOrNotAlertView(const QString& message, const QColor& backgroundColor) {
  setObjectName(QStringLiteral("QRSureOrNotAlertView"));
  setBackgroundColor(backgroundColor);
  addSubviews();
  messageLabel_->setText(message);
}

void QRSureOrNotAlertView::addSubviews() {
  messageLabel_ = new Label(this);
  messageLabel_->setObjectName(QStringLiteral("messageLabel"));
  messageLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  messageLabel_->setTextColor(Qt::black);
  auto makeButton = [this](const char* name, const QString& title, int tag) {
    auto* b = new Button(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setTag(tag);
    b->setTitle(title);
    b->setTitleColor(kButtonTitle);
    connect(b, &Button::touchUpInside, this, [this, b] { buttonClick(b); });
    return b;
  };
  cancelButton_ = makeButton("cancelButton", textOf("cancel"), kCancelTag);
  sureButton_ = makeButton("sureButton", textOf("sure"), kSureTag);
}

void QRSureOrNotAlertView::resetSubviewsFrame() {
  const int w = width();
  // As wide as the overlay though it starts 15 points in: a long message runs to the edge.
  messageLabel_->setGeometry(15, 15, w, 40);
  cancelButton_->setGeometry(w - 160, 70, 80, 40);
  sureButton_->setGeometry(w - 80, 70, 80, 40);
}

void QRSureOrNotAlertView::showInViewController(ViewController*) {
  if (modelView_) return;  // shown once
  Window* window = Application::sharedApplication().keyWindow();
  if (!window) {
    LINTEL_LOGW("doorlock", "no window to show the confirmation in");
    return;
  }
  // A kit backdrop: it covers the whole window and follows it at every change of its size.
  auto* back = new Backdrop(window, kBackdrop);
  back->setObjectName(QStringLiteral("sureOrNotBackdrop"));
  modelView_ = back;
  // Only the dimmed area reaches the backdrop: the overlay keeps its own taps.
  connect(back, &View::tapped, this, [this] { tapGesture(); });
  setParent(back);
  fitToBackdrop();
  show();
  window->addSubview(back);
  // The backdrop follows the window; the overlay takes its frame from the backdrop's size at
  // each change of it, never from the size it had when it opened.
  back->installEventFilter(this);
}

// 0.8 of the backdrop's width by 120, centred on it, the parts placed for that width.
void QRSureOrNotAlertView::fitToBackdrop() {
  View* back = modelView_;
  if (!back) return;
  resize(int(back->width() * 0.8), 120);
  setCenter(this, QPointF(back->width() / 2.0, back->height() / 2.0));
  resetSubviewsFrame();
}

bool QRSureOrNotAlertView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == modelView_ && event->type() == QEvent::Resize) fitToBackdrop();
  return View::eventFilter(watched, event);
}

void QRSureOrNotAlertView::buttonClick(Button* button) {
  if (!button || answered_) return;
  answered_ = true;  // one answer, also while the overlay fades
  QPointer<QRSureOrNotAlertView> self(this);
  if (QRSureOrNotAlertViewDelegate* d = delegate_.get(); d && d->respondsToSureOrNotAlertView())
    d->sureOrNotAlertView(this, button->tag());
  if (!self) return;
  animate(kFadeSeconds, {animateAlpha(this, 0)}, {}, this);
  mainQueue().postAfter(Millis(300), [self] {
    if (self) self->hide();
  });
}

void QRSureOrNotAlertView::tapGesture() { hide(); }

void QRSureOrNotAlertView::hide() {
  View::hide();
  QPointer<View> back = modelView_;
  modelView_ = nullptr;
  if (!back) return;  // never shown, or already gone
  back->hide();
  back->deleteLater();
}
