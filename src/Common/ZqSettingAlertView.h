// The small pop-up menu the tab screens open from their navigation buttons: a column of
// items (picture and title, 40 high) over a dimmed backing (black at alpha 0.4) that covers
// the window. The menu is the screen width times the width scale (0.8 when no scale was
// set, when the items keep half the screen width) and 40 x count high, in the middle.
// Pressing an item turns it blue, dragging off turns it grey, releasing on it tells the
// delegate the item's index and closes the menu. A tap on the backing beside the menu
// closes it without telling anyone. The backing and the menu follow every change of the
// window's size, laid out once the window has taken its new size and orientation; the screen
// width is the window's, at most a phone's longer side (in a desktop window the menu keeps
// the size it has on a phone turned wide).
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QString>

#include "app/ZqDefaultViewController.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui_types.h"

class ZqSettingAlertView;

class ZqSettingAlertViewDelegate {
 public:
  virtual ~ZqSettingAlertViewDelegate() = default;
  virtual void settingAlertView(ZqSettingAlertView* view, int clickedButtonAtIndex) {
    (void)view;
    (void)clickedButtonAtIndex;
  }
};

class ZqSettingAlertView : public lintel::platform::View {
  Q_OBJECT
 public:
  // A new menu with no items. It lives while shown (its backing holds it) and goes with
  // the backing once hide() has faded it (0.4 s); a menu never shown is the caller's to delete.
  static ZqSettingAlertView* alertView();

  void addButtonForTheAlertViewWithTitle(const QString& title, const QPixmap& image);
  void setWidthScale(double scale) { scale_ = scale; }
  void showInViewController(ZqDefaultViewController* vc);
  void hide();
  void setDelegate(ZqSettingAlertViewDelegate* d) { delegate_.set(d); }

  int count() const { return count_; }
  double height() const { return height_; }
  double scale() const { return scale_; }
  bool isPortrait() const { return isPortrait_; }
  lintel::platform::View* modelView() const { return modelView_; }
  lintel::platform::Button* buttonAt(int index) const;
  // The room between an item's picture and its title.
  static constexpr int kIconGap = 8;

  void buttonClick(lintel::platform::Button* button);
  void changeColor(lintel::platform::Button* button);
  void changeToOriginColor(lintel::platform::Button* button);

 private:
  // The widest screen the menu takes its width from: a phone's longer side.
  static constexpr int kWidestScreen = 667;
  ZqSettingAlertView();
  int screenWidth() const;
  void layoutInWindow();

  int count_ = 0;
  double height_ = 0;
  double scale_ = 0;
  QPointer<lintel::platform::View> modelView_;
  QPointer<ZqDefaultViewController> theViewController_;
  bool isPortrait_ = true;
  lintel::platform::WeakDelegate<ZqSettingAlertViewDelegate> delegate_;
};
