// The packet record of the engine's media path. Every packet is a pool packet (ref_pool.h):
// whoever drops the last reference returns it to its pool.
#pragma once

#include <netinet/in.h>
#include <stddef.h>
#include <stdint.h>

enum {
  AVPACKET_KIND_AUDIO = 1,
  AVPACKET_KIND_VIDEO = 2,
  AVPACKET_KIND_CONTROL = 3,  // RTP keep-alive
  AVPACKET_KIND_STOP = 4,     // tells a consumer thread to end
};

typedef struct avpacket_t {
  int32_t kind;             // AVPACKET_KIND_*
  int64_t seq;              // RTP sequence number; extended by the sequence-ordered queue
  int32_t marker;           // RTP marker bit
  int32_t offset;           // index in buf where the current payload starts
  struct sockaddr_in from;  // sender of a received datagram
  int32_t len;              // payload bytes from offset
  uint8_t buf[];            // up to the pool's data capacity
} avpacket_t;

// Pool packet size (for ref_pool_create) of packets with `data_bytes` of room in buf.
#define AVPACKET_SIZE(data_bytes) (sizeof(avpacket_t) + (size_t)(data_bytes))
// Room in buf of a packet of a pool created with `packet_size`.
#define AVPACKET_ROOM(packet_size) ((size_t)(packet_size) - sizeof(avpacket_t))
