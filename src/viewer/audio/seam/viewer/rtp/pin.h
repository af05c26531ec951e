// Stand-in (see ../../README.md): the media pin head, as the audio pins use it.
#pragma once

#include <stdint.h>

#include "viewer/utils/avpacket.h"

// Running is 0, so a pin allocated with calloc accepts data without any call to start.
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

// A concrete pin places this record first and casts the pointer back to its own type. Operations
// it lacks stay NULL in zeroed memory, so a caller has to test them, as rtp_demuxer_write does
// with write.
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

// The acquire load pairs with the release store below: a thread that sees a new state also sees
// what was written before it.
static inline uint8_t pin_get_state(const pin_t* pin) { return __atomic_load_n(&pin->state, __ATOMIC_ACQUIRE); }
static inline void pin_set_state(pin_t* pin, uint8_t state) { __atomic_store_n(&pin->state, state, __ATOMIC_RELEASE); }
static inline int pin_is_stopped(const pin_t* pin) { return pin_get_state(pin) != PIN_STATE_RUNNING; }
