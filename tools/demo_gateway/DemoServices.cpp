/*
 * Wires the demo's fake servers into one running household and points an application's saved
 * settings at them. The constructor creates the gateway first, because the history it loads into
 * the gateway cloud is filed under uids read from that gateway's household. Ports are read back
 * from the running servers, and both the settings and the banner look at homeNetwork_, so
 * serveHomeNetwork has to come before them when the home network is wanted. Log lines from the
 * servers meet in log(). The two timers are connected at construction but stay idle until
 * startReadings and startClock.
 */
#include "DemoServices.h"

#include <QDateTime>
#include <QUrlQuery>
#include <filesystem>

#include "fakes/qt/FakeGatewayCloud.h"
#include "fakes/qt/FakeKitCloud.h"
#include "fakes/qt/SimulatedDoorViewer.h"
#include "platform/plist_file.h"
#include "platform/user_defaults.h"

namespace lintel::demo {

using platform::Array;
using platform::Dictionary;
using platform::UserDefaults;
using platform::Value;
using testing::FakeGatewayCloud;

namespace {

// History types of the gateway maker's cloud.
constexpr int kTemperatureHistory = 1;
constexpr int kLockBatteryHistory = 6;
constexpr int kLockHistory = 8;
constexpr int kLockAlarmHistory = 9;

// A week of hourly readings of the garden thermometer, many of them below zero.
QList<FakeGatewayCloud::Record> thermometerHistory(std::int64_t now) {
  QList<FakeGatewayCloud::Record> records;
  for (int h = 0; h < 7 * 24; ++h) {
    // Integer arithmetic, multiplied before it is divided, so each hour up to the twelfth adds 25
    // and each one after it takes 25 away; each later day lies 5 lower. Hour 0 gives -450, hour 12
    // gives -150, and hour 30 (day 1, hour 6) gives -450 + 150 - 5 = -305. The cycle counts from
    // the first reading, not from the time of day.
    const std::int64_t value = -450 + 300 * ((h % 24) < 12 ? (h % 24) : 24 - (h % 24)) / 12 - 5 * (h / 24);
    // The first reading lies 168 hours back and the last, h = 167, one hour before now, so the
    // list runs in time order.
    records.append({now - 3600 * (7 * 24 - h), value});
  }
  return records;
}

// Four weeks of the front door: the family's openings every morning and evening (keypad,
// fingerprint, card, now and then the phone), a few alarms, the battery going down.
void lockHistory(FakeGatewayCloud& cloud, std::uint32_t uid, std::int64_t now) {
  constexpr int kOperation = 2;
  constexpr int kSources[] = {2, 0, 3, 2, 4, 2, 5};  // fingerprint, keypad, card, ..., remote, multiple
  QList<FakeGatewayCloud::Record> openings;
  QList<FakeGatewayCloud::Record> alarms;
  QList<FakeGatewayCloud::Record> battery;
  const std::int64_t day = 24 * 3600;
  // The remainder is taken from epoch seconds, so this is midnight in UTC, and the times of day
  // below are UTC as well.
  const std::int64_t midnight = now - now % day;
  for (int d = 28; d >= 0; --d) {
    const std::int64_t base = midnight - d * day;
    const int times[] = {7 * 3600 + 40 * 60, 8 * 3600 + 5 * 60, 17 * 3600 + 50 * 60, 19 * 3600 + 20 * 60};
    for (int i = 0; i < 4; ++i) {
      // The shift of 0 to 16 minutes looks irregular but is fixed for a given d and i: d = 28, i =
      // 0 gives 196 % 17 = 9, hence 7:49. It is smaller than the shortest gap between two times,
      // 25 minutes, so the openings stay in time order.
      const std::int64_t t = base + times[i] + 60 * ((d * 7 + i * 13) % 17);
      // On the last day, d = 0, some of the times may still lie ahead; those openings are left
      // out.
      if (t >= now) continue;
      // Users cycle through 1 to 4 and sources through seven entries, so the same pair returns
      // only after 28 steps of d + i.
      const int user = 1 + (d + i) % 4;
      openings.append(FakeGatewayCloud::Record(t, kOperation, QString::number(user), kSources[(d + i) % 7]).withAttData(0));
    }
    // True for d = 22, 13 and 4.
    if (d % 9 == 4)
      alarms.append(FakeGatewayCloud::Record(base + 2 * 3600 + 17 * 60, 4).withClusterID(257));  // someone at the lock
    // Five readings, from 180 at d = 28 through 166, 152 and 138 down to 124 at d = 0.
    if (d % 7 == 0) battery.append({base + 12 * 3600, 180 - 2 * (28 - d)});
  }
  // Three days back at 23:00 is later than the loop's last alarm (d = 4), so appending keeps the
  // alarms in time order.
  alarms.append(FakeGatewayCloud::Record(midnight - 3 * day + 23 * 3600, 6).withClusterID(257));
  cloud.addRecords(uid, kLockHistory, openings);
  cloud.addRecords(uid, kLockAlarmHistory, alarms);
  cloud.addRecords(uid, kLockBatteryHistory, battery);
}

}  // namespace

DemoServices::DemoServices(LogSink log) : log_(std::move(log)) {
  // The lambdas call this->log because the constructor's parameter, already moved from, hides the
  // method of the same name.
  gateway_ = std::make_unique<DemoGateway>([this](const std::string& line) { this->log(line); });
  viewers_ = std::make_unique<DemoViewerHousehold>([this](const std::string& line) { this->log(line); });
  connect(&viewers_->cloud(), &testing::FakeKitCloud::textReceived, this,
          [this](const QString& text) { this->log("viewer kit cloud: " + text.left(160).toStdString()); });
  // One line per request (connected once, not once per message received).
  connect(&viewers_->cloud(), &testing::FakeKitCloud::httpRequested, this, [this](const QUrl& url) {
    const QString fid = QUrlQuery(url).queryItemValue(QStringLiteral("fid"));
    this->log("viewer kit cloud: GET " + url.path().toStdString() + (fid.isEmpty() ? "" : " fid " + fid.toStdString()));
  });

  gatewayCloud_ = std::make_unique<FakeGatewayCloud>();
  const std::int64_t now = QDateTime::currentSecsSinceEpoch();
  const DemoHousehold household = gateway_->household();
  gatewayCloud_->addRecords(household.thermometerUid(), kTemperatureHistory, thermometerHistory(now));
  lockHistory(*gatewayCloud_, household.lockUid(), now);
  connect(gatewayCloud_.get(), &FakeGatewayCloud::requestReceived, this,
          [this](const QString& path) { this->log("gateway cloud: request to " + path.toStdString()); });

  connect(&readings_, &QTimer::timeout, this, [this] { gateway_->sendSensorReading(); });
  connect(&clock_, &QTimer::timeout, this, [this] { gateway_->checkClock(); });
}

// The gateway holds a bare pointer to the home network's gateway, which in turn was built on a
// reference to *gateway_. Clearing the pointer before the reset keeps either from reaching a
// destroyed object.
DemoServices::~DemoServices() {
  readings_.stop();
  clock_.stop();
  gateway_->setOtherRoad(nullptr);
  homeNetwork_.reset();
}

bool DemoServices::serveHomeNetwork() {
  if (homeNetwork_) return true;
  auto gateway = std::make_unique<DemoHomeNetworkGateway>(*gateway_, [this](const std::string& line) { this->log(line); });
  // Nothing has been changed yet, so a failure leaves the gateway with its firmware version and
  // single road, and the call can be repeated.
  if (!gateway->listening()) return false;
  homeNetwork_ = std::move(gateway);
  gateway_->setFirmwareVersion(DemoHousehold::kOlderVersion);
  gateway_->setOtherRoad(homeNetwork_.get());
  return true;
}

void DemoServices::log(const std::string& line) const {
  if (log_) log_(line);
}

bool DemoServices::listening() const { return gateway_->listening() && viewers_->ready(); }

void DemoServices::startClock() {
  // The clock is set before the timer starts, so the first check, a second later, already uses it.
  gateway_->setClock(&DemoGateway::localNow);
  clock_.start(1000);
}

void DemoServices::startReadings(int seconds) {
  // Kept for banner(), which prints four times this value: 20 seconds here reads as 80 there. Call
  // this before banner() if the interval is not the default.
  readingSeconds_ = seconds;
  if (seconds > 0) readings_.start(seconds * 1000);
  else readings_.stop();
}

bool DemoServices::writeSettings(UserDefaults& d) const {
  const std::string ca = testing::FakeKitCloud::caCertificatePath().toStdString();
  const int relay = gateway_->port();
  d.setObject(Value("127.0.0.1"), "gatewayRelayHost");
  d.setInteger(relay, "gatewayRelayPort");
  d.setObject(Value("127.0.0.1"), "gatewayRelayAlternateHost");
  d.setInteger(relay, "gatewayRelayAlternatePort");
  d.setObject(Value("127.0.0.1"), "ViewerCloudDistributionHost");
  d.setInteger(viewers_->cloud().port(), "ViewerCloudDistributionPort");
  d.setObject(Value(ca), "ViewerCloudCAFile");
  d.setObject(Value("127.0.0.1"), "GatewayCloudHost");
  d.setInteger(gatewayCloud_->port(), "GatewayCloudPort");
  d.setObject(Value(ca), "GatewayCloudCAFile");
  if (homeNetwork_) {
    d.setObject(Value("127.0.0.1"), "gatewayHomeNetworkHost");
    d.setInteger(homeNetwork_->port(), "gatewayHomeNetworkPort");
    d.setObject(Value(DemoHousehold::kSerial), "gatewayHomeNetworkSerial");
  } else {
    // Keys written by an earlier run with a home network would otherwise still send the
    // application there.
    for (const char* key : {"gatewayHomeNetworkHost", "gatewayHomeNetworkPort", "gatewayHomeNetworkSerial"})
      d.removeObjectForKey(key);
  }
  Array accounts = d.arrayForKey("usernameandpassworduserdefaults");
  // Dropping an existing demo entry before inserting the new one at the front keeps repeated runs
  // from piling up duplicates. The other accounts keep their order.
  std::erase_if(accounts, [](const Value& a) { return a["usernamekey"].toString() == DemoHousehold::kAccount; });
  Dictionary demo;
  demo["usernamekey"] = Value(DemoHousehold::kAccount);
  demo["userpasskey"] = Value(DemoHousehold::kPassword);
  accounts.insert(accounts.begin(), Value(demo));
  d.setObject(Value(accounts), "usernameandpassworduserdefaults");
  return d.synchronize();
}

bool DemoServices::writeSettings(const std::string& home) const {
  const std::filesystem::path file = std::filesystem::path(home) / "Library/Preferences/lintel.plist";
  std::error_code ec;
  // The error code overload does not throw, and ec is not read; the result comes from the writes
  // below. The custom device is written only after the settings were.
  std::filesystem::create_directories(file.parent_path(), ec);
  UserDefaults d(file.string());
  return writeSettings(d) && writeCustomDevice(home);
}

bool DemoServices::writeCustomDevice(const std::string& home) const {
  // The application keeps a custom device's nine buttons in its documents folder; the demo
  // gives its own four of them (the others show their defaults). The household's later changes
  // stay.
  const std::filesystem::path file = std::filesystem::path(home) / "Documents" /
                                     ("Custom" + std::to_string(gateway_->household().customDeviceUid()) + ".plist");
  std::error_code ec;
  // An existing file is left untouched and counts as success.
  if (std::filesystem::exists(file, ec)) return true;
  std::filesystem::create_directories(file.parent_path(), ec);
  Array buttons;
  for (const auto& [name, code] : std::initializer_list<std::pair<const char*, const char*>>{
           {"Fan on", "FAN-ON"}, {"Fan off", "FAN-OFF"}, {"Swing", "FAN-SWING"}, {"Night light", "LAMP-NIGHT"}})
    buttons.push_back(Value(Dictionary{{"k9name", Value(name)}, {"k9icon", Value("")}, {"k9data", Value(code)}}));
  return platform::writePlistFile(file.string(), Value(Dictionary{{"customk9btn", Value(std::move(buttons))}}));
}

std::string DemoServices::banner() const {
  const DemoHousehold household = gateway_->household();
  char buf[1536];
  std::snprintf(buf, sizeof buf,
                "Demo household ready:\n"
                "  gateway relay      127.0.0.1:%d (%zu devices, %zu groups, %zu scenes)\n"
                "  viewer kit cloud   127.0.0.1:%d (door viewers \"%s\" online, \"%s\" offline)\n"
                "  gateway cloud      127.0.0.1:%d (history of the garden thermometer and the front door lock)\n"
                "  account \"%s\", password \"%s\"\n"
                "  manager password \"%s\" (manager mode: scene editor, stored infrared codes, linkage)\n"
                "  front door lock: remote opening password \"%s\"\n"
                "  events on demand: scripts/demo-event door|motion|lock-alarm|lock-battery (the door contact\n"
                "  also opens and closes every %d s); scripts/demo-event viewer-alarm: \"%s\" raises an alarm\n",
                gateway_->port(), household.devices().size(), household.groups().size(), household.scenes().size(),
                int(viewers_->cloud().port()), DemoViewerHousehold::kOnlineName,
                DemoViewerHousehold::kOfflineName, int(gatewayCloud_->port()), DemoHousehold::kAccount,
                DemoHousehold::kPassword, DemoHousehold::kManagerPassword, DemoHousehold::kLockPassword,
                4 * readingSeconds_, DemoViewerHousehold::kOnlineName);
  // Copied out here because buf is used again for the home network's lines.
  std::string banner = buf;
  if (homeNetwork_) {
    std::snprintf(buf, sizeof buf,
                  "  home network       127.0.0.1:%d: the same gateway with firmware %s; the login goes there\n"
                  "  and is offered the firmware upgrade to %s (the relay stays for the account switch)\n",
                  homeNetwork_->port(), DemoHousehold::kOlderVersion, DemoHousehold::kVersion);
    banner += buf;
  }
  return banner;
}

}  // namespace lintel::demo
