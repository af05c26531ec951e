// The gateway link's readers: the same bytes, cut into reads, through the LAN reader (records
// held across reads and resynchronised) and the relay reader (relay frames, login, replies).
// The links have no socket and no delegate; replies are parsed by the real parser.
#include "fuzz_support.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/manual_loop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lintel::fuzz::quietLogs();
  static lintel::platform::ManualLoop loop;
  static JNI_iOS_SDK lan(JNI_iOS_SDK::Config{}, loop);
  static JNI_iOS_SDK relay(JNI_iOS_SDK::Config{}, loop);
  lintel::fuzz::inReads(data, size, [](const std::uint8_t* read, std::size_t n) {
    lan.lanDataProc(read, n);
    relay.remoteDataProc(read, n);
  });
  loop.runUntilIdle();
  return 0;
}
