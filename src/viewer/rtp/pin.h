// The media pin: the common head of every stage of a call's media graph. A pin accepts
// packets and hands them on to one next pin (`output_pin`). Concrete pins put a pin_t as the
// FIRST member of their own record and are handled through pin_t pointers; an operation a
// pin does not offer is left NULL.
//
// The write convention, binding on every pin: a return of 0 means the pin has taken the
// packet (queued it, passed it on, or released it itself); any other value means the pin
// refused it and the caller still holds the reference and releases it.
#pragma once

#include <stdint.h>

#include "viewer/utils/avpacket.h"

enum {
  PIN_STATE_RUNNING = 0,
  PIN_STATE_STOPPED = 1,
};

// Pin types (the type field). Transports and the audio recorder's output pin leave it at 0.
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

struct pin_t {
  // PIN_STATE_*; written by the controlling thread and read by worker threads without a lock:
  // use pin_get_state / pin_set_state / pin_is_stopped. A zero-filled pin starts out running.
  uint8_t state;
  int32_t type;  // PIN_TYPE_*
  // Accept one packet. The video play device is handed a decoded picture (AVFrame*) in the
  // packet's place and casts it back.
  int (*write)(pin_t* self, avpacket_t* packet);
  // Accept raw samples (the audio record stream only).
  int (*write_buf)(pin_t* self, const uint8_t* data, int len);
  // Free the pin and everything it owns.
  void (*destroy)(pin_t* self);
  int (*set_input)(pin_t* self, pin_t* input);
  // Set the pin that receives this pin's output.
  int (*set_output)(pin_t* self, pin_t* next);
  int (*start)(pin_t* self);
  // End work; sets the state to PIN_STATE_STOPPED.
  void (*stop)(pin_t* self);
  // Video play device only: called when the first frame of a call is rendered.
  void (*first_frame_hook)(pin_t* self);
  // Video play device only: save the next rendered frame.
  int (*snapshot)(pin_t* self, const char* path, int width, int height);
  // Video play stream only: live recording.
  void (*record_start)(pin_t* self, const char* path, int width, int height);
  void (*record_stop)(pin_t* self);
  // The next pin (the demuxer's audio pin; the demuxer keeps its video pin apart).
  pin_t* output_pin;
};

static inline uint8_t pin_get_state(const pin_t* pin) { return __atomic_load_n(&pin->state, __ATOMIC_ACQUIRE); }
static inline void pin_set_state(pin_t* pin, uint8_t state) { __atomic_store_n(&pin->state, state, __ATOMIC_RELEASE); }
static inline int pin_is_stopped(const pin_t* pin) { return pin_get_state(pin) != PIN_STATE_RUNNING; }
