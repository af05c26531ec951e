/*
 * Serves one TCP client at a time from a single thread, which does the accepting, reading, writing
 * and closing. Test threads only set flags or queue output under mutex_ and then write to a pipe
 * that wakes the thread from poll(). Received bytes gather in inbuf_ and go to onBytes(), which
 * says how many it has used; output waits in outbox_, sorted by due time. Each visible change
 * raises generation_ and signals changed_, which waitFor() relies on.
 */
#include "fake_tcp_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lintel::fakes {

FakeTcpPeer::FakeTcpPeer(Family family) : family_(family) {
  int fds[2];
  // Non-blocking at both ends: the thread can drain the pipe until it is empty, and wake() does
  // not hang when it is full.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
  }
  inbuf_.reserve(1 << 16);
  // Opened before the thread starts, so the port is already known when the constructor returns.
  listenFd_ = openListener();
  thread_ = std::thread([this] { run(); });
}

int FakeTcpPeer::openListener() {
  const int domain = family_ == Family::IPv6 ? AF_INET6 : AF_INET;
  int fd = ::socket(domain, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Lets resumeListening() bind the same port again while old connections still linger in
  // TIME_WAIT.
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_storage address{};
  socklen_t length;
  if (family_ == Family::IPv6) {
    auto* a6 = reinterpret_cast<sockaddr_in6*>(&address);
    a6->sin6_family = AF_INET6;
    a6->sin6_addr = in6addr_loopback;
    a6->sin6_port = htons(static_cast<std::uint16_t>(port_));
    length = sizeof *a6;
  } else {
    auto* a4 = reinterpret_cast<sockaddr_in*>(&address);
    a4->sin_family = AF_INET;
    a4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a4->sin_port = htons(static_cast<std::uint16_t>(port_));
    length = sizeof *a4;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd, 8) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    // Keeps the port the kernel picked when port_ was 0, so a later reopening binds the same one.
    port_ = ntohs(family_ == Family::IPv6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                          : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    return fd;
  }
  ::close(fd);
  return -1;
}

// The thread clears the flag once it has tried to open the socket; the result then tells whether
// the peer is listening.
bool FakeTcpPeer::resumeListening() {
  {
    std::lock_guard lock(mutex_);
    resumeListening_ = true;
  }
  wake();
  // The thread opens the socket; the test's next connect finds it listening.
  waitFor([this] {
    std::lock_guard lock(mutex_);
    return !resumeListening_;
  });
  std::lock_guard lock(mutex_);
  return listenFd_ >= 0;
}

void FakeTcpPeer::setCloseOnAccept(bool close) {
  std::lock_guard lock(mutex_);
  closeOnAccept_ = close;
}

std::vector<Clock::time_point> FakeTcpPeer::acceptTimes() const {
  std::lock_guard lock(mutex_);
  return acceptTimes_;
}

FakeTcpPeer::~FakeTcpPeer() {
  // The thread must have ended before the descriptors it uses are closed.
  stop();
  if (listenFd_ >= 0) ::close(listenFd_);
  if (clientFd_ >= 0) ::close(clientFd_);
  if (wakeRead_ >= 0) ::close(wakeRead_);
  if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

// Derived destructors call this first, because the thread calls their overrides. Later calls
// return at once, and output still queued is dropped.
void FakeTcpPeer::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  wake();
  if (thread_.joinable()) thread_.join();
}

std::string FakeTcpPeer::host() const { return family_ == Family::IPv6 ? "::1" : "127.0.0.1"; }

void FakeTcpPeer::wake() {
  const char c = 1;
  if (wakeWrite_ >= 0) [[maybe_unused]] auto n = ::write(wakeWrite_, &c, 1);
}

void FakeTcpPeer::notify() {
  {
    std::lock_guard lock(mutex_);
    ++generation_;
  }
  changed_.notify_all();
}

void FakeTcpPeer::send(Bytes bytes, Millis delay) {
  {
    std::lock_guard lock(mutex_);
    Outgoing out{Clock::now() + delay, false, std::move(bytes)};
    // Keeps the queue sorted by due time, with equal times in order of sending. A reply without
    // delay therefore overtakes one queued earlier with 50 ms.
    auto at = std::upper_bound(outbox_.begin(), outbox_.end(), out.due,
                               [](Clock::time_point due, const Outgoing& o) { return due < o.due; });
    outbox_.insert(at, std::move(out));
  }
  wake();
}

void FakeTcpPeer::closeConnection() {
  {
    std::lock_guard lock(mutex_);
    auto due = Clock::now();
    // Takes the due time of the last entry if that is later, so everything queued before the close
    // is sent first.
    if (!outbox_.empty()) due = std::max(due, outbox_.back().due);
    outbox_.push_back(Outgoing{due, true, {}});
  }
  wake();
}

void FakeTcpPeer::stopListening() {
  {
    std::lock_guard lock(mutex_);
    stopListening_ = true;
  }
  wake();
  // Wait until the thread has closed the socket, so that the test's next step sees it closed.
  waitFor([this] {
    std::lock_guard lock(mutex_);
    return !stopListening_;
  });
}

void FakeTcpPeer::setStalled(bool stalled) {
  {
    std::lock_guard lock(mutex_);
    stalled_ = stalled;
  }
  wake();
}

void FakeTcpPeer::setRecording(bool recording) {
  std::lock_guard lock(mutex_);
  recording_ = recording;
}

int FakeTcpPeer::connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

bool FakeTcpPeer::connected() const {
  std::lock_guard lock(mutex_);
  return clientFd_ >= 0;
}

std::size_t FakeTcpPeer::frameCount() const {
  std::lock_guard lock(mutex_);
  return frameCount_;
}

std::vector<ReceivedFrame> FakeTcpPeer::frames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

bool FakeTcpPeer::waitFor(const std::function<bool()>& done, Millis timeout) const {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    std::uint64_t seen;
    {
      std::lock_guard lock(mutex_);
      // Read before done() runs: a change that comes during the check then differs from `seen` and
      // ends the wait at once.
      seen = generation_;
    }
    // Called without the lock, since the conditions take mutex_ themselves. It comes before the
    // deadline test, so a zero timeout still checks once.
    if (done()) return true;
    std::unique_lock lock(mutex_);
    if (Clock::now() >= deadline) return false;
    // Re-check at least every few milliseconds: `done` may watch something besides this peer.
    changed_.wait_until(lock, std::min(deadline, Clock::now() + Millis(5)), [&] { return generation_ != seen; });
  }
}

bool FakeTcpPeer::waitForFrames(std::size_t count, Millis timeout) const {
  return waitFor([&] { return frameCount() >= count; }, timeout);
}

bool FakeTcpPeer::waitForConnections(int count, Millis timeout) const {
  return waitFor([&] { return connections() >= count; }, timeout);
}

bool FakeTcpPeer::isRecording() const {
  std::lock_guard lock(mutex_);
  return recording_;
}

void FakeTcpPeer::count() {
  {
    std::lock_guard lock(mutex_);
    ++frameCount_;
    ++generation_;
  }
  changed_.notify_all();
}

void FakeTcpPeer::record(ReceivedFrame frame) {
  {
    std::lock_guard lock(mutex_);
    ++frameCount_;
    ++generation_;
    // With recording off the frame still counts, so waitForFrames() works either way.
    if (recording_) frames_.push_back(std::move(frame));
  }
  changed_.notify_all();
}

void FakeTcpPeer::run() {
  std::uint8_t chunk[4096];
  for (;;) {
    std::vector<Outgoing> ready;
    bool stalled;
    int timeoutMs = 100;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      if (stopListening_) {
        if (listenFd_ >= 0) ::close(listenFd_);
        listenFd_ = -1;
        stopListening_ = false;
        ++generation_;
        changed_.notify_all();
      }
      // Handled after the stop request, so if both are pending the socket is closed and then
      // opened again.
      if (resumeListening_) {
        if (listenFd_ < 0) listenFd_ = openListener();
        resumeListening_ = false;
        ++generation_;
        changed_.notify_all();
      }
      const auto now = Clock::now();
      auto due = outbox_.begin();
      while (due != outbox_.end() && due->due <= now) ++due;
      if (due != outbox_.begin()) {
        ready.assign(std::make_move_iterator(outbox_.begin()), std::make_move_iterator(due));
        outbox_.erase(outbox_.begin(), due);
      }
      if (!outbox_.empty()) {
        // The cast rounds down, so 1 is added: with 2.4 ms left poll waits 3 ms and does not wake
        // just before the entry is due.
        const auto wait = std::chrono::duration_cast<Millis>(outbox_.front().due - now).count() + 1;
        timeoutMs = static_cast<int>(std::clamp<long long>(wait, 0, 100));
      }
      stalled = stalled_;
    }
    for (auto& out : ready) {
      // Output that falls due while no client is connected is dropped.
      if (clientFd_ < 0) continue;
      if (out.close) {
        int fd;
        {
          // Only this thread changes clientFd_ while it runs, but connected() reads it from
          // others, so changes are made under the lock.
          std::lock_guard lock(mutex_);
          fd = clientFd_;
          clientFd_ = -1;
        }
        ::close(fd);
        inbuf_.clear();
        notify();
        continue;
      }
      std::size_t sent = 0;
      while (sent < out.bytes.size()) {
        // The socket is blocking and may take only part of the bytes, hence the loop. MSG_NOSIGNAL
        // turns a vanished client into an error instead of a signal that ends the test program.
        const ssize_t n = ::send(clientFd_, out.bytes.data() + sent, out.bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
    }

    pollfd fds[3];
    nfds_t count = 0;
    fds[count++] = pollfd{wakeRead_, POLLIN, 0};
    const int listenIndex = listenFd_ >= 0 ? static_cast<int>(count) : -1;
    if (listenFd_ >= 0) fds[count++] = pollfd{listenFd_, POLLIN, 0};
    // A stalled client is left out of the poll set, so its data stays in the kernel and its sends
    // back up. New connections are still accepted.
    const int clientIndex = clientFd_ >= 0 && !stalled ? static_cast<int>(count) : -1;
    if (clientIndex >= 0) fds[count++] = pollfd{clientFd_, POLLIN, 0};
    if (::poll(fds, count, timeoutMs) <= 0) continue;

    if (fds[0].revents & POLLIN) {
      while (::read(wakeRead_, chunk, sizeof chunk) > 0) {
      }
    }
    // Any event counts, not just POLLIN: a hang-up or error is then picked up by recv() below.
    if (clientIndex >= 0 && fds[clientIndex].revents) {
      const ssize_t n = ::recv(clientFd_, chunk, sizeof chunk, 0);
      if (n > 0) {
        inbuf_.insert(inbuf_.end(), chunk, chunk + n);
        int connection;
        {
          std::lock_guard lock(mutex_);
          connection = connections_;
        }
        // Runs without the lock, because onBytes() calls send() and record(). The min keeps the
        // erase within the buffer; unused bytes stay in front for the next read.
        const std::size_t used = std::min(onBytes(connection, inbuf_.data(), inbuf_.size()), inbuf_.size());
        inbuf_.erase(inbuf_.begin(), inbuf_.begin() + static_cast<std::ptrdiff_t>(used));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        {
          std::lock_guard lock(mutex_);
          ::close(clientFd_);
          clientFd_ = -1;
        }
        inbuf_.clear();
        notify();
      }
    }
    if (listenIndex >= 0 && (fds[listenIndex].revents & POLLIN)) {
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        int connection;
        bool hangUp;
        {
          std::lock_guard lock(mutex_);
          // A new connection replaces the current one.
          if (clientFd_ >= 0) ::close(clientFd_);
          clientFd_ = fd;
          connection = ++connections_;
          acceptTimes_.push_back(Clock::now());
          hangUp = closeOnAccept_;
          // The attempt is still counted and timed, but onAccepted() is not called, so no greeting
          // goes out.
          if (hangUp) {
            ::close(clientFd_);
            clientFd_ = -1;
          }
        }
        // Half a frame left by the previous client must not be joined to the new client's first
        // bytes.
        inbuf_.clear();
        if (!hangUp) onAccepted(connection);
        notify();
      }
    }
  }
}

}  // namespace lintel::fakes
