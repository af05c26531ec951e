/*
 * Runs a loopback TCP server on a background thread, recording what each accepted connection,
 * called a side, sends and splitting it into length-prefixed frames. The thread alternates between
 * polling a snapshot of descriptors without the lock and handling the results under mutex_, then
 * signals changed_ so the waitFor calls can recheck their conditions. Callers on other threads
 * share the sides under that same mutex and write to a pipe when the poll has to be interrupted. A
 * side is identified by its accept order, starting at 0, and keeps its index and recorded data
 * after it closes.
 */
#include "fakes/FakeFrameServer.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include "support/patience.h"

namespace lintel::fakes {

// Destroying a std::thread that is still joinable terminates the process, so the join in stop()
// has to happen first.
FakeFrameServer::~FakeFrameServer() { stop(); }

bool FakeFrameServer::start() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname below reads the choice back into addr.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 8) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
      ::pipe2(wake_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    ::close(listen_fd_);
    listen_fd_ = -1;
    return false;
  }
  port_ = ntohs(addr.sin_port);
  // Set before the thread starts, because run() returns as soon as it sees running_ false.
  running_ = true;
  thread_ = std::thread([this] { run(); });
  return true;
}

void FakeFrameServer::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Makes a repeated stop, or one without a successful start, a no-op.
    if (!running_ && !thread_.joinable()) return;
    running_ = false;
  }
  // The lock is released before waking and joining, since run() needs it to notice that running_
  // is false. Descriptors are closed only after the join, so the thread cannot poll a closed or
  // reused one.
  wake();
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& s : sides_) {
    if (s.fd >= 0) ::close(s.fd);
    s.fd = -1;
  }
  if (listen_fd_ >= 0) ::close(listen_fd_);
  listen_fd_ = -1;
  for (int& fd : wake_pipe_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

// The pipe is non-blocking, so a full one just fails the write. That loses nothing: the bytes
// already waiting are enough to make poll return.
void FakeFrameServer::wake() {
  if (wake_pipe_[1] >= 0) {
    char c = 1;
    (void)!::write(wake_pipe_[1], &c, 1);
  }
}

// Counts accepted connections, including those closed since.
int FakeFrameServer::connectionCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(sides_.size());
}

bool FakeFrameServer::waitForConnections(int n, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return static_cast<int>(sides_.size()) >= n; });
}

// Returns the whole stream so far, opening and frame headers included, or an empty string for a
// side not yet accepted.
std::string FakeFrameServer::received(int side) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return side < static_cast<int>(sides_.size()) ? sides_[side].raw : std::string();
}

bool FakeFrameServer::waitForReceived(int side, size_t bytes, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    return side < static_cast<int>(sides_.size()) && sides_[side].raw.size() >= bytes;
  });
}

std::vector<std::string> FakeFrameServer::frames(int side) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return side < static_cast<int>(sides_.size()) ? sides_[side].frames : std::vector<std::string>();
}

bool FakeFrameServer::waitForFrames(int side, size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    return side < static_cast<int>(sides_.size()) && sides_[side].frames.size() >= count;
  });
}

bool FakeFrameServer::closedBySide(int side) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return side < static_cast<int>(sides_.size()) && sides_[side].closed;
}

bool FakeFrameServer::waitForClosed(int side, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout,
                           [&] { return side < static_cast<int>(sides_.size()) && sides_[side].closed; });
}

bool FakeFrameServer::writeAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE that
    // would kill the process.
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      pollfd p{fd, POLLOUT, 0};
      // Zero means the socket stayed unwritable for five seconds. On false, part of the bytes may
      // already have been sent.
      if (::poll(&p, 1, 5000) <= 0) return false;
    } else {
      return false;
    }
  }
  return true;
}

// The caller must hold mutex_, which keeps the descriptor from being closed mid-write and the
// bytes of two senders from interleaving.
bool FakeFrameServer::sendLocked(int side, const std::string& bytes) {
  if (side >= static_cast<int>(sides_.size()) || sides_[side].fd < 0) return false;
  return writeAll(sides_[side].fd, bytes);
}

bool FakeFrameServer::sendRaw(int side, const std::string& bytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The side may still be on its way through accept.
  changed_.wait_for(lock, lintel::testing::kPatience, [&] { return side < static_cast<int>(sides_.size()); });
  // The wait's result can be ignored because sendLocked rejects a side that never arrived.
  return sendLocked(side, bytes);
}

// Header is '$', the channel, then the payload length in big-endian order: 300 bytes gives 0x01
// 0x2C. The length field holds 16 bits, so a payload must not exceed 65535 bytes.
std::string FakeFrameServer::frame(const std::string& rtp, uint8_t channel) {
  std::string f;
  f.push_back('$');
  f.push_back(static_cast<char>(channel));
  f.push_back(static_cast<char>((rtp.size() >> 8) & 0xFF));
  f.push_back(static_cast<char>(rtp.size() & 0xFF));
  return f + rtp;
}

bool FakeFrameServer::sendFrame(int side, const std::string& rtp, uint8_t channel) {
  return sendRaw(side, frame(rtp, channel));
}

void FakeFrameServer::close(int side) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, lintel::testing::kPatience, [&] { return side < static_cast<int>(sides_.size()); });
    if (side >= static_cast<int>(sides_.size()) || sides_[side].fd < 0) return;
    ::shutdown(sides_[side].fd, SHUT_RDWR);
    ::close(sides_[side].fd);
    sides_[side].fd = -1;
    sides_[side].closed = true;
  }
  changed_.notify_all();
  // Makes run() rebuild its poll set without the closed descriptor.
  wake();
}

void FakeFrameServer::setStalled(bool stalled) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stalled_ = stalled;
  }
  // The thread may be blocked in a poll set built under the old setting; waking it applies the new
  // one.
  wake();
}

// No wake is needed, as the flag is read for each frame when it is parsed.
void FakeFrameServer::setRelaying(bool relaying) {
  std::lock_guard<std::mutex> lock(mutex_);
  relaying_ = relaying;
}

// Reads what a side has sent, takes its opening, then complete frames; relays each frame to
// the other side. Called with the lock held.
void FakeFrameServer::handleReadable(int side) {
  Side& s = sides_[side];
  char buf[4096];
  ssize_t n = ::recv(s.fd, buf, sizeof buf, MSG_DONTWAIT);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    ::close(s.fd);
    s.fd = -1;
    s.closed = true;
    return;
  }
  if (n < 0) return;
  s.raw.append(buf, static_cast<size_t>(n));
  if (!s.opened) {
    // A negative result means the opening is still incomplete, so the bytes stay in raw and the
    // next read tries again.
    int opening = openingLength(side, s.raw);
    if (opening < 0) return;
    s.parsed = static_cast<size_t>(opening);
    s.opened = true;
  }
  // parsed is an offset into raw, which is never trimmed. With a length of 300, nothing is taken
  // until 304 bytes are available past parsed; a partial frame waits for later reads.
  while (s.raw.size() - s.parsed >= 4) {
    const auto* h = reinterpret_cast<const uint8_t*>(s.raw.data() + s.parsed);
    size_t len = (static_cast<size_t>(h[2]) << 8) | h[3];
    if (s.raw.size() - s.parsed < 4 + len) break;
    std::string f = s.raw.substr(s.parsed, 4 + len);
    s.parsed += 4 + len;
    s.frames.push_back(f);
    // Only sides 0 and 1 are paired; frames from later sides are recorded but not relayed.
    int other = side == 0 ? 1 : side == 1 ? 0 : -1;
    // A frame arriving before the other side has opened is recorded but not queued for later
    // relay.
    if (relaying_ && other >= 0 && other < static_cast<int>(sides_.size()) && sides_[other].fd >= 0 &&
        sides_[other].opened)
      writeAll(sides_[other].fd, f);
  }
}

void FakeFrameServer::run() {
  for (;;) {
    std::vector<pollfd> fds;
    std::vector<int> which;  // side of each entry; -1 listener, -2 pipe
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!running_) return;
      fds.push_back({wake_pipe_[0], POLLIN, 0});
      which.push_back(-2);
      fds.push_back({listen_fd_, POLLIN, 0});
      which.push_back(-1);
      // While stalled, sides are left out of the poll, so their data stays in the kernel buffers
      // and their closing goes unnoticed. New connections are still accepted.
      if (!stalled_) {
        for (size_t i = 0; i < sides_.size(); ++i) {
          if (sides_[i].fd < 0) continue;
          fds.push_back({sides_[i].fd, POLLIN, 0});
          which.push_back(static_cast<int>(i));
        }
      }
    }
    int r = ::poll(fds.data(), fds.size(), -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!running_) return;
      for (size_t i = 0; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        if (which[i] == -2) {
          char drain[64];
          // Empties the pipe, or the next poll would return at once. The non-blocking read ends
          // the loop when nothing is left.
          while (::read(wake_pipe_[0], drain, sizeof drain) > 0) {
          }
        } else if (which[i] == -1) {
          int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
          if (fd < 0) continue;
          Side s;
          s.fd = fd;
          sides_.push_back(s);
          int side = static_cast<int>(sides_.size()) - 1;
          // A side that needs no opening counts as opened at once, so it can receive relayed
          // frames before sending anything itself.
          if (openingLength(side, std::string()) == 0) sides_[side].opened = true;
          // Runs with mutex_ held, so an implementation must use sendLocked rather than sendRaw,
          // which would lock the mutex again.
          onAccepted(side);
        } else if (sides_[which[i]].fd == fds[i].fd) {
          handleReadable(which[i]);
        }
      }
    }
    changed_.notify_all();
  }
}

}  // namespace lintel::fakes
