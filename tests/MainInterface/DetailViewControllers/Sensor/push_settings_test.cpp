// The push settings against the fake gateway cloud and the recording push service.
#include <QTest>

#include "MainInterface/DetailViewControllers/Sensor/Screens/PushSetViewController.h"
#include "MainInterface/DetailViewControllers/Sensor/ZqNudgerModel.h"
#include "MainInterface/DetailViewControllers/Sensor/history_fixture.h"
#include "app/ZqDefaultViewController.h"
#include "fakes/fake_push_service.h"
#include "fakes/qt/FakeGatewayCloud.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"
#include "support/ui_test.h"
#include "support/cloud_answers.h"
#include "support/patience.h"

using namespace lintel::platform;
using lintel::testing::FakeGatewayCloud;
using lintel::testing::screenshot;
using lintel::testing::tap;

namespace {

class PushSettings : public lintel::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    model().resetForTests();
    cloud = std::make_unique<FakeGatewayCloud>();
    lintel::testing::useCloud(*cloud);
    push = std::make_shared<lintel::fakes::RecordingPushService>();
    setPushService(push);
    for (const char* key : {ZqNudgerModel::kAppRemotePushSettedKey, ZqNudgerModel::kSetPushLockArrayKey,
                            ZqNudgerModel::kPushRemindedSetKey, PushSetViewController::kDiviradPushSetKey})
      defaults().removeObjectForKey(key);
    Array accounts;
    for (const char* name : {"alice", "bob"})
      accounts.push_back(Value(Dictionary{{"usernamekey", Value(name)}, {"userpasskey", Value("pw")}}));
    defaults().setObject(Value(accounts), ZqNudgerModel::kSavedAccountsKey);
    model().setHubAccountHook([] { return std::make_pair(QString("alice"), QString("pw")); });
    model().setDoorLocksHook([this] { return locks; });
    window = std::make_unique<Window>();
    window->resize(320, 568);
    root = new ZqDefaultViewController;
    nav = new NavigationController(root);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    settle();
  }
  void TearDown() override {
    // Every answer of this case is handled here, not in the next case's screen.
    answersHandled();
    window.reset();
    model().resetForTests();
    setPushService(nullptr);
    defaults().removeObjectForKey(ZqNudgerModel::kSavedAccountsKey);
    cloud.reset();
    UiTest::TearDown();
  }
  static ZqNudgerModel& model() { return ZqNudgerModel::sharedInstanced(); }
  static UserDefaults& defaults() { return UserDefaults::standardUserDefaults(); }
  QList<FakeGatewayCloud::Request> posts() const { return cloud->requestsTo("/c2/nudger.php"); }
  bool waitPosts(int n) {
    return QTest::qWaitFor(
        [&] {
          settle();
          return posts().size() >= n;
        },
        lintel::testing::kPatienceMs);
  }
  // Every request posted so far has had its answer handled, and the loop has run dry after
  // it: the marker that the screen had its chance to send more.
  bool answersHandled() {
    return lintel::testing::everyCloudAnswerHandled([&] { settle(); });
  }
  void quiet() {
    ASSERT_TRUE(answersHandled());
    settle();
  }
  // The screen's own lock search has been seen by the cloud and its answer handled.
  bool searchAnswered(PushSetViewController* s) {
    return QTest::qWaitFor(
        [&] {
          settle();
          return !posts().isEmpty() && lintel::sensor::GatewayCloudClient::shared().requestsInFlight() == 0;
        },
        lintel::testing::kPatienceMs) &&
           s->dataArray()[0].name == QString::fromUtf8("门锁信息推送");
  }
  PushSetViewController* open() {
    auto* s = new PushSetViewController;
    nav->pushViewController(s, false);
    settle();
    return s;
  }
  PushTableViewCell* row(PushSetViewController* s, int r) {
    return qobject_cast<PushTableViewCell*>(s->tableView()->cellForRowAtIndexPath({0, r}));
  }
  static std::shared_ptr<DeviceInfo> lock(std::uint32_t uid) {
    auto d = std::make_shared<DeviceInfo>();
    d->setUId(uid);
    d->setDeviceId(0x000A);
    return d;
  }

  std::unique_ptr<FakeGatewayCloud> cloud;
  std::shared_ptr<lintel::fakes::RecordingPushService> push;
  std::unique_ptr<Window> window;
  ZqDefaultViewController* root = nullptr;
  NavigationController* nav = nullptr;
  std::vector<std::shared_ptr<DeviceInfo>> locks;
};

TEST_F(PushSettings, TheLockRowFollowsTheCloudsAnswerAndItsSwitchRegistersOrUnregisters) {
  auto* s = open();
  EXPECT_EQ(s->title(), QString::fromUtf8("推送设置"));
  ASSERT_EQ(s->dataArray().size(), 2u);
  EXPECT_EQ(row(s, 0)->nameLabel()->text(), QString::fromUtf8("门锁消息推送"));
  EXPECT_TRUE(row(s, 0)->pushSwitchControl()->isOn());
  EXPECT_EQ(row(s, 1)->nameLabel()->text(), QString::fromUtf8("猫眼消息推送"));
  EXPECT_FALSE(row(s, 1)->pushSwitchControl()->isVisible());
  EXPECT_EQ(row(s, 1)->accessoryType(), TableViewCell::AccessoryDisclosureIndicator);

  // The search finds no lock: {"item":[]}.
  ASSERT_TRUE(searchAnswered(s));
  ASSERT_EQ(posts().size(), 1);
  EXPECT_EQ(posts()[0].field("userNo"), "alice");
  EXPECT_EQ(s->dataArray()[0].SwitchOff, "off");
  EXPECT_FALSE(row(s, 0)->pushSwitchControl()->isOn());
  screenshot(window.get(), "push_settings");

  // On without locks: nothing; on with two: two registrations; off: one per saved account.
  tap(row(s, 0)->pushSwitchControl());
  quiet();
  EXPECT_EQ(posts().size(), 1);
  tap(row(s, 0)->pushSwitchControl());
  ASSERT_TRUE(waitPosts(3));  // the two unregistrations
  locks = {lock(0x10001), lock(0x10002)};
  tap(row(s, 0)->pushSwitchControl());
  ASSERT_TRUE(waitPosts(5));
  quiet();
  const auto all = posts();
  ASSERT_EQ(all.size(), 5);
  QStringList unregistered{all[1].field("userNo"), all[2].field("userNo")};
  unregistered.sort();
  EXPECT_EQ(unregistered, (QStringList{"alice", "bob"}));
  EXPECT_EQ(all[1].field("pushoption"), "0");
  QStringList registered{all[3].field("uid"), all[4].field("uid")};
  registered.sort();
  EXPECT_EQ(registered, (QStringList{"65537", "65538"}));
  EXPECT_EQ(all[3].field("pushoption"), "1");
}

// Opened with the window at one size and shown at another (narrowed, maximised to a desktop's
// 1280 x 1024 and restored, turned wide, the height alone changed from 1280 x 400 to
// maximised): the lock row's switch stands whole inside its row and the window, at the row's
// end (the window's shorter side of the moment less 70), and a tap turns it.
TEST_F(PushSettings, TheLockSwitchStaysWholeInAWindowResizedWhileTheScreenShows) {
  struct Case {
    QSize opened, shown;
  };
  int searches = 0;
  for (const Case& c : {Case{{375, 667}, {320, 568}}, Case{{1280, 1024}, {375, 667}}, Case{{375, 667}, {667, 375}},
                        Case{{320, 568}, {1280, 1024}}, Case{{1280, 400}, {1280, 1024}}}) {
    const QString name = QString("push_settings_opened_%1x%2_shown_%3x%4")
                             .arg(c.opened.width()).arg(c.opened.height()).arg(c.shown.width()).arg(c.shown.height());
    SCOPED_TRACE(name.toStdString());
    window->resize(c.opened);
    settle();
    auto* s = open();
    ASSERT_TRUE(waitPosts(++searches));
    quiet();
    window->resize(c.shown);
    settle();
    advance(500);
    PushTableViewCell* lockRow = row(s, 0);
    ASSERT_NE(lockRow, nullptr);
    Switch* control = lockRow->pushSwitchControl();
    const QRect inWindow(control->mapTo(window.get(), QPoint(0, 0)), control->size());
    EXPECT_TRUE(window->rect().contains(inWindow)) << inWindow.x() << " " << inWindow.width();
    EXPECT_TRUE(QRect(lockRow->mapTo(window.get(), QPoint(0, 0)), lockRow->size()).contains(inWindow));
    EXPECT_EQ(control->width(), 51);
    const int shorter = std::min(window->width(), window->height());
    EXPECT_EQ(control->x(), std::min(shorter, lockRow->contentView()->width()) - 70);
    EXPECT_EQ(window->childAt(lintel::testing::windowPoint(control)), control);
    screenshot(window.get(), name);
    const bool was = control->isOn();
    tap(control);
    quiet();
    EXPECT_NE(control->isOn(), was);
    nav->popViewControllerAnimated(false);
    settle();
  }
}

TEST_F(PushSettings, TheViewerRowSetsTheRingTagsAndAnAnswerAfterTheScreenChangesNothing) {
  auto* s = open();
  // The lock search's answer reloads the list: a person taps the rows once it is in.
  ASSERT_TRUE(searchAnswered(s));
  // A tap on the row, then on the alert's button once it has faded in; the alert takes every
  // touch until it has faded out, so the next tap waits for it to go.
  auto choose = [&](int button) {
    tap(row(s, 1));
    settle();
    QPointer<AlertView> alert = s->viewerAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QString::fromUtf8("是否关闭猫眼门铃消息推送"));
    advance(200);
    tap(alert->findChild<QWidget*>(QStringLiteral("alertButton%1").arg(button)));
    for (int step = 0; alert && step < 20; ++step) advance(50);
    EXPECT_TRUE(alert.isNull());
  };
  choose(2);  // "关闭"
  EXPECT_EQ(defaults().stringForKey(PushSetViewController::kDiviradPushSetKey), "No");
  ASSERT_EQ(push->tags.size(), 1u);
  EXPECT_EQ(push->tags.back(), (std::set<std::string>{"alice", "alice__DBAlarm", "bob", "bob__DBAlarm"}));
  choose(1);  // "开启"
  EXPECT_EQ(defaults().stringForKey(PushSetViewController::kDiviradPushSetKey), "Yes");
  EXPECT_EQ(push->tags.back(), (std::set<std::string>{"alice", "alice__DBAlarm", "alice__DBCall", "bob",
                                                      "bob__DBAlarm", "bob__DBCall"}));
  choose(0);  // "取消"
  EXPECT_EQ(push->tags.size(), 2u);
  // Row 0 takes no alert.
  tap(row(s, 0)->nameLabel());
  settle();
  EXPECT_EQ(s->viewerAlert(), nullptr);

  // A second screen whose answer arrives after it has gone.
  ASSERT_TRUE(waitPosts(1));
  quiet();
  QPointer<PushSetViewController> gone = open();
  nav->popViewControllerAnimated(false);
  settle();
  delete gone.data();
  ASSERT_TRUE(waitPosts(2));
  quiet();
  EXPECT_EQ(s->dataArray()[0].name, QString::fromUtf8("门锁信息推送"));
}

}  // namespace
