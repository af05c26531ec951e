// The hub against the fake gateway behind the fake cloud relay: the initial load after a
// login, in order and in virtual time, and the lists it leaves.
#include <gtest/gtest.h>

#include "DemoGateway.h"
#include "fakes/fake_gateway_peers.h"
#include "hub_fixture.h"
#include "platform/strings.h"
#include "support/patience.h"

using namespace hubtest;
using namespace std::chrono_literals;

namespace {

// The relay is a member of the fixture, so it is already listening when SetUp calls configure, and
// it outlives the link, which TearDown releases and destroys first.
class HubLinkTest : public HubTest {
 protected:
  // HubTest::SetUp calls this before it builds the link from the config, so the port has to be
  // filled in here; a change made later in a test body would come after the link was constructed.
  void configure(JNI_iOS_SDK::Config& config) override {
    ASSERT_TRUE(relay.listening());
    config.cloudPort = relay.port();
  }

  // Command bytes of the gateway frames the relay received, in order.
  std::vector<int> commands() const {
    // Builds a new vector from the relay's frames on each call. Frames of another type and frames
    // with an empty payload are passed over, so the login does not count as a command, and
    // payload[0] is read only where it exists.
    std::vector<int> out;
    for (const auto& f : relay.frames()) {
      if (f.type == 12 && !f.payload.empty()) out.push_back(f.payload[0]);
    }
    return out;
  }
  // Returns once at least n commands have arrived, so it cannot show that there are no more. Where
  // the exact number matters, the tests drain the global queues afterwards and compare again.
  bool waitForCommands(std::size_t n) {
    return relay.waitFor([&] { return commands().size() >= n; });
  }

  lintel::fakes::FakeCloudRelay relay;
};

// Request bytes, used both as the key for replyTo and as the first payload byte that commands()
// collects. The reply records have codes of their own: the device request 0x81 is answered with
// records of code 1.
constexpr int kDevices = 0x81, kGroups = 0x8E, kScenes = 0x90, kGatewayInfo = 0x9D, kIRNames = 0xA7, kTimers = 0x99,
              kTasks = 0xA6, kTaskDetail = 0xA5;

}  // namespace

TEST_F(HubLinkTest, AfterALoginTheHubLoadsTheGatewayInOrderAndHoldsItsData) {
  relay.replyTo(kDevices, deviceRecord(0x1001, 1, 0x0101, "客厅灯", 1) + deviceRecord(0x1002, 1, 0x0402, "门磁", 0, 0x15) +
                              deviceRecord(0x1003, 1, 0x0100, "开关", 0) + deviceRecord(0x1004, 1, 0x0009, "插座", 1));
  // Groups and scenes are sent out of id order (2, 1 and 5, 3, 9), so the checks below can tell
  // sorting by id from order of arrival.
  relay.replyTo(kGroups, groupRecord(2, "卧室") + groupRecord(1, "客厅"));
  relay.replyTo(kScenes, sceneRecord(5, "回家") + sceneRecord(3, "离家") + sceneRecord(9, "睡眠"));
  // The record builder puts the serial in as the bytes 0d 0c 0b 0a; the hub shows it in reverse
  // order as "0a0b0c0d".
  relay.replyTo(kGatewayInfo, gatewayInfoRecord("1.4.9", "alice", "secret"));
  relay.replyTo(kIRNames, irDataRecord(deviceUid(0x1005, 1), 4, "电视开") + irDataRecord(deviceUid(0x1005, 1), 2, "电视关"));
  // The timer's target is the uid of the fourth device record, which is why the wait below looks
  // for it in the timerArray of device 3.
  relay.replyTo(kTimers, timerRecord(1, deviceUid(0x1004, 1)));
  relay.replyTo(kTasks, taskRecord(1, "早安") + taskRecord(2, "晚安"));
  // This one answer serves both detail queries, so the same detail for scene 5 comes in twice.
  relay.replyTo(kTaskDetail, timerTaskDetailRecord("早安", 5));

  hub->start();
  ASSERT_EQ(link->connectRemoteZllByUserName("alice", "secret"), 1);
  hub->resetDetailTabBarViewControllerData();

  // The six requests, then the task list, in this order.
  ASSERT_TRUE(waitForCommands(7));
  // Lets work still queued finish sending before the exact comparison, so that a surplus request
  // would show up in the list.
  lintel::platform::drainGlobalQueues();
  EXPECT_EQ(commands(), (std::vector<int>{kDevices, kGroups, kScenes, kGatewayInfo, kIRNames, kTimers, kTasks}));

  // The answers arrive as reports on the main queue.
  ASSERT_TRUE(loop.runUntil([&] {
    // The size check stands first because && stops there while the list is short, which keeps the
    // index 3 at the end in range. Five scenes are the three reported ones plus the two built-in
    // ones.
    return hub->allTheDevicesArray().size() == 4 && hub->alltheTasksArray().size() == 2 &&
           hub->allTheIRDataArray().size() == 2 && !hub->userName().isEmpty() && hub->allTheGroupsArray().size() == 2 &&
           hub->allTheSencesArray().size() == 5 && !hub->allTheDevicesArray()[3]->timerArray().empty();
  }, lintel::testing::kPatience));
  const auto& typed = hub->typedDeviceArray();
  EXPECT_EQ(typed[kCategoryLights].size(), 1u);
  ASSERT_EQ(typed[kCategorySensors].size(), 1u);
  EXPECT_EQ(typed[kCategorySensors][0]->deviceName(), "门磁");
  ASSERT_EQ(typed[kCategoryOthers].size(), 1u);
  EXPECT_EQ(typed[kCategoryOthers][0]->deviceId(), 0x0100);
  EXPECT_EQ(typed[kCategorySockets].size(), 1u);
  EXPECT_EQ(hub->allTheGroupsArray()[0]->groupName(), "客厅");
  std::vector<int> sceneIds;
  // Starts at 2 to step over the two built-in scenes at the front of the list.
  for (std::size_t i = 2; i < hub->allTheSencesArray().size(); ++i) sceneIds.push_back(hub->allTheSencesArray()[i]->senceID());
  EXPECT_EQ(sceneIds, (std::vector<int>{3, 5, 9}));
  EXPECT_EQ(hub->allTheIRDataArray()[0]->IRDataName(), "电视关");
  EXPECT_EQ(hub->userName(), "alice");
  EXPECT_EQ(hub->gtSnid(), "0a0b0c0d");
  ASSERT_EQ(log.accounts.size(), 1u);
  EXPECT_EQ(log.accounts[0]["usernamekey"].toString(), "alice");

  // 2 s after the task list request, the details of each task, 0.1 s apart.
  loop.advance(1999ms);
  lintel::platform::drainGlobalQueues();
  EXPECT_EQ(commands().size(), 7u);
  // The 2000th millisecond: nothing may have gone out at 1999, and the first detail request goes
  // out now. The second pair of advances, 99 ms and 1 ms, pins the 0.1 s gap in the same way.
  loop.advance(1ms);
  ASSERT_TRUE(waitForCommands(8));
  lintel::platform::drainGlobalQueues();
  loop.advance(99ms);
  lintel::platform::drainGlobalQueues();
  EXPECT_EQ(commands().size(), 8u);
  loop.advance(1ms);
  ASSERT_TRUE(waitForCommands(9));
  lintel::platform::drainGlobalQueues();
  // One copy is kept because commands() returns a new vector on each call, and begin and end must
  // belong to the same one.
  auto all = commands();
  EXPECT_EQ(std::vector<int>(all.begin() + 7, all.end()), (std::vector<int>{kTaskDetail, kTaskDetail}));
  std::vector<std::string> asked;
  for (const auto& f : relay.frames()) {
    if (f.type == 12 && !f.payload.empty() && f.payload[0] == kTaskDetail) {
      // Both task names are two characters of three UTF-8 bytes each, so the last six bytes are
      // the name. A name of another length would need another offset.
      asked.emplace_back(f.payload.end() - 6, f.payload.end());  // the name closes the payload
    }
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"早安", "晚安"}));

  // The details land in the scene they run.
  ASSERT_TRUE(loop.runUntil([&] { return hub->taskDetailCallBackCount() == 2; }, lintel::testing::kPatience));
  // Both answers were the same detail, yet the scene holds one entry: a repeated detail does not
  // pile up.
  auto scene5 = hub->model().sceneById(5);
  ASSERT_TRUE(scene5);
  EXPECT_EQ(scene5->sceneTimerTaskArray().size(), 1u);

  // Reports keep the lists current.
  relay.sendReply(record(7, Bytes{0x01, 0x10, 1, 0x00, 0x00}));
  // The report names short address 0x1001 (low byte first), endpoint 1, state 0. That is the first
  // device, which was loaded with state 1, so the wait ends on a real change.
  ASSERT_TRUE(loop.runUntil([&] { return hub->allTheDevicesArray()[0]->deviceState() == 0; }, lintel::testing::kPatience));
  // Sent without any request: a device with a new address joins the list as the fifth and the
  // sensors as the second.
  relay.sendReply(deviceRecord(0x1006, 2, 0x0402, "烟感", 0, 0x28));
  ASSERT_TRUE(loop.runUntil([&] { return hub->allTheDevicesArray().size() == 5; }, lintel::testing::kPatience));
  EXPECT_EQ(hub->typedDeviceArray()[kCategorySensors].size(), 2u);
}

TEST_F(HubLinkTest, TheLoadWaitsWhileTheGatewayIsUpgraded) {
  hub->start();
  ASSERT_EQ(link->connectRemoteZllByUserName("alice", "secret"), 1);
  hub->setIsUpdatingGateway(true);
  // The load is asked for once, while the upgrade flag is set. After the flag is cleared the test
  // does not ask again, so the seven requests must come from the load that was held back.
  hub->getUsefulInformationFromCurrentConnectedGateway();
  loop.advance(5000ms);
  lintel::platform::drainGlobalQueues();
  EXPECT_TRUE(commands().empty());
  hub->setIsUpdatingGateway(false);
  loop.advance(5000ms);
  ASSERT_TRUE(waitForCommands(7));
}

// The demo household of tools/demo_gateway behind the relay: the hub loads it as it loads a
// gateway, and a switch from the hub's lists comes back as a report.
namespace {

// Same arrangement as HubLinkTest, with the demo gateway supplying the port and the answers
// instead of replies set up by the test.
class HubDemoTest : public HubTest {
 protected:
  void configure(JNI_iOS_SDK::Config& config) override {
    ASSERT_TRUE(demo.listening());
    config.cloudPort = demo.port();
  }
  lintel::demo::DemoGateway demo{nullptr};
};

}  // namespace

TEST_F(HubDemoTest, TheHubLoadsTheDemoHouseholdAndSeesItsChanges) {
  hub->start();
  ASSERT_EQ(link->connectRemoteZllByUserName(lintel::demo::DemoHousehold::kAccount,
                                             lintel::demo::DemoHousehold::kPassword), 1);
  hub->resetDetailTabBarViewControllerData();
  ASSERT_TRUE(loop.runUntil([&] {
    // The wait covers several lists because the answers arrive one after another; the category
    // counts below are read once they are filled.
    return hub->allTheDevicesArray().size() == 13 && hub->allTheGroupsArray().size() == 2 &&
           hub->allTheSencesArray().size() == 2 + 3 && hub->allTheIRDataArray().size() == 3 &&
           hub->alltheTasksArray().size() == 2 && hub->userName() == "demo";
  }, lintel::testing::kPatience));
  const auto& typed = hub->typedDeviceArray();
  EXPECT_EQ(typed[kCategoryLights].size(), 3u);
  EXPECT_EQ(typed[kCategorySockets].size(), 1u);
  EXPECT_EQ(typed[kCategoryCurtains].size(), 1u);
  EXPECT_EQ(typed[kCategorySensors].size(), 3u);
  EXPECT_EQ(typed[kCategorySwitches].size(), 2u);
  EXPECT_EQ(typed[kCategoryDoorLocks].size(), 1u);
  EXPECT_EQ(hub->gtSnid(), lintel::demo::DemoHousehold::kSerial);

  // The kettle socket goes on from the hub's list and the demo's report turns it on there.
  std::shared_ptr<DeviceInfo> socket = typed[kCategorySockets][0];
  // The socket must start off, otherwise the wait for state 1 would end at once and prove nothing.
  ASSERT_EQ(socket->deviceState(), 0);
  EXPECT_EQ(link->setDeviceStateByShortAddr(socket->shortAdr(), socket->endPoint(), 1), 41);
  ASSERT_TRUE(loop.runUntil([&] { return socket->deviceState() == 1; }, lintel::testing::kPatience));
  // Compares with the demo's own record of the device, so both ends agree on the new state.
  EXPECT_EQ(demo.household().device(socket->uId())->state, 1);
}

TEST_F(HubLinkTest, AZoneStatusFromTheGatewayRaisesItsNotice) {
  hub->start();
  ASSERT_EQ(link->connectRemoteZllByUserName("alice", "secret"), 1);
  // Puts the door sensor into the hub directly, without a load, so that the report that follows
  // finds a known device of zone type 0x15.
  hub->iOSSDK_GetANewDevice(device(0x1002, 1, 0x0402, "门磁", 0, 0x15));
  // Zone status as an unsigned 16-bit value (ZCL type 0x21), alarm 1 set.
  relay.sendReply(attributeReport(0x1002, 1, 0x0500, 0x0080, 0x21, Bytes{0x01, 0x00}));
  ASSERT_TRUE(loop.runUntil([&] { return !log.notices.empty(); }, lintel::testing::kPatience));
  EXPECT_EQ(log.notices[0].text, QString::fromStdString("[门磁] " + lintel::platform::localizedString("theDoorHasOpen")));
  EXPECT_EQ(log.notices[0].type, 0u);
  // The value bytes 01 00 are low byte first, so the sensor data becomes 1.
  EXPECT_EQ(hub->allTheDevicesArray()[0]->Sensordata(), 1u);
}
