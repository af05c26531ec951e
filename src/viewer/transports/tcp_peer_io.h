// Pieces shared by the TCP TURN and relay peers (internal to the transports): reading,
// the interleaved-frame reader, sending, error reporting and the pin table entries.
#pragma once

#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdint.h>

#include "viewer/net/async_socket.h"
#include "viewer/rtp/pin.h"
#include "viewer/rtp/rtp.h"
#include "viewer/utils/ref_pool.h"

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

// Calls the error hook, the first time only (`reported` is read and set atomically).
inline void report_once(int* reported, void (*hook)(pin_t*, int, void*), pin_t* pin, int code, void* user_data) {
  if (__atomic_exchange_n(reported, 1, __ATOMIC_ACQ_REL) == 0 && hook) hook(pin, code, user_data);
}

// The server's address; INADDR_NONE when `ip` is not a dotted IPv4 address. `port` in host order.
void set_server(struct sockaddr_in* server, const char* ip, int port);

// Sends one interleaved frame (header and RTP, as the muxer built it) and frees the packet;
// false, with the packet kept, when the send falls short.
bool send_frame(async_socket_t* sock, avpacket_t* packet);

// Pin table entries.
int set_output(pin_t* pin, pin_t* next);
int start(pin_t* pin);

// The state of the interleaved-frame reader.
struct frame_reader_t {
  uint8_t header[RTP_INTERLEAVED_HEADER_SIZE];
  int header_got;
  int rtp_size;  // length of the frame being read, 0 when none
  avpacket_t* packet;
};

// What differs between the peers around the frame reader.
struct frame_peer_t {
  bool blocking;                 // see read_some
  const char* name;              // "relay" or "turn", in the log texts
  // A whole header announcing `size` bytes: true to read the frame; false when the peer has
  // dealt with it (dropped it or given the connection up) and the callback ends.
  bool (*header_ok)(void* peer, const uint8_t* header, int size);
  // A read that ended with READ_CLOSED or READ_ERROR (`what` is the error's log text).
  void (*failed)(void* peer, int r, const char* what);
};

// Reads the frames that are in on `sock` and writes each packet (header stripped, from
// `server`) into the peer's output pin; returns when nothing more is in now, or on failure.
void read_frames(async_socket_t* sock, pin_t* base, ref_pool_t* pool, const struct sockaddr_in& server,
                 frame_reader_t* reader, const frame_peer_t& peer, void* user);

}  // namespace tcp_peer_io
