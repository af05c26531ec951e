// The enciphered code library files: deciphered with the library key, then read as a
// property list, as the library loader does.
#include <string>

#include "MainInterface/DetailViewControllers/IR/Data/IRGetDataInfo.h"
#include "MainInterface/DetailViewControllers/IR/Data/MyDES.h"
#include "fuzz_support.h"
#include "platform/plist_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lintel::fuzz::quietLogs();
  const std::string cipher(reinterpret_cast<const char*>(data), size);
  if (auto plain = MyDES::decryptWithText(cipher, lintel::ir::kIRLibraryKey)) lintel::platform::decodePlist(*plain);
  return 0;
}
