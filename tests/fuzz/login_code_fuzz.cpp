// The texts of login QR codes.
#include "MainInterface/LoginCode.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto code = parseLoginCodeText(std::string_view(reinterpret_cast<const char*>(data), size));
  // A name and password that together outgrow the input would hold bytes the text never had, so
  // trap.
  if (code && code->name.size() + code->password.size() > size) __builtin_trap();
  return 0;
}
