// Learned infrared codes as the gateway reports them: one 112-byte record per input (short
// inputs are padded with zeros, longer ones cut).
#include <array>
#include <cstring>

#include "MainInterface/DetailViewControllers/IR/Data/IRDataConvert.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lintel::fuzz::quietLogs();
  std::array<std::uint8_t, kIRRecordSize> record{};
  std::memcpy(record.data(), data, std::min(size, record.size()));
  IRDataConvert::convertStuidedIRData(record);
  return 0;
}
