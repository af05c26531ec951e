/*
 * Runs a capture queue and a playback queue, each on a thread of its own, over PortAudio, plain
 * files or nothing at all. A queue copies the process-wide configuration when it is made and picks
 * its backend then, so later changes leave it alone. The capture thread fills its buffers in turn
 * and passes each to the callback; the playback thread takes entries from a FIFO, plays them and
 * reports their index. PortAudio's blocking calls set the pace for a real device, and deadlines on
 * the replaceable clock set it otherwise. Start launches the thread, stop raises an atomic flag
 * and joins it, and dispose closes the stream or file only after that.
 */
#include "viewer/audio/audio_device.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <errno.h>
#include <portaudio.h>
#include <stdio.h>
#include <string.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/lazy_library.h"
#include "viewer/utils/log.h"

namespace {

// PortAudio and ALSA (with the sound servers' libraries they pull in) load at the first use
// of the audio device, not with the program.
lintel::platform::LazyLibrary& portAudioLibrary() {
  static lintel::platform::LazyLibrary library("libportaudio.so.2");
  return library;
}
lintel::platform::LazyLibrary& alsaLibrary() {
  static lintel::platform::LazyLibrary library("libasound.so.2");
  return library;
}
#define PA(name) LINTEL_LAZY_CALL(portAudioLibrary(), name)
#define ALSA(name) LINTEL_LAZY_CALL(alsaLibrary(), name)

// ---- clock ----

void monotonic_now(void*, struct timespec* out) { clock_gettime(CLOCK_MONOTONIC, out); }

// clock_nanosleep returns its error code directly instead of setting errno. Because the deadline
// is absolute, sleeping again after a signal does not lengthen the wait.
void monotonic_sleep_until(void*, const struct timespec* deadline, const int*) {
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, deadline, nullptr) == EINTR) {
  }
}

std::mutex g_clock_mutex;
audio_clock_t g_clock = {monotonic_now, monotonic_sleep_until, nullptr};

// Hands out a copy, so the mutex is free again before the clock's functions run. Sleeping with it
// held would block every other thread that reads the time.
audio_clock_t current_clock() {
  std::lock_guard<std::mutex> lock(g_clock_mutex);
  return g_clock;
}

// The flags are plain ints with atomic access because the clock interface takes the cancel flag as
// a const int pointer.
int load_flag(const int* flag) { return __atomic_load_n(flag, __ATOMIC_ACQUIRE); }
void store_flag(int* flag, int v) { __atomic_store_n(flag, v, __ATOMIC_RELEASE); }

// ---- configuration ----

struct Config {
  int backend = AUDIO_BACKEND_PORTAUDIO;
  std::string capture_path;
  // Tells a path that was given from one left NULL, which the string alone cannot do.
  bool has_capture = false;
  std::string playback_path;
  bool has_playback = false;
};

std::mutex g_config_mutex;
Config g_config;

Config current_config() {
  std::lock_guard<std::mutex> lock(g_config_mutex);
  return g_config;
}

// ---- PortAudio ----

void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

// JACK, which PortAudio probes first, writes on standard error that no JACK server runs (a
// handful of lines at each probe). Its lines go to the engine's log as debug lines instead,
// so the log level decides whether they show. libjack comes with PortAudio when it was built
// with JACK; without it there is nothing to route.
void jack_line(const char* text) { ELOG_D("jack: %s", text); }

// RTLD_NOLOAD yields a handle only if libjack is already mapped, so this never loads it. The
// dlclose gives back just the reference taken here; PortAudio's own keeps the library and the
// installed handlers in place.
void route_jack_lines() {
  void* jack = dlopen("libjack.so.0", RTLD_NOW | RTLD_NOLOAD);
  if (!jack) return;
  using set_function_t = void (*)(void (*)(const char*));
  for (const char* name : {"jack_set_error_function", "jack_set_info_function"})
    if (auto set = reinterpret_cast<set_function_t>(dlsym(jack, name))) set(jack_line);
  dlclose(jack);
}

// Initialises PortAudio once for the whole process, whichever queue comes first. The outcome is
// kept: after a failure later calls return false without trying again. The handlers must be in
// place before Pa_Initialize, since that call does the probing that prints.
bool portaudio_ready() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    // ALSA reports every card it probes on standard error; the one line we log says enough.
    ALSA(snd_lib_error_set_handler)(quiet_alsa);
    portAudioLibrary().load();  // maps libjack with it, when PortAudio uses JACK
    route_jack_lines();
    PaError err = PA(Pa_Initialize)();
    ready = err == paNoError;
    if (!ready) ELOG_E("portaudio init failed: %s", PA(Pa_GetErrorText)(err));
  });
  return ready;
}

// Opens the default device for one direction: a non-zero input_channels selects capture, otherwise
// playback. On failure it returns nullptr and puts the reason in *why, which is left alone on
// success.
PaStream* portaudio_open(int input_channels, int output_channels, int sample_rate, int frames, std::string* why) {
  if (!portaudio_ready()) {
    *why = "portaudio init failed";
    return nullptr;
  }
  PaDeviceIndex dev = input_channels ? PA(Pa_GetDefaultInputDevice)() : PA(Pa_GetDefaultOutputDevice)();
  if (dev == paNoDevice) {
    *why = "no default device";
    return nullptr;
  }
  PaStream* stream = nullptr;
  // The two null arguments at the end mean no stream callback, which puts the stream in blocking
  // mode; the queue threads depend on that for Pa_ReadStream and Pa_WriteStream.
  PaError err = PA(Pa_OpenDefaultStream)(&stream, input_channels, output_channels, paInt16, sample_rate,
                                     static_cast<unsigned long>(frames), nullptr, nullptr);
  if (err != paNoError) {
    *why = PA(Pa_GetErrorText)(err);
    return nullptr;
  }
  return stream;
}

// ---- WAV or raw capture file ----

uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
// Assembled byte by byte, so neither the host's byte order nor the alignment of p matters.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Positions `f` at the samples. A RIFF/WAVE file is walked chunk by chunk up to "data" (its
// size goes to *left); anything else is read as raw s16le from the start (*left = -1, to the
// end). Returns false for a WAV file whose samples are not 16-bit PCM.
bool open_capture_file(FILE* f, int sample_rate, int channels, long* left) {
  uint8_t head[12];
  *left = -1;
  if (fread(head, 1, 12, f) != 12 || memcmp(head, "RIFF", 4) != 0 || memcmp(head + 8, "WAVE", 4) != 0) {
    // Up to 12 bytes of sample data were consumed by the test. Rewinding brings them back and also
    // clears the end-of-file mark that a very short file would have set.
    rewind(f);
    return true;
  }
  bool fmt_ok = false;
  for (;;) {
    uint8_t chunk[8];
    // Running out of chunks before "data" means there are no samples to play, so the file is
    // refused.
    if (fread(chunk, 1, 8, f) != 8) return false;
    uint32_t size = le32(chunk + 4);
    if (memcmp(chunk, "fmt ", 4) == 0) {
      uint8_t fmt[16];
      if (size < 16 || fread(fmt, 1, 16, f) != 16) return false;
      int format = le16(fmt), ch = le16(fmt + 2), bits = le16(fmt + 14);
      uint32_t rate = le32(fmt + 4);
      if ((format != 1 && format != 0xFFFE) || bits != 16) return false;
      // A mismatch is only logged. The samples are not converted, so they are delivered and timed
      // as if they had the requested rate and channels.
      if (ch != channels || static_cast<int>(rate) != sample_rate)
        ELOG_W("capture file has %d channels at %u Hz, read as %d at %d Hz", ch, rate, channels, sample_rate);
      fmt_ok = true;
      // Skips what is left of the chunk after the 16 bytes read. RIFF pads chunks to an even
      // length: size 18 skips 2 bytes, and size 17 skips 1 plus 1 of padding.
      if (fseek(f, static_cast<long>(size - 16 + (size & 1)), SEEK_CUR) != 0) return false;
    } else if (memcmp(chunk, "data", 4) == 0) {
      *left = static_cast<long>(size);
      // False when "data" comes before any "fmt " chunk, as the sample format is then unknown. On
      // success the file stands at the first sample.
      return fmt_ok;
    } else if (fseek(f, static_cast<long>(size + (size & 1)), SEEK_CUR) != 0) {
      return false;
    }
  }
}

}  // namespace

// ---- clock ----

void audio_clock_install(const audio_clock_t* clock) {
  // A record that lacks either function counts as none and brings the monotonic clock back, so the
  // callers need not test the pointers.
  std::lock_guard<std::mutex> lock(g_clock_mutex);
  if (clock && clock->now && clock->sleep_until)
    g_clock = *clock;
  else
    g_clock = audio_clock_t{monotonic_now, monotonic_sleep_until, nullptr};
}

void audio_clock_now(struct timespec* out) {
  audio_clock_t c = current_clock();
  c.now(c.user, out);
}

void audio_clock_sleep_until(const struct timespec* deadline, const int* cancel) {
  audio_clock_t c = current_clock();
  c.sleep_until(c.user, deadline, cancel);
}

// Expects tv_nsec to be non-negative. For example, 990000000 ns plus 20000000 ns gives 1010000000,
// which becomes one more second and 10000000 ns.
void audio_timespec_add_ns(struct timespec* t, uint64_t ns) {
  uint64_t total = static_cast<uint64_t>(t->tv_nsec) + ns;
  t->tv_sec += static_cast<time_t>(total / 1000000000ull);
  t->tv_nsec = static_cast<long>(total % 1000000000ull);
}

// 320 bytes of mono at 8000 Hz are 160 frames, or 20000000 ns. A trailing partial frame is not
// counted. An int byte count gives at most about 2^30 frames, so the multiplication stays within
// 64 bits.
uint64_t audio_bytes_duration_ns(int bytes, int sample_rate, int channels) {
  if (bytes <= 0 || sample_rate <= 0 || channels <= 0) return 0;
  uint64_t frames = static_cast<uint64_t>(bytes) / (2u * static_cast<uint64_t>(channels));
  return frames * 1000000000ull / static_cast<uint64_t>(sample_rate);
}

void audio_device_configure(const audio_backend_config_t* config) {
  std::lock_guard<std::mutex> lock(g_config_mutex);
  // Starting from the defaults makes a path left out of this call go away instead of surviving
  // from an earlier one.
  g_config = Config();
  if (!config) return;
  g_config.backend = config->backend;
  if (config->capture_path) {
    g_config.capture_path = config->capture_path;
    g_config.has_capture = true;
  }
  if (config->playback_path) {
    g_config.playback_path = config->playback_path;
    g_config.has_playback = true;
  }
}

void audio_session_activate(int) {}
void audio_idle_timer_disable(int) {}

// ---- input queue ----

struct audio_input_t {
  int sample_rate = 0;
  int channels = 0;
  // Bytes requested for each delivery; the vectors themselves are allocated at the larger
  // capacity.
  int buffer_bytes = 0;
  int capacity = 0;
  std::vector<std::vector<uint8_t>> buffers;
  audio_input_callback_t callback = nullptr;
  void* user = nullptr;
  int backend = AUDIO_BACKEND_NULL;
  FILE* file = nullptr;
  long file_left = -1;  // bytes of samples left in a WAV file; -1 to the end of the file
  PaStream* pa = nullptr;
  std::thread thread;
  int stopping = 0;  // atomic
  // Read and written by start and stop without a lock, so those two must not run at the same time
  // on one queue.
  bool running = false;
};

namespace {

// Returns the bytes read, 0 at the end. The limit keeps chunks that follow the WAV samples from
// being read as sound: with 500 bytes left and 320-byte buffers the reads give 320, 180 and then
// 0.
int read_capture(audio_input_t* q, uint8_t* buf) {
  size_t want = static_cast<size_t>(q->buffer_bytes);
  if (q->file_left >= 0 && static_cast<long>(want) > q->file_left) want = static_cast<size_t>(q->file_left);
  size_t n = want ? fread(buf, 1, want, q->file) : 0;
  if (q->file_left >= 0) q->file_left -= static_cast<long>(n);
  return static_cast<int>(n);
}

// The deadline grows by the length of each buffer from one starting time and is not taken from the
// clock again. Time spent in the callback or a late wake-up therefore does not add up to drift.
void input_file_loop(audio_input_t* q) {
  struct timespec deadline;
  audio_clock_now(&deadline);
  for (size_t i = 0; !load_flag(&q->stopping); i = (i + 1) % q->buffers.size()) {
    uint8_t* buf = q->buffers[i].data();
    int n = read_capture(q, buf);
    if (n <= 0) return;  // end of the file: nothing more is captured
    // A buffer is delivered when it would have been filled.
    audio_timespec_add_ns(&deadline, audio_bytes_duration_ns(n, q->sample_rate, q->channels));
    audio_clock_sleep_until(&deadline, &q->stopping);
    // The stop may have come during the sleep; this buffer is then dropped, not delivered.
    if (load_flag(&q->stopping)) return;
    q->callback(q->user, buf, n);
  }
}

// Pa_ReadStream blocks until the buffer is full, which sets the pace without the clock. It counts
// frames, each with one 16-bit sample per channel, hence the division.
void input_portaudio_loop(audio_input_t* q) {
  unsigned long frames = static_cast<unsigned long>(q->buffer_bytes / (2 * q->channels));
  for (size_t i = 0; !load_flag(&q->stopping); i = (i + 1) % q->buffers.size()) {
    uint8_t* buf = q->buffers[i].data();
    PaError err = PA(Pa_ReadStream)(q->pa, buf, frames);
    // An overflow says that earlier input was lost, but the buffer is still filled, so it is
    // delivered. Any other error ends the capture thread.
    if (err != paNoError && err != paInputOverflowed) {
      ELOG_E("audio capture read failed: %s", PA(Pa_GetErrorText)(err));
      return;
    }
    if (load_flag(&q->stopping)) return;
    q->callback(q->user, buf, q->buffer_bytes);
  }
}

}  // namespace

// Only bad parameters give -1. A device or file that cannot be opened leaves a working queue on
// the null backend, so the caller needs no separate path for a machine without sound.
int audio_input_new(audio_input_t** out, int sample_rate, int channels, int buffer_bytes, int nbuffers,
                    audio_input_callback_t callback, void* user) {
  if (!out) return -1;
  *out = nullptr;
  if (sample_rate <= 0 || channels <= 0 || buffer_bytes <= 0 || nbuffers <= 0 || !callback) return -1;
  auto* q = new audio_input_t;
  q->sample_rate = sample_rate;
  q->channels = channels;
  q->buffer_bytes = buffer_bytes;
  // Rounds up to a multiple of 320: 320 stays 320, while 321 becomes 640.
  q->capacity = (buffer_bytes + 319) / 320 * 320;
  q->buffers.assign(static_cast<size_t>(nbuffers), std::vector<uint8_t>(static_cast<size_t>(q->capacity)));
  q->callback = callback;
  q->user = user;
  Config config = current_config();
  q->backend = AUDIO_BACKEND_NULL;
  if (config.backend == AUDIO_BACKEND_FILE) {
    if (!config.has_capture) {
      ELOG_I("no capture file, audio capture delivers nothing");
    } else if (!(q->file = fopen(config.capture_path.c_str(), "rb"))) {
      ELOG_W("no audio capture device (%s: %s), capture delivers nothing", config.capture_path.c_str(),
             strerror(errno));
    } else if (!open_capture_file(q->file, sample_rate, channels, &q->file_left)) {
      ELOG_W("no audio capture device (%s is not 16-bit PCM), capture delivers nothing",
             config.capture_path.c_str());
      fclose(q->file);
      q->file = nullptr;
    } else {
      q->backend = AUDIO_BACKEND_FILE;
    }
  } else if (config.backend == AUDIO_BACKEND_PORTAUDIO) {
    std::string why;
    q->pa = portaudio_open(channels, 0, sample_rate, buffer_bytes / (2 * channels), &why);
    if (q->pa)
      q->backend = AUDIO_BACKEND_PORTAUDIO;
    else
      ELOG_W("no audio capture device (%s), capture delivers nothing", why.c_str());
  }
  *out = q;
  return 0;
}

int audio_input_buffer_capacity(const audio_input_t* q) { return q ? q->capacity : 0; }
int audio_input_backend(const audio_input_t* q) { return q ? q->backend : AUDIO_BACKEND_NULL; }

// Starting a running queue does nothing. The null backend gets no thread but still counts as
// running, so stop works alike for all backends. If the stream does not start, running stays false
// and the call can be repeated.
int audio_input_start(audio_input_t* q) {
  if (!q) return -1;
  if (q->running) return 0;
  // Must be cleared before the thread exists, or a queue started again after a stop would leave
  // its loop at once.
  store_flag(&q->stopping, 0);
  if (q->backend == AUDIO_BACKEND_PORTAUDIO) {
    PaError err = PA(Pa_StartStream)(q->pa);
    if (err != paNoError) {
      ELOG_E("audio capture start failed: %s", PA(Pa_GetErrorText)(err));
      return -1;
    }
    q->thread = std::thread(input_portaudio_loop, q);
  } else if (q->backend == AUDIO_BACKEND_FILE) {
    q->thread = std::thread(input_file_loop, q);
  }
  q->running = true;
  return 0;
}

void audio_input_stop(audio_input_t* q) {
  if (!q || !q->running) return;
  store_flag(&q->stopping, 1);
  // The join comes before Pa_StopStream so that the stream is not stopped under a thread that is
  // still reading from it. The null backend has no thread to join.
  if (q->thread.joinable()) q->thread.join();
  if (q->pa) PA(Pa_StopStream)(q->pa);
  q->running = false;
}

void audio_input_dispose(audio_input_t* q) {
  if (!q) return;
  // The thread uses the stream, the file and the buffers, so it has to be gone before any of them
  // is released.
  audio_input_stop(q);
  if (q->pa) PA(Pa_CloseStream)(q->pa);
  if (q->file) fclose(q->file);
  delete q;
}

// ---- output queue ----

struct audio_output_t {
  struct Entry {
    int index;
    // Borrowed from the caller, who must keep the bytes until the callback reports this index.
    const uint8_t* data;
    int len;
  };
  int sample_rate = 0;
  int channels = 0;
  int buffer_bytes = 0;
  int nbuffers = 0;
  audio_output_callback_t callback = nullptr;
  void* user = nullptr;
  int backend = AUDIO_BACKEND_NULL;
  float volume = 1.0f;
  FILE* file = nullptr;
  PaStream* pa = nullptr;
  // Guards pending. Start and stop also change running under it, because enqueue reads that from
  // other threads.
  std::mutex mutex;
  std::condition_variable cond;
  std::vector<Entry> pending;  // FIFO, at most nbuffers
  std::thread thread;
  int stopping = 0;  // atomic
  bool running = false;
};

namespace {

// Takes one entry at a time and plays it with the mutex released, so others can enqueue meanwhile.
// The callback also runs unlocked and may enqueue the next buffer itself.
void output_loop(audio_output_t* q) {
  struct timespec play_end;
  audio_clock_now(&play_end);
  for (;;) {
    audio_output_t::Entry e;
    {
      std::unique_lock<std::mutex> lock(q->mutex);
      q->cond.wait(lock, [&] { return !q->pending.empty() || load_flag(&q->stopping); });
      // The stop flag wins over waiting entries. They stay in pending, where audio_output_stop
      // collects them and hands them back.
      if (load_flag(&q->stopping)) return;
      e = q->pending.front();
      q->pending.erase(q->pending.begin());
    }
    if (q->backend == AUDIO_BACKEND_PORTAUDIO) {
      PaError err = PA(Pa_WriteStream)(q->pa, e.data, static_cast<unsigned long>(e.len / (2 * q->channels)));
      // An underflow means there was a gap before this buffer, which is still accepted. Other
      // errors are logged and the loop goes on, so the caller gets its buffer back either way.
      if (err != paNoError && err != paOutputUnderflowed) ELOG_W("audio play write failed: %s", PA(Pa_GetErrorText)(err));
    } else {
      // A buffer starts when the previous one ends, or now after a gap.
      struct timespec now;
      audio_clock_now(&now);
      // If the last buffer ended at 100 ms and it is now 150 ms, a 20 ms buffer ends at 170 ms,
      // not at 120 ms, which would already be past.
      if (now.tv_sec > play_end.tv_sec || (now.tv_sec == play_end.tv_sec && now.tv_nsec > play_end.tv_nsec))
        play_end = now;
      if (q->file && fwrite(e.data, 1, static_cast<size_t>(e.len), q->file) != static_cast<size_t>(e.len))
        ELOG_W("audio play file write failed: %s", strerror(errno));
      // Pushes each buffer out of stdio, so the file can be followed while playback goes on.
      if (q->file) fflush(q->file);
      audio_timespec_add_ns(&play_end, audio_bytes_duration_ns(e.len, q->sample_rate, q->channels));
      audio_clock_sleep_until(&play_end, &q->stopping);
    }
    // Reached after a failed write or a sleep cut short too: an entry taken from pending is
    // reported here, and one left there is reported by stop.
    q->callback(q->user, e.index);
  }
}

}  // namespace

int audio_output_new(audio_output_t** out, int sample_rate, int channels, int buffer_bytes, int nbuffers,
                     audio_output_callback_t callback, void* user) {
  if (!out) return -1;
  *out = nullptr;
  if (sample_rate <= 0 || channels <= 0 || buffer_bytes <= 0 || nbuffers <= 0 || !callback) return -1;
  auto* q = new audio_output_t;
  q->sample_rate = sample_rate;
  q->channels = channels;
  q->buffer_bytes = buffer_bytes;
  q->nbuffers = nbuffers;
  q->callback = callback;
  q->user = user;
  // Reserves room for the full queue, so enqueue does not allocate while it holds the mutex.
  q->pending.reserve(static_cast<size_t>(nbuffers));
  Config config = current_config();
  q->backend = AUDIO_BACKEND_NULL;
  if (config.backend == AUDIO_BACKEND_FILE) {
    // Without a playback path the backend stays FILE with no file open; buffers are then discarded
    // at the pace of the audio.
    q->backend = AUDIO_BACKEND_FILE;
    if (config.has_playback && !(q->file = fopen(config.playback_path.c_str(), "wb"))) {
      ELOG_W("no audio play device (%s: %s), playback is discarded", config.playback_path.c_str(), strerror(errno));
      q->backend = AUDIO_BACKEND_NULL;
    }
  } else if (config.backend == AUDIO_BACKEND_PORTAUDIO) {
    std::string why;
    q->pa = portaudio_open(0, channels, sample_rate, buffer_bytes / (2 * channels), &why);
    if (q->pa)
      q->backend = AUDIO_BACKEND_PORTAUDIO;
    else
      ELOG_W("no audio play device (%s), playback is discarded", why.c_str());
  }
  *out = q;
  return 0;
}

int audio_output_backend(const audio_output_t* q) { return q ? q->backend : AUDIO_BACKEND_NULL; }

void audio_output_set_volume(audio_output_t* q, float volume) {
  if (q) q->volume = volume;
}

// Unlike capture, playback runs a thread for the null backend too, because discarded buffers must
// still be timed and reported back.
int audio_output_start(audio_output_t* q) {
  if (!q) return -1;
  if (q->running) return 0;
  store_flag(&q->stopping, 0);
  if (q->pa) {
    PaError err = PA(Pa_StartStream)(q->pa);
    if (err != paNoError) {
      ELOG_E("audio play start failed: %s", PA(Pa_GetErrorText)(err));
      return -1;
    }
  }
  {
    // Set before the thread starts, so a callback that enqueues from the new thread already finds
    // the queue running.
    std::lock_guard<std::mutex> lock(q->mutex);
    q->running = true;
  }
  q->thread = std::thread(output_loop, q);
  return 0;
}

// On -1 nothing was queued and no callback will follow for this index. The limit counts waiting
// entries only: with nbuffers 3, three can wait while a fourth is being played.
int audio_output_enqueue(audio_output_t* q, int index, const uint8_t* data, int len) {
  if (!q || !data || len <= 0 || len > q->buffer_bytes) return -1;
  std::lock_guard<std::mutex> lock(q->mutex);
  if (!q->running || load_flag(&q->stopping) || static_cast<int>(q->pending.size()) >= q->nbuffers) return -1;
  q->pending.push_back({index, data, len});
  q->cond.notify_one();
  return 0;
}

void audio_output_stop(audio_output_t* q) {
  if (!q || !q->running) return;
  {
    // Raising the flag under the mutex keeps the playback thread from testing its condition just
    // before the change and then sleeping through the notification.
    std::lock_guard<std::mutex> lock(q->mutex);
    store_flag(&q->stopping, 1);
    q->cond.notify_all();
  }
  if (q->thread.joinable()) q->thread.join();
  // Abort drops what the device still holds, where Pa_StopStream would wait for it to be played.
  if (q->pa) PA(Pa_AbortStream)(q->pa);
  std::vector<audio_output_t::Entry> dropped;
  {
    std::lock_guard<std::mutex> lock(q->mutex);
    // Moves the entries out so their callbacks run without the mutex. A callback that enqueues
    // from there is refused with -1 instead of deadlocking, because running is already false.
    dropped.swap(q->pending);
    // The swap left pending without storage, so the room is reserved again for the next start.
    q->pending.reserve(static_cast<size_t>(q->nbuffers));
    q->running = false;
  }
  for (const auto& e : dropped) q->callback(q->user, e.index);
}

void audio_output_dispose(audio_output_t* q) {
  if (!q) return;
  // Joins the thread and returns the waiting buffers first, while the stream, the file and the
  // queue still exist.
  audio_output_stop(q);
  if (q->pa) PA(Pa_CloseStream)(q->pa);
  if (q->file) fclose(q->file);
  delete q;
}
