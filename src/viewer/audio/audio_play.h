// Audio playback of a call: the audio play stream (pin type 4) orders the GSM payloads that
// the demuxer writes into it and feeds them from its play loop, one 200 ms buffer per period
// on absolute monotonic deadlines, into the audio play device: a ring of 16 buffers over the
// audio device layer's output queue (the track). When nothing has arrived, or while paused,
// the loop plays silence, so the output never starves.
#pragma once

#include <stdint.h>

#include "viewer/audio/audio_codec.h"
#include "viewer/rtp/pin.h"

#define AUDIO_TRACK_BUFFERS 16
#define AUDIO_PLAY_QUEUE_SIZE 150
#define AUDIO_PLAY_START_RESERVE 3

// The audio parameters of a call (8000, 0, 1, 1600, 0 or 3, GSM).
typedef struct audio_codec_param_t {
  int sample_rate;
  int param2;  // passed to the devices, which ignore it
  int channels;
  int samples_per_buffer;
  int param5;  // stored, not used
  av_codec_id codec_id;
} audio_codec_param_t;

// The stream description of the track and of the capture queue.
typedef struct audio_stream_description_t {
  double sample_rate;
  uint32_t format_flags;  // 36: signed integer, non-interleaved
  uint32_t bytes_per_packet;
  uint32_t frames_per_packet;
  uint32_t bytes_per_frame;
  uint32_t channels;
  uint32_t bits_per_channel;
} audio_stream_description_t;
void audio_stream_description_fill(audio_stream_description_t* desc, int sample_rate, int channels);

// The audio play device and, behind it, the track.
typedef struct play_pin_t play_pin_t;
struct play_pin_t {
  int type;  // PIN_TYPE_AUDIO_PLAY_DEVICE for the device
  void (*destroy)(play_pin_t* pin);
  int (*start)(play_pin_t* pin);
  void (*stop)(play_pin_t* pin);
  // The buffer at the write position and its size; *buf NULL when it is still busy. 0.
  int (*getplaybuf)(play_pin_t* pin, uint8_t** buf, int* len);
  // Plays `len` bytes of the buffer last given out and moves to the next one. 0.
  int (*post)(play_pin_t* pin, int len);
  void* priv;
};

// The track: 16 buffers over an output queue; the output side clears each buffer's busy flag
// once it has been played.
int ios_track_create(play_pin_t** out, int sample_rate, int ignored, int channels, int samples_per_buffer);
int ios_track_start(play_pin_t* track);
void ios_track_stop(play_pin_t* track);
void ios_track_destroy(play_pin_t* track);
int ios_track_getplaybuf(play_pin_t* track, uint8_t** buf, int* len);
int ios_track_post(play_pin_t* track, int len);
// Buffers currently busy (for tests and diagnostics).
int ios_track_busy_count(play_pin_t* track);

// The audio play device (type 2): forwards to its track.
int audioplay_device_create(play_pin_t** out, int sample_rate, int param2, int channels, int samples_per_buffer);

// 0 with a new stream on a new play device, or -1 ("Invalied parameter").
int audioplay_stream_create2(pin_t** out, const audio_codec_param_t* params, int paused);
// The same on a play device of the caller's (owned by the stream from then on; NULL: a
// stream that refuses to start).
int audioplay_stream_create_on_device(pin_t** out, const audio_codec_param_t* params, int paused,
                                      play_pin_t* device);
void audioplay_stream_pause(pin_t* stream);
void audioplay_stream_resume(pin_t* stream);
// Packets waiting in the stream's queue.
int audioplay_stream_queued(pin_t* stream);

// The stream's operations, also callable directly.
int audioplay_stream_write(pin_t* stream, avpacket_t* packet);
int audioplay_stream_setoutput(pin_t* stream, pin_t* output);
int audioplay_stream_start(pin_t* stream);
void audioplay_stream_stop(pin_t* stream);
void audioplay_stream_destroy(pin_t* stream);
