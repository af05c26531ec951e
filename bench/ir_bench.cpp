// Conversions per second of a learned infrared record; the loader's launch with the sample
// code library (whose list sizes differ from a real library's, so every launch unpacks it).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "MainInterface/DetailViewControllers/IR/Data/IRDataConvert.h"
#include "MainInterface/DetailViewControllers/IR/Data/IRGetDataInfo.h"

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

void BM_LibraryLaunchWithSample(benchmark::State& state) {
  std::string home = (std::filesystem::temp_directory_path() / "lintel-bench-XXXXXX").string();
  if (!::mkdtemp(home.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  ::setenv("LINTEL_HOME", home.c_str(), 1);
  for (auto _ : state) {
    IRGetDataInfo loader;
    benchmark::DoNotOptimize(&loader);
  }
  ::unsetenv("LINTEL_HOME");
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
}
BENCHMARK(BM_LibraryLaunchWithSample)->Unit(benchmark::kMillisecond);

}  // namespace
