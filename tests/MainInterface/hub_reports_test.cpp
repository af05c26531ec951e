// The hub's report handlers: reloads of the selected tab, notices, the permit-join
// notification, the delegates, the saved account, clearing and the exit button.
#define LINTEL_UI_TEST_MAIN
#include <gtest/gtest.h>

#include "MainInterface/DetailViewControllers/Automation/GroupViewController.h"
#include "MainInterface/DetailViewControllers/Automation/SceneViewController.h"
#include "hub_fixture.h"
#include "platform/notification_center.h"
#include "platform/user_defaults.h"

// The device tab as the hub sees it, by class name (kept apart from the real one, which the
// hub's library links, in an unnamed namespace).
namespace {
class DeviceViewController : public ZqDefaultViewController {
  Q_OBJECT
 public:
  // Q_INVOKABLE makes both methods callable by name through Qt's meta-object system, so a caller
  // needs no header for this class. Q_OBJECT in a .cpp file is also why the .moc file is included
  // at the very end.
  Q_INVOKABLE void reloadDeviceTableView() { reloads.push_back(lintel::platform::mainQueue().now()); }
  Q_INVOKABLE void reloadDeviceTile(quint32 uid) { tiles.push_back(uid); }
  // Each entry is the main queue's time at the reload, so a test can check when a reload ran as
  // well as how many there were.
  std::vector<lintel::platform::TimePoint> reloads;
  std::vector<quint32> tiles;
};
}  // namespace

using namespace hubtest;
using namespace std::chrono_literals;

namespace {

// Logs the value read back from the device inside the call, not an argument. An entry such as
// "state:1" therefore also shows that the device had its new value before the delegate was told.
class StateListener : public QObject, public DeviceStateChangedDelegate {
 public:
  void deviceOnOffStateChanged(const std::shared_ptr<DeviceInfo>& d) override { calls.push_back("state:" + std::to_string(d->deviceState())); }
  void deviceLevelChanged(const std::shared_ptr<DeviceInfo>& d) override { calls.push_back("level:" + std::to_string(d->deviceLevel())); }
  // Hue and saturation share one 16-bit field, so both callbacks log the whole field, in decimal.
  // The prefix tells which of the two was reported.
  void deviceHueChanged(const std::shared_ptr<DeviceInfo>& d) override { calls.push_back("hue:" + std::to_string(d->huesat())); }
  void deviceSatChanged(const std::shared_ptr<DeviceInfo>& d) override { calls.push_back("sat:" + std::to_string(d->huesat())); }
  std::vector<std::string> calls;
};

// Writes its name into a log owned by the test. Two listeners can share one log, which then shows
// who was told and in what order. The log must outlive its listeners.
class TimerListener : public QObject, public GotTimerInfoDelegate {
 public:
  explicit TimerListener(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  void receiveANewTimerInformation() override { log_.push_back(name_); }

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

class TabbedHubTest : public HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    // The factory has to be replaced before the tab bar is built, or the hub would make its own
    // device tab and deviceTab would stay null. The fixture keeps the raw pointer for looking at
    // the tab and never deletes it.
    hub->neighbours().makeDeviceTab = [this] { return deviceTab = new DeviceViewController; };
    hub->initTabBarWithViewControllers();
    // Index 2 is the device tab. The other tests rely on the same order: 0 groups, 1 scenes, 3
    // viewer, 4 about.
    hub->setSelectedIndex(2);
  }
  DeviceViewController* deviceTab = nullptr;
};

}  // namespace

TEST_F(TabbedHubTest, TenDeviceReportsGiveOneReloadOneAndAHalfSecondsAfterTheLast) {
  const auto start = loop.now();
  for (int i = 0; i < 10; ++i) {
    hub->iOSSDK_GetANewDevice(device(0x100 + i, 1, 0x0101));
    // The reports fall at 0, 100, ... 900 ms and the clock stands at 1000 ms after the loop. A
    // wait that restarts with each report ends at 900 + 1500 = 2400 ms, which is 1400 ms further
    // on: still nothing after 1399, one reload after 1 more.
    advance(100);
  }
  settle();
  EXPECT_TRUE(deviceTab->reloads.empty());
  advance(1399);
  EXPECT_TRUE(deviceTab->reloads.empty());
  advance(1);
  ASSERT_EQ(deviceTab->reloads.size(), 1u);
  EXPECT_EQ(deviceTab->reloads[0] - start, 900ms + 1500ms);
  // Time well past the wait shows that the nine earlier reports left no reloads of their own
  // behind. The merging concerns the reload alone: ten devices are listed.
  advance(5000);
  EXPECT_EQ(deviceTab->reloads.size(), 1u);
  EXPECT_EQ(hub->allTheDevicesArray().size(), 10u);
}

TEST_F(TabbedHubTest, DeviceReportsWithTheGroupsTabSelectedReloadNoDeviceTab) {
  hub->setSelectedIndex(0);
  for (int i = 0; i < 10; ++i) hub->iOSSDK_GetANewDevice(device(0x100 + i, 1, 0x0101));
  // Far longer than the 1500 ms wait, so a reload that was merely late would show up here. A
  // device report reloads nothing on the device tab while another tab is selected.
  advance(5000);
  EXPECT_TRUE(deviceTab->reloads.empty());
}

TEST_F(TabbedHubTest, AKnownDeviceReportedAgainNeitherReloadsNorPostsButWarnsOfLowEnergy) {
  std::vector<std::uint32_t> posted;
  // The notification carries the device in a std::any, so the cast must name the exact stored
  // type, a shared_ptr to DeviceInfo; any other type makes any_cast throw.
  lintel::platform::ScopedObserver observer(DetailTabBarViewController::kPermitJoinGatewayNotification,
                                            [&](const lintel::platform::Notification& n) {
                                              posted.push_back(std::any_cast<std::shared_ptr<DeviceInfo>>(n.object)->uId());
                                            });
  // Without this flag even a new device is not posted, as the last part of the test shows, so it
  // has to be set before the first report.
  hub->setIsPermittingJoinGateway(true);
  hub->iOSSDK_GetANewDevice(device(0x10, 1, 0x0402, "门磁", 0, 0x15));
  advance(2000);
  ASSERT_EQ(deviceTab->reloads.size(), 1u);
  EXPECT_EQ(posted, (std::vector<std::uint32_t>{deviceUid(0x10, 1)}));

  // Same address and endpoint as before, hence the same uid, with the state changed from 0 to
  // 0x80. The hub takes over the state and raises one notice of type 2, but neither posts the
  // device nor reloads the tab a second time.
  hub->iOSSDK_GetANewDevice(device(0x10, 1, 0x0402, "门磁", 0x80, 0x15));
  advance(2000);
  EXPECT_EQ(deviceTab->reloads.size(), 1u);
  EXPECT_EQ(posted.size(), 1u);
  ASSERT_EQ(log.notices.size(), 1u);
  EXPECT_EQ(log.notices[0].type, 2u);
  EXPECT_EQ(log.notices[0].text, QStringLiteral("[门磁] 电量低"));
  EXPECT_EQ(hub->allTheDevicesArray()[0]->deviceState(), 0x80);

  // Not permitting: a new device is listed but not posted.
  hub->setIsPermittingJoinGateway(false);
  hub->iOSSDK_GetANewDevice(device(0x11, 1, 0x0101));
  EXPECT_EQ(posted.size(), 1u);
}

TEST_F(TabbedHubTest, StateReportsTellTheDelegateEveryTimeAndUpdateTheTileOnlyOnAChange) {
  StateListener listener;
  hub->setStateChangedDelegate(&listener);
  hub->iOSSDK_GetANewDevice(device(0x10, 1, 0x0102, "灯", 0));
  // The new device has a delayed reload of its own. It must run and be cleared away first, or it
  // would be mistaken below for a reload caused by a state report.
  advance(2000);
  deviceTab->reloads.clear();

  // At once, not coalesced, and only the device's tile: the tab is not rebuilt.
  const quint32 uid = deviceUid(0x10, 1);
  hub->iOSSDK_GetDeviceState(1, uid);
  settle();
  EXPECT_EQ(deviceTab->tiles, std::vector<quint32>{uid});
  // The state is already 1, so the tile list stays at one entry, while the delegate still logs a
  // second "state:1".
  hub->iOSSDK_GetDeviceState(1, uid);
  settle();
  EXPECT_EQ(deviceTab->tiles.size(), 1u);
  // 0x81 differs from 1, so the tile is updated again. It is also the one state here that raises a
  // notice; the two reports of 1 raised none.
  hub->iOSSDK_GetDeviceState(0x81, uid);
  settle();
  EXPECT_EQ(deviceTab->tiles, (std::vector<quint32>{uid, uid}));
  EXPECT_TRUE(deviceTab->reloads.empty());
  ASSERT_EQ(log.notices.size(), 1u);
  EXPECT_EQ(log.notices[0].uid, deviceUid(0x10, 1));

  auto d = hub->allTheDevicesArray()[0];
  // Hue is the high byte and saturation the low one, and each report must leave the other half
  // alone. From 0x1234, saturation 0x40 gives 0x1240 (4672), then hue 0x56 gives 0x5640 (22080).
  d->setHuesat(0x1234);
  hub->iOSSDK_GetDeviceSat(0x40, d->uId());
  EXPECT_EQ(d->huesat(), 0x1240);
  hub->iOSSDK_GetDeviceHue(0x56, d->uId());
  EXPECT_EQ(d->huesat(), 0x5640);
  hub->iOSSDK_GetDeviceLevel(200, d->uId());
  hub->iOSSDK_GetDeviceState(1, 0xDEAD);  // unknown: dropped, nobody told
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"state:1", "state:1", "state:129", "sat:4672", "hue:22080",
                                                      "level:200"}));
  // A delegate that has gone away hears nothing.
  {
    StateListener gone;
    hub->setStateChangedDelegate(&gone);
  }
  // The listener set last was destroyed at the end of the block above. State 2 is a change for a
  // known device, so the report takes the full path and has to get through without reaching that
  // listener. No expectation follows.
  hub->iOSSDK_GetDeviceState(2, d->uId());
  settle();
}

TEST_F(TabbedHubTest, SceneAndGroupReportsReloadTheirOwnTabOnce) {
  auto* groups = qobject_cast<GroupViewController*>(hub->viewControllers()[0]);
  auto* scenes = qobject_cast<SceneViewController*>(hub->viewControllers()[1]);
  int groupReloads = 0, sceneReloads = 0;
  // Both signals are counted for the whole test, so that a reload of the wrong tab would show as
  // well as a missing one.
  QObject::connect(groups, &GroupViewController::groupTableReloaded, [&] { ++groupReloads; });
  QObject::connect(scenes, &SceneViewController::sceneTableReloaded, [&] { ++sceneReloads; });
  auto scene = [](std::uint16_t id) {
    auto s = std::make_shared<SenceInfo>();
    s->setSenceID(id);
    s->setSenceName("s");
    return s;
  };
  hub->setSelectedIndex(1);
  // Three reports with no time between them share one 1500 ms wait and give a single reload.
  for (std::uint16_t id : {5, 3, 9}) hub->iOSSDK_GetASence(scene(id));
  advance(1500);
  EXPECT_EQ(sceneReloads, 1);
  hub->setSelectedIndex(0);
  auto group = std::make_shared<GroupInfo>();
  group->setGroupID(1);
  group->setGroupName("g");
  hub->iOSSDK_GetAGroup(group);
  advance(1500);
  EXPECT_EQ(groupReloads, 1);
  EXPECT_EQ(sceneReloads, 1);
}

TEST_F(HubTest, TimerNoticesGoToTheTimerListOpenWhenTheyAreDue) {
  auto d = device(0x10, 1, 0x0009);
  hub->iOSSDK_GetANewDevice(d);
  std::vector<std::string> heard;
  auto first = std::make_unique<TimerListener>(heard, "first");
  hub->setGotTimerInfoDelegate(first.get());
  // Both reports come at 0 ms and their notices are due at 1500 ms. Unlike tab reloads they are
  // not merged: two reports give two notices.
  for (std::uint8_t id : {1, 2}) {
    auto t = std::make_shared<TimerInfo>(0, 2, d->uId(), 0, 7, 0, 0, 1, 0);
    t->setTimerID(id);
    hub->iOSSDK_GetATimerInfo(t);
  }
  advance(1000);
  // The first listener is destroyed at 1000 ms, while both notices are pending. The hub must look
  // up the delegate when a notice falls due, so the second listener, set in the meantime, hears
  // both.
  first.reset();
  TimerListener second(heard, "second");
  hub->setGotTimerInfoDelegate(&second);
  advance(499);
  EXPECT_TRUE(heard.empty());
  advance(1);
  EXPECT_EQ(heard, (std::vector<std::string>{"second", "second"}));
  // The timers were added to the very object the test reported, so the hub lists that object and
  // not a copy.
  EXPECT_EQ(d->timerArray().size(), 2u);
  // A report while no timer list is open has no notice, even for a list opened later.
  hub->setGotTimerInfoDelegate(nullptr);
  hub->iOSSDK_GetATimerInfo(std::make_shared<TimerInfo>(0, 2, d->uId(), 0, 8, 0, 0, 1, 0));
  hub->setGotTimerInfoDelegate(&second);
  advance(2000);
  EXPECT_EQ(heard.size(), 2u);
}

TEST_F(HubTest, GroupMemberReportsCountOnlyKnownGroups) {
  for (std::uint16_t a : {7, 8, 9}) hub->iOSSDK_GetANewDevice(device(a, 1, 0x0101));
  auto group = std::make_shared<GroupInfo>();
  group->setGroupID(1);
  group->setGroupName("g");
  hub->iOSSDK_GetAGroup(group);
  // The first endpoint is named twice. The group keeps one entry per device, in the order
  // reported, so four uids give the members 7, 8, 9.
  hub->iOSSDK_GetGroupMembersForGroup(1, {deviceUid(7, 1), deviceUid(8, 1), deviceUid(7, 1), deviceUid(9, 1)}, 4);
  // Group 2 was never reported, so this call must not raise the callback count, which stays at 1.
  hub->iOSSDK_GetGroupMembersForGroup(2, {deviceUid(7, 1)}, 1);
  EXPECT_EQ(hub->groupMemberCallBackCount(), 1u);
  std::vector<int> members;
  for (const auto& m : group->deviceArray()) members.push_back(m->shortAdr());
  EXPECT_EQ(members, (std::vector<int>{7, 8, 9}));
}

TEST_F(HubTest, GatewayInformationKeepsTheSavedAccountAndTheAccountValues) {
  using lintel::platform::Dictionary;
  log.accounts = {Dictionary{{"usernamekey", "alice"}, {"userpasskey", "old"}},
                  Dictionary{{"usernamekey", "bob"}, {"userpasskey", "pw"}}};
  auto info = [](std::string version, std::string name, std::string pass, std::string snid) {
    auto g = std::make_shared<GatewayInfo>();
    g->setGatewayVersion(version);
    g->setUserName(name);
    g->setPassWord(pass);
    g->setGatewaySnid(snid);
    return g;
  };
  // An empty version alone makes the information incomplete. It is turned away before any side
  // effect: no callback, and the update flag stays set for the next, complete one.
  hub->iOSSDK_GatewayInfo(info("", "bob", "pw", "0a0b0c0d"));  // incomplete: nothing changes
  EXPECT_EQ(log.gatewayInfoCallBacks, 0);
  EXPECT_TRUE(log.shouldUpdateGateway);

  // With this off, the account list in the log is still updated but nothing is written to the user
  // defaults. The entry for bob is changed in place at index 1, not added again.
  hub->setRemindThePasswd(false);
  hub->iOSSDK_GatewayInfo(info("1.4.9", "bob", "new", "0a0b0c0d"));
  ASSERT_EQ(log.accounts.size(), 2u);
  EXPECT_EQ(log.accounts[1]["userpasskey"].toString(), "new");
  EXPECT_EQ(log.accounts[1]["gatewayversion"].toString(), "1.4.9");
  EXPECT_EQ(log.accounts[1]["gatewaysnid"].toString(), "0a0b0c0d");
  EXPECT_TRUE(lintel::platform::UserDefaults::standardUserDefaults().arrayForKey(DetailTabBarViewController::kSavedAccountsKey).empty());
  EXPECT_FALSE(log.shouldUpdateGateway);  // the offer is checked once
  EXPECT_EQ(log.gatewayInfoCallBacks, 1);

  hub->setRemindThePasswd(true);
  // An unknown user name goes to the front of the list, and an empty snid is kept as "none". With
  // reminding on, the whole list of three also reaches the user defaults.
  hub->iOSSDK_GatewayInfo(info("1.5.0", "carol", "pc", ""));
  ASSERT_EQ(log.accounts.size(), 3u);
  EXPECT_EQ(log.accounts[0]["usernamekey"].toString(), "carol");
  EXPECT_EQ(log.accounts[0]["gatewaysnid"].toString(), "none");
  EXPECT_EQ(lintel::platform::UserDefaults::standardUserDefaults().arrayForKey(DetailTabBarViewController::kSavedAccountsKey).size(), 3u);
  EXPECT_EQ(hub->userName(), "carol");
  EXPECT_EQ(hub->passWord(), "pc");
  EXPECT_EQ(hub->gtVersion(), "1.5.0");
  EXPECT_EQ(hub->gtSnid(), "none");
}

TEST_F(HubTest, ClearDataEmptiesTheListsTheInfraredCodesAndTheBadgesAndLogsTheViewerOut) {
  hub->iOSSDK_GetANewDevice(device(0x10, 1, 0x000A));
  // Gives the device a badge entry, so that the empty badge dictionary checked after clearData()
  // means something. The infrared code in the next step does the same for its list.
  hub->setBadgeNumberWithDeviceInfo(*hub->allTheDevicesArray()[0]);
  hub->iOSSDK_GetIRDataWithInfo(std::make_shared<IRDataInfo>(1, 3, "tv"));
  hub->clearData();
  EXPECT_TRUE(hub->allTheDevicesArray().empty());
  EXPECT_TRUE(hub->typedDeviceArray()[kCategoryDoorLocks].empty());
  EXPECT_TRUE(hub->allTheIRDataArray().empty());
  EXPECT_TRUE(hub->deviceBadgeNumDictinary().empty());
  EXPECT_EQ(log.viewerExits, 1);
}

TEST_F(HubTest, DeviceTypeNamesFollowTheTable) {
  // The device id picks the rule. For 0x0402 the zone type decides the name, and for 0x0002 the
  // number of ways: 2 has a name, while 5 gives an empty string rather than the name for unknown
  // devices.
  struct Case {
    std::uint16_t id;
    std::uint16_t zone;
    std::uint8_t ways;
    const char* name;
  } cases[] = {{0x0009, 0, 1, "插座"},        {0x0002, 0, 2, "二路智能开关"}, {0x0002, 0, 5, ""},
               {0x0402, 0x0015, 1, "门磁"},   {0x0402, 0x0029, 1, "未知设备"},  {0x0402, 0x8000, 1, "烟雾"},
               {0x0110, 0, 1, "色温灯"},      {0x0220, 0, 1, "色温灯"},        {0x7777, 0, 1, "未知设备"}};
  for (const auto& c : cases) {
    auto d = device(1, 1, c.id, "x", 0, c.zone);
    d->setSmartPlugNumber(c.ways);
    EXPECT_EQ(hub->deviceType(*d), QString::fromUtf8(c.name)) << std::hex << c.id;
  }
}

TEST_F(TabbedHubTest, TheExitButtonFollowsTheModeAndLeavesManagerMode) {
  hub->viewWillAppear(false);
  ASSERT_NE(hub->exitButton(), nullptr);
  EXPECT_TRUE(hub->exitButton()->isHidden());
  hub->setTheCurrentLoginMode(1);
  EXPECT_FALSE(hub->exitButton()->isHidden());
  hub->exitButton()->click();
  EXPECT_EQ(hub->theCurrentLoginMode(), 0);
  EXPECT_TRUE(hub->exitButton()->isHidden());
  ASSERT_EQ(log.toasts.size(), 1u);
  EXPECT_EQ(log.toasts[0], QStringLiteral("您已退出管理员模式"));
  // No time is advanced here, only the queued work is run, so leaving manager mode reloads the
  // selected tab without the 1500 ms wait that reports have.
  settle();
  EXPECT_EQ(deviceTab->reloads.size(), 1u);  // the selected tab reloads

  // In normal mode the button (hidden) would log out: the lists go.
  hub->iOSSDK_GetANewDevice(device(0x10, 1, 0x0101));
  // A click made from code works on a hidden button too, since Qt checks only that the button is
  // enabled. This reaches the normal-mode branch, which a user cannot click.
  hub->exitButton()->click();
  EXPECT_TRUE(hub->allTheDevicesArray().empty());
  EXPECT_EQ(log.viewerExits, 1);
}

TEST_F(TabbedHubTest, ReloadingTheAboutTabDoesNothing) {
  hub->setSelectedIndex(4);
  hub->reloadTheDetailsTableView();
  settle();
  // The same call on the device tab does reload. The final count of 1 therefore belongs to this
  // second call, and the one made on the about tab added nothing.
  hub->setSelectedIndex(2);
  hub->reloadTheDetailsTableView();
  settle();
  EXPECT_EQ(deviceTab->reloads.size(), 1u);
}

#include "hub_reports_test.moc"
