// Controls and gestures: button touch events, switch, long press in virtual time, badge.
#include <QLineEdit>
#include <iostream>
#include <QPointer>

#include "platform/ui/collection_view.h"
#include "platform/ui/controls.h"
#include "platform/ui/gestures.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "platform/ui/text_style.h"
#include "platform/table_texts.h"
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

// The keyboard focus moving elsewhere during a touch (a field that takes it, as a screen does
// when it appears or a reply comes) does not end the touch: its release still reports up inside.
TEST_F(ControlsTest, ATouchOutlivesTheFocusMovingElsewhere) {
  QWidget page;
  page.resize(200, 240);
  Button b(&page);
  b.setGeometry(40, 40, 100, 40);
  QLineEdit field(&page);
  field.setGeometry(40, 120, 100, 30);
  page.show();
  page.activateWindow();
  std::vector<std::string> events;
  QObject::connect(&b, &Button::touchUpInside, [&] { events.push_back("up"); });
  QObject::connect(&b, &Button::touchUpOutside, [&] { events.push_back("outside"); });
  lintel::testing::windowPress(&b);
  field.setFocus(Qt::OtherFocusReason);
  QCoreApplication::processEvents();
  lintel::testing::windowRelease(&b);
  EXPECT_EQ(events, (std::vector<std::string>{"up"}));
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

// Where the knob is drawn: the white knob at the right end is on.
bool knobDrawnOn(Switch& s) {
  const QImage picture = s.grab().toImage();
  const int y = picture.height() / 2;
  const auto white = [&](int x) {
    const QColor c = picture.pixelColor(x, y);
    return c.red() > 245 && c.green() > 245 && c.blue() > 245;
  };
  const bool left = white(picture.width() / 5), right = white(picture.width() * 4 / 5);
  EXPECT_NE(left, right) << "no knob at either end";
  return right;
}

// A switch set while the slide of a tap is under way ends where it is set, whether it is set
// with or without its own slide, back or to the side the tap chose.
TEST_F(ControlsTest, ASwitchSetDuringATapsSlideEndsWhereItIsSet) {
  struct Case {
    bool setTo, animated;
  } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.setTo << " " << c.animated);
    Switch s;
    s.show();
    ASSERT_FALSE(knobDrawnOn(s));
    tap(&s);  // slides towards on
    advance(50);
    s.setOn(c.setTo, c.animated);
    advance(300);
    EXPECT_EQ(s.isOn(), c.setTo);
    EXPECT_EQ(knobDrawnOn(s), c.setTo);
  }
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
  QWidget page;
  page.resize(200, 240);
  Button b(&page);
  b.setGeometry(40, 40, 80, 80);
  page.show();
  int taps = 0;
  std::vector<GestureState> states;
  QObject::connect(&b, &Button::clicked, [&] { ++taps; });
  auto* lp = new LongPressGestureRecognizer(&b, [&](LongPressGestureRecognizer*, GestureState s) { states.push_back(s); });
  lp->setMinimumPressDuration(0.8);
  lintel::testing::windowPress(&b, QPoint(40, 40));
  advance(799);
  EXPECT_TRUE(states.empty());
  advance(1);
  EXPECT_EQ(states, std::vector<GestureState>{GestureState::Began});
  EXPECT_FALSE(b.isTracking());
  EXPECT_FALSE(b.isDown());
  // Moves after it began belong to the gesture: the button does not press itself again.
  lintel::testing::windowMove(&b, QPoint(45, 40));
  EXPECT_FALSE(b.isDown());
  lintel::testing::windowRelease(&b, QPoint(45, 40));
  EXPECT_EQ(states, (std::vector<GestureState>{GestureState::Began, GestureState::Ended}));
  EXPECT_EQ(taps, 0);

  // A short press is a tap; a press that wanders off is neither.
  states.clear();
  tap(&b);
  advance(1000);
  EXPECT_EQ(taps, 1);
  lintel::testing::windowPress(&b, QPoint(40, 40));
  lintel::testing::windowMove(&b, QPoint(70, 40));
  advance(1000);
  lintel::testing::windowRelease(&b, QPoint(70, 40));
  EXPECT_TRUE(states.empty());
}

// A screen that makes its view again under a held finger hands the press over: the new view's
// recogniser begins it at the first press's time, unless the finger lifts or wanders off first,
// and neither button takes it for a tap.
TEST_F(ControlsTest, AHeldPressTakenFromAGoneViewGoesOnOnTheViewInItsPlace) {
  struct Case {
    const char* name;
    bool lifts, wanders;
    std::vector<GestureState> expected;
  } cases[] = {{"held", false, false, {GestureState::Began, GestureState::Ended}},
               {"lifted early", true, false, {}},
               {"wandered off", false, true, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget page;
    page.resize(200, 240);
    auto* before = new Button(&page);
    before->setGeometry(40, 40, 80, 80);
    page.show();
    int taps = 0;
    QObject::connect(before, &Button::clicked, [&] { ++taps; });
    auto* first = new LongPressGestureRecognizer(before, [](LongPressGestureRecognizer*, GestureState) {});
    first->setMinimumPressDuration(0.8);
    lintel::testing::windowPress(before, QPoint(40, 40));
    advance(300);
    const auto held = first->takeHeldPress();
    ASSERT_TRUE(held.has_value());
    EXPECT_FALSE(before->isTracking());
    delete before;

    Button now(&page);
    now.setGeometry(40, 40, 80, 80);
    now.show();
    QObject::connect(&now, &Button::clicked, [&] { ++taps; });
    std::vector<GestureState> states;
    auto* second = new LongPressGestureRecognizer(&now, [&](LongPressGestureRecognizer*, GestureState s) { states.push_back(s); });
    second->continuePress(*held);
    advance(100);
    QPoint at(40, 40);
    if (c.wanders) lintel::testing::windowMove(&now, at = QPoint(75, 40));
    if (c.lifts) lintel::testing::windowRelease(&now, at);
    advance(399);
    EXPECT_TRUE(states.empty());
    advance(1);
    if (!c.lifts) lintel::testing::windowRelease(&now, at);
    EXPECT_EQ(states, c.expected);
    EXPECT_EQ(taps, 0);
    EXPECT_FALSE(second->takeHeldPress().has_value());
  }
}

// What a long press opens often covers or hides its button before the finger lifts (a menu,
// a pushed screen): the button's touch has ended, so neither that release nor the next
// click anywhere is taken for a tap on it.
TEST_F(ControlsTest, ALongPressedButtonCoveredOrHiddenTakesNoLaterClick) {
  for (bool hide : {false, true}) {
    SCOPED_TRACE(hide);
    QWidget page;
    page.resize(200, 240);
    Button b(&page);
    b.setGeometry(40, 40, 80, 80);
    Button cover(&page);  // what the long press opens, over the button
    cover.setGeometry(0, 0, 200, 240);
    cover.hide();
    page.show();
    std::vector<std::string> events;
    QObject::connect(&b, &Button::touchUpInside, [&] { events.push_back("key"); });
    QObject::connect(&b, &Button::touchUpOutside, [&] { events.push_back("key"); });
    QObject::connect(&b, &Button::clicked, [&] { events.push_back("key"); });
    QObject::connect(&b, &Button::touchCancel, [&] { events.push_back("cancel"); });
    QObject::connect(&cover, &Button::touchUpInside, [&] { events.push_back("cover"); });
    new LongPressGestureRecognizer(&b, [&](LongPressGestureRecognizer*, GestureState s) {
      if (s != GestureState::Began) return;
      cover.show();
      cover.raise();
      if (hide) b.hide();
    });
    lintel::testing::windowPress(&b, QPoint(40, 40));
    advance(600);
    lintel::testing::windowRelease(&b, QPoint(40, 40));
    EXPECT_EQ(events, std::vector<std::string>{"cancel"});
    lintel::testing::tap(&cover, QPoint(60, 60));
    EXPECT_EQ(events, (std::vector<std::string>{"cancel", "cover"}));
    EXPECT_FALSE(b.isTracking());
  }
}

// What a button draws, not its frame: its picture and its words as aligned (and as shortened)
// in a frame 200 wide.
TEST_F(ControlsTest, AButtonsDrawnContentIsItsPictureAndItsWordsNotItsFrame) {
  QPixmap chevron(13, 22);
  chevron.fill(Qt::black);
  struct Case {
    const char* what;
    Button::HorizontalAlignment align;
    bool picture;
    QString title;
    double left, right;  // expected
    bool ground = false;  // a ground colour: the whole frame is drawn
  };
  const QFont font = [] {
    Button probe;
    probe.setFontSize(16);
    return probe.titleFont();
  }();
  const double words = QFontMetricsF(font).horizontalAdvance("Back");
  const Case cases[] = {
      {"picture and words at the left, the words 6 after it", Button::AlignLeft, true, "Back", 0, 13 + 6 + words},
      {"words alone, centred", Button::AlignCenter, false, "Back", 100 - words / 2, 100 + words / 2},
      {"picture alone at the right", Button::AlignRight, true, "", 187, 200},
      {"words on a ground of their own", Button::AlignCenter, false, "Back", 0, 200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Button b;
    b.resize(200, 36);
    b.setFontSize(16);
    if (c.picture) b.setImage(chevron);
    b.setTitle(c.title);
    b.setTitleEdgeInsets({0, 6, 0, -6});
    if (c.align == Button::AlignCenter) b.setTitleEdgeInsets({});
    b.setContentHorizontalAlignment(c.align);
    if (c.ground) b.setBackgroundColor(Qt::red);
    const QRectF d = b.drawnContentRect();
    EXPECT_NEAR(d.left(), c.left, 1.5);
    EXPECT_NEAR(d.right(), c.right, 1.5);
  }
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

TEST_F(ControlsTest, ATapRecogniserOnSubviewsHearsTapsOnThemAndLeavesTheRefusedAlone) {
  QWidget page;
  page.resize(200, 200);
  auto* screen = new View(&page);
  screen->setGeometry(0, 0, 200, 150);
  auto* title = new Label("title", screen);
  title->setGeometry(10, 10, 100, 30);
  auto* button = new Button(screen);
  button->setGeometry(10, 60, 100, 40);
  auto* beside = new View(&page);  // outside the recogniser's view
  beside->setGeometry(0, 150, 200, 50);
  page.show();
  int buttonTaps = 0;
  std::vector<QPoint> heard;
  QObject::connect(button, &Button::touchUpInside, [&] { ++buttonTaps; });
  auto* recogniser = new TapGestureRecognizer(screen, [&](QPoint p) { heard.push_back(p); });
  recogniser->setReceivesTouchesInSubviews([](QWidget* touched) { return !qobject_cast<Button*>(touched); });
  lintel::testing::windowClick(title, QPoint(5, 5));
  EXPECT_EQ(heard, std::vector<QPoint>{QPoint(15, 15)});
  lintel::testing::windowClick(button);  // refused: the button alone takes it
  EXPECT_EQ(buttonTaps, 1);
  EXPECT_EQ(heard.size(), 1u);
  lintel::testing::windowClick(beside);
  EXPECT_EQ(heard.size(), 1u);
  // A press that wanders off is no tap.
  lintel::testing::windowPress(title, QPoint(5, 5));
  lintel::testing::windowMove(title, QPoint(60, 5));
  lintel::testing::windowRelease(title, QPoint(60, 5));
  EXPECT_EQ(heard.size(), 1u);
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

// ---- backgrounds that hold ----------------------------------------------------------------

namespace {

QColor pixelAt(QWidget* w, QPoint p) { return w->grab().toImage().pixelColor(p); }

const QColor kPageGrey(216, 216, 216);

// A screen whose page colour comes in one of the ways screens give it, with a white grid, a
// white table and a label of its own colours on it, all under a style sheet for the page.
class PaintedScreen : public ViewController {
 public:
  enum Way { Palette, StyleSheet, PaletteThenOwnColour };
  explicit PaintedScreen(Way way) : way_(way) {}
  void viewDidLoad() override {
    QWidget* v = view();
    v->setObjectName("paintedScreen");
    switch (way_) {
      case Palette:
      case PaletteThenOwnColour: {
        v->setAutoFillBackground(true);
        QPalette p = v->palette();
        p.setColor(QPalette::Window, kPageGrey);
        v->setPalette(p);
        if (way_ == PaletteThenOwnColour) static_cast<View*>(v)->setBackgroundColor(Qt::white);
        break;
      }
      case StyleSheet:
        v->setStyleSheet("#paintedScreen { background-color: rgb(216, 216, 216); }");
        break;
    }
    grid = new CollectionView(v);
    grid->setGeometry(10, 10, 100, 100);
    grid->setBackgroundColor(Qt::white);
    table = new TableView(TableViewStyle::Plain, v);
    table->setGeometry(120, 10, 100, 100);
    table->setBackgroundColor(Qt::white);
    label = new Label("8", v);
    label->setGeometry(230, 10, 40, 40);
    label->setBackgroundColor(Qt::red);
    label->setTextColor(Qt::white);
    label->setAlignment(Qt::AlignCenter);
  }
  CollectionView* grid = nullptr;
  TableView* table = nullptr;
  Label* label = nullptr;

 private:
  Way way_;
};

}  // namespace

// The page colour holds whichever way the screen gives it (its own palette, a style sheet
// rule naming it, or the view's own colour given last), and the grid, table and label under
// it keep theirs when the screen moves into a navigation controller and is pushed over.
TEST_F(ControlsTest, BackgroundsHoldAsTheScreenGivesThem) {
  struct Case {
    PaintedScreen::Way way;
    QColor page;
  } cases[] = {{PaintedScreen::Palette, kPageGrey},
               {PaintedScreen::StyleSheet, kPageGrey},
               {PaintedScreen::PaletteThenOwnColour, Qt::white}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.way));
    Window window;
    window.resize(320, 568);
    auto* root = new ViewController;
    auto* nav = new NavigationController(root);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    settle();
    auto* screen = new PaintedScreen(c.way);
    screen->view();  // built (and its widgets polished) before it moves into the container
    screen->view()->ensurePolished();
    for (QWidget* w : screen->view()->findChildren<QWidget*>()) w->ensurePolished();
    nav->pushViewController(screen, false);
    settle();
    QWidget* v = screen->view();
    EXPECT_EQ(pixelAt(v, QPoint(300, 300)), c.page);
    EXPECT_EQ(pixelAt(v, screen->grid->geometry().center()), QColor(Qt::white));
    EXPECT_EQ(pixelAt(v, screen->table->geometry().center()), QColor(Qt::white));
    EXPECT_EQ(pixelAt(v, screen->label->geometry().topLeft() + QPoint(2, 2)), QColor(Qt::red));
    EXPECT_EQ(screen->label->palette().color(QPalette::WindowText), QColor(Qt::white));
    // Another screen over it and back: nothing changes.
    nav->pushViewController(new ViewController, false);
    settle();
    nav->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(pixelAt(v, QPoint(300, 300)), c.page);
    EXPECT_EQ(pixelAt(v, screen->grid->geometry().center()), QColor(Qt::white));
    EXPECT_EQ(screen->label->palette().color(QPalette::WindowText), QColor(Qt::white));
  }
}

// A count badge: a label with a background and a corner radius is round, its text on it.
TEST_F(ControlsTest, ALabelsBackgroundTakesItsCornerRadius) {
  QWidget page;
  page.resize(40, 40);
  page.setAutoFillBackground(true);
  QPalette p = page.palette();
  p.setColor(QPalette::Window, Qt::white);
  page.setPalette(p);
  auto* badge = new Label("3", &page);
  badge->setGeometry(10, 10, 20, 20);
  badge->setBackgroundColor(QColor(0xFF, 0x3B, 0x30));
  badge->setTextColor(Qt::white);
  badge->setAlignment(Qt::AlignCenter);
  badge->setCornerRadius(10);
  page.show();
  EXPECT_EQ(badge->cornerRadius(), 10);
  EXPECT_EQ(pixelAt(&page, QPoint(11, 11)), QColor(Qt::white));  // outside the round corner
  EXPECT_EQ(pixelAt(&page, QPoint(20, 12)), QColor(0xFF, 0x3B, 0x30));
  EXPECT_EQ(pixelAt(&page, QPoint(12, 20)), QColor(0xFF, 0x3B, 0x30));
  // Square without a radius.
  badge->setCornerRadius(0);
  EXPECT_EQ(pixelAt(&page, QPoint(11, 11)), QColor(0xFF, 0x3B, 0x30));
}

// ---- the kit's rule for a name too long for its room -----------------------------------------

namespace {

// What one more character would take beside a shortened `shown` of `name`: the least of the
// shown name grown by the character after its head or the one before its tail.
int nextCharacterNeeds(const QString& name, const QString& shown, const QFontMetrics& fm) {
  const qsizetype dot = shown.indexOf(QChar(0x2026));
  const QString head = shown.left(dot), tail = shown.mid(dot + 1);
  const QString afterHead = name.mid(head.size(), name[head.size()].isHighSurrogate() ? 2 : 1);
  const qsizetype tailStart = name.size() - tail.size();
  const QString beforeTail = name.mid(tailStart - 1, 1).front().isLowSurrogate() ? name.mid(tailStart - 2, 2) : name.mid(tailStart - 1, 1);
  if (head.size() + afterHead.size() >= tailStart) return fm.horizontalAdvance(name) - fm.horizontalAdvance(shown);
  return std::min(fm.horizontalAdvance(head + afterHead + QChar(0x2026) + tail),
                  fm.horizontalAdvance(head + QChar(0x2026) + beforeTail + tail)) -
         fm.horizontalAdvance(shown);
}

}  // namespace

// A name too long for its room keeps as many of its characters as fit, from its start and its
// end (the two need not be as many), leaving less than one more character's width unused; whole
// where it fits; nothing where not even its first and last characters fit around the ellipsis.
TEST_F(ControlsTest, AShortenedNameKeepsAsManyOfItsCharactersAsItsRoomHolds) {
  const QString ws = QString(17, u'W') + "1";
  QString nickname(32766, u'M');
  nickname += "2";
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x81\xF0\x9F\x98\x82\xF0\x9F\x98\x83\xF0\x9F\x98\x84"
                                          "\xF0\x9F\x98\x85\xF0\x9F\x98\x86\xF0\x9F\x98\x87");
  enum Expect { Whole, Shortened, Nothing };
  struct Case {
    const char* what;
    QString name;
    int px;
    int less;        // the room: the name's own width less this...
    int room = -1;   // ...or this many points where given
    Expect expect;
  };
  const QFontMetrics probe15([] {
    QFont f;
    f.setPixelSize(15);
    return f;
  }());
  const Case cases[] = {
      {"a room that fits it all", ws, 15, 0, -1, Whole},
      {"a room wider than it", ws, 15, -30, -1, Whole},
      {"one point short", ws, 15, 1, -1, Shortened},
      {"18 capitals, a few letters short", ws, 15, 40, -1, Shortened},
      {"18 capitals in the ring panel's room at 320", ws, 20, 0, 304, Shortened},
      {"six Chinese characters", QString::fromUtf8("前门可视门铃"), 17, 10, -1, Shortened},
      {"Chinese, letters and digits mixed", QString::fromUtf8("客厅Lamp灯-iWWi1"), 15, 25, -1, Shortened},
      {"narrow and wide letters mixed", "WiWiWiWiWiWiWiWiW1", 15, 23, -1, Shortened},
      {"a very narrow room: its two ends alone",
       ws, 15, 0, probe15.horizontalAdvance(QString("W") + QChar(0x2026) + "1"), Shortened},
      {"a room too narrow for its two ends", ws, 15, 0, probe15.horizontalAdvance(QString("W") + QChar(0x2026) + "1") - 1,
       Nothing},
      {"no room", ws, 15, 0, 0, Nothing},
      {"characters of two code units never split", emoji, 20, 20, -1, Shortened},
      {"a nickname of 32767 characters", nickname, 15, 0, 300, Shortened},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFont f;
    f.setPixelSize(c.px);
    const QFontMetrics fm(f);
    const int room = c.room >= 0 ? c.room : fm.horizontalAdvance(c.name) - c.less;
    const QString shown = nameInRoom(c.name, fm, room);
    if (c.expect == Whole) {
      EXPECT_EQ(shown, c.name);
      continue;
    }
    if (c.expect == Nothing) {
      EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
      continue;
    }
    ASSERT_EQ(shown.count(QChar(0x2026)), 1) << shown.toStdString();
    const qsizetype dot = shown.indexOf(QChar(0x2026));
    const QString head = shown.left(dot), tail = shown.mid(dot + 1);
    EXPECT_FALSE(head.isEmpty());
    EXPECT_FALSE(tail.isEmpty());
    EXPECT_TRUE(c.name.startsWith(head)) << shown.toStdString();
    EXPECT_TRUE(c.name.endsWith(tail)) << shown.toStdString();
    EXPECT_LT(head.size() + tail.size(), c.name.size());
    EXPECT_FALSE(head.back().isHighSurrogate());
    EXPECT_FALSE(tail.front().isLowSurrogate());
    const int unused = room - fm.horizontalAdvance(shown);
    EXPECT_GE(unused, 0) << shown.toStdString();
    EXPECT_LT(unused, nextCharacterNeeds(c.name, shown, fm))
        << "\"" << shown.toStdString() << "\" leaves " << unused << " of " << room << " points";
    // As many as the middle elision with equal halves keeps, or more.
    const QString halves = fm.elidedText(c.name, Qt::ElideMiddle, room);
    if (halves.contains(QChar(0x2026))) {
      EXPECT_GE(shown.size(), halves.size()) << halves.toStdString();
    }
  }
}

// Over every room from a name's two ends alone to its whole width, the kit's rule leaves less
// than one more character unused, as the check reads it (support/legibility.h); a middle
// elision that keeps equal halves leaves more in some, and the check tells.
TEST_F(ControlsTest, AtEveryWidthTheRuleLeavesLessThanOneCharacterWhereEqualHalvesLeaveMore) {
  QFont f;
  f.setPixelSize(17);
  const QFontMetrics fm(f);
  for (const QString& name : {QString(17, u'W') + "1", QString::fromUtf8("前门可视门铃"), QString::fromUtf8("客厅WiWiWi灯1")}) {
    SCOPED_TRACE(name.toStdString());
    int halvesOver = 0, worstHalves = 0;
    for (int room = fm.horizontalAdvance(name.left(1) + QChar(0x2026) + name.right(1)); room < fm.horizontalAdvance(name); ++room) {
      auto read = [&](const QString& drawn) {
        return lintel::testing::legibility::unusedNameRoom(name, drawn, room, false, [&](int) { return f; });
      };
      const auto kit = read(nameInRoom(name, fm, room));
      ASSERT_TRUE(kit) << room;
      EXPECT_LT(kit->unused, kit->next) << "\"" << kit->piece.toStdString() << "\" in " << room;
      if (const auto halves = read(fm.elidedText(name, Qt::ElideMiddle, room)); halves && halves->unused >= halves->next) {
        ++halvesOver;
        worstHalves = std::max(worstHalves, halves->unused);
      }
    }
    if (name.startsWith('W')) {
      EXPECT_GT(halvesOver, 0) << "equal halves always used their room: the check is not shown to tell";
    }
    std::cout << "equal halves left more than one character unused in " << halvesOver << " rooms (up to " << worstHalves
              << " points)\n";
  }
}

// The rule holds wherever the kit shortens a name: a label's one line, a button's title, a word
// of a wrapping label, and a text composed of the tables' words and one name or two (a
// notice "[<lock>]<user>--<words>"), whose line is filled as a whole whatever its words' width.
TEST_F(ControlsTest, EveryLabelTitleAndComposedTextShortensItsNameByTheOneRule) {
  std::string ws(17, 'W'), ws2(17, 'W');
  ws += '1';
  ws2 += '2';
  auto composed = [](std::string before, std::string value, std::string after, std::string second = {}) {
    ComposedParts p;
    p.before = std::move(before);
    p.value = std::move(value);
    p.after = std::move(after);
    if (!second.empty()) {
      p.second = std::move(second);
      p.after = "--" + p.after;
    }
    return QString::fromStdString(composedStringOfParts(p));
  };
  struct Case {
    const char* what;
    QString text;
    int width;
    int lines = 1;
  };
  const Case cases[] = {
      {"a label's one line", QString::fromStdString(ws), 220},
      {"a word of a wrapping label", QString::fromStdString("Front " + ws), 200, 0},
      {"a notice: the door opened", composed("", "[" + ws + "]", " The door opened"), 250},
      {"a notice: the door closed", composed("", "[" + ws + "]", " The door closed"), 250},
      {"a lock's notice naming its user", composed("", "[" + ws + "]", "Opened", ws2), 280},
      {"a title", QString::fromStdString(ws), 180, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget row;
    row.resize(400, 60);
    QString drawn;
    int room = 0;
    QFont font;
    if (c.lines < 0) {
      auto* b = new Button(&row);
      b->setTitle(c.text);
      b->setGeometry(0, 0, c.width, 40);
      drawn = b->drawnTitle();
      room = int(std::ceil(b->titleRectForContentRect(b->contentRectForBounds(QRectF(b->rect()))).width())) + 1;
      font = b->titleFont();
    } else {
      auto* l = new Label(c.text, &row);
      l->setFontSize(15);
      l->setNumberOfLines(c.lines);
      l->setGeometry(0, 0, c.width, c.lines == 1 ? 30 : 60);
      drawn = l->drawnText();
      room = l->contentsRect().width();
      font = l->drawnLineFont(0);
    }
    ASSERT_TRUE(drawn.contains(QChar(0x2026))) << "the case needs a name that does not fit: " << drawn.toStdString();
    const auto unused = lintel::testing::legibility::unusedNameRoom(c.text, drawn, room, c.lines == 0, [&](int) { return font; });
    ASSERT_TRUE(unused) << drawn.toStdString();
    EXPECT_GE(unused->unused, 0) << drawn.toStdString();
    EXPECT_LT(unused->unused, unused->next) << "\"" << unused->piece.toStdString() << "\" leaves " << unused->unused << " of "
                                            << room << " points";
  }
}
