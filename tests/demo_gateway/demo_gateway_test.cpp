// The demo household driven by the application's own gateway link over the relay protocol on
// loopback: the login, the hub's initial load, commands that change the household, and a long
// run of commands with the memory steady; and on the home network, with a firmware image.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "DemoGateway.h"
#include "DemoHomeNetworkGateway.h"
#include "gateway/JNI_iOS_SDK.h"
#include "gateway/recording_delegate.h"
#include "platform/manual_loop.h"
#include "support/patience.h"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's allocator (sanitizer/allocator_interface.h, not installed with GCC 12).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace std::chrono_literals;
using lintel::demo::DemoDevice;
using lintel::demo::DemoGateway;
using lintel::demo::DemoHousehold;
using lintel::gateway::testing::Op;
using lintel::gateway::testing::Ops;
using lintel::gateway::testing::RecordingDelegate;

namespace {

// Resident memory of this process, in kB. Under AddressSanitizer freed blocks wait in its
// quarantine, so the resident size grows by design: there the live heap is measured instead.
long residentKb() {
#if defined(__SANITIZE_ADDRESS__)
  return long(__sanitizer_get_current_allocated_bytes() / 1024);
#endif
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

class DemoGatewayTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gateway.listening());
    config.cloudHost = config.alternateCloudHost = "127.0.0.1";
    config.cloudPort = config.alternateCloudPort = gateway.port();
    config.heartbeatIdleWaits = 1000000;
    config.cloudTimeout = 3000ms;
  }
  void TearDown() override {
    if (link) link->ReleaseResource();
    loop.runUntilIdle();
    link.reset();
  }
  void connect(std::shared_ptr<JNIOperatingDelegate> delegate) {
    link = std::make_unique<JNI_iOS_SDK>(config, loop);
    link->setDelegate(delegate);
    ASSERT_EQ(link->connectRemoteZllByUserName(DemoHousehold::kAccount, DemoHousehold::kPassword), 1);
  }
  std::vector<std::string> logLines() {
    std::lock_guard lock(mutex);
    return lines;
  }
  bool logged(const std::string& part) {
    const auto all = logLines();
    return std::any_of(all.begin(), all.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }

  std::mutex mutex;
  std::vector<std::string> lines;
  bool keepLines = true;  // else only counted (long runs)
  std::size_t lineCount = 0;
  DemoGateway gateway{[this](const std::string& line) {
    std::lock_guard lock(mutex);
    ++lineCount;
    if (keepLines) lines.push_back(line);
  }};
  lintel::platform::ManualLoop loop;
  JNI_iOS_SDK::Config config;
  std::unique_ptr<JNI_iOS_SDK> link;
};

std::size_t countOf(const std::vector<lintel::gateway::testing::Call>& calls, Op op) {
  return std::count_if(calls.begin(), calls.end(), [op](const auto& c) { return c.op == op; });
}

}  // namespace

TEST_F(DemoGatewayTest, OnlyTheDemoAccountLogsIn) {
  JNI_iOS_SDK other(config, loop);
  EXPECT_EQ(other.connectRemoteZllByUserName(DemoHousehold::kAccount, "guess"), -2);
  other.ReleaseResource();
  EXPECT_TRUE(logged("login as \"demo\": wrong account or password"));
  auto delegate = std::make_shared<RecordingDelegate>(Ops::all());
  connect(delegate);
  EXPECT_TRUE(logged("login as \"demo\": accepted"));
}

TEST_F(DemoGatewayTest, TheHubsLoadAndCommandsAreAnsweredFromTheHouseholdsState) {
  auto delegate = std::make_shared<RecordingDelegate>(Ops::all());
  connect(delegate);
  // The hub's initial load: devices, groups, scenes, gateway information, infrared code names,
  // timers and tasks.
  link->getAllTheDevicesInCurrentGateway();
  link->getAllTheGroupsInCurrentGateway();
  link->getAllTheSencesInCurrentGateway();
  link->getGateWayInfo();
  link->getAllIRDataName();
  link->getTimers();
  link->getAllTheTasks();
  ASSERT_TRUE(loop.runUntil([&] {
    const auto calls = delegate->calls();
    return countOf(calls, Op::GetANewDevice) == 13 && countOf(calls, Op::GetAGroup) == 2 &&
           countOf(calls, Op::GetASence) == 3 && countOf(calls, Op::GatewayInfo) == 1 &&
           countOf(calls, Op::GetIRDataWithInfo) == 3 && countOf(calls, Op::GetATimerInfo) == 2 &&
           countOf(calls, Op::GetNewTask) == 2;
  }));
  for (const auto& c : delegate->calls())
    if (c.op == Op::GatewayInfo) {
      EXPECT_EQ(c.detail, DemoHousehold::kSerial);
    }
  for (const char* line : {"list devices: 13", "list groups: 2", "list scenes: 3", "gateway information",
                           "list stored infrared codes: 3", "list timers: 2", "list tasks: 2"})
    EXPECT_TRUE(logged(line)) << line;

  // A state command: the socket goes on, is reported back and stays on for the next list.
  const DemoHousehold h = gateway.household();
  const auto& socket = h.devices()[4];
  ASSERT_EQ(socket.state, 0);
  EXPECT_EQ(link->setDeviceStateByShortAddr(socket.shortAddress, socket.endpoint, 1), 41);
  const std::string on = std::to_string(socket.uid()) + ":1";
  ASSERT_TRUE(loop.runUntil([&] {
    const auto calls = delegate->calls();
    return std::any_of(calls.begin(), calls.end(), [&](const auto& c) { return c.op == Op::GetDeviceState && c.detail == on; });
  }));
  EXPECT_TRUE(logged("switch \"Kettle socket\" (1A05:1) on -> 1 record(s)"));
  EXPECT_EQ(gateway.household().device(socket.uid())->state, 1);

  // A group goes off: each member is reported; a colour and a level are kept.
  const auto& colour = h.devices()[2];
  EXPECT_EQ(link->setGroupStateByGroupID(1, 0), 41);
  EXPECT_EQ(link->setDeviceHueSatByUid(colour.uid(), 12, 34), 41);
  EXPECT_EQ(link->setDeviceLevelByDeviceUID(colour.uid(), 99), 41);
  ASSERT_TRUE(loop.runUntil([&] {
    const auto calls = delegate->calls();
    return countOf(calls, Op::GetDeviceLevel) >= 1 && countOf(calls, Op::GetDeviceSat) >= 1;
  }));
  EXPECT_TRUE(logged("switch group \"Living room\" off -> 3 record(s)"));
  const DemoHousehold now = gateway.household();  // a copy: the device is read from it
  const DemoDevice* after = now.device(colour.uid());
  EXPECT_EQ(after->state, 0);
  EXPECT_EQ(after->hue, 12);
  EXPECT_EQ(after->saturation, 34);
  EXPECT_EQ(after->level, 99);
  EXPECT_EQ(gateway.household().device(socket.uid())->state, 0);

  // Membership: the bedroom gains the hall light and says so.
  link->addDevicetoGroupByGrouopName(std::string("Bedroom"), h.devices()[0].uid());
  ASSERT_TRUE(loop.runUntil([&] { return countOf(delegate->calls(), Op::GetGroupMembersForGroup) == 1; }));
  EXPECT_EQ(gateway.household().groups()[1].members.size(), 4u);

  // A sensor reading reaches the link as an attribute report.
  gateway.sendSensorReading();
  ASSERT_TRUE(loop.runUntil([&] { return countOf(delegate->calls(), Op::GetTheSensorUpdatedDataByUid) >= 1; }));
  EXPECT_TRUE(logged("reading: \"Garden thermometer\" -4.60 C"));
}

namespace {

// Counts the state reports and keeps nothing else.
class CountingDelegate : public JNIOperatingDelegate {
 public:
  bool implements(Operation op) const override { return op == Operation::GetDeviceState; }
  void iOSSDK_GetDeviceState(std::uint8_t, std::uint32_t) override { ++states; }
  std::atomic<int> states{0};
};

}  // namespace

TEST_F(DemoGatewayTest, TenThousandCommandsInARowWithTheMemorySteady) {
  {
    std::lock_guard lock(mutex);
    keepLines = false;
  }
  auto delegate = std::make_shared<CountingDelegate>();
  connect(delegate);
  const DemoDevice lamp = gateway.household().devices()[0];
  int sent = 0;
  long warm = 0;
  auto sendUpTo = [&](int target) {
    while (sent < target) {
      // The send pipe holds a limited number of records: keep the gateway at most 100 behind.
      ASSERT_TRUE(gateway.waitFor([&] { return gateway.commandsAnswered() + 100 >= std::uint64_t(sent); }));
      const int r = link->setDeviceStateByShortAddr(lamp.shortAddress, lamp.endpoint, std::uint8_t(sent & 1));
      ASSERT_NE(r, -1);
      if (r == 41) ++sent;
      loop.runUntilIdle();
    }
  };
  sendUpTo(1000);
  ASSERT_TRUE(loop.runUntil([&] { return delegate->states.load() == 1000; }, lintel::testing::kPatience))
      << delegate->states.load() << " states, " << gateway.commandsAnswered() << " answered";
  warm = residentKb();
  sendUpTo(10000);
  ASSERT_TRUE(loop.runUntil([&] { return delegate->states.load() == 10000; }, lintel::testing::kPatience));
  EXPECT_EQ(gateway.commandsAnswered(), 10000u);
  const long grown = residentKb() - warm;
  RecordProperty("residentGrowthKb", int(grown));
  EXPECT_LT(grown, 512) << "resident memory grew by " << grown << " kB over 9000 commands";
  std::lock_guard lock(mutex);
  EXPECT_EQ(lineCount, 10000u + 2);  // one line per frame: the greeting, the login, the commands
}

// The same household on the home network: the link's LAN connect, the load and the readings, and
// a firmware image taken piece by piece; only a checksum that is the byte sum of every piece,
// in order from address 0, upgrades the gateway.
TEST_F(DemoGatewayTest, OnTheHomeNetworkTheHouseholdAnswersAndTakesOnlyAWholeImage) {
  lintel::demo::DemoHomeNetworkGateway lan(gateway, [this](const std::string& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
  });
  ASSERT_TRUE(lan.listening());
  gateway.setFirmwareVersion(DemoHousehold::kOlderVersion);
  gateway.setOtherRoad(&lan);
  struct Detach {
    DemoGateway& g;
    ~Detach() { g.setOtherRoad(nullptr); }
  } detach{gateway};
  config.lanPort = lan.port();
  auto delegate = std::make_shared<RecordingDelegate>(Ops::all());
  link = std::make_unique<JNI_iOS_SDK>(config, loop);
  link->setDelegate(delegate);
  ASSERT_EQ(link->connectLANZllByIp("127.0.0.1", DemoHousehold::kSerial), 1);
  link->getAllTheDevicesInCurrentGateway();
  link->getGateWayInfo();
  ASSERT_TRUE(loop.runUntil([&] {
    const auto calls = delegate->calls();
    return countOf(calls, Op::GetANewDevice) == 13 && countOf(calls, Op::GatewayInfo) == 1;
  }));
  // Answered: the gateway holds the connection, and readings go to it.
  gateway.sendSensorReading();
  ASSERT_TRUE(loop.runUntil([&] { return countOf(delegate->calls(), Op::GetTheSensorUpdatedDataByUid) >= 1; }));
  EXPECT_TRUE(logged("home network: list devices: 13"));
  EXPECT_FALSE(logged("login as"));

  std::vector<std::uint8_t> image(600);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = std::uint8_t(i * 7 + 3);
  std::uint32_t sum = 0;
  for (std::uint8_t b : image) sum += b;
  struct Case {
    const char* name;
    std::vector<std::uint32_t> addresses;  // the pieces sent, by file address
    std::uint32_t checksum;
    const char* line;
  };
  const std::uint32_t withoutSecond = sum - [&] {
    std::uint32_t s2 = 0;
    for (std::size_t i = 256; i < 512; ++i) s2 += image[i];
    return s2;
  }();
  const std::vector<Case> cases = {
      {"a wrong checksum", {0, 256, 512}, sum + 1, "does not match the 600 bytes received"},
      {"a piece missing", {0, 512}, withoutSecond, "pieces missing"},
      {"the whole image", {0, 256, 512}, sum, "matches the 600 bytes received"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::uint32_t address : c.addresses) {
      const std::uint16_t length = std::uint16_t(std::min<std::size_t>(256, image.size() - address));
      EXPECT_GE(link->updateGatewayByData(image.data() + address, length, address), 0) << "piece at " << address;
    }
    EXPECT_EQ(link->updateStartWithCRC(c.checksum), 0);
    ASSERT_TRUE(lan.waitFor([&] { return logged(c.line); })) << c.line;
    EXPECT_EQ(lan.firmwarePieces().size(), c.addresses.size());
    EXPECT_EQ(lan.firmwareChecksum(), c.checksum);
    EXPECT_EQ(gateway.firmwareVersion(), c.checksum == sum && c.addresses.size() == 3 ? DemoHousehold::kVersion
                                                                                       : DemoHousehold::kOlderVersion);
  }
}

namespace {

// The gateway's delete of a device (short address, IEEE address, endpoint), as the link sends it.
lintel::demo::Bytes deletePayload(const DemoDevice& d) {
  lintel::demo::Bytes p{0x95, 12, 2, std::uint8_t(d.shortAddress & 0xFF), std::uint8_t(d.shortAddress >> 8)};
  p.insert(p.end(), 8, 0x11);
  p.push_back(d.endpoint);
  p.insert(p.end(), 6, 0);
  return p;
}

}  // namespace

// Events and readings are addressed to their devices, not to places in the device list: after
// one delete, and after four (the list shorter than the places the events once took), every
// event and a round of readings reaches its own device, or says that device is gone and sends
// nothing.
TEST(DemoHouseholdEvents, EachReachesItsOwnDeviceOrSaysItWasDeleted) {
  const std::vector<std::vector<std::string>> deletes = {
      {"Kettle socket"},
      {"Kettle socket", "Front door contact", "Garden thermometer", "Hall light"},
  };
  for (const auto& deleted : deletes) {
    SCOPED_TRACE(deleted.size());
    DemoHousehold h;
    const std::vector<DemoDevice> before = h.devices();
    auto named = [&](const std::string& name) {
      return *std::find_if(before.begin(), before.end(), [&](const DemoDevice& d) { return d.name == name; });
    };
    for (const std::string& name : deleted) {
      std::string line;
      h.handle(deletePayload(named(name)), line);
      EXPECT_EQ(line, "delete \"" + name + "\" from the gateway");
    }
    ASSERT_EQ(h.devices().size(), before.size() - deleted.size());
    // Each play, the device it is for.
    struct Play {
      std::function<std::vector<lintel::demo::Bytes>(std::string&)> run;
      const char* device;
    };
    const std::vector<Play> plays = {
        {[&](std::string& l) { return h.event(DemoHousehold::Event::DoorContact, l); }, "Front door contact"},
        {[&](std::string& l) { return h.event(DemoHousehold::Event::Motion, l); }, "Hall motion sensor"},
        {[&](std::string& l) { return h.event(DemoHousehold::Event::LockAlarm, l); }, "Front door lock"},
        {[&](std::string& l) { return h.event(DemoHousehold::Event::LockBattery, l); }, "Front door lock"},
        // A round of readings: the thermometer, the motion sensor, the door contact, the lock.
        {[&](std::string& l) { return h.sensorReading(l); }, "Garden thermometer"},
        {[&](std::string& l) { return h.sensorReading(l); }, "Hall motion sensor"},
        {[&](std::string& l) { return h.sensorReading(l); }, "Front door contact"},
        {[&](std::string& l) { return h.sensorReading(l); }, "Front door lock"},
    };
    for (const Play& play : plays) {
      SCOPED_TRACE(play.device);
      const bool gone = std::find(deleted.begin(), deleted.end(), play.device) != deleted.end();
      std::string line;
      const auto records = play.run(line);
      EXPECT_NE(line.find("\"" + std::string(play.device) + "\""), std::string::npos) << line;
      if (gone) {
        EXPECT_TRUE(records.empty());
        EXPECT_NE(line.find("deleted"), std::string::npos) << line;
        continue;
      }
      ASSERT_FALSE(records.empty()) << line;
      const DemoDevice d = named(play.device);
      for (const auto& r : records) {
        ASSERT_GE(r.size(), 5u);
        EXPECT_EQ(r[2] | r[3] << 8, d.shortAddress) << line;
        EXPECT_EQ(r[4], d.endpoint) << line;
      }
    }
  }
}
