/*
 * Builds each log line in a stack buffer and hands it over whole to standard output or to an
 * installed sink. The level functions, generated by one macro, go through log_v, while
 * log_syserror builds its own line; both end in emit, which completes the line and picks the
 * destination. The sink and its user pointer are shared under g_sink_mutex, and an atomic flag
 * spares that mutex while no sink is set.
 */
#include "viewer/utils/log.h"

#include <errno.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

// Indexed by level, so the order must match the LOG_LEVEL_* values.
const char* const kLevelNames[] = {"DEBG", "INFO", "WARN", "ERRO", "FATL"};
constexpr size_t kMaxLine = 1023;

std::mutex g_sink_mutex;
log_sink_t g_sink = nullptr;
void* g_sink_user = nullptr;
std::atomic<bool> g_has_sink{false};

const char* base_name(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void time_stamp(char* out, size_t size) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  struct tm tm;
  localtime_r(&tv.tv_sec, &tm);
  snprintf(out, size, "%04d-%02d-%02d %02d:%02d:%02d.%06d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
           tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(tv.tv_usec));
}

// Clamps a snprintf result to what the buffer of `room` bytes really holds.
size_t written(int n, size_t room) {
  if (n < 0) return 0;
  // snprintf returns the length it wanted to write: 2000 in a room of 1023 counts as 1022, since
  // the terminator takes the last byte.
  return static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room - 1;
}

int emit(int level, char* line, size_t len) {
  if (len == 0 || line[len - 1] != '\n') {
    // The callers pass at most 1022 characters, so the newline makes 1023 and the terminator takes
    // index 1023, the last byte of their buffer.
    if (len < kMaxLine) {
      line[len++] = '\n';
    } else {
      line[kMaxLine - 1] = '\n';
      len = kMaxLine;
    }
  }
  line[len] = '\0';
  if (g_has_sink.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(g_sink_mutex);
    // Tested again under the lock, because the sink may have been removed since the flag was read.
    // The lock is held through the call, so once log_set_sink returns, the previous sink is no
    // longer running.
    if (g_sink) {
      g_sink(level, line, len, g_sink_user);
      return static_cast<int>(len);
    }
  }
  ssize_t r = ::write(STDOUT_FILENO, line, len);
  (void)r;
  return static_cast<int>(len);
}

int log_v(int level, const char* func, const char* file, int lineno, const char* fmt, va_list ap) {
  char line[kMaxLine + 1];
  char ts[64];
  time_stamp(ts, sizeof ts);
  size_t n = written(snprintf(line, kMaxLine, "[%s][           %s][%s][%s:%d %s]:  ", ts, "Function",
                              kLevelNames[level], base_name(file ? file : ""), lineno, func ? func : ""),
                     kMaxLine);
  // The message starts over the header's last blank.
  if (n > 0 && line[n - 1] == ' ') --n;
  if (n < kMaxLine - 1 && fmt) n += written(vsnprintf(line + n, kMaxLine - n, fmt, ap), kMaxLine - n);
  return emit(level, line, n);
}

}  // namespace

#define ENGINE_LOG_FN(name, level)                                          \
  int name(const char* func, const char* file, int line, const char* fmt, ...) { \
    va_list ap;                                                             \
    va_start(ap, fmt);                                                      \
    int r = log_v(level, func, file, line, fmt, ap);                        \
    va_end(ap);                                                             \
    return r;                                                               \
  }

ENGINE_LOG_FN(log_debug, LOG_LEVEL_DEBG)
ENGINE_LOG_FN(log_info, LOG_LEVEL_INFO)
ENGINE_LOG_FN(log_warn, LOG_LEVEL_WARN)
ENGINE_LOG_FN(log_error, LOG_LEVEL_ERRO)
ENGINE_LOG_FN(log_fatal, LOG_LEVEL_FATL)

int log_syserror(const char* func, const char* file, int lineno, const char* msg) {
  // Saved before the calls below can change it, and restored at the end so that the caller can
  // still test it.
  int err = errno;
  char errbuf[256];
  // This is the GNU strerror_r, whose returned text need not lie in errbuf.
  const char* errtext = strerror_r(err, errbuf, sizeof errbuf);
  char line[kMaxLine + 1];
  char ts[64];
  time_stamp(ts, sizeof ts);
  size_t n = written(snprintf(line, kMaxLine, "[%s][           %s][%s][%s:%d %s]: %s:%s", ts, "Function", "ERRO",
                              base_name(file ? file : ""), lineno, func ? func : "", msg ? msg : "", errtext),
                     kMaxLine);
  int r = emit(LOG_LEVEL_ERRO, line, n);
  errno = err;
  return r;
}

void log_set_sink(log_sink_t sink, void* user) {
  std::lock_guard<std::mutex> lock(g_sink_mutex);
  g_sink = sink;
  g_sink_user = user;
  g_has_sink.store(sink != nullptr, std::memory_order_release);
}
