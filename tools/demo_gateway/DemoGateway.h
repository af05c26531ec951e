// The demo household's gateway as the application reaches it: through the maker's cloud relay
// protocol on 127.0.0.1 (a port the kernel picks). On each connection it asks for the
// credentials, answers the demo account's login with "OK Control Mode" (any other with "Pass
// Error"), unwraps the commands, lets the household answer them and wraps its reply records.
// Every frame received gives one log line.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "DemoHousehold.h"
#include "fakes/fake_tcp_peer.h"

namespace lintel::demo {

class DemoGateway : public fakes::FakeTcpPeer {
 public:
  using LogSink = std::function<void(const std::string& line)>;

  explicit DemoGateway(LogSink log);
  ~DemoGateway() override { stop(); }

  // Sends the next sensor reading to the connected application (nothing when none is).
  void sendSensorReading();
  // Plays an event of the household (the door contact opens, the lock raises an alarm...) to
  // the connected application; false when none is connected.
  bool play(DemoHousehold::Event event);
  // Commands answered so far.
  std::uint64_t commandsAnswered() const;
  // A copy of the household as it stands.
  DemoHousehold household() const;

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
  void log(const std::string& line);

  LogSink log_;
  mutable std::mutex household_mutex_;
  DemoHousehold household_;
  bool loggedIn_ = false;
  fakes::FakeTcpPeer* otherRoad_ = nullptr;
  std::uint64_t answered_ = 0;
};

}  // namespace lintel::demo
