// A learned infrared code as the transponder returns it, for the conversion and learning tests:
// the raw durations packed into a learned record, and the worked example.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "MainInterface/DetailViewControllers/IR/Data/IRDataConvert.h"

namespace learned_code {

using Record = std::array<std::uint8_t, kIRRecordSize>;

inline void pack(std::vector<std::uint8_t>& out, std::uint32_t v) {
  if ((v >> 8) != 0 || (v & 0xFF) >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(0x80 | (v >> 8)));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  } else {
    out.push_back(static_cast<std::uint8_t>(v));
  }
}

inline Record learned(std::uint8_t flags, std::size_t count, const std::vector<std::uint8_t>& raw,
               std::uint8_t carried = 38) {
  Record r{};
  r[1] = flags;
  r[2] = static_cast<std::uint8_t>(count);
  r[4] = carried;
  EXPECT_LE(raw.size(), 105u);
  std::copy(raw.begin(), raw.begin() + static_cast<long>(std::min<std::size_t>(raw.size(), 105)), r.begin() + 5);
  return r;
}

// The worked example: eleven bits 0,1,0,0,1,1,0,1,0,1,1, marks 27, spaces 247 and 447, a stop
// mark and a gap of 2997, twice.
inline const int kBits[] = {0, 1, 0, 0, 1, 1, 0, 1, 0, 1, 1};

inline Record workedExample(std::uint8_t carried = 38) {
  std::vector<std::uint8_t> raw;
  for (int frame = 0; frame < 2; ++frame) {
    for (int b : kBits) {
      pack(raw, 27);
      pack(raw, b ? 447 : 247);
    }
    pack(raw, 27);
    pack(raw, 2997);
  }
  return learned(0x80, 48, raw, carried);
}

}  // namespace learned_code
