/*
 * Checks animations against a clock that the tests move by hand: animate() takes seconds,
 * advance() takes milliseconds. Tests start an animation, step the clock to chosen moments and
 * compare the widget's value with whether the completion has run. Completions capture locals by
 * reference, so those locals must outlive any completion that can still run.
 */
#define LINTEL_UI_TEST_MAIN
#include "platform/ui/animation.h"

#include <QGraphicsEffect>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/ui/ui_types.h"
#include "support/ui_test.h"

using namespace lintel::platform;
using lintel::testing::UiTest;

class AnimationTest : public UiTest {};

TEST_F(AnimationTest, RunsInVirtualTimeAndChainsWithoutDrift) {
  QWidget parent;
  parent.resize(320, 568);
  auto* w = new QWidget(&parent);
  w->resize(160, 40);
  setCenter(w, QPointF(160, 588));
  std::vector<int> ends;
  animate(0.3, {animateCenter(w, QPointF(160, 426))}, [&] {
    ends.push_back(1);
    animate(2.5, {animateAlpha(w, 0.91)}, [&] {
      ends.push_back(2);
      animate(0.2, {animateAlpha(w, 0)}, [&] { ends.push_back(3); });
    });
  });
  EXPECT_EQ(center(w), QPointF(160, 588));
  advance(150);
  // Bounds rather than an exact midpoint, so the test holds for any easing curve that stays
  // between the two ends.
  EXPECT_GT(center(w).y(), 426);
  EXPECT_LT(center(w).y(), 588);
  advance(150);
  EXPECT_EQ(center(w), QPointF(160, 426));
  EXPECT_EQ(ends, std::vector<int>{1});
  // The chain ends at 300, 2800 and 3000 ms; this step goes from 300 to 2999. The third animation
  // must count from 2800, where the second ended, not from the end of this step, or the last
  // millisecond would not finish it.
  advance(2700 - 1);
  EXPECT_EQ(ends.size(), 2u);
  advance(1);
  EXPECT_EQ(ends, (std::vector<int>{1, 2, 3}));
  EXPECT_DOUBLE_EQ(alpha(w), 0.0);
  EXPECT_EQ(runningAnimationCount(), 0);
}

TEST_F(AnimationTest, SpeedZeroIsInstantWithPostedCompletion) {
  setAnimationSpeed(0);
  QWidget w;
  bool done = false;
  animate(5.0, {animateAlpha(&w, 0.2)}, [&] { done = true; });
  EXPECT_DOUBLE_EQ(alpha(&w), 0.2);
  // Even at speed 0 the completion does not run inside animate(); it waits for settle().
  EXPECT_FALSE(done);
  settle();
  EXPECT_TRUE(done);
}

TEST_F(AnimationTest, SkipsDeletedWidgetsAndGuardedCompletions) {
  auto w = std::make_unique<QWidget>();
  auto guard = std::make_unique<QObject>();
  bool done = false;
  animate(0.3, {animateAlpha(w.get(), 0)}, [&] { done = true; }, guard.get());
  advance(100);
  // Both go at 100 ms of 300, so the remaining steps must not touch the widget, and the completion
  // is dropped with its guard.
  w.reset();
  guard.reset();
  advance(300);
  EXPECT_FALSE(done);
  EXPECT_EQ(runningAnimationCount(), 0);
}

TEST_F(AnimationTest, CancelStopsWhereItStands) {
  QWidget w;
  bool done = false;
  AnimationId id = animate(1.0, {animateValue(0, 100, [&](double v) { w.setProperty("v", v); })}, [&] { done = true; });
  advance(500);
  cancelAnimation(id);
  double at = w.property("v").toDouble();
  advance(1000);
  EXPECT_DOUBLE_EQ(w.property("v").toDouble(), at);
  EXPECT_FALSE(done);
  EXPECT_FALSE(isAnimationRunning(id));
}

// The last word on a widget's alpha stands: a widget shown again at full strength (or given a
// new fade) while an older fade runs is not taken on by the older one, and at full strength no
// fading effect is left on it.
TEST_F(AnimationTest, ALaterAlphaWinsOverAFadeStillRunning) {
  struct Case {
    const char* name;
    std::function<void(QWidget*)> meanwhile;
    double end;
  };
  const Case cases[] = {
      {"set at full strength", [](QWidget* w) { setAlpha(w, 1); }, 1.0},
      {"a new fade in", [](QWidget* w) { animate(0.1, {animateAlpha(w, 1)}); }, 1.0},
      {"a new fade to half", [](QWidget* w) { animate(0.1, {animateAlpha(w, 0.5)}); }, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget parent;
    auto* w = new QWidget(&parent);
    bool done = false;
    animate(0.4, {animateAlpha(w, 0)}, [&] { done = true; });
    advance(100);
    EXPECT_LT(alpha(w), 1.0);
    c.meanwhile(w);
    // Goes from 100 to 600 ms. The new fades end at 200, the older one at 400, so a late write by
    // the older fade would show as alpha 0.
    advance(500);
    EXPECT_TRUE(done);  // the older animation still ends (and runs its completion)
    EXPECT_DOUBLE_EQ(alpha(w), c.end);
    EXPECT_EQ(w->graphicsEffect() == nullptr, c.end == 1.0);
  }
}
