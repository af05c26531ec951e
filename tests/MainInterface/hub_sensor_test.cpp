// The hub's sensor-report handling: readings, linkage tasks and zone rules by the kind tables
// (plain functions on a device), and the door-lock reports through the hub with a recorder
// as its notice neighbour, recording lock delegates, the lock stores in the test's home
// (read back through plistlib) and the red alerts on a window.
#include <gtest/gtest.h>

#include <random>

#include "MainInterface/DetailViewControllers/DoorLock/DoorLockTools.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockStateModel.h"
#include "MainInterface/DetailViewControllers/DoorLock/lock_fixture.h"
#include "MainInterface/SensorReportRules.h"
#include "hub_fixture.h"
#include "platform/plist_file.h"
#include "platform/strings.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/window.h"

using namespace hubtest;
using lintel::platform::Data;
using lintel::platform::Dictionary;
using lintel::platform::Value;
using Notice = lintel::sensorreport::Notice;

namespace {

std::string word(const char* k) { return lintel::sensorreport::word(k); }
// A report carries its value under "number" or under "data". The handlers look for the key they
// need, so using the wrong helper is how the tests make a report without a usable value.
Dictionary num(std::int32_t n) { return {{"number", Value(n)}}; }
Dictionary bytes(Data d) { return {{"data", Value(std::move(d))}}; }

std::shared_ptr<DeviceInfo> sensor(std::uint16_t deviceId, const char* name, std::uint16_t zone = 0) {
  auto d = std::make_shared<DeviceInfo>();
  d->setUId(0x10020);
  d->setDeviceId(deviceId);
  d->setDeviceName(std::string(name));
  d->setZoneType(zone);
  return d;
}
// Two pairs of condition and threshold. In the cases below condition 1 fires under the threshold,
// 2 on equality and 3 above it, while 0 leaves the pair unused. Temperature uses the first pair
// and humidity the second. The final true makes it an alarm task.
std::shared_ptr<TaskDeviceAction> task(std::uint8_t c1, std::uint32_t d1, std::uint8_t c2 = 0, std::uint32_t d2 = 0) {
  return std::make_shared<TaskDeviceAction>(0x10020, 0, c1, d1, c2, d2, 3, std::string("t"), true);
}
// Keeps only the notices of the outcome. The reading itself is checked on the device, which the
// decoding changes in place.
std::vector<Notice> decode(DeviceInfo& d, const Dictionary& report, std::uint16_t cluster, std::uint16_t attrib) {
  return lintel::sensorreport::decodeSensorReport(d, report, cluster, attrib).notices;
}

TEST(SensorReadings, EachKindKeepsItsReadingItsWay) {
  auto th = sensor(0x0301, "Hall");
  decode(*th, num(2150), 0x0402, 0x0000);
  decode(*th, num(45), 0x0402, 0x0011);
  // Two readings share one 32-bit value: 2150 is 0x0866 in the low half, 45 is 0x2D in the high
  // half. Each report must replace its own half and keep the other.
  EXPECT_EQ(th->Sensordata(), 0x002D0866u);
  decode(*th, num(2200), 0x0402, 0x0000);
  EXPECT_EQ(th->Sensordata(), 0x002D0898u);
  // In 16 bits -500 is 0xFE0C. If the sign were extended over the full 32 bits, it would wipe out
  // the 0x002D above it.
  decode(*th, num(-500), 0x0402, 0x0000);  // signed hundredths, low half only
  EXPECT_EQ(th->Sensordata(), 0x002DFE0Cu);
  decode(*th, bytes({1, 2}), 0x0402, 0x0000);  // no number, no reading
  EXPECT_EQ(th->Sensordata(), 0x002DFE0Cu);

  // A door magnet's battery report is no state, and fires nothing.
  auto magnet = sensor(0x0060, "Door");
  // This task would fire on a reading of 1, as the next report shows with a notice of type 3. The
  // battery report of 87 must then neither fire it nor overwrite the stored 1.
  magnet->sensorLinkedTaskArray().push_back(task(2, 1));
  EXPECT_EQ(decode(*magnet, num(1), 0x0006, 0x0000), (std::vector<Notice>{{"[Door] " + word("theDoorHasOpen"), 3}}));
  EXPECT_TRUE(decode(*magnet, num(87), 0x0001, 0x0021).empty());
  EXPECT_EQ(magnet->Sensordata(), 1u);

  auto zone = sensor(0x0402, "Zone");
  // The sensor starts with zone type 0. Attribute 0x0081 sets it to 0x0015, which is 21, and the
  // status report after it is already read by the rules for that type.
  auto outcome = lintel::sensorreport::decodeSensorReport(*zone, num(0x0015), 0x0500, 0x0081);
  EXPECT_EQ(zone->zoneType(), 21);
  EXPECT_TRUE(outcome.zoneTypeChanged);
  EXPECT_EQ(decode(*zone, num(1), 0x0500, 0x0080), (std::vector<Notice>{{"[Zone] " + word("theDoorHasOpen"), 0}}));
}

TEST(SensorTasks, AlarmTasksFireOnTheirThresholds) {
  auto th = sensor(0x0301, "Hall");
  // The reading of -500 is below 1000, so the first task fires and the second does not; compared
  // as an unsigned value it would be the other way round. The third has the same condition as the
  // first, but its alarm flag is false, so it stays silent.
  th->sensorLinkedTaskArray() = {task(1, 1000), task(3, 1000), std::make_shared<TaskDeviceAction>(0x10020, 0, 1, 1000, 0, 0, 3, std::string("quiet"), false)};
  EXPECT_EQ(decode(*th, num(-500), 0x0402, 0x0000),
            (std::vector<Notice>{{"[Hall] " + word("temper") + word("less") + ":10.00℃", 3}}));

  auto th2 = sensor(0x0302, "Bath");
  th2->sensorLinkedTaskArray() = {task(0, 0, 2, 65)};
  // The reading is in hundredths and the threshold in whole percent: 6550 / 100 gives 65 with the
  // fraction dropped, which equals the threshold. The device still keeps the full 6550 in its high
  // half.
  const auto humid = decode(*th2, num(6550), 0x0405, 0x0000);
  ASSERT_EQ(humid.size(), 1u);
  EXPECT_EQ(humid[0].text, "[Bath] " + word("humidi") + word("equal") + ":65%");
  EXPECT_EQ(th2->Sensordata() >> 16, 6550u);

  // The PM2.5 task fires whatever permitSensorLinkAlert says; a zone task does not.
  auto pm = sensor(0x0309, "Air");
  pm->setPermitSensorLinkAlert(false);
  pm->sensorLinkedTaskArray() = {task(3, 100)};
  EXPECT_EQ(decode(*pm, num(150), 0x042A, 0x0000), (std::vector<Notice>{{"[Air] " + word("pm25More") + "100", 3}}));
  auto zone = sensor(0x0402, "Gate", 21);
  zone->setPermitSensorLinkAlert(false);
  zone->sensorLinkedTaskArray() = {task(2, 1)};
  // With link alerts off the report still gives the plain zone notice of type 0. Once they are
  // permitted, the same status puts the task's notice of type 3 first.
  EXPECT_EQ(decode(*zone, num(1), 0x0500, 0x0080), (std::vector<Notice>{{"[Gate] " + word("theDoorHasOpen"), 0}}));
  zone->setPermitSensorLinkAlert(true);
  EXPECT_EQ(decode(*zone, num(1), 0x0500, 0x0080).front(), (Notice{"[Gate] " + word("theDoorHasOpen"), 3}));
}

// A threshold notice keeps a space between its words and the value in English ("Humidity
// below: 65%"), and runs them together in Chinese as it reads ("湿度等于:65%").
TEST(SensorTasks, AThresholdNoticesValueStandsApartFromItsWordsInEnglish) {
  // Puts the language back in its destructor, so this also happens when an ASSERT leaves the test
  // early. The language is a process-wide setting and other tests compare translated text.
  struct Restore {
    std::string language = lintel::platform::currentLanguage();
    ~Restore() { lintel::platform::setLanguage(language); }
  } restore;
  struct Case {
    std::uint16_t deviceId, cluster;
    std::int32_t reading;
    std::shared_ptr<TaskDeviceAction> task;
    const char *en, *zh;
  } cases[] = {
      {0x0301, 0x0402, -500, task(1, 1000), "[S] Temperature below: 10.00℃", "[S] 温度低于:10.00℃"},
      {0x0302, 0x0405, 6550, task(0, 0, 2, 65), "[S] Humidity equal to: 65%", "[S] 湿度等于:65%"},
      {0x0106, 0x0400, 20, task(1, 100), "[S] Light intensity weaker than: 100", "[S] 光照强度弱于:100"},
      {0x0309, 0x042A, 150, task(3, 100), "[S] PM2.5 above 100", "[S] PM2.5高于100"},
      {0x0310, 0x042B, 50, task(1, 300), "[S] Smoke below 300", "[S] 烟雾浓度低于300"},
  };
  for (const char* language : {"en", "zh-Hans"}) {
    // Must come before decode(), which builds the notice text in the language set at that moment.
    lintel::platform::setLanguage(language);
    for (const Case& c : cases) {
      const std::string expected = std::string(language) == "en" ? c.en : c.zh;
      SCOPED_TRACE(expected);
      // A fresh sensor for each row and language, so no earlier reading plays a part. The task
      // object is shared by both languages, and having fired once must not stop it from firing
      // again.
      auto d = sensor(c.deviceId, "S");
      d->sensorLinkedTaskArray() = {c.task};
      const auto notices = decode(*d, num(c.reading), c.cluster, 0x0000);
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices[0].text, expected);
    }
  }
}

TEST(SensorZones, ZoneStatusRules) {
  struct Case {
    const char* name;
    std::uint16_t zone, device = 0x0402;
    std::vector<std::pair<std::uint16_t, std::int32_t>> reports;  // cluster (attribute 0x0080 or 0x0035), status
    std::function<void(DeviceInfo&)> permissions;
    std::vector<Notice> notices;  // of the last report
  };
  // The loop calls the permissions function for each row without a test, and an empty
  // std::function would throw. Rows with nothing to change therefore pass this one.
  const auto none = [](DeviceInfo&) {};
  const std::string contact = "[Z] " + word("theDoorHasOpen");
  // In these rows status 0x0004 stands for tamper and 0x0008 for low battery. Motion with 0x0009
  // gives alarm and low battery, gas with 0x000A gives the alarm alone because its battery bit is
  // ignored, and a key fob with 0x0005 reports only the tamper. Types are 0 for a first alarm, 4
  // for a repeat, 1 for tamper and 2 for low battery.
  const Case cases[] = {
      {"contact, first report", 21, 0x0402, {{0x0500, 1}}, none, {{contact, 0}}},
      {"contact, repeated, permitted", 21, 0x0402, {{0x0500, 1}, {0x0500, 1}}, none, {{contact, 4}}},
      {"contact, repeated, not permitted", 21, 0x0402, {{0x0500, 1}, {0x0500, 1}},
       [](DeviceInfo& d) { d.setPermitAlert1_H(false); }, {}},
      {"quiet contact counts as repeat", 21, 0x0402, {{0x0500, 0}}, none, {{"[Z] " + word("theDoorHasClose"), 4}}},
      {"gas without low battery", 43, 0x0402, {{0x0500, 0x000A}}, none, {{"[Z] " + word("gasLeakage"), 0}}},
      {"gas with tamper", 43, 0x0402, {{0x0500, 0x000E}}, none,
       {{"[Z] " + word("gasLeakage"), 0}, {"[Z] " + word("sensorTamper"), 1}}},
      {"motion with low battery", 13, 0x0402, {{0x0500, 0x0009}}, none,
       {{"[Z] " + word("someone"), 0}, {"[Z] " + word("sensorLowEnergy"), 2}}},
      {"motion, low energy not permitted", 13, 0x0402, {{0x0500, 0x0009}},
       [](DeviceInfo& d) { d.setPermitLowEnergyAlert(false); }, {{"[Z] " + word("someone"), 0}}},
      {"key fob: tamper only", 277, 0x0402, {{0x0500, 0x0005}}, none, {{"[Z] " + word("sensorTamper"), 1}}},
      {"warning device, low battery", 549, 0x0403, {{0x0001, 0x0008}}, none, {{"[Z] " + word("sensorLowEnergy"), 2}}},
      {"warning device, tamper", 549, 0x0403, {{0x0500, 0x0004}}, none, {{"[Z] " + word("sensorTamper"), 1}}},
      {"other warning device", 548, 0x0403, {{0x0500, 0x0004}}, none, {}},
  };
  for (const Case& c : cases) {
    auto d = sensor(c.device, "Z", c.zone);
    c.permissions(*d);
    std::vector<Notice> last;
    // The reports of a row go to the same device in order, so a second one can count as a repeat.
    // Each result replaces the one before, which leaves the notices of the last report for the
    // comparison.
    for (const auto& [cluster, status] : c.reports)
      last = decode(*d, num(status), cluster, cluster == 0x0001 ? 0x0035 : 0x0080);
    EXPECT_EQ(last, c.notices) << c.name;
  }
}

// --- door locks through the hub -----------------------------------------------------------

struct LockScreen : DoorLockInfoDelegate, DoorLockRefreshDelegate, DeviceBadgeNumberDelegate {
  // Pairs the uid with the flag of the doorLock call. The activation test compares the newest flag
  // with the state held by LockStateModel, as the two must agree.
  std::vector<std::pair<std::uint32_t, bool>> controllable;
  std::vector<std::int64_t> battery;
  struct Report {
    Data bytes;
    std::uint16_t cluster, attrib;
  };
  std::vector<Report> reports;
  int refreshes = 0, badgeRefreshes = 0;
  void doorLock(std::uint32_t uid, bool c) override { controllable.push_back({uid, c}); }
  void doorLockIsOpen(std::uint32_t, bool) override {}
  void doorLockReportDataClusterAttrib(std::uint32_t, const Data& b, std::uint16_t c, std::uint16_t a) override {
    reports.push_back({b, c, a});
  }
  void doorLockBatteryPower(std::uint32_t, std::int64_t p) override { battery.push_back(p); }
  void doorLockIsRefresh(std::uint32_t, bool) override { ++refreshes; }
  void refreshBadgeViewWithDeviceInfo(const std::shared_ptr<DeviceInfo>&) override { ++badgeRefreshes; }
};

class HubLockTest : public HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    // Several expectations are literal Chinese texts, so the language is set before the hub builds
    // any notice.
    lintel::platform::setLanguage("zh-Hans");
    LockStateModel::sharedInstanced().resetForTests();
    lock = device(0x0005, 1, 0x000A, "Door");
    // The lock files lie on disk under names made from the uid. Leftovers of an earlier run would
    // shift the record counts, so they go before the hub first hears of the lock.
    locktest::removeLockFiles(*lock);
    hub->iOSSDK_GetANewDevice(lock);
    hub->setDoorLockInfoDelegate(&screen);
    hub->setDoorLockRefreshDelegate(&screen);
    hub->setDeviceBadgeNumberDelegate(&screen);
    window.makeKeyAndVisible();
  }
  void TearDown() override {
    // LockStateModel is a shared instance that outlives the fixture, so an activation begun in one
    // test would otherwise still hold in the next.
    LockStateModel::sharedInstanced().resetForTests();
    locktest::removeLockFiles(*lock);
    HubTest::TearDown();
  }
  void report(const Dictionary& data, std::uint16_t cluster, std::uint16_t attrib) {
    hub->iOSSDK_GetTheSensorUpdatedDataByUid(lock->uId(), data, cluster, attrib);
  }
  // Read with a separate plist reader, which also checks that the file is valid outside the
  // program's own code. The newest record comes first.
  QJsonArray records() const { return locktest::readByPython(DoorLockTools::historyFilePath(lock->uId())).toArray(); }
  // Returns the alerts raised since the last call and closes them. It checks the red text and the
  // button title of each on the way, so a test that merely empties the window still checks these.
  std::vector<std::pair<QString, QString>> alerts() {
    std::vector<std::pair<QString, QString>> out;
    for (auto* a : window.findChildren<lintel::platform::AlertView*>()) {
      // An alert already dismissed can still be a child of the window and must not be counted a
      // second time.
      if (!a->isVisible()) continue;
      EXPECT_EQ(a->textColor(), QColor(Qt::red));
      EXPECT_EQ(a->buttonTitleAtIndex(0), "确定");
      out.push_back({a->title(), a->message()});
      a->dismissWithClickedButtonIndex(0, false);
    }
    settle();
    return out;
  }
  std::string badge() { return hub->deviceBadgeNumDictinary()[std::to_string(lock->uId())]; }
  static QString text(const char* key) { return QString::fromStdString(lintel::platform::localizedString(key)); }

  std::shared_ptr<DeviceInfo> lock;
  LockScreen screen;
  lintel::platform::Window window;
};

TEST_F(HubLockTest, ActivationAndBattery) {
  const std::string uid = std::to_string(lock->uId());
  // Only 1 means active. The 0 comes straight after it and so has to end a running activation, and
  // 2 shows that other values are not taken as true.
  const std::pair<int, bool> cases[] = {{1, true}, {0, false}, {2, false}};
  for (const auto& [value, active] : cases) {
    report(num(value), 0x0000, 0x0012);
    EXPECT_EQ(screen.controllable.back().second, active) << value;
    EXPECT_EQ(LockStateModel::sharedInstanced().lockIsActivityWithDeviceUid(uid), active) << value;
  }

  const std::string badgeBefore = badge();
  // The battery is reported in half percent, so 51 and 50 both reach the screen as 25. The alarm
  // starts at the raw value 50, hence it has to be decided before halving: 51 gives no notice, 50
  // gives one.
  report(num(51), 0x0001, 0x0021);
  EXPECT_TRUE(log.notices.empty());
  EXPECT_EQ(screen.refreshes, 0);
  report(num(50), 0x0001, 0x0021);
  EXPECT_EQ(screen.battery, (std::vector<std::int64_t>{25, 25}));
  ASSERT_EQ(log.notices.size(), 1u);
  EXPECT_EQ(log.notices[0].text, "[Door] " + text("LowVoltageAlarm"));
  EXPECT_EQ(log.notices[0].type, 5u);
  EXPECT_EQ(alerts(), (std::vector<std::pair<QString, QString>>{{"Door", text("LowVoltageAlarm")}}));
  const QJsonArray r = records();
  ASSERT_EQ(r.size(), 1);
  EXPECT_EQ(r[0].toObject().keys(), (QStringList{"alarmType", "time", "type", "userID"}));
  EXPECT_EQ(r[0].toObject().value("type"), "1");
  // Low voltage has no user behind it, which the record shows as -1. The text stands under
  // "alarmType", where an event by a user has "operation".
  EXPECT_EQ(r[0].toObject().value("userID"), "-1");
  EXPECT_EQ(screen.refreshes, 1);
  EXPECT_EQ(badge(), badgeBefore);  // no badge for low voltage
}

TEST_F(HubLockTest, AlarmReports) {
  // The first byte is the number of bytes that follow and the third is the alarm code. Each known
  // code raises the badge by one and adds a notice, a record and an alert.
  report(bytes({0x02, 0x00, 0x85}), 0x0009, 0xF0F5);
  EXPECT_EQ(badge(), "1");
  report(bytes({0x02, 0x00, 0x87}), 0x0009, 0xF0F5);
  EXPECT_EQ(badge(), "2");
  EXPECT_EQ(screen.badgeRefreshes, 2);
  ASSERT_EQ(log.notices.size(), 2u);
  EXPECT_EQ(log.notices[1].text, "[Door] " + text("Thedoorclosed"));
  EXPECT_EQ(log.notices[1].type, 5u);
  EXPECT_EQ(records().size(), 2);
  EXPECT_EQ(records()[0].toObject().value("alarmType").toString(), text("Thedoorclosed"));
  EXPECT_EQ(alerts().size(), 2u);
  EXPECT_EQ(screen.reports.size(), 2u);
  EXPECT_EQ(screen.reports[0].cluster, 0x0009);

  // An unknown code, a short report or a number: nothing at all.
  report(bytes({0x02, 0x00, 0x01}), 0x0009, 0xF0F5);
  report(bytes({0x01, 0x00}), 0x0009, 0xF0F5);
  report(num(0x85), 0x0009, 0xF0F5);
  EXPECT_EQ(log.notices.size(), 2u);
  EXPECT_EQ(screen.reports.size(), 2u);
  EXPECT_EQ(screen.refreshes, 2);
  EXPECT_EQ(badge(), "2");
}

TEST_F(HubLockTest, EventReportsNameTheUserAndRecordTheEvent) {
  // The users file already names user 7 when the notice is raised.
  QJsonValue usersAtNotice;
  // Replaces the recorder, so it has to log the notice itself for the checks below. Reading the
  // users file at this moment proves the order: the name is saved first, then the notice is
  // raised.
  hub->neighbours().addLocalNotification = [&](const QString& t, unsigned type, const std::shared_ptr<DeviceInfo>& d) {
    usersAtNotice = locktest::readByPython(DoorLockTools::usersFilePath(lock->uId()));
    log.notices.push_back({t, type, d ? d->uId() : 0});
  };
  // The byte after the 0x02 at index 3 is the user, 7. The last byte holds flags: 0x11 is bit 0,
  // which keeps the lock open, and bit 4, the two-person mode. Both appear in the notice text.
  const Data event{0x0C, 0x00, 0x00, 0x02, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x11};
  report(bytes(event), 0x0101, 0xF0F5);
  EXPECT_EQ(usersAtNotice, (QJsonObject{{"7", "7号用户"}}));
  EXPECT_EQ(hub->userStr(), "7");
  EXPECT_EQ(hub->userNickName(), "7号用户");
  ASSERT_EQ(log.notices.size(), 1u);
  EXPECT_EQ(log.notices[0].text, "[Door]- 按键开锁启用常开(双人模式)");
  EXPECT_EQ(log.notices[0].type, 4u);
  // The time depends on the clock, so it is copied from the record itself. The comparison still
  // proves that these four keys are there and no others.
  EXPECT_EQ(records()[0].toObject(), (QJsonObject{{"userID", "7"}, {"operation", "按键开锁启用常开(双人模式)"}, {"type", "0"},
                                                  {"time", records()[0].toObject().value("time")}}));
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(screen.reports.back().bytes, event);
  EXPECT_EQ(badge(), "1");

  Data duress = event;
  // 0x81 sets bit 7 for duress and keeps bit 0. Duress turns the event into an alarm: record type
  // "1" instead of "0", notice type 5 instead of 4, and a red alert with the user's name.
  duress[12] = 0x81;
  report(bytes(duress), 0x0101, 0xF0F5);
  EXPECT_EQ(records()[0].toObject().value("type"), "1");
  EXPECT_EQ(records()[0].toObject().value("operation"), "胁迫报警启用常开");
  EXPECT_EQ(log.notices.back().type, 5u);
  EXPECT_EQ(alerts(), (std::vector<std::pair<QString, QString>>{{"Door", "胁迫报警启用常开(7号用户)"}}));

  // A users file that holds no names: the alert names the user by number.
  lintel::platform::writePlistFile(DoorLockTools::usersFilePath(lock->uId()), Value(lintel::platform::Array{Value("x")}));
  report(bytes(duress), 0x0101, 0xF0F5);
  EXPECT_EQ(alerts(), (std::vector<std::pair<QString, QString>>{{"Door", "胁迫报警启用常开(7)"}}));
  EXPECT_EQ(hub->userNickName(), QString());

  // No message, no alert.
  hub->showAlertViewWithTitle("Door", std::nullopt);
  EXPECT_TRUE(alerts().empty());
}

TEST_F(HubLockTest, EventKindsAndLengths) {
  struct Case {
    const char* name;
    Data bytes;
    QString record;  // empty: none
    QString notice;
  };
  // Byte 2 is the way of opening: 0 keypad, 3 card, 4 remote. Byte 3 is the kind, where 5 is an
  // illegal card, and byte 12 holds the flags, with bit 6 for the menu. A report of 12 bytes has
  // no flags and is read as a plain keypad event.
  const Case cases[] = {
      {"menu with bit 6, card", {0x0C, 0, 3, 2, 9, 0, 0, 0, 0, 0, 0, 0, 0x48}, "刷卡验证进入菜单", "[Door]- 刷卡验证进入菜单"},
      {"menu, remote: nothing", {0x0C, 0, 4, 2, 9, 0, 0, 0, 0, 0, 0, 0, 0x48}, "", ""},
      {"12 bytes: keypad", {0x0B, 0, 0, 2, 9, 0, 0, 0, 0, 0, 0, 0}, text("keyPadEvent"), "[Door]- " + text("keyPadEvent")},
      {"illegal card", {0x0C, 0, 3, 5, 9, 0, 0, 0, 0, 0, 0, 0, 0}, text("illigalCard"), "[Door] 非法卡"},
      {"unlock result: only the screens", {0x02, 0x00, 0x00}, "", ""},
  };
  for (const Case& c : cases) {
    // Without a clean start records()[0] could belong to an earlier row, and a row that must write
    // nothing would find the file already there.
    locktest::removeLockFiles(*lock);
    log.notices.clear();
    const std::size_t reports = screen.reports.size();
    const int refreshes = screen.refreshes;
    report(bytes(c.bytes), 0x0101, 0xF0F5);
    if (c.record.isEmpty()) {
      EXPECT_TRUE(log.notices.empty()) << c.name;
      EXPECT_FALSE(std::filesystem::exists(DoorLockTools::historyFilePath(lock->uId()))) << c.name;
    } else {
      ASSERT_EQ(log.notices.size(), 1u) << c.name;
      EXPECT_EQ(log.notices[0].text, c.notice) << c.name;
      const QJsonObject r = records()[0].toObject();
      EXPECT_EQ(r.contains("alarmType") ? r.value("alarmType").toString() : r.value("operation").toString(), c.record) << c.name;
    }
    // Holds for rows with and without a record: the screen gets the bytes unchanged and is
    // refreshed exactly once.
    ASSERT_EQ(screen.reports.size(), reports + 1) << c.name;
    EXPECT_EQ(screen.reports.back().bytes, c.bytes) << c.name;
    EXPECT_EQ(screen.reports.back().cluster, 0x0101) << c.name;
    EXPECT_EQ(screen.reports.back().attrib, 0xF0F5) << c.name;
    EXPECT_EQ(screen.refreshes, refreshes + 1) << c.name;
    alerts();
  }
  // A remote opening ends the activation window.
  const std::string uid = std::to_string(lock->uId());
  // The window has to be open first, or the check below would pass without the report doing
  // anything. Byte 2 is 4, a remote opening, and no menu flag is set.
  LockStateModel::sharedInstanced().lockBeginActivityWithDeviceUid(uid);
  report(bytes({0x0C, 0, 4, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0}), 0x0101, 0xF0F5);
  EXPECT_FALSE(LockStateModel::sharedInstanced().lockIsActivityWithDeviceUid(uid));
}

TEST_F(HubLockTest, TheRecordFileKeepsTheNewestThousand) {
  lintel::platform::Array full;
  // The list is filled to its limit, newest first, with times falling from 1000000. One more event
  // takes index 0 and moves the rest down: old998 ends at index 999 and old999 drops out.
  for (int i = 0; i < 1000; ++i) full.push_back(locktest::opRecord("1", "old" + std::to_string(i), 1000000 - i));
  DoorLockTools::defaultTools().saveDoorLockHistoryArray(full, *lock);
  report(bytes({0x0C, 0, 0, 2, 9, 0, 0, 0, 0, 0, 0, 0, 0}), 0x0101, 0xF0F5);
  const QJsonArray r = records();
  ASSERT_EQ(r.size(), 1000);
  EXPECT_EQ(r[0].toObject().value("operation").toString(), text("keyPadEvent"));
  EXPECT_EQ(r[999].toObject().value("operation"), "old998");
}

// A report for a uid the hub does not know: no reading, notice, record, badge or screen call.
TEST_F(HubLockTest, AReportOfAnUnknownDeviceDoesNothing) {
  struct Sensors : SensorDataComeDelegate {
    int calls = 0;
    void sensorDataComeWithSensor(const std::shared_ptr<DeviceInfo>&) override { ++calls; }
  } sensors;
  hub->setSensorDelegate(&sensors);
  // The lock is the one device reported in this fixture, so the next uid is unknown. The three
  // reports below are a zone status, an activation and a door alarm, which take different paths
  // for a known device.
  const std::uint32_t unknown = lock->uId() + 1;
  hub->iOSSDK_GetTheSensorUpdatedDataByUid(unknown, num(1), 0x0500, 0x0080);
  hub->iOSSDK_GetTheSensorUpdatedDataByUid(unknown, num(1), 0x0000, 0x0012);
  hub->iOSSDK_GetTheSensorUpdatedDataByUid(unknown, bytes({0x02, 0x00, 0x85}), 0x0009, 0xF0F5);
  // Sensor screens are told through the main queue, so the count of 0 proves something only after
  // the queue has run.
  settle();
  EXPECT_TRUE(log.notices.empty());
  EXPECT_TRUE(screen.controllable.empty());
  EXPECT_TRUE(screen.reports.empty());
  EXPECT_EQ(sensors.calls, 0);
  EXPECT_TRUE(alerts().empty());
  EXPECT_FALSE(std::filesystem::exists(DoorLockTools::historyFilePath(lock->uId())));
  EXPECT_EQ(hub->deviceBadgeNumDictinary().count(std::to_string(unknown)), 0u);
  // The sensors object is local and dies before the hub does, so the hub must let go of it here.
  hub->setSensorDelegate(nullptr);
}

TEST_F(HubLockTest, RandomAndCutReportsAreHandledInsideTheirBytes) {
  // A fixed seed gives the same reports in each run, so a failure can be repeated.
  std::mt19937 random(7);
  const std::pair<std::uint16_t, std::uint16_t> attributes[] = {
      {0x0101, 0xF0F5}, {0x0009, 0xF0F5}, {0x0000, 0x0012}, {0x0001, 0x0021}, {0x000A, 0x0000}};
  const Data event{0x0C, 0x00, 0x00, 0x02, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x91};
  for (int i = 0; i < 400; ++i) {
    const auto [cluster, attrib] = attributes[random() % std::size(attributes)];
    Data b;
    if (i % 2) {
      // Odd rounds cut a well-formed event to between 0 and 13 bytes, with the empty and the
      // complete report both possible. Its last byte 0x91 sets duress, two-person mode and bit 0
      // together, so complete ones take the alarm path.
      b.assign(event.begin(), event.begin() + static_cast<long>(random() % (event.size() + 1)));
    } else {
      // Even rounds send 0 to 19 random bytes, so the length byte seldom fits the real length.
      b.resize(random() % 20);
      for (auto& x : b) x = static_cast<std::uint8_t>(random());
    }
    report(bytes(b), cluster, attrib);
    // Duress and alarm reports open alerts, so the window is emptied every 50 rounds instead of
    // letting them pile up.
    if (i % 50 == 0) alerts();
  }
  alerts();
  // Still a working lock afterwards.
  const std::size_t before = log.notices.size();
  // A known alarm must still give exactly one more notice, which shows that the rounds before left
  // the hub and the lock in a usable state.
  report(bytes({0x02, 0x00, 0x85}), 0x0009, 0xF0F5);
  EXPECT_EQ(log.notices.size(), before + 1);
}

}  // namespace
