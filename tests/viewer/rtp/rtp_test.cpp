// RTP header coding: the sending template, sequence numbers, the receive-side parser (with a
// fuzz pass that runs under AddressSanitizer) and finished outgoing packets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "support/engine_log.h"
#include "viewer/rtp/rtp.h"

using lintel::testing::EngineLogCapture;

namespace {

using Bytes = std::vector<uint8_t>;

// Reads bytes 8 to 11 in network order, so 0x11 0x22 0x33 0x44 gives 0x11223344. The casts come
// before the shifts because a promoted int would overflow when a byte of 0x80 or more moves up by
// 24.
uint32_t ssrc_of(const uint8_t* h) {
  return (uint32_t)h[8] << 24 | (uint32_t)h[9] << 16 | (uint32_t)h[10] << 8 | h[11];
}

// Parses `bytes` from a heap copy of exactly their size, so any read past the end is caught.
int decode(const Bytes& bytes, rtp_header_t* h, int* payload_at, int* payload_len) {
  // An empty input still gets a one-byte block, while the length handed to the parser stays 0.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.empty() ? 1 : bytes.size()]);
  // data() of an empty vector may be null, and memcpy must not be given a null pointer even for
  // zero bytes.
  if (!bytes.empty()) memcpy(copy.get(), bytes.data(), bytes.size());
  const uint8_t* payload = nullptr;
  int r = rtp_decode_rtp(nullptr, copy.get(), (int)bytes.size(), h, &payload, payload_len);
  // The payload pointer refers to the copy, which is freed on return, so the caller gets an offset
  // instead. On failure *payload_at keeps the caller's value.
  if (r == 0) *payload_at = (int)(payload - copy.get());
  return r;
}

}  // namespace

TEST(Rtp, SessionTemplateAndSequence) {
  rtp_session_t s;
  ASSERT_EQ(Osrtp_session_init(&s, PAYLOAD_TYPE_GSM, 0x11223344u), 0);
  const uint8_t* h = nullptr;
  int hl = 0;
  ASSERT_EQ(rtp_encode_rtp(&s, PAYLOAD_TYPE_GSM, 0, 100, 0, &h, &hl), 0);
  ASSERT_EQ(hl, RTP_HEADER_SIZE);
  // A copy, because h and hl are reused by the later calls.
  const Bytes first(h, h + hl);
  EXPECT_EQ(first, (Bytes{0x80, 0x03, 0x00, 0x01, 0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44}));

  rtp_encode_rtp(&s, PAYLOAD_TYPE_H264, 1, 100, 0, &h, &hl);
  // The marker is the top bit of byte 1 and the payload type the low seven: 0x80 | 98 is 0xE2.
  EXPECT_EQ(h[1], 0x80 | 98);
  EXPECT_EQ(h[3], 2);
  // A zero length moves only the timestamp, and leaves the sequence alone.
  const uint8_t* untouched = nullptr;
  // The fifth argument is added to the timestamp. This call puts 7 in the session, which shows up
  // in the next header although that call adds 0.
  rtp_encode_rtp(&s, PAYLOAD_TYPE_GSM, 0, 0, 7, &untouched, &hl);
  EXPECT_EQ(untouched, nullptr);
  rtp_encode_rtp(&s, PAYLOAD_TYPE_GSM, 0, 10, 0, &h, &hl);
  EXPECT_EQ(h[3], 3);
  EXPECT_EQ(h[7], 7);

  // 65535 is followed by 0.
  s.seq = 65534;
  // The number is stepped before it is written: 65534 in the session goes out as 65535, just as a
  // new session's first packet carries 1.
  rtp_encode_rtp(&s, PAYLOAD_TYPE_GSM, 0, 10, 0, &h, &hl);
  EXPECT_EQ((h[2] << 8) | h[3], 65535);
  rtp_encode_rtp(&s, PAYLOAD_TYPE_GSM, 0, 10, 0, &h, &hl);
  EXPECT_EQ((h[2] << 8) | h[3], 0);
}

TEST(Rtp, ZeroAndAllOnesSsrcAreReplacedByRandomOnes) {
  // Fixes the sequence that random() yields, so a run can be repeated.
  srandom(12345);
  rtp_session_t a, b;
  Osrtp_session_init(&a, 3, 0);
  Osrtp_session_init(&b, 3, 0xFFFFFFFFu);
  EXPECT_NE(ssrc_of(a.header), 0xFFFFFFFFu);
  EXPECT_NE(ssrc_of(b.header), 0xFFFFFFFFu);
  EXPECT_NE(ssrc_of(a.header), ssrc_of(b.header));
}

TEST(Rtp, DecodeTable) {
  struct Case {
    const char* name;
    Bytes bytes;
    int result;
    int payload_at;
    int payload_len;
  };
  // Version 2, then 0xE2 for marker 1 and payload type 98, sequence 0x1234, timestamp 9 and the
  // SSRC. The loop below expects these same values from each accepted case.
  const Bytes fixed = {0x80, 0xE2, 0x12, 0x34, 0, 0, 0, 9, 0xA, 0xB, 0xC, 0xD};
  // Swaps the first byte and appends a tail. In b0 the low four bits count CSRC words, 0x10
  // announces an extension and 0x20 padding, so 0x91 means one CSRC plus an extension.
  auto with = [&](uint8_t b0, Bytes tail) {
    Bytes b = fixed;
    b[0] = b0;
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  // Offsets add up from 12: two CSRC give 12 + 2*4 = 20, and a one-word extension gives 12 + 4 + 4
  // = 20. Padding of 2 cuts five bytes to 3, while a count of 0 or one beyond the payload leaves
  // the length as it was.
  const std::vector<Case> cases = {
      {"header only", fixed, 0, 12, 0},
      {"payload", with(0x80, {1, 2, 3}), 0, 12, 3},
      {"empty", {}, -1, 0, 0},
      {"shorter than the fixed header", Bytes(fixed.begin(), fixed.begin() + 11), -1, 0, 0},
      {"two CSRC", with(0x82, {0, 0, 0, 1, 0, 0, 0, 2, 7}), 0, 20, 1},
      {"CSRC list cut short", with(0x82, {0, 0, 0, 1, 0, 0}), -1, 0, 0},
      {"extension of one word", with(0x90, {0xBE, 0xDE, 0, 1, 1, 2, 3, 4, 9, 9}), 0, 20, 2},
      {"extension header cut short", with(0x90, {0xBE, 0xDE}), -1, 0, 0},
      {"extension longer than the packet", with(0x90, {0xBE, 0xDE, 0xFF, 0xFF, 1, 2}), -1, 0, 0},
      {"CSRC and extension", with(0x91, {0, 0, 0, 1, 0, 0, 0, 0, 5}), 0, 20, 1},
      {"padding of 2", with(0xA0, {1, 2, 3, 0, 2}), 0, 12, 3},
      {"padding count larger than the payload", with(0xA0, {1, 9}), 0, 12, 2},
      {"padding bit without payload", with(0xA0, {}), 0, 12, 0},
      {"padding count 0", with(0xA0, {1, 2, 0}), 0, 12, 3},
  };
  for (const auto& c : cases) {
    rtp_header_t h{};
    int at = -1, len = -1;
    int r = decode(c.bytes, &h, &at, &len);
    EXPECT_EQ(r, c.result) << c.name;
    if (r == 0 && c.result == 0) {
      EXPECT_EQ(at, c.payload_at) << c.name;
      EXPECT_EQ(len, c.payload_len) << c.name;
      // header_len takes in the CSRC list and the extension, so it equals the payload offset.
      EXPECT_EQ(h.header_len, c.payload_at) << c.name;
      EXPECT_EQ(h.seq, 0x1234) << c.name;
      EXPECT_EQ(h.marker, 1) << c.name;
      EXPECT_EQ(h.payload_type, 98) << c.name;
      EXPECT_EQ(h.timestamp, 9u) << c.name;
      EXPECT_EQ(h.ssrc, 0x0A0B0C0Du) << c.name;
    }
  }
}

TEST(Rtp, OtherVersionsAreRefusedWithTheirNumber) {
  for (int version : {0, 1, 3}) {
    // Made anew for each version, so the count of one error line belongs to this packet alone.
    EngineLogCapture log;
    Bytes b(20, 0);
    // The version sits in the top two bits, so 3 gives 0xC0. With 20 bytes the packet is long
    // enough that the version alone decides.
    b[0] = (uint8_t)(version << 6);
    rtp_header_t h;
    int at, len;
    EXPECT_EQ(decode(b, &h, &at, &len), -1);
    EXPECT_EQ(log.count("[ERRO]"), 1);
    EXPECT_TRUE(log.contains("]: rtp version: " + std::to_string(version) + "\n"));
  }
}

TEST(Rtp, RandomAndTruncatedPacketsStayInsideTheirBuffer) {
  EngineLogCapture quiet;
  std::mt19937 rng(77);
  for (int i = 0; i < 20000; ++i) {
    // Lengths run from 0 to 79, so some packets are shorter than the fixed header.
    Bytes b(rng() % 80);
    for (auto& x : b) x = (uint8_t)rng();
    // Keeps the random padding, extension and CSRC bits, so the length arithmetic behind the
    // version check gets exercised.
    if (!b.empty() && (i & 1)) b[0] = (uint8_t)(0x80 | (b[0] & 0x3F));  // mostly version 2
    rtp_header_t h;
    int at = 0, len = 0;
    if (decode(b, &h, &at, &len) == 0) {
      ASSERT_GE(len, 0);
      ASSERT_LE(at + len, (int)b.size());
    }
  }
}

TEST(Rtp, FinishedPacketCarriesInterleavedAndRtpHeaders) {
  // The packet is laid over raw bytes, so the array needs the struct's alignment as well as room
  // for the largest packet and its interleaved header.
  alignas(avpacket_t) uint8_t storage[AVPACKET_SIZE(RTP_MAX_PACKET + RTP_INTERLEAVED_HEADER_SIZE)];
  auto* p = reinterpret_cast<avpacket_t*>(storage);
  rtp_session_t s;
  Osrtp_session_init(&s, PAYLOAD_TYPE_GSM, 0x01020304u);
  memset(p->buf + RTP_PAYLOAD_OFFSET, 0x5A, 330);  // 1600 samples of GSM: 10 frames of 33 bytes
  ASSERT_EQ(rtp_packet_finish(&s, p, AVPACKET_KIND_AUDIO, PAYLOAD_TYPE_GSM, 0, 330), 0);
  EXPECT_EQ(p->kind, AVPACKET_KIND_AUDIO);
  EXPECT_EQ(p->offset, 4);
  EXPECT_EQ(p->len, 342);
  // The interleaved length 0x0156 is 342, the 12-byte RTP header plus 330 of payload; its own four
  // bytes are not counted.
  EXPECT_EQ(Bytes(p->buf, p->buf + 16),
            (Bytes{0x24, 0x00, 0x01, 0x56, 0x80, 0x03, 0x00, 0x01, 0, 0, 0, 0, 1, 2, 3, 4}));
  // The limit is inclusive: header and payload together may fill RTP_MAX_PACKET exactly, and one
  // byte more is refused.
  EXPECT_EQ(rtp_packet_finish(&s, p, AVPACKET_KIND_VIDEO, 98, 1, RTP_MAX_PACKET - RTP_HEADER_SIZE), 0);
  EXPECT_EQ(rtp_packet_finish(&s, p, AVPACKET_KIND_VIDEO, 98, 1, RTP_MAX_PACKET - RTP_HEADER_SIZE + 1), -1);
}
