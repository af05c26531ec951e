// View controllers: one screen's worth of views and its life cycle.
//
// - view() builds the view once, on first use: loadView() (a plain white widget unless
//   overridden), then viewDidLoad().
// - viewWillAppear / viewDidAppear / viewWillDisappear / viewDidDisappear run as the screen
//   comes and goes: in the window, in a navigation or tab bar controller, or when a screen
//   is presented over it. Containers forward them to the child that is on screen.
// - A resize of the window across portrait/landscape is a rotation: every visible
//   controller gets willRotateToInterfaceOrientation(new, duration), its views are laid out
//   again (viewDidLayoutSubviews), then didRotateFromInterfaceOrientation(old).
// - presentViewController() covers the window with another screen (sliding up from the
//   bottom when animated); dismissViewControllerAnimated() takes it away; both run their
//   completion when the screen has settled.
// - navigationItem() describes what the navigation bar shows for this screen; tabBarItem()
//   what the tab bar shows; navigationShouldPopOnBackButton() lets a screen keep itself
//   when the user taps the back button.
//
// Ownership: a controller handed to a container or presented without a QObject parent is
// adopted by it and deleted (later) when it is removed; one with a parent stays its parent's.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/ui/ui_types.h"

namespace lintel::platform {

class NavigationController;
class TabBarController;
class Window;
class Button;

// A button of the navigation bar: a title or a picture with an action, or any widget.
class BarButtonItem : public QObject {
  Q_OBJECT
 public:
  BarButtonItem(const QString& title, std::function<void()> action, QObject* parent = nullptr);
  BarButtonItem(const QPixmap& image, std::function<void()> action, QObject* parent = nullptr);
  // The item shows `view` itself (kept by the item).
  explicit BarButtonItem(QWidget* customView, QObject* parent = nullptr);
  ~BarButtonItem() override;

  QString title() const { return title_; }
  void setTitle(const QString& t);
  QPixmap image() const { return image_; }
  QWidget* customView() const { return customView_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool on);
  void trigger() {
    if (action_ && enabled_) action_();
  }

 signals:
  void changed();

 private:
  QString title_;
  QPixmap image_;
  QPointer<QWidget> customView_;
  std::function<void()> action_;
  bool enabled_ = true;
};

class NavigationItem : public QObject {
  Q_OBJECT
 public:
  explicit NavigationItem(QObject* parent = nullptr) : QObject(parent) {}
  ~NavigationItem() override;
  QString title() const { return title_; }
  void setTitle(const QString& t);
  // A widget shown in place of the title (kept by the item).
  QWidget* titleView() const { return titleView_; }
  void setTitleView(QWidget* v);
  // Items are kept by the navigation item (their QObject parent becomes this item).
  std::vector<BarButtonItem*> leftBarButtonItems() const;
  std::vector<BarButtonItem*> rightBarButtonItems() const;
  BarButtonItem* leftBarButtonItem() const;
  BarButtonItem* rightBarButtonItem() const;
  void setLeftBarButtonItem(BarButtonItem* item);
  void setRightBarButtonItem(BarButtonItem* item);
  void setLeftBarButtonItems(std::vector<BarButtonItem*> items);
  void setRightBarButtonItems(std::vector<BarButtonItem*> items);
  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool on);
  // The back button's title on the next screen (empty: the kit's "back" text).
  QString backButtonTitle() const { return backTitle_; }
  void setBackButtonTitle(const QString& t) { backTitle_ = t; }

 signals:
  void changed();

 private:
  static void adopt(std::vector<QPointer<BarButtonItem>>& slot, std::vector<BarButtonItem*> items, NavigationItem* self);
  QString title_;
  QPointer<QWidget> titleView_;
  std::vector<QPointer<BarButtonItem>> left_, right_;
  bool hidesBackButton_ = false;
  QString backTitle_;
};

class TabBarItem : public QObject {
  Q_OBJECT
 public:
  explicit TabBarItem(QObject* parent = nullptr) : QObject(parent) {}
  QString title() const { return title_; }
  void setTitle(const QString& t);
  // Picture names (imageNamed); the selected picture falls back to the plain one.
  QString imageName() const { return image_; }
  void setImageName(const QString& n);
  QString selectedImageName() const { return selectedImage_; }
  void setSelectedImageName(const QString& n);
  // Empty hides the badge.
  QString badgeValue() const { return badge_; }
  void setBadgeValue(const QString& v);

 signals:
  void changed();

 private:
  QString title_, image_, selectedImage_, badge_;
};

class ViewController : public QObject {
  Q_OBJECT
 public:
  explicit ViewController(QObject* parent = nullptr);
  ~ViewController() override;

  QWidget* view();
  bool isViewLoaded() const { return !view_.isNull(); }

  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool animated) { (void)animated; }
  virtual void viewDidAppear(bool animated) { (void)animated; }
  virtual void viewWillDisappear(bool animated) { (void)animated; }
  virtual void viewDidDisappear(bool animated) { (void)animated; }
  // After the view changed size (also after a rotation).
  virtual void viewDidLayoutSubviews() {}
  virtual void willRotateToInterfaceOrientation(InterfaceOrientation to, double duration) {
    (void)to;
    (void)duration;
  }
  virtual void didRotateFromInterfaceOrientation(InterfaceOrientation from) { (void)from; }
  virtual bool shouldAutorotate() const { return true; }
  virtual int supportedInterfaceOrientations() const { return OrientationMaskAllButUpsideDown; }
  // Asked when the user taps the back button with this screen on top; false keeps it.
  virtual bool navigationShouldPopOnBackButton() { return true; }

  // The orientation of the window the view is in (the key window's when not in one).
  InterfaceOrientation interfaceOrientation() const;
  Window* window() const;
  // True between viewDidAppear and viewWillDisappear.
  bool isVisible() const { return appearance_ == Appeared; }

  QString title() const { return title_; }
  void setTitle(const QString& t);
  NavigationItem* navigationItem();
  TabBarItem* tabBarItem();
  bool hidesBottomBarWhenPushed() const { return hidesBottomBar_; }
  void setHidesBottomBarWhenPushed(bool on) { hidesBottomBar_ = on; }

  ViewController* parentViewController() const { return parent_; }
  NavigationController* navigationController() const;
  TabBarController* tabBarController() const;
  ViewController* presentedViewController() const { return presented_; }
  ViewController* presentingViewController() const { return presenting_; }

  void presentViewController(ViewController* vc, bool animated, std::function<void()> completion = {});
  // Dismisses the screen this one presented, or this one when it was presented.
  void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});

  // Custom containers: the child's view is the container's to place.
  void addChildViewController(ViewController* child);
  void removeFromParentViewController();
  std::vector<ViewController*> childViewControllers() const;

  // Appearance hand-over, called by containers and the window.
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();
  // Rotation hand-over, called by the window; forwards to the visible children.
  void handleRotation(InterfaceOrientation to, double duration);
  void handleRotationEnd(InterfaceOrientation from);

 protected:
  // The children that are on screen with this controller (all children by default).
  virtual std::vector<ViewController*> visibleChildViewControllers() const;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Sets the view a subclass built itself in loadView().
  void setView(QWidget* v);

 private:
  enum Appearance { Disappeared, Appearing, Appeared, Disappearing };
  friend class NavigationController;
  friend class TabBarController;
  friend class Window;
  void setParentViewController(ViewController* p);

  QPointer<QWidget> view_;
  bool loading_ = false;
  QString title_;
  NavigationItem* navigationItem_ = nullptr;
  TabBarItem* tabBarItem_ = nullptr;
  bool hidesBottomBar_ = false;
  QPointer<ViewController> parent_;
  std::vector<QPointer<ViewController>> children_;
  QPointer<ViewController> presented_;
  QPointer<ViewController> presenting_;
  Appearance appearance_ = Disappeared;
  bool lastAnimated_ = false;
};

// Adopts `vc` into `owner` when nobody owns it yet; true when it did.
bool adoptController(ViewController* vc, QObject* owner);
// Deletes (later) a controller that `owner` adopted.
void releaseController(ViewController* vc, QObject* owner);

}  // namespace lintel::platform
