// The activation windows in virtual time, with an observer that records every
// "DEVICENOTACTIVITY" with the tick it came in.
#include <gtest/gtest.h>

#include <any>

#include "MainInterface/DetailViewControllers/DoorLock/LockStateModel.h"
#include "platform/notification_center.h"
#include "support/ui_test.h"

namespace {

// Works on the one shared LockStateModel, so its entries and timer are reset on both sides of a
// test. Posts are kept as (tick, uid) pairs, which lets a test ask at which ticks a given lock was
// announced.
class LockWindowTest : public lintel::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    model.resetForTests();
    // The callback writes to posts through this, so the observer must not outlive the fixture;
    // TearDown drops it before resetting the model.
    observer = lintel::platform::ScopedObserver(LockStateModel::kDeviceNotActivity,
                                                [this](const lintel::platform::Notification& n) {
                                                  posts.push_back({tick, std::any_cast<std::string>(n.userInfo.at("uid"))});
                                                });
  }
  void TearDown() override {
    observer.reset();
    model.resetForTests();
    UiTest::TearDown();
  }
  // tick goes up before the clock moves, so a post made during the nth second is recorded as n.
  // One advance over several seconds would give all its posts the same number.
  void ticks(int n) {
    for (int i = 0; i < n; ++i) {
      ++tick;
      advance(1000);
    }
  }
  std::vector<int> ticksOf(const std::string& uid) const {
    std::vector<int> out;
    for (const auto& [t, u] : posts)
      if (u == uid) out.push_back(t);
    return out;
  }
  static std::vector<int> range(int from, int to) {
    std::vector<int> out;
    for (int i = from; i <= to; ++i) out.push_back(i);
    return out;
  }

  LockStateModel& model = LockStateModel::sharedInstanced();
  lintel::platform::ScopedObserver observer;
  std::vector<std::pair<int, std::string>> posts;
  int tick = 0;
};

TEST_F(LockWindowTest, AWindowRunsFiftyTicksAndIsAnnouncedUntilItIsGone) {
  EXPECT_EQ(model.lockBeginActivityWithDeviceUid("5"), 0);
  ticks(10);
  // Beginning again does not lengthen the window.
  EXPECT_EQ(model.lockBeginActivityWithDeviceUid("5"), 10);
  std::vector<bool> canSearch;
  for (int i = 0; i < 75; ++i) {
    // Asked before the tick, so the first pass sees tick 10 and the answer turns false on the pass
    // that starts at 50. canSearch is filled after the tick, so its element 0 belongs to tick 11.
    EXPECT_EQ(model.lockIsActivityWithDeviceUid("5"), tick < 50) << tick;
    ticks(1);
    canSearch.push_back(model.isCanSearchWithUid("5"));
  }
  EXPECT_EQ(ticksOf("5"), range(50, 71));  // 22 posts, one a tick
  EXPECT_TRUE(model.timeArray().empty());
  // NO exactly while wDelayTime is 50 to 69.
  for (int t = 11; t <= 85; ++t) EXPECT_EQ(canSearch[t - 11], !(t >= 50 && t <= 69)) << t;
  EXPECT_FALSE(model.timer().has_value());  // the tick that found no entry stopped it
  EXPECT_EQ(model.lockuId(), "5");
}

TEST_F(LockWindowTest, AWindowEndedEarlyIsAnnouncedFromTheSecondTickOn) {
  model.lockBeginActivityWithDeviceUid("5");
  ticks(3);
  model.removeDeviceActivationTimeWithUid("5");
  EXPECT_FALSE(model.lockIsActivityWithDeviceUid("5"));
  ticks(1);  // wDelayTime jumps to 50, silently
  EXPECT_TRUE(posts.empty());
  EXPECT_FALSE(model.isCanSearchWithUid("5"));
  ticks(21);
  EXPECT_EQ(ticksOf("5"), range(5, 25));
  EXPECT_TRUE(model.timeArray().empty());
  ticks(5);
  EXPECT_EQ(posts.size(), 21u);

  // Ended with no entry: nothing; beginning in the closing phase starts afresh.
  model.removeDeviceActivationTimeWithUid("8");
  model.lockBeginActivityWithDeviceUid("6");
  // Age 55 is past the window's end but before its last post at 71, so the entry still exists when
  // begin is called again. The returned 0 and the 49 quiet ticks after it show a full new window.
  ticks(55);
  EXPECT_EQ(model.lockBeginActivityWithDeviceUid("6"), 0);
  EXPECT_TRUE(model.lockIsActivityWithDeviceUid("6"));
  const std::size_t before = posts.size();
  ticks(49);
  EXPECT_EQ(posts.size(), before);
}

TEST_F(LockWindowTest, NoUidStartsNothing) {
  for (const char* uid : {"", "(null)"}) {
    // A new window returns 0 too, so the empty timeArray and the missing timer are what show the
    // refusal.
    EXPECT_EQ(model.lockBeginActivityWithDeviceUid(uid), 0);
    EXPECT_TRUE(model.timeArray().empty());
    EXPECT_FALSE(model.timer().has_value());
  }
  EXPECT_TRUE(model.isCanSearchWithUid("5"));
  EXPECT_FALSE(model.lockIsActivityWithDeviceUid("5"));
}

TEST_F(LockWindowTest, TwoLocksShareOneTimer) {
  model.lockBeginActivityWithDeviceUid("5");
  const auto first = model.timer();
  ASSERT_TRUE(first.has_value());
  ticks(10);
  const auto running = model.timer();
  model.lockBeginActivityWithDeviceUid("-7");
  EXPECT_EQ(model.timer(), running);  // no second timer
  EXPECT_EQ(model.timeArray().size(), 2u);
  // Tick 90 lies past both last posts, 71 and, for the lock begun ten ticks later, 81. The timer
  // must outlive the first entry and stop after the second.
  ticks(80);
  EXPECT_EQ(ticksOf("5"), range(50, 71));
  EXPECT_EQ(ticksOf("-7"), range(60, 81));
  EXPECT_FALSE(model.timer().has_value());
  // A later begin makes a new timer.
  model.lockBeginActivityWithDeviceUid("5");
  EXPECT_TRUE(model.timer().has_value());
}

// The screens read a window's end by the notification's uid text.
TEST(LockWindowNotice, IsForTheLockWhoseSignedDecimalUidItCarries) {
  using lintel::platform::Notification;
  struct Case {
    // Held as std::any so that a case can carry something other than text: the last one holds the
    // int 70196, which must give false and not an exception.
    std::any uid;
    std::uint32_t lock;
    bool forIt;
  };
  // "-1" stands for the 32-bit pattern 0xFFFFFFFF. Empty text must fail, or it would pass for lock
  // 0.
  for (const Case& c : {Case{std::string("70196"), 70196, true}, Case{std::string("70197"), 70196, false},
                        Case{std::string("-1"), 0xFFFFFFFF, true}, Case{std::string("70196x"), 70196, false},
                        Case{std::string(""), 0, false}, Case{70196, 70196, false}}) {
    Notification note{LockStateModel::kDeviceNotActivity, {}, {{"uid", c.uid}}};
    EXPECT_EQ(LockStateModel::isNotificationForLock(note, c.lock), c.forIt) << c.lock;
  }
  EXPECT_FALSE(LockStateModel::isNotificationForLock(Notification{LockStateModel::kDeviceNotActivity, {}, {}}, 0));
}

}  // namespace
