// coturn as a plain STUN server on 127.0.0.1 for engine tests, with its state in a temporary
// folder, and the loopback helpers that go with it.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace lintel::testing {

inline bool have_program(const char* name) {
  std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

inline sockaddr_in loopback(uint16_t port = 0) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A UDP port on 127.0.0.1 that the kernel has just handed out and that is free again.
inline uint16_t free_udp_port() {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = loopback();
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// coturn's turnserver in STUN-only mode on 127.0.0.1 (UDP). It needs a moment to start:
// callers ask again until it answers.
class StunServer {
 public:
  StunServer() : port_(free_udp_port()) {
    std::string port = std::to_string(port_);
    std::vector<std::string> args = {"turnserver", "-n", "--stun-only", "--listening-ip", "127.0.0.1",
                                     "--listening-port", port, "--no-tcp", "--no-tls", "--no-dtls", "--no-cli",
                                     "--no-rfc5780", "--relay-threads", "1", "--userdb", dir_.file("turndb"),
                                     "--pidfile", dir_.file("turnserver.pid"), "--log-file", dir_.file("turn.log"),
                                     "--simple-log", "--no-stdout-log"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "turnserver", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~StunServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 300; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      usleep(10 * 1000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  StunServer(const StunServer&) = delete;
  StunServer& operator=(const StunServer&) = delete;

  bool running() const { return pid_ > 0; }
  uint16_t port() const { return port_; }

 private:
  TempDir dir_;
  uint16_t port_;
  pid_t pid_ = -1;
};

}  // namespace lintel::testing
