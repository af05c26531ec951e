/*
 * Runs one thread that polls a wake pipe, the listening socket and the answering sockets, while
 * the test's calls change the script under the mutex. A request is stored first; the answers
 * scripted at that moment are copied under the lock and sent after it is released. answer() and
 * the destructor write a byte to the pipe, so that the poll returns early and the thread rebuilds
 * its set of sockets or sees the stop flag.
 */
#include "fake_udp_responder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace lintel::fakes {

namespace {

int boundUdp(const std::string& address, int& port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = 0;
  // inet_pton() gives 1 only for a valid IPv4 text, so a malformed address fails the same way as
  // one that cannot be bound.
  if (::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

}  // namespace

FakeUdpResponder::FakeUdpResponder() {
  listenFd_ = boundUdp("127.0.0.1", port_);
  if (listenFd_ < 0) port_ = 0;
  int fds[2];
  // Non-blocking ends let the drain loop in run() stop at an empty pipe. Without a pipe, the
  // poll's one second timeout still gets stopping_ noticed.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
  }
  thread_ = std::thread([this] { run(); });
}

FakeUdpResponder::~FakeUdpResponder() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  if (wakeWrite_ >= 0) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &c, 1);
  }
  // Joined before any socket is closed, since the thread polls and sends on these descriptors
  // without the lock.
  thread_.join();
  for (int fd : answerSockets_) ::close(fd);
  for (int fd : {listenFd_, wakeRead_, wakeWrite_})
    if (fd >= 0) ::close(fd);
}

bool FakeUdpResponder::answer(const std::string& fromAddress, const std::string& text) {
  std::lock_guard lock(mutex_);
  int fd = -1;
  for (std::size_t i = 0; i < answerAddresses_.size(); ++i)
    if (answerAddresses_[i] == fromAddress) fd = answerSockets_[i];
  if (fd < 0) {
    int port = 0;
    fd = boundUdp(fromAddress, port);
    if (fd < 0) return false;
    answerSockets_.push_back(fd);
    answerAddresses_.push_back(fromAddress);
  }
  answers_.push_back(Answer{fd, text});
  if (wakeWrite_ >= 0) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &c, 1);
  }
  return true;
}

void FakeUdpResponder::answerFirst(int count) {
  std::lock_guard lock(mutex_);
  answerLimit_ = count;
}

std::vector<std::string> FakeUdpResponder::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int FakeUdpResponder::strayRequests() const {
  std::lock_guard lock(mutex_);
  return stray_;
}

bool FakeUdpResponder::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void FakeUdpResponder::run() {
  char buffer[2048];
  for (;;) {
    // Rebuilt each round because answer() can add sockets: slots 0 and 1 are fixed, the answering
    // sockets start at 2.
    std::vector<pollfd> watched{{wakeRead_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      for (int fd : answerSockets_) watched.push_back({fd, POLLIN, 0});
    }
    if (::poll(watched.data(), watched.size(), 1000) <= 0) continue;
    if (watched[0].revents) {
      while (::read(wakeRead_, buffer, sizeof buffer) > 0) {
      }
    }
    for (std::size_t i = 2; i < watched.size(); ++i) {
      if (!watched[i].revents) continue;
      if (::recv(watched[i].fd, buffer, sizeof buffer, MSG_DONTWAIT) >= 0) {
        std::lock_guard lock(mutex_);
        ++stray_;
      }
    }
    if (!watched[1].revents) continue;
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n =
        ::recvfrom(listenFd_, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0) continue;
    std::vector<Answer> answers;
    {
      std::lock_guard lock(mutex_);
      requests_.emplace_back(buffer, static_cast<std::size_t>(n));
      // The request is already stored, so the size is its number counted from 1: with a limit of 2
      // the third gets no answer. A negative limit means no limit.
      if (answerLimit_ < 0 || static_cast<int>(requests_.size()) <= answerLimit_) answers = answers_;
    }
    for (const auto& a : answers)
      ::sendto(a.fd, a.text.data(), a.text.size(), 0, reinterpret_cast<const sockaddr*>(&from), fromLength);
    changed_.notify_all();
  }
}

}  // namespace lintel::fakes
