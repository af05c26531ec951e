// The link's reader thread hands its bytes to the reply parser here; replies go to the link's
// delegate (see reply_delivery.h).
#include "gateway/reply_dispatch.h"

#include "gateway/JNI_iOS_SDK.h"
#include "gateway/reply_delivery.h"

std::size_t dispatchReplyRecords(JNI_iOS_SDK& link, const std::uint8_t* data, std::size_t len) {
  return lintel::gateway::dispatchReplies(link, data, len);
}
