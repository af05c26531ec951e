// Message tips: a text in a dark box over a screen, and a box with a spinner and a text.
// - MessageTipView covers the screen it is shown in (black at alpha 0.2) with a box (black at
//   alpha 0.9, so that nothing under it reads through; radius 5) around the text (white, 14,
//   wrapped at 160 points, at least 40 high); it sits 20 points below the middle.
//   presentMessageTips(vc, text) shows one over a screen's view for 3 s; presentMessageTips(text)
//   over the key window for 2 s.
// - LoadMessageView adds a spinner above the text; presentLoadViewTips(vc, text) shows one
//   until dismissTips(vc), which removes the first one found on the screen.
// A tap anywhere on either removes it at once. Either covers what it is shown in (the screen's
// view between its bars, or the window) and takes its size again at every change of that
// view's size (a screen's view sized once pushed, after a tip shown as it loaded, too) and of
// the window's size; its box lies in the room between the screen's bars (below the status strip,
// clear of the navigation bar and the tab bar, platform/ui/tip_room.h), moved from its place
// the least that keeps it there.
#pragma once

#include <QSize>
#include <QString>

#include "platform/ui/controls.h"
#include "platform/ui/view_controller.h"

class MessageTipView : public lintel::platform::View {
  Q_OBJECT
 public:
  // Covers a screen of `screen` size (its parent's, once it has one and the window lays out).
  explicit MessageTipView(QSize screen, QWidget* parent = nullptr);
  virtual void setMessage(const QString& message);
  QString message() const { return message_; }
  QWidget* tipView() const { return tipView_; }
  lintel::platform::Label* tipLabel() const { return tipLabel_; }
  // The size `message` needs in `font` within `size` (width bounds, height unbounded).
  static QSize boundingRectWithSize(QSize size, const QString& message, const QFont& font);
  void hideSelfView();
  // Covers its parent (the screen's view, or the window) as it is now and places the box for it
  // (done again whenever the window has laid itself out).
  void layoutInWindow();

 protected:
  QSize measure(const QString& message) const;
  // Places the box and its parts for the message within the tip's size of the moment.
  virtual void layoutTip();
  // Where a box at `wanted` (in the tip) goes: moved the least that puts it in the room between
  // the bars.
  QRect inTheRoom(QRect wanted) const;
  void resizeEvent(QResizeEvent* e) override;
  // Follows what it is shown in: its parent's resizes, from whichever parent it has.
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  QString message_;
  lintel::platform::View* tipView_ = nullptr;
  lintel::platform::Label* tipLabel_ = nullptr;
};

class LoadMessageView : public MessageTipView {
  Q_OBJECT
 public:
  explicit LoadMessageView(QSize screen, QWidget* parent = nullptr);
  lintel::platform::ActivityIndicatorView* activityIndicator() const { return activityIndicator_; }

 protected:
  void layoutTip() override;

 private:
  lintel::platform::ActivityIndicatorView* activityIndicator_ = nullptr;
};

MessageTipView* presentMessageTips(lintel::platform::ViewController* vc, const QString& message);
MessageTipView* presentMessageTips(const QString& message);
LoadMessageView* presentLoadViewTips(lintel::platform::ViewController* vc, const QString& message);
void dismissTips(lintel::platform::ViewController* vc);
