// A confirm-or-cancel overlay: one line of message over a "取消" (cancel, tag 0) and a "确定"
// (confirm, tag 1) button, centred on a black backdrop of 40 % opacity over the whole window.
// A button tells the delegate its tag, then the overlay fades out over 0.3 s and goes. A tap on
// the dimmed area around the overlay closes it without an answer; taps on the overlay itself
// (its message, the space between the buttons) do nothing. The overlay is 0.8 of the window's
// width by 120, laid out again at every change of the window's size. Shown once; main thread
// only.
#pragma once

#include <QColor>
#include <QPointer>
#include <QString>

#include "platform/ui/controls.h"
#include "platform/ui/ui_types.h"

namespace lintel::platform {
class ViewController;
}

class QRSureOrNotAlertView;

class QRSureOrNotAlertViewDelegate {
 public:
  virtual ~QRSureOrNotAlertViewDelegate() = default;
  // Whether sureOrNotAlertView is implemented (an optional operation).
  virtual bool respondsToSureOrNotAlertView() const { return true; }
  // 0 cancel, 1 confirm.
  virtual void sureOrNotAlertView(QRSureOrNotAlertView* view, qint64 clickedButtonAtIndex) {
    (void)view, (void)clickedButtonAtIndex;
  }
};

class QRSureOrNotAlertView : public lintel::platform::View {
  Q_OBJECT
 public:
  static constexpr int kCancelTag = 0;
  static constexpr int kSureTag = 1;

  QRSureOrNotAlertView() : QRSureOrNotAlertView(QString()) {}
  explicit QRSureOrNotAlertView(const QString& message, const QColor& backgroundColor = Qt::white);

  void setDelegate(QRSureOrNotAlertViewDelegate* d) { delegate_.set(d); }
  QRSureOrNotAlertViewDelegate* delegate() const { return delegate_.get(); }

  // Over the application's window (the screen is not consulted).
  void showInViewController(lintel::platform::ViewController* vc);
  // Takes the overlay and its backdrop away.
  void hide();

  void buttonClick(lintel::platform::Button* button);
  void tapGesture();

  lintel::platform::Label* messageLabel() const { return messageLabel_; }
  lintel::platform::Button* cancelButton() const { return cancelButton_; }
  lintel::platform::Button* sureButton() const { return sureButton_; }
  lintel::platform::View* modelView() const { return modelView_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void addSubviews();
  void fitToBackdrop();
  void resetSubviewsFrame();

  lintel::platform::WeakDelegate<QRSureOrNotAlertViewDelegate> delegate_;
  lintel::platform::Label* messageLabel_ = nullptr;
  lintel::platform::Button* cancelButton_ = nullptr;
  lintel::platform::Button* sureButton_ = nullptr;
  QPointer<lintel::platform::View> modelView_;
  bool answered_ = false;
};
