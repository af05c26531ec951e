// The kit's backdrop (platform/ui/backdrop.h), the screenshots' check that a backdrop covers
// the whole window (support/backdrops.h) and the one that pop-ups lie below the status bar
// (support/status_strip.h).
#include <QPointer>

#include "platform/ui/application.h"
#include "platform/ui/backdrop.h"
#include "platform/ui/controls.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/tip_room.h"
#include "platform/ui/window.h"
#include "support/backdrops.h"
#include "support/status_strip.h"
#include "support/ui_test.h"

using namespace lintel::platform;
using lintel::testing::backdropsCoverTheWindow;
using lintel::testing::popUpsLieBelowTheStatusBar;
using lintel::testing::tipsLieBetweenTheBars;
using lintel::testing::UiTest;

namespace {

class BackdropTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window = std::make_unique<Window>();
    window->resize(375, 667);
    window->makeKeyAndVisible();
    // A view that holds part of the window, as a call's upper panel does above its talk bar.
    part = new View;
    part->setObjectName(QStringLiteral("upperPart"));
    part->setBackgroundColor(Qt::white);
    part->setGeometry(0, 20, 375, 577);
    window->addSubview(part);
    settle();
  }
  void TearDown() override {
    window.reset();
    UiTest::TearDown();
  }
  std::unique_ptr<Window> window;
  View* part = nullptr;
};

// Asked for by a view that holds only part of the window, the backdrop covers the whole window
// above that view, at every size the window takes, and tells where the view lies in it.
TEST_F(BackdropTest, CoversTheWholeWindowWhateverViewAsksForIt) {
  auto* back = new Backdrop(part);
  int followed = 0;
  QObject::connect(back, &Backdrop::followed, [&] { ++followed; });
  EXPECT_EQ(back->parentWidget(), window.get());
  EXPECT_EQ(back->geometry(), window->rect());
  EXPECT_EQ(back->placeOf(part), QRect(0, 20, 375, 577));
  QWidget* under = window->childAt(10, 640);  // below the part: the window's foot
  EXPECT_EQ(under, back);
  for (QSize size : {QSize(1280, 400), QSize(568, 320), QSize(1280, 1024)}) {
    part->setGeometry(0, 20, size.width(), size.height() - 90);
    window->resize(size);
    settle();
    EXPECT_EQ(back->geometry(), window->rect());
    EXPECT_EQ(back->placeOf(part), QRect(0, 20, size.width(), size.height() - 90));
  }
  EXPECT_EQ(followed, 3);
  EXPECT_TRUE(backdropsCoverTheWindow(window.get(), QStringLiteral("backdrop")));
}

// The check fails a backdrop over part of the window and lets pass what is none: a dark box
// with its own text, a shade over a small part, a backdrop over all of it.
TEST_F(BackdropTest, TheCheckFailsABackdropThatLeavesPartOfTheWindowBright) {
  const struct {
    const char* what;
    QRect frame;
    QColor ground;
    bool withText;
    bool passes;
  } cases[] = {
      {"over the whole window", {0, 0, 375, 667}, Backdrop::dimmed(), false, true},
      {"down to a talk bar 70 high", {0, 0, 375, 597}, Backdrop::dimmed(), false, false},
      {"below the status bar", {0, 20, 375, 647}, Backdrop::dimmed(), false, false},
      {"a shade over a picture", {20, 100, 150, 120}, Backdrop::dimmed(), false, true},
      {"a dark box holding its text", {0, 0, 375, 597}, QColor(0, 0, 0, 160), true, true},
      {"a light ground", {0, 0, 375, 597}, QColor(255, 255, 255, 102), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QPointer<View> v = new View;
    v->setBackgroundColor(c.ground);
    v->setGeometry(c.frame);
    if (c.withText) {
      auto* l = new Label(QStringLiteral("Door opened"), v);
      l->setTextColor(Qt::white);
      l->setGeometry(10, 10, 200, 30);
    }
    window->addSubview(v);
    settle();
    const ::testing::AssertionResult r = backdropsCoverTheWindow(window.get(), QString::fromLatin1(c.what));
    EXPECT_EQ(bool(r), c.passes) << r.message();
    delete v;
  }
}

// The check fails a pop-up, a keypad or a panel that reaches into the status bar's strip, on a
// backdrop, held by the window or by a view without a ground, and anything laid over the status
// bar but its tip; a sheet as large as the window passes below the status bar where the bar reads
// on it (a white list with the dark bar, a dark picture with the light one), as a screen's own
// views do, and fails where it hides the bar's clock.
TEST_F(BackdropTest, TheCheckFailsAPopUpOverTheStatusBar) {
  enum Holder {
    OnABackdrop,
    OnTheWindow,
    AboveTheStatusBar,
    InAGroundlessView,
    ASheetWithoutAGround,
    OnABackdropInAScreen,
    InAScreen,
    OnABackdropAboveTheStatusBar
  };
  const struct {
    const char* what;
    Holder holder;
    QRect frame;
    bool passes;
    QColor ground = Qt::white;
    lintel::platform::StatusBarStyle style = lintel::platform::StatusBarStyleDefault;
  } cases[] = {
      {"a keypad on a backdrop, at the status bar's foot", OnABackdrop, {0, 20, 375, 312}, true},
      {"a keypad on a backdrop, its top at 13", OnABackdrop, {0, 13, 375, 312}, false},
      {"a keypad on a backdrop, its top at 0", OnABackdrop, {34, 0, 300, 250}, false},
      {"a pop-up the window holds, one point into the bar", OnTheWindow, {20, 19, 335, 200}, false},
      {"a pop-up the window holds, below the bar", OnTheWindow, {20, 20, 335, 200}, true},
      {"the tip above the status bar", AboveTheStatusBar, {0, 0, 375, 20}, true},
      {"a sheet as large as the window", OnTheWindow, {}, true},
      {"a panel in a view without a ground", InAGroundlessView, {0, 5, 375, 170}, false},
      {"a sheet without a ground as large as the window, its picture", ASheetWithoutAGround, {}, true},
      {"a panel on a backdrop in a screen", OnABackdropInAScreen, {0, 0, 375, 170}, false},
      {"a screen's own bar", InAScreen, {0, 0, 375, 64}, true},
      {"a white sheet as large as the window under the light bar", OnTheWindow, {}, false, Qt::white,
       StatusBarStyleLightContent},
      {"a dark sheet as large as the window under the light bar", OnTheWindow, {}, true, QColor(0x22, 0x22, 0x22),
       StatusBarStyleLightContent},
      {"a dark sheet as large as the window under the dark bar", OnTheWindow, {}, false, QColor(0x22, 0x22, 0x22)},
      {"a sheet as large as the window over the status bar", AboveTheStatusBar, {}, false},
      {"a list over the status bar, below its top", AboveTheStatusBar, {0, 10, 375, 300}, false},
      {"a backdrop over the status bar, a pop-up on it below the strip", OnABackdropAboveTheStatusBar,
       {20, 20, 335, 200}, true},
      {"a backdrop over the status bar, a pop-up on it in the strip", OnABackdropAboveTheStatusBar,
       {20, 8, 335, 200}, false},
  };
  auto* screen = new ViewController;
  window->setRootViewController(screen);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Application::sharedApplication().setStatusBarStyle(c.style, false);
    QPointer<View> holder = new View;
    holder->setGeometry(c.holder == InAGroundlessView ? QRect(0, 0, 375, 300) : window->rect());
    if (c.holder == OnABackdrop || c.holder == OnABackdropInAScreen || c.holder == OnABackdropAboveTheStatusBar)
      holder->setBackgroundColor(Backdrop::dimmed());
    auto* popUp = new View(c.holder == OnTheWindow || c.holder == AboveTheStatusBar ? nullptr : holder.data());
    popUp->setObjectName(QStringLiteral("popUp"));
    popUp->setBackgroundColor(c.ground);
    // (none: the window's whole; 375 wide: the window's width, whichever phone size it has)
    QRect frame = c.frame.isEmpty() ? window->rect() : c.frame;
    if (frame.width() == 375) frame.setWidth(window->width());
    popUp->setGeometry(frame);
    QPointer<QWidget> added = popUp->parentWidget() ? static_cast<QWidget*>(holder) : popUp;
    if (c.holder == AboveTheStatusBar || c.holder == OnABackdropAboveTheStatusBar) {
      window->addSubviewAboveStatusBar(added);
      if (added != holder) delete holder;
    } else if (c.holder == OnABackdropInAScreen || c.holder == InAScreen) {
      holder->setParent(screen->view());
      holder->show();
    } else {
      window->addSubview(added);
      if (added != holder) delete holder;
    }
    settle();
    const ::testing::AssertionResult r = popUpsLieBelowTheStatusBar(window.get(), QString::fromLatin1(c.what));
    EXPECT_EQ(bool(r), c.passes) << r.message();
    if (!c.passes) {
      EXPECT_NE(std::string(r.message()).find("popUp "), std::string::npos) << r.message();
    }
    delete added;
  }
  Application::sharedApplication().setStatusBarStyle(StatusBarStyleDefault, false);
}

// A view the window holds that raises itself over the other pop-ups, or that takes the window
// as its parent by itself, stays below the status bar; only a tip put above the status bar lies
// over it.
TEST_F(BackdropTest, TheStatusBarStaysOverAViewThatRaisesItself) {
  Application::sharedApplication().setStatusBarStyle(StatusBarStyleDefault, false);  // (dark on the white sheet)
  auto* sheet = new View;
  sheet->setBackgroundColor(Qt::white);
  sheet->setGeometry(window->rect());
  window->addSubview(sheet);
  auto* tip = new View;
  tip->setGeometry(0, 0, 375, 20);
  window->addSubviewAboveStatusBar(tip);
  sheet->raise();
  auto* late = new View(window.get());
  late->setBackgroundColor(Qt::white);
  late->setGeometry(0, 20, 375, 300);
  late->show();
  settle();
  const QObjectList& layers = window->children();
  const qsizetype bar = layers.indexOf(window->statusBar());
  EXPECT_GT(bar, layers.indexOf(sheet));
  EXPECT_GT(bar, layers.indexOf(late));
  EXPECT_GT(layers.indexOf(tip), bar);
  EXPECT_TRUE(window->liesAboveStatusBar(tip));
  EXPECT_FALSE(window->liesAboveStatusBar(sheet));
  EXPECT_TRUE(popUpsLieBelowTheStatusBar(window.get(), QStringLiteral("raised")));
  delete late;
  delete sheet;
  delete tip;
}

// The check fails a tip, a toast or a loading tip (a box marked as one) that reaches under its
// screen's navigation bar or tab bar, into the status strip or past the window's edge, and lets
// pass one inside the room between the bars, one that has faded out, and a box that is no tip.
TEST_F(BackdropTest, TheCheckFailsATipOutsideTheRoomBetweenTheBars) {
  // A tab bar controller holding a navigation controller: its screen's view lies between the
  // bars (64 to 618 in the window).
  auto* tabs = new TabBarController;
  auto* nav = new NavigationController;
  auto* screen = new ViewController;
  nav->setViewControllers({screen});
  tabs->setViewControllers({nav});
  window->setRootViewController(tabs);
  settle();
  ASSERT_EQ(screen->view()->mapTo(window.get(), QPoint(0, 0)), QPoint(0, 64));
  ASSERT_EQ(screen->view()->height(), 667 - 64 - 49);
  enum Holder { InTheScreen, OnTheWindow };
  const struct {
    const char* what;
    Holder holder;
    QRect frame;  // in the holder
    bool tip;
    double alpha;
    bool passes;
    const char* says;
  } cases[] = {
      {"in the room", InTheScreen, {100, 200, 180, 60}, true, 1, true, ""},
      {"at the room's foot", InTheScreen, {100, 494, 180, 60}, true, 1, true, ""},
      {"13 points under the tab bar", InTheScreen, {100, 507, 180, 60}, true, 1, false, "13 points under the tab bar"},
      {"under the navigation bar, held by the window", OnTheWindow, {100, 40, 180, 60}, true, 1, false,
       "points under the navigation bar"},
      {"in the room, held by the window", OnTheWindow, {100, 300, 180, 60}, true, 1, true, ""},
      {"past the window's right edge", OnTheWindow, {300, 300, 180, 60}, true, 1, false, "past the window's edge"},
      {"in the status strip", OnTheWindow, {100, 10, 180, 40}, true, 1, false, "into the status strip"},
      {"faded out under the tab bar", InTheScreen, {100, 540, 180, 60}, true, 0, true, ""},
      {"a box that is no tip under the tab bar", InTheScreen, {100, 540, 180, 60}, false, 1, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto* box = new View(c.holder == InTheScreen ? screen->view() : nullptr);
    box->setObjectName(QStringLiteral("tipBox"));
    box->setBackgroundColor(QColor(0, 0, 0, 230));
    box->setGeometry(c.frame);
    if (c.tip) markAsTip(box);
    if (c.holder == OnTheWindow) window->addSubview(box);
    box->show();
    if (c.alpha < 1) setAlpha(box, c.alpha);
    settle();
    const ::testing::AssertionResult r = tipsLieBetweenTheBars(window.get(), QString::fromLatin1(c.what));
    EXPECT_EQ(bool(r), c.passes) << r.message();
    if (!c.passes) {
      EXPECT_NE(std::string(r.message()).find(c.says), std::string::npos) << r.message();
    }
    delete box;
  }
}

}  // namespace
