// Received RTP packets: the header (CSRC list, extension, padding), then the H.264 payload
// through the unpacketiser (single units, aggregation and fragmentation packets). The input is
// cut into packets as the transports would deliver them.
#include <vector>

#include "fuzz_support.h"
#include "viewer/rtp/rtp.h"
#include "viewer/utils/log.h"
#include "viewer/video/h264_rtp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lintel::fuzz::quietLogs();
  log_set_sink([](int, const char*, size_t, void*) {}, nullptr);
  h264_unpacketizer_t unpacketizer;
  h264_unpacketizer_init(&unpacketizer);
  std::vector<std::uint8_t> bits(64 * 1024);
  unsigned pos = 0;
  lintel::fuzz::inReads(data, size, [&](const std::uint8_t* packet, std::size_t n) {
    rtp_header_t header;
    const std::uint8_t* payload = nullptr;
    int payloadLength = 0;
    if (rtp_decode_rtp(nullptr, packet, static_cast<int>(n), &header, &payload, &payloadLength) != 0) return;
    bool complete = false;
    h264_unpacketize(&unpacketizer, payload, static_cast<std::size_t>(payloadLength), bits.data(), bits.size(), &pos,
                     &complete);
    if (complete) pos = 0;
  });
  return 0;
}
