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

 protected:
  void onAccepted(int connection) override;
  std::size_t onBytes(int connection, const std::uint8_t* data, std::size_t len) override;

 private:
  void sendRecords(const std::vector<Bytes>& records);
  // What the household's devices send later, each with its line now.
  void sendDelayed(std::vector<DemoDelayed> delayed);
  void log(const std::string& line);

  LogSink log_;
  mutable std::mutex household_mutex_;
  DemoHousehold household_;
  bool loggedIn_ = false;
  std::uint64_t answered_ = 0;
};

}  // namespace lintel::demo
