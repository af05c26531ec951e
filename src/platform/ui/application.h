// The application object of the screen kit: the key window (the phone-shaped main window),
// the status bar's style (light text at start, over the kit's dark navigation bar) and
// orientation, the size of the "main screen" (the key window's
// size in its current orientation), and the notification names the kit posts through the
// platform notification centre:
// - kWillChangeStatusBarOrientationNotification, before a rotation, with the new orientation
//   (int) under kStatusBarOrientationUserInfoKey;
// - kKeyboardDidShowNotification / kKeyboardDidHideNotification with the keyboard's frame
//   (QRect) under kKeyboardFrameUserInfoKey. A desktop has no soft keyboard, so nothing
//   posts these unless a host with one does; views that move out of its way observe them.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>

#include "platform/ui/ui_types.h"

namespace lintel::platform {

class Window;

inline constexpr char kWillChangeStatusBarOrientationNotification[] = "lintel.ui.willChangeStatusBarOrientation";
inline constexpr char kStatusBarOrientationUserInfoKey[] = "orientation";
inline constexpr char kKeyboardDidShowNotification[] = "lintel.ui.keyboardDidShow";
inline constexpr char kKeyboardDidHideNotification[] = "lintel.ui.keyboardDidHide";
inline constexpr char kKeyboardFrameUserInfoKey[] = "frame";

enum StatusBarStyle { StatusBarStyleDefault = 0, StatusBarStyleLightContent = 1 };

class Application : public QObject {
  Q_OBJECT
 public:
  static Application& sharedApplication();

  // The main window; the latest Window made key and visible.
  Window* keyWindow() const;
  void setKeyWindow(Window* w);

  StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
  void setStatusBarStyle(StatusBarStyle style, bool animated = false);
  // Asks the window to redraw the status bar (after a style change).
  void setNeedsStatusBarAppearanceUpdate();
  int statusBarAppearanceUpdates() const { return appearanceUpdates_; }
  // The key window's orientation (portrait while taller than wide).
  InterfaceOrientation statusBarOrientation() const;
  double statusBarOrientationAnimationDuration() const { return 0.3; }
  // The key window's size (375 x 667 before there is one).
  QSize mainScreenSize() const;
  int mainScreenShorterSide() const;
  int mainScreenLongerSide() const;

  // The application icon's badge: on a desktop, the count in the key window's title
  // ("Lintel (3)"; the plain title at 0).
  int applicationIconBadgeNumber() const { return badge_; }
  void setApplicationIconBadgeNumber(int n);

  // Forgets the key window and resets the status bar (tests).
  void resetForTests();

 signals:
  void statusBarStyleChanged();

 private:
  QPointer<Window> keyWindow_;
  StatusBarStyle statusBarStyle_ = StatusBarStyleLightContent;  // over the dark navigation bar
  int appearanceUpdates_ = 0;
  int badge_ = 0;
};

}  // namespace lintel::platform
