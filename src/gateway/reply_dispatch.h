// The seam between the link's reader thread and the reply parser.
#pragma once

#include <cstddef>
#include <cstdint>

class JNI_iOS_SDK;

// Consumes whole reply records from the front of `data` and delivers them through `link`'s
// delegate; returns the number of bytes consumed. A record cut by the end of `data` is not
// consumed: the reader keeps those bytes and calls again once more have arrived.
std::size_t dispatchReplyRecords(JNI_iOS_SDK& link, const std::uint8_t* data, std::size_t len);
