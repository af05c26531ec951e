// A loopback TCP server that pairs two connections ("sides") and relays the "$"-interleaved
// frames ("$", channel, 16-bit big-endian length, RTP packet) between them, as the door
// viewer kit's TURN and relay servers do. The first connection accepted is side 0 (usually
// the phone's peer), the second side 1 (a viewer stand-in). Subclasses define the opening
// each side goes through before its frames count.
//
// Everything a side sends is kept (raw bytes and the frames parsed from it), so tests can
// look at exactly what crossed the wire. Scripts: send raw bytes (malformed headers, split
// headers), close a side, stall (stop reading and relaying), stop relaying.
//
// Listens on 127.0.0.1 with a port the kernel picks; one thread serves all connections.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "support/patience.h"

namespace lintel::fakes {

class FakeFrameServer {
 public:
  virtual ~FakeFrameServer();
  FakeFrameServer(const FakeFrameServer&) = delete;
  FakeFrameServer& operator=(const FakeFrameServer&) = delete;

  // Starts listening and serving; false when the socket cannot be made.
  bool start();
  // Closes every connection and the listener and ends the thread (also done by the destructor).
  void stop();

  uint16_t port() const { return port_; }
  const char* host() const { return "127.0.0.1"; }

  // Connections accepted so far (closed ones included).
  int connectionCount() const;
  bool waitForConnections(int n, std::chrono::milliseconds timeout = lintel::testing::kPatience);
  // Everything side `side` has sent, opening included.
  std::string received(int side) const;
  bool waitForReceived(int side, size_t bytes, std::chrono::milliseconds timeout = lintel::testing::kPatience);
  // Complete frames side `side` sent after its opening, each with its 4-byte header.
  std::vector<std::string> frames(int side) const;
  bool waitForFrames(int side, size_t count, std::chrono::milliseconds timeout = lintel::testing::kPatience);
  // True once side `side` has closed its end (or was closed by close()).
  bool closedBySide(int side) const;
  bool waitForClosed(int side, std::chrono::milliseconds timeout = lintel::testing::kPatience);

  // Sends raw bytes to a side (blocking until written; waits up to 5 s for the side to be
  // accepted). False when the side is gone or never came.
  bool sendRaw(int side, const std::string& bytes);
  // Sends one frame: "$", channel, length of `rtp`, `rtp`.
  bool sendFrame(int side, const std::string& rtp, uint8_t channel = 0);
  // Closes a side's connection (waiting up to 5 s for it to be accepted).
  void close(int side);
  // Stall: while set, nothing is read from any side (the peers' sends back up) and nothing is
  // relayed.
  void setStalled(bool stalled);
  // Relaying between the two sides (on by default); frames are recorded either way.
  void setRelaying(bool relaying);

  // A frame built the way the engine builds it.
  static std::string frame(const std::string& rtp, uint8_t channel = 0);

 protected:
  FakeFrameServer() = default;

  // Called on the server thread when a side connects (send an opening from here with
  // sendLocked).
  virtual void onAccepted(int side) = 0;
  // Bytes of the side's opening that precede its frames (0: none). Called with the bytes the
  // side has sent so far; returns how many bytes the opening takes, or -1 while it is not
  // complete yet.
  virtual int openingLength(int side, const std::string& sofar) const = 0;

  // For subclasses, on the server thread (the lock is held).
  bool sendLocked(int side, const std::string& bytes);

 private:
  struct Side {
    int fd = -1;
    std::string raw;       // every byte received
    size_t parsed = 0;     // bytes of raw consumed by the opening and frames
    bool opened = false;   // opening complete
    bool closed = false;
    std::vector<std::string> frames;
  };
  void run();
  void handleReadable(int side);
  bool writeAll(int fd, const std::string& bytes);
  void wake();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Side> sides_;
  int listen_fd_ = -1;
  int wake_pipe_[2] = {-1, -1};
  uint16_t port_ = 0;
  bool running_ = false;
  bool stalled_ = false;
  bool relaying_ = true;
  std::thread thread_;
};

}  // namespace lintel::fakes
