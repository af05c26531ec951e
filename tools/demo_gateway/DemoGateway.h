// The demo household's gateway as the application reaches it: through the maker's cloud relay
// protocol on 127.0.0.1 (a port the kernel picks). On each connection it asks for the
// credentials, answers the demo account's login with "OK Control Mode" (any other with "Pass
// Error"), unwraps the commands, lets the household answer them and wraps its reply records.
// Every frame received gives one log line.
//
// It keeps a clock (the demo's local time, or one a test sets): checkClock() runs the stored
// timers and scene timers that have come due since the last check, even with no application
// connected, as a gateway does; what they change is reported to the application connected.
// The linkages that a sensor report meets run right after the report.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "DemoHousehold.h"
#include "fakes/fake_tcp_peer.h"

namespace lintel::demo {

class DemoGateway : public fakes::FakeTcpPeer {
 public:
  using LogSink = std::function<void(const std::string& line)>;

  explicit DemoGateway(LogSink log);
  ~DemoGateway() override { stop(); }

  // Sends the next sensor reading to the connected application (nothing when none is), then
  // what the linkages it meets do.
  void sendSensorReading();
  // Plays an event of the household (the door contact opens, the lock raises an alarm...) to
  // the connected application; false when none is connected.
  bool play(DemoHousehold::Event event);
  // The clock the timers follow; from its setting on, checkClock() runs what comes due after
  // the clock's time of that moment.
  using LocalClock = std::function<LocalTime()>;
  void setClock(LocalClock clock);
  // Runs each timer and scene timer whose time has come since the last check, once (one line
  // each, its reports to the application connected). A check more than kCatchUp after the
  // last (a machine that slept) runs only what came due in the last kCatchUp; a clock turned
  // back runs nothing and counts from its new time.
  void checkClock();
  static constexpr std::chrono::seconds kCatchUp{120};
  // The demo's local time now (the machine's time zone).
  static LocalTime localNow();

  // Commands answered so far.
  std::uint64_t commandsAnswered() const;
  // A copy of the household as it stands.
  DemoHousehold household() const;
  // Renames everything in the household (DemoHousehold::renameAll).
  void renameAll(const std::function<std::string(const std::string&)>& rename);

  // The household's answer to one command (command byte, length byte, fields) that reached
  // the gateway by another road (the home network): its reply records, what its devices send
  // later, and its line in `line`.
  std::vector<Bytes> answer(const Bytes& command, std::string& line, std::vector<DemoDelayed>& later);
  // The firmware version the gateway reports.
  std::string firmwareVersion() const;
  void setFirmwareVersion(std::string version);
  // The other road to the household: a peer whose connection carries the reply records as
  // they are (the home network's gateway). What the household sends of its own accord
  // (readings, events) goes to it too while it has a connection. Null: none; the peer must
  // outlive its setting.
  void setOtherRoad(fakes::FakeTcpPeer* peer);

 protected:
  void onAccepted(int connection) override;
  std::size_t onBytes(int connection, const std::uint8_t* data, std::size_t len) override;

 private:
  void sendRecords(const std::vector<Bytes>& records);
  // Sends records of the household's own accord to each road with an application on it, with
  // the line; false when there was none (then the household is not asked, nothing changes).
  bool sendOwnRecords(const std::function<std::vector<Bytes>(std::string& line)>& make);
  // What the household's devices send later, each with its line now.
  void sendDelayed(std::vector<DemoDelayed> delayed);
  // What the household did of its own accord: each run's line, and its records to each road
  // with an application on it.
  void sendRuns(const std::vector<DemoRun>& runs);
  // Whether the relay has a logged-in application, and the other road when it has a
  // connection (call with household_mutex_ held).
  bool relayReady() const;
  fakes::FakeTcpPeer* otherRoadReady() const;
  void log(const std::string& line);

  LogSink log_;
  mutable std::mutex household_mutex_;
  DemoHousehold household_;
  bool loggedIn_ = false;
  LocalClock clock_ = &DemoGateway::localNow;
  std::optional<LocalTime> lastCheck_;
  fakes::FakeTcpPeer* otherRoad_ = nullptr;
  std::uint64_t answered_ = 0;
};

}  // namespace lintel::demo
