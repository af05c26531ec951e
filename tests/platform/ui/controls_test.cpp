// Controls and gestures: button touch events, switch, long press in virtual time, badge.
#include <QPointer>

#include "platform/ui/controls.h"
#include "platform/ui/gestures.h"
#include "platform/ui/text_style.h"
#include "support/ui_test.h"

using namespace lintel::platform;
using lintel::testing::tap;
using lintel::testing::UiTest;

class ControlsTest : public UiTest {};

TEST_F(ControlsTest, ButtonReportsDownDragExitAndUpInside) {
  Button b;
  b.resize(100, 40);
  b.show();
  std::vector<std::string> events;
  QObject::connect(&b, &Button::touchDown, [&] { events.push_back("down"); });
  QObject::connect(&b, &Button::touchDragExit, [&] { events.push_back("exit"); });
  QObject::connect(&b, &Button::touchDragEnter, [&] { events.push_back("enter"); });
  QObject::connect(&b, &Button::touchUpInside, [&] { events.push_back("up"); });
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(50, 20));
  EXPECT_EQ(b.state() & StateHighlighted, StateHighlighted);
  QTest::mouseMove(&b, QPoint(50, 90));
  QTest::mouseMove(&b, QPoint(50, 20));
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(50, 20));
  EXPECT_EQ(events, (std::vector<std::string>{"down", "exit", "enter", "up"}));
  b.setTitle("开", StateNormal);
  b.setTitle("关", StateSelected);
  b.setSelected(true);
  EXPECT_EQ(b.currentTitle(), "关");
}

// Through the window, as a person presses: a button hidden as its touch begins (a tile's
// colour button does so) still ends that touch where the finger lifts.
TEST_F(ControlsTest, AButtonHiddenWhilePressedStillEndsItsTouch) {
  struct Case {
    bool hideOnDown;
    QPoint release;  // in the button's coordinates
    std::vector<std::string> events;
  } cases[] = {
      {false, {50, 20}, {"down", "clicked", "up"}},
      {false, {50, 150}, {"down", "outside"}},
      {true, {50, 20}, {"down", "clicked", "up"}},
      {true, {50, 150}, {"down", "outside"}},
  };
  QWidget page;
  page.resize(200, 240);
  Button b(&page);
  b.setGeometry(40, 40, 100, 40);
  page.show();
  bool hideOnDown = false;
  std::vector<std::string> events;
  QObject::connect(&b, &Button::touchDown, [&] {
    events.push_back("down");
    if (hideOnDown) b.hide();
  });
  QObject::connect(&b, &Button::touchUpInside, [&] { events.push_back("up"); });
  QObject::connect(&b, &Button::touchUpOutside, [&] { events.push_back("outside"); });
  QObject::connect(&b, &Button::clicked, [&] { events.push_back("clicked"); });
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hideOnDown << " " << c.release.y());
    events.clear();
    hideOnDown = c.hideOnDown;
    lintel::testing::windowPress(&b, QPoint(50, 20));
    EXPECT_EQ(b.isVisible(), !c.hideOnDown);
    // Shown again before the finger lifts: the touch is still the same one.
    if (c.hideOnDown && c.release.y() < 40) b.show();
    QTest::mouseRelease(page.windowHandle(), Qt::LeftButton, {}, b.mapTo(&page, c.release));
    EXPECT_EQ(events, c.events);
    EXPECT_FALSE(b.isDown());
    b.show();
  }
  // Nothing is left listening: a later release elsewhere reports nothing.
  events.clear();
  QTest::mouseClick(page.windowHandle(), Qt::LeftButton, {}, QPoint(10, 200));
  EXPECT_TRUE(events.empty());
}

TEST_F(ControlsTest, ATouchEndedWithoutItsReleaseReportsCancel) {
  QWidget page;
  page.resize(200, 240);
  Button b(&page);
  b.setGeometry(40, 40, 100, 40);
  page.show();
  std::vector<std::string> events;
  QObject::connect(&b, &Button::touchDown, [&] { events.push_back("down"); });
  QObject::connect(&b, &Button::touchUpInside, [&] { events.push_back("up"); });
  QObject::connect(&b, &Button::touchUpOutside, [&] { events.push_back("outside"); });
  QObject::connect(&b, &Button::touchCancel, [&] { events.push_back("cancel"); });
  // Disabled under the finger, or cancelled in code: cancel, and the release reports nothing.
  for (bool disable : {true, false}) {
    SCOPED_TRACE(disable);
    events.clear();
    lintel::testing::windowPress(&b);
    if (disable) b.setEnabled(false);
    else b.cancelTrackingWithEvent();
    EXPECT_FALSE(b.isTracking());
    lintel::testing::windowRelease(&b);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "cancel"}));
    b.setEnabled(true);
  }
  // Without a touch there is nothing to cancel.
  events.clear();
  b.cancelTrackingWithEvent();
  b.setEnabled(false);
  b.setEnabled(true);
  EXPECT_TRUE(events.empty());
}

TEST_F(ControlsTest, SwitchFlipsOnATapAndSlidesItsKnob) {
  Switch s;
  s.show();
  int toggles = 0;
  QObject::connect(&s, &Switch::toggled, [&](bool) { ++toggles; });
  tap(&s);
  EXPECT_TRUE(s.isOn());
  EXPECT_EQ(toggles, 1);
  advance(200);
  s.setOn(false);
  EXPECT_FALSE(s.isOn());
  EXPECT_EQ(toggles, 2);
}

TEST_F(ControlsTest, SliderFollowsTheFingerWithFractionalValuesWithinItsRange) {
  QWidget page;
  page.resize(300, 100);
  auto* s = new Slider(&page);
  s->setGeometry(20, 30, 228, 31);  // 200 points of travel
  s->setMinimumValue(1);
  s->setMaximumValue(7);
  s->setValue(9);
  EXPECT_EQ(s->value(), 7);  // clamped, and setValue tells nobody
  page.show();
  std::vector<double> heard;
  QObject::connect(s, &Slider::valueChanged, [&](double v) { heard.push_back(v); });
  // A press at a fraction of the travel, a drag past the left end, a release far right: on
  // the window, as a finger would.
  const QPoint at = s->mapTo(&page, QPoint(14 + 145, 15));
  QTest::mousePress(page.windowHandle(), Qt::LeftButton, {}, at);
  EXPECT_DOUBLE_EQ(s->value(), 1 + 6 * 145.0 / 200);  // 5.35
  QTest::mouseMove(page.windowHandle(), s->mapTo(&page, QPoint(-40, 15)));
  EXPECT_EQ(s->value(), 1);
  QTest::mouseRelease(page.windowHandle(), Qt::LeftButton, {}, s->mapTo(&page, QPoint(400, 15)));
  EXPECT_EQ(s->value(), 7);
  EXPECT_EQ(heard.size(), 3u);
  // A disabled slider does not move.
  s->setEnabled(false);
  QTest::mouseClick(page.windowHandle(), Qt::LeftButton, {}, at);
  EXPECT_EQ(s->value(), 7);
  EXPECT_EQ(heard.size(), 3u);
}

TEST_F(ControlsTest, LongPressBeginsAfterItsDurationAndCancelsTheTap) {
  Button b;
  b.resize(80, 80);
  b.show();
  int taps = 0;
  std::vector<GestureState> states;
  QObject::connect(&b, &Button::clicked, [&] { ++taps; });
  auto* lp = new LongPressGestureRecognizer(&b, [&](LongPressGestureRecognizer*, GestureState s) { states.push_back(s); });
  lp->setMinimumPressDuration(0.8);
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(40, 40));
  advance(799);
  EXPECT_TRUE(states.empty());
  advance(1);
  EXPECT_EQ(states, std::vector<GestureState>{GestureState::Began});
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(40, 40));
  EXPECT_EQ(states, (std::vector<GestureState>{GestureState::Began, GestureState::Ended}));
  EXPECT_EQ(taps, 0);

  // A short press is a tap; a press that wanders off is neither.
  states.clear();
  tap(&b);
  advance(1000);
  EXPECT_EQ(taps, 1);
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(40, 40));
  QTest::mouseMove(&b, QPoint(70, 40));
  advance(1000);
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(70, 40));
  EXPECT_TRUE(states.empty());
}

TEST_F(ControlsTest, BadgeHidesWhenEmptyAndGrowsWithItsText) {
  QWidget parent;
  auto* badge = new BadgeView(&parent);
  badge->setBadgeValue("3");
  EXPECT_FALSE(badge->isHidden());
  EXPECT_EQ(badge->size(), QSize(18, 18));
  badge->setBadgeValue("128");
  EXPECT_GT(badge->width(), 18);
  badge->setBadgeValue("");
  EXPECT_TRUE(badge->isHidden());
}

TEST_F(ControlsTest, LabelShrinksToFitItsWidthDownToTheLeastLegibleSize) {
  Label l("网关固件升级成功");
  l.resize(100, 20);
  l.setFontSize(17);
  l.setAdjustsFontSizeToFitWidth(true);
  QFont f = l.fittedFont();
  EXPECT_LT(f.pixelSize(), 17);
  EXPECT_LE(QFontMetrics(f).horizontalAdvance(l.text()), 100);
  // Narrower still: it stops at the least size (and elides the rest when drawn).
  l.resize(40, 20);
  EXPECT_EQ(l.fittedFont().pixelSize(), kLeastFontSize);
}
