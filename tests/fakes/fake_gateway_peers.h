// Fake peers of the gateway link: the home gateway on the LAN and the maker's cloud relay.
// Both are written from the wire description, independently of the link's own code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fake_tcp_peer.h"

namespace lintel::fakes {

// Little-endian helpers for building scripted frames in tests.
Bytes le16(std::uint16_t value);
// A relay frame: total length, type, payload length, payload.
Bytes relayFrame(std::uint16_t type, const Bytes& payload);
Bytes relayFrame(std::uint16_t type, const std::string& text);

// Scripted answers: a frame whose gateway payload begins with `command` is answered with
// `reply` (reply records; the relay wraps them as a type 11 frame) after `delay`.
// With an operation, only a frame whose byte 5 (the operation byte of the infrared commands,
// 0xA7) is that operation is answered; with a prefix, only a payload that begins with it (a
// task's details asked for by name, for example).
struct ScriptedReply {
  std::uint8_t command = 0;
  Bytes reply;
  Millis delay{0};
  std::optional<std::uint8_t> operation;
  Bytes prefix;
  bool matches(const std::uint8_t* payload, std::size_t len) const {
    if (len == 0 || payload[0] != command) return false;
    if (operation && !(len > 5 && payload[5] == *operation)) return false;
    if (len < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
      if (payload[i] != prefix[i]) return false;
    return true;
  }
};

// The home gateway on the LAN: reads LAN frames (length, SNID, 0xFE, payload; direct frames
// without the marker too), records each with its time of arrival and answers the script.
class FakeLanGateway : public FakeTcpPeer {
 public:
  explicit FakeLanGateway(Family family = Family::IPv4) : FakeTcpPeer(family) {}
  ~FakeLanGateway() override { stop(); }

  void replyTo(std::uint8_t command, Bytes reply, Millis delay = Millis(0));
  void replyTo(std::uint8_t command, std::uint8_t operation, Bytes reply, Millis delay = Millis(0));
  // Reply records sent now, as the gateway reports of its own accord.
  void sendRecords(Bytes records) { send(std::move(records)); }

 protected:
  std::size_t onBytes(int connection, const std::uint8_t* data, std::size_t len) override;

 private:
  std::vector<ScriptedReply> script_;
};

// The cloud relay: on each connection asks for the credentials (type 80), reads the login
// (type 81) and answers with the scripted status text (type 10); unwraps the LAN frames of
// type 12 frames (recorded with their payload), and wraps reply records as type 11 frames.
class FakeCloudRelay : public FakeTcpPeer {
 public:
  explicit FakeCloudRelay(Family family = Family::IPv4) : FakeTcpPeer(family) {}
  ~FakeCloudRelay() override { stop(); }

  // The status text answering a login ("OK Control Mode" at start).
  void setStatusText(std::string text);
  // The status frame goes out in the same write as the credentials request, before any login.
  void setStatusWithRequest(bool together);
  // The status answers the login only after this delay.
  void setStatusDelay(Millis delay);
  // Nothing is sent on a new connection (the link's login wait times out).
  void setSilent(bool silent);
  // Each login is answered with the status and then the connection is closed.
  void setHangUpAfterStatus(bool hangUp);
  void replyTo(std::uint8_t command, Bytes record, Millis delay = Millis(0));
  void replyTo(std::uint8_t command, std::uint8_t operation, Bytes record, Millis delay = Millis(0));
  // A payload that begins with `prefix` (its first byte the command) is answered with `record`.
  void replyToPrefix(Bytes prefix, Bytes record, Millis delay = Millis(0));
  // Forgets every scripted reply (a relay shared by a program's tests starts each test bare).
  void clearReplies();
  // One reply record, wrapped as a type 11 frame, now.
  void sendReply(const Bytes& record) { send(relayFrame(11, record)); }
  // Login texts received, in order.
  std::vector<std::string> logins() const;
  // When the status text of the last login went out.
  Clock::time_point statusSentAt() const;

 protected:
  void onAccepted(int connection) override;
  std::size_t onBytes(int connection, const std::uint8_t* data, std::size_t len) override;

 private:
  std::string status_ = "OK Control Mode";
  bool together_ = false;
  bool silent_ = false;
  bool hangUpAfterStatus_ = false;
  Millis statusDelay_{0};
  Clock::time_point statusSentAt_{};
  std::vector<ScriptedReply> script_;
};

}  // namespace lintel::fakes
