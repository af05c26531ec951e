// The phone-shaped main window: 375 x 667 at start, resizable. It is portrait while it is
// taller than wide; a resize across that line is a rotation (see view_controller.h), posted
// first as kWillChangeStatusBarOrientationNotification.
//
// The window shows its root view controller's view, the screens presented over it (one
// above the other), the views added with addSubview() (toasts, HUDs, pop-ups, alerts) above
// the screens, and a 20-point status bar on top that draws the time and a battery in the
// application's status-bar style.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui/ui_types.h"
#include "platform/ui/view_controller.h"

namespace lintel::platform {


class Window : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kStatusBarHeight = 20;
  explicit Window(QWidget* parent = nullptr);
  ~Window() override;

  // Takes the controller (adopted when it has no QObject parent).
  void setRootViewController(ViewController* vc);
  ViewController* rootViewController() const { return root_; }
  // The top-most presented screen, or the root.
  ViewController* topViewController() const;
  std::vector<ViewController*> presentedViewControllers() const;

  void makeKeyAndVisible();
  // The orientation of the window's size as it is now: portrait while it is at least as tall
  // as wide. Whoever lays out during a change of size (a pop-up following its backdrop, a
  // filter on the window's resize, a rotation hook, an observer of the orientation's
  // notification) and a window sized before it is shown read the size's orientation, not the
  // one the screens were last turned to.
  InterfaceOrientation interfaceOrientation() const { return orientationOf(size()); }
  static InterfaceOrientation orientationOf(QSize s) {
    return s.height() >= s.width() ? OrientationPortrait : OrientationLandscapeRight;
  }
  // Puts `view` above the screens (and above earlier such views), below the status bar.
  void addSubview(QWidget* view);
  // Puts `view` above the status bar too (tips shown over the status bar). Only such views
  // lie above it: a view of the window raised by itself (QWidget::raise) stays below it.
  void addSubviewAboveStatusBar(QWidget* view);
  bool liesAboveStatusBar(const QWidget* view) const;
  QWidget* statusBar() const { return statusBar_; }

  // Used by ViewController's presentation.
  void present(ViewController* presenting, ViewController* vc, bool animated, std::function<void()> completion);
  void dismiss(ViewController* presented, bool animated, std::function<void()> completion);

 signals:
  // At the end of every change of the window's size, once it has taken its new orientation
  // and laid its screens out: where a pop-up lays itself out again (an event filter on the
  // window's resize sees the new size before the orientation and the screens follow it).
  void laidOut();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void childEvent(QChildEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void restack();
  // Raises the status bar and the tips above it again over a view that came over them.
  void keepStatusBarOnTop();
  void layoutScreens();

  QPointer<ViewController> root_;
  std::vector<QPointer<ViewController>> presented_;
  // The slides of screens coming in or leaving: a change of the window's size ends them at once.
  std::vector<std::uint64_t> slides_;
  std::vector<QPointer<QWidget>> overlays_;
  std::vector<QPointer<QWidget>> topOverlays_;
  QWidget* statusBar_ = nullptr;
  // The orientation the screens were last laid out for: a resize that leaves it is a rotation.
  InterfaceOrientation screensOrientation_ = OrientationPortrait;
};

}  // namespace lintel::platform
