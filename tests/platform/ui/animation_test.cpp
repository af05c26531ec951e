#define LINTEL_UI_TEST_MAIN
#include "platform/ui/animation.h"

#include <QWidget>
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
  EXPECT_GT(center(w).y(), 426);
  EXPECT_LT(center(w).y(), 588);
  advance(150);
  EXPECT_EQ(center(w), QPointF(160, 426));
  EXPECT_EQ(ends, std::vector<int>{1});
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
