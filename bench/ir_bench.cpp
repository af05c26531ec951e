// Conversions per second of a learned infrared record.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "MainInterface/DetailViewControllers/IR/Data/IRDataConvert.h"

namespace {

void pack(std::vector<std::uint8_t>& out, std::uint32_t v) {
  if ((v >> 8) != 0 || (v & 0xFF) >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(0x80 | (v >> 8)));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  } else {
    out.push_back(static_cast<std::uint8_t>(v));
  }
}

// A pulse-distance key of eleven bits sent twice (first scheme), as a transponder learns it.
std::array<std::uint8_t, kIRRecordSize> learnedKey() {
  std::array<std::uint8_t, kIRRecordSize> r{};
  std::vector<std::uint8_t> raw;
  const int bits[] = {0, 1, 0, 0, 1, 1, 0, 1, 0, 1, 1};
  for (int frame = 0; frame < 2; ++frame) {
    for (int b : bits) {
      pack(raw, 27);
      pack(raw, b ? 447 : 247);
    }
    pack(raw, 27);
    pack(raw, 2997);
  }
  r[1] = 0x80;
  r[2] = 48;
  r[4] = 38;
  std::copy(raw.begin(), raw.end(), r.begin() + 5);
  return r;
}

void BM_ConvertLearnedRecord(benchmark::State& state) {
  const auto learned = learnedKey();
  for (auto _ : state) {
    auto record = learned;
    benchmark::DoNotOptimize(IRDataConvert::convertStuidedIRData(record));
    benchmark::DoNotOptimize(record.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConvertLearnedRecord);

}  // namespace
