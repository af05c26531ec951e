// Answers to the gateway search: the SSDP answer line that names a gateway and the serial of
// a UDP answer, both turned into the link's SNID.
#include <string>

#include "fuzz_support.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/manual_loop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lintel::fuzz::quietLogs();
  static lintel::platform::ManualLoop loop;
  static JNI_iOS_SDK link(JNI_iOS_SDK::Config{}, loop);
  const std::string text(reinterpret_cast<const char*>(data), size);
  link.jni_box().setSnidByUpnp(text);
  link.jni_box().setSnidByUdp(text);
  JNI_ZqBox::htoi(text);
  return 0;
}
