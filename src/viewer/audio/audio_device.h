// The audio device layer under the engine's capture queue and play track: an input queue that
// hands filled buffers of 16-bit PCM to a callback on its own thread, and an output queue that
// plays enqueued buffers in order and reports each one back when it has been played.
//
// Backends, chosen process-wide with audio_device_configure():
// - PortAudio (the default; it reaches ALSA and PulseAudio). When no device can be opened the
//   queue falls back to the null backend with one log line, so a call goes on without sound.
// - null: capture delivers nothing; playback discards each buffer at the pace of the audio.
// - file: capture reads a WAV (16-bit PCM) or raw s16le file, one buffer per buffer duration,
//   and delivers nothing more after its end; playback writes raw s16le to a file at the pace
//   of the audio.
//
// The null and file backends keep time with the audio clock below (the monotonic clock with
// absolute sleeps), which tests may replace to run faster than real time.
#pragma once

#include <stdint.h>
#include <time.h>

// ---- audio clock ----------------------------------------------------------------------

typedef struct audio_clock_t {
  // The current time (monotonic).
  void (*now)(void* user, struct timespec* out);
  // Sleeps until the absolute `deadline`. A clock that can be woken also returns once
  // `*cancel` (read atomically; may be NULL) becomes non-zero.
  void (*sleep_until)(void* user, const struct timespec* deadline, const int* cancel);
  void* user;
} audio_clock_t;

// Installs `clock` for every later reading (NULL: the monotonic clock with clock_nanosleep on
// absolute deadlines). The record is copied.
void audio_clock_install(const audio_clock_t* clock);
void audio_clock_now(struct timespec* out);
void audio_clock_sleep_until(const struct timespec* deadline, const int* cancel);
// `t` + `ns`, carrying whole seconds.
void audio_timespec_add_ns(struct timespec* t, uint64_t ns);
// Nanoseconds of `bytes` of 16-bit PCM at `sample_rate` and `channels`.
uint64_t audio_bytes_duration_ns(int bytes, int sample_rate, int channels);

// ---- backend choice -------------------------------------------------------------------

enum {
  AUDIO_BACKEND_PORTAUDIO = 0,  // default
  AUDIO_BACKEND_NULL = 1,
  AUDIO_BACKEND_FILE = 2,
};

typedef struct audio_backend_config_t {
  int backend;                // AUDIO_BACKEND_*
  const char* capture_path;   // file backend: what capture reads (NULL: capture delivers nothing)
  const char* playback_path;  // file backend: where playback writes (NULL: discarded)
} audio_backend_config_t;

// Applies to queues created afterwards; the strings are copied. NULL restores the default.
void audio_device_configure(const audio_backend_config_t* config);

// The platform's audio session and the screen's idle timer have nothing to do on this
// machine: both are accepted and ignored.
void audio_session_activate(int active);
void audio_idle_timer_disable(int disabled);

// ---- input queue ----------------------------------------------------------------------

typedef struct audio_input_t audio_input_t;
// Called on the queue's thread with one filled buffer of `len` bytes (at most the buffer
// size; shorter only for the last buffer of a file). The buffer has room up to
// audio_input_buffer_capacity() and may be changed in place; it is reused after return.
typedef void (*audio_input_callback_t)(void* user, uint8_t* data, int len);

// 0, or -1 for bad parameters. `nbuffers` buffers of `buffer_bytes` cycle through the queue.
int audio_input_new(audio_input_t** out, int sample_rate, int channels, int buffer_bytes, int nbuffers,
                    audio_input_callback_t callback, void* user);
// Room of each buffer: the buffer size rounded up to whole 20 ms frames of 8 kHz mono (320 bytes).
int audio_input_buffer_capacity(const audio_input_t* queue);
// The backend in use after opening (AUDIO_BACKEND_*; a failed PortAudio open reads NULL).
int audio_input_backend(const audio_input_t* queue);
int audio_input_start(audio_input_t* queue);
// Stops at once: when it returns no callback is running or will run. Not from the callback.
void audio_input_stop(audio_input_t* queue);
void audio_input_dispose(audio_input_t* queue);

// ---- output queue ---------------------------------------------------------------------

typedef struct audio_output_t audio_output_t;
// Called on the queue's thread when the buffer enqueued with `index` has been played, or on
// the stopping thread for the buffers a stop drops.
typedef void (*audio_output_callback_t)(void* user, int index);

int audio_output_new(audio_output_t** out, int sample_rate, int channels, int buffer_bytes, int nbuffers,
                     audio_output_callback_t callback, void* user);
int audio_output_backend(const audio_output_t* queue);
// Gain requested by the caller; kept for the device, which never amplifies past full scale.
void audio_output_set_volume(audio_output_t* queue, float volume);
int audio_output_start(audio_output_t* queue);
// Queues `len` bytes at `data` (not copied: they must stay until the callback for `index`).
// 0, or -1 when not started, full or `len` is out of range.
int audio_output_enqueue(audio_output_t* queue, int index, const uint8_t* data, int len);
// Stops at once; every buffer still queued is handed back through the callback.
void audio_output_stop(audio_output_t* queue);
void audio_output_dispose(audio_output_t* queue);
