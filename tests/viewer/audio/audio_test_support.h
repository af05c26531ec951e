// Helpers of the audio tests: a virtual audio clock, tones and their measurement, and a
// recording fake of the pins around the audio pins.
#pragma once

#include <math.h>
#include <stdint.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "support/tone.h"
#include "viewer/audio/audio_device.h"
#include "viewer/audio/audio_play.h"
#include "viewer/rtp/pin.h"
#include "viewer/utils/ref_pool.h"

namespace lintel::testing {

// Audio time that moves only when the test says so (stepped), or jumps straight to every
// deadline asked for (free-running: files play as fast as the machine goes).
class AudioTestClock {
 public:
  // The callbacks receive this object as their user pointer, so it has to outlive every audio
  // thread that still asks for the time or sleeps. That is also why it cannot be copied.
  explicit AudioTestClock(bool free_running = false) : free_running_(free_running) {
    audio_clock_t c{&AudioTestClock::now, &AudioTestClock::sleep_until, this};
    audio_clock_install(&c);
  }
  ~AudioTestClock() { audio_clock_install(nullptr); }
  AudioTestClock(const AudioTestClock&) = delete;
  AudioTestClock& operator=(const AudioTestClock&) = delete;

  void advanceMs(int64_t ms) {
    {
      // The time is atomic but still changes under the mutex, so that an advance cannot slip
      // between a sleeper's check and its wait.
      std::lock_guard<std::mutex> lock(mutex_);
      ns_ += ms * 1000000;
    }
    cond_.notify_all();
  }
  int64_t nowMs() const { return ns_.load() / 1000000; }
  // Threads blocked on a deadline still ahead.
  int sleepers() const { return sleepers_.load(); }

 private:
  static void now(void* user, struct timespec* out) {
    int64_t ns = static_cast<AudioTestClock*>(user)->ns_.load();
    // Splits the count into whole seconds and the rest: 1000020000000 ns becomes 1000 s and
    // 20000000 ns.
    out->tv_sec = static_cast<time_t>(ns / 1000000000);
    out->tv_nsec = static_cast<long>(ns % 1000000000);
  }
  static void sleep_until(void* user, const struct timespec* deadline, const int* cancel) {
    auto* self = static_cast<AudioTestClock*>(user);
    int64_t until = static_cast<int64_t>(deadline->tv_sec) * 1000000000 + deadline->tv_nsec;
    std::unique_lock<std::mutex> lock(self->mutex_);
    if (self->free_running_) {
      // Time moves forward only; a deadline already passed leaves the clock as it is.
      if (self->ns_.load() < until) self->ns_ = until;
      return;
    }
    // Counted under the lock, so a test that sees the count rise can advance the clock knowing the
    // thread has arrived here.
    self->sleepers_++;
    // Setting the cancel flag does not signal cond_, so the wait ends every millisecond to look at
    // the flag again. The flag pointer may be null.
    while (self->ns_.load() < until && !(cancel && __atomic_load_n(cancel, __ATOMIC_ACQUIRE)))
      self->cond_.wait_for(lock, std::chrono::milliseconds(1));
    self->sleepers_--;
  }

  bool free_running_;
  // Starts at 1000 s, so nowMs() first returns 1000000.
  std::atomic<int64_t> ns_{1000000000000};
  std::atomic<int> sleepers_{0};
  std::mutex mutex_;
  std::condition_variable cond_;
};

// Uses the file backend (or the null one) for the life of the object.
class AudioBackend {
 public:
  AudioBackend(int backend, const std::string& capture = "", const std::string& playback = "") {
    // An empty path is passed on as a null pointer, meaning no file.
    audio_backend_config_t c{backend, capture.empty() ? nullptr : capture.c_str(),
                             playback.empty() ? nullptr : playback.c_str()};
    audio_device_configure(&c);
  }
  ~AudioBackend() { audio_device_configure(nullptr); }
};

// At 1000 Hz and 8000 samples per second a period has 8 samples, and sample 2 is the positive
// peak. The amplitude must not exceed 32767, or the cast to 16 bits no longer holds the value.
inline std::vector<int16_t> tone(double hz, double amplitude, int samples, int rate = 8000) {
  std::vector<int16_t> out(static_cast<size_t>(samples));
  for (int i = 0; i < samples; ++i) out[static_cast<size_t>(i)] = static_cast<int16_t>(lround(amplitude * sin(2 * M_PI * hz * i / rate)));
  return out;
}

// A sine over whole periods gives its amplitude divided by the square root of 2, so 10000 yields
// about 7071. No samples give 0 instead of a division by zero.
inline double rms(const int16_t* s, size_t n) {
  if (n == 0) return 0;
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += static_cast<double>(s[i]) * s[i];
  return sqrt(sum / static_cast<double>(n));
}

// A file that cannot be opened reads as empty, just like one without content.
inline std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline std::vector<int16_t> readSamples(const std::string& path) {
  std::vector<uint8_t> bytes = readFile(path);
  std::vector<int16_t> out(bytes.size() / 2);
  // Low byte first: 0x34 0x12 becomes 0x1234, and 0xFF 0xFF becomes -1. An odd last byte is
  // dropped.
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return out;
}

inline void writeSamples(const std::string& path, const std::vector<int16_t>& s) {
  std::ofstream f(path, std::ios::binary);
  for (int16_t v : s) {
    // Written byte by byte, so the file is little-endian on any host and matches readSamples.
    char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    f.write(b, 2);
  }
}

// The command goes through the shell, and the added redirection applies only to the last command
// of a sequence.
inline bool run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

// A pin that keeps what is written into it (one reference per packet, released at the end).
class PacketSink {
 public:
  PacketSink() {
    pin_.pin.write = &PacketSink::write;
    pin_.self = this;
  }
  ~PacketSink() { clear(); }
  pin_t* pin() { return &pin_.pin; }
  void refuse(bool r) { refuse_ = r; }
  size_t size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return packets_.size();
  }
  // Copies the bytes under the lock, so the result stays valid after clear().
  std::vector<std::vector<uint8_t>> frames() {  // interleaved header and RTP packet of each
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::vector<uint8_t>> out;
    for (avpacket_t* p : packets_) out.emplace_back(p->buf, p->buf + p->offset + p->len);
    return out;
  }
  // Returns the bare pointers without taking references; they are valid only until clear() or the
  // end of the sink.
  std::vector<avpacket_t*> packets() {
    std::lock_guard<std::mutex> lock(mutex_);
    return packets_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (avpacket_t* p : packets_) ref_pool_free(p);
    packets_.clear();
  }

 private:
  // The pin must stay the first member: write() gets a pointer to it and casts that back to the
  // whole struct to find the sink.
  struct Pin {
    pin_t pin;
    PacketSink* self;
  };
  static int write(pin_t* pin, avpacket_t* packet) {
    PacketSink* self = reinterpret_cast<Pin*>(pin)->self;
    // A refused packet is not stored, so clear() will not release it.
    if (self->refuse_) return -1;
    std::lock_guard<std::mutex> lock(self->mutex_);
    // Keeps the reference that came with the packet and takes no further one; clear() gives it
    // back.
    self->packets_.push_back(packet);
    return 0;
  }
  Pin pin_{};
  std::atomic<bool> refuse_{false};
  std::mutex mutex_;
  std::vector<avpacket_t*> packets_;
};

}  // namespace lintel::testing
