// The status-bar tips window: a 20-point strip over the status bar, across the main window,
// that slides a picture and a line of text down into view and up out of it (0.2 s each).
// One object serves the process (shareTipsWindow()). The hideAfterDelay forms hide after
// whole seconds; a new show cancels the pending hide. The label's colours follow the
// status-bar style at creation: white on black for light content, black on white otherwise.
// A tap tells the StatusBarTapDelegate, when one was given with the show.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QString>

#include "platform/notification_center.h"
#include "platform/queues.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui_types.h"

class MyStatusBarTipsWindow;

class StatusBarTapDelegate {
 public:
  virtual ~StatusBarTapDelegate() = default;
  virtual void tapWithWindow(MyStatusBarTipsWindow* window) { (void)window; }
};

class MyStatusBarTipsWindow : public lintel::platform::View {
  Q_OBJECT
 public:
  static MyStatusBarTipsWindow* shareTipsWindow();

  void showTips(const QString& message);
  void showTips(const QString& message, int hideAfterDelay);
  void showTips(const QString& message, StatusBarTapDelegate* tapDelegate);
  void showTipsWithImage(const QPixmap& image, const QString& message);
  void showTipsWithImage(const QPixmap& image, const QString& message, int hideAfterDelay);
  void showTipsWithImage(const QPixmap& image, const QString& message, StatusBarTapDelegate* tapDelegate);
  void showTipsWithImage(const QPixmap& image, const QString& message, int hideAfterDelay,
                         StatusBarTapDelegate* tapDelegate);
  void hideTips();
  void orientationChanged(int orientation);
  void resetInfoViews(bool portrait);
  void tap();

  QString tipsMessage() const { return tipsMessage_; }
  lintel::platform::ImageView* imageView() const { return imageView_; }
  lintel::platform::Label* label() const { return label_; }
  StatusBarTapDelegate* statusBarTapDelegate() const { return tapDelegate_.get(); }
  bool isShown() const { return shown_; }

  // Forgets the window (tests).
  static void resetForTests();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  MyStatusBarTipsWindow();
  void show(const QPixmap* image, const QString& message);
  void scheduleHide(int seconds);
  void cancelHide();

  lintel::platform::ImageView* imageView_ = nullptr;
  lintel::platform::Label* label_ = nullptr;
  QString tipsMessage_;
  lintel::platform::WeakDelegate<StatusBarTapDelegate> tapDelegate_;
  std::uint64_t hideGeneration_ = 0;
  std::uint64_t showGeneration_ = 0;
  bool shown_ = false;
  lintel::platform::ScopedObserver orientationObserver_;
};
