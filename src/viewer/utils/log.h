// The engine's logger: one formatted line per event on standard output, five levels, no
// threshold. Every engine file logs through the ELOG_* macros, which pass the calling
// function's signature, the source file and the line.
//
// A line reads:
//   [2026-01-02 03:04:05.123456][           Function][INFO][file.cpp:42 int f(int)]: message
// and ends with exactly one newline (added unless the message already ends with one).
// Lines are at most 1023 characters, built in the caller's storage and written with one call,
// so lines of different threads never mix.
#pragma once

#include <cstddef>

enum {
  LOG_LEVEL_DEBG = 0,
  LOG_LEVEL_INFO = 1,
  LOG_LEVEL_WARN = 2,
  LOG_LEVEL_ERRO = 3,
  LOG_LEVEL_FATL = 4,
};

// Each returns the number of characters written.
int log_debug(const char* func, const char* file, int line, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
int log_info(const char* func, const char* file, int line, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
int log_warn(const char* func, const char* file, int line, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
int log_error(const char* func, const char* file, int line, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
int log_fatal(const char* func, const char* file, int line, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
// One ERRO line ending with ":" and the text of the current errno. `msg` is not a format.
int log_syserror(const char* func, const char* file, int line, const char* msg);

// Sends every line to `sink` instead of standard output (nullptr restores standard output).
// `line` is the whole line with its newline. Meant for tests; the sink may be called from any
// thread and must not log itself.
typedef void (*log_sink_t)(int level, const char* line, size_t len, void* user);
void log_set_sink(log_sink_t sink, void* user);

#define ELOG_D(...) log_debug(__PRETTY_FUNCTION__, __FILE__, __LINE__, __VA_ARGS__)
#define ELOG_I(...) log_info(__PRETTY_FUNCTION__, __FILE__, __LINE__, __VA_ARGS__)
#define ELOG_W(...) log_warn(__PRETTY_FUNCTION__, __FILE__, __LINE__, __VA_ARGS__)
#define ELOG_E(...) log_error(__PRETTY_FUNCTION__, __FILE__, __LINE__, __VA_ARGS__)
#define ELOG_F(...) log_fatal(__PRETTY_FUNCTION__, __FILE__, __LINE__, __VA_ARGS__)
#define ELOG_SYSERR(msg) log_syserror(__PRETTY_FUNCTION__, __FILE__, __LINE__, msg)

// An engine assertion: when `cond` is false, writes the FATL line "assert <cond> failed" and
// carries on. It never aborts; the code after it must stay sound either way. Evaluates to the
// condition's truth so callers can branch on it.
#define ENGINE_ASSERT(cond) ENGINE_ASSERT_AS(cond, #cond)
// The same with the condition's text given, where the engine's line names it differently.
#define ENGINE_ASSERT_AS(cond, text) \
  ((cond) ? true : (log_fatal(__PRETTY_FUNCTION__, __FILE__, __LINE__, "assert %s failed", text), false))
