// The demo household's answers against the application's own decoders: for each command the
// device, group, scene, timer, task, lock and infrared screens send, the demo's answer goes
// through the application's gateway link and reply parser, and what comes out is the state the
// screen then shows (a curtain that was opened reports "open", the week-day timer Monday to
// Friday, the lock's unlock result, a learned key the learning screen accepts...); and what the
// household runs by itself, read off the wire as the application's link reads it: the timers
// and scene timers at their time, the linkages on the sensor reports that meet them, the
// sensors' readings right after a new login's device list.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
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
using lintel::demo::LocalTime;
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
    add("device " + std::to_string(d->uId()) + " " + text(d->deviceName()) +
        (d->Sensordata() ? " reading " + std::to_string(d->Sensordata()) : std::string()));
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
    logIn();
  }
  void TearDown() override { logOut(); }
  void logIn() {
    JNI_iOS_SDK::Config config;
    config.cloudHost = config.alternateCloudHost = "127.0.0.1";
    config.cloudPort = config.alternateCloudPort = gateway.port();
    config.heartbeatIdleWaits = 1000000;
    config.cloudTimeout = 3000ms;
    link = std::make_unique<JNI_iOS_SDK>(config, loop);
    link->setDelegate(decoded);
    ASSERT_EQ(link->connectRemoteZllByUserName(DemoHousehold::kAccount, DemoHousehold::kPassword), 1);
  }
  void logOut() {
    if (!link) return;
    link->ReleaseResource();
    loop.runUntilIdle();
    link.reset();
  }
  // Every answer to what was sent before has come: the gateway answers in order, and its own
  // records (a timer's, a linkage's) went out before it read this request.
  void sync() {
    const auto before = count("gateway info");
    link->getGateWayInfo();
    ASSERT_TRUE(loop.runUntil([&] { return count("gateway info") > before; }, lintel::testing::kPatience)) << all();
  }
  std::size_t count(const std::string& part) {
    const auto lines = decoded->lines();
    return std::size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
  }
  // Where the first decoded line with `part` came, or npos.
  std::size_t firstAt(const std::string& part) {
    const auto lines = decoded->lines();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(part) != std::string::npos) return i;
    return std::string::npos;
  }
  // The lines of what the gateway ran by itself (timers, scene timers, linkages), taken.
  std::vector<std::string> takeRuns() {
    std::lock_guard lock(gatewayMutex);
    std::vector<std::string> taken;
    std::erase_if(gatewayLines, [&](const std::string& l) {
      for (const char* run : {"timer ", "scene timer ", "linkage "})
        if (l.rfind(run, 0) == 0) {
          taken.push_back(l);
          return true;
        }
      return false;
    });
    return taken;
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

  std::mutex gatewayMutex;
  std::vector<std::string> gatewayLines;
  DemoGateway gateway{[this](const std::string& line) {
    std::lock_guard lock(gatewayMutex);
    gatewayLines.push_back(line);
  }};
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

namespace {

using namespace std::chrono;
// A Monday.
constexpr local_days kMonday{2026y / December / 14};
static_assert(weekday(kMonday) == Monday);

using Lines = std::vector<std::string>;

}  // namespace

// A device timer and a scene timer, stored as the timer editor and the scene timers store them,
// run once at their minute on their days and on no other, with the members' reports.
TEST_F(DemoAnswers, ADeviceTimerAndASceneTimerRunOnceAtTheirMinuteOnTheirDays) {
  LocalTime now = kMonday + 7h + 59min;
  gateway.setClock([&now] { return now; });
  // The socket on at 08:00 on Monday and Wednesday (bits 0 and 2); "Movie night" at 08:01 on
  // Mondays.
  link->addATimerByTimerInfo(TimerInfo(1, 2, uid(kSocket), 0x05, 8, 0, 0, 1, 0));
  TaskTimerAction film;
  film.setTaskName(std::string("Film at eight"));
  film.setWorkMode(0x01);
  film.setHour(8);
  film.setMinute(1);
  film.setExecuteSceneID(2);
  film.setTaskenable(true);
  link->addTimerTaskByTaskTimerAction(film);
  sync();
  ASSERT_EQ(gateway.household().timers().size(), 3u);
  ASSERT_EQ(gateway.household().tasks().size(), 3u);

  const std::string socketOn = "timer 3 at 08:00:00, days 0x05: switch \"Kettle socket\" (1A05:1) on -> 1 record(s)";
  const std::string filmRun =
      "scene timer \"Film at eight\" at 08:01:00, days 0x01: run scene \"Movie night\" -> 6 record(s)";
  struct Check {
    const char* when;
    LocalTime at;
    Lines runs;
  };
  const std::vector<Check> checks = {
      {"Monday, a second before", kMonday + 7h + 59min + 59s, {}},
      {"Monday 08:00", kMonday + 8h, {socketOn}},
      {"Monday, later in that minute", kMonday + 8h + 30s, {}},
      {"Monday 08:01", kMonday + 8h + 1min, {filmRun}},
      {"Monday, a second after", kMonday + 8h + 1min + 1s, {}},
      {"Tuesday before eight", kMonday + days(1) + 7h + 59min, {}},
      {"Tuesday past both", kMonday + days(1) + 8h + 1min + 10s, {}},
      {"Wednesday before eight", kMonday + days(2) + 7h + 59min + 50s, {}},
      {"Wednesday past both", kMonday + days(2) + 8h + 1min, {socketOn}},
  };
  std::size_t socketRuns = 0, filmRuns = 0;
  for (const Check& c : checks) {
    SCOPED_TRACE(c.when);
    now = c.at;
    gateway.checkClock();
    EXPECT_EQ(takeRuns(), c.runs);
    for (const auto& r : c.runs) (r == socketOn ? socketRuns : filmRuns)++;
    sync();
    // The reports on the wire: one socket report per socket run, the scene's members per film.
    EXPECT_EQ(count("state " + u(kSocket) + " 1"), socketRuns) << all();
    EXPECT_EQ(count("hue " + u(kColour) + " 170"), filmRuns) << all();
  }
  for (const std::string& report : {"state " + u(kHall) + " 0", "state " + u(kColour) + " 1", "level " + u(kColour) + " 60",
                                    "saturation " + u(kColour) + " 220", "state " + u(kCurtain) + " 1"})
    EXPECT_EQ(count(report), 1u) << report << " in" << all();
  const DemoHousehold h = gateway.household();
  EXPECT_EQ(h.device(uid(kSocket))->state, 1);
  EXPECT_EQ(h.device(uid(kColour))->level, 60);
}

// Each kind of timer the application stores does what it stored: the on/off of a device (a
// curtain opens on 0), a level, a group's on/off with its level, a colour, a colour
// temperature (kelvin, low byte first); and a timer of a device deleted since says so.
TEST_F(DemoAnswers, EachKindOfTimerDoesWhatTheApplicationStoredInIt) {
  LocalTime now = kMonday + 8h + 59min;
  gateway.setClock([&now] { return now; });
  struct Row {
    const char* kind;
    TimerInfo timer;
    std::string run;  // the part of the run's line after its time
    Lines reports;
  };
  const std::vector<Row> rows = {
      {"on", TimerInfo(1, 2, uid(kSocket), 0x7F, 9, 0, 0, 1, 0), "switch \"Kettle socket\" (1A05:1) on",
       {"state " + u(kSocket) + " 1"}},
      {"curtain, 0 opens", TimerInfo(1, 2, uid(kCurtain), 0x7F, 9, 1, 0, 0, 0), "\"Balcony curtain\" (1A06:1): open",
       {"state " + u(kCurtain) + " 0"}},
      {"curtain, 1 closes", TimerInfo(1, 2, uid(kCurtain), 0x7F, 9, 2, 0, 1, 0), "\"Balcony curtain\" (1A06:1): close",
       {"state " + u(kCurtain) + " 1"}},
      {"level", TimerInfo(2, 2, uid(kDesk), 0x7F, 9, 3, 0, 77, 0), "level of \"Desk lamp\" (1A02:1) to 77",
       {"level " + u(kDesk) + " 77"}},
      {"group on with a level", TimerInfo(3, 1, 2, 0x7F, 9, 4, 0, 1, 200),
       "switch group \"Bedroom\" on, level of group \"Bedroom\" to 200",
       {"state " + u(kDesk) + " 1", "state " + u(kBedroom) + " 1", "level " + u(kBedroom) + " 200"}},
      {"colour", TimerInfo(4, 2, uid(kColour), 0x7F, 9, 5, 0, 10, 20),
       "colour of \"Living room colour light\" (1A03:1) to hue 10, saturation 20",
       {"hue " + u(kColour) + " 10", "saturation " + u(kColour) + " 20"}},
      {"colour temperature", TimerInfo(16, 2, uid(kBedroom), 0x7F, 9, 6, 0, 0xF7, 0x11),
       "colour temperature of \"Bedroom light\" (1A04:1) to 4599 K", {"temperature " + u(kBedroom) + " 4599"}},
  };
  for (const Row& row : rows) link->addATimerByTimerInfo(row.timer);
  sync();
  ASSERT_EQ(gateway.household().timers().size(), 2 + rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.kind);
    decoded->clear();
    now = kMonday + 9h + minutes(i);
    gateway.checkClock();
    const std::string minute = (i < 10 ? "0" : "") + std::to_string(i);
    const std::string head = "timer " + std::to_string(3 + i) + " at 09:" + minute + ":00, days 0x7F: ";
    const Lines runs = takeRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].substr(0, runs[0].find(" -> ")), head + row.run);
    sync();
    for (const std::string& report : row.reports) EXPECT_EQ(count(report), 1u) << report << " in" << all();
  }

  // The socket leaves the gateway: its timer says so and sends nothing.
  const DemoDevice socket = dev(kSocket);
  Bytes remove{0x95, 12, 2, std::uint8_t(socket.shortAddress), std::uint8_t(socket.shortAddress >> 8)};
  remove.insert(remove.end(), 8, 0x11);
  remove.push_back(socket.endpoint);
  remove.insert(remove.end(), 6, 0);
  std::string line;
  std::vector<lintel::demo::DemoDelayed> later;
  gateway.answer(remove, line, later);
  decoded->clear();
  now = kMonday + days(1) + 9h;
  gateway.checkClock();
  EXPECT_EQ(takeRuns(), Lines{"timer 3 at 09:00:00, days 0x7F: device 1A05:1 was deleted from the gateway, nothing sent"});
  sync();
  EXPECT_EQ(count("state "), 0u) << all();
}

// A linkage on the door contact runs its scene once per report that meets it, and a report that
// does not meet it runs nothing; the thermometer's linkages compare the temperature in
// hundredths of a degree and the humidity in whole percent; once the scene is deleted the
// linkage says so and sends nothing.
TEST_F(DemoAnswers, ALinkageRunsItsSceneOncePerReportThatMeetsItsCondition) {
  // As the linkage editor stores them: the door opened (code 2, operand 1) runs "Movie night";
  // the garden above 10 degrees runs "Good morning", its humidity at 62 % "Leaving home".
  link->addDeviceTaskByTaskDeviceAction(
      TaskDeviceAction(uid(kContact), 0x0402, 2, 1, 0, 0, 2, std::string("Door opened"), true));
  link->addDeviceTaskByTaskDeviceAction(
      TaskDeviceAction(uid(kThermo), 0x0302, 3, 1000, 0, 0, 1, std::string("Warm garden"), false));
  link->addDeviceTaskByTaskDeviceAction(
      TaskDeviceAction(uid(kThermo), 0x0302, 0, 0, 2, 62, 3, std::string("Damp garden"), false));
  sync();
  ASSERT_EQ(gateway.household().tasks().size(), 5u);

  const std::string movie = "linkage \"Door opened\" of \"Front door contact\" (1 = 1): run scene \"Movie night\" -> 6 record(s)";
  const std::string damp = "linkage \"Damp garden\" of \"Garden thermometer\" (62 = 62): run scene \"Leaving home\" -> 10 record(s)";
  const std::string gone =
      "linkage \"Door opened\" of \"Front door contact\" (1 = 1): scene 2 was deleted from the gateway, nothing sent";
  struct Step {
    const char* what;
    std::function<void()> play;
    std::string report;  // the sensor's report, as decoded
    Lines runs;
  };
  auto door = [&] { ASSERT_TRUE(gateway.play(DemoHousehold::Event::DoorContact)); };
  const std::vector<Step> steps = {
      {"the door opens", door, "report " + u(kContact) + " 0500/0080 number 1", {movie}},
      {"the door closes", door, "report " + u(kContact) + " 0500/0080 number 0", {}},
      {"a reading of the garden", [&] { gateway.sendSensorReading(); }, "report " + u(kThermo) + " 0405/0000 number 6200",
       {damp}},
      {"the door opens again", door, "report " + u(kContact) + " 0500/0080 number 1", {movie}},
      {"the scene is deleted, the door closes", [&] {
         link->deleteSceneBySceneName(std::string("Movie night"));
         sync();
         door();
       }, "report " + u(kContact) + " 0500/0080 number 0", {}},
      {"the door opens with the scene gone", door, "report " + u(kContact) + " 0500/0080 number 1", {gone}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    decoded->clear();
    step.play();
    EXPECT_EQ(takeRuns(), step.runs);
    sync();
    // The report, then what its linkage ran: the members of "Movie night" (the curtain only
    // there) or of "Leaving home" (the bedroom light only there).
    const std::string curtainClosed = "state " + u(kCurtain) + " 1";
    const std::size_t reportAt = firstAt(step.report);
    ASSERT_NE(reportAt, std::string::npos) << all();
    if (step.runs == Lines{movie}) {
      EXPECT_LT(reportAt, firstAt(curtainClosed)) << all();
    }
    EXPECT_EQ(count(curtainClosed), step.runs == Lines{movie} ? 1u : 0u) << all();
    EXPECT_EQ(count("state " + u(kBedroom) + " 0"), step.runs == Lines{damp} ? 1u : 0u) << all();
  }
}

// A new login's device list carries each sensor's reading, and right after it the thermometer
// and the motion sensor report theirs: no sensor shows a value it never had, long before the
// demo's first round of readings.
TEST_F(DemoAnswers, ASecondLoginGetsEverySensorsReadingWithItsDeviceList) {
  // The first login sees the door open, someone pass, and a reading of the garden.
  ASSERT_TRUE(gateway.play(DemoHousehold::Event::DoorContact));
  ASSERT_TRUE(gateway.play(DemoHousehold::Event::Motion));
  gateway.sendSensorReading();
  sync();
  ASSERT_EQ(count("report " + u(kThermo) + " 0402/0000 number -460"), 1u) << all();
  logOut();

  decoded->clear();
  logIn();
  link->getAllTheDevicesInCurrentGateway();
  sync();
  const std::uint32_t garden = std::uint32_t(std::uint16_t(-460)) | 6200u << 16;
  for (const std::string& device : {"device " + u(kThermo) + " Garden thermometer reading " + std::to_string(garden),
                                    "device " + u(kContact) + " Front door contact reading 1",
                                    "device " + u(kMotion) + " Hall motion sensor reading 1"})
    EXPECT_EQ(count(device), 1u) << device << " in" << all();
  const std::size_t lastDevice = firstAt("device " + std::to_string(gateway.household().devices().back().uid()));
  ASSERT_NE(lastDevice, std::string::npos) << all();
  for (const std::string& report : {"report " + u(kThermo) + " 0402/0000 number -460",
                                    "report " + u(kThermo) + " 0405/0000 number 6200",
                                    "report " + u(kMotion) + " 0406/0000 number 1"}) {
    const std::size_t at = firstAt(report);
    ASSERT_NE(at, std::string::npos) << report << " in" << all();
    EXPECT_GT(at, lastDevice) << report << " before the device list's end:" << all();
  }
  // The contact's state travels in its record only: a report of it would raise a notice of a
  // door that did nothing.
  EXPECT_EQ(count("report " + u(kContact)), 0u) << all();
}

// A colour-temperature light keeps its kelvin in a scene member's two colour bytes (low byte
// first, as the member action screen stores it): the scene's run gives the light that colour
// temperature and reports it, and leaves its hue and saturation alone.
TEST_F(DemoAnswers, ASceneRunGivesAColourTemperatureLightItsStoredKelvin) {
  link->addANewSceneByName(std::string("Warm"));
  SenceData m;
  m.setSenceDataByUID(uid(kBedroom), 0x0110, 1, 150, 0xF7, 0x11, 0, 0);
  link->addDeviceToSceneBySceneName(std::string("Warm"), m);
  sync();
  decoded->clear();
  link->sendCMDToSenceBySenceID(4);
  sync();
  for (const std::string& report : {"state " + u(kBedroom) + " 1", "level " + u(kBedroom) + " 150",
                                    "temperature " + u(kBedroom) + " 4599"})
    EXPECT_EQ(count(report), 1u) << report << " in" << all();
  const DemoHousehold h = gateway.household();
  EXPECT_EQ(h.device(uid(kBedroom))->colourTemperature, 4599);
  EXPECT_EQ(h.device(uid(kBedroom))->hue, 0);
  EXPECT_EQ(h.device(uid(kBedroom))->saturation, 0);
}
