// The link's reader thread hands its bytes to the reply parser here; replies go to the link's
// delegate (see reply_delivery.h).
#include "gateway/reply_dispatch.h"

#include "gateway/JNI_iOS_SDK.h"
#include "gateway/reply_delivery.h"

std::uint32_t JNI_iOS_SDK::rpcsProcessIncoming(std::span<const std::uint8_t> received, std::uint32_t ptr) {
  if (ptr >= received.size()) return 0;
  lintel::gateway::LinkReplySink<JNI_iOS_SDK> sink(*this);
  return static_cast<std::uint32_t>(lintel::gateway::parseReplyRecord(received.data() + ptr, received.size() - ptr, sink));
}

std::size_t dispatchReplyRecords(JNI_iOS_SDK& link, const std::uint8_t* data, std::size_t len) {
  const std::span<const std::uint8_t> received(data, len);
  std::size_t offset = 0;
  while (offset < len) {
    const std::uint32_t used = link.rpcsProcessIncoming(received, static_cast<std::uint32_t>(offset));
    if (used == 0) break;
    offset += used;
  }
  return offset;
}
