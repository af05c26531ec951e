// Support for screen tests: a fixture that runs the main queue on a ManualLoop (virtual
// time) with the kit reset, and helpers to press widgets like a person and to keep
// screenshots in the build tree (LINTEL_SCREENSHOT_DIR) for a look. Every screenshot is
// also checked for legibility (support/legibility.h), with or without a screenshot folder,
// at rest and with its buttons held, for the shape of its pictures (support/picture_shapes.h),
// for its lists and bar buttons (support/list_checks.h), for backdrops that leave part of the
// window bright (support/backdrops.h), for alerts whose buttons are out of reach
// (support/alert_reach.h), for drop-down lists beside their fields (support/drop_downs.h) and
// for drawn parts that overlap, buttons that touch and texts or controls on the window's edge
// (support/drawn_parts.h).
//
// The legibility pass: with LINTEL_LEGIBILITY_ONLY=1 (and LINTEL_LANG=en, registered by
// tests/CMakeLists.txt for every program that takes screenshots), the program runs its tests
// for their screens only: the tests' own expectations, written for the Chinese table, are
// counted but not reported, every legibility failure is, and the last line says
// "legibility: all N pictures legible" when none failed.
// The other window size: with LINTEL_OTHER_PHONE_SIZE=1 (also registered by tests/CMakeLists.txt,
// for a second legibility pass of every screen program in each language), every phone-shaped
// window a test opens takes the other phone's size: 320 x 568 becomes 375 x 667 and back, and
// the landscape sizes likewise (568 x 320 and 667 x 375). The window changes size before its
// first screen is laid out in it, so every picture of the program is also taken at the other
// width.
// Opened at one size, shown at another: with LINTEL_OPENED_ELSEWHERE=1 (registered by
// tests/CMakeLists.txt as <program>.opened_elsewhere, run with --gtest_repeat=2), every
// phone-shaped window is opened at another size than the test gives it, as OtherPhoneSize
// gives its own (the window has that size before its first screen is laid out in it), and
// every picture is checked at other sizes (ResizedForPicture below). The first iteration opens
// at the phone's size, 375 x 667 (667 x 375 where the test gives a wide window), and checks
// after a narrowing to 320 x 568, a turn to a small wide window (568 x 320) and to 667 x 375,
// a maximise to a desktop of 1280 x 1024 and two tall windows, 375 x 900 and 320 x 900
// (LINTEL_TALL_SIZES=0 leaves these two out, to time what they cost), each from the opened
// size (the narrowing turned across and back first, as the
// resize pass below turns it, so that this pass does that one's work in the same process); the
// second opens maximised and checks after a restore to 375 x 667. The first then changes the
// window's height alone (FramesAtSize below; LINTEL_HEIGHT_STEP=0 leaves it out, to time what
// it costs). LINTEL_OPENED_ELSEWHERE=phone or =maximised runs one of them in every
// iteration.
// Covered: in the first iteration of that pass, a picture whose window shows a screen pushed or
// presented over another also checks the screen beneath (CoveredScreen below): the window is
// narrowed to 320 x 568, turned to 667 x 375, maximised to 1280 x 1024 and made 568 x 320 while
// the screen on top stays, and after each the user goes Back (the screen beneath comes into view
// as on a pop or a dismiss, laid out as the kit left it) and the window is checked; then the
// screen on top comes back and the window takes its size again. Each screen class is checked so
// once per program. LINTEL_COVERED_STEP=0 leaves the step out (to time what it costs).
// Define LINTEL_UI_TEST_MAIN in one file of a test program to get a main() that starts a
// QApplication on the offscreen platform.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariant>
#include <QDir>
#include <QSaveFile>
#include <QTest>
#include <QWindow>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/manual_loop.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/table_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "platform/strings.h"
#include "support/alert_reach.h"
#include "support/backdrops.h"
#include "support/drawn_parts.h"
#include "support/drop_downs.h"
#include "support/legibility.h"
#include "support/list_checks.h"
#include "support/picture_shapes.h"
#include "support/status_strip.h"

// Readable geometry in test failures.
inline void PrintTo(const QRect& r, std::ostream* os) {
  *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}
inline void PrintTo(const QSize& s, std::ostream* os) { *os << "QSize(" << s.width() << ", " << s.height() << ")"; }
inline void PrintTo(const QPoint& p, std::ostream* os) { *os << "QPoint(" << p.x() << ", " << p.y() << ")"; }
inline void PrintTo(const QPointF& p, std::ostream* os) { *os << "QPointF(" << p.x() << ", " << p.y() << ")"; }
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace lintel::testing {

namespace detail {
inline void installOtherPhoneSize();
}

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    detail::installOtherPhoneSize();
    loop.install();
    platform::resetAnimations();
    platform::setAnimationSpeed(1.0);
    platform::Application::sharedApplication().resetForTests();
  }
  void TearDown() override {
    platform::resetAnimations();
    // Deferred deletions of the test's widgets happen now, while the loop still lives.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::Application::sharedApplication().resetForTests();
  }
  // Runs what is due now, deferred deletions included.
  void settle() {
    loop.runUntilIdle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void advance(int ms) {
    loop.advance(platform::Millis(ms));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // A long press on `w` through the window: held for `ms` of virtual time, then released.
  void longPress(QWidget* w, int ms = 1000, QPoint pos = QPoint());

  platform::ManualLoop loop;
};

// Mouse events on the window, as the platform delivers them (grabs, hidden widgets and
// widgets on top behave as for a person). `pos` is in `w`'s coordinates (its middle when null).
// The window must be shown: a widget that is not on screen cannot be touched.
inline QWindow* windowOf(QWidget* w) {
  QWidget* top = w ? w->window() : nullptr;
  QWindow* handle = top ? top->windowHandle() : nullptr;
  EXPECT_TRUE(handle && top->isVisible()) << "pressed a widget that is not in a shown window";
  return handle;
}
inline QPoint windowPoint(QWidget* w, QPoint pos = QPoint()) {
  return w->mapTo(w->window(), pos.isNull() ? w->rect().center() : pos);
}
inline void windowPress(QWidget* w, QPoint pos = QPoint()) {
  if (QWindow* win = windowOf(w)) QTest::mousePress(win, Qt::LeftButton, {}, windowPoint(w, pos));
}
inline void windowMove(QWidget* w, QPoint pos) {
  if (QWindow* win = windowOf(w)) QTest::mouseMove(win, windowPoint(w, pos));
}
inline void windowRelease(QWidget* w, QPoint pos = QPoint()) {
  if (QWindow* win = windowOf(w)) QTest::mouseRelease(win, Qt::LeftButton, {}, windowPoint(w, pos));
}
// A press and release at one point of the window. What the press does may take `w` away
// (a backdrop that closes on a touch): the release still lands where the finger is.
inline void windowClick(QWidget* w, QPoint pos = QPoint()) {
  QPointer<QWindow> win = windowOf(w);
  if (!win) return;
  const QPoint at = windowPoint(w, pos);
  QTest::mousePress(win, Qt::LeftButton, {}, at);
  if (win) QTest::mouseRelease(win, Qt::LeftButton, {}, at);
}
// Two clicks at one place within the double-click interval (the second press arrives as
// the platform's double click).
inline void windowDoubleClick(QWidget* w, QPoint pos = QPoint()) {
  if (QWindow* win = windowOf(w)) QTest::mouseDClick(win, Qt::LeftButton, {}, windowPoint(w, pos));
}

// A tap in the middle of `w` (or at `pos` in its coordinates), through the window: whatever
// lies on top at that point gets it, as for a finger.
inline void tap(QWidget* w, QPoint pos = QPoint()) {
  ASSERT_NE(w, nullptr);
  windowClick(w, pos);
}

// A swipe from `from` to `to` (`w`'s coordinates) through the window, in a few moves. The
// points are fixed in the window when the finger lands.
inline void swipe(QWidget* w, QPoint from, QPoint to) {
  ASSERT_NE(w, nullptr);
  QPointer<QWindow> win = windowOf(w);
  if (!win) return;
  const QPoint a = windowPoint(w, from), b = windowPoint(w, to);
  QTest::mousePress(win, Qt::LeftButton, {}, a);
  for (int i = 1; i <= 4 && win; ++i) QTest::mouseMove(win, a + (b - a) * i / 4);
  if (win) QTest::mouseRelease(win, Qt::LeftButton, {}, b);
}

inline void UiTest::longPress(QWidget* w, int ms, QPoint pos) {
  ASSERT_NE(w, nullptr);
  QPointer<QWindow> win = windowOf(w);
  if (!win) return;
  const QPoint at = windowPoint(w, pos);
  QTest::mousePress(win, Qt::LeftButton, {}, at);
  advance(ms);
  if (win) QTest::mouseRelease(win, Qt::LeftButton, {}, at);
  settle();
}

// The contrast ratio of two colours (1 to 21; 4.5 and above reads well as small text).
inline double contrastRatio(QColor a, QColor b) {
  auto luminance = [](QColor c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    c = c.toRgb();
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace detail {

inline bool otherPhoneSize() {
  const char* v = std::getenv("LINTEL_OTHER_PHONE_SIZE");
  return v && *v && std::string(v) != "0";
}

// The other phone's size for a phone-shaped window size (the size itself for any other).
inline QSize otherPhoneSizeOf(QSize s) {
  static const std::pair<QSize, QSize> pairs[] = {{{320, 568}, {375, 667}}, {{568, 320}, {667, 375}}};
  for (const auto& [a, b] : pairs) {
    if (s == a) return b;
    if (s == b) return a;
  }
  return s;
}

// The "opened elsewhere" pass (see the top of this file): the size a phone-shaped window is
// opened at, and the sizes each picture is checked at.
inline const char* openedElsewhereMode() {
  const char* v = std::getenv("LINTEL_OPENED_ELSEWHERE");
  return v && *v && std::string(v) != "0" ? v : nullptr;
}
inline bool openedElsewhere() { return openedElsewhereMode() != nullptr; }
inline constexpr QSize kDesktopSize(1280, 1024);
// 0: opened at the phone's size; 1: opened maximised. Set at the start of each iteration.
inline int& openedVariant() {
  static int variant = 0;
  return variant;
}
inline void chooseOpenedVariant(int iteration) {
  const char* mode = openedElsewhereMode();
  if (!mode) return;
  const std::string m(mode);
  openedVariant() = m == "phone" ? 0 : m == "maximised" ? 1 : iteration % 2;
}
inline bool phoneShaped(QSize s) {
  for (QSize p : {QSize(320, 568), QSize(375, 667), QSize(568, 320), QSize(667, 375)})
    if (s == p) return true;
  return false;
}
// The size a window the test gives `s` is opened at in this iteration (`s` for a window that
// is not phone-shaped: a fixture's own).
inline QSize openedSizeOf(QSize s) {
  if (!phoneShaped(s)) return s;
  if (openedVariant() == 1) return kDesktopSize;
  return s.width() > s.height() ? QSize(667, 375) : QSize(375, 667);
}
inline bool longNamesRun() {
  const char* v = std::getenv("LINTEL_LONG_NAMES");
  return v && *v && std::string(v) != "0";
}
// The sizes a picture of a window opened at `opened` is checked at (none for another window).
inline std::vector<QSize> checkedSizesOf(QSize opened) {
  if (openedVariant() == 1) return opened == kDesktopSize ? std::vector<QSize>{{375, 667}} : std::vector<QSize>{};
  // The long-names pass reads its names at the narrowest size and then maximised, the two
  // widths a name is cut or a word shrunk at and then kept at (every size would cost it three
  // times as long).
  const char* longNames = std::getenv("LINTEL_LONG_NAMES");
  if (longNames && *longNames && std::string(longNames) != "0") {
    if (opened == QSize(375, 667)) return {{320, 568}, kDesktopSize};
    if (opened == QSize(667, 375)) return {{568, 320}, kDesktopSize};
    return {};
  }
  std::vector<QSize> sizes;
  if (opened == QSize(375, 667)) sizes = {{320, 568}, {568, 320}, {667, 375}, kDesktopSize};
  if (opened == QSize(667, 375)) sizes = {{568, 320}, {375, 667}, kDesktopSize};
  // And tall: a panel that grows with the window's height alone meets its neighbours there.
  const char* tall = std::getenv("LINTEL_TALL_SIZES");
  if (!sizes.empty() && !(tall && std::string(tall) == "0")) sizes.insert(sizes.end(), {{375, 900}, {320, 900}});
  return sizes;
}
// The resizes of the checks themselves are the check's, not the test's: left as they are.
inline bool& checkResizing() {
  static bool on = false;
  return on;
}

// Gives every phone-shaped top-level window the other phone's size (or, in the "opened
// elsewhere" pass, the size it is opened at) as soon as it is seen: when it gets a child (for
// the kit's window: its first screen), when it shows and when a test resizes it.
class OtherPhoneSize : public QObject {
 public:
  static void install() {
    static OtherPhoneSize* filter = nullptr;
    if (filter || !qApp || !(otherPhoneSize() || openedElsewhere())) return;
    filter = new OtherPhoneSize;
    qApp->installEventFilter(filter);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    const auto type = e->type();
    if ((type != QEvent::Resize && type != QEvent::ChildAdded && type != QEvent::Show) || !o->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(o);
    if (!w->isWindow() || (w->windowType() != Qt::Window && w->windowType() != Qt::Widget)) return false;
    // The kit's window makes its own views at its start size: its first screen is what counts.
    if (auto* kit = qobject_cast<platform::Window*>(w); kit && type == QEvent::ChildAdded && !kit->rootViewController())
      return false;
    if (checkResizing()) return false;
    const QSize now = type == QEvent::Resize ? static_cast<QResizeEvent*>(e)->size() : w->size();
    const QVariant given = w->property(kGiven);
    if (given.isValid() && given.toSize() == now) return false;
    const QSize to = openedElsewhere() ? openedSizeOf(now) : otherPhoneSizeOf(now);
    if (to == now) return false;
    w->setProperty(kGiven, to);
    w->resize(to);
    // The resize event of the size the test asked for is stale now: the window has had its own.
    return type == QEvent::Resize;
  }

 private:
  static constexpr const char* kGiven = "lintelOtherPhoneSize";
};

inline void installOtherPhoneSize() { OtherPhoneSize::install(); }

inline bool legibilityOnly() {
  const char* v = std::getenv("LINTEL_LEGIBILITY_ONLY");
  return v && *v && std::string(v) != "0";
}
inline constexpr const char* kNotLegible = "is not legible";

// Counts the pictures checked and, in the legibility pass, reports legibility failures only.
class LegibilityListener : public ::testing::EmptyTestEventListener {
 public:
  static LegibilityListener& instance() {
    static LegibilityListener* l = new LegibilityListener;
    return *l;
  }
  void checked(bool ok) {
    ++pictures_;
    if (!ok) ++failures_;
  }
  // GoogleTest's printer, which this one replaces, tells the shuffled order's seed: so does
  // this one, so that a failing order can be replayed (GTEST_RANDOM_SEED=<seed>).
  void OnTestIterationStart(const ::testing::UnitTest& unit, int iteration) override {
    chooseOpenedVariant(iteration);
    if (openedElsewhere()) {
      std::printf("legibility: opened %s, shown at other sizes\n",
                  openedVariant() == 1 ? "maximised (1280 x 1024)" : "at 375 x 667 (667 x 375 wide)");
      std::fflush(stdout);
    }
    if (GTEST_FLAG_GET(shuffle)) {
      std::printf("legibility: cases in a shuffled order, random seed %d\n", unit.random_seed());
      std::fflush(stdout);
    }
  }
  void OnTestStart(const ::testing::TestInfo& test) override {
    // Every test starts in the language of the run (a test before it may have switched).
    if (const char* l = std::getenv("LINTEL_LANG"); l && *l) platform::setLanguage(l);
    OtherPhoneSize::install();
    current_ = std::string(test.test_suite_name()) + "." + test.name();
  }
  void OnTestPartResult(const ::testing::TestPartResult& r) override {
    if (!r.failed()) return;
    if (std::string(r.message()).find(kNotLegible) != std::string::npos) {
      std::printf("%s: %s\n", current_.c_str(), r.message());
    } else {
      ++other_;
    }
  }
  void OnTestProgramEnd(const ::testing::UnitTest&) override {
    const char* language = std::getenv("LINTEL_LANG");
    if (other_) std::printf("legibility: %d expectations of the tests themselves failed in %s (not counted here)\n", other_,
                            language ? language : "zh-Hans");
    if (failures_)
      std::printf("legibility: %d of %d pictures not legible\n", failures_.load(), pictures_.load());
    else
      std::printf("legibility: all %d pictures legible\n", pictures_.load());
    std::fflush(stdout);
  }

 private:
  std::atomic<int> pictures_{0}, failures_{0};
  int other_ = 0;
  std::string current_;
};

// In the legibility pass the listener replaces GoogleTest's own printer.
inline const bool kLegibilityListenerInstalled = [] {
  if (!legibilityOnly()) return false;
  auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
  delete listeners.Release(listeners.default_result_printer());
  listeners.Append(&LegibilityListener::instance());
  return true;
}();

}  // namespace detail

namespace detail {

// The resize pass: with LINTEL_RESIZE_PASS=1 (registered by tests/CMakeLists.txt, as
// <program>.legibility_resized), before a picture is checked its phone-shaped window is changed
// as a desktop user changes it while the screen shows: resized to the other phone's size and,
// where the screen on top turns, across to the other orientation and back. The picture is then
// checked at that size, for legibility and for controls left outside the window (a control cut
// by the window, or out of it where no scrolling brings it back); afterwards the window takes
// back the size the test gave it, so that the test goes on as written. In the "opened
// elsewhere" pass (top of this file) the same object takes the window to each size the picture
// is checked at in turn (next()), from the size it was opened at and back to it.
inline bool resizePass() {
  const char* v = std::getenv("LINTEL_RESIZE_PASS");
  return v && *v && std::string(v) != "0";
}

// Lists and grids that keep up with their window, and pages that scroll as a user scrolls them:
// the checks of the resize passes beside whole() (ResizedForPicture::upToDate()).
// - A grid (the kit's collection view) whose items leave a band beside them, in the room its
//   screen gives it, wider than one more item, while items wait on a later line: it was sized
//   for another window. The room is the grid's parent up to the nearest sibling beside it; a
//   band on each side (a centred grid) counts only by what one side has more than the other,
//   and a grid with fewer items than fit leaves its band by right. (A list's rows span it, and
//   a list narrower than its screen may be a drop-down under a field: lists are held to the
//   next rule instead.)
// - A page that scrolls up and down only with the wheel: its content is taller than it, no
//   scroll bar shows where it is, and a drag does not move it (a plain scroll view, not one of
//   the kit's lists, which follow a drag).
// - In the "opened elsewhere" pass, a grid or list shown at the size it was opened at in the
//   first iteration lays its items out as it did there (GridsAsOpened: the widths of a grid's
//   items, of a list's rows): one opened maximised and restored keeps no items sized for the
//   larger window, however they tile.
inline QRect roomBeside(const QWidget* w, const QWidget* window) {
  const QWidget* parent = w->parentWidget();
  if (!parent) return {};
  const QRect frame = w->geometry();
  const legibility::RoomBeside beside = legibility::roomBeside(w);
  const QPoint at = parent->mapTo(window, QPoint(0, 0));
  return QRect(at.x() + frame.left() - beside.left, at.y(), beside.left + frame.width() + beside.right, parent->height()) &
         window->rect();
}

// The band beside one line of items (window coordinates, `room` their room) that one more item
// of `width` would fit in, beyond the band on the other side; empty when none.
inline std::string bandBeside(int itemsLeft, int itemsRight, QRect room, double width, double spacing) {
  const int left = itemsLeft - room.left(), right = room.right() + 1 - itemsRight;
  if (right - left <= width + spacing && left - right <= width + spacing) return {};
  return "a band of " + std::to_string(std::max(left, right)) + " beside items " + std::to_string(int(std::lround(width))) +
         " wide (" + std::to_string(left) + " left of them, " + std::to_string(right) + " right, in " +
         std::to_string(room.width()) + ")";
}

inline void gridsKeepUp(QWidget* window, std::vector<std::string>& faults) {
  for (platform::CollectionView* g : window->findChildren<platform::CollectionView*>()) {
    if (!g->isVisible() || g->width() <= 0) continue;
    const QRect room = roomBeside(g, window);
    if (room.isEmpty()) continue;
    const QPoint origin = g->viewport()->mapTo(window, QPoint(0, 0)) - QPoint(g->horizontalScrollBar()->value(), 0);
    const double spacing = g->layout().minimumInteritemSpacing;
    for (int s = 0; s < g->numberOfSections(); ++s) {
      const int n = g->numberOfItemsInSection(s);
      // Lines of items, and whether a later line waits: only then would another item fit.
      for (int i = 0; i < n;) {
        const QRectF first = g->exactFrameForItemAtIndexPath(platform::IndexPath::forItem(i, s));
        double left = first.left(), right = first.right();
        int j = i + 1;
        for (; j < n; ++j) {
          const QRectF f = g->exactFrameForItemAtIndexPath(platform::IndexPath::forItem(j, s));
          if (f.top() >= first.bottom()) break;
          left = std::min(left, f.left());
          right = std::max(right, f.right());
        }
        if (j < n) {
          const double next = g->exactFrameForItemAtIndexPath(platform::IndexPath::forItem(j, s)).width();
          const std::string band =
              bandBeside(origin.x() + int(std::lround(left)), origin.x() + int(std::lround(right)), room, next, spacing);
          if (!band.empty()) {
            faults.push_back(legibility::describe(g, {}) + ": " + band + ", and item " + std::to_string(j) +
                             " on the next line: laid out for another window");
            break;
          }
        }
        i = j;
      }
    }
  }
}

// A grid's items stand apart: two neighbours of one line that touch (or overlap), or an item
// that touches the window's left or right edge, fail (tiles need a gap between them and a
// margin from the window's edges at every width).
inline void gridItemsApart(QWidget* window, std::vector<std::string>& faults) {
  for (platform::CollectionView* g : window->findChildren<platform::CollectionView*>()) {
    if (!g->isVisible() || g->width() <= 0) continue;
    const QPointF origin = g->viewport()->mapTo(window, QPoint(0, 0)) - QPoint(g->horizontalScrollBar()->value(), 0);
    for (int s = 0; s < g->numberOfSections(); ++s) {
      const int n = g->numberOfItemsInSection(s);
      std::string fault;
      for (int i = 0; i < n && fault.empty(); ++i) {
        const QRectF f = g->exactFrameForItemAtIndexPath(platform::IndexPath::forItem(i, s)).translated(origin);
        if (f.left() < 1 || f.right() > window->width() - 1)
          fault = "item " + std::to_string(i) + " touches the window's " + (f.left() < 1 ? "left" : "right") + " edge";
        if (i + 1 >= n || !fault.empty()) continue;
        const QRectF next = g->exactFrameForItemAtIndexPath(platform::IndexPath::forItem(i + 1, s)).translated(origin);
        if (next.top() < f.bottom() && next.left() < f.right() + 1)
          fault = "items " + std::to_string(i) + " and " + std::to_string(i + 1) + " touch";
      }
      if (!fault.empty()) faults.push_back(legibility::describe(g, {}) + ": " + fault + " (section " + std::to_string(s) + ")");
    }
  }
}

inline void pagesScrollAsTheyShow(QWidget* window, std::vector<std::string>& faults) {
  for (QAbstractScrollArea* a : window->findChildren<QAbstractScrollArea*>()) {
    if (!a->isVisible() || qobject_cast<platform::CollectionView*>(a) || qobject_cast<platform::TableView*>(a) ||
        !qobject_cast<QScrollArea*>(a))
      continue;
    const QScrollBar* v = a->verticalScrollBar();
    if (v->maximum() <= v->minimum() || v->isVisible()) continue;
    if ((QRect(a->mapTo(window, QPoint(0, 0)), a->size()) & window->rect()).isEmpty()) continue;
    if (legibility::covered(a, a->rect().center(), window)) continue;
    // The controls out of sight that only the wheel brings in.
    std::string hidden;
    for (QWidget* c : a->viewport()->findChildren<QWidget*>()) {
      const bool control = qobject_cast<QAbstractButton*>(c) || qobject_cast<QLineEdit*>(c) ||
                           qobject_cast<platform::Slider*>(c);
      if (!control || !c->isVisible() || c->width() <= 0 || c->height() <= 0) continue;
      // Out of sight up or down (what lies aside, a horizontal strip's bar brings in).
      const QRect at(c->mapTo(a->viewport(), QPoint(0, 0)), c->size());
      if (at.top() >= 0 && at.bottom() <= a->viewport()->rect().bottom()) continue;
      QString text;
      if (auto* b = qobject_cast<QAbstractButton*>(c)) text = b->text();
      hidden += (hidden.empty() ? "" : ", ") + legibility::describe(c, text);
    }
    // A few points under a horizontal strip's own bar hide nothing: no more than a slim bar's
    // width, with no control out of sight, is no page left unreachable.
    if (hidden.empty() && v->maximum() - v->minimum() <= 5) continue;
    faults.push_back(legibility::describe(a, {}) + " (" + std::to_string(a->width()) + " x " + std::to_string(a->height()) +
                     ", " + std::to_string(v->maximum() - v->minimum()) +
                     " more below or above): scrolls only with the wheel, no scroll bar shows and a drag does not move it" +
                     (hidden.empty() ? std::string() : "; out of sight: " + hidden));
  }
}

// The item widths of each grid of a picture as the first iteration of the "opened elsewhere"
// pass opened it (at the size the window was opened at, before the check resizes it), by
// picture, grid and window size.
class GridsAsOpened {
 public:
  static std::string key(const QString& picture, const QWidget* grid, QSize size) {
    std::string path;
    for (const QWidget* p = grid; p && !p->isWindow(); p = p->parentWidget())
      path = (p->objectName().isEmpty() ? p->metaObject()->className() : p->objectName().toStdString()) + "/" + path;
    return picture.toStdString() + ":" + path + "@" + std::to_string(size.width()) + "x" + std::to_string(size.height());
  }
  // The widths of a grid's items or a list's rows (none for another widget).
  static std::set<int> widthsOf(const QWidget* w) {
    std::set<int> out;
    if (auto* g = qobject_cast<const platform::CollectionView*>(w)) {
      for (int s = 0; s < g->numberOfSections(); ++s)
        for (int i = 0; i < g->numberOfItemsInSection(s); ++i)
          out.insert(int(std::lround(g->exactFrameForItemAtIndexPath(platform::IndexPath::forItem(i, s)).width())));
    } else if (auto* t = qobject_cast<const platform::TableView*>(w)) {
      for (const platform::TableViewCell* c : t->visibleCells()) out.insert(c->width());
    }
    return out;
  }
  static std::vector<QWidget*> listsOf(QWidget* window) {
    std::vector<QWidget*> out;
    for (QAbstractScrollArea* a : window->findChildren<QAbstractScrollArea*>())
      if (a->isVisible() && (qobject_cast<platform::CollectionView*>(a) || qobject_cast<platform::TableView*>(a)))
        out.push_back(a);
    return out;
  }
  static std::map<std::string, std::set<int>>& noted() {
    static std::map<std::string, std::set<int>> widths;
    return widths;
  }
  // Called with the window at the size it was opened at, in the first iteration only.
  static void note(QWidget* w, const QString& picture) {
    if (w && openedElsewhere() && openedVariant() == 0) record(w->window(), picture);
  }
  static void record(QWidget* window, const QString& picture) {
    for (QWidget* g : listsOf(window)) {
      const std::set<int> widths = widthsOf(g);
      if (widths.empty()) continue;
      noted()[key(picture, g, window->size())].insert(widths.begin(), widths.end());
    }
  }
  static void compare(QWidget* window, const QString& picture, std::vector<std::string>& faults) {
    for (QWidget* g : listsOf(window)) {
      auto it = noted().find(key(picture, g, window->size()));
      if (it == noted().end()) continue;
      for (int width : widthsOf(g)) {
        // Within a slim scroll bar's width of a width it had as opened: a list whose bar shows in
        // one run and not in the other lays its rows that much narrower, and is not out of date.
        constexpr int kSlack = 5;
        if (std::any_of(it->second.begin(), it->second.end(), [&](int w) { return std::abs(w - width) <= kSlack; }))
          continue;
        std::string was;
        for (int w : it->second) was += (was.empty() ? "" : ", ") + std::to_string(w);
        faults.push_back(legibility::describe(g, {}) + ": items " + std::to_string(width) + " wide where, opened at this size, it lays them " +
                         was + " wide: sized for another window");
        break;
      }
    }
  }
};

// A change of the height alone (the "opened elsewhere" pass's first iteration, after the
// picture's other sizes): the window is taken from 375 x 667 to 375 x 900 and from 1280 x 400
// to 1280 x 1024, and each view that shows must have the frame it takes when the window comes
// to that size with its width changed too (as opened afresh there): a view that lays out only
// when its width changes, or puts back a frame kept from an earlier size, differs. The window
// is also checked there as at the other sizes (whole(), upToDate()), without a second reading
// of its texts: the frames say whether anything moved.
class FramesAtSize {
 public:
  static FramesAtSize of(QWidget* window) {
    FramesAtSize f;
    for (QWidget* c : window->findChildren<QWidget*>()) {
      if (!c->isVisibleTo(window) || qobject_cast<QScrollBar*>(c)) continue;
      // What a scroll view holds is as tall as its content and scrolled where the user left it:
      // its own frame counts, and its rows and views inside.
      const QWidget* parent = c->parentWidget();
      if (auto* area = parent ? qobject_cast<QScrollArea*>(parent->parentWidget()) : nullptr; area && area->widget() == c)
        continue;
      f.frames_[c] = {c, c->geometry(), placeOf(c)};
    }
    return f;
  }
  // The views whose frames differ from `fresh`'s (a few, named).
  void differFrom(const FramesAtSize& fresh, const std::string& how, std::vector<std::string>& faults) const {
    int told = 0;
    for (const auto& [w, now] : frames_) {
      const auto it = fresh.frames_.find(w);
      // The same view in the same place (not one made since where a gone one was).
      if (it == fresh.frames_.end() || !it->second.view || !now.view || it->second.place != now.place) continue;
      const QRect a = now.frame, b = it->second.frame;
      if (std::abs(a.left() - b.left()) <= 1 && std::abs(a.top() - b.top()) <= 1 && std::abs(a.width() - b.width()) <= 1 &&
          std::abs(a.height() - b.height()) <= 1)
        continue;
      if (++told > 4) break;
      auto rect = [](QRect r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + " x " +
               std::to_string(r.height());
      };
      faults.push_back(legibility::describe(w, {}) + " at " + rect(a) + " after " + how + ", at " + rect(b) +
                       " when the window comes to that size with its width changed too: laid out for an earlier size");
    }
  }

 private:
  struct Frame {
    QPointer<const QWidget> view;
    QRect frame;
    std::string place;
  };
  // A row's views are compared with the same row's: a list filled again may hand a row's
  // widgets to another place.
  static std::string placeOf(const QWidget* w) {
    for (const QWidget* p = w; p; p = p->parentWidget()) {
      if (auto* cell = qobject_cast<const platform::TableViewCell*>(p)) {
        const auto* list = holder<platform::TableView>(cell);
        const auto ip = list ? list->indexPathForCell(cell) : std::nullopt;
        return ip ? std::to_string(ip->section) + "/" + std::to_string(ip->row) : "unlisted";
      }
      if (auto* cell = qobject_cast<const platform::CollectionViewCell*>(p)) {
        const auto* grid = holder<platform::CollectionView>(cell);
        const auto ip = grid ? grid->indexPathForCell(cell) : std::nullopt;
        return ip ? std::to_string(ip->section) + "/" + std::to_string(ip->item()) : "unlisted";
      }
    }
    return {};
  }
  template <class List>
  static const List* holder(const QWidget* cell) {
    for (const QWidget* p = cell->parentWidget(); p; p = p->parentWidget())
      if (auto* list = qobject_cast<const List*>(p)) return list;
    return nullptr;
  }
  std::map<const QWidget*, Frame> frames_;
};

class ResizedForPicture {
 public:
  explicit ResizedForPicture(QWidget* w) {
    if (!w) return;
    if (openedElsewhere()) {
      // The "opened elsewhere" pass: the first of the sizes this picture is checked at.
      QWidget* top = w->window();
      checks_ = checkedSizesOf(top->size());
      if (checks_.empty()) return;
      window_ = top;
      given_ = top->size();
      // The first size is reached as the resize pass reaches it: narrowed, turned and back.
      resizeTo(checks_.front());
      if (openedVariant() == 0) {
        resizeTo(checks_.front().transposed());
        resizeTo(checks_.front());
      }
      return;
    }
    if (!resizePass()) return;
    QWidget* top = w->window();
    const QSize given = top->size();
    const QSize other = otherPhoneSizeOf(given);
    if (other == given) return;
    window_ = top;
    given_ = given;
    resizeTo(other);
    if (turns()) {
      resizeTo(other.transposed());
      resizeTo(other);
    }
  }
  ~ResizedForPicture() {
    if (window_) resizeTo(given_);
  }
  ResizedForPicture(const ResizedForPicture&) = delete;
  ResizedForPicture& operator=(const ResizedForPicture&) = delete;

  // In the "opened elsewhere" pass: back to the opened size and on to the next size to check
  // at; false when every size has been checked.
  bool next() {
    if (!window_ || step_ + 1 >= checks_.size()) return false;
    resizeTo(given_);
    resizeTo(checks_[++step_]);
    return true;
  }
  // How the window came to the size it is checked at, for the failures of the check.
  std::string shownAs() const {
    if (!window_) return {};
    auto size = [](QSize s) { return std::to_string(s.width()) + " x " + std::to_string(s.height()); };
    if (checks_.empty()) return "resized from " + size(given_);
    return "opened at " + size(given_) + ", shown at " + size(checks_[step_]);
  }

  // The change of the height alone (FramesAtSize above), in the first iteration of the "opened
  // elsewhere" pass, after the picture's other sizes (the window is at the last of them). The
  // long-names pass leaves it out: the names are read at their widths.
  ::testing::AssertionResult heightAlone(const QString& name) {
    if (!window_ || checks_.empty() || openedVariant() != 0 || longNamesRun()) return ::testing::AssertionSuccess();
    if (const char* v = std::getenv("LINTEL_HEIGHT_STEP"); v && std::string(v) == "0") return ::testing::AssertionSuccess();
    std::vector<std::string> faults;
    auto size = [](QSize s) { return std::to_string(s.width()) + " x " + std::to_string(s.height()); };
    // Each size as opened there: reached with the width changed (the maximised one from the
    // opened size, as the last of the picture's sizes; 375 x 900 from the maximised one).
    if (window_->size() != kDesktopSize) {
      resizeTo(given_);
      resizeTo(kDesktopSize);
    }
    const FramesAtSize freshMaximised = FramesAtSize::of(window_);
    const bool upright = given_ == QSize(375, 667);
    FramesAtSize freshTall;
    if (upright) {
      resizeTo(QSize(375, 900));
      freshTall = FramesAtSize::of(window_);
    }
    // Then the height alone changes, from a size reached with the width changed: what was laid
    // out there must follow.
    auto change = [&](QSize from, QSize to, const FramesAtSize& fresh) {
      resizeTo(from);
      resizeTo(to);
      if (!window_) return;
      const std::string how = "the height alone changed from " + size(from) + " to " + size(to);
      FramesAtSize::of(window_).differFrom(fresh, how, faults);
      for (const auto& r : {whole(window_, name), upToDate(window_, name)})
        if (!r) faults.push_back(std::string(r.message()) + " (after " + how + ")");
    };
    change(QSize(1280, 400), kDesktopSize, freshMaximised);
    if (upright && window_) change(QSize(375, 667), QSize(375, 900), freshTall);
    if (faults.empty()) return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure();
    r << "screen \"" << name.toStdString() << "\" (" << platform::currentLanguage() << ") " << kNotLegible
      << " after a change of its window's height alone:";
    for (const auto& f : faults) r << "\n  " << f;
    return r;
  }

  // Every control of the window that the user sees lies whole inside it, or inside a scroll
  // view that lies whole inside it and brings the whole control into sight by scrolling (in
  // the directions it scrolls, within its range: legibility::reachable()).
  ::testing::AssertionResult whole(const QString& name) const {
    if (!window_) return ::testing::AssertionSuccess();
    return whole(window_, name);
  }
  static ::testing::AssertionResult whole(QWidget* window, const QString& name) {
    std::vector<std::string> faults;
    std::set<const QWidget*> told;
    const QRect area = window->rect();
    for (QWidget* c : window->findChildren<QWidget*>()) {
      const bool control = qobject_cast<QAbstractButton*>(c) || qobject_cast<QLineEdit*>(c) ||
                           qobject_cast<platform::Slider*>(c);
      if (!control || !c->isVisible() || c->width() <= 0 || c->height() <= 0) continue;
      const QWidget* target = c;
      const QAbstractScrollArea* scroll = nullptr;
      bool slid = false;
      for (const QWidget* p = c->parentWidget(); p && p != window; p = p->parentWidget()) {
        if ((scroll = legibility::scrollAreaOf(p))) {
          target = p;  // its scroll view must show whole
          break;
        }
        if (p->x() < 0 || p->y() < 0) slid = true;  // a page or a row slid aside
      }
      if (slid) continue;
      // A scroll view wholly outside the window is not on screen at all (a page before it slides in).
      if (scroll && (QRect(target->mapTo(window, QPoint(0, 0)), target->size()) & area).isEmpty()) continue;
      if (scroll) {
        // Scrolling brings it whole into sight, or it is cut (sticking out sideways from a view
        // that scrolls only up and down, or past the view's range).
        const QRect inView(c->mapTo(target, QPoint(0, 0)), c->size());
        const QRect reach = legibility::reachable(scroll);
        const QRect seen = inView & target->rect();
        if (!reach.contains(inView) &&
            !(!seen.isEmpty() && legibility::covered(c, c->mapFrom(target, seen.center()), window)))
          faults.push_back(legibility::describe(c, {}) + " at " + std::to_string(inView.x()) + "," +
                           std::to_string(inView.y()) + " " + std::to_string(inView.width()) + " x " +
                           std::to_string(inView.height()) + " in " + legibility::describe(scroll, {}) + " (" +
                           std::to_string(target->width()) + " x " + std::to_string(target->height()) +
                           ", scrolls to " + std::to_string(reach.x()) + "," + std::to_string(reach.y()) + " " +
                           std::to_string(reach.width()) + " x " + std::to_string(reach.height()) +
                           "): no scrolling brings it whole into sight");
      }
      // A scroll view inside another (a strip in a list's row): the outer one must bring the
      // inner one whole into sight, and it is the outer one that must show whole in the window.
      while (scroll) {
        const QAbstractScrollArea* outer = nullptr;
        const QWidget* outerView = nullptr;
        for (const QWidget* p = target->parentWidget(); p && p != window; p = p->parentWidget())
          if ((outer = legibility::scrollAreaOf(p))) {
            outerView = p;
            break;
          }
        if (!outer) break;
        const QRect inOuter(target->mapTo(outerView, QPoint(0, 0)), target->size());
        if (told.insert(target).second && !legibility::reachable(outer).contains(inOuter))
          faults.push_back(legibility::describe(target, QStringLiteral("(scroll view)")) + " at " +
                           std::to_string(inOuter.x()) + "," + std::to_string(inOuter.y()) + " in " +
                           legibility::describe(outer, {}) + ": no scrolling brings it whole into sight");
        target = outerView;
        scroll = outer;
      }
      if (!told.insert(target).second) continue;
      const QRect r(target->mapTo(window, QPoint(0, 0)), target->size());
      if (area.contains(r)) continue;
      const QRect seen = r & area;
      // Under a pop-up or a screen in front, the user does not reach it now; a scroll view wholly
      // outside is not on screen at all (a page before it slides in).
      if (!seen.isEmpty() && legibility::covered(target, target->mapFrom(window, seen.center()), window)) continue;
      if (seen.isEmpty() && target != c) continue;
      faults.push_back(legibility::describe(target, target == c ? QString() : QStringLiteral("(scroll view)")) + " at " +
                       std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + " x " +
                       std::to_string(r.height()) +
                       (seen.isEmpty() ? ": lies wholly outside the window" : ": is cut by the window"));
    }
    if (faults.empty()) return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure();
    r << "screen \"" << name.toStdString() << "\" (" << platform::currentLanguage() << ") " << kNotLegible
      << " in a window resized to " << area.width() << " x " << area.height() << ":";
    for (const auto& f : faults) r << "\n  " << f;
    return r;
  }

  // The lists, grids and pages of the window keep up with it (the block above this class).
  ::testing::AssertionResult upToDate(const QString& name) const {
    if (!window_) return ::testing::AssertionSuccess();
    return upToDate(window_, name);
  }
  static ::testing::AssertionResult upToDate(QWidget* window, const QString& name) {
    std::vector<std::string> faults;
    gridsKeepUp(window, faults);
    gridItemsApart(window, faults);
    pagesScrollAsTheyShow(window, faults);
    if (openedElsewhere() && openedVariant() == 1) GridsAsOpened::compare(window, name, faults);
    if (faults.empty()) return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure();
    r << "screen \"" << name.toStdString() << "\" (" << platform::currentLanguage() << ") " << kNotLegible
      << " in a window resized to " << window->width() << " x " << window->height() << ":";
    for (const auto& f : faults) r << "\n  " << f;
    return r;
  }

 private:
  bool turns() const {
    auto* kit = qobject_cast<platform::Window*>(window_.data());
    if (!kit) return false;
    platform::ViewController* top = kit->topViewController();
    return !top || (top->shouldAutorotate() &&
                    (top->supportedInterfaceOrientations() &
                     (platform::OrientationMaskLandscapeLeft | platform::OrientationMaskLandscapeRight)));
  }
  void resizeTo(QSize s) {
    if (!window_) return;
    // Whatever the resize animates ends at once, as after a user's resize has settled.
    const double speed = platform::animationSpeed();
    platform::setAnimationSpeed(0);
    checkResizing() = true;
    window_->resize(s);
    if (auto* loop = dynamic_cast<platform::ManualLoop*>(&platform::mainQueue())) loop->runUntilIdle();
    QCoreApplication::sendPostedEvents();
    checkResizing() = false;
    platform::setAnimationSpeed(speed);
  }

  QPointer<QWidget> window_;
  QSize given_;
  std::vector<QSize> checks_;  // the "opened elsewhere" pass's sizes, checked in turn
  size_t step_ = 0;
};

}  // namespace detail

namespace detail {

// The "covered" step of the "opened elsewhere" pass (top of this file).
class CoveredScreen {
 public:
  // The screen on top and the one the user comes Back to: the innermost navigation stack of
  // two screens or more on screen, else the presented screen on top and the one under it.
  struct Pair {
    platform::ViewController* top = nullptr;
    platform::ViewController* beneath = nullptr;
  };
  static Pair coveredIn(platform::Window* kit) {
    Pair found;
    if (!kit) return found;
    const auto presented = kit->presentedViewControllers();
    if (!presented.empty())
      found = {presented.back(), presented.size() > 1 ? presented[presented.size() - 2] : kit->rootViewController()};
    for (platform::ViewController* vc = kit->topViewController(); vc;) {
      if (auto* nav = qobject_cast<platform::NavigationController*>(vc)) {
        const auto stack = nav->viewControllers();
        if (stack.size() > 1) found = {stack.back(), stack[stack.size() - 2]};
        vc = nav->topViewController();
      } else if (auto* tab = qobject_cast<platform::TabBarController*>(vc)) {
        vc = tab->selectedViewController();
      } else {
        break;
      }
    }
    return found;
  }
  // The screen a user sees in `vc` (the top of its stacks and tabs): its class names the check.
  static std::string shownClass(platform::ViewController* vc) {
    for (;;) {
      if (auto* nav = qobject_cast<platform::NavigationController*>(vc); nav && nav->topViewController())
        vc = nav->topViewController();
      else if (auto* tab = qobject_cast<platform::TabBarController*>(vc); tab && tab->selectedViewController())
        vc = tab->selectedViewController();
      else
        return vc->metaObject()->className();
    }
  }

  // Checks, as it goes, the screen beneath the one on top of `w`'s window, once per screen class.
  CoveredScreen(QWidget* w, const QString& name) : w_(w), name_(name) {}
  ~CoveredScreen() { check(w_, name_); }
  CoveredScreen(const CoveredScreen&) = delete;
  CoveredScreen& operator=(const CoveredScreen&) = delete;

  static void check(QWidget* w, const QString& name) {
    if (!w || !openedElsewhere() || openedVariant() != 0) return;
    if (const char* v = std::getenv("LINTEL_COVERED_STEP"); v && std::string(v) == "0") return;
    auto* kit = qobject_cast<platform::Window*>(w->window());
    const Pair pair = coveredIn(kit);
    if (!pair.top || !pair.beneath || !pair.top->isViewLoaded() || !pair.beneath->isViewLoaded()) return;
    static std::set<std::string> checked;
    const std::string covered = shownClass(pair.beneath);
    if (!checked.insert(covered).second) return;
    QPointer<platform::Window> window(kit);
    QPointer<platform::ViewController> top(pair.top), beneath(pair.beneath);
    const QSize given = kit->size();
    const double speed = platform::animationSpeed();
    platform::setAnimationSpeed(0);
    for (QSize size : {QSize(320, 568), QSize(667, 375), kDesktopSize, QSize(568, 320)}) {
      resize(window, size);
      if (!top || !beneath) break;
      const Shown was = back(top, beneath);
      const QString shown = name + " (covered: " + QString::fromStdString(covered) + ")";
      const auto ok = legible(window, shown);
      const auto whole = ResizedForPicture::whole(window, shown);
      const auto upToDate = ResizedForPicture::upToDate(window, shown);
      const auto shapes = picturesKeepTheirShape(window, shown);
      const auto apart = drawnPartsApart(window, shown);
      LegibilityListener::instance().checked(bool(ok) && bool(whole) && bool(upToDate) && bool(shapes) && bool(apart));
      const std::string how = "resized to " + std::to_string(size.width()) + " x " + std::to_string(size.height()) +
                              " under another screen, shown after Back";
      EXPECT_TRUE(ok) << how;
      EXPECT_TRUE(whole) << how;
      EXPECT_TRUE(upToDate) << how;
      EXPECT_TRUE(shapes) << how;
      EXPECT_TRUE(apart) << how;
      if (!top || !beneath) break;
      cover(top, beneath, was);
      resize(window, given);
    }
    if (window && window->size() != given) resize(window, given);
    platform::setAnimationSpeed(speed);
  }

 private:
  QPointer<QWidget> w_;
  QString name_;

  static void settleNow() {
    if (auto* loop = dynamic_cast<platform::ManualLoop*>(&platform::mainQueue())) loop->runUntilIdle();
    QCoreApplication::sendPostedEvents();
  }
  static void resize(QWidget* window, QSize s) {
    if (!window) return;
    checkResizing() = true;
    window->resize(s);
    settleNow();
    checkResizing() = false;
  }
  // As on a pop or a dismiss: the screen on top leaves, the one beneath comes into view as the
  // kit left it. The screen on top hears nothing: the test goes on with it afterwards.
  struct Shown {
    bool beneathHidden = false, beneathAppeared = false;
  };
  static Shown back(platform::ViewController* top, platform::ViewController* beneath) {
    const Shown was{beneath->view()->isHidden(), beneath->isVisible()};
    top->view()->hide();
    beneath->view()->show();
    if (!was.beneathAppeared) {
      beneath->beginAppearanceTransition(true, false);
      beneath->endAppearanceTransition();
    }
    settleNow();
    return was;
  }
  // And the screen on top again, as it was.
  static void cover(platform::ViewController* top, platform::ViewController* beneath, Shown was) {
    if (!was.beneathAppeared) {
      beneath->beginAppearanceTransition(false, false);
      beneath->endAppearanceTransition();
    }
    if (was.beneathHidden) beneath->view()->hide();
    top->view()->show();
    settleNow();
  }
};

}  // namespace detail

// Checks `w` for legibility (support/legibility.h) and saves a picture of it as
// <LINTEL_SCREENSHOT_DIR>/<name>.png; returns the path.
inline QString screenshot(QWidget* w, const QString& name) {
  detail::GridsAsOpened::note(w, name);  // in the "opened elsewhere" pass, as opened
  // The covered step (after the resize passes have given the window back its size).
  detail::CoveredScreen covered(w, name);
  detail::ResizedForPicture resized(w);  // the resize passes (nothing otherwise)
  do {
    const ::testing::AssertionResult ok = legible(w, name);
    const ::testing::AssertionResult whole = resized.whole(name);
    const ::testing::AssertionResult upToDate = resized.upToDate(name);
    const ::testing::AssertionResult shapes = picturesKeepTheirShape(w, name);
    // The passes also wheel each list to its end and back (the tests' own cases hold rows they
    // look at after a picture).
    const ::testing::AssertionResult lists = listsAndBarButtonsHold(w, name, detail::legibilityOnly());
    const ::testing::AssertionResult dimmed = backdropsAndPopUpsHold(w, name);
    const ::testing::AssertionResult reached = alertsWithinReach(w, name);
    const ::testing::AssertionResult dropDowns = dropDownsBesideTheirFields(w, name);
    // (After the legibility check, whose grab has painted every picture at this size.)
    const ::testing::AssertionResult apart = drawnPartsApart(w, name);
    detail::LegibilityListener::instance().checked(bool(ok) && bool(whole) && bool(upToDate) && bool(shapes) &&
                                                   bool(lists) && bool(dimmed) && bool(reached) &&
                                                   bool(dropDowns) && bool(apart));
    EXPECT_TRUE(ok) << resized.shownAs();
    EXPECT_TRUE(whole) << resized.shownAs();
    EXPECT_TRUE(upToDate) << resized.shownAs();
    EXPECT_TRUE(shapes) << resized.shownAs();
    EXPECT_TRUE(lists) << resized.shownAs();
    EXPECT_TRUE(dimmed) << resized.shownAs();
    EXPECT_TRUE(reached) << resized.shownAs();
    EXPECT_TRUE(dropDowns) << resized.shownAs();
    EXPECT_TRUE(apart) << resized.shownAs();
  } while (resized.next());
  {
    const ::testing::AssertionResult heightAlone = resized.heightAlone(name);
    if (!heightAlone) detail::LegibilityListener::instance().checked(false);
    EXPECT_TRUE(heightAlone) << resized.shownAs();
  }
  if (!detail::openedElsewhere()) {
    // And with its buttons held: a held title reads as well as its resting one.
    const ::testing::AssertionResult ok = legibleWhileHeld(w, name);
    if (!ok) detail::LegibilityListener::instance().checked(false);
    EXPECT_TRUE(ok);
  }
#ifdef LINTEL_SCREENSHOT_DIR
  QDir().mkpath(LINTEL_SCREENSHOT_DIR);
  // The legibility passes keep their pictures beside the first pass's, not over them.
  QString suffix;
  if (detail::legibilityOnly() && platform::currentLanguage() == "en") suffix += ".en";
  if (detail::otherPhoneSize()) suffix += ".other_size";
  if (detail::resizePass()) suffix += ".resized";
  if (detail::openedElsewhere()) suffix += detail::openedVariant() == 1 ? ".opened_maximised" : ".opened_at_phone_size";
  QString path = QString(LINTEL_SCREENSHOT_DIR) + "/" + name + suffix + ".png";
  // Written aside and renamed into place: a reader (or another copy of the suite writing the
  // same picture) never sees half a file.
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) && w->grab().save(&file, "PNG")) file.commit();
  return path;
#else
  (void)w;
  (void)name;
  return {};
#endif
}

}  // namespace lintel::testing

#ifdef LINTEL_UI_TEST_MAIN
#include <cstdlib>

#include "platform/ui/system_sound.h"
#include "support/temp_dir.h"
#include "support/outside_services.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Each test process gets its own application home, never the user's.
  lintel::testing::TempDir home;
  ::setenv("LINTEL_HOME", home.path().c_str(), 1);
  if (!std::getenv("LINTEL_LANG")) ::setenv("LINTEL_LANG", "zh-Hans", 1);
  lintel::testing::isolateOutsideServices();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  lintel::platform::finishSystemSoundLoads();  // no sound load is cut off when the program ends
  return result;
}
#endif
