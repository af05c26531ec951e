// The door-lock panel of a viewer call, driven from a host of the live view's size against
// the fake LAN gateway in virtual time: no lock, one lock, two locks, the keypad and the
// masked opening command, the lock's answers, the close after an opening, the end of a lock's
// activation window and the delayed steps once the panel is gone. The keypad on its own too.
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "Common/DiviradButton.h"
#include "MainInterface/DetailViewControllers/DoorLock/KeyBoardView.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockPassword.h"
#include "lock_panel_stage.h"
#include "support/legibility.h"

using namespace locktest;
using lintel::testing::screenshot;

namespace {

// The opening command as the gateway reads it: set-state on the lock's device block, state 1,
// six bytes of password XORed with the link's mask.
Bytes openingCommand(std::uint32_t uid, const Bytes& plain) {
  const std::array<std::uint8_t, 6> mask = JNI_iOS_SDK::Config{}.lockPasswordMask;
  Bytes b{0x82, 0x14, 0x02, static_cast<std::uint8_t>(uid & 0xFF), static_cast<std::uint8_t>((uid >> 8) & 0xFF),
          0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(uid >> 16), 0, 0, 0x01, 0x06};
  for (std::size_t i = 0; i < 6; ++i) b.push_back(static_cast<std::uint8_t>(plain[i] ^ mask[i]));
  return b;
}

TEST(LockPasswordTest, TypedDigitsThenZerosSixBytes) {
  struct Case {
    const char* typed;
    std::optional<Bytes> bytes;
  };
  for (const Case& c : {Case{"123456", Bytes{1, 2, 3, 4, 5, 6}}, Case{"9", Bytes{9, 0, 0, 0, 0, 0}},
                        Case{"0700", Bytes{0, 7, 0, 0, 0, 0}}, Case{"", std::nullopt}, Case{"1234567", std::nullopt},
                        Case{"12a4", std::nullopt}, Case{"١٢", std::nullopt}}) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(lockpassword::plainBytes(QString::fromUtf8(c.typed)), c.bytes);
  }
}

TEST_F(LockPanelTest, NoLockShowsTheRequestOverAnEmptyStrip) {
  DeviceListView* panel = slideUp();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->geometry(), QRect(0, 427, 375, 170));
  EXPECT_EQ(panel->titleLabel()->text(), text("selectDoor"));
  EXPECT_TRUE(panel->deviceScrollView()->isVisible());
  EXPECT_EQ(panel->deviceScrollView()->geometry(), QRect(0, 50, 375, 120));
  EXPECT_EQ(panel->deviceScrollView()->widget()->width(), 20);
  EXPECT_EQ(panel->lockButton(0), nullptr);
  EXPECT_FALSE(panel->unLockButton()->isVisible());
  EXPECT_FALSE(panel->activationLabel()->isVisible());
  EXPECT_EQ(panel->currentDevInfo(), nullptr);
  EXPECT_EQ(hub->doorLockInfoDelegate(), static_cast<DoorLockInfoDelegate*>(panel));
  EXPECT_TRUE(sent().empty());
}

TEST_F(LockPanelTest, OneLockIsChosenAtOnceAndWaitsForTheLocksOwnAnswer) {
  auto lock = addLock(kLockA, "Front");
  // Its window is open, but the panel does not ask the window model.
  LockStateModel::sharedInstanced().lockBeginActivityWithDeviceUid("70196");
  DeviceListView* panel = slideUp();
  EXPECT_EQ(panel->currentDevInfo(), lock);
  EXPECT_FALSE(panel->deviceScrollView()->isVisible());
  EXPECT_EQ(panel->titleLabel()->text(), "Front");
  EXPECT_EQ(panel->activationLabel()->text(), text("doorlockNotActive"));
  EXPECT_TRUE(panel->unLockButton()->isVisible());
  EXPECT_FALSE(panel->unLockButton()->isEnabled());
  EXPECT_EQ(panel->unLockButton()->geometry(), QRect(147, 90, 80, 80));
  EXPECT_EQ(sent(), std::vector<Bytes>{controllableQuery(kLockA)});
  advance(1500);
  EXPECT_TRUE(sent().empty());  // no second query on this path

  // Only a YES for this lock counts.
  hub->doorLockInfoDelegate()->doorLock(kLockB, true);
  hub->doorLockInfoDelegate()->doorLock(kLockA, false);
  EXPECT_FALSE(panel->unLockButton()->isEnabled());
  hub->doorLockInfoDelegate()->doorLock(kLockA, true);
  EXPECT_TRUE(panel->unLockButton()->isEnabled());
  EXPECT_TRUE(panel->isControlable());
  EXPECT_EQ(panel->activationLabel()->text(), text("doorlockActive"));

  // The viewer's button again while the panel is up: the same panel, the one-lock path anew.
  DeviceListView* again = slideUp();
  EXPECT_EQ(again, panel);
  EXPECT_EQ(host->findChildren<DeviceListView*>().size(), 1);
  EXPECT_FALSE(panel->unLockButton()->isEnabled());
  EXPECT_EQ(panel->activationLabel()->text(), text("doorlockNotActive"));
  EXPECT_EQ(sent(), std::vector<Bytes>{controllableQuery(kLockA)});
}

TEST_F(LockPanelTest, TwoLocksAreChosenInTheStripWithASecondQuery) {
  addLock(kLockA, "Front");
  auto back = addLock(kLockB, "Back");
  hub->allTheDevicesArray().push_back(device(0x2222, 1, 0x0100, "Lamp"));
  DeviceListView* panel = slideUp();
  EXPECT_EQ(panel->titleLabel()->text(), text("selectDoor"));
  EXPECT_EQ(panel->deviceScrollView()->widget()->width(), 220);
  for (int i = 0; i < 2; ++i) {
    DiviradButton* b = panel->lockButton(i);
    ASSERT_NE(b, nullptr) << i;
    EXPECT_EQ(b->tag(), 3000 + i);
    EXPECT_EQ(b->geometry(), QRect(20 + 100 * i, 10, 80, 100));
    EXPECT_EQ(b->wImageView()->geometry(), QRect(5, 0, 70, 70));  // a round picture
    EXPECT_EQ(b->wImageView()->cornerRadius(), 35);
    EXPECT_EQ(b->wTitleLabel()->geometry(), QRect(0, 70, 80, 30));
  }
  EXPECT_EQ(panel->lockButton(0)->title(), "Front");
  EXPECT_EQ(panel->lockButton(1)->title(), "Back");
  screenshot(window.get(), QStringLiteral("lock_panel_two_locks"));
  // A panel lower than its parts one under the other (a low wide window's, 126 or 166 points):
  // the title on Cancel's line, the strip under it, its buttons as tall as it has room for,
  // their pictures round, and back at full height as before.
  const QRect full = panel->geometry();
  const struct {
    int height;
    QRect strip, button;
  } lows[] = {{126, {0, 42, 327, 84}, {20, 4, 60, 76}}, {166, {0, 42, 327, 124}, {20, 12, 80, 100}}};
  for (const auto& low : lows) {
    SCOPED_TRACE(low.height);
    panel->setGeometry(241, 667 - 70 - low.height, 327, low.height);
    EXPECT_EQ(panel->titleLabel()->y(), panel->cancelButton()->y());
    EXPECT_EQ(panel->deviceScrollView()->geometry(), low.strip);
    EXPECT_EQ(panel->lockButton(0)->geometry(), low.button);
    const QRect picture = panel->lockButton(1)->wImageView()->geometry();
    EXPECT_EQ(picture.width(), picture.height());
    EXPECT_EQ(picture.left(), low.button.width() - (picture.right() + 1));  // centred across its button
  }
  panel->setGeometry(full);
  EXPECT_EQ(panel->lockButton(1)->geometry(), QRect(120, 10, 80, 100));

  windowClick(panel->lockButton(1));
  EXPECT_EQ(panel->currentDevInfo(), back);
  EXPECT_EQ(panel->titleLabel()->text(), "Back");
  EXPECT_FALSE(panel->deviceScrollView()->isVisible());
  EXPECT_EQ(sent(), std::vector<Bytes>{controllableQuery(kLockB)});
  advance(1499);
  EXPECT_TRUE(sent().empty());
  advance(1);
  EXPECT_EQ(sent(), std::vector<Bytes>{controllableQuery(kLockB)});
}

// What choosing a lock shows and asks, by the state of the lock's activation window.
// A lock's title wraps at its breaks (spaces, between Han characters); a name without a break
// that is wider than the button is one line that loses its middle, so that both of its ends
// show and two such names read apart.
TEST_F(LockPanelTest, ALockTitleWithoutABreakKeepsBothEndsOnOneLine) {
  struct Case {
    const char* first;
    const char* second;
    bool oneLine;
  };
  const Case cases[] = {
      {"MMMMMMMMMMMMMMMMM1", "MMMMMMMMMMMMMMMMM2", true},
      {"Front door of the house", "Back door of the house", false},
      {"客厅大门智能门锁", "客厅后门智能门锁", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    QWidget strip;
    strip.resize(220, 120);
    strip.setStyleSheet(QStringLiteral("background: white"));
    strip.setAutoFillBackground(true);
    int x = 20;
    for (const char* name : {c.first, c.second}) {
      auto* b = new DiviradButton(QRect(x, 10, 80, 100), &strip);  // as the panel lays a lock
      b->setImageEdgeInsets({0, 5, 30, 5});
      b->setTitleEdgeInsets({70, 0, 0, 0});
      b->setTitleFontSize(12);
      b->setTitleColor(Qt::blue);
      b->setTitle(QString::fromUtf8(name));
      lintel::platform::Label* title = b->wTitleLabel();
      EXPECT_EQ(title->numberOfLines() == 1, c.oneLine);
      if (c.oneLine) {
        EXPECT_EQ(title->drawnText().left(3), QString::fromUtf8(name).left(3)) << title->drawnText().toStdString();
        EXPECT_EQ(title->drawnText().right(3), QString::fromUtf8(name).right(3)) << title->drawnText().toStdString();
      }
      x += 100;
    }
    strip.show();
    settle();
    EXPECT_TRUE(lintel::testing::legible(&strip, "lock titles"));
  }
}

TEST_F(LockPanelTest, ChoosingALockFollowsItsActivationWindow) {
  addLock(kLockA, "Front");
  addLock(kLockB, "Back");
  struct Case {
    const char* name;
    int windowTicks;  // -1: no window; else the window began that many seconds ago
    bool active;
    std::size_t queries;
  };
  for (const Case& c : {Case{"no window", -1, false, 2}, Case{"open", 10, true, 2},
                        Case{"closing phase", 55, false, 0}}) {
    SCOPED_TRACE(c.name);
    LockStateModel::sharedInstanced().resetForTests();
    if (c.windowTicks >= 0) {
      LockStateModel::sharedInstanced().lockBeginActivityWithDeviceUid("70196");
      advance(1000 * c.windowTicks);
    }
    mark();
    DeviceListView* panel = slideUp();
    windowClick(panel->lockButton(0));
    advance(1500);
    EXPECT_EQ(sent().size(), c.queries);
    EXPECT_EQ(panel->isControlable(), c.active);
    EXPECT_EQ(panel->unLockButton()->isEnabled(), c.active);
    EXPECT_EQ(panel->activationLabel()->text(), text(c.active ? "doorlockActive" : "doorlockNotActive"));
    windowClick(panel->cancelButton());
    advance(250);
  }
}

TEST_F(LockPanelTest, CancelSlidesThePanelAwayAndDropsTheDelayedQuery) {
  addLock(kLockA, "Front");
  addLock(kLockB, "Back");
  QPointer<DeviceListView> panel = slideUp();
  windowClick(panel->lockButton(1));
  EXPECT_EQ(sent().size(), 1u);
  advance(1000);
  windowClick(panel->cancelButton());
  EXPECT_FALSE(panel->isPopup());
  EXPECT_EQ(panel->currentDevInfo(), nullptr);
  EXPECT_EQ(hub->doorLockInfoDelegate(), nullptr);
  advance(125);
  ASSERT_TRUE(panel);
  EXPECT_GT(panel->y(), 427);
  EXPECT_LT(panel->y(), 667);
  advance(125);
  EXPECT_FALSE(panel);  // removed at the end of the slide
  advance(1000);
  EXPECT_TRUE(sent().empty());
  // The next tap makes a new panel.
  DeviceListView* next = slideUp();
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(next->isPopup());
}

TEST_F(LockPanelTest, TheKeypadOverTheLiveViewSendsTheMaskedPassword) {
  addLock(kLockA, "Front");
  DeviceListView* panel = slideUp();
  sent();
  hub->doorLockInfoDelegate()->doorLock(kLockA, true);
  windowClick(panel->unLockButton());
  KeyBoardView* keypad = panel->keyboard();
  ASSERT_NE(keypad, nullptr);
  EXPECT_EQ(keypad->frame(), QRectF(0, 284.5, 375, 312.5));
  ASSERT_NE(keypad->modelView(), nullptr);
  // Its backdrop covers the whole window, not the view down to the panel's line only.
  EXPECT_EQ(keypad->modelView()->parentWidget(), window.get());
  EXPECT_EQ(keypad->modelView()->geometry(), window->rect());
  EXPECT_TRUE(keypad->modelView()->geometry().contains(panel->geometry()));
  EXPECT_EQ(host->mapFrom(window.get(), keypad->mapTo(window.get(), QPoint(0, 0))), QPoint(0, 285));
  EXPECT_EQ(host->mapFrom(window.get(), keypad->mapTo(window.get(), QPoint(0, keypad->height()))).y(), 597);  // the panel's bottom line
  screenshot(window.get(), QStringLiteral("lock_panel_keypad"));

  // The panel cannot be reached under the keypad and its backdrop.
  for (QWidget* w : {static_cast<QWidget*>(panel->cancelButton()), static_cast<QWidget*>(panel->unLockButton())}) {
    QWidget* hit = window->childAt(lintel::testing::windowPoint(w));
    EXPECT_TRUE(hit == keypad->modelView() || keypad->modelView()->isAncestorOf(hit));
  }

  for (const char* digit : {"1", "2", "3", "4", "5", "6"}) windowClick(keypad->digitButton(digit));
  QPointer<KeyBoardView> gone(keypad);
  windowClick(keypad->button(KeyBoardView::kConfirmTag));
  settle();
  EXPECT_FALSE(gone);
  EXPECT_EQ(sent(), std::vector<Bytes>{openingCommand(kLockA, {1, 2, 3, 4, 5, 6})});
  // The panel waits for the lock; nothing times out.
  advance(60000);
  EXPECT_TRUE(panel->isPopup());
  EXPECT_EQ(panel->activationLabel()->text(), text("doorlockActive"));

  // Fewer digits: zeros after them.
  windowClick(panel->unLockButton());
  ASSERT_NE(panel->keyboard(), nullptr);
  windowClick(panel->keyboard()->digitButton("0"));
  windowClick(panel->keyboard()->digitButton("9"));
  windowClick(panel->keyboard()->button(KeyBoardView::kConfirmTag));
  EXPECT_EQ(sent(), std::vector<Bytes>{openingCommand(kLockA, {0, 9, 0, 0, 0, 0})});
  // The panel's mask is the link's, as in the command.
  const Bytes command = openingCommand(kLockA, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(panel->encrypt({1, 2, 3, 4, 5, 6}), Bytes(command.end() - 6, command.end()));
  EXPECT_EQ(panel->encrypt({1, 2, 3}), std::nullopt);
}

TEST_F(LockPanelTest, TheLocksAnswersShowInTheLineAndAsToasts) {
  addLock(kLockA, "Front");
  struct Case {
    const char* name;
    std::uint32_t uid;
    Bytes report;
    const char* label;  // nullptr: unchanged
    const char* toast;  // nullptr: none
  };
  const Case cases[] = {
      {"opened, another lock", kLockB, {9, 1, 0}, nullptr, nullptr},
      {"0 1", kLockA, {9, 0, 1}, nullptr, nullptr},
      {"1 5", kLockA, {9, 1, 5}, nullptr, nullptr},
      {"four bytes", kLockA, {9, 1, 0, 0}, nullptr, nullptr},
      {"two bytes", kLockA, {1, 0}, nullptr, nullptr},
      {"3 127", kLockA, {9, 3, 127}, "forbidtoremoteopen", "forbidtoremoteopen"},
      {"0 2", kLockA, {9, 0, 2}, "forbidtoremoteopen", "forbidtoremoteopen"},
      {"1 1", kLockA, {9, 1, 1}, "DoorOpenFailByRemoteControl", "passWrong"},
  };
  DeviceListView* panel = slideUp();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hub->doorLockInfoDelegate()->doorLock(kLockA, true);
    log.toasts.clear();
    hub->doorLockInfoDelegate()->doorLockReportDataClusterAttrib(c.uid, c.report, 0x0101, 0);
    EXPECT_EQ(panel->activationLabel()->text(), text(c.label ? c.label : "doorlockActive"));
    EXPECT_EQ(toasts(), c.toast ? QStringList{text(c.toast)} : QStringList{});
    // The user may try again.
    EXPECT_TRUE(panel->isControlable());
    EXPECT_FALSE(panel->unLockButton()->isSelected());
  }

  // Opened: the button shows its pressed picture and ignores taps; the panel closes 2 s later.
  log.toasts.clear();
  hub->doorLockInfoDelegate()->doorLockReportDataClusterAttrib(kLockA, {0, 1, 0}, 0x0101, 0);
  EXPECT_EQ(panel->activationLabel()->text(), text("DoorOpenSuccessByRemoteControl"));
  EXPECT_TRUE(panel->unLockButton()->isSelected());
  EXPECT_FALSE(panel->isControlable());
  EXPECT_TRUE(toasts().isEmpty());
  hub->doorLockInfoDelegate()->doorLock(kLockA, true);  // even once it is controllable again
  windowClick(panel->unLockButton());
  EXPECT_EQ(panel->keyboard(), nullptr);
  QPointer<DeviceListView> guard(panel);
  advance(1999);
  EXPECT_TRUE(panel->isPopup());
  EXPECT_EQ(panel->y(), 427);
  advance(1);
  EXPECT_FALSE(panel->isPopup());
  EXPECT_EQ(hub->doorLockInfoDelegate(), nullptr);
  advance(249);
  ASSERT_TRUE(guard);
  EXPECT_GT(panel->y(), 600);
  advance(1);
  EXPECT_FALSE(guard);
}

TEST_F(LockPanelTest, TheEndOfTheLocksWindowIgnoresTapsUntilItAnswersAgain) {
  addLock(kLockA, "Front");
  DeviceListView* panel = slideUp();
  hub->doorLockInfoDelegate()->doorLock(kLockA, true);
  LockStateModel::sharedInstanced().postNotificationWithUid("70197");  // another lock
  EXPECT_TRUE(panel->isControlable());
  LockStateModel::sharedInstanced().postNotificationWithUid("70196");
  EXPECT_FALSE(panel->isControlable());
  EXPECT_EQ(panel->activationLabel()->text(), text("doorlockNotActive"));
  EXPECT_TRUE(panel->unLockButton()->isEnabled());
  windowClick(panel->unLockButton());
  EXPECT_EQ(panel->keyboard(), nullptr);
  hub->doorLockInfoDelegate()->doorLock(kLockA, true);
  EXPECT_EQ(panel->activationLabel()->text(), text("doorlockActive"));
  windowClick(panel->unLockButton());
  EXPECT_NE(panel->keyboard(), nullptr);
}

// The panel may go with the call before its delayed steps: they then send and change nothing.
TEST_F(LockPanelTest, DelayedStepsOfAPanelThatIsGoneDoNothing) {
  addLock(kLockA, "Front");
  addLock(kLockB, "Back");
  DeviceListView* panel = slideUp();
  windowClick(panel->lockButton(0));
  hub->doorLockInfoDelegate()->doorLockReportDataClusterAttrib(kLockA, {0, 1, 0}, 0, 0);
  EXPECT_EQ(sent().size(), 1u);
  delete panel;
  EXPECT_EQ(hub->doorLockInfoDelegate(), nullptr);
  advance(3000);
  EXPECT_TRUE(sent().empty());
}

TEST_F(LockPanelTest, ALinkThatIsDownSendsNothingAndThePanelStaysAsItIs) {
  addLock(kLockA, "Front");
  // The link is released: the commands return -1 at once.
  link->ReleaseResource();
  settle();
  log.toasts.clear();
  const std::size_t frames = gateway.frameCount();
  DeviceListView* panel = slideUp();
  EXPECT_EQ(panel->activationLabel()->text(), text("doorlockNotActive"));
  hub->doorLockInfoDelegate()->doorLock(kLockA, true);
  windowClick(panel->unLockButton());
  ASSERT_NE(panel->keyboard(), nullptr);
  for (const char* digit : {"4", "4"}) windowClick(panel->keyboard()->digitButton(digit));
  windowClick(panel->keyboard()->button(KeyBoardView::kConfirmTag));
  EXPECT_EQ(panel->activationLabel()->text(), text("doorlockActive"));
  EXPECT_TRUE(log.toasts.empty());
  lintel::platform::drainGlobalQueues();
  EXPECT_EQ(gateway.frameCount(), frames);  // refused at once: nothing was queued
}

}  // namespace
