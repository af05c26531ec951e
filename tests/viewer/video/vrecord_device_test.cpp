// The video record core: outputs by stream id, the UDP test source, RFC 6184 packets.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

#include "support/engine_log.h"
#include "video_test_util.h"
#include "viewer/video/vrecord_device.h"

using namespace lintel::testing;

namespace {

// An output that keeps a copy of every packet (or refuses them all).
struct CaptureOutput {
  pin_t base{};
  bool refuse = false;
  std::mutex mutex;
  std::vector<std::vector<uint8_t>> frames;  // interleaved header and RTP packet
  std::vector<avpacket_t*> seen;
  CaptureOutput() {
    base.write = [](pin_t* self, avpacket_t* p) {
      auto* out = reinterpret_cast<CaptureOutput*>(self);
      if (out->refuse) return -1;
      {
        std::lock_guard<std::mutex> g(out->mutex);
        out->frames.emplace_back(p->buf, p->buf + 4 + p->len);
        out->seen.push_back(p);
      }
      ref_pool_free(p);
      return 0;
    };
  }
  size_t count() {
    std::lock_guard<std::mutex> g(mutex);
    return frames.size();
  }
  // Whether the newest packet carries the RTP marker.
  bool lastMarked() {
    std::lock_guard<std::mutex> g(mutex);
    return !frames.empty() && (frames.back()[5] & 0x80) != 0;
  }
};

class VrecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vrecord_device_core_set_source("127.0.0.1", 0);
    ASSERT_EQ(vrecord_device_core_init(), 0);
  }
  void TearDown() override {
    vrecord_device_core_fini();
    vrecord_device_core_set_source(nullptr, VRECORD_SOURCE_PORT);
  }
  void sendDatagram(const std::vector<uint8_t>& bytes) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons((uint16_t)vrecord_device_core_source_port());
    ASSERT_EQ(sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa),
              (ssize_t)bytes.size());
    close(fd);
  }
};

TEST_F(VrecordTest, TheSeventeenthOutputIsRefused) {
  EngineLogCapture log;
  std::vector<pin_t*> devices;
  CaptureOutput outputs[17];
  for (int i = 0; i < 17; ++i) {
    pin_t* dev = nullptr;
    ASSERT_EQ(vrecord_device_create(&dev), 0);
    EXPECT_EQ(dev->type, PIN_TYPE_VIDEO_RECORD_DEVICE);
    devices.push_back(dev);
    EXPECT_EQ(dev->set_output(dev, &outputs[i].base), i < 16 ? 0 : -1) << i;
  }
  EXPECT_EQ(log.count("too many video streams"), 1);
  EXPECT_EQ(vrecord_device_core_output_count(), 16);
  for (pin_t* dev : devices) dev->destroy(dev);
  EXPECT_EQ(vrecord_device_core_output_count(), 0);
}

TEST_F(VrecordTest, ALargeUnitReachesEveryOutputAsFuAFragmentsWithTheMarkerOnTheLast) {
  EngineLogCapture log;
  CaptureOutput a, b;
  pin_t *da = nullptr, *db = nullptr, *stream = nullptr;
  ASSERT_EQ(vrecord_device_create(&da), 0);
  ASSERT_EQ(vrecord_device_create(&db), 0);
  ASSERT_EQ(vrecord_stream_create(&stream), 0);
  EXPECT_EQ(stream->type, PIN_TYPE_VIDEO_RECORD_STREAM);
  // Device a -> record stream -> output a; device b -> output b.
  ASSERT_EQ(stream->set_output(stream, &a.base), 0);
  ASSERT_EQ(da->set_output(da, stream), 0);
  ASSERT_EQ(db->set_output(db, &b.base), 0);
  ASSERT_EQ(da->start(da), 0);
  ASSERT_EQ(db->start(db), 0);
  ASSERT_GT(vrecord_device_core_source_port(), 0);

  std::vector<uint8_t> unit = {0, 0, 0, 1, 0x65};
  for (int i = 0; i < 3995; ++i) unit.push_back((uint8_t)(1 + i % 250));
  sendDatagram(unit);
  ASSERT_TRUE(waitUntil([&] { return a.count() == 4 && b.count() == 4; })) << a.count() << " " << b.count();
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const auto& f = a.frames[i];
    EXPECT_EQ(f, b.frames[i]);
    EXPECT_EQ(a.seen[i], b.seen[i]);  // one packet shared by reference
    ASSERT_GE(f.size(), 18u);
    EXPECT_EQ(f[0], '$');
    EXPECT_EQ(f[1], 0);
    EXPECT_EQ((size_t)(f[2] << 8 | f[3]), f.size() - 4);
    EXPECT_LE(f.size() - 16, (size_t)H264_DEFAULT_MTU);
    EXPECT_EQ(f[4], 0x80);                                      // version 2
    EXPECT_EQ(f[5] & 0x7F, 98);                                 // payload type
    EXPECT_EQ((f[5] & 0x80) != 0, i == 3);                      // marker on the last packet only
    EXPECT_EQ((f[6] << 8 | f[7]), (int)i + 1);                  // sequence from 1
    EXPECT_EQ(f[8] | f[9] | f[10] | f[11], 0);                  // timestamp 0
    EXPECT_EQ(f[16] & 0x1F, 28);                                // FU-A
    EXPECT_EQ((f[17] & 0x80) != 0, i == 0);                     // start bit
  }
  // A parameter set alone ends no picture: no marker.
  sendDatagram({0, 0, 0, 1, 0x67, 0x42, 0xC0, 0x16});
  ASSERT_TRUE(waitUntil([&] { return a.count() == 5; }));
  EXPECT_EQ(a.frames[4][5], 98);
  EXPECT_EQ(a.frames[4][16], 0x67);
  // A whole access unit in one datagram (parameter sets, then a picture too large for one
  // packet): the marker is on the access unit's last packet alone (RFC 6184, 5.1), not on the
  // first packet of each NAL unit; the parameter sets travel together (STAP-A), the picture
  // as FU-A fragments.
  std::vector<uint8_t> access = {0, 0, 0, 1, 0x67, 0x42, 0xC0, 0x16, 0, 0, 0, 1, 0x68, 0xCE, 0x3C, 0x80, 0, 0, 0, 1, 0x65};
  for (int i = 0; i < 2999; ++i) access.push_back((uint8_t)(1 + i % 250));
  sendDatagram(access);
  ASSERT_TRUE(waitUntil([&] { return a.count() > 5 && a.lastMarked(); })) << a.count();
  ASSERT_GE(a.count(), 8u);
  EXPECT_EQ(a.frames[5][16] & 0x1F, 24);  // STAP-A: the parameter sets
  EXPECT_EQ(a.frames[6][16] & 0x1F, 28);  // FU-A, with the picture's start
  EXPECT_NE(a.frames[6][17] & 0x80, 0);
  for (size_t i = 5; i < a.count(); ++i) EXPECT_EQ((a.frames[i][5] & 0x80) != 0, i == a.count() - 1) << i;

  da->stop(da);
  EXPECT_FALSE(log.contains("core ref is 0"));
  db->stop(db);
  EXPECT_TRUE(log.contains("core ref is 0, release video device"));
  EXPECT_EQ(vrecord_device_core_source_port(), -1);
  da->destroy(da);
  db->destroy(db);
  stream->destroy(stream);
}

TEST_F(VrecordTest, ARefusedPacketIsLoggedAndItsReferenceReleased) {
  EngineLogCapture log;
  CaptureOutput ok, bad;
  bad.refuse = true;
  pin_t *d1 = nullptr, *d2 = nullptr;
  ASSERT_EQ(vrecord_device_create(&d1), 0);
  ASSERT_EQ(vrecord_device_create(&d2), 0);
  d1->set_output(d1, &bad.base);
  d2->set_output(d2, &ok.base);
  ASSERT_EQ(d1->start(d1), 0);
  ASSERT_EQ(d2->start(d2), 0);
  for (int i = 0; i < 300; ++i) sendDatagram({0, 0, 0, 1, 0x41, (uint8_t)(i + 1)});  // more than the pool holds
  ASSERT_TRUE(waitUntil([&] { return ok.count() == 300; })) << ok.count();
  EXPECT_TRUE(log.contains("videorecord_device.c : run( write packet failed )"));
  EXPECT_FALSE(log.contains("ref pool alloc failed"));  // every reference came back
  d1->stop(d1);
  d2->stop(d2);
  d1->destroy(d1);
  d2->destroy(d2);
}

TEST_F(VrecordTest, StartNeedsAnOutputAndAStopCountsOnce) {
  EngineLogCapture log;
  CaptureOutput out;
  pin_t* dev = nullptr;
  ASSERT_EQ(vrecord_device_create(&dev), 0);
  EXPECT_EQ(dev->start(dev), -1);  // no output, no stream id
  dev->set_output(dev, &out.base);
  ASSERT_EQ(dev->start(dev), 0);
  dev->stop(dev);
  dev->stop(dev);  // a second stop changes nothing
  EXPECT_EQ(vrecord_device_core_output_count(), 0);
  EXPECT_EQ(log.count("core ref is 0"), 1);
  dev->destroy(dev);
}

TEST(VrecordCore, DevicesNeedTheCoreAndTheSourceReadsDatagrams) {
  pin_t* dev = nullptr;
  EXPECT_EQ(vrecord_device_create(&dev), -1);
  pin_t* src = nullptr;
  ASSERT_EQ(mtk_hd_source_create(&src, "127.0.0.1", 0), 0);
  src->stop(src);
  uint8_t buf[16];
  EXPECT_EQ(mtk_hd_source_read(src, buf, sizeof buf), -1);  // stopped
  src->destroy(src);
  EXPECT_EQ(mtk_hd_source_create(&src, "not an address", 0), -1);
}

}  // namespace
