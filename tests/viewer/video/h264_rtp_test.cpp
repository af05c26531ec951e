// RFC 6184 unpacketiser and packetiser.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "viewer/video/h264_rtp.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Puts a 4-byte start code before each unit. The unpacketiser writes the same form, so the result
// can be compared with its output directly.
Bytes annexB(const std::vector<Bytes>& units) {
  Bytes out;
  for (const auto& u : units) {
    out.insert(out.end(), {0, 0, 0, 1});
    out.insert(out.end(), u.begin(), u.end());
  }
  return out;
}

// The size must be at least 1, because the first byte is always set to the header.
Bytes unitOf(uint8_t header, size_t size, uint8_t fill = 0x5A) {
  Bytes u(size, fill);
  u[0] = header;
  for (size_t i = 1; i < size; ++i) u[i] = (uint8_t)(1 + i % 250);  // no zero bytes: no start codes inside
  return u;
}

// Keeps the buffer and write position from one payload to the next, so several payloads build up
// one stream. Nothing here resets pos.
struct Unpacker {
  h264_unpacketizer_t u;
  Bytes buf;
  unsigned pos = 0;
  bool complete = false;
  explicit Unpacker(size_t size = 4096) : buf(size) { h264_unpacketizer_init(&u); }
  int feed(const Bytes& payload) {
    // Cleared first, so that afterwards the flag speaks for this payload and not for an earlier
    // one.
    complete = false;
    return h264_unpacketize(&u, payload.data(), payload.size(), buf.data(), buf.size(), &pos, &complete);
  }
  Bytes out() const { return Bytes(buf.begin(), buf.begin() + pos); }
};

TEST(H264Unpacketize, SingleNalUnitGetsAStartCodeAndCompletes) {
  Unpacker up;
  Bytes nal = {0x65, 1, 2, 3};
  ASSERT_EQ(up.feed(nal), 0);
  EXPECT_TRUE(up.complete);
  EXPECT_EQ(up.out(), annexB({nal}));
}

TEST(H264Unpacketize, StapAAppendsEveryUnitWithoutCompleting) {
  Unpacker up;
  Bytes sps = {0x67, 0x42, 0xC0, 0x16}, pps = {0x68, 0xCE, 0x3C, 0x80};
  // 0x78 has type 24 in its low five bits, a STAP-A. Each unit in it follows a 16-bit length with
  // the high byte first, here 0, 4.
  Bytes stap = {0x78, 0, 4};
  stap.insert(stap.end(), sps.begin(), sps.end());
  stap.insert(stap.end(), {0, 4});
  stap.insert(stap.end(), pps.begin(), pps.end());
  ASSERT_EQ(up.feed(stap), 0);
  EXPECT_FALSE(up.complete);
  ASSERT_EQ(up.feed({0x65, 9, 9}), 0);
  EXPECT_TRUE(up.complete);
  // The parameter sets stayed in the buffer, and the single unit that completed the stream was
  // added behind them.
  EXPECT_EQ(up.out(), annexB({sps, pps, {0x65, 9, 9}}));
}

TEST(H264Unpacketize, FuAFragmentsRebuildTheUnitHeader) {
  Unpacker up;
  // indicator: F 0, NRI 3, type 28; headers: S/E bits and type 5
  ASSERT_EQ(up.feed({0x7C, 0x85, 1, 2}), 0);
  EXPECT_FALSE(up.complete);
  ASSERT_EQ(up.feed({0x7C, 0x05, 3}), 0);
  EXPECT_FALSE(up.complete);
  // 0x45 is the end bit 0x40 with type 5; the middle fragment's 0x05 has neither the start nor the
  // end bit.
  ASSERT_EQ(up.feed({0x7C, 0x45, 4, 5}), 0);
  EXPECT_TRUE(up.complete);
  // The unit header comes from both bytes: the top three bits of 0x7C give 0x60, and type 5 makes
  // it 0x65. The two FU-A bytes themselves are not copied.
  EXPECT_EQ(up.out(), annexB({{0x65, 1, 2, 3, 4, 5}}));
}

TEST(H264Unpacketize, FailuresLeaveNothingPartial) {
  struct Case {
    const char* name;
    std::vector<Bytes> before;  // fed first
    Bytes payload;
    // A fragment whose start is not known is reported as discarded; a malformed or unsupported
    // payload is reported as failed.
    int rc;
    // 7 means the whole unit received earlier is kept. 0 means the buffer was emptied, as happens
    // with the unsupported types.
    size_t pos_after;  // expected length afterwards
  };
  const Bytes single = {0x41, 7, 7};  // 4 + 3 = 7 bytes once unpacketised
  const std::vector<Case> cases = {
      {"one byte", {single}, {0x41}, H264_UNPACK_FAILED, 7},
      {"empty", {single}, {}, H264_UNPACK_FAILED, 7},
      {"STAP-B", {single}, {0x19, 0, 0, 1, 0, 1, 0x41}, H264_UNPACK_FAILED, 0},
      {"FU-B", {single}, {0x1D, 0x85, 0, 1, 2}, H264_UNPACK_FAILED, 0},
      {"type 0", {single}, {0x00, 1}, H264_UNPACK_FAILED, 0},
      {"STAP-A size past the end", {single}, {0x18, 0, 9, 0x41, 1}, H264_UNPACK_FAILED, 7},
      {"STAP-A zero size", {single}, {0x18, 0, 0}, H264_UNPACK_FAILED, 7},
      {"STAP-A odd tail", {single}, {0x18, 0, 1, 0x41, 0}, H264_UNPACK_FAILED, 7},
      {"FU-A continuation without start", {single}, {0x7C, 0x05, 1, 2}, H264_UNPACK_DISCARDED, 7},
      {"FU-A end without start", {single}, {0x7C, 0x45, 1, 2}, H264_UNPACK_DISCARDED, 7},
      {"FU-A continuation after a lost payload", {single, {0x7C, 0x85, 1}, {0x01}}, {0x7C, 0x45, 2},
       H264_UNPACK_DISCARDED, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Unpacker up;
    // Results are ignored because the last case feeds a bad one-byte payload on purpose. It ends
    // the fragment begun before it, so the end fragment is discarded and the length returns to 7.
    for (const auto& b : c.before) up.feed(b);
    EXPECT_EQ(up.feed(c.payload), c.rc);
    EXPECT_EQ(up.pos, c.pos_after);
  }
}

TEST(H264Unpacketize, AUnitThatDoesNotFitIsRefused) {
  Unpacker up(16);
  // The start code counts towards the size: 4 + 12 = 16. One byte more, below, is refused with
  // nothing left in the buffer.
  EXPECT_EQ(up.feed(unitOf(0x41, 12)), 0);  // 16 bytes: exactly full
  EXPECT_EQ(up.pos, 16u);
  Unpacker up2(16);
  EXPECT_EQ(up2.feed(unitOf(0x41, 13)), H264_UNPACK_FAILED);
  EXPECT_EQ(up2.pos, 0u);
  // A fragmented unit that outgrows the buffer is dropped back to the last whole unit.
  Unpacker up3(20);
  ASSERT_EQ(up3.feed({0x41, 1}), 0);  // 6 bytes
  // 6 bytes are in use; the start code, the rebuilt header and four data bytes bring that to 15.
  // The next nine would make 24, more than the buffer's 20.
  ASSERT_EQ(up3.feed({0x7C, 0x85, 1, 2, 3, 4}), 0);
  EXPECT_EQ(up3.feed(Bytes{0x7C, 0x05, 1, 2, 3, 4, 5, 6, 7, 8, 9}), H264_UNPACK_FAILED);
  EXPECT_EQ(up3.pos, 6u);
  // Its end is then discarded too.
  EXPECT_EQ(up3.feed({0x7C, 0x45, 1}), H264_UNPACK_DISCARDED);
  EXPECT_EQ(up3.pos, 6u);
}

TEST(H264Unpacketize, ASingleUnitAfterAnUnfinishedFragmentDropsTheFragment) {
  Unpacker up;
  ASSERT_EQ(up.feed({0x7C, 0x85, 1, 2}), 0);
  ASSERT_EQ(up.feed({0x41, 3}), 0);
  // The 7 bytes of the unfinished unit are gone, so the output starts with the new unit instead of
  // following a broken one.
  EXPECT_EQ(up.out(), annexB({{0x41, 3}}));
}

TEST(H264Packetize, AUnitOverTheMtuBecomesFuAFragments) {
  Bytes nal = unitOf(0x65, 4000);
  Bytes bits = annexB({nal});
  h264_packetizer_t p;
  h264_packetizer_init(&p, H264_DEFAULT_MTU);
  unsigned pos = 0;
  Bytes out(H264_DEFAULT_MTU);
  std::vector<Bytes> payloads;
  // A call yields at most one payload and moves pos forward. Its length may be 0, in which case
  // there is nothing to collect.
  while (pos < bits.size()) {
    size_t len = 0;
    ASSERT_EQ(h264_packetize(&p, bits.data(), bits.size(), &pos, out.data(), out.size(), &len), 0);
    if (len) payloads.emplace_back(out.begin(), out.begin() + len);
  }
  // The unit's header byte is not sent as data, since the fragments carry its parts. Three pieces
  // of 1298 make 3894, leaving 105 bytes for the fourth.
  ASSERT_EQ(payloads.size(), 4u);  // 3999 data bytes in pieces of 1298
  for (size_t i = 0; i < payloads.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE(payloads[i].size(), (size_t)H264_DEFAULT_MTU);
    EXPECT_EQ(payloads[i][0], 0x7C);  // NRI of the unit, type 28
    EXPECT_EQ(payloads[i][1] & 0x1F, 5);
    // The start bit belongs to the first fragment alone, and the end bit, checked next, to the
    // last.
    EXPECT_EQ((payloads[i][1] & 0x80) != 0, i == 0);
    EXPECT_EQ((payloads[i][1] & 0x40) != 0, i + 1 == payloads.size());
  }
  Unpacker up(8192);
  for (const auto& pl : payloads) ASSERT_EQ(up.feed(pl), 0);
  EXPECT_TRUE(up.complete);
  EXPECT_EQ(up.out(), bits);
}

TEST(H264Packetize, SmallUnitsAreAggregatedAndAMidSizeUnitGoesAlone) {
  // 1290 bytes fit a payload alone but not together with the two small units.
  Bytes sps = unitOf(0x67, 10), pps = unitOf(0x68, 4), idr = unitOf(0x65, 1290);
  Bytes bits = annexB({sps, pps, idr});
  h264_packetizer_t p;
  h264_packetizer_init(&p, H264_DEFAULT_MTU);
  unsigned pos = 0;
  Bytes out(H264_DEFAULT_MTU);
  size_t len = 0;
  ASSERT_EQ(h264_packetize(&p, bits.data(), bits.size(), &pos, out.data(), out.size(), &len), 0);
  ASSERT_EQ(out[0] & 0x1F, 24);
  EXPECT_EQ(out[0] & 0x60, 0x60);  // the highest NRI of its units
  // One STAP-A byte, then a 2-byte length before each unit: 1 + 2 + 10 + 2 + 4 = 19. Adding the
  // large unit would take 2 + 1290 more, 1311 in all, which is over the limit.
  EXPECT_EQ(len, 1u + 2 + 10 + 2 + 4);
  ASSERT_EQ(h264_packetize(&p, bits.data(), bits.size(), &pos, out.data(), out.size(), &len), 0);
  EXPECT_EQ(len, 1290u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + len), idr);
  EXPECT_EQ(pos, bits.size());
}

// Random Annex B buffers survive packetising and unpacketising (3-byte start codes and
// trailing zeros come back as 4-byte codes without them).
TEST(H264Packetize, RoundTripOfRandomUnits) {
  std::mt19937 rng(6184);
  for (int round = 0; round < 300; ++round) {
    std::vector<Bytes> units;
    Bytes bits;
    int n = 1 + (int)(rng() % 6);
    for (int i = 0; i < n; ++i) {
      // About one unit in four may be up to 5001 bytes long and so need fragments; the others stay
      // at 201 or less and can be aggregated.
      size_t size = 2 + rng() % (rng() % 4 == 0 ? 5000 : 200);  // a payload is at least 2 bytes
      Bytes u(size);
      // No zero bytes, so a unit holds no start code and has no trailing zeros that would be lost
      // on the way.
      for (auto& b : u) b = (uint8_t)(1 + rng() % 255);
      // Any NRI, with types 1 to 23. Types from 24 up mark aggregates and fragments in RTP and
      // would not be read back as plain units.
      u[0] = (uint8_t)((rng() % 4) << 5 | (1 + rng() % 23));
      units.push_back(u);
      Bytes code = rng() % 2 ? Bytes{0, 0, 1} : Bytes{0, 0, 0, 1};
      bits.insert(bits.end(), code.begin(), code.end());
      bits.insert(bits.end(), u.begin(), u.end());
      if (rng() % 5 == 0) bits.push_back(0);
    }
    h264_packetizer_t p;
    h264_packetizer_init(&p, H264_DEFAULT_MTU);
    // Nothing is removed between payloads, so the buffer must hold a whole round: six units of
    // 5001 bytes with their start codes make 30030 bytes.
    Unpacker up(64 * 1024);
    unsigned pos = 0;
    Bytes out(H264_DEFAULT_MTU);
    // Turns a packetiser that stops moving forward into a test failure instead of an endless loop.
    int guard = 0;
    while (pos < bits.size() && ++guard < 1000) {
      size_t len = 0;
      ASSERT_EQ(h264_packetize(&p, bits.data(), bits.size(), &pos, out.data(), out.size(), &len), 0);
      ASSERT_LE(len, (size_t)H264_DEFAULT_MTU);
      if (len) {
        ASSERT_EQ(up.feed(Bytes(out.begin(), out.begin() + len)), 0);
      }
    }
    ASSERT_LT(guard, 1000);
    EXPECT_EQ(up.out(), annexB(units)) << "round " << round;
  }
}

// Random payloads, some shaped like real ones, never take the unpacketiser outside its buffer
// (AddressSanitizer watches the asan build) and never leave more than the buffer holds.
TEST(H264Unpacketize, FuzzRandomPayloads) {
  std::mt19937 rng(98);
  // The sizes include no room at all and 5 bytes, just enough for a start code and one byte of a
  // unit.
  for (size_t cap : {size_t{0}, size_t{5}, size_t{64}, size_t{2048}}) {
    h264_unpacketizer_t u;
    h264_unpacketizer_init(&u);
    Bytes buf(cap);
    uint8_t* bits = cap ? buf.data() : nullptr;
    Bytes dummy(1);
    // An empty vector may give a null pointer. The dummy byte keeps the pointer valid while the
    // size passed is still 0, so the size alone has to prevent writes.
    if (!bits) bits = dummy.data();
    unsigned pos = 0;
    for (int i = 0; i < 20000; ++i) {
      // One payload in eight has 0 to 2 bytes, to reach the length checks often.
      size_t len = rng() % 8 == 0 ? rng() % 3 : rng() % 1500;
      Bytes payload(len);
      for (auto& b : payload) b = (uint8_t)rng();
      // Half the payloads get type 24 or 28 with their top three bits kept. Purely random bytes
      // would have one of these two types just once in sixteen.
      if (len > 0 && rng() % 2) payload[0] = (uint8_t)((payload[0] & 0xE0) | (rng() % 3 == 0 ? 24 : 28));
      bool complete = false;
      int rc = h264_unpacketize(&u, len ? payload.data() : nullptr, len, bits, cap, &pos, &complete);
      ASSERT_TRUE(rc == 0 || rc == H264_UNPACK_FAILED || rc == H264_UNPACK_DISCARDED);
      ASSERT_LE(pos, cap);
      // Also empties the buffer at random moments, so pos can drop to 0 while u is still in the
      // middle of a fragmented unit.
      if (complete || rng() % 50 == 0) pos = 0;
    }
  }
}

TEST(H264Packetize, FuzzRandomBuffers) {
  std::mt19937 rng(1300);
  for (int round = 0; round < 2000; ++round) {
    Bytes bits(rng() % 6000);
    // About a quarter of the bytes are 0 and a quarter are 1, so start codes, empty units and runs
    // of zeros turn up often.
    for (auto& b : bits) b = (uint8_t)(rng() % 4 == 0 ? 0 : rng() % 3 == 0 ? 1 : rng());
    h264_packetizer_t p;
    // The limit starts at 3, the smallest that lets a fragment carry a data byte after its two
    // header bytes.
    h264_packetizer_init(&p, 3 + rng() % 1400);
    // Exactly as large as the limit, so a payload that went over it would also leave the vector.
    Bytes out(p.mtu);
    unsigned pos = 0;
    int guard = 0;
    while (pos < bits.size() && ++guard < 10000) {
      size_t len = 0;
      ASSERT_EQ(h264_packetize(&p, bits.data(), bits.size(), &pos, out.data(), out.size(), &len), 0);
      ASSERT_LE(len, (size_t)p.mtu);
      ASSERT_LE(pos, bits.size());
    }
    ASSERT_LT(guard, 10000);
  }
  h264_packetizer_t p;
  h264_packetizer_init(&p, H264_DEFAULT_MTU);
  Bytes small(10);
  unsigned pos = 0;
  size_t len = 0;
  Bytes bits = {0, 0, 1, 0x41};
  // The one-byte unit would fit in 10 bytes, but the output buffer is smaller than the
  // packetiser's limit and the call is refused for that.
  EXPECT_EQ(h264_packetize(&p, bits.data(), bits.size(), &pos, small.data(), small.size(), &len), -1);
}

}  // namespace
