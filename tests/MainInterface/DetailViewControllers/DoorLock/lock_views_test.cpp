// The small views of the door-lock screens on a 375 x 667 window, pressed and dragged with
// mouse events on the window: the confirm overlay, the control item view and the badge.
#include <QLabel>
#include <QPointer>

#include "MainInterface/DetailViewControllers/DoorLock/DoorLockItemViel.h"
#include "MainInterface/DetailViewControllers/DoorLock/QRBadgeView.h"
#include "MainInterface/DetailViewControllers/DoorLock/QRSureOrNotAlertView.h"
#include "platform/strings.h"
#include "platform/ui/window.h"
#include "support/ui_test.h"

namespace {

using lintel::testing::windowClick;
using lintel::testing::windowMove;
using lintel::testing::windowPress;
using lintel::testing::windowRelease;

QString text(const char* key) { return QString::fromStdString(lintel::platform::localizedString(key)); }

class LockViewsTest : public lintel::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window = std::make_unique<lintel::platform::Window>();
    window->resize(375, 667);
    window->makeKeyAndVisible();
    host = new lintel::platform::View;
    host->setObjectName("host");
    host->setBackgroundColor(Qt::white);
    window->addSubview(host);
    // The host lies below the status strip, as a screen's views do.
    host->setGeometry(window->rect().adjusted(0, lintel::platform::Window::kStatusBarHeight, 0, 0));
    host->show();
    settle();
  }
  void TearDown() override {
    window.reset();
    settle();
    UiTest::TearDown();
  }
  std::unique_ptr<lintel::platform::Window> window;
  lintel::platform::View* host = nullptr;
};

// --- the confirm overlay -----------------------------------------------------------------------

struct Answers : QRSureOrNotAlertViewDelegate {
  bool responds = true;
  std::vector<qint64> indexes;
  bool visibleWhenAnswered = false;
  bool respondsToSureOrNotAlertView() const override { return responds; }
  void sureOrNotAlertView(QRSureOrNotAlertView* v, qint64 index) override {
    indexes.push_back(index);
    visibleWhenAnswered = v->isVisible() && lintel::platform::alpha(v) == 1.0;
  }
};

TEST_F(LockViewsTest, TheOverlayAnswersOnceThenFadesAndGoes) {
  struct Case {
    const char* button;
    std::vector<qint64> answer;
  };
  for (const Case& c : {Case{"cancelButton", {0}}, Case{"sureButton", {1}}}) {
    SCOPED_TRACE(c.button);
    Answers answers;
    auto* overlay = new QRSureOrNotAlertView(text("sureToDeleteTheDevice"));
    overlay->setDelegate(&answers);
    overlay->showInViewController(nullptr);
    settle();
    QPointer<lintel::platform::View> backdrop = overlay->modelView();
    ASSERT_TRUE(backdrop);
    EXPECT_EQ(backdrop->geometry(), QRect(0, 0, 375, 667));
    EXPECT_EQ(overlay->size(), QSize(300, 120));
    EXPECT_EQ(overlay->mapTo(window.get(), QPoint(0, 0)), QPoint(38, 274));  // centred
    EXPECT_EQ(overlay->messageLabel()->geometry(), QRect(15, 15, 300, 40));
    EXPECT_EQ(overlay->cancelButton()->geometry(), QRect(140, 70, 80, 40));
    EXPECT_EQ(overlay->sureButton()->geometry(), QRect(220, 70, 80, 40));
    EXPECT_EQ(overlay->cancelButton()->title(), "取消");
    EXPECT_EQ(overlay->sureButton()->title(), "确定");
    if (c.answer[0] == 1) lintel::testing::screenshot(window.get(), "lock_confirm_overlay");
    auto* button = overlay->findChild<lintel::platform::Button*>(c.button);
    windowClick(button);
    windowClick(button);  // a second tap while it fades is not a second answer
    EXPECT_EQ(answers.indexes, c.answer);
    EXPECT_TRUE(answers.visibleWhenAnswered);  // told before the fade
    advance(299);
    EXPECT_TRUE(backdrop);
    advance(1);
    settle();
    EXPECT_FALSE(backdrop);
  }
}

TEST_F(LockViewsTest, OnlyATapBesideTheOverlayClosesItAndWithoutAnAnswer) {
  Answers answers;
  auto* overlay = new QRSureOrNotAlertView(QStringLiteral("message"));
  overlay->setDelegate(&answers);
  overlay->showInViewController(nullptr);
  settle();
  QPointer<lintel::platform::View> backdrop = overlay->modelView();
  windowClick(overlay->messageLabel());
  windowClick(overlay, QPoint(100, 100));  // between the message and the buttons
  settle();
  ASSERT_TRUE(backdrop);
  EXPECT_TRUE(overlay->isVisible());
  windowClick(backdrop, QPoint(20, 600));
  settle();
  EXPECT_FALSE(backdrop);
  EXPECT_TRUE(answers.indexes.empty());

  // A delegate without the operation hears nothing; the overlay still goes.
  answers.responds = false;
  auto* second = new QRSureOrNotAlertView;
  second->setDelegate(&answers);
  second->showInViewController(nullptr);
  settle();
  QPointer<lintel::platform::View> secondBackdrop = second->modelView();
  EXPECT_TRUE(second->messageLabel()->text().isEmpty());
  windowClick(second->sureButton());
  advance(300);
  settle();
  EXPECT_FALSE(secondBackdrop);
  EXPECT_TRUE(answers.indexes.empty());
}

// --- the control item view ---------------------------------------------------------------------

struct Clicks : DoorLockEventProtocol {
  std::vector<std::pair<DoorLockItemViel*, qint64>> calls;
  void doorLock(DoorLockItemViel* item, qint64 index) override { calls.push_back({item, index}); }
};

TEST_F(LockViewsTest, ItemViewKindsHaveTheirButtonsAndFollowTheirWidth) {
  Clicks clicks;
  auto* item = new DoorLockItemViel(QRect(0, 100, 320, 200), 2, &clicks, host);
  item->show();
  EXPECT_EQ(item->titleLabel()->text(), text("doorlockState"));
  EXPECT_EQ(item->subtitleLabel()->text(), text("doorlockSetState"));
  EXPECT_EQ(item->valueLabel2()->geometry(), QRect(25, 68, 170, 29));
  EXPECT_EQ(item->subtitleLabel()->geometry(), QRect(15, 104, 180, 29));
  EXPECT_EQ(item->sublineView()->geometry(), QRect(15, 133, 300, 1));
  // Each button reports its tag.
  for (auto* b : {item->controlBtn1(), item->controlBtn2(), item->controlBtn3(), item->controlBtn4()}) windowClick(b);
  ASSERT_EQ(clicks.calls.size(), 4u);
  for (qint64 i = 0; i < 4; ++i) EXPECT_EQ(clicks.calls[i], std::make_pair(item, i));
  item->setFrame(QRect(0, 100, 480, 200));
  EXPECT_EQ(item->controlBtn1()->geometry(), QRect(355, 34, 120, 36));
  EXPECT_EQ(item->controlBtn2()->geometry(), QRect(355, 73, 120, 36));
  EXPECT_EQ(item->controlBtn3()->geometry(), QRect(395, 138, 80, 36));
  EXPECT_EQ(item->controlBtn4()->geometry(), QRect(310, 138, 80, 36));
  EXPECT_EQ(item->lineView()->geometry(), QRect(15, 29, 460, 1));

  // The kinds, by their parts.
  struct Case {
    qint64 type;
    const char* heading;  // nullptr: none
    std::vector<const char*> buttons;
    bool secondLine, setRow;
  };
  for (const Case& c : {Case{0, "doorlockCtlState", {"doorlockGetCtlState"}, false, false},
                        Case{1, "doorlockCtlState", {"doorlockGetCtlState", "doorlockCtlable", "doorlockUnCtlable"}, false, true},
                        Case{3, "doorlockPower", {"doorlockGetPower"}, false, false},
                        Case{4, "doorlockHistory", {"doorlockGetHistory"}, false, false},
                        Case{7, nullptr, {""}, false, false}}) {
    SCOPED_TRACE(c.type);
    DoorLockItemViel panel(QRect(0, 0, 320, 150), c.type, nullptr);
    EXPECT_EQ(panel.titleLabel()->text(), c.heading ? text(c.heading) : QString());
    std::vector<lintel::platform::Button*> buttons;
    for (auto* b : {panel.controlBtn1(), panel.controlBtn2(), panel.controlBtn3(), panel.controlBtn4()})
      if (b) buttons.push_back(b);
    ASSERT_EQ(buttons.size(), c.buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      EXPECT_EQ(buttons[i]->tag(), int(i));
      EXPECT_EQ(buttons[i]->title(), *c.buttons[i] ? text(c.buttons[i]) : QString());
    }
    EXPECT_EQ(panel.valueLabel2() != nullptr, c.secondLine);
    EXPECT_EQ(panel.subtitleLabel() != nullptr, c.setRow);
    if (c.type == 1) {
      EXPECT_EQ(panel.controlBtn2()->geometry(), QRect(235, 102, 80, 36));  // the set row's right button
      EXPECT_EQ(panel.controlBtn3()->geometry(), QRect(150, 102, 80, 36));
    }
    // Index 1 has no line to go to on a one-line kind; index 0 fills the first.
    panel.setTheContentText("second", 1);
    panel.setTheContentText("first", 0);
    EXPECT_EQ(panel.valueLabel1()->text(), "first");
    for (auto* l : panel.findChildren<QLabel*>()) EXPECT_NE(l->text(), "second");
    panel.theControlBtnClick(panel.controlBtn1());  // no delegate: nothing happens
  }
}

// --- the badge ---------------------------------------------------------------------------------

struct Removals : QRBadgeViewDelegate {
  int yes = 0;
  void badgeViewIsRemoved(bool removed) override { yes += removed ? 1 : 0; }
};

TEST_F(LockViewsTest, ABadgeIsASquareOfAtLeast24PlacedByItsAlignment) {
  auto* parent = new lintel::platform::View(host);
  parent->setGeometry(50, 50, 100, 60);
  parent->show();
  QRBadgeView* badge = QRBadgeView::initWithParentView(parent, QRBadgeViewAlignmentTopRight);
  badge->setBadgeText("3");
  EXPECT_EQ(badge->size(), QSize(24, 24));
  // Top right: origin (W - w/2, -h/2) with w the text's width + 4, centre origin + 12, rounded up.
  const double w = badge->sizeOfTextForCurrentSettings().width() + 4;
  EXPECT_EQ(badge->badgeCenter(), QPointF(std::ceil(100 - w / 2 + 12), 0));
  EXPECT_EQ(badge->smallSide(), 18);  // 1.5 times half the width
  // An empty text keeps the size and draws nothing.
  badge->setBadgeText("");
  EXPECT_EQ(badge->size(), QSize(24, 24));
  EXPECT_FALSE(badge->smallBadgeView()->isVisible());
  // A long text makes the badge grow, square.
  badge->setBadgeText("12345678");
  const int side = int(std::round(badge->sizeOfTextForCurrentSettings().width() + 4));
  EXPECT_GT(side, 24);
  EXPECT_EQ(badge->size(), QSize(side, side));
  badge->setBadgeStrokeWidth(2);  // m = 4 on both sides
  EXPECT_EQ(badge->size(), QSize(side + 8, side + 8));

  // Centred on the attached view's frame by the alignment table.
  auto* button = new lintel::platform::Button(host);
  button->setGeometry(100, 200, 70, 70);
  button->show();
  struct Case {
    quint64 alignment;
    QPointF centre;
  };
  QRBadgeView* attached = QRBadgeView::initWithAttachView(button, 0);
  attached->setBadgeText("7");
  // Another value keeps the place it had.
  for (const Case& c : {Case{0, {100, 200}}, Case{3, {135, 235}}, Case{7, {170, 270}}, Case{9, {150, 225}},
                        Case{42, {150, 225}}}) {
    SCOPED_TRACE(c.alignment);
    attached->setBadgeViewAlignment(c.alignment);
    EXPECT_EQ(attached->badgeCenter(), c.centre);
  }
}

TEST_F(LockViewsTest, ADraggedBadgeSpringsBackUpTo100PointsAndIsTornOffBeyond) {
  auto* button = new lintel::platform::Button(host);
  button->setGeometry(100, 200, 70, 70);
  button->show();
  Removals removals;
  QPointer<QRBadgeView> badge = QRBadgeView::initWithAttachView(button, QRBadgeViewAlignmentTopRight);
  badge->setDelegate(&removals);
  badge->setBadgeText("5");
  settle();
  EXPECT_EQ(badge->badgeCenter(), QPointF(170, 200));
  lintel::testing::screenshot(window.get(), "lock_badge");

  // To 60 points: the circle shrinks by 3 / 20 × 1.5 and a neck joins the two.
  windowPress(host, QPoint(170, 200));
  windowMove(host, QPoint(230, 200));
  EXPECT_EQ(badge->badgeCenter(), QPointF(230, 200));
  EXPECT_DOUBLE_EQ(badge->smallSide(), (12 - 3) * 1.5);
  ASSERT_NE(badge->shapeLayer(), nullptr);
  EXPECT_TRUE(badge->shapePath().boundingRect().contains(QPointF(200, 200)));
  // At exactly 100 the neck is gone and the circle hidden; coming back draws no neck.
  windowMove(host, QPoint(270, 200));
  EXPECT_EQ(badge->shapeLayer(), nullptr);
  EXPECT_FALSE(badge->smallBadgeView()->isVisible());
  EXPECT_EQ(removals.yes, 1);
  windowMove(host, QPoint(260, 200));
  EXPECT_EQ(badge->shapeLayer(), nullptr);
  EXPECT_EQ(removals.yes, 1);
  windowMove(host, QPoint(270, 200));  // every move from 100 on tells the delegate
  EXPECT_EQ(removals.yes, 2);
  // Released at exactly 100: back to its place (the delegate hears it once more).
  windowRelease(host, QPoint(270, 200));
  EXPECT_EQ(removals.yes, 3);
  advance(300);
  settle();
  ASSERT_TRUE(badge);
  EXPECT_EQ(badge->geometry().center() + QPoint(1, 1), QPoint(170, 200));
  EXPECT_TRUE(badge->smallBadgeView()->isVisible());

  // Released at 101: it fades out and goes, with its circle.
  QPointer<lintel::platform::View> small = badge->smallBadgeView();
  windowPress(host, QPoint(170, 200));
  windowMove(host, QPoint(271, 200));
  windowRelease(host, QPoint(271, 200));
  settle();
  EXPECT_FALSE(small);
  ASSERT_TRUE(badge);
  advance(150);
  EXPECT_GT(lintel::platform::alpha(badge), 0.0);
  EXPECT_LT(lintel::platform::alpha(badge), 1.0);
  advance(150);
  settle();
  EXPECT_FALSE(badge);
}

TEST_F(LockViewsTest, ABadgeInsideItsParentLetsTheTouchThrough) {
  auto* parent = new lintel::platform::Button(host);
  parent->setGeometry(50, 50, 100, 60);
  parent->show();
  int taps = 0;
  QObject::connect(parent, &lintel::platform::Button::touchUpInside, [&taps] { ++taps; });
  QRBadgeView* badge = QRBadgeView::initWithParentView(parent, QRBadgeViewAlignmentCenter);
  badge->setBadgeText("9");
  const QPointF before = badge->badgeCenter();
  windowClick(badge);
  EXPECT_EQ(taps, 1);
  // A drag that starts on the badge is the parent's touch.
  windowPress(badge);
  windowMove(parent, QPoint(90, 50));
  windowRelease(parent, QPoint(90, 50));
  EXPECT_EQ(badge->badgeCenter(), before);
  EXPECT_EQ(taps, 2);
}

TEST(BadgeNeck, TheOutlineRunsAroundBothCircles) {
  // A badge of radius 12 at (100, 0), the circle of radius 9 at the origin.
  const QPainterPath path = QRBadgeView::neckPath(QPointF(100, 0), 12, QPointF(0, 0), 9);
  // A line, a curve (kept as a cubic: two control points and its end), a line, a curve.
  ASSERT_EQ(path.elementCount(), 1 + 1 + 3 + 1 + 3);
  auto at = [&](int i) { return QPointF(path.elementAt(i).x, path.elementAt(i).y); };
  auto near = [](QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()) < 1e-9; };
  EXPECT_EQ(at(0), QPointF(0, 9));      // A
  EXPECT_EQ(at(1), QPointF(0, -9));     // B
  // Through O = (50, -9): the cubic's first control point is B + 2/3 (O - B).
  EXPECT_TRUE(near(at(2), QPointF(100.0 / 3, -9)));
  EXPECT_EQ(at(4), QPointF(100, -12));  // C
  EXPECT_EQ(at(5), QPointF(100, 12));   // D
  EXPECT_TRUE(near(at(6), QPointF(200.0 / 3, 10)));  // D + 2/3 (P - D), P = (50, 9)
  EXPECT_EQ(at(8), QPointF(0, 9));      // back to A
  EXPECT_FLOAT_EQ(QRBadgeView::pointToPoitnDistanceWithPoint({0, 0}, {3, 4}), 5.0f);
}

}  // namespace
