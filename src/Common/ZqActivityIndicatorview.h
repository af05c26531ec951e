// The activity indicator screens start before a long operation: a dimmed backdrop over the
// whole main window (black at alpha 0.4) with a small white spinner in the middle and, when
// a message was set, the message in white under it. Any touch on the backdrop stops it.
// A second startAnimating() while it runs reuses the backdrop it shows. The backdrop and its
// box are laid out again at every change of the window's size, the box between the bars of the
// screen beneath.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "platform/ui/controls.h"

class ZqActivityIndicatorview : public QObject {
  Q_OBJECT
 public:
  // A new indicator each call.
  static std::unique_ptr<ZqActivityIndicatorview> activityIndicatorview();
  ~ZqActivityIndicatorview() override;

  void startAnimating();
  void stopAnimating();
  void setMessage(const QString& message);
  void showMessage();
  bool isShowMessage() const { return isShowMessage_; }

  lintel::platform::View* backdrop() const { return backdrop_; }
  lintel::platform::ActivityIndicatorView* indicatorView() const { return indicatorView_; }
  lintel::platform::Label* messageLabel() const { return messageLabel_; }
  // The dark box the spinner and the message are drawn on, so they stay readable over
  // whatever the screen shows beneath.
  lintel::platform::View* box() const { return box_; }

 private:
  ZqActivityIndicatorview() = default;
  void layoutInWindow();
  bool isShowMessage_ = false;
  QPointer<lintel::platform::View> backdrop_;
  QPointer<lintel::platform::View> box_;
  QPointer<lintel::platform::ActivityIndicatorView> indicatorView_;
  QPointer<lintel::platform::Label> messageLabel_;
};
