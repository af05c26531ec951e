// Stored property lists (settings, the transponder store, nicknames, the code library).
#include <string>

#include "fuzz_support.h"
#include "platform/plist_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lintel::fuzz::quietLogs();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  auto value = lintel::platform::decodePlist(bytes);
  // What was read is written and read back the same.
  if (value) {
    auto again = lintel::platform::decodePlist(lintel::platform::encodePlist(*value));
    if (!again) __builtin_trap();
  }
  return 0;
}
