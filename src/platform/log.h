// Console logging with levels. Thread-safe; a test may install a sink to read the lines.
#pragma once

#include <functional>
#include <string>

namespace lintel::platform {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// Lines below the threshold are dropped. The threshold starts from $LINTEL_LOG_LEVEL
// ("debug", "info", "warning", "error"), default info.
void setLogThreshold(LogLevel level);
LogLevel logThreshold();

// Replaces the console as the destination of log lines (nullptr restores the console).
using LogSink = std::function<void(LogLevel, const std::string& tag, const std::string& text)>;
void setLogSink(LogSink sink);

void logLine(LogLevel level, const char* tag, const std::string& text);
void logFormat(LogLevel level, const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace lintel::platform

#define LINTEL_LOGD(tag, ...) ::lintel::platform::logFormat(::lintel::platform::LogLevel::Debug, tag, __VA_ARGS__)
#define LINTEL_LOGI(tag, ...) ::lintel::platform::logFormat(::lintel::platform::LogLevel::Info, tag, __VA_ARGS__)
#define LINTEL_LOGW(tag, ...) ::lintel::platform::logFormat(::lintel::platform::LogLevel::Warning, tag, __VA_ARGS__)
#define LINTEL_LOGE(tag, ...) ::lintel::platform::logFormat(::lintel::platform::LogLevel::Error, tag, __VA_ARGS__)
