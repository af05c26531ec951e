// A dimmed backdrop under a pop-up, a keypad or a panel: it covers the whole window, whatever
// view asked for it and whatever screen lies under it, so that no strip of the window is left
// bright and takes touches meant for the pop-up. It goes above the window's screens and below
// its status bar (Window::addSubview), or over the whole of a top-level widget that is no kit
// window, and follows the window at every change of its size. What it carries lays itself out
// in the place its host gives it (placeOf), again on followed(). Made, it ends the click burst
// in progress (click_burst.h): the rest of a double click that opened a pop-up does not reach it.
#pragma once

#include <QColor>
#include <QPointer>
#include <QRect>

#include "platform/ui/controls.h"

namespace lintel::platform {

class Backdrop : public View {
  Q_OBJECT
 public:
  // Black at 40 %.
  static QColor dimmed() { return QColor(0, 0, 0, 102); }
  // Over the window that holds `host` (the key window without one).
  explicit Backdrop(QWidget* host, QColor colour = dimmed());
  ~Backdrop() override;

  // `host`'s rectangle in the backdrop's coordinates: the place a pop-up shown "in" it takes.
  QRect placeOf(const QWidget* host) const;

 signals:
  // The backdrop has followed its window to a new size.
  void followed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void follow();
  QPointer<QWidget> top_;
};

// Where a pop-up on a backdrop that covers the window lies: in the middle of the place the window
// gives it, below its status bar (a pop-up centred on the whole window covered the clock in a
// low window); one taller than that place has its top on the status bar's foot.
QRect popUpPlaceIn(QSize backdrop);
void centreBelowTheStatusBar(QWidget* popUp);

}  // namespace lintel::platform
