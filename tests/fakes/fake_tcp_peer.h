// A scripted TCP peer on the loopback interface (port chosen by the kernel) with one thread of
// its own: it accepts one connection at a time (a new one replaces the old), cuts what it
// receives into frames (the subclass says how), timestamps and keeps them, and writes what the
// test or the script queues, now or after a delay. On cue it closes the connection, stops
// listening (later connects are refused) or stalls (stops reading).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "support/patience.h"

namespace lintel::fakes {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

struct ReceivedFrame {
  Clock::time_point at;      // when the fake read the frame's last byte
  int connection = 0;        // 1 for the first accepted connection, 2 for the next...
  std::uint16_t type = 0;    // the relay frame type (the relay only)
  Bytes bytes;               // the whole frame as received
  Bytes payload;             // the gateway payload: command byte, length byte, fields
                             // (relay: the login text of a type 81 frame)
};

class FakeTcpPeer {
 public:
  enum class Family { IPv4, IPv6 };

  explicit FakeTcpPeer(Family family = Family::IPv4);
  virtual ~FakeTcpPeer();
  FakeTcpPeer(const FakeTcpPeer&) = delete;
  FakeTcpPeer& operator=(const FakeTcpPeer&) = delete;

  // False when the loopback address of the family cannot be bound (no IPv6 here).
  bool listening() const { return port_ != 0; }
  int port() const { return port_; }
  // "127.0.0.1" or "::1".
  std::string host() const;

  // Queues bytes for the current connection (dropped when there is none at that time).
  void send(Bytes bytes, Millis delay = Millis(0));
  // Closes the current connection once the bytes queued before have gone out.
  void closeConnection();
  // Closes the listening socket: later connects are refused.
  void stopListening();
  // Listens again on the same port after stopListening (false when the port cannot be had).
  bool resumeListening();
  // Each connection accepted from now on is closed at once (a peer that accepts and hangs up).
  void setCloseOnAccept(bool close);
  // A stalled peer reads nothing until it is resumed.
  void setStalled(bool stalled);
  // Keeps only the count of frames, not the frames (for long runs).
  void setRecording(bool recording);

  int connections() const;
  // When each connection was accepted, in order.
  std::vector<Clock::time_point> acceptTimes() const;
  bool connected() const;
  std::size_t frameCount() const;
  std::vector<ReceivedFrame> frames() const;
  // Waits in real time until `done()` holds (re-checked whenever the peer sees something).
  bool waitFor(const std::function<bool()>& done, Millis timeout = lintel::testing::kPatience) const;
  bool waitForFrames(std::size_t count, Millis timeout = lintel::testing::kPatience) const;
  bool waitForConnections(int count, Millis timeout = lintel::testing::kPatience) const;

 protected:
  // Called on the peer's thread for each accepted connection.
  virtual void onAccepted(int connection) { (void)connection; }
  // Takes whole frames from the front of `data` (calling record() for each) and returns the
  // count of bytes used.
  virtual std::size_t onBytes(int connection, const std::uint8_t* data, std::size_t len) = 0;
  void record(ReceivedFrame frame);
  // Whether frames are kept; when not, subclasses need not build them and only count().
  bool isRecording() const;
  void count();
  // Subclasses call this first in their destructor, so that the thread no longer calls them.
  void stop();
  mutable std::mutex mutex_;

 private:
  struct Outgoing {
    Clock::time_point due;
    bool close = false;
    Bytes bytes;
  };
  void run();
  void wake();
  void notify();

  int listenFd_ = -1;
  int clientFd_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  int port_ = 0;
  Family family_;
  std::thread thread_;
  bool stopping_ = false;
  bool stalled_ = false;
  bool recording_ = true;
  bool stopListening_ = false;
  bool closeOnAccept_ = false;
  bool resumeListening_ = false;
  std::vector<Clock::time_point> acceptTimes_;
  int openListener();
  int connections_ = 0;
  std::size_t frameCount_ = 0;
  std::vector<ReceivedFrame> frames_;
  std::vector<Outgoing> outbox_;
  std::vector<std::uint8_t> inbuf_;
  mutable std::condition_variable changed_;
  std::uint64_t generation_ = 0;
};

}  // namespace lintel::fakes
