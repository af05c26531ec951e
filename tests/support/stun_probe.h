// Waiting for a STUN server on 127.0.0.1 to answer (coturn needs a moment to start).
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "support/stun_server.h"
#include "viewer/stun/stun.h"

namespace lintel::testing {

// Sends binding requests to the server until it answers (about 10 s at the most).
inline bool waitForStunServer(uint16_t port) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to = loopback(port);
  StunMessage req;
  stun_init_message(&req, STUN_METHOD_BINDING, nullptr, 0);
  char out[64];
  unsigned int len = stunEncodeMessage(&req, out, sizeof out, nullptr);
  bool answered = false;
  for (int i = 0; i < 100 && !answered; ++i) {
    sendto(fd, out, len, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    pollfd p{fd, POLLIN, 0};
    answered = poll(&p, 1, 100) == 1;
  }
  close(fd);
  return answered;
}

}  // namespace lintel::testing
