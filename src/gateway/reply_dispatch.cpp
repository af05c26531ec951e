// Placeholder until the reply parser lands: every byte is taken and dropped.
#include "gateway/reply_dispatch.h"

std::size_t dispatchReplyRecords(JNI_iOS_SDK&, const std::uint8_t*, std::size_t len) { return len; }
