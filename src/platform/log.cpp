/*
 * Filters log lines by level and writes them to an installed sink or to stderr. logFormat()
 * expands its arguments into a string and passes it to logLine(), which picks the destination. The
 * threshold is atomic and read without the lock; one mutex guards the sink and keeps lines from
 * different threads whole.
 */
#include "platform/log.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

namespace lintel::platform {
namespace {

// Matching is case-sensitive, so "DEBUG" gives Info like any unknown value.
LogLevel thresholdFromEnvironment() {
  const char* v = std::getenv("LINTEL_LOG_LEVEL");
  if (!v) return LogLevel::Info;
  if (!std::strcmp(v, "debug")) return LogLevel::Debug;
  if (!std::strcmp(v, "warning")) return LogLevel::Warning;
  if (!std::strcmp(v, "error")) return LogLevel::Error;
  return LogLevel::Info;
}

std::atomic<int> g_threshold{static_cast<int>(thresholdFromEnvironment())};
std::mutex g_mutex;
LogSink g_sink;

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "D";
    case LogLevel::Info: return "I";
    case LogLevel::Warning: return "W";
    case LogLevel::Error: return "E";
  }
  return "?";
}

}  // namespace

void setLogThreshold(LogLevel level) { g_threshold = static_cast<int>(level); }
LogLevel logThreshold() { return static_cast<LogLevel>(g_threshold.load()); }

void setLogSink(LogSink sink) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_sink = std::move(sink);
}

void logLine(LogLevel level, const char* tag, const std::string& text) {
  if (static_cast<int>(level) < g_threshold.load()) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_sink) {
    // Runs with g_mutex held, which is not recursive: a sink must not call setLogSink() or log a
    // line that passes the threshold.
    g_sink(level, tag ? tag : "", text);
    return;
  }
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  long ms = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  std::fprintf(stderr, "%02d:%02d:%02d.%03ld %s [%s] %s\n", tm.tm_hour, tm.tm_min, tm.tm_sec, ms,
               levelName(level), tag ? tag : "", text.c_str());
}

void logFormat(LogLevel level, const char* tag, const char* format, ...) {
  // Checked before formatting, so a dropped line costs little.
  if (static_cast<int>(level) < g_threshold.load()) return;
  va_list args;
  va_start(args, format);
  va_list copy;
  // Measuring uses up a va_list, so the first pass takes a copy. For "abc" n is 3 and the buffer 4
  // bytes, the last for the terminator.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (n > 0) {
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    text.assign(buf.data(), static_cast<size_t>(n));
  }
  va_end(args);
  logLine(level, tag, text);
}

}  // namespace lintel::platform
