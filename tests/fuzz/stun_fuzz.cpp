// STUN and TURN messages as they come from the network.
#include "fuzz_support.h"
#include "viewer/stun/stun.h"
#include "viewer/utils/log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lintel::fuzz::quietLogs();
  log_set_sink([](int, const char*, size_t, void*) {}, nullptr);
  StunMessage message;
  stun_parse_message(reinterpret_cast<const char*>(data), static_cast<unsigned int>(size), &message);
  return 0;
}
