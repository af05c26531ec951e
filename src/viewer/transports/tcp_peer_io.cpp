// Pieces shared by the TCP TURN and relay peers.
#include "viewer/transports/tcp_peer_io.h"

#include <arpa/inet.h>
#include <unistd.h>

#include "viewer/utils/log.h"

namespace tcp_peer_io {

namespace {

// A packet of the pool for the next frame; null (after a short pause) when the pool is empty.
avpacket_t* new_frame_packet(ref_pool_t* pool, const struct sockaddr_in& server) {
  avpacket_t* packet = static_cast<avpacket_t*>(ref_pool_alloc(pool, 1));
  if (!packet) {
    ELOG_W("no enough buffer");
    usleep(1000);
    return nullptr;
  }
  packet->kind = 0;
  packet->offset = 0;
  packet->len = 0;
  packet->seq = 0;
  packet->marker = 0;
  packet->from = server;
  return packet;
}

void deliver(pin_t* base, avpacket_t* packet) {
  pin_t* out = __atomic_load_n(&base->output_pin, __ATOMIC_ACQUIRE);
  if (!out || !out->write) {
    ELOG_W("no output pin, discard the packet");
    ref_pool_free(packet);
  } else if (out->write(out, packet) != 0) {
    ELOG_W("write packet failed \n");
    ref_pool_free(packet);
  }
}

}  // namespace

void set_server(struct sockaddr_in* server, const char* ip, int port) {
  server->sin_family = AF_INET;
  server->sin_port = htons((uint16_t)port);
  if (inet_pton(AF_INET, ip, &server->sin_addr) != 1) server->sin_addr.s_addr = INADDR_NONE;
}

bool send_frame(async_socket_t* sock, avpacket_t* packet) {
  int total = packet->len + RTP_INTERLEAVED_HEADER_SIZE;
  if (async_socket_send(sock, packet->buf, total) != total) return false;
  ref_pool_free(packet);
  return true;
}

int set_output(pin_t* pin, pin_t* next) {
  __atomic_store_n(&pin->output_pin, next, __ATOMIC_RELEASE);
  return 0;
}

int start(pin_t* pin) {
  pin_set_state(pin, PIN_STATE_RUNNING);
  return 0;
}

void read_frames(async_socket_t* sock, pin_t* base, ref_pool_t* pool, const struct sockaddr_in& server,
                 frame_reader_t* reader, const frame_peer_t& peer, void* user) {
  bool first = true;
  for (;;) {
    if (pin_is_stopped(base)) {
      ELOG_W("%s peer stopped, nignore net data", peer.name);
      async_socket_detach(sock);
      return;
    }
    int r;
    if (reader->rtp_size == 0) {
      r = read_some(sock, reader->header, RTP_INTERLEAVED_HEADER_SIZE, &reader->header_got, peer.blocking, &first);
      if (r == READ_AGAIN) {
        if (reader->header_got > 0) ELOG_D("%s peer frame header %d of 4 bytes", peer.name, reader->header_got);
        return;
      }
      if (r != READ_DONE) return peer.failed(user, r, "async_socket_recv header failed\n");
      reader->header_got = 0;
      int size = be16(reader->header + 2);
      if (!peer.header_ok(user, reader->header, size)) return;
      reader->rtp_size = size;
      if (size == 0) continue;  // an empty frame carries nothing
    }
    if (!reader->packet) {
      reader->packet = new_frame_packet(pool, server);
      if (!reader->packet) return;
    }
    r = read_some(sock, reader->packet->buf, reader->rtp_size, &reader->packet->len, peer.blocking, &first);
    if (r == READ_AGAIN) return;
    if (r != READ_DONE) return peer.failed(user, r, "async_socket_recv content failed\n");
    avpacket_t* p = reader->packet;
    reader->packet = nullptr;
    reader->rtp_size = 0;
    deliver(base, p);
  }
}

}  // namespace tcp_peer_io
