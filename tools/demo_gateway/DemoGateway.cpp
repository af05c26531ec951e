/*
 * Speaks the relay's frame protocol with the application and passes its commands to the simulated
 * household. Incoming bytes are cut into frames in onBytes; a login frame sets loggedIn_, and only
 * then do command frames reach household_, whose records go back wrapped as reply frames. Timers,
 * events and sensor readings start here instead and go out on the relay, the other road, or both.
 * Household, login flag, clock and other road are shared under household_mutex_: each path works
 * out its result under the lock, then releases it before logging and sending.
 */
#include "DemoGateway.h"

#include <ctime>
#include <string_view>

#include "fakes/fake_gateway_peers.h"

namespace lintel::demo {

namespace {

// Relay frame types.
enum : std::uint16_t {
  kStatus = 10,
  kReply = 11,
  kCommand = 12,
  kCredentialsRequest = 80,
  kLogin = 81,
};
// A command frame's payload: the LAN frame head (length, SNID, marker) before the command.
constexpr std::size_t kLanHead = 7;

// Low byte first: the bytes 0x2C 0x01 give 300.
std::uint16_t le16At(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

}  // namespace

// clock_ is declared before lastCheck_, so it already holds localNow when it is called here;
// swapping the two members would call an unset clock.
DemoGateway::DemoGateway(LogSink log) : log_(std::move(log)), lastCheck_(clock_()) {}

LocalTime DemoGateway::localNow() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  using namespace std::chrono;
  // tm counts years from 1900 and months from 0, so tm_year 125 with tm_mon 0 is January 2025.
  const local_days day{year(t.tm_year + 1900) / month(unsigned(t.tm_mon + 1)) / t.tm_mday};
  return day + hours(t.tm_hour) + minutes(t.tm_min) + seconds(t.tm_sec);
}

void DemoGateway::setClock(LocalClock clock) {
  const LocalTime now = clock();
  std::lock_guard lock(household_mutex_);
  clock_ = std::move(clock);
  lastCheck_ = now;
}

void DemoGateway::checkClock() {
  std::vector<DemoRun> runs;
  {
    std::lock_guard lock(household_mutex_);
    // The clock runs with household_mutex_ held, so a clock given to setClock must not call back
    // into a method that locks it.
    const LocalTime now = clock_();
    // With the last check at 10:00:00 and now at 10:05:00, the window starts at 10:03:00, because
    // kCatchUp is 120 seconds.
    if (lastCheck_ && now > *lastCheck_) runs = household_.runTimers(std::max(*lastCheck_, now - kCatchUp), now);
    lastCheck_ = now;
  }
  sendRuns(runs);
}

bool DemoGateway::relayReady() const { return loggedIn_ && connected(); }

fakes::FakeTcpPeer* DemoGateway::otherRoadReady() const {
  return otherRoad_ && otherRoad_->connected() ? otherRoad_ : nullptr;
}

// Takes household_mutex_ itself, so callers must have released it. The roads are chosen once for
// the whole batch, and each run is logged even when neither road is up.
void DemoGateway::sendRuns(const std::vector<DemoRun>& runs) {
  if (runs.empty()) return;
  bool relay;
  fakes::FakeTcpPeer* other;
  {
    std::lock_guard lock(household_mutex_);
    relay = relayReady();
    other = otherRoadReady();
  }
  for (const DemoRun& run : runs) {
    log(run.log + (run.records.empty() ? "" : " -> " + std::to_string(run.records.size()) + " record(s)"));
    if (relay) sendRecords(run.records);
    if (other)
      for (const Bytes& r : run.records) other->send(r);
  }
}

void DemoGateway::log(const std::string& line) {
  if (log_) log_(line);
}

std::uint64_t DemoGateway::commandsAnswered() const {
  std::lock_guard lock(household_mutex_);
  return answered_;
}

DemoHousehold DemoGateway::household() const {
  std::lock_guard lock(household_mutex_);
  return household_;
}

void DemoGateway::renameAll(const std::function<std::string(const std::string&)>& rename) {
  std::lock_guard lock(household_mutex_);
  household_.renameAll(rename);
}

void DemoGateway::onAccepted(int connection) {
  {
    std::lock_guard lock(household_mutex_);
    // A login belongs to one connection, so a new one must log in again before its commands are
    // answered.
    loggedIn_ = false;
  }
  log("connection " + std::to_string(connection) + ": asking for the account");
  send(fakes::relayFrame(kCredentialsRequest, fakes::Bytes{}));
}

void DemoGateway::sendRecords(const std::vector<Bytes>& records) {
  for (const Bytes& r : records) send(fakes::relayFrame(kReply, r));
}

void DemoGateway::sendDelayed(std::vector<DemoDelayed> delayed) {
  for (auto& d : delayed) {
    log(d.log + " (in " + std::to_string(d.delayMs) + " ms)");
    // The line is logged at once; only the frames wait for delayMs.
    for (Bytes& r : d.records) send(fakes::relayFrame(kReply, r), fakes::Millis(d.delayMs));
  }
}

// Does not look at loggedIn_, which covers the relay connection only. Handling the command and
// taking its delayed records share one lock, so another command's records cannot slip in between.
std::vector<Bytes> DemoGateway::answer(const Bytes& command, std::string& line, std::vector<DemoDelayed>& later) {
  std::lock_guard lock(household_mutex_);
  std::vector<Bytes> records = household_.handle(command, line);
  later = household_.takeDelayed();
  ++answered_;
  return records;
}

std::string DemoGateway::firmwareVersion() const {
  std::lock_guard lock(household_mutex_);
  return household_.firmwareVersion();
}

void DemoGateway::setFirmwareVersion(std::string version) {
  std::lock_guard lock(household_mutex_);
  household_.setFirmwareVersion(std::move(version));
}

void DemoGateway::setOtherRoad(fakes::FakeTcpPeer* peer) {
  std::lock_guard lock(household_mutex_);
  otherRoad_ = peer;
}

bool DemoGateway::sendOwnRecords(const std::function<std::vector<Bytes>(std::string& line)>& make) {
  std::string line;
  std::vector<Bytes> records;
  std::vector<DemoRun> linked;
  fakes::FakeTcpPeer* other;
  bool relay;
  {
    std::lock_guard lock(household_mutex_);
    relay = relayReady();
    other = otherRoadReady();
    if (!relay && !other) return false;
    // make runs under the lock, so it must use household_ directly and not a locking method of
    // this class.
    records = make(line);
    linked = household_.takeLinkageRuns();
  }
  log(line);
  if (relay) sendRecords(records);
  if (other)
    for (const Bytes& r : records) other->send(r);
  // Sent after the records, so the application sees the report before what it triggered.
  sendRuns(linked);
  return true;
}

bool DemoGateway::play(DemoHousehold::Event event) {
  return sendOwnRecords([&](std::string& line) { return household_.event(event, line); });
}

void DemoGateway::sendSensorReading() {
  sendOwnRecords([&](std::string& line) { return household_.sensorReading(line); });
}

// Returns how many bytes were consumed; an incomplete frame at the end is left out of that count.
std::size_t DemoGateway::onBytes(int, const std::uint8_t* data, std::size_t len) {
  std::size_t used = 0;
  while (len - used >= 6) {
    const std::uint8_t* at = data + used;
    const std::size_t total = le16At(at);
    const std::uint16_t type = le16At(at + 2);
    const std::size_t payloadLength = le16At(at + 4);
    // total includes the 6-byte head, so a total of 20 allows at most 14 payload bytes. A total of
    // 0 would otherwise never advance the loop.
    if (total < 6 || payloadLength > total - 6) {
      log("not a relay frame (length " + std::to_string(total) + "): dropping " + std::to_string(len - used) +
          " bytes");
      return len;
    }
    if (len - used < total) break;
    const std::uint8_t* payload = at + 6;
    count();
    if (type == kLogin) {
      const std::string text(reinterpret_cast<const char*>(payload), payloadLength);
      // Splits at the first space only: "a b c" gives name "a" and password "b c". Without a space
      // the whole text is the name and the password is empty.
      const std::size_t space = text.find(' ');
      const std::string name = text.substr(0, space);
      const std::string password = space == std::string::npos ? std::string() : text.substr(space + 1);
      const bool ok = name == DemoHousehold::kAccount && password == DemoHousehold::kPassword;
      {
        std::lock_guard lock(household_mutex_);
        // A failed login also cancels an earlier successful one on the same connection.
        loggedIn_ = ok;
      }
      log("login as \"" + name + "\": " + (ok ? "accepted" : "wrong account or password"));
      send(fakes::relayFrame(kStatus, std::string(ok ? "OK Control Mode" : "Pass Error")));
    } else if (type == kCommand && payloadLength > kLanHead + 1) {
      const Bytes command(payload + kLanHead, payload + payloadLength);
      std::string line;
      std::vector<Bytes> records;
      std::vector<DemoDelayed> later;
      {
        std::lock_guard lock(household_mutex_);
        if (loggedIn_) {
          records = household_.handle(command, line);
          later = household_.takeDelayed();
          ++answered_;
        }
      }
      // The line is still empty when the login check kept the command from the household.
      if (line.empty()) line = "command before a login: ignored";
      log(line + (records.empty() ? "" : " -> " + std::to_string(records.size()) + " record(s)"));
      sendRecords(records);
      sendDelayed(std::move(later));
    } else {
      log("relay frame of type " + std::to_string(type) + " with " + std::to_string(payloadLength) +
          " bytes: ignored");
    }
    // Advances by total, not by the payload length, so any bytes between the payload's end and the
    // frame's end are skipped.
    used += total;
  }
  return used;
}

}  // namespace lintel::demo
