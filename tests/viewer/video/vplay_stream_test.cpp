// The video play stream: ordering, RFC 6184 rebuilding, loss handling, decoding, recording.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "support/engine_log.h"
#include "video_test_util.h"
#include "viewer/video/live_record.h"
#include "viewer/video/vplay_stream.h"
#include "support/patience.h"

using namespace lintel::testing;

namespace {

// An access unit delimiter with the marker: the stream drops everything before a marker, so
// the tests open with one.
const std::vector<uint8_t> kSync = {0x09, 0xF0};

class VplayStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(sharedClip().empty());
    ASSERT_EQ(vplay_stream_create(&stream_), 0);
    stream_->set_output(stream_, &sink_.base);
  }
  void TearDown() override {
    if (stream_ != nullptr) {
      stream_->stop(stream_);
      stream_->destroy(stream_);
    }
    EXPECT_EQ(packets_.freeCount(), 400);  // every packet went back to its pool
  }
  // Writes like the demuxer: a refused packet stays with the caller, who releases it.
  bool send(const std::vector<uint8_t>& payload, uint16_t seq, bool marker) {
    avpacket_t* p = packets_.make(payload, seq, marker);
    if (p == nullptr) return false;
    for (int tries = 0; tries < 500; ++tries) {
      if (stream_->write(stream_, p) == 0) return true;
      if (pin_is_stopped(stream_)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // queue full: back off like the I/O thread
    }
    ref_pool_free(p);
    return false;
  }
  bool waitPictures(int n) {
    return waitUntil([&] { return sink_.pictures.load() >= n; }, lintel::testing::kPatience);
  }

  pin_t* stream_ = nullptr;
  PictureSink sink_;
  PacketSource packets_;
  const std::vector<Payload> payloads_ = packetiseClip(sharedClip());
};

TEST_F(VplayStreamTest, EveryPictureIsDecodedAcrossTheSequenceWrap) {
  EngineLogCapture log;
  stream_->start(stream_);
  uint16_t seq = 65500;  // wraps after 36 packets
  ASSERT_GT(payloads_.size(), 36u);
  ASSERT_TRUE(send(kSync, seq++, true));
  for (const auto& p : payloads_) ASSERT_TRUE(send(p.bytes, seq++, p.marker));
  ASSERT_TRUE(waitPictures(30)) << sink_.pictures;
  EXPECT_EQ(sink_.width, 640);
  EXPECT_EQ(sink_.height, 480);
  EXPECT_FALSE(log.contains("detect lost packet"));
}

TEST_F(VplayStreamTest, ALostPacketCostsThePicturesUpToTheNextKeyPicture) {
  EngineLogCapture log;
  stream_->start(stream_);
  // Picture 0 is a key picture of several packets: sequence 10, 11, 13 loses 12.
  uint16_t seq = 9;
  ASSERT_TRUE(send(kSync, seq++, true));
  int sent_of_first = 0;
  for (const auto& p : payloads_) {
    if (p.picture == 0 && ++sent_of_first == 3) {
      ++seq;  // the lost one
      continue;
    }
    ASSERT_TRUE(send(p.bytes, seq++, p.marker));
  }
  // Pictures 1 to 9 depend on picture 0; decoding resumes at the parameter sets of 10.
  ASSERT_TRUE(waitPictures(20)) << sink_.pictures;
  EXPECT_EQ(log.count("detect lost packet"), 1);
  EXPECT_TRUE(log.contains("[WARN]"));
  // Nothing more arrives later.
  stream_->stop(stream_);
  EXPECT_EQ(sink_.pictures, 20);
}

TEST_F(VplayStreamTest, AWholePictureLostBetweenTwoOthersIsSeenToo) {
  EngineLogCapture log;
  stream_->start(stream_);
  uint16_t seq = 1;
  ASSERT_TRUE(send(kSync, seq++, true));
  for (const auto& p : payloads_) {
    if (p.picture == 3) {
      ++seq;
      continue;
    }
    ASSERT_TRUE(send(p.bytes, seq++, p.marker));
  }
  // Pictures 0 to 2, then nothing that refers to the lost one: 10 to 29.
  ASSERT_TRUE(waitPictures(23)) << sink_.pictures;
  stream_->stop(stream_);
  EXPECT_EQ(sink_.pictures, 23);
  EXPECT_EQ(log.count("detect lost packet"), 1);
}

TEST_F(VplayStreamTest, ALatePacketIsDroppedWithoutCountingALoss) {
  EngineLogCapture log;
  stream_->start(stream_);
  uint16_t seq = 100;
  ASSERT_TRUE(send(kSync, seq++, true));
  size_t i = 0;
  for (; i < payloads_.size() && payloads_[i].picture < 5; ++i) ASSERT_TRUE(send(payloads_[i].bytes, seq++, payloads_[i].marker));
  ASSERT_TRUE(waitPictures(5));
  send(payloads_[i - 1].bytes, (uint16_t)(seq - 1), true);  // a repeat of the last one read
  for (; i < payloads_.size(); ++i) ASSERT_TRUE(send(payloads_[i].bytes, seq++, payloads_[i].marker));
  ASSERT_TRUE(waitPictures(30)) << sink_.pictures;
  EXPECT_FALSE(log.contains("detect lost packet"));
}

// Where a stream is joined decides its first picture: a stream that opens with the parameter
// sets and key picture is decoded from them; one joined in the middle of a picture waits for
// a marker and then for the next key picture (10).
TEST_F(VplayStreamTest, TheFirstPictureDependsOnWhereTheStreamIsJoined) {
  // Index of the first payload of picture `n`, and of its first FU-A fragment that is not the
  // start of its unit.
  auto firstOf = [&](int n) {
    size_t i = 0;
    while (i < payloads_.size() && payloads_[i].picture != n) ++i;
    return i;
  };
  auto midFragmentOf = [&](int n) {
    for (size_t i = firstOf(n); i < payloads_.size() && payloads_[i].picture == n; ++i)
      if ((payloads_[i].bytes[0] & 0x1F) == 28 && (payloads_[i].bytes[1] & 0x80) == 0) return i;
    return payloads_.size();
  };
  ASSERT_EQ(payloads_[0].bytes[0] & 0x1F, 24) << "picture 0 opens with its aggregated parameter sets";
  ASSERT_LT(midFragmentOf(0), payloads_.size()) << "the key picture is cut into fragments";
  // The parameter sets as single NAL unit packets, for a viewer that does not aggregate them.
  std::vector<std::vector<uint8_t>> singles;
  for (const auto& unit : splitUnits(sharedClip()))
    if ((unitType(unit) == 7 || unitType(unit) == 8) && singles.size() < 2) singles.push_back(unit);
  ASSERT_EQ(singles.size(), 2u);
  ASSERT_EQ(payloads_[1].bytes[0] & 0x1F, 28);
  ASSERT_EQ(payloads_[1].bytes[1] & 0x9F, 0x85) << "the key picture's first fragment follows the aggregate";
  const struct {
    const char* name;
    std::vector<std::vector<uint8_t>> before;
    size_t from;
    int pictures;
  } cases[] = {
      {"the opening aggregated parameter sets", {}, 0, 30},
      {"the parameter sets as single units", singles, 1, 30},
      {"the middle of the key picture", {}, midFragmentOf(0), 20},
      {"a picture that is not a key picture", {}, firstOf(3), 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PictureSink sink;
    pin_t* stream = nullptr;
    ASSERT_EQ(vplay_stream_create(&stream), 0);
    stream->set_output(stream, &sink.base);
    std::swap(stream, stream_);
    stream_->start(stream_);
    uint16_t seq = 1;
    for (const auto& unit : c.before) ASSERT_TRUE(send(unit, seq++, false));
    for (size_t i = c.from; i < payloads_.size(); ++i) ASSERT_TRUE(send(payloads_[i].bytes, seq++, payloads_[i].marker));
    EXPECT_TRUE(waitUntil([&] { return sink.pictures.load() >= c.pictures; }, lintel::testing::kPatience));
    stream_->stop(stream_);
    EXPECT_EQ(sink.pictures, c.pictures);
    stream_->destroy(stream_);
    stream_ = stream;
  }
}

TEST_F(VplayStreamTest, TheRecordingGetsTheStoredBlockThenEveryRebuiltBuffer) {
  TempDir dir;
  std::string path = dir.file("live.mp4");
  stream_->record_start(nullptr, path.c_str(), 640, 480);  // any pin, or none
  ASSERT_TRUE(live_record_is_on());
  stream_->start(stream_);
  uint16_t seq = 1;
  ASSERT_TRUE(send(kSync, seq++, true));
  for (const auto& p : payloads_) ASSERT_TRUE(send(p.bytes, seq++, p.marker));
  ASSERT_TRUE(waitPictures(30));
  stream_->record_stop(stream_);
  EXPECT_FALSE(live_record_is_on());

  auto j = probe(path, "-fflags +noparse");
  std::vector<nlohmann::json> packets;
  for (const auto& p : j.value("packets", nlohmann::json::array())) packets.push_back(p);
  ASSERT_EQ(packets.size(), 32u);  // stored block, the delimiter, 30 pictures
  EXPECT_EQ(packets[0].value("size", ""), "34");
  EXPECT_EQ(packets[1].value("size", ""), "6");
  // The aggregated parameter sets and SEI stay in the buffer with the key picture after them.
  size_t first = 0;
  auto units = splitUnits(sharedClip());
  for (const auto& u : units) {
    first += 4 + u.size();
    if (unitType(u) == 5) break;
  }
  EXPECT_EQ(packets[2].value("size", ""), std::to_string(first));
  EXPECT_EQ(packets[2].value("flags", "").substr(0, 1), "K");
}

// Random payloads, markers and sequence numbers from the network: the stream rebuilds and
// decodes what it can and stays inside its buffers (AddressSanitizer watches the asan build).
TEST_F(VplayStreamTest, FuzzRandomPayloads) {
  EngineLogCapture log;  // keeps the many failure lines out of the output
  stream_->start(stream_);
  std::mt19937 rng(8);
  uint16_t seq = (uint16_t)rng();
  for (int i = 0; i < 3000; ++i) {
    std::vector<uint8_t> payload(rng() % 1400);
    for (auto& b : payload) b = (uint8_t)rng();
    if (!payload.empty() && rng() % 2) payload[0] = (uint8_t)((payload[0] & 0xE0) | (rng() % 3 == 0 ? 24 : 28));
    if (!payload.empty() && rng() % 4 == 0) payload[0] = (uint8_t)(0x60 | (5 + rng() % 4));  // IDR, SEI, SPS, PPS
    seq = (uint16_t)(seq + (rng() % 10 == 0 ? rng() % 5 : 1));
    send(payload, seq, rng() % 3 == 0);
  }
  // Then a clean stream: pictures still come out (a random parameter set may have left the
  // decoder holding a few pictures back for reordering).
  ASSERT_TRUE(send(kSync, ++seq, true));
  int before = sink_.pictures;
  for (const auto& p : payloads_) ASSERT_TRUE(send(p.bytes, ++seq, p.marker));
  ASSERT_TRUE(waitPictures(before + 10)) << sink_.pictures - before;
}

TEST_F(VplayStreamTest, StopWithoutStartEndsTheWaitingThread) {
  EngineLogCapture log;
  stream_->stop(stream_);
  EXPECT_TRUE(log.contains("videoplay stream exited"));
  EXPECT_TRUE(log.contains("join running thread end"));
  EXPECT_EQ(sink_.pictures, 0);
  // A stopped stream refuses packets; the caller keeps them.
  avpacket_t* p = packets_.make(kSync, 1, true);
  EXPECT_EQ(stream_->write(stream_, p), -1);
  EXPECT_TRUE(log.contains("video play stream not running"));
  ref_pool_free(p);
}

TEST_F(VplayStreamTest, DestroyWithoutStopAndStartingTwice) {
  stream_->start(stream_);
  stream_->start(stream_);  // primes the decoder again, nothing else
  uint16_t seq = 1;
  ASSERT_TRUE(send(kSync, seq++, true));
  for (const auto& p : payloads_) ASSERT_TRUE(send(p.bytes, seq++, p.marker));
  ASSERT_TRUE(waitPictures(30));
  // Packets still queued at destroy go back to their pool (checked in TearDown).
  for (int i = 0; i < 20; ++i) send(payloads_[0].bytes, seq += 2, false);
  stream_->destroy(stream_);
  stream_ = nullptr;

  pin_t* idle = nullptr;
  ASSERT_EQ(vplay_stream_create(&idle), 0);
  idle->destroy(idle);  // never started nor stopped: its thread still ends
}

}  // namespace
