/*
 * Cuts whole frames out of a TCP byte stream and answers them from a script. The base peer's
 * thread passes its buffered bytes to onBytes(), which records each frame, queues the matching
 * replies with send() and returns how many bytes it has used up. Test threads change the script
 * and the settings meanwhile, so both sides take mutex_, and release it before calling send() or
 * record(), which lock it themselves. The relay also speaks first on a connection and answers
 * logins with a status.
 */
#include "fake_gateway_peers.h"

namespace lintel::fakes {

namespace {
std::uint16_t readLe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

Bytes le16(std::uint16_t value) {
  return Bytes{static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
}

// The total counts the 6 header bytes too: type 10 with "OK" gives 08 00 0A 00 02 00 4F 4B. A
// payload above 65529 bytes would wrap the 16-bit total.
Bytes relayFrame(std::uint16_t type, const Bytes& payload) {
  Bytes frame = le16(static_cast<std::uint16_t>(payload.size() + 6));
  const Bytes t = le16(type);
  const Bytes n = le16(static_cast<std::uint16_t>(payload.size()));
  frame.insert(frame.end(), t.begin(), t.end());
  frame.insert(frame.end(), n.begin(), n.end());
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

Bytes relayFrame(std::uint16_t type, const std::string& text) { return relayFrame(type, Bytes(text.begin(), text.end())); }

// --- LAN gateway ---------------------------------------------------------------------------

void FakeLanGateway::replyTo(std::uint8_t command, Bytes reply, Millis delay) {
  // Entries add up and are not used up: a frame gets the reply of every entry that matches it,
  // each time it arrives.
  std::lock_guard lock(mutex_);
  script_.push_back(ScriptedReply{command, std::move(reply), delay, std::nullopt});
}

void FakeLanGateway::replyTo(std::uint8_t command, std::uint8_t operation, Bytes reply, Millis delay) {
  std::lock_guard lock(mutex_);
  script_.push_back(ScriptedReply{command, std::move(reply), delay, operation});
}

std::size_t FakeLanGateway::onBytes(int connection, const std::uint8_t* data, std::size_t len) {
  std::size_t used = 0;
  while (len - used >= 2) {
    const std::uint8_t* at = data + used;
    const std::size_t total = readLe16(at);
    // A total smaller than its own header cannot be stepped over (0 would loop forever), so the
    // whole buffer is given up.
    if (total < 6) return len;  // not a frame: drop what there is
    // An incomplete frame stays with the caller, which passes it again with more bytes behind it.
    if (len - used < total) break;
    // The marker moves the payload by one byte: in a 9-byte frame it leaves 2 payload bytes,
    // without it there are 3.
    const std::size_t head = total >= 7 && at[6] == 0xFE ? 7 : 6;
    std::vector<ScriptedReply> answers;
    {
      // Matching entries are copied under the lock, so that a test may change the script while the
      // replies are sent.
      std::lock_guard lock(mutex_);
      for (const auto& s : script_)
        if (total > head && s.matches(at + head, total - head)) answers.push_back(s);
    }
    if (isRecording()) {
      record(ReceivedFrame{Clock::now(), connection, 0, Bytes(at, at + total), Bytes(at + head, at + total)});
    } else {
      count();
    }
    for (auto& a : answers) send(std::move(a.reply), a.delay);
    used += total;
  }
  return used;
}

// --- cloud relay ---------------------------------------------------------------------------

void FakeCloudRelay::setStatusText(std::string text) {
  std::lock_guard lock(mutex_);
  status_ = std::move(text);
}

void FakeCloudRelay::setStatusWithRequest(bool together) {
  std::lock_guard lock(mutex_);
  together_ = together;
}

void FakeCloudRelay::setStatusDelay(Millis delay) {
  std::lock_guard lock(mutex_);
  statusDelay_ = delay;
}

void FakeCloudRelay::setHangUpAfterStatus(bool hangUp) {
  std::lock_guard lock(mutex_);
  hangUpAfterStatus_ = hangUp;
}

void FakeCloudRelay::setSilent(bool silent) {
  std::lock_guard lock(mutex_);
  silent_ = silent;
}

void FakeCloudRelay::replyTo(std::uint8_t command, Bytes record, Millis delay) {
  std::lock_guard lock(mutex_);
  script_.push_back(ScriptedReply{command, std::move(record), delay, std::nullopt});
}

void FakeCloudRelay::replyTo(std::uint8_t command, std::uint8_t operation, Bytes record, Millis delay) {
  std::lock_guard lock(mutex_);
  script_.push_back(ScriptedReply{command, std::move(record), delay, operation});
}

void FakeCloudRelay::clearReplies() {
  std::lock_guard lock(mutex_);
  script_.clear();
}

std::vector<std::string> FakeCloudRelay::logins() const {
  std::vector<std::string> texts;
  // Reads the recorded frames, so logins that arrive while recording is off are missing here.
  for (const auto& f : frames())
    if (f.type == 81) texts.emplace_back(f.payload.begin(), f.payload.end());
  return texts;
}

Clock::time_point FakeCloudRelay::statusSentAt() const {
  std::lock_guard lock(mutex_);
  return statusSentAt_;
}

void FakeCloudRelay::onAccepted(int) {
  Bytes greeting;
  {
    std::lock_guard lock(mutex_);
    if (silent_) return;
    greeting = relayFrame(80, Bytes{});
    if (together_) {
      // Joined to the request in one buffer, so the client can find both frames in a single read.
      const Bytes status = relayFrame(10, status_);
      greeting.insert(greeting.end(), status.begin(), status.end());
      statusSentAt_ = Clock::now();
    }
  }
  send(std::move(greeting));
}

std::size_t FakeCloudRelay::onBytes(int connection, const std::uint8_t* data, std::size_t len) {
  std::size_t used = 0;
  while (len - used >= 6) {
    const std::uint8_t* at = data + used;
    const std::size_t total = readLe16(at);
    const std::size_t payloadLength = readLe16(at + 4);
    // The first test also keeps total - 6 from wrapping below zero.
    if (total < 6 || payloadLength > total - 6) return len;  // not a frame: drop what there is
    if (len - used < total) break;
    // The payload starts empty and is filled in only for types 81 and 12; other types keep just
    // their raw bytes.
    ReceivedFrame frame{Clock::now(), connection, readLe16(at + 2), Bytes(at, at + total), {}};
    const std::uint8_t* payload = at + 6;
    std::vector<ScriptedReply> answers;
    Bytes status;
    Millis statusDelay{0};
    if (frame.type == 81) {
      frame.payload.assign(payload, payload + payloadLength);
      std::lock_guard lock(mutex_);
      // With together_ set the status has already gone out in onAccepted(), so a login gets none
      // here.
      if (!together_) {
        status = relayFrame(10, status_);
        statusDelay = statusDelay_;
        // This is the planned time, so with a delay it lies in the future for a while.
        statusSentAt_ = Clock::now() + statusDelay;
      }
    } else if (frame.type == 12 && payloadLength >= 7) {
      // Skips the 7 bytes of the inner LAN header, marker included. Exactly 7 bytes leave an empty
      // payload, which matches no entry.
      frame.payload.assign(payload + 7, payload + payloadLength);
      std::lock_guard lock(mutex_);
      for (const auto& s : script_)
        if (s.matches(frame.payload.data(), frame.payload.size())) answers.push_back(s);
    }
    // Recorded before the replies are queued, so a test that has seen a reply also finds the frame
    // that caused it.
    record(std::move(frame));
    bool hangUp = false;
    {
      std::lock_guard lock(mutex_);
      hangUp = hangUpAfterStatus_;
    }
    // Even an empty status text makes a 6-byte frame, so an empty buffer means that no status is
    // owed.
    if (!status.empty()) {
      send(std::move(status), statusDelay);
      // The close is queued behind the status, delay included, so the client can still read the
      // text first.
      if (hangUp) closeConnection();
    }
    for (auto& a : answers) send(relayFrame(11, a.reply), a.delay);
    used += total;
  }
  return used;
}

}  // namespace lintel::fakes
