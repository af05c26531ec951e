// View controller life cycle, window rotation, navigation, presentation and tab bars.
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/notification_center.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "support/patience.h"
#include "support/patience.h"
#include "support/ui_test.h"

using namespace lintel::platform;
using lintel::testing::screenshot;
using lintel::testing::tap;
using lintel::testing::UiTest;
using Log = std::vector<std::string>;

namespace {

class Probe : public ViewController {
 public:
  Probe(Log* log, std::string name) : log_(log), name_(std::move(name)) { setTitle(QString::fromStdString(name_)); }
  void viewDidLoad() override { note("load"); }
  void viewWillAppear(bool) override { note("willAppear"); }
  void viewDidAppear(bool) override { note("didAppear"); }
  void viewWillDisappear(bool) override { note("willDisappear"); }
  void viewDidDisappear(bool) override { note("didDisappear"); }
  void willRotateToInterfaceOrientation(InterfaceOrientation to, double d) override {
    note("willRotate:" + std::to_string(int(to)) + ":" + std::to_string(int(d * 1000)));
  }
  void didRotateFromInterfaceOrientation(InterfaceOrientation from) override {
    note("didRotate:" + std::to_string(int(from)));
  }
  bool navigationShouldPopOnBackButton() override {
    note("shouldPop");
    return allowPop;
  }
  bool allowPop = true;

 private:
  void note(const std::string& what) { log_->push_back(name_ + ":" + what); }
  Log* log_;
  std::string name_;
};

class ControllersTest : public UiTest {
 protected:
  Log log;
};

}  // namespace

TEST_F(ControllersTest, ViewLoadsOnceAndRootAppearsWithTheWindow) {
  Window w;
  auto* a = new Probe(&log, "A");
  w.setRootViewController(a);
  QWidget* v = a->view();
  EXPECT_EQ(a->view(), v);
  w.show();
  EXPECT_EQ(log, (Log{"A:load", "A:willAppear", "A:didAppear"}));
  EXPECT_EQ(v->geometry(), QRect(0, 0, 375, 667));
  EXPECT_TRUE(a->isVisible());
}

TEST_F(ControllersTest, TheStatusBarsClockRepaintsAsEachMinuteBegins) {
  Window w;
  w.show();
  auto* bar = w.findChild<QWidget*>("statusBar");
  ASSERT_NE(bar, nullptr);
  auto* minute = bar->findChild<QTimer*>();
  ASSERT_NE(minute, nullptr);
  ASSERT_TRUE(minute->isActive());
  EXPECT_EQ(minute->timerType(), Qt::PreciseTimer);
  // Due within a minute, just after the minute begins.
  const qint64 due = QDateTime::currentMSecsSinceEpoch() + minute->remainingTime();
  EXPECT_LE(minute->remainingTime(), 60050);
  EXPECT_LT(due % 60000, 1000) << "due at " << due % 60000 << " ms past a minute";
}

TEST_F(ControllersTest, AWindowThatGoesIsNoKeyWindowForWhatItsClosingTellsItsViews) {
  // A view that asks for the screen's size on every event it gets, as a pager does.
  struct SizeAsker : QObject {
    std::vector<QSize> seen;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::WindowDeactivate) seen.push_back(Application::sharedApplication().mainScreenSize());
      return false;
    }
  } asker;
  auto* w = new Window;
  w->resize(400, 700);
  w->makeKeyAndVisible();
  QApplication::setActiveWindow(w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  auto* view = new QWidget(w);
  view->show();
  view->installEventFilter(&asker);
  delete w;  // closing deactivates it and tells its views while it is only a QWidget any more
  EXPECT_EQ(Application::sharedApplication().keyWindow(), nullptr);
  ASSERT_FALSE(asker.seen.empty());
  EXPECT_EQ(asker.seen.back(), QSize(375, 667));  // no window: the phone's screen
}

TEST_F(ControllersTest, ResizeAcrossPortraitLineIsARotation) {
  Window w;
  auto* a = new Probe(&log, "A");
  w.setRootViewController(a);
  w.show();
  log.clear();
  std::vector<int> announced;
  ScopedObserver obs(kWillChangeStatusBarOrientationNotification, [&](const Notification& n) {
                       announced.push_back(std::any_cast<int>(n.userInfo.at(kStatusBarOrientationUserInfoKey)));
                     });
  w.resize(400, 700);  // still portrait
  EXPECT_TRUE(log.empty());
  w.resize(667, 375);
  EXPECT_EQ(log, (Log{"A:willRotate:3:300", "A:didRotate:1"}));
  EXPECT_EQ(w.interfaceOrientation(), OrientationLandscapeRight);
  EXPECT_EQ(a->view()->size(), QSize(667, 375));
  EXPECT_EQ(Application::sharedApplication().mainScreenShorterSide(), 375);
  w.resize(375, 667);
  EXPECT_EQ(announced, (std::vector<int>{3, 1}));
  EXPECT_EQ(a->interfaceOrientation(), OrientationPortrait);
}

namespace {
// Notes every layout of its view: the size, and whether a rotation was under way.
class LayoutProbe : public ViewController {
 public:
  std::vector<std::pair<QSize, bool>> layouts;
  void viewDidLayoutSubviews() override { layouts.emplace_back(view()->size(), rotating_); }
  void willRotateToInterfaceOrientation(InterfaceOrientation, double) override { rotating_ = true; }
  void didRotateFromInterfaceOrientation(InterfaceOrientation) override { rotating_ = false; }

 private:
  bool rotating_ = false;
};
}  // namespace

// Every change of the window's size reaches the shown screen's layout hook, also one inside a
// navigation controller: a resize within one orientation, a maximised window, a rotation (the
// hook then runs between its two rotation hooks).
TEST_F(ControllersTest, EveryChangeOfTheWindowsSizeLaysTheScreenOutAgain) {
  Window w;
  auto* nav = new NavigationController;
  auto* screen = new LayoutProbe;
  nav->pushViewController(screen, false);
  w.setRootViewController(nav);
  w.show();
  const int bar = screen->view()->mapTo(&w, QPoint(0, 0)).y();
  struct Case {
    const char* what;
    QSize window;
    bool rotating;
  };
  for (const Case& c : {Case{"narrower within portrait", {320, 568}, false}, Case{"wider within portrait", {414, 736}, false},
                        Case{"turned to landscape", {568, 320}, true}, Case{"larger within landscape", {667, 375}, false}}) {
    SCOPED_TRACE(c.what);
    screen->layouts.clear();
    w.resize(c.window);
    ASSERT_FALSE(screen->layouts.empty());
    EXPECT_EQ(screen->layouts.back().first, QSize(c.window.width(), c.window.height() - bar));
    EXPECT_EQ(screen->layouts.back().second, c.rotating);
  }
  // A maximised window takes the screen's room: its screen follows.
  w.resize(375, 667);
  screen->layouts.clear();
  w.showMaximized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.size() != QSize(375, 667); }, lintel::testing::kPatienceMs));
  ASSERT_FALSE(screen->layouts.empty());
  EXPECT_EQ(screen->layouts.back().first, QSize(w.width(), w.height() - bar));
}

// A screen under another (pushed over it, or presented over it) is laid out at every change of
// the window's size too, rotations included, and shows laid out for the window of the moment
// when the user comes Back to it, whether or not its own code lays it out as it appears.
TEST_F(ControllersTest, AScreenResizedWhileCoveredIsLaidOutForTheNewSizeAfterBack) {
  struct Case {
    const char* what;
    bool presented;
    QSize window;
  };
  for (const Case& c : {Case{"pushed over, narrowed", false, {320, 568}}, Case{"pushed over, turned", false, {667, 375}},
                        Case{"pushed over, maximised", false, {1280, 1024}}, Case{"presented over, turned", true, {568, 320}},
                        Case{"presented over, maximised", true, {1280, 1024}}}) {
    SCOPED_TRACE(c.what);
    Window w;
    auto* nav = new NavigationController;
    auto* beneath = new LayoutProbe;
    nav->pushViewController(beneath, false);
    w.setRootViewController(nav);
    w.resize(375, 667);
    w.show();
    settle();
    const int bar = beneath->view()->mapTo(&w, QPoint(0, 0)).y();
    auto* top = new LayoutProbe;
    if (c.presented)
      nav->presentViewController(top, false);
    else
      nav->pushViewController(top, false);
    settle();
    ASSERT_TRUE(beneath->view()->isHidden() || c.presented);
    beneath->layouts.clear();
    w.resize(c.window);
    settle();
    const QSize content(c.window.width(), c.window.height() - bar);
    // Laid out at the change itself, not only when it shows again.
    EXPECT_EQ(beneath->view()->size(), content);
    ASSERT_FALSE(beneath->layouts.empty());
    EXPECT_EQ(beneath->layouts.back().first, content);
    if (c.presented)
      top->dismissViewControllerAnimated(false);
    else
      nav->popViewControllerAnimated(false);
    settle();
    EXPECT_TRUE(beneath->view()->isVisible());
    EXPECT_EQ(beneath->view()->size(), content);
    EXPECT_EQ(beneath->layouts.back().first, content);
  }
}

// A screen sliding in or out when the window changes its size is where its slide ends, as
// after the user's resize has settled: one coming in covers the new window, one leaving is
// gone, and neither is left at the old size.
TEST_F(ControllersTest, AResizeEndsTheSlideOfAScreenComingInOrLeaving) {
  Window w;
  auto* below = new Probe(&log, "A");
  w.setRootViewController(below);
  w.resize(375, 667);
  w.show();
  for (QSize s : {QSize(320, 568), QSize(667, 375)}) {
    SCOPED_TRACE(s.width());
    auto* over = new Probe(&log, "B");
    QPointer<ViewController> shown(over);
    below->presentViewController(over, true);
    ASSERT_NE(over->view()->geometry(), w.rect());  // still below the window's foot
    log.clear();
    w.resize(s);
    EXPECT_EQ(over->view()->geometry(), w.rect());
    EXPECT_NE(std::find(log.begin(), log.end(), "B:didAppear"), log.end());

    const QSize before = w.size();
    over->dismissViewControllerAnimated(true);
    ASSERT_TRUE(over->view()->isVisible());
    log.clear();
    w.resize(before.transposed());
    EXPECT_FALSE(shown && shown->isViewLoaded() && shown->view()->isVisible());
    EXPECT_NE(std::find(log.begin(), log.end(), "B:didDisappear"), log.end());
    settle();
    w.resize(375, 667);
  }
}

// Where the animations are instant (as in the screen checks' resizes) the end of a slide is
// posted: a resize that comes first leaves the screen pushed, and the one a pop uncovers, at
// the window's new size, not at the size the slide began with.
TEST_F(ControllersTest, ASlidesEndAfterAResizeKeepsTheNewSize) {
  Window w;
  auto* root = new Probe(&log, "A");
  auto* nav = new NavigationController(root);
  w.setRootViewController(nav);
  w.resize(375, 667);
  w.show();
  settle();
  QWidget* content = nav->view()->findChild<QWidget*>("navigationContent");
  ASSERT_NE(content, nullptr);
  for (QSize s : {QSize(1280, 400), QSize(568, 280), QSize(375, 667)}) {
    SCOPED_TRACE(std::to_string(s.width()) + " x " + std::to_string(s.height()));
    setAnimationSpeed(0);
    auto* pushed = new Probe(&log, "B");
    nav->pushViewController(pushed, true);
    w.resize(s);  // before the slide's posted end
    settle();
    EXPECT_EQ(pushed->view()->geometry(), content->rect());
    EXPECT_EQ(content->width(), s.width());

    nav->popViewControllerAnimated(true);
    w.resize(s.transposed());
    settle();
    EXPECT_EQ(root->view()->geometry(), content->rect());
    EXPECT_EQ(content->width(), s.height());
    setAnimationSpeed(1.0);
    w.resize(375, 667);
    settle();
  }
}

// A view over the screens that covered the window (a dimmed backdrop) keeps covering it when
// the window grows, its pop-up stays in its middle, and a tap on what would have been an
// undimmed strip reaches the backdrop, not the screen beneath.
TEST_F(ControllersTest, ABackdropCoversTheWindowAfterEveryResize) {
  Window w;
  auto* below = new ViewController;
  w.setRootViewController(below);
  auto* underneath = new Button(below->view());
  underneath->setGeometry(0, 0, 2000, 2000);  // the whole screen, at any size
  int pressedBeneath = 0;
  QObject::connect(underneath, &QAbstractButton::clicked, [&] { ++pressedBeneath; });
  w.show();
  auto* backdrop = new View;
  backdrop->setBackgroundColor(QColor(0, 0, 0, 102));
  backdrop->resize(w.size());
  auto* popUp = new View(backdrop);
  popUp->setBackgroundColor(Qt::white);
  popUp->resize(270, 172);
  popUp->move((backdrop->width() - 270) / 2, (backdrop->height() - 172) / 2);
  int backdropTaps = 0;
  struct Taps : QObject {
    int* count;
    explicit Taps(int* c) : count(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonPress) ++*count;
      return false;
    }
  } taps(&backdropTaps);
  backdrop->installEventFilter(&taps);
  w.addSubview(backdrop);
  for (QSize s : {QSize(414, 736), QSize(736, 414), QSize(320, 568)}) {
    SCOPED_TRACE(s.width());
    w.resize(s);
    EXPECT_EQ(backdrop->geometry(), w.rect());
    EXPECT_EQ(popUp->geometry().center(), w.rect().center());
    // The window's far corner: beyond the backdrop's first size when the window grew.
    tap(&w, QPoint(w.width() - 3, w.height() - 3));
  }
  EXPECT_EQ(backdropTaps, 3);
  EXPECT_EQ(pressedBeneath, 0);
}

namespace {
// A screen whose rotation hook lays out a pop-up of its own (as the device tab's rename
// pop-up follows a turn), from the window's orientation.
class RotationHookReader : public ViewController {
 public:
  std::function<void()> onRotation;
  void willRotateToInterfaceOrientation(InterfaceOrientation, double) override {
    if (onRotation) onRotation();
  }
};
}  // namespace

// Every layout a pop-up does while the window changes its size reads the orientation of the
// window's size: a pop-up on a backdrop that the window moves with it, a filter on the
// window's resize, an observer of the orientation's notification, a screen's rotation hook;
// and a window given its size before it shows (opened maximised) is wide already when the
// first pop-up lays itself out in it.
TEST_F(ControllersTest, EveryLayoutDuringAResizeSeesTheOrientationOfTheWindowsSize) {
  struct Seen {
    std::string who;
    QSize size;
    InterfaceOrientation told;
  };
  std::vector<Seen> seen;
  auto* w = new Window;
  auto* screen = new RotationHookReader;
  w->setRootViewController(screen);
  auto note = [&](const char* who) { seen.push_back({who, w->size(), w->interfaceOrientation()}); };
  screen->onRotation = [&] { note("rotation hook"); };

  // A pop-up on a backdrop that covers the window: laid out at each resize of its backdrop.
  struct FollowsBackdrop : QObject {
    std::function<void()> layout;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Resize && layout) layout();
      return false;
    }
  } backdropResized, windowResized;
  backdropResized.layout = [&] { note("pop-up on its backdrop"); };
  windowResized.layout = [&] { note("filter on the window's resize"); };
  ScopedObserver turned(kWillChangeStatusBarOrientationNotification,
                        [&](const Notification&) { note("orientation's notification"); });

  // Opened maximised: the window has its size before it shows.
  w->resize(1280, 1024);
  auto* backdrop = new View;
  backdrop->resize(w->size());
  backdrop->installEventFilter(&backdropResized);
  note("first layout before the window shows");
  w->addSubview(backdrop);
  w->installEventFilter(&windowResized);
  w->show();
  for (QSize s : {QSize(375, 667), QSize(1280, 1024), QSize(375, 667), QSize(667, 375), QSize(320, 568)}) w->resize(s);

  std::set<std::string> whom;
  for (const Seen& s : seen) {
    whom.insert(s.who);
    const InterfaceOrientation ofTheSize = s.size.height() >= s.size.width() ? OrientationPortrait : OrientationLandscapeRight;
    EXPECT_EQ(s.told, ofTheSize) << s.who << " at " << s.size.width() << " x " << s.size.height();
  }
  EXPECT_EQ(whom.size(), 5u);  // every one of them laid out at least once
  delete w;
}

TEST_F(ControllersTest, PushSlidesInAndBackButtonPops) {
  Window w;
  auto* a = new Probe(&log, "A");
  auto* nav = new NavigationController(a);
  w.setRootViewController(nav);
  w.show();
  log.clear();
  QPointer<Probe> b = new Probe(&log, "B");
  nav->pushViewController(b, true);
  EXPECT_EQ(b->navigationController(), nav);
  EXPECT_GT(b->view()->x(), 0);
  advance(300);
  EXPECT_EQ(b->view()->geometry(), QRect(0, 0, 375, 667 - 64));
  EXPECT_FALSE(a->view()->isVisible());
  EXPECT_EQ(log, (Log{"B:load", "A:willDisappear", "B:willAppear", "A:didDisappear", "B:didAppear"}));
  screenshot(&w, "navigation_pushed");

  auto* back = nav->navigationBar()->findChild<QWidget*>("backButton");
  ASSERT_NE(back, nullptr);
  log.clear();
  tap(back);
  settle();  // the pop runs on the next turn of the main queue
  advance(300);
  EXPECT_EQ(nav->topViewController(), a);
  EXPECT_EQ(log, (Log{"B:shouldPop", "B:willDisappear", "A:willAppear", "B:didDisappear", "A:didAppear"}));
  EXPECT_TRUE(b.isNull());  // adopted, so deleted once gone
  EXPECT_EQ(nav->navigationBar()->findChild<QWidget*>("backButton"), nullptr);
}

TEST_F(ControllersTest, VetoedBackTapKeepsTheScreenAndRestoresTheButton) {
  Window w;
  auto* nav = new NavigationController(new Probe(&log, "A"));
  w.setRootViewController(nav);
  w.show();
  auto* b = new Probe(&log, "B");
  b->allowPop = false;
  nav->pushViewController(b, false);
  auto* back = nav->navigationBar()->findChild<QWidget*>("backButton");
  ASSERT_NE(back, nullptr);
  QTest::mousePress(back, Qt::LeftButton, {}, back->rect().center());
  EXPECT_LT(alpha(back), 1.0);  // dimmed while pressed
  QTest::mouseRelease(back, Qt::LeftButton, {}, back->rect().center());
  settle();
  advance(125);
  EXPECT_LT(alpha(back), 1.0);
  advance(125);
  EXPECT_DOUBLE_EQ(alpha(back), 1.0);
  advance(1000);
  EXPECT_EQ(nav->topViewController(), b);
  EXPECT_EQ(nav->viewControllers().size(), 2u);
}

TEST_F(ControllersTest, PopInCodePassesTheBarCheckAndPopsOnce) {
  Window w;
  auto* nav = new NavigationController(new Probe(&log, "A"));
  w.setRootViewController(nav);
  w.show();
  nav->pushViewController(new Probe(&log, "B"), false);
  nav->pushViewController(new Probe(&log, "C"), false);
  EXPECT_EQ(nav->navigationBarItemCount(), 3);
  nav->popViewControllerAnimated(false);
  settle();
  advance(1000);
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_EQ(nav->navigationBarItemCount(), 2);
  nav->popToRootViewControllerAnimated(false);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr);  // the root stays
}

TEST_F(ControllersTest, BarButtonsSetOneAfterAnotherWhileOnTopAllShow) {
  Window w;
  auto* nav = new NavigationController(new Probe(&log, "A"));
  w.setRootViewController(nav);
  w.show();
  auto* b = new Probe(&log, "B");
  nav->pushViewController(b, false);
  settle();
  // Set while the screen is on top: each set lays the bar out again.
  auto* right = new Button;
  right->setTitle("Done");
  auto* left = new Button;
  left->setTitle("Back");
  b->navigationItem()->setRightBarButtonItem(new BarButtonItem(right));
  b->navigationItem()->setLeftBarButtonItem(new BarButtonItem(left));
  EXPECT_TRUE(right->isVisible());
  EXPECT_TRUE(left->isVisible());
  // A view the screen hides itself stays hidden through later layouts.
  right->hide();
  b->navigationItem()->setTitle("B again");
  EXPECT_FALSE(right->isVisible());
  EXPECT_TRUE(left->isVisible());
}

TEST_F(ControllersTest, NavigationItemShowsTitleAndBarButtons) {
  Window w;
  auto* a = new Probe(&log, "A");
  auto* nav = new NavigationController(a);
  w.setRootViewController(nav);
  w.show();
  int taps = 0;
  auto* item = new BarButtonItem("编辑", [&] { ++taps; });
  item->setObjectName("rightBtn");
  a->navigationItem()->setRightBarButtonItem(item);
  a->navigationItem()->setTitle("设备");
  auto* title = nav->navigationBar()->findChild<QLabel*>("navigationTitle");
  EXPECT_EQ(title->text(), "设备");
  tap(nav->navigationBar()->findChild<QWidget*>("rightBtn"));
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(nav->navigationBar()->geometry(), QRect(0, 0, 375, 64));
  // A custom left view set before a hidden right one keeps showing; the hidden one stays hidden.
  auto* back = new QWidget;
  back->resize(50, 30);
  auto* save = new QWidget;
  save->resize(35, 35);
  save->hide();
  a->navigationItem()->setLeftBarButtonItem(new BarButtonItem(back));
  a->navigationItem()->setRightBarButtonItem(new BarButtonItem(save));
  EXPECT_TRUE(back->isVisible());
  EXPECT_FALSE(save->isVisible());
  nav->setNavigationBarHidden(true);
  EXPECT_EQ(a->view()->geometry(), QRect(0, 0, 375, 667));
}

// The bar's title has the room between what its controls draw (Back's chevron and word, an
// item's word) plus one gap, or the bar's edge less one where none stands there: not their tap
// frames. A title that fits centred in the bar stays centred; a longer one takes the room, over
// the part of Back's tap frame its word leaves empty, and a tap there still goes Back.
TEST_F(ControllersTest, TheTitleTakesTheRoomBetweenWhatTheControlsDraw) {
  Window w;
  auto* a = new Probe(&log, "A");
  auto* nav = new NavigationController(a);
  w.setRootViewController(nav);
  w.show();
  auto* b = new Probe(&log, "B");
  nav->pushViewController(b, false);
  settle();
  NavigationBar* bar = nav->navigationBar();
  auto* back = qobject_cast<Button*>(bar->backButton());
  ASSERT_NE(back, nullptr);
  auto* title = bar->findChild<Label*>("navigationTitle");
  const int backEnds = back->x() + int(std::ceil(back->drawnContentRect().right()));
  ASSERT_LT(backEnds + 10, back->geometry().right()) << "Back's tap frame runs on past its word";
  QRect room = bar->titleRoom();
  EXPECT_EQ(room.left(), backEnds + NavigationBar::kTitleGap);
  EXPECT_EQ(room.left() + room.width(), 375 - NavigationBar::kTitleGap);

  // Short: centred.
  EXPECT_EQ(title->drawnText(), "B");
  EXPECT_NEAR(title->geometry().center().x(), 375 / 2, 1);
  // Wider than the box centred in the bar, narrower than the room: whole, in the room.
  const int side = std::max(room.left(), 375 - (room.left() + room.width()));
  QString longer = "W";
  const QFontMetrics fm(title->font());
  while (fm.horizontalAdvance(longer) < 375 - 2 * side + 6) longer += "W";
  ASSERT_LT(fm.horizontalAdvance(longer) + 4, room.width());
  b->navigationItem()->setTitle(longer);
  EXPECT_EQ(title->drawnText(), longer);
  EXPECT_EQ(title->geometry(), room);
  EXPECT_LT(title->x(), back->geometry().right());

  // A right item: the room ends one gap before its word.
  auto* item = new BarButtonItem("编辑", [] {});
  item->setObjectName("rightBtn");
  b->navigationItem()->setRightBarButtonItem(item);
  auto* right = bar->findChild<Button*>("rightBtn");
  ASSERT_NE(right, nullptr);
  room = bar->titleRoom();
  EXPECT_EQ(room.left() + room.width(), right->x() + int(std::floor(right->drawnContentRect().left())) - NavigationBar::kTitleGap);
  // A title view a screen sizes to the room goes there; a narrow one is centred.
  auto* view = new QWidget;
  view->resize(room.width(), NavigationBar::kBarHeight);
  b->navigationItem()->setTitleView(view);
  EXPECT_EQ(view->geometry(), room);
  view->resize(60, NavigationBar::kBarHeight);
  b->navigationItem()->setTitleView(view);
  EXPECT_NEAR(view->geometry().center().x(), 375 / 2, 1);
  view->resize(room.width(), NavigationBar::kBarHeight);
  b->navigationItem()->setTitleView(view);

  // Back's tap frame is whole: a tap at its end, under the title, goes Back.
  back = qobject_cast<Button*>(bar->backButton());  // (the bar makes its buttons again on each change)
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(view->geometry().contains(QPoint(back->geometry().right() - 2, back->geometry().center().y())));
  tap(back, QPoint(back->width() - 3, back->height() / 2));
  advance(400);
  settle();
  EXPECT_EQ(nav->topViewController(), a);
}

TEST_F(ControllersTest, CustomBarViewsStayShownAcrossLaterItemsUnlessTheScreenHidThem) {
  Window w;
  auto* a = new Probe(&log, "A");
  auto* nav = new NavigationController(a);
  w.setRootViewController(nav);
  w.show();
  auto* back = new Button;
  back->setObjectName("customBack");
  back->resize(50, 30);
  auto* exit = new Button;
  exit->setObjectName("customExit");
  exit->resize(50, 30);
  a->navigationItem()->setLeftBarButtonItems({new BarButtonItem(back), new BarButtonItem(exit)});
  exit->hide();  // the screen hides one of its views
  // Each later change lays the bar out again.
  a->navigationItem()->setRightBarButtonItem(new BarButtonItem("编辑", [] {}));
  a->navigationItem()->setTitle("设备");
  EXPECT_TRUE(back->isVisible());
  EXPECT_FALSE(exit->isVisible());
}

TEST_F(ControllersTest, PresentAndDismissRunCompletionsAndAppearance) {
  Window w;
  auto* a = new Probe(&log, "A");
  w.setRootViewController(a);
  w.show();
  log.clear();
  QPointer<Probe> b = new Probe(&log, "B");
  int presented = 0, dismissed = 0;
  a->presentViewController(b, true, [&] { ++presented; });
  EXPECT_EQ(a->presentedViewController(), b);
  EXPECT_EQ(b->presentingViewController(), a);
  advance(150);
  EXPECT_GT(b->view()->y(), 0);
  EXPECT_EQ(presented, 0);
  advance(150);
  EXPECT_EQ(presented, 1);
  EXPECT_EQ(b->view()->geometry(), w.rect());
  EXPECT_EQ(w.topViewController(), b);
  EXPECT_EQ(log, (Log{"B:load", "B:willAppear", "A:willDisappear", "B:didAppear", "A:didDisappear"}));
  log.clear();
  b->dismissViewControllerAnimated(true, [&] { ++dismissed; });
  advance(300);
  settle();
  EXPECT_EQ(dismissed, 1);
  EXPECT_EQ(log, (Log{"B:willDisappear", "A:willAppear", "B:didDisappear", "A:didAppear"}));
  EXPECT_EQ(a->presentedViewController(), nullptr);
  EXPECT_TRUE(b.isNull());
}

namespace {
class RefuseThird : public QObject, public TabBarControllerDelegate {
 public:
  bool tabBarControllerShouldSelectViewController(TabBarController* t, ViewController* vc) override {
    return t->viewControllers().at(2) != vc;
  }
  void tabBarControllerDidSelectViewController(TabBarController*, ViewController*) override { ++selections; }
  int selections = 0;
};
}  // namespace

TEST_F(ControllersTest, TabBarSelectsBadgesAndHidesUnderPushedScreens) {
  Window w;
  auto* tabs = new TabBarController;
  auto* a = new Probe(&log, "A");
  auto* nav = new NavigationController(a);
  nav->tabBarItem()->setTitle("设备");
  auto* b = new Probe(&log, "B");
  auto* c = new Probe(&log, "C");
  tabs->setViewControllers({nav, b, c});
  w.setRootViewController(tabs);
  RefuseThird delegate;
  tabs->setDelegate(&delegate);
  w.show();
  EXPECT_EQ(tabs->selectedIndex(), 0);
  EXPECT_TRUE(a->isVisible());
  b->tabBarItem()->setBadgeValue("3");
  log.clear();
  tap(tabs->tabBar()->findChild<QWidget*>("tabBarItem1"));
  EXPECT_EQ(tabs->selectedIndex(), 1);
  EXPECT_EQ(log, (Log{"A:willDisappear", "B:load", "B:willAppear", "A:didDisappear", "B:didAppear"}));
  tap(tabs->tabBar()->findChild<QWidget*>("tabBarItem2"));
  EXPECT_EQ(tabs->selectedIndex(), 1);
  EXPECT_EQ(delegate.selections, 1);
  // Tab B is a bare white page without a navigation bar: as a screen of the application does, it
  // has the status bar drawn in the style that reads on white.
  Application::sharedApplication().setStatusBarStyle(StatusBarStyleDefault);
  screenshot(&w, "tab_bar_badge");
  Application::sharedApplication().setStatusBarStyle(StatusBarStyleLightContent);

  tabs->setSelectedIndex(0);
  auto* detail = new Probe(&log, "Detail");
  detail->setHidesBottomBarWhenPushed(true);
  nav->pushViewController(detail, false);
  EXPECT_TRUE(tabs->isTabBarHidden());
  EXPECT_EQ(detail->view()->height(), 667 - 64);
  nav->popViewControllerAnimated(false);
  EXPECT_FALSE(tabs->isTabBarHidden());
  EXPECT_EQ(a->view()->height(), 667 - 64 - 49);
}
