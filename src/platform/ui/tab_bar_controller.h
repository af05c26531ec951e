// The tab bar controller: screens side by side, one shown at a time, chosen with the tab
// bar at the bottom (49 high). Each tab shows its screen's tabBarItem(): title, picture
// (selected picture when chosen), and a red badge with the badge value when it is not
// empty. Tab buttons are named "tabBarItem0", "tabBarItem1", ... for tests.
//
// The tab bar hides while the chosen tab is a navigation controller whose top screen (above
// its root) asks hidesBottomBarWhenPushed(). A delegate may refuse a tab and hears of each
// choice the user makes.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "platform/ui/view_controller.h"

namespace lintel::platform {

class TabBarController;

class TabBarControllerDelegate {
 public:
  virtual ~TabBarControllerDelegate() = default;
  virtual bool tabBarControllerShouldSelectViewController(TabBarController* tbc, ViewController* vc) {
    (void)tbc;
    (void)vc;
    return true;
  }
  virtual void tabBarControllerDidSelectViewController(TabBarController* tbc, ViewController* vc) {
    (void)tbc;
    (void)vc;
  }
};

class TabBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 49;
  explicit TabBar(TabBarController* owner, QWidget* parent = nullptr);
  void setTintColor(QColor c) {
    tint_ = c;
    update();
  }
  QColor tintColor() const { return tint_; }
  // Titles (and one-picture icons) of the tabs that are not selected.
  void setUnselectedItemTintColor(QColor c) {
    unselectedTint_ = c;
    update();
  }
  QColor unselectedItemTintColor() const { return unselectedTint_; }
  // The titles' size, in points.
  static constexpr int kTitleSize = 10;
  void setBarTintColor(QColor c) {
    barTint_ = c;
    update();
  }
  void refresh();
  QWidget* buttonAt(int index) const;
  // What tab `index` shows: its title and the title's colour (the legibility check reads them).
  QString titleAt(int index) const;
  QColor titleColorAt(int index) const;
  // Where a tab draws its title, in the tab's coordinates.
  static QRectF titleRect(int tabWidth) { return QRectF(0, 33, tabWidth, 13); }
  int count() const { return int(buttons_.size()); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  friend class TabButton;
  TabBarController* owner_;
  QColor tint_ = QColor(0x00, 0x66, 0xCC);           // kTintTextColor
  QColor unselectedTint_ = QColor(0x6C, 0x6C, 0x70);  // kSecondaryTextColor
  QColor barTint_ = QColor(0xF9, 0xF9, 0xF9);
  std::vector<QPointer<QWidget>> buttons_;
};

class TabBarController : public ViewController {
  Q_OBJECT
 public:
  explicit TabBarController(QObject* parent = nullptr);

  // Takes the controllers (adopted when they have no QObject parent); selects the first.
  void setViewControllers(std::vector<ViewController*> vcs);
  std::vector<ViewController*> viewControllers() const;
  int selectedIndex() const { return selected_; }
  void setSelectedIndex(int index);
  ViewController* selectedViewController() const;
  void setSelectedViewController(ViewController* vc);
  TabBar* tabBar();
  bool isTabBarHidden() const { return tabBarHidden_; }
  void setDelegate(TabBarControllerDelegate* d) { delegate_.set(d); }
  TabBarControllerDelegate* delegate() const { return delegate_.get(); }

  // A tap on tab `index`: asks the delegate, selects, tells the delegate.
  void userSelectedIndex(int index);

  void loadView() override;
  void viewDidLayoutSubviews() override;

 protected:
  std::vector<ViewController*> visibleChildViewControllers() const override;

 private:
  void show(int index);
  void updateTabBarVisibility();

  std::vector<QPointer<ViewController>> vcs_;
  int selected_ = -1;
  TabBar* bar_ = nullptr;
  QWidget* content_ = nullptr;
  bool tabBarHidden_ = false;
  WeakDelegate<TabBarControllerDelegate> delegate_;
};

}  // namespace lintel::platform
