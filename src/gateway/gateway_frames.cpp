/*
 * Builds the outgoing frames of the gateway link and cuts incoming relay frames out of a byte
 * stream. buildPipeRecord chooses the LAN or the cloud frame by connect type, and the cloud frame
 * is a relay head around a complete LAN frame. Lengths are checked before the first byte is
 * written, and a refusal shows as 0, false or an empty vector. No state is kept between calls.
 */
#include "gateway/gateway_frames.h"

#include <cstring>

namespace lintel::gateway {

std::size_t buildLanFrame(const Snid& snid, const std::uint8_t* payload, std::size_t n, std::uint8_t* out) {
  const std::size_t total = n + kLanFrameHead;
  if (total > 0xFFFF) return 0;
  putLe16(out, static_cast<std::uint16_t>(total));
  std::memcpy(out + 2, snid.data(), snid.size());
  out[6] = kFrameMarker;
  if (n > 0) std::memcpy(out + kLanFrameHead, payload, n);
  return total;
}

std::size_t buildCloudFrame(const std::uint8_t* payload, std::size_t n, std::uint8_t* out) {
  const std::size_t total = n + kCloudFrameHead;
  if (total > 0xFFFF) return 0;
  putLe16(out, static_cast<std::uint16_t>(total));
  putLe16(out + 2, kRelayToGateway);
  // The inner length covers the LAN frame with its head: a 10-byte payload gives inner length 17
  // and total 23. The total was checked above, so the smaller inner frame cannot be refused.
  putLe16(out + 4, static_cast<std::uint16_t>(n + kLanFrameHead));
  buildLanFrame(kCloudSnid, payload, n, out + 6);
  return total;
}

bool buildPipeRecord(PipeRecord& record, int connectType, const Snid& snid, const std::uint8_t* payload,
                     std::size_t n, std::uint8_t pipeType) {
  std::size_t frameLength = 0;
  std::uint8_t* frame = record.data() + kPipeRecordHead;
  if (connectType == kConnectLan) {
    // The limit is tighter than buildLanFrame's own because record[0] has one byte for the frame
    // length: 248 + 7 is exactly 255.
    if (n > kMaxLanPayload) return false;
    frameLength = buildLanFrame(snid, payload, n, frame);
  } else if (connectType == kConnectCloud) {
    if (n > kMaxCloudPayload) return false;
    frameLength = buildCloudFrame(payload, n, frame);
  } else {
    return false;
  }
  // Record bytes behind the frame keep their old content; this length tells where the frame ends.
  record[0] = static_cast<std::uint8_t>(frameLength);
  record[1] = pipeType;
  return true;
}

std::vector<std::uint8_t> buildDirectFrame(const Snid& snid, const std::uint8_t* message, std::size_t n) {
  const std::size_t total = n + kDirectFrameHead;
  if (total > 0xFFFF) return {};
  std::vector<std::uint8_t> frame(total);
  putLe16(frame.data(), static_cast<std::uint16_t>(total));
  std::memcpy(frame.data() + 2, snid.data(), snid.size());
  if (n > 0) std::memcpy(frame.data() + kDirectFrameHead, message, n);
  return frame;
}

std::vector<std::uint8_t> buildRelayFrame(std::uint16_t type, const std::uint8_t* payload, std::size_t n) {
  const std::size_t total = n + kRelayHead;
  if (total > 0xFFFF) return {};
  std::vector<std::uint8_t> frame(total);
  putLe16(frame.data(), static_cast<std::uint16_t>(total));
  putLe16(frame.data() + 2, type);
  putLe16(frame.data() + 4, static_cast<std::uint16_t>(n));
  if (n > 0) std::memcpy(frame.data() + kRelayHead, payload, n);
  return frame;
}

std::vector<std::uint8_t> buildLoginReply(std::string_view loginText) {
  if (loginText.size() > kMaxLoginText) return {};
  return buildRelayFrame(kRelayLoginReply, reinterpret_cast<const std::uint8_t*>(loginText.data()),
                         loginText.size());
}

std::uint64_t htoi(std::string_view text) {
  std::uint64_t number = 0;
  for (char c : text) {
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'z') {
      digit = static_cast<unsigned>(c - 'a') + 10;
    } else if (c >= 'A' && c <= 'Z') {
      digit = static_cast<unsigned>(c - 'A') + 10;
    } else {
      break;
    }
    number = number * 16 + digit;
  }
  return number;
}

// The low 32 bits are the last eight characters read, so in a longer serial the leading ones have
// no effect. An empty serial gives four zero bytes.
Snid snidFromSerialText(std::string_view serial) {
  const std::uint64_t number = htoi(serial);
  const auto low = static_cast<std::uint32_t>(number);
  return Snid{static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(low >> 8),
              static_cast<std::uint8_t>(low >> 16), static_cast<std::uint8_t>(low >> 24)};
}

// The caller keeps `data` alive while it uses the frame, since the payload points into it. `frame`
// is written only when the result is Frame.
RelayCut cutRelayFrame(const std::uint8_t* data, std::size_t len, RelayFrame& frame) {
  if (len < 2) return RelayCut::NeedMore;
  const std::size_t total = getLe16(data);
  // Checked as soon as two bytes are there, so a bad length is reported at once instead of waiting
  // for bytes that may never come.
  if (total < kRelayHead || total > kMaxRelayFrame) return RelayCut::Malformed;
  if (len < kRelayHead) return RelayCut::NeedMore;
  const std::size_t payloadLength = getLe16(data + 4);
  // A payload shorter than the frame is accepted; stepping by totalLength skips the bytes behind
  // it.
  if (payloadLength > total - kRelayHead) return RelayCut::Malformed;
  if (len < total) return RelayCut::NeedMore;
  frame.type = getLe16(data + 2);
  frame.payload = data + kRelayHead;
  frame.payloadLength = payloadLength;
  frame.totalLength = total;
  return RelayCut::Frame;
}

}  // namespace lintel::gateway
