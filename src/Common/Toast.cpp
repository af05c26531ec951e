#include "Common/Toast.h"

#include <QEvent>
#include <QPointer>
#include <QTextLayout>
#include <algorithm>

#include "platform/log.h"
#include "platform/queues.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/click_burst.h"
#include "platform/ui/tip_room.h"
#include "platform/ui/window.h"

using namespace lintel::platform;

namespace Toast {

void alertWithDefaultColorMSG(const QString& message) {
  mainQueue().post([message] { alertWithMSG(message, Qt::white, Qt::black); });
}

Placement resetAlertLabelWithOrientation(int orientation, Label* label) {
  auto& app = Application::sharedApplication();
  double shorter = app.mainScreenShorterSide(), longer = app.mainScreenLongerSide();
  bool portrait = isPortrait(orientation);
  double W = portrait ? shorter : longer, H = portrait ? longer : shorter;
  Placement p{QPointF(W / 2, H + 20), QPointF(W / 2, 0.75 * H)};
  setCenter(label, p.startCenter);
  return p;
}

std::vector<QString> wrappedLines(const QString& text, const QFont& font, int width) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  std::vector<QString> lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    lines.push_back(text.mid(line.textStart(), line.textLength()));
  }
  layout.endLayout();
  return lines;
}

void fitToastFont(Label* label) {
  // A text a little too long for one line shrinks (down to 12) rather than wrapping a
  // character or two onto a line of their own; a longer one wraps (between words where it
  // has spaces), at the largest size that leaves no character alone on a line.
  label->ensurePolished();
  const int width = label->contentsRect().width();
  const QString text = label->text();
  QFont f = label->font();
  for (int size = 15; size >= 12; --size) {
    f.setPixelSize(size);
    if (QFontMetrics(f).horizontalAdvance(text) <= width) {
      label->setFontSize(size);
      return;
    }
  }
  for (int size = 15; size >= 10; --size) {
    f.setPixelSize(size);
    const auto lines = wrappedLines(text, f, width);
    if (std::none_of(lines.begin(), lines.end(), [](const QString& l) { return l.trimmed().size() == 1; })) {
      label->setFontSize(size);
      return;
    }
  }
  label->setFontSize(15);
}

namespace {

// Where a toast of `label`'s size rests centred at `wanted`: moved the least that keeps it in the
// room between the bars of the window's top screen (a low window's tab bar rose over three
// quarters of its height).
QPointF restingCentre(const Label* label, QWidget* window, QPointF wanted) {
  QRect box(QPoint(0, 0), label->size());
  box.moveCenter(wanted.toPoint());
  const QRect room = tipRoomInWindow(window).adjusted(kTipMargin, kTipMargin, -kTipMargin, -kTipMargin);
  if (!room.isValid()) return wanted;
  const QRect placed = placedInside(box, room);
  return wanted + QPointF(placed.topLeft() - box.topLeft());
}

// Keeps a toast at its resting place, three quarters down the window's middle (between the
// screen's bars), half as wide as the window's shorter side, while the window changes its size: one still sliding in from below the old foot (and still transparent)
// arrives at once.
class FollowsWindow : public QObject {
 public:
  FollowsWindow(Label* label, Window* window, AnimationId slide) : QObject(label), label_(label), window_(window), slide_(slide) {
    window->installEventFilter(this);
    // Once the window has laid its screens out for the new size: the bars are in their new place.
    connect(window, &Window::laidOut, this, [this] { rest(); });
  }
  ~FollowsWindow() override {
    if (window_) window_->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == window_ && e->type() == QEvent::Resize && label_ && window_) {
      if (isAnimationRunning(slide_)) {
        cancelAnimation(slide_, true);
        setAlpha(label_, 0.9);
      }
      rest();
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  void rest() {
    if (!label_ || !window_) return;
    // Half the window's shorter side of now (one made in a maximised window was wider than the
    // restored one).
    const int side = std::min(window_->width(), window_->height()) / 2;
    if (label_->width() != side) {
      label_->resize(side, label_->height());
      fitToastFont(label_);
    }
    setCenter(label_, restingCentre(label_, window_, QPointF(window_->width() / 2.0, 0.75 * window_->height())));
  }

  QPointer<Label> label_;
  QPointer<QWidget> window_;
  AnimationId slide_;
};

}  // namespace

Label* alertWithMSG(const QString& message, const QColor& titleColor, const QColor& labelBackColor) {
  Window* window = Application::sharedApplication().keyWindow();
  if (!window) {
    LINTEL_LOGW("toast", "no window for \"%s\"", message.toUtf8().constData());
    return nullptr;
  }
  // A toast tells what a press came to: the rest of the clicks of that press's burst (a
  // hurried double click whose answer came between its clicks) repeat nothing.
  endClickBurst();
  auto* label = new Label;
  label->setObjectName("toastLabel");
  markAsTip(label);
  // A toast lies over the window and takes no touches: a tap reaches the control beneath.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->resize(Application::sharedApplication().mainScreenShorterSide() / 2, 40);
  window->addSubview(label);
  int orientation = window->rootViewController() ? window->rootViewController()->interfaceOrientation()
                                                 : window->interfaceOrientation();
  Placement place = resetAlertLabelWithOrientation(orientation, label);
  label->setNumberOfLines(0);
  label->setAdjustsFontSizeToFitWidth(true);
  label->setFontSize(15);
  label->setAlignment(Qt::AlignCenter);
  label->setTextColor(titleColor);
  label->setStyleSheet(QString("QLabel { background-color: %1; border-radius: 6px; padding: 0 4px; }")
                           .arg(labelBackColor.name(QColor::HexArgb)));
  label->setText(message);
  fitToastFont(label);
  place.endCenter = restingCentre(label, window, place.endCenter);
  setAlpha(label, 0);
  QPointer<Label> l(label);
  const AnimationId slide = animate(0.3, {animateAlpha(label, 0.9), animateCenter(label, place.endCenter)}, [l] {
    if (!l) return;
    animate(2.5, {animateAlpha(l, 0.91)}, [l] {
      if (!l) return;
      animate(0.2, {animateAlpha(l, 0)}, [l] {
        if (!l) return;
        l->hide();
        l->setParent(nullptr);
        l->deleteLater();
      });
    });
  });
  new FollowsWindow(label, window, slide);
  return label;
}

}  // namespace Toast
