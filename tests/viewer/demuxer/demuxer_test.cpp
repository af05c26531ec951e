// The RTP demuxer: routing by payload type, header stripping, refusals and what they log, and
// random input (run under AddressSanitizer).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/engine_log.h"
#include "viewer/demuxer/rtp_demuxer.h"
#include "viewer/rtp/rtp.h"
#include "viewer/utils/ref_pool.h"

using lintel::testing::EngineLogCapture;

namespace {

// A play stream stand-in: records what it is given and takes it (or refuses it).
struct SinkPin {
  // Stays the first member: the write callback gets a pin_t pointer and casts it back to the
  // SinkPin around it.
  pin_t base{};
  bool refuse = false;
  struct Got {
    std::string payload;
    int64_t seq;
    int marker;
  };
  std::vector<Got> got;

  explicit SinkPin(int type) {
    base.type = type;
    base.write = [](pin_t* self, avpacket_t* p) {
      auto* sink = reinterpret_cast<SinkPin*>(self);
      // A refusal leaves the packet unreleased, so the demuxer has to give it back to the pool.
      if (sink->refuse) return -1;
      // The bytes are copied out before the packet is freed, because the pool may hand the same
      // buffer out again.
      sink->got.push_back({std::string(reinterpret_cast<char*>(p->buf + p->offset), (size_t)p->len), p->seq,
                           p->marker});
      ref_pool_free(p);
      return 0;
    };
  }
};

class Demuxer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ref_pool_create(&pool_, (int)AVPACKET_SIZE(1500), 8), 0);
    ASSERT_EQ(rtp_demuxer_create(&demuxer_, PAYLOAD_TYPE_GSM, PAYLOAD_TYPE_H264), 0);
    ASSERT_EQ(demuxer_->type, PIN_TYPE_RTP_DEMUXER);
  }
  void TearDown() override {
    // The demuxer goes first, so that the count below also covers what its destruction releases.
    demuxer_->destroy(demuxer_);
    EXPECT_EQ(ref_pool_free_count(&pool_), 8);  // nothing leaked or kept
    ref_pool_destroy(&pool_);
  }
  // A received packet as the transports deliver it: the RTP packet at `offset`.
  avpacket_t* packet(const std::vector<uint8_t>& rtp, int offset = 0) {
    auto* p = static_cast<avpacket_t*>(ref_pool_alloc(&pool_, 1));
    p->offset = offset;
    p->len = (int)rtp.size();
    // No RTP header can yield -1 for either field, so a test that reads 7 or 65535 knows the
    // demuxer filled it in.
    p->seq = -1;
    p->marker = -1;
    if (!rtp.empty()) memcpy(p->buf + offset, rtp.data(), rtp.size());
    return p;
  }
  static std::vector<uint8_t> rtp(int pt, uint16_t seq, int marker, const std::string& payload, uint8_t b0 = 0x80) {
    // The twelve-byte header: version 2 by default, marker bit over the payload type, big-endian
    // sequence number, timestamp 0, then the SSRC. Type 98 with the marker set gives 0xE2.
    std::vector<uint8_t> b = {b0, (uint8_t)((marker ? 0x80 : 0) | pt), (uint8_t)(seq >> 8), (uint8_t)seq, 0, 0, 0, 0,
                              1, 2, 3, 4};
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
  }

  ref_pool_t pool_{};
  pin_t* demuxer_ = nullptr;
  SinkPin audio_{PIN_TYPE_AUDIO_PLAY_STREAM};
  SinkPin video_{PIN_TYPE_VIDEO_PLAY_STREAM};
};

}  // namespace

TEST_F(Demuxer, RoutesByPayloadTypeAndStripsTheHeader) {
  EngineLogCapture log;
  ASSERT_EQ(demuxer_->set_output(demuxer_, &audio_.base), 0);
  ASSERT_EQ(demuxer_->set_output(demuxer_, &video_.base), 0);
  EXPECT_TRUE(log.contains("]: set audio pin\n"));
  EXPECT_TRUE(log.contains("]: set video pin\n"));
  EXPECT_EQ(rtp_demuxer_audio_pin(demuxer_), &audio_.base);
  EXPECT_EQ(rtp_demuxer_video_pin(demuxer_), &video_.base);
  EXPECT_EQ(demuxer_->start(demuxer_), 0);
  // Drops the lines logged by set_output, so the check for an empty log at the end covers the
  // writes alone.
  log.clear();

  EXPECT_EQ(demuxer_->write(demuxer_, packet(rtp(3, 7, 0, "gsm!"))), 0);
  // With the packet at offset 4 the payload starts at 4 + 12 = 16. Sequence number 65535 would
  // come out as -1 if it were read as a signed 16-bit value.
  EXPECT_EQ(demuxer_->write(demuxer_, packet(rtp(98, 65535, 1, "nal"), 4)), 0);
  for (int other : {127, 0, 8, 97, 99})
    EXPECT_EQ(demuxer_->write(demuxer_, packet(rtp(other, 1, 0, "x"))), 0) << other;
  // Padding: the last byte's count is taken off the payload.
  EXPECT_EQ(demuxer_->write(demuxer_, packet(rtp(98, 8, 0, std::string("abcd\0\0\3", 7), 0xA0))), 0);

  ASSERT_EQ(audio_.got.size(), 1u);
  EXPECT_EQ(audio_.got[0].payload, "gsm!");
  EXPECT_EQ(audio_.got[0].seq, 7);
  EXPECT_EQ(audio_.got[0].marker, 0);
  ASSERT_EQ(video_.got.size(), 2u);
  EXPECT_EQ(video_.got[0].payload, "nal");
  EXPECT_EQ(video_.got[0].seq, 65535);
  EXPECT_EQ(video_.got[0].marker, 1);
  // 0xA0 sets the padding bit. The final byte, 3, counts itself and the two zeros before it, so 7
  // - 3 = 4 bytes remain.
  EXPECT_EQ(video_.got[1].payload, "abcd");
  EXPECT_TRUE(log.lines().empty());  // keep-alives and unknown types go without a word
}

TEST_F(Demuxer, InvalidPacketsAreDroppedAndReleased) {
  demuxer_->set_output(demuxer_, &audio_.base);
  // In turn: version 1, four bytes where the header needs twelve, and a count of three CSRC
  // entries (12 bytes) with nothing after the fixed header.
  for (const auto& bad : {rtp(3, 1, 0, "v1", 0x40), std::vector<uint8_t>{0x80, 3, 0, 1}, rtp(3, 1, 0, "", 0x83)}) {
    EngineLogCapture log;
    // A dropped packet still returns 0: the demuxer has taken it, and the caller must not free it.
    EXPECT_EQ(demuxer_->write(demuxer_, packet(bad)), 0);
    EXPECT_TRUE(log.contains("[WARN]"));
    EXPECT_TRUE(log.contains("]: invalid rtp packet\n"));
  }
  EXPECT_TRUE(audio_.got.empty());
}

TEST_F(Demuxer, MissingOrRefusingPinsDropThePacket) {
  struct Case {
    bool set_pin;
    bool refuse;
    int pt;
    std::vector<std::string> lines;
  };
  // A missing pin logs its own line and then the general failure; a refusing pin logs the general
  // failure alone.
  const std::vector<Case> cases = {
      {false, false, 3, {"]: no audio pin, discard the packet\n", "]: write packet failed\n"}},
      {false, false, 98, {"]: no video pin, discard the packet\n", "]: write packet failed\n"}},
      {true, true, 3, {"]: write packet failed\n"}},
  };
  for (const auto& c : cases) {
    pin_t* d = nullptr;
    ASSERT_EQ(rtp_demuxer_create(&d, 3, 98), 0);
    SinkPin a(PIN_TYPE_AUDIO_PLAY_STREAM);
    a.refuse = c.refuse;
    if (c.set_pin) d->set_output(d, &a.base);
    // Capturing starts after set_output, whose own log line would upset the exact count below.
    EngineLogCapture log;
    EXPECT_EQ(d->write(d, packet(rtp(c.pt, 1, 0, "data"))), 0);
    EXPECT_EQ((int)log.lines().size(), (int)c.lines.size());
    for (const auto& l : c.lines) EXPECT_TRUE(log.contains(l)) << l;
    d->destroy(d);
  }
}

TEST_F(Demuxer, UnknownOutputTypeChangesNothing) {
  EngineLogCapture log;
  SinkPin device(PIN_TYPE_VIDEO_PLAY_DEVICE);
  EXPECT_EQ(demuxer_->set_output(demuxer_, &device.base), 0);
  EXPECT_TRUE(log.contains("[ERRO]"));
  // The 6 is the numeric value of PIN_TYPE_VIDEO_PLAY_DEVICE.
  EXPECT_TRUE(log.contains("]: unknown output pin type: 6\n"));
  EXPECT_EQ(rtp_demuxer_audio_pin(demuxer_), nullptr);
  EXPECT_EQ(rtp_demuxer_video_pin(demuxer_), nullptr);
}

TEST_F(Demuxer, StoppedDemuxerRefusesAndStaysStopped) {
  demuxer_->set_output(demuxer_, &audio_.base);
  demuxer_->stop(demuxer_);
  demuxer_->start(demuxer_);  // does not clear the stop
  EngineLogCapture log;
  avpacket_t* p = packet(rtp(3, 1, 0, "x"));
  EXPECT_EQ(demuxer_->write(demuxer_, p), -1);
  EXPECT_TRUE(log.contains("]: demuxer base pin stop\n"));
  EXPECT_TRUE(audio_.got.empty());
  ref_pool_free(p);  // still the caller's
}

TEST_F(Demuxer, RandomBytesNeitherCrashNorLeak) {
  EngineLogCapture quiet;
  demuxer_->set_output(demuxer_, &audio_.base);
  demuxer_->set_output(demuxer_, &video_.base);
  // A fixed seed makes a failing run repeatable.
  std::mt19937 rng(5);
  for (int i = 0; i < 20000; ++i) {
    // Lengths run from 0 to 63, so some packets are shorter than a header.
    std::vector<uint8_t> b(rng() % 64);
    for (auto& x : b) x = (uint8_t)rng();
    // Two packets in three get version 2, to pass the first check; the padding, extension and CSRC
    // bits stay random.
    if (!b.empty() && (i % 3)) b[0] = (uint8_t)(0x80 | (b[0] & 0x3F));
    // Every fourth packet gets a routed type: 3 when i is a multiple of 8, as at 8, and 98
    // otherwise, as at 4. The marker bit stays random.
    if (b.size() > 1 && (i % 4) == 0) b[1] = (uint8_t)((b[1] & 0x80) | (i % 8 ? 98 : 3));
    // The pool's eight packets last for 20000 rounds only if each write leads to a release.
    ASSERT_EQ(demuxer_->write(demuxer_, packet(b)), 0);
  }
  for (const auto& g : audio_.got) ASSERT_LE(g.payload.size(), 64u);
}
