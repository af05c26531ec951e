// The navigation controller: a stack of screens under a navigation bar.
//
// - push / pop / popToRoot / popTo / setViewControllers, animated (the new screen slides in
//   from the right over 0.3 s) or not; appearance callbacks run on both screens. While it
//   slides away, the screen that leaves takes no touches.
// - The bar (NavigationBar, dark with white texts unless told otherwise) shows the top screen's navigationItem(): the title or title
//   view, left and right bar button items, and a back button ("backButton") when the stack
//   holds more than one screen, titled by the screen below's backButtonTitle() or the
//   "goback" text. The title is centred in the bar where it shows whole there, else it takes
//   the room between the controls that show (a view its screen hides gives its room back).
//   The bar is 64 high: a 20-point band behind the status bar, then the 44
//   points of the bar proper (barRect()). Screens lie below it.
// - A back tap goes through navigationBarShouldPopItem(): when the top screen's
//   navigationShouldPopOnBackButton() says no, the screen stays and the dimmed back button
//   fades back to full over 0.25 s; otherwise the pop runs on the next turn of the main queue.
//   A pop started in code passes the same check with "yes" and pops once.
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "platform/ui/view_controller.h"

namespace lintel::platform {

class NavigationController;
class Label;

class NavigationBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kBandHeight = 20;
  static constexpr int kBarHeight = 44;
  explicit NavigationBar(NavigationController* owner, QWidget* parent = nullptr);

  // The bar proper within this widget (below the status band).
  QRect barRect() const { return QRect(0, kBandHeight, width(), kBarHeight); }
  // Maps a rectangle given in the bar's own coordinates (y 0 at the bar's top edge, so the
  // band is at y -20) to this widget.
  QRect fromBarRect(const QRect& r) const { return r.translated(0, kBandHeight); }
  // Adds a screen's own view to the bar at `barFrame` (bar coordinates, see fromBarRect).
  void addSubview(QWidget* v, const QRect& barFrame);

  void setBarTintColor(QColor c);
  QColor barTintColor() const { return barTint_; }
  // Colour of the bar's buttons.
  void setTintColor(QColor c);
  QColor tintColor() const { return tint_; }
  void setTitleTextAttributes(QColor color, QFont font);
  QColor titleColor() const { return titleColor_; }
  QFont titleFont() const { return titleFont_; }
  // A background picture drawn stretched over the whole bar, keeping `caps` at its edges.
  void setBackgroundImage(const QPixmap& image, QMargins caps = QMargins());
  QPixmap backgroundImage() const { return background_; }

  // The item shown (the top screen's); rebuilt whenever it changes.
  void refresh();
  QWidget* backButton() const { return backButton_; }
  QWidget* titleWidget() const;

  // The gap a title keeps from what a control beside it draws, and from the bar's edge.
  static constexpr int kTitleGap = 8;
  // The title's room on the bar (this widget's coordinates, the bar proper's height): from what
  // the controls on its left draw (the Back button's chevron and word, an item's word or
  // picture) plus one gap, to what those on its right draw less one gap; the bar's edge less
  // one gap where no control stands on that side. A tap frame wider than its word, or a view
  // its screen hides, takes none of it. A screen that makes its own title view sizes it to
  // this room at most.
  QRect titleRoom() const;
  // Where a title `width` wide goes: centred in the bar where it lies whole inside the room
  // there, else moved along into the room as little as it needs (at the room's left where it
  // is wider than the room).
  QRect titleFrame(int width) const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void layoutItems();
  QWidget* buttonFor(BarButtonItem* item);

  NavigationController* owner_;
  QColor barTint_ = QColor(0x22, 0x30, 0x3C);
  QColor tint_ = Qt::white;
  QColor titleColor_ = Qt::white;
  QFont titleFont_;
  QPixmap background_;
  QMargins caps_;
  Label* title_ = nullptr;
  QPointer<QWidget> titleView_;
  QPointer<QWidget> backButton_;
  std::vector<QPointer<QWidget>> left_, right_;
  std::vector<QPointer<QWidget>> generated_;
  QMetaObject::Connection itemConnection_;
};

class NavigationController : public ViewController {
  Q_OBJECT
 public:
  explicit NavigationController(ViewController* root = nullptr, QObject* parent = nullptr);

  std::vector<ViewController*> viewControllers() const;
  ViewController* topViewController() const;
  // The top screen, or what it presented.
  ViewController* visibleViewController() const;
  NavigationBar* navigationBar();

  void pushViewController(ViewController* vc, bool animated);
  // Returns the screen taken off (deleted later when the controller adopted it).
  ViewController* popViewControllerAnimated(bool animated);
  std::vector<ViewController*> popToRootViewControllerAnimated(bool animated);
  std::vector<ViewController*> popToViewController(ViewController* vc, bool animated);
  void setViewControllers(std::vector<ViewController*> vcs, bool animated = false);

  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated = false);

  // The back-button check (see the header comment): true when the bar should take its item
  // away itself, false when it must not (the pop, if any, is posted).
  bool navigationBarShouldPopItem();
  // The number of items the bar holds (one per screen once a transition has settled).
  int navigationBarItemCount() const { return barItems_; }
  bool isTransitioning() const { return transition_ != 0; }

  void loadView() override;
  void viewDidLayoutSubviews() override;

 signals:
  void didShowViewController(lintel::platform::ViewController* vc);

 protected:
  std::vector<ViewController*> visibleChildViewControllers() const override;

 private:
  friend class NavigationBar;
  void transition(ViewController* from, ViewController* to, bool push, bool animated,
                  std::vector<QPointer<ViewController>> removed);
  void finishTransitionNow();
  QRect contentRect() const;
  void backTapped();

  std::vector<QPointer<ViewController>> stack_;
  NavigationBar* bar_ = nullptr;
  QWidget* content_ = nullptr;
  bool barHidden_ = false;
  int barItems_ = 0;
  std::uint64_t transition_ = 0;
  std::function<void()> finishNow_;
};

}  // namespace lintel::platform
