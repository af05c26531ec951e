// The TCP TURN peer: connect, the server's opening STUN indication, interleaved RTP frames.
#include "viewer/transports/tcpturn_peer.h"

#include <arpa/inet.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "viewer/net/async_socket.h"
#include "viewer/rtp/rtp.h"
#include "viewer/stun/stun.h"
#include "viewer/transports/tcp_peer_io.h"
#include "viewer/utils/log.h"
#include "viewer/utils/ref_pool.h"

using namespace tcp_peer_io;

namespace {

constexpr int kPoolPackets = 410;
constexpr int kPacketRoom = 1500;
constexpr int kChannelIdMax = 16;

struct tcpturn_dataconn_t {
  pin_t base;  // first; state is the stopped-or-failed flag
  turnpeer_callback_t cb;
  async_socket_t sock;
  struct sockaddr_in server;
  ref_pool_t pool;
  // media reader
  frame_reader_t reader;
  // opening reader
  avpacket_t* stun_packet;
  int stun_got;
  int stun_len;  // whole message, 0 until its header is in
  char channel_id[kChannelIdMax + 1];
  int reported;  // atomic: the error hook has been called
};

tcpturn_dataconn_t* as_peer(pin_t* pin) { return reinterpret_cast<tcpturn_dataconn_t*>(pin); }

void release(avpacket_t** packet) {
  if (*packet) ref_pool_free(*packet);
  *packet = nullptr;
}

// Reports a failure once and marks the peer stopped.
void report_error(tcpturn_dataconn_t* peer, int code) {
  if (pin_is_stopped(&peer->base)) return;
  report_once(&peer->reported, peer->cb.on_error, &peer->base, code, peer->cb.user_data);
  pin_set_state(&peer->base, PIN_STATE_STOPPED);
}

// Drops the connection after the server broke the framing: nothing after it can be trusted.
void close_connection(tcpturn_dataconn_t* peer, int code) {
  async_socket_detach(&peer->sock);
  if (peer->sock.fd > 0) shutdown(peer->sock.fd, SHUT_RDWR);
  report_error(peer, code);
}

void on_read_data(async_socket_t* sock);

void connect_cb(async_socket_t* sock, int status) {
  tcpturn_dataconn_t* peer = static_cast<tcpturn_dataconn_t*>(sock->user_data);
  if (pin_is_stopped(&peer->base)) {
    ELOG_W("turn peer stopped, ignore the connection");
    return;
  }
  if (status != 0) {
    // The socket layer's status goes to the hook as it is; the peer is not marked stopped,
    // but no later read failure is reported again.
    report_once(&peer->reported, peer->cb.on_error, &peer->base, status, peer->cb.user_data);
    return;
  }
  ELOG_I("turn peer connect to relay address success");
}

// The opening: one STUN indication with USERNAME, sent by the server.
void on_read_response(async_socket_t* sock) {
  tcpturn_dataconn_t* peer = static_cast<tcpturn_dataconn_t*>(sock->user_data);
  if (pin_is_stopped(&peer->base) || __atomic_load_n(&peer->reported, __ATOMIC_ACQUIRE)) {
    ELOG_W("turn peer stopped, ignore ctr connection data");
    async_socket_detach(sock);
    return;
  }
  if (!peer->stun_packet) {
    peer->stun_packet = static_cast<avpacket_t*>(ref_pool_alloc(&peer->pool, 1));
    if (!peer->stun_packet) {
      ELOG_E("alloc stun packet failed");
      usleep(1000);
      return;
    }
    peer->stun_got = 0;
    peer->stun_len = 0;
  }
  uint8_t* buf = peer->stun_packet->buf;
  bool first = true;
  int r = READ_DONE;
  if (peer->stun_len == 0) {
    r = read_some(sock, buf, 4, &peer->stun_got, false, &first);
    if (r == READ_DONE) {
      int len = be16(buf + 2) + STUN_HEADER_SIZE;
      if (!ENGINE_ASSERT_AS(len < TCPTURN_MAX_STUN, "client->stun_len < 1024")) {
        release(&peer->stun_packet);
        close_connection(peer, TCPTURN_ERR_BAD_OPENING);
        return;
      }
      peer->stun_len = len;
      ELOG_I("turn peer stun packet len: %d\n", len);
    } else if (r == READ_ERROR) {
      ELOG_E("turn client recv stun header failed\n");
    }
  }
  if (r == READ_DONE) {
    r = read_some(sock, buf, peer->stun_len, &peer->stun_got, false, &first);
    if (r == READ_ERROR) ELOG_E("turn client recv stun content failed\n");
  }
  if (r == READ_AGAIN) return;
  if (r == READ_ERROR || r == READ_CLOSED) {
    if (r == READ_CLOSED) ELOG_W("turn peer disconnect");
    async_socket_detach(sock);
    release(&peer->stun_packet);
    report_error(peer, r == READ_CLOSED ? TCPTURN_ERR_CLOSED : TCPTURN_ERR_READ_OPENING);
    return;
  }

  StunMessage msg;
  bool_t parsed = stun_parse_message(reinterpret_cast<const char*>(buf), (unsigned)peer->stun_len, &msg);
  release(&peer->stun_packet);
  if (!parsed) {
    ELOG_E("ice: Received invalid STUN packet\n");
    async_socket_detach(sock);
    report_error(peer, TCPTURN_ERR_BAD_OPENING);
    return;
  }
  sock->cb.read_cb = on_read_data;
  if (stun_type_class(msg.msgType) == STUN_CLASS_INDICATION && msg.hasUsername) {
    size_t n = strnlen(msg.username.value, sizeof msg.username.value);
    if (n > kChannelIdMax) n = kChannelIdMax;
    memcpy(peer->channel_id, msg.username.value, n);
    peer->channel_id[n] = 0;
    ELOG_I("tcpturn channel id: %s\n", peer->channel_id);
    if (peer->cb.on_success) peer->cb.on_success(&peer->base, peer->cb.user_data);
  } else {
    ELOG_E("[outgoing client] invalid stun message\n");
    async_socket_detach(sock);
    report_error(peer, TCPTURN_ERR_BAD_OPENING);
  }
}

void data_read_failed(void* user, int r, const char* what) {
  tcpturn_dataconn_t* peer = static_cast<tcpturn_dataconn_t*>(user);
  if (r == READ_ERROR) ELOG_E("%s", what);
  if (r == READ_CLOSED) ELOG_W("turn peer disconnect");
  async_socket_detach(&peer->sock);
  report_error(peer, r == READ_CLOSED ? TCPTURN_ERR_CLOSED : TCPTURN_ERR_READ_DATA);
}

// The "$" and the channel are not checked.
bool header_ok(void* user, const uint8_t*, int size) {
  if (!ENGINE_ASSERT_AS(size <= TCPTURN_MAX_FRAME, "client->rtp_size<1500")) {
    // Nothing marks where the next frame starts: give the connection up.
    close_connection(static_cast<tcpturn_dataconn_t*>(user), TCPTURN_ERR_READ_DATA);
    return false;
  }
  return true;
}

const frame_peer_t kFramePeer = {false, "turn", header_ok, data_read_failed};

// Interleaved frames after the opening.
void on_read_data(async_socket_t* sock) {
  tcpturn_dataconn_t* peer = static_cast<tcpturn_dataconn_t*>(sock->user_data);
  read_frames(sock, &peer->base, &peer->pool, peer->server, &peer->reader, kFramePeer, peer);
}

}  // namespace

int tcpturn_peer_create(pin_t** out, const turnpeer_callback_t* cb, const char* relay_ip, int relay_port) {
  bool ok = ENGINE_ASSERT(out != NULL);
  ok = ENGINE_ASSERT(cb != NULL) && ok;
  ok = ENGINE_ASSERT(cb == NULL || cb->on_success != NULL) && ok;
  ok = ENGINE_ASSERT(cb == NULL || cb->on_error != NULL) && ok;
  ok = ENGINE_ASSERT(relay_ip != NULL) && ok;
  ok = ENGINE_ASSERT(relay_port != 0) && ok;
  if (!ok) return -1;
  *out = nullptr;
  tcpturn_dataconn_t* peer = static_cast<tcpturn_dataconn_t*>(calloc(1, sizeof(tcpturn_dataconn_t)));
  if (!peer) {
    ELOG_E("malloc turn client failed, no memory");
    return TCPTURN_ERR_NOMEM;
  }
  peer->base.type = PIN_TYPE_NONE;
  peer->base.write = tcpturn_peer_write;
  peer->base.set_output = set_output;
  peer->base.start = start;
  peer->base.stop = tcpturn_peer_stop;
  peer->base.destroy = tcpturn_peer_destroy;
  peer->cb = *cb;
  set_server(&peer->server, relay_ip, relay_port);
  if (ref_pool_create(&peer->pool, (int)AVPACKET_SIZE(kPacketRoom), kPoolPackets) != 0) {
    ELOG_E("create pool failed\n");
    free(peer);
    return TCPTURN_ERR_POOL;
  }
  async_socket_callback_t scb = {};
  scb.connect_cb = connect_cb;
  scb.read_cb = on_read_response;
  if (async_socket_init(&peer->sock, AF_INET, ASYNC_SOCK_STREAM, &scb, peer) != 0) {
    // The socket is made again by nothing: launch reports the failed connect.
    ELOG_E("create turn socket failed");
  }
  *out = &peer->base;
  return 0;
}

int tcpturn_peer_launch(pin_t* pin) {
  if (!ENGINE_ASSERT(pin != NULL)) return TCPTURN_ERR_CONNECT;
  tcpturn_dataconn_t* peer = as_peer(pin);
  if (peer->server.sin_addr.s_addr == INADDR_NONE) {
    ELOG_E("turn peer connect failed");
    return TCPTURN_ERR_CONNECT;
  }
  int r = async_socket_connect(&peer->sock, reinterpret_cast<const struct sockaddr*>(&peer->server),
                               sizeof peer->server, nullptr);
  if (r != 0) {
    ELOG_E("turn peer connect failed");
    return TCPTURN_ERR_CONNECT;
  }
  return 0;
}

const char* tcpturn_peer_channel_id(pin_t* pin) { return pin ? as_peer(pin)->channel_id : ""; }

int tcpturn_peer_write(pin_t* pin, avpacket_t* packet) {
  tcpturn_dataconn_t* peer = as_peer(pin);
  if (!send_frame(&peer->sock, packet)) {
    ELOG_E("turn client send data failed");
    return -1;
  }
  return 0;
}

void tcpturn_peer_stop(pin_t* pin) {
  if (!pin) return;
  tcpturn_dataconn_t* peer = as_peer(pin);
  ELOG_I("turn peer, stop entry");
  pin_set_state(pin, PIN_STATE_STOPPED);
  async_socket_fini(&peer->sock);
  ELOG_I("turn peer, destroy success");
}

void tcpturn_peer_destroy(pin_t* pin) {
  if (!pin) {
    ELOG_E("turn peer is null");
    return;
  }
  tcpturn_dataconn_t* peer = as_peer(pin);
  pin_set_state(pin, PIN_STATE_STOPPED);
  async_socket_fini(&peer->sock);
  release(&peer->reader.packet);
  release(&peer->stun_packet);
  ref_pool_destroy(&peer->pool);
  free(peer);
}
