// Reading helpers shared by the TCP TURN and relay peers (internal to the transports).
#pragma once

#include <errno.h>
#include <poll.h>
#include <stdint.h>

#include "viewer/net/async_socket.h"

namespace tcp_peer_io {

enum {
  READ_DONE = 0,    // the asked bytes are all in
  READ_AGAIN = 1,   // nothing more to read now: end the callback, the next one goes on
  READ_CLOSED = 2,  // orderly close by the server
  READ_ERROR = 3,   // read failure (errno set)
};

// Reads up to `want - *got` bytes into buf + *got. The relay socket blocks, so after the
// first read of a callback (`first`, which the readiness event covers) a further read is made
// only when the socket is readable right now.
inline int read_some(async_socket_t* sock, uint8_t* buf, int want, int* got, bool blocking, bool* first) {
  while (*got < want) {
    if (blocking && !*first) {
      struct pollfd pfd = {sock->fd, POLLIN, 0};
      if (poll(&pfd, 1, 0) <= 0) return READ_AGAIN;
    }
    *first = false;
    int n = async_socket_recv(sock, buf + *got, want - *got);
    if (n > 0) {
      *got += n;
      continue;
    }
    if (n == 0) return READ_CLOSED;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return READ_AGAIN;
    return READ_ERROR;
  }
  return READ_DONE;
}

inline int be16(const uint8_t* p) { return (p[0] << 8) | p[1]; }

}  // namespace tcp_peer_io
