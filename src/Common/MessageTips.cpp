/*
 * Shows a dimming view with a dark box of text over a screen or a window, either for a set time
 * or, with a spinner, until it is dismissed. A presenter makes the tip, then gives it the message;
 * the measured text sets the size of the box, and layoutTip() places it. The stored message lets
 * the same layout run again when the tip, its parent or the window changes size. A tap, the timer
 * and dismissTips() all detach the tip at once and leave its deletion to the event loop.
 */
#include "Common/MessageTips.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPointer>

#include "platform/log.h"
#include "platform/queues.h"
#include "platform/ui/application.h"
#include "platform/ui/tip_room.h"
#include "platform/ui/window.h"

using namespace lintel::platform;

namespace {

QFont tipFont() {
  QFont f;
  f.setPixelSize(14);
  return f;
}

// The weak pointer matters because a tap may have deleted the tip before the time is up; the block
// then finds null and does nothing.
void removeLater(QPointer<QWidget> v, int ms) {
  mainQueue().postAfter(Millis(ms), [v] {
    if (!v) return;
    v->hide();
    v->setParent(nullptr);
    v->deleteLater();
  });
}

}  // namespace

MessageTipView::MessageTipView(QSize screen, QWidget* parent) : View(parent) {
  setObjectName("messageTipView");
  resize(screen);
  setBackgroundColor(QColor(0, 0, 0, 51));
  tipView_ = new View(this);
  tipView_->setObjectName("tipView");
  // Dark enough that nothing under it reads through its text (a screen's words, another tip).
  tipView_->setBackgroundColor(QColor(0, 0, 0, 230));
  tipView_->setCornerRadius(5);
  tipView_->setUserInteractionEnabled(false);
  markAsTip(tipView_);
  tipLabel_ = new Label(tipView_);
  tipLabel_->setObjectName("tipLabel");
  tipLabel_->setTextColor(Qt::white);
  tipLabel_->setAlignment(Qt::AlignCenter);
  tipLabel_->setFont(tipFont());
  tipLabel_->setNumberOfLines(0);
  connect(this, &View::tapped, this, [this] { hideSelfView(); });
  // The window this tip is shown in: its parent's, or the key window it is added to.
  Window* window = parent ? qobject_cast<Window*>(parent->window()) : nullptr;
  if (!window) window = Application::sharedApplication().keyWindow();
  if (window) connect(window, &Window::laidOut, this, &MessageTipView::layoutInWindow);
  // A screen's view takes its size only once its screen is shown (pushed, presented), after a
  // tip shown as it loads: the tip follows that view, not only the window.
  if (parent) parent->installEventFilter(this);
}

// Moves the event filter from the old parent to the new one. ParentAboutToChange arrives while
// parentWidget() is still the old parent, ParentChange once it is the new one. When the tip is
// detached, the new parent is null and nothing is laid out.
bool MessageTipView::event(QEvent* e) {
  if (e->type() == QEvent::ParentAboutToChange && parentWidget()) parentWidget()->removeEventFilter(this);
  const bool done = View::event(e);
  if (e->type() == QEvent::ParentChange && parentWidget()) {
    parentWidget()->installEventFilter(this);
    layoutInWindow();
  }
  return done;
}

bool MessageTipView::eventFilter(QObject* watched, QEvent* e) {
  if (watched == parentWidget() && e->type() == QEvent::Resize && size() != parentWidget()->size()) layoutInWindow();
  return View::eventFilter(watched, e);
}

void MessageTipView::layoutInWindow() {
  resize(parentWidget() ? parentWidget()->size() : Application::sharedApplication().mainScreenSize());
  setMessage(message_);
}

QRect MessageTipView::inTheRoom(QRect wanted) const {
  if (!parentWidget()) return wanted;
  const QRect room = tipRoomIn(this).adjusted(kTipMargin, kTipMargin, -kTipMargin, -kTipMargin);
  return room.isValid() ? placedInside(wanted, room) : wanted;
}

QSize MessageTipView::boundingRectWithSize(QSize size, const QString& message, const QFont& font) {
  // A height of 1 << 20 leaves the text free to grow downwards. Word wrap does not split a word
  // wider than the bound, so the width is cut back to it.
  QRect r = QFontMetrics(font).boundingRect(QRect(0, 0, size.width(), 1 << 20), Qt::TextWordWrap, message);
  return QSize(std::min(r.width(), size.width()), r.height());
}

QSize MessageTipView::measure(const QString& message) const {
  QSize s = boundingRectWithSize(QSize(160, 1 << 20), message, tipFont());
  return QSize(s.width(), std::max(s.height(), 40));
}

void MessageTipView::setMessage(const QString& message) {
  message_ = message;
  tipLabel_->setText(message);
  layoutTip();
}

void MessageTipView::layoutTip() {
  QSize s = measure(message_);
  int w = s.width(), h = s.height();
  // A text measured 100 x 40 in a 320 x 480 tip asks for a box at (100, 240) of 120 x 60, which
  // leaves 10 points around the label.
  tipView_->setGeometry(inTheRoom(QRect((width() - w - 20) / 2, (height() - h) / 2 + 20, w + 20, h + 20)));
  tipLabel_->setGeometry(10, 10, w, h);
}

void MessageTipView::resizeEvent(QResizeEvent* e) {
  View::resizeEvent(e);
  layoutTip();
}

void MessageTipView::hideSelfView() {
  hide();
  setParent(nullptr);
  deleteLater();
}

LoadMessageView::LoadMessageView(QSize screen, QWidget* parent) : MessageTipView(screen, parent) {
  setObjectName("loadMessageView");
  activityIndicator_ = new ActivityIndicatorView(ActivityIndicatorView::WhiteLarge, tipView_);
  activityIndicator_->setObjectName("activityIndicator");
  activityIndicator_->startAnimating();
}

void LoadMessageView::layoutTip() {
  QSize s = measure(message_);
  int w = s.width(), h = s.height();
  // The extra 60 points of height are 10 above the spinner, its 40-point frame and 10 below the
  // text. A 100 x 40 text in a 320 x 480 tip asks for a box at (100, 190) of 120 x 100.
  tipView_->setGeometry(inTheRoom(QRect((width() - w - 20) / 2, (height() - h - 60) / 2, w + 20, h + 60)));
  // The 40-point frame, drawn at 0.7 of its size around its centre.
  QRect frame((w - 20) / 2, 10, 40, 40);
  activityIndicator_->resize(28, 28);
  setCenter(activityIndicator_, QPointF(frame.center().x() + 0.5, frame.center().y() + 0.5));
  tipLabel_->setGeometry(10, 50, w, h);
}

MessageTipView* presentMessageTips(ViewController* vc, const QString& message) {
  auto* tip = new MessageTipView(vc->view()->size(), vc->view());
  tip->setMessage(message);
  tip->show();
  tip->raise();
  removeLater(tip, 3000);
  return tip;
}

// Gives null when there is no key window. Otherwise the tip deletes itself after 2 s or at a tap,
// so a caller that keeps the pointer needs a QPointer.
MessageTipView* presentMessageTips(const QString& message) {
  Window* w = Application::sharedApplication().keyWindow();
  if (!w) {
    LINTEL_LOGW("tips", "no window for \"%s\"", message.toUtf8().constData());
    return nullptr;
  }
  auto* tip = new MessageTipView(w->size());
  w->addSubview(tip);
  tip->setMessage(message);
  removeLater(tip, 2000);
  return tip;
}

LoadMessageView* presentLoadViewTips(ViewController* vc, const QString& message) {
  auto* tip = new LoadMessageView(vc->view()->size(), vc->view());
  tip->setMessage(message);
  tip->show();
  tip->raise();
  return tip;
}

void dismissTips(ViewController* vc) {
  for (QObject* child : vc->view()->children())
    if (auto* load = qobject_cast<LoadMessageView*>(child)) {
      // hideSelfView() takes the child out of the list being walked, so the loop must end here.
      load->hideSelfView();
      return;
    }
}
