// What the fuzz targets share: quiet logs (a log line per bad input would slow the runs to a
// crawl) and the cutting of one input into reads of varying sizes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/log.h"

namespace lintel::fuzz {

inline void quietLogs() {
  static const bool done = [] {
    platform::setLogSink([](platform::LogLevel, const std::string&, const std::string&) {});
    return true;
  }();
  (void)done;
}

// Cuts data[1..size) into pieces whose sizes follow from the first byte (1 to 64 bytes each,
// or all at once when that byte is 0) and hands each to `read`.
inline void inReads(const std::uint8_t* data, std::size_t size,
                    const std::function<void(const std::uint8_t*, std::size_t)>& read) {
  if (size == 0) return;
  const std::uint8_t first = data[0];
  std::uint32_t state = first;
  ++data;
  --size;
  while (size > 0) {
    state = state * 1103515245u + 12345u;
    const std::size_t piece = first == 0 ? size : std::min<std::size_t>(size, 1 + (state >> 16) % 64);
    read(data, piece);
    data += piece;
    size -= piece;
  }
}

}  // namespace lintel::fuzz
