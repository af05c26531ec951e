// Captures the media engine's log lines for one test (the engine logs through log_set_sink).
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "viewer/utils/log.h"
#include "support/patience.h"

namespace lintel::testing {

class EngineLogCapture {
 public:
  EngineLogCapture() { log_set_sink(&EngineLogCapture::sink, this); }
  ~EngineLogCapture() { log_set_sink(nullptr, nullptr); }
  EngineLogCapture(const EngineLogCapture&) = delete;
  EngineLogCapture& operator=(const EngineLogCapture&) = delete;

  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  // Lines that contain `text`.
  int count(const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                          [&](const std::string& l) { return l.find(text) != std::string::npos; }));
  }
  bool contains(const std::string& text) const { return count(text) > 0; }
  // Index of the first line containing `text`, or -1.
  int indexOf(const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < lines_.size(); ++i)
      if (lines_[i].find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
  }
  // Waits (real time, at most `timeout`) for a line containing `text`.
  bool waitFor(const std::string& text, std::chrono::milliseconds timeout = lintel::testing::kPatience) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
      return std::any_of(lines_.begin(), lines_.end(),
                         [&](const std::string& l) { return l.find(text) != std::string::npos; });
    });
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

 private:
  static void sink(int, const char* line, size_t len, void* user) {
    auto* self = static_cast<EngineLogCapture*>(user);
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      self->lines_.emplace_back(line, len);
    }
    self->changed_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

// Waits (real time, at most `timeout`) until `done()` holds, without sleeping blindly.
template <typename Pred>
bool waitUntil(Pred done, std::chrono::milliseconds timeout = lintel::testing::kPatience) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace lintel::testing
