// The demo household's answers against the application's own decoders: for each command the
// device, group, scene, timer, task, lock and infrared screens send, the demo's answer goes
// through the application's gateway link and reply parser, and what comes out is the state the
// screen then shows (a curtain that was opened reports "open", the week-day timer Monday to
// Friday, the lock's unlock result, a learned key the learning screen accepts...).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Common/Helpers/DeviceControlRules.h"
#include "DemoGateway.h"
#include "MainInterface/DetailViewControllers/IR/Data/IRDataConvert.h"
#include "gateway/GatewayModels.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/manual_loop.h"
#include "support/patience.h"

using namespace std::chrono_literals;
using lintel::demo::Bytes;
using lintel::demo::DemoDevice;
using lintel::demo::DemoGateway;
using lintel::demo::DemoHousehold;
using lintel::platform::Data;
using lintel::platform::Dictionary;

namespace {

std::string hexOf(const std::uint8_t* b, std::size_t n) {
  std::string s;
  char buf[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02x" : "%02x", b[i]);
    s += buf;
  }
  return s;
}
std::string text(const lintel::gateway::Text& t) { return t.value_or("<none>"); }

// Every decoded reply as one line of what it carries, in arrival order.
class Decoded : public JNIOperatingDelegate {
 public:
  bool implements(Operation) const override { return true; }

  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }
  // Every learned piece so far, joined.
  Data learned() const {
    std::lock_guard lock(mutex_);
    return learned_;
  }

  void iOSSDK_GatewayInfo(std::shared_ptr<GatewayInfo>) override { add("gateway info"); }
  void iOSSDK_GetUserString(const lintel::gateway::Text& t) override { add("user string " + text(t)); }
  void iOSSDK_GetANewDevice(std::shared_ptr<DeviceInfo> d) override {
    add("device " + std::to_string(d->uId()) + " " + text(d->deviceName()));
  }
  void iOSSDK_GetDeviceState(std::uint8_t v, std::uint32_t uid) override { add(value("state", uid, v)); }
  void iOSSDK_GetDeviceLevel(std::uint8_t v, std::uint32_t uid) override { add(value("level", uid, v)); }
  void iOSSDK_GetDeviceHue(std::uint8_t v, std::uint32_t uid) override { add(value("hue", uid, v)); }
  void iOSSDK_GetDeviceSat(std::uint8_t v, std::uint32_t uid) override { add(value("saturation", uid, v)); }
  void iOSSDK_GetDeviceColorTemperature(std::uint16_t v, std::uint32_t uid) override { add(value("temperature", uid, v)); }
  void iOSSDK_GetAGroup(std::shared_ptr<GroupInfo> g) override {
    add("group " + std::to_string(g->groupID()) + " " + text(g->groupName()));
  }
  void iOSSDK_RenameGroup(std::uint16_t id, const lintel::gateway::Text& name) override {
    add("group renamed " + std::to_string(id) + " " + text(name));
  }
  void iOSSDK_GetGroupMembersForGroup(std::uint16_t id, const std::vector<std::uint32_t>& uids, std::int32_t count) override {
    std::string l = "group members " + std::to_string(id) + " (" + std::to_string(count) + "):";
    for (std::uint32_t u : uids) l += " " + std::to_string(u);
    add(l);
  }
  void iOSSDK_GetASence(std::shared_ptr<SenceInfo> s) override {
    add("scene " + std::to_string(s->senceID()) + " " + text(s->senceName()));
  }
  void iOSSDK_Get(std::int32_t count, std::uint16_t id, const std::vector<std::shared_ptr<SenceData>>& members) override {
    std::string l = "scene members " + std::to_string(id) + " (" + std::to_string(count) + "):";
    for (const auto& m : members)
      l += " " + std::to_string(m->uID()) + "/" + std::to_string(m->state()) + "/" + std::to_string(m->level()) + "/" +
           std::to_string(m->color()) + "/" + std::to_string(m->huesat()) + "/ir" + std::to_string(m->IRID());
    add(l);
  }
  void iOSSDK_GetATimerInfo(std::shared_ptr<TimerInfo> t) override {
    char b[128];
    std::snprintf(b, sizeof b, "timer %u of %u mode %u days 0x%02x at %02u:%02u:%02u type %u data %u %u", t->timerID(),
                  t->device(), t->addrMode(), t->workMode(), t->h(), t->m(), t->s(), t->taskType(), t->data1(), t->data2());
    add(b);
  }
  void iOSSDK_GetNewTask(std::shared_ptr<TaskInfo> t) override {
    add("task " + std::to_string(t->taskID()) + " kind " + std::to_string(t->taskType()) + " " + text(t->taskName()));
  }
  void iOSSDK_GetTimerTasksDetails(std::shared_ptr<TaskTimerAction> t) override {
    char b[128];
    std::snprintf(b, sizeof b, "timer task %s days 0x%02x at %02u:%02u runs scene %u", text(t->taskName()).c_str(),
                  t->workMode(), t->hour(), t->minute(), t->executeSceneID());
    add(b);
  }
  void iOSSDK_GetDeviceTaskDetails(std::shared_ptr<TaskDeviceAction> t) override {
    char b[160];
    std::snprintf(b, sizeof b, "device task %s of %u: condition %u data %u, alarm %d", text(t->taskName()).c_str(),
                  t->uID(), t->condition1(), t->data1(), int(t->isAlarm()));
    add(b);
  }
  void iOSSDK_GetSceneTaskDetails(std::shared_ptr<TaskSceneLinkInfo> t) override {
    add("scene task " + text(t->taskName()) + " " + std::to_string(t->conditionSceneID()) + " then " +
        std::to_string(t->execteSceneID()));
  }
  void iOSSDK_GetIRDataWithInfo(std::shared_ptr<IRDataInfo> c) override {
    add("ir code " + std::to_string(c->IRDataID()) + " " + text(c->IRDataName()) + " on " + std::to_string(c->deviceUID()));
  }
  void iOSSDK_GetIRstudyData(std::int32_t total, std::int32_t piece, const Data& data) override {
    std::lock_guard lock(mutex_);
    lines_.push_back("learned " + std::to_string(total) + " piece " + std::to_string(piece));
    learned_.insert(learned_.end(), data.begin(), data.begin() + std::min<std::ptrdiff_t>(piece, std::ptrdiff_t(data.size())));
  }
  void iOSSDK_GetTheSensorUpdatedDataByUid(std::uint32_t uid, const Dictionary& d, std::uint16_t cluster,
                                           std::uint16_t attrib) override {
    char head[64];
    std::snprintf(head, sizeof head, "report %u %04x/%04x ", uid, cluster, attrib);
    std::string l = head;
    if (auto it = d.find("number"); it != d.end()) l += "number " + std::to_string(it->second.toInteger(0));
    if (auto it = d.find("data"); it != d.end() && it->second.isData())
      l += "bytes " + hexOf(it->second.data().data(), it->second.data().size());
    add(l);
  }

 private:
  static std::string value(const char* what, std::uint32_t uid, unsigned v) {
    return std::string(what) + " " + std::to_string(uid) + " " + std::to_string(v);
  }
  void add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  Data learned_;
};

class DemoAnswers : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gateway.listening());
    JNI_iOS_SDK::Config config;
    config.cloudHost = config.alternateCloudHost = "127.0.0.1";
    config.cloudPort = config.alternateCloudPort = gateway.port();
    config.heartbeatIdleWaits = 1000000;
    config.cloudTimeout = 3000ms;
    link = std::make_unique<JNI_iOS_SDK>(config, loop);
    link->setDelegate(decoded);
    ASSERT_EQ(link->connectRemoteZllByUserName(DemoHousehold::kAccount, DemoHousehold::kPassword), 1);
  }
  void TearDown() override {
    link->ReleaseResource();
    loop.runUntilIdle();
    link.reset();
  }
  bool has(const std::string& part) {
    const auto lines = decoded->lines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  std::string all() {
    std::string s;
    for (const auto& l : decoded->lines()) s += "\n  " + l;
    return s;
  }
  const DemoDevice& dev(std::size_t i) {
    household = gateway.household();
    return household.devices()[i];
  }
  std::uint32_t uid(std::size_t i) { return dev(i).uid(); }
  std::string u(std::size_t i) { return std::to_string(uid(i)); }
  DeviceInfo deviceInfo(std::size_t i) {
    DeviceInfo d;
    d.setUId(uid(i));
    d.setShortAdr(dev(i).shortAddress);
    d.setEndPoint(dev(i).endpoint);
    return d;
  }

  DemoGateway gateway{nullptr};
  DemoHousehold household;
  lintel::platform::ManualLoop loop;
  std::unique_ptr<JNI_iOS_SDK> link;
  std::shared_ptr<Decoded> decoded = std::make_shared<Decoded>();
};

// Indices of the demo's devices.
enum : std::size_t { kHall, kDesk, kColour, kBedroom, kSocket, kCurtain, kContact, kMotion, kThermo, kLock, kIR };

struct Row {
  const char* screen;
  std::function<void()> send;
  std::vector<std::string> shown;   // decoded lines (parts of them) the screen shows from
  std::vector<std::string> absent = {};  // lines that must not come (checked once `shown` came)
};

}  // namespace

TEST_F(DemoAnswers, EveryScreenCommandIsAnsweredWithWhatTheScreenShows) {
  auto& l = *link;
  // The lock password as the lock screen sends it: digits as byte values, masked by the link.
  auto password = [&](const char* digits) {
    std::vector<std::uint8_t> plain(6, 0);
    for (int i = 0; digits[i] && i < 6; ++i) plain[std::size_t(i)] = std::uint8_t(digits[i] - '0');
    return *l.encrypt(plain);
  };
  const std::vector<Row> rows = {
      // ---- devices
      {"device: switch on", [&] { l.setDeviceStateByShortAddr(dev(kSocket).shortAddress, 1, 1); }, {"state " + u(kSocket) + " 1"}},
      {"device: level", [&] { l.setDeviceLevelByDeviceUID(uid(kDesk), 99); }, {"level " + u(kDesk) + " 99"}},
      {"device: colour", [&] { l.setDeviceHueSatByUid(uid(kColour), 12, 34); },
       {"hue " + u(kColour) + " 12", "saturation " + u(kColour) + " 34"}},
      {"device: colour temperature", [&] { l.setDeviceColorTemperatureByDeviceUID(uid(kBedroom), 4000); },
       {"temperature " + u(kBedroom) + " 4000"}},
      {"device: curtain opened reports open (0)", [&] { l.setDeviceStateByShortAddr(dev(kCurtain).shortAddress, 1, 1); },
       {"state " + u(kCurtain) + " 0"}},
      {"device: curtain closed reports closed (1)", [&] { l.setDeviceStateByShortAddr(dev(kCurtain).shortAddress, 1, 0); },
       {"state " + u(kCurtain) + " 1"}},
      {"device: rename", [&] { l.ChangeDeviceNameByShortAddr(dev(kHall).shortAddress, 1, std::string("Porch light")); },
       {"device " + u(kHall) + " Porch light"}},
      {"home: all off", [&] { l.setDeviceStateByShortAddr(0xFFFF, 0xFF, 0); },
       {"state " + u(kHall) + " 0", "state " + u(kDesk) + " 0", "state " + u(kColour) + " 0", "state " + u(kSocket) + " 0"},
       {"state " + u(kCurtain) + " ", "state " + u(kLock) + " "}},
      {"home: all on", [&] { l.setDeviceStateByShortAddr(0xFFFF, 0xFF, 1); },
       {"state " + u(kHall) + " 1", "state " + u(kBedroom) + " 1", "state " + u(kSocket) + " 1"}},
      // ---- groups
      {"group: a new group by its first member", [&] { l.addDevicetoGroupByGrouopName(std::string("Study"), uid(kDesk)); },
       {"group 3 Study", "group members 3 (1): " + u(kDesk)}},
      {"group: another member", [&] { l.addDevicetoGroupByGrouopName(std::string("Study"), uid(kSocket)); },
       {"group members 3 (2): " + u(kDesk) + " " + u(kSocket)}},
      {"group: a member leaves", [&] { l.deleteDeviceFromGroupByGroupName(std::string("Study"), uid(kDesk)); },
       {"group members 3 (1): " + u(kSocket)}},
      {"group: switched", [&] { l.setGroupStateByGroupID(3, 0); }, {"state " + u(kSocket) + " 0"}},
      {"group: renamed", [&] { l.renameGroup(3, std::string("Library")); }, {"group renamed 3 Library"}},
      {"group: deleted",
       [&] {
         l.deleteAGroupByGroupName(std::string("Library"));
         l.getAllTheGroupsInCurrentGateway();
       },
       {"group 1 Living room", "group 2 Bedroom"}, {"Library"}},
      // ---- scenes
      {"scene: a new scene", [&] { l.addANewSceneByName(std::string("Reading")); }, {"scene 4 Reading"}},
      {"scene: a member",
       [&] {
         SenceData m;
         m.setSenceDataByUID(uid(kDesk), 0x0101, 1, 200, 0, 0, 0, 0);
         l.addDeviceToSceneBySceneName(std::string("Reading"), m);
         l.getSenceMembersBySenceID(4, std::string("Reading"));
       },
       {"scene members 4 (1): " + u(kDesk) + "/1/200/0/0/ir0"}},
      {"scene: an infrared code through the transponder",
       [&] {
         SenceData m;
         m.setSenceDataByUID(uid(kIR), 0x0161, 0, 0, 0, 0, 2, 0);
         l.addDeviceToSceneBySceneName(std::string("Reading"), m);
         l.getSenceMembersBySenceID(4, std::string("Reading"));
       },
       {"scene members 4 (2): " + u(kDesk) + "/1/200/0/0/ir0 " + u(kIR) + "/0/0/0/0/ir2"}},
      {"scene: run", [&] { l.sendCMDToSenceBySenceID(4); }, {"state " + u(kDesk) + " 1", "level " + u(kDesk) + " 200"}},
      {"scene: a member leaves",
       [&] {
         l.deleteSenceMemberFromSenceBySceneName(std::string("Reading"), uid(kDesk));
         l.getSenceMembersBySenceID(4, std::string("Reading"));
       },
       {"scene members 4 (1): " + u(kIR) + "/0/0/0/0/ir2"}},
      {"scene: renamed", [&] { l.changeSceneNameBySenceID(4, std::string("Evening")); }, {"scene 4 Evening"}},
      {"scene: deleted",
       [&] {
         l.deleteSceneBySceneName(std::string("Evening"));
         l.getAllTheSencesInCurrentGateway();
       },
       {"scene 1 Good morning", "scene 3 Leaving home"}, {"Evening"}},
      // ---- timers (the week-day timer: bit 0 Monday ... bit 6 Sunday, as the timer cell shows)
      {"timer: the list", [&] { l.getTimers(); }, {"timer 1 of " + u(kHall) + " mode 2 days 0x1f at 07:00:00"}},
      {"timer: a new one",
       [&] {
         TimerInfo t(1, 2, uid(kSocket), 0x60, 9, 15, 0, 1, 0);
         l.addATimerByTimerInfo(t);
       },
       {"timer 3 of " + u(kSocket) + " mode 2 days 0x60 at 09:15:00 type 1 data 1 0"}},
      {"timer: deleted",
       [&] {
         TimerInfo t(1, 2, uid(kSocket), 0x60, 9, 15, 0, 1, 0);
         l.deleteATimerByTimerInfo(t);
         l.getTimers();
       },
       {"timer 1 of", "timer 2 of"}, {"timer 3 of"}},
      // ---- tasks
      {"task: a timer task",
       [&] {
         TaskTimerAction a;
         a.setTaskName(std::string("Wake up"));
         a.setWorkMode(0x1F);
         a.setHour(6);
         a.setMinute(30);
         a.setExecuteSceneID(1);
         a.setTaskenable(true);
         l.addTimerTaskByTaskTimerAction(a);
         l.getATaskInfoByTaskName(std::string("Wake up"));
       },
       {"task 3 kind 1 Wake up", "timer task Wake up days 0x1f at 06:30 runs scene 1"}},
      {"task: a door contact alarm (linkage)",
       [&] {
         TaskDeviceAction a(uid(kContact), 0x0402, 2, 1, 0, 0, 0, std::string("Door alarm"), true);
         l.addDeviceTaskByTaskDeviceAction(a);
         l.getATaskInfoByTaskName(std::string("Door alarm"));
       },
       {"task 4 kind 3 Door alarm", "device task Door alarm of " + u(kContact) + ": condition 2 data 1, alarm 1"}},
      {"task: the scene link task", [&] { l.getATaskInfoByTaskName(std::string("Movie then leave")); },
       {"scene task Movie then leave 2 then 3"}},
      {"task: deleted",
       [&] {
         l.deleteATaskByTaskName(std::string("Wake up"));
         l.getAllTheTasks();
       },
       {"task 1 kind 1 Morning routine", "task 4 kind 3 Door alarm"}, {"Wake up"}},
      // ---- the door lock
      {"lock: accepts remote opening, battery", [&] { l.getControlableStateWithUid(uid(kLock)); },
       {"report " + u(kLock) + " 0000/0012 number 1", "report " + u(kLock) + " 0001/0021 number 160"}},
      {"lock: a wrong password is refused", [&] { l.setDoorLockState(uid(kLock), 1, password("654321")); },
       {"report " + u(kLock) + " 0101/f0f5 bytes 02 01 01"}},
      {"lock: the demo password opens",
       [&] { l.setDoorLockState(uid(kLock), 1, password(DemoHousehold::kLockPassword)); },
       {"report " + u(kLock) + " 0101/f0f5 bytes 02 01 00",
        "report " + u(kLock) + " 0101/f0f5 bytes 0b 00 04 02 00 00 00 00 00 00 00 00"}},
      {"lock: remote opening forbidden", [&] { l.setControlableStateWithUid(uid(kLock), false); },
       {"report " + u(kLock) + " 0000/0012 number 0"}},
      {"lock: then the lock says so", [&] { l.setDoorLockState(uid(kLock), 1, password(DemoHousehold::kLockPassword)); },
       {"report " + u(kLock) + " 0101/f0f5 bytes 02 01 02"}},
      // ---- manager password
      {"manager password", [&] { l.getUserString(); }, {std::string("user string ") + DemoHousehold::kManagerPassword}},
      {"manager password changed",
       [&] {
         l.setUserString(std::string("4321"));
         l.getUserString();
       },
       {"user string 4321"}},
      // ---- infrared
      {"infrared: stored codes", [&] { l.getAllIRDataName(); },
       {"ir code 1 TV power on " + u(kIR), "ir code 3 Air conditioner on on " + u(kIR)}},
      {"infrared: learning", [&] { l.IRStudyWithInfo(deviceInfo(kIR)); }, {"learned 112 piece 64", "learned 112 piece 48"}},
      {"infrared: a key stored as a code",
       [&] {
         const auto code = DemoHousehold::learnedCode();
         l.saveIRDataToGatewayByIRDataInfo(IRDataInfo(uid(kIR), 7, std::string("Fan")), code);
       },
       {"ir code 7 Fan on " + u(kIR)}},
  };

  for (const Row& row : rows) {
    SCOPED_TRACE(row.screen);
    decoded->clear();
    row.send();
    // The gateway answers in order: once the gateway information that follows has come, every
    // answer to the row's commands has.
    l.getGateWayInfo();
    const bool came = loop.runUntil([&] {
      return has("gateway info") &&
             std::all_of(row.shown.begin(), row.shown.end(), [&](const std::string& s) { return has(s); });
    }, lintel::testing::kPatience);
    EXPECT_TRUE(came) << "decoded:" << all();
    if (!came) continue;
    for (const auto& a : row.absent) EXPECT_FALSE(has(a)) << a << " in" << all();
  }

  // What the screens make of it: the opened curtain shows "open", the week-day timer Monday to
  // Friday, the learned key passes the learning screen's check.
  EXPECT_EQ(lintel::device::curtainSegmentForReport(0), 0);
  EXPECT_EQ(lintel::device::curtainCommand(0), 1);
  std::array<std::uint8_t, kIRRecordSize> record{};
  const Data learned = decoded->learned();
  lintel::ir::learnedRecordFromBytes(learned.data(), learned.size(), record);
  EXPECT_EQ(IRDataConvert::convertStuidedIRData(record), 1) << "the learning screen would refuse the learned key";
}

TEST_F(DemoAnswers, AKeySentAndACodeDeletedReachTheHousehold) {
  const Bytes code = DemoHousehold::learnedCode();
  link->IRTransmitWithInfo(deviceInfo(kIR), code, std::uint16_t(code.size()));
  ASSERT_TRUE(gateway.waitFor([&] { return gateway.household().transmitted().size() == 1; }));
  EXPECT_EQ(gateway.household().transmitted()[0], code);
  link->removeIRDataByIRDataInfo(IRDataInfo(uid(kIR), 2, std::string("TV volume up")));
  ASSERT_TRUE(gateway.waitFor([&] { return gateway.household().irCodes().size() == 2; }));
  // household() hands out a copy: both ends of the walk come from one of them.
  const auto codes = gateway.household().irCodes();
  EXPECT_TRUE(std::none_of(codes.begin(), codes.end(), [](const auto& c) { return c.id == 2; }));
}

TEST_F(DemoAnswers, TheDoorContactReportsOnTheAttributeTheSensorPageReads) {
  // Zone status (cluster 0x0500, attribute 0x0080), bit 0: open.
  ASSERT_TRUE(gateway.waitFor([&] { return gateway.play(DemoHousehold::Event::DoorContact); }));
  ASSERT_TRUE(loop.runUntil([&] { return has("report " + u(kContact) + " 0500/0080 number 1"); }, lintel::testing::kPatience)) << all();
  ASSERT_TRUE(gateway.play(DemoHousehold::Event::DoorContact));
  ASSERT_TRUE(loop.runUntil([&] { return has("report " + u(kContact) + " 0500/0080 number 0"); }, lintel::testing::kPatience)) << all();
  ASSERT_TRUE(gateway.play(DemoHousehold::Event::LockAlarm));
  ASSERT_TRUE(loop.runUntil([&] { return has("report " + u(kLock) + " 0009/f0f5 bytes 02 00 04"); }, lintel::testing::kPatience)) << all();
}
