// The media pin and RTP helpers as the video pins use them. They come from the engine's rtp
// library; until that library is part of the build, a copy of the pin head and a minimal RTP
// sender stand in here with the same layout and names.
#pragma once

#if __has_include("viewer/rtp/pin.h") && __has_include("viewer/rtp/rtp.h")
#include "viewer/rtp/pin.h"
#include "viewer/rtp/rtp.h"
#define VIDEO_HAVE_RTP_LIBRARY 1
#else
#define VIDEO_HAVE_RTP_LIBRARY 0
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "viewer/utils/avpacket.h"

// Running is zero, so a zero-filled pin already reads as running before any start.
enum {
  PIN_STATE_RUNNING = 0,
  PIN_STATE_STOPPED = 1,
};

enum {
  PIN_TYPE_NONE = 0,
  PIN_TYPE_AUDIO_RECORD_DEVICE = 1,
  PIN_TYPE_AUDIO_PLAY_DEVICE = 2,
  PIN_TYPE_AUDIO_RECORD_STREAM = 3,
  PIN_TYPE_AUDIO_PLAY_STREAM = 4,
  PIN_TYPE_VIDEO_RECORD_DEVICE = 5,
  PIN_TYPE_VIDEO_PLAY_DEVICE = 6,
  PIN_TYPE_VIDEO_RECORD_STREAM = 7,
  PIN_TYPE_VIDEO_PLAY_STREAM = 8,
  PIN_TYPE_RTP_MUXER = 9,
  PIN_TYPE_RTP_DEMUXER = 10,
};

typedef struct pin_t pin_t;

// Common head of a pin: callers hold a pin_t* and dispatch through the slots. A slot that a pin
// does not fill stays null, as write_buf does in the play device, so it must be checked before a
// call.
struct pin_t {
  uint8_t state;
  int32_t type;
  int (*write)(pin_t* self, avpacket_t* packet);
  int (*write_buf)(pin_t* self, const uint8_t* data, int len);
  void (*destroy)(pin_t* self);
  int (*set_input)(pin_t* self, pin_t* input);
  int (*set_output)(pin_t* self, pin_t* next);
  int (*start)(pin_t* self);
  void (*stop)(pin_t* self);
  void (*first_frame_hook)(pin_t* self);
  int (*snapshot)(pin_t* self, const char* path, int width, int height);
  void (*record_start)(pin_t* self, const char* path, int width, int height);
  void (*record_stop)(pin_t* self);
  pin_t* output_pin;
};

// Acquire pairs with the release store in pin_set_state: a thread that sees the new state also
// sees what was written before it.
static inline uint8_t pin_get_state(const pin_t* pin) { return __atomic_load_n(&pin->state, __ATOMIC_ACQUIRE); }
static inline void pin_set_state(pin_t* pin, uint8_t state) { __atomic_store_n(&pin->state, state, __ATOMIC_RELEASE); }
static inline int pin_is_stopped(const pin_t* pin) { return pin_get_state(pin) != PIN_STATE_RUNNING; }

#define RTP_HEADER_SIZE 12
#define RTP_INTERLEAVED_HEADER_SIZE 4
#define RTP_MAX_PACKET 1500
// 4 + 12 = 16: a payload built at this offset leaves room for both headers, which
// rtp_packet_finish fills in afterwards.
#define RTP_PAYLOAD_OFFSET (RTP_INTERLEAVED_HEADER_SIZE + RTP_HEADER_SIZE)
#define PAYLOAD_TYPE_H264 98

typedef struct rtp_session_t {
  uint8_t header[RTP_HEADER_SIZE];
  int payload_type;
  uint16_t seq;
} rtp_session_t;

static inline int Osrtp_session_init(rtp_session_t* s, int payload_type, uint32_t ssrc) {
  if (ssrc == 0 || ssrc == 0xFFFFFFFFu) ssrc = (uint32_t)random();
  memset(s, 0, sizeof *s);
  s->header[0] = 0x80;
  s->header[1] = (uint8_t)(payload_type & 0x7F);
  s->header[8] = (uint8_t)(ssrc >> 24);
  s->header[9] = (uint8_t)(ssrc >> 16);
  s->header[10] = (uint8_t)(ssrc >> 8);
  s->header[11] = (uint8_t)ssrc;
  s->payload_type = payload_type;
  return 0;
}

// Completes a packet whose payload already lies at RTP_PAYLOAD_OFFSET. The timestamp, header bytes
// 4 to 7, goes out as it stands in s->header. A payload of 1300 gives rtp_len 1312 (0x0520), hence
// length bytes 0x05 and 0x20.
static inline int rtp_packet_finish(rtp_session_t* s, avpacket_t* packet, int kind, int payload_type, int marker,
                                    int payload_len) {
  int rtp_len = RTP_HEADER_SIZE + payload_len;
  // Checked before the sequence number moves, so a refused packet leaves no gap. The largest
  // payload is 1500 - 12 = 1488.
  if (payload_len < 0 || rtp_len > RTP_MAX_PACKET) return -1;
  s->seq = (uint16_t)(s->seq + 1);
  s->header[1] = (uint8_t)((marker ? 0x80 : 0) | (payload_type & 0x7F));
  s->header[2] = (uint8_t)(s->seq >> 8);
  s->header[3] = (uint8_t)s->seq;
  packet->buf[0] = 0x24;
  packet->buf[1] = 0;
  packet->buf[2] = (uint8_t)(rtp_len >> 8);
  packet->buf[3] = (uint8_t)rtp_len;
  memcpy(packet->buf + RTP_INTERLEAVED_HEADER_SIZE, s->header, RTP_HEADER_SIZE);
  packet->kind = kind;
  // The packet is described without its interleaved prefix, which still lies in the four bytes
  // before offset.
  packet->offset = RTP_INTERLEAVED_HEADER_SIZE;
  packet->len = rtp_len;
  return 0;
}
#endif
