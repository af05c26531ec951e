// The TCP relay peer: bounded connect, the 12-byte identification, interleaved RTP frames.
#include "viewer/transports/tcprelay_peer.h"

#include <arpa/inet.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "viewer/net/async_socket.h"
#include "viewer/rtp/rtp.h"
#include "viewer/transports/tcp_peer_io.h"
#include "viewer/utils/log.h"
#include "viewer/utils/ref_pool.h"

using namespace tcp_peer_io;

namespace {

constexpr int kPoolPackets = 410;
constexpr int kPacketRoom = 1500;
constexpr int kIdRepeats = 3;

struct tcprelay_dataconn_t {
  pin_t base;  // first; state is the stopped-or-failed flag
  relaypeer_callback_t cb;
  async_socket_t sock;
  struct sockaddr_in server;
  ref_pool_t pool;
  frame_reader_t reader;
  uint8_t magic_id[TCPRELAY_ID_SIZE];  // this peer's identification
  int reported;  // atomic: the error hook has been called
};

tcprelay_dataconn_t* as_peer(pin_t* pin) { return reinterpret_cast<tcprelay_dataconn_t*>(pin); }

void report_once(tcprelay_dataconn_t* peer, int code) {
  tcp_peer_io::report_once(&peer->reported, peer->cb.on_relay_error, &peer->base, code, peer->cb.user_data);
}

void report_error(tcprelay_dataconn_t* peer, int code) {
  if (pin_is_stopped(&peer->base)) return;
  report_once(peer, code);
  pin_set_state(&peer->base, PIN_STATE_STOPPED);
}

void read_failed(tcprelay_dataconn_t* peer, int r, const char* what) {
  if (r == READ_ERROR) ELOG_E("%s", what);
  if (r == READ_CLOSED) ELOG_W("relay peer disconnect");
  async_socket_detach(&peer->sock);
  report_error(peer, r == READ_CLOSED ? TCPRELAY_ERR_CLOSED : TCPRELAY_ERR_READ);
}

void connect_cb(async_socket_t* sock, int status) {
  tcprelay_dataconn_t* peer = static_cast<tcprelay_dataconn_t*>(sock->user_data);
  if (pin_is_stopped(&peer->base)) {
    ELOG_W("relay peer stopped, ignore the connection");
    return;
  }
  if (status != 0) {
    report_once(peer, status);
    return;
  }
  for (int i = 0; i < kIdRepeats; ++i) {
    usleep(1000);
    if (async_socket_send(sock, peer->magic_id, TCPRELAY_ID_SIZE) != TCPRELAY_ID_SIZE) {
      ELOG_E("send magic id failed\n");
      break;
    }
  }
  ELOG_I("relay peer connect to relay address success");
  if (peer->cb.on_relay_success) peer->cb.on_relay_success(&peer->base, peer->cb.user_data);
}

void data_read_failed(void* user, int r, const char* what) {
  read_failed(static_cast<tcprelay_dataconn_t*>(user), r, what);
}

// A header that does not start with "$" or announces more than 1500 bytes is dropped (its 4
// bytes only) and the next 4 bytes are taken as the next header.
bool header_ok(void*, const uint8_t* header, int size) {
  if (size > TCPRELAY_MAX_FRAME || header[0] != RTP_INTERLEAVED_MAGIC) {
    ELOG_W("invalid frame header %02x %02x, len %d", header[0], header[1], size);
    return false;
  }
  return true;
}

const frame_peer_t kFramePeer = {true, "relay", header_ok, data_read_failed};

void on_read_data(async_socket_t* sock) {
  tcprelay_dataconn_t* peer = static_cast<tcprelay_dataconn_t*>(sock->user_data);
  read_frames(sock, &peer->base, &peer->pool, peer->server, &peer->reader, kFramePeer, peer);
}

// The first readable callback: the header of the first frame.
void on_read_opening(async_socket_t* sock) {
  tcprelay_dataconn_t* peer = static_cast<tcprelay_dataconn_t*>(sock->user_data);
  if (pin_is_stopped(&peer->base)) {
    ELOG_W("relay peer stopped, ignore ctr connection data");
    async_socket_detach(sock);
    return;
  }
  bool first = true;
  int r = read_some(sock, peer->reader.header, RTP_INTERLEAVED_HEADER_SIZE, &peer->reader.header_got, true, &first);
  if (r == READ_AGAIN) {
    if (peer->reader.header_got > 0) ELOG_D("relay peer frame header %d of 4 bytes", peer->reader.header_got);
    return;
  }
  if (r != READ_DONE) return read_failed(peer, r, "async_socket_recv header failed\n");
  // The media reader takes these 4 bytes as the first frame's header.
  peer->reader.header_got = RTP_INTERLEAVED_HEADER_SIZE;
  sock->cb.read_cb = on_read_data;
  on_read_data(sock);
}

}  // namespace

int tcprelay_peer_create(pin_t** out, const relaypeer_callback_t* cb, const char* relay_ip, int relay_port,
                         const char* relay_sid) {
  bool ok = ENGINE_ASSERT(out != NULL);
  ok = ENGINE_ASSERT(cb != NULL) && ok;
  ok = ENGINE_ASSERT(cb == NULL || cb->on_relay_success != NULL) && ok;
  ok = ENGINE_ASSERT(cb == NULL || cb->on_relay_error != NULL) && ok;
  ok = ENGINE_ASSERT(relay_ip != NULL) && ok;
  ok = ENGINE_ASSERT(relay_port != 0) && ok;
  if (!ok) return -1;
  *out = nullptr;
  ELOG_I("relay peer relay ip %s relay port %d relay sid %s", relay_ip, relay_port, relay_sid ? relay_sid : "");
  tcprelay_dataconn_t* peer = static_cast<tcprelay_dataconn_t*>(calloc(1, sizeof(tcprelay_dataconn_t)));
  if (!peer) {
    ELOG_E("malloc relay client failed, no memory");
    return TCPRELAY_ERR_NOMEM;
  }
  // The first six characters of the session id (fewer leave zeros), then "client".
  if (relay_sid) memcpy(peer->magic_id, relay_sid, strnlen(relay_sid, 6));
  memcpy(peer->magic_id + 6, "client", 6);
  ELOG_I("magic_id:%.12s\n", reinterpret_cast<const char*>(peer->magic_id));
  peer->base.type = PIN_TYPE_NONE;
  peer->base.write = tcprelay_peer_write;
  peer->base.set_output = set_output;
  peer->base.start = start;
  peer->base.stop = tcprelay_peer_stop;
  peer->base.destroy = tcprelay_peer_destroy;
  peer->cb = *cb;
  set_server(&peer->server, relay_ip, relay_port);
  if (ref_pool_create(&peer->pool, (int)AVPACKET_SIZE(kPacketRoom), kPoolPackets) != 0) {
    ELOG_E("create pool failed\n");
    free(peer);
    return TCPRELAY_ERR_POOL;
  }
  async_socket_callback_t scb = {};
  scb.connect_cb = connect_cb;
  scb.read_cb = on_read_opening;
  if (async_socket_init(&peer->sock, AF_INET, ASYNC_SOCK_STREAM, &scb, peer) != 0)
    ELOG_E("create relay socket failed");  // launch then reports the failed connect
  *out = &peer->base;
  return 0;
}

int tcprelay_peer_launch(pin_t* pin) {
  if (!ENGINE_ASSERT(pin != NULL)) return TCPRELAY_ERR_CONNECT;
  tcprelay_dataconn_t* peer = as_peer(pin);
  char ip[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, &peer->server.sin_addr, ip, sizeof ip);
  ELOG_I(" relaypeer---->connect:<IP>%s<Port>%d\n", ip, ntohs(peer->server.sin_port));
  if (peer->server.sin_addr.s_addr == INADDR_NONE) {
    ELOG_E("relay peer connect failed");
    return TCPRELAY_ERR_CONNECT;
  }
  // Started here, finished on the I/O queue (or its time-out on the timer thread): the caller
  // (the call set-up on the main thread) never waits for the relay to answer.
  time_val_t timeout = {TCPRELAY_CONNECT_TIMEOUT_MS / 1000, TCPRELAY_CONNECT_TIMEOUT_MS % 1000};
  int r = async_socket_connect_writable(&peer->sock, reinterpret_cast<const struct sockaddr*>(&peer->server),
                                        sizeof peer->server, &timeout);
  if (r != 0) {
    ELOG_E("relay peer connect failed: %d", r);
    return TCPRELAY_ERR_CONNECT;
  }
  return 0;
}

const uint8_t* tcprelay_peer_magic_id(pin_t* pin) { return as_peer(pin)->magic_id; }

int tcprelay_peer_write(pin_t* pin, avpacket_t* packet) {
  tcprelay_dataconn_t* peer = as_peer(pin);
  if (!send_frame(&peer->sock, packet)) {
    ELOG_E("relay client send data failed");
    return -1;
  }
  return 0;
}

void tcprelay_peer_stop(pin_t* pin) {
  if (!pin) return;
  ELOG_I("relay peer, stop entry");
  pin_set_state(pin, PIN_STATE_STOPPED);
  async_socket_fini(&as_peer(pin)->sock);
  ELOG_I("relay peer, stop success");
}

void tcprelay_peer_destroy(pin_t* pin) {
  if (!pin) {
    ELOG_E("relay peer is null");
    return;
  }
  tcprelay_dataconn_t* peer = as_peer(pin);
  pin_set_state(pin, PIN_STATE_STOPPED);
  async_socket_fini(&peer->sock);
  if (peer->reader.packet) ref_pool_free(peer->reader.packet);
  peer->reader.packet = nullptr;
  ref_pool_destroy(&peer->pool);
  free(peer);
}
