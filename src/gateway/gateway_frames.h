// Frames of the gateway link: the LAN frame, the cloud-wrapped frame, the direct frame, the
// relay frames (head, login reply) and the fixed-size record of the send pipe.
//
// Every multi-byte integer on the gateway wire is little-endian. The builders write into a
// buffer the caller owns, so that a command costs no allocation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace lintel::gateway {

// The four bytes that name the gateway inside each LAN frame (its serial, low byte first).
using Snid = std::array<std::uint8_t, 4>;
inline constexpr Snid kCloudSnid{0xFF, 0xFF, 0xFF, 0xFF};

inline constexpr std::uint8_t kFrameMarker = 0xFE;
inline constexpr std::size_t kLanFrameHead = 7;     // length (2), SNID (4), marker (1)
inline constexpr std::size_t kCloudFrameHead = 13;  // length (2), type (2), inner length (2), LAN head
inline constexpr std::size_t kDirectFrameHead = 6;  // length (2), SNID (4)

// The send pipe carries records of exactly 502 bytes: frame length (1), pipe type (1), frame.
// A record is below the pipe's atomic write size, so records written by several threads at once
// never interleave.
inline constexpr std::size_t kPipeRecordSize = 502;
inline constexpr std::size_t kPipeRecordHead = 2;
inline constexpr std::size_t kMaxPipeFrame = 255;  // the record's one-byte frame length
inline constexpr std::size_t kMaxLanPayload = kMaxPipeFrame - kLanFrameHead;      // 248
inline constexpr std::size_t kMaxCloudPayload = kMaxPipeFrame - kCloudFrameHead;  // 242
using PipeRecord = std::array<std::uint8_t, kPipeRecordSize>;

// What the writer does after it has written a record's frame.
enum PipeType : std::uint8_t {
  kPipeHeartbeat = 0,       // no pause
  kPipeGroupControl = 1,    // 200 ms pause
  kPipeCommand = 2,         // no pause
  kPipeSceneCreate = 0x91,  // wait for the scene reply, at most 19 x 30 ms
};

// Connect types and link states of the link.
enum ConnectType : int { kConnectNone = 0, kConnectLan = 2, kConnectCloud = 3 };
enum LinkState : int { kLinkIdle = 0, kLinkLost = 4, kLinkWriteFailed = 5, kLinkUp = 6 };

// Frames exchanged with the cloud relay: a 6-byte head (total length, type, payload length),
// then the payload.
inline constexpr std::size_t kRelayHead = 6;
// The largest relay frame the link accepts; the relay sends status texts and single reply
// records, far below this.
inline constexpr std::size_t kMaxRelayFrame = 4096;
enum RelayFrameType : std::uint16_t {
  kRelayStatus = 10,        // from the relay: login status text
  kRelayReply = 11,         // from the relay: one gateway reply record
  kRelayToGateway = 12,     // to the relay: a LAN frame for the gateway
  kRelayLoginRequest = 80,  // from the relay: asks for the credentials
  kRelayLoginReply = 81,    // to the relay: "name password"
};

inline constexpr std::size_t kMaxLoginText = 99;
inline constexpr std::size_t kMaxAddressText = 255;

inline void putLe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline std::uint16_t getLe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Writes the LAN frame of `payload` (n bytes) to `out`, which has room for n + 7 bytes.
// Returns n + 7, or 0 when n + 7 does not fit a 16-bit length.
std::size_t buildLanFrame(const Snid& snid, const std::uint8_t* payload, std::size_t n, std::uint8_t* out);
// Writes the cloud-wrapped frame of `payload` (type 12 around a LAN frame with the SNID
// FF FF FF FF) to `out`, which has room for n + 13 bytes. Returns n + 13, or 0 when too long.
std::size_t buildCloudFrame(const std::uint8_t* payload, std::size_t n, std::uint8_t* out);

// Fills `record` for `payload` framed for the link of `connectType` (LAN or cloud). Returns
// false, leaving the record undefined, for any other connect type and for a payload longer
// than the record's frame limit (248 bytes on LAN, 242 on the cloud link).
bool buildPipeRecord(PipeRecord& record, int connectType, const Snid& snid, const std::uint8_t* payload,
                     std::size_t n, std::uint8_t pipeType);

// The direct frame of the firmware messages: length n + 6, SNID, message; no marker. Empty
// when the message does not fit the 16-bit length.
std::vector<std::uint8_t> buildDirectFrame(const Snid& snid, const std::uint8_t* message, std::size_t n);

// The login reply (type 81) for "name password". Empty when the text is over 99 bytes.
std::vector<std::uint8_t> buildLoginReply(std::string_view loginText);

// A relay frame of any type around `payload` (used by the fake relay and by tests).
std::vector<std::uint8_t> buildRelayFrame(std::uint16_t type, const std::uint8_t* payload, std::size_t n);

// The gateway serial read as a hexadecimal number, low 32 bits, low byte first:
// "0123abcd" gives CD AB 23 01. Letters continue the digits through the alphabet ("g" is 16);
// the first character that is neither digit nor letter ends the text.
// The serial text read as a hexadecimal number: a digit adds its value, a letter 10 for "a"
// or "A" and on through the alphabet ("g" is 16), each after multiplying by 16; the first
// character that is neither digit nor letter ends the text. "12g4" is 0x12 * 256 + 16 * 16 + 4.
std::uint64_t htoi(std::string_view text);

Snid snidFromSerialText(std::string_view serial);

// The head of one relay frame at the front of a byte stream.
struct RelayFrame {
  std::uint16_t type = 0;
  const std::uint8_t* payload = nullptr;
  std::size_t payloadLength = 0;
  std::size_t totalLength = 0;  // bytes to step over
};
enum class RelayCut {
  Frame,      // `frame` describes a whole frame at the front of the bytes
  NeedMore,   // the bytes end inside a frame: wait for the rest
  Malformed,  // the head holds a nonsense length: the stream cannot be followed
};
// Cuts the first relay frame out of `data`. The payload length is 16 bits and must fit inside
// the frame, the frame at least 6 bytes and at most 4096.
RelayCut cutRelayFrame(const std::uint8_t* data, std::size_t len, RelayFrame& frame);

}  // namespace lintel::gateway
