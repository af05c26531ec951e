// A virtual clock for the media engine's timer heap: time moves only when the test says so.
#pragma once

#include <atomic>
#include <cstdint>

#include "viewer/utils/timer.h"

namespace lintel::testing {

class VirtualClock {
 public:
  explicit VirtualClock(int64_t start_ms = 1000000) : ms_(start_ms) {}

  timer_clock_t clock() { return timer_clock_t{&VirtualClock::now, this}; }
  int64_t nowMs() const { return ms_.load(); }
  // Moves time forward and wakes `heap` (NULL: the global heap) to look at it.
  void advance(int64_t ms, timer_heap_t* heap = nullptr) {
    ms_ += ms;
    timer_heap_clock_changed(heap);
  }
  void set(int64_t ms) { ms_ = ms; }

 private:
  static void now(void* user, time_val_t* out) {
    int64_t ms = static_cast<VirtualClock*>(user)->ms_.load();
    out->sec = ms / 1000;
    out->msec = ms % 1000;
  }
  std::atomic<int64_t> ms_;
};

}  // namespace lintel::testing
