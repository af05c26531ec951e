// Gateways answering a search on the home network, played on loopback: the responder listens
// on 127.0.0.1 (port chosen by the kernel) and answers every request it receives with its
// scripted datagrams, each sent from a socket bound to the scripted loopback address
// (127.0.0.1, 127.0.0.2, ...), so that the searcher sees several gateways at several addresses.
// It keeps the requests it received, and counts datagrams that reach the answering sockets
// instead (requests that went to a gateway's own address rather than to the search address).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "support/patience.h"

namespace lintel::fakes {

class FakeUdpResponder {
 public:
  FakeUdpResponder();
  ~FakeUdpResponder();
  FakeUdpResponder(const FakeUdpResponder&) = delete;
  FakeUdpResponder& operator=(const FakeUdpResponder&) = delete;

  bool listening() const { return port_ != 0; }
  int port() const { return port_; }
  std::string host() const { return "127.0.0.1"; }

  // Every request is answered with `text` sent from `fromAddress` (a loopback address), after
  // the answers scripted before it. False when that address cannot be bound here.
  bool answer(const std::string& fromAddress, const std::string& text);
  // Only the first `count` requests are answered (all at start).
  void answerFirst(int count);

  std::vector<std::string> requests() const;
  int strayRequests() const;
  bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout = lintel::testing::kPatience) const;

 private:
  struct Answer {
    int fd;
    std::string text;
  };
  void run();

  int listenFd_ = -1;
  int port_ = 0;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::thread thread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Answer> answers_;
  std::vector<int> answerSockets_;  // one per distinct address
  std::vector<std::string> answerAddresses_;
  std::vector<std::string> requests_;
  int answerLimit_ = -1;
  int stray_ = 0;
  bool stopping_ = false;
};

}  // namespace lintel::fakes
