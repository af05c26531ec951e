// The base class of the application's full screens. It gives each screen:
// - a 20-point band on the navigation bar just above it (statusBarView), behind the status
//   bar, as wide as the screen in the current orientation; no colour until
//   setStatusBarColor() gives it one (white picks dark status-bar text, any other colour
//   light text);
// - white navigation titles in the system font of size 20;
// - setNavigationBarBackgroundImage(): a picture stretched over the bar from its middle;
// - one rotation hook, resetViewBoundsToAdaptToNewOrientationWithOrientation(), that every
//   rotation reaches; the base moves the band, subclasses call it first and then lay out
//   their own views in an animation of the same duration;
// - currentOrientation and duration slots that subclasses set in their rotation handling;
//   currentOrientationChanged() is emitted on every set, so pop-ups shown over the screen
//   can follow it.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointer>

#include "platform/ui/view_controller.h"

class ZqDefaultViewController : public lintel::platform::ViewController {
  Q_OBJECT
 public:
  explicit ZqDefaultViewController(QObject* parent = nullptr);
  ~ZqDefaultViewController() override;

  QWidget* statusBarView() const { return statusBarView_; }
  qint64 currentOrientation() const { return currentOrientation_; }
  void setCurrentOrientation(qint64 o);
  double duration() const { return duration_; }
  void setDuration(double d) { duration_ = d; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void setNavigationView();
  void setNavigationFrame();
  void setStatusBarColor(const QColor& color);
  void setNavigationBarBackgroundImage(const QPixmap& image);

  void willRotateToInterfaceOrientation(lintel::platform::InterfaceOrientation to, double duration) override;
  virtual void resetViewBoundsToAdaptToNewOrientationWithOrientation(lintel::platform::InterfaceOrientation o,
                                                                     double duration);
  void didRotateFromInterfaceOrientation(lintel::platform::InterfaceOrientation) override {}
  bool shouldAutorotate() const override { return true; }
  // A phone: portrait and both landscapes.
  int supportedInterfaceOrientations() const override { return lintel::platform::OrientationMaskAllButUpsideDown; }

  // The band's frame in the bar's coordinates for orientation `o`.
  static QRect statusBandFrame(int orientation);

 signals:
  void currentOrientationChanged(qint64 orientation);

 private:
  QPointer<QWidget> statusBarView_;
  qint64 currentOrientation_ = 0;
  double duration_ = 0;
};
