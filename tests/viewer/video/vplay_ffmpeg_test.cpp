// The ffmpeg tool as the door viewer: its H.264 RTP stream (single NAL units, STAP-A and FU-A)
// over loopback UDP becomes decoded pictures, a snapshot and a recording that ffprobe reads.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include "support/engine_log.h"
#include "video_test_util.h"
#include "viewer/video/live_record.h"
#include "viewer/video/vplay_device.h"
#include "viewer/video/vplay_stream.h"
#include "viewer/demuxer/rtp_demuxer.h"
#include "support/patience.h"

using namespace lintel::testing;

namespace {

// Raised by the render callback while the test thread polls it, hence atomic.
std::atomic<int> g_rendered{0};

// Rejects pictures of another size without counting them, so reaching the expected count also
// proves the dimensions.
int countingDisplay(display_t* d, void*) {
  d->render = [](display_t*, const AVFrame* f) { return f->width == 640 && f->height == 480 ? (++g_rendered, 0) : -1; };
  d->start = [](display_t*) { return 0; };
  d->stop = [](display_t*) { return 0; };
  d->destroy = [](display_t*) {};
  return 0;
}

// The receiving end of a call: datagrams into the RTP demuxer, which hands the H.264 payloads
// to the play stream.
class RtpReceiver {
 public:
  // The thread starts last because its loop uses the demuxer, pool and socket set up before it.
  explicit RtpReceiver(pin_t* stream) : stream_(stream) {
    // 98 must match the -payload_type given to ffmpeg below.
    rtp_demuxer_create(&demuxer_, 3, 98);
    demuxer_->set_output(demuxer_, stream);
    ref_pool_create(&pool_, AVPACKET_SIZE(1500), 400);
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    // Asks for 4 MiB so that bursts can wait in the socket; a lost datagram would upset the
    // picture count and the lost-packet check.
    int size = 4 << 20;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 here, so the system picks a free one, and getsockname then reads it back
    // for the ffmpeg command.
    bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
    thread_ = std::thread([this] { loop(); });
  }
  // The thread is joined before its socket closes and before the demuxer it writes to goes away.
  // The pool is destroyed after the demuxer that was handed its packets.
  ~RtpReceiver() {
    stop_ = true;
    thread_.join();
    close(fd_);
    demuxer_->stop(demuxer_);
    demuxer_->destroy(demuxer_);
    ref_pool_destroy(&pool_);
  }
  int port() const { return port_; }
  int received() const { return received_; }
  std::set<int> payloadTypes() {
    // The receiving thread may be inserting at the same moment, so the caller gets a copy made
    // under the lock.
    std::lock_guard<std::mutex> g(mutex_);
    return nal_types_;
  }

 private:
  // Each packet taken from the pool has one owner: it is freed here if the receive fails or the
  // demuxer refuses it, and otherwise passes to the demuxer.
  void loop() {
    while (!stop_) {
      pollfd pfd{fd_, POLLIN, 0};
      // The 20 ms limit lets the loop notice stop_ even when no datagram arrives.
      if (poll(&pfd, 1, 20) <= 0) continue;
      avpacket_t* p = static_cast<avpacket_t*>(ref_pool_alloc(&pool_, 1));
      // With the pool empty, the datagram stays queued in the socket and is tried again on the
      // next round.
      if (p == nullptr) continue;
      ssize_t n = recv(fd_, p->buf, 1500, 0);
      if (n <= 0) {
        ref_pool_free(p);
        continue;
      }
      ++received_;
      // Which RTP payload kinds ffmpeg sent (its packets have no CSRC list or extension).
      if (n > 12) {
        std::lock_guard<std::mutex> g(mutex_);
        // The payload follows the 12-byte RTP header, and the low five bits of its first byte are
        // the NAL unit type.
        nal_types_.insert(p->buf[12] & 0x1F);
      }
      // The demuxer gets the whole datagram, RTP header included.
      p->offset = 0;
      p->len = (int32_t)n;
      if (demuxer_->write(demuxer_, p) != 0) ref_pool_free(p);  // refused only when stopped
    }
  }

  pin_t* stream_;
  pin_t* demuxer_ = nullptr;
  ref_pool_t pool_{};
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> received_{0};
  std::thread thread_;
  std::mutex mutex_;
  std::set<int> nal_types_;
};

TEST(VplayFfmpeg, TheViewersRtpStreamBecomesPicturesASnapshotAndARecording) {
  TempDir dir;
  EngineLogCapture log;
  g_rendered = 0;
  vplay_set_display_factory(countingDisplay);
  pin_t* device = nullptr;
  pin_t* stream = nullptr;
  ASSERT_EQ(vplay_device_create(&device, nullptr), 0);
  vplay_set_display_factory(nullptr);
  ASSERT_EQ(vplay_stream_create(&stream), 0);
  stream->set_output(stream, device);
  static std::atomic<int> first{0};
  first = 0;
  device->first_frame_hook = [](pin_t*) { ++first; };

  std::string snapshot = dir.file("snap.jpg"), recording = dir.file("call.mp4");
  device->start(device);
  stream->start(stream);
  stream->record_start(device, recording.c_str(), 640, 480);
  // Requested before any picture exists, so it stays pending until the stream delivers one.
  ASSERT_EQ(device->snapshot(device, snapshot.c_str(), 640, 480), 0);

  {
    // The inner scope ends the receiving thread before the stream and device are stopped.
    RtpReceiver rx(stream);
    // 60 pictures at five times their rate, a key picture every 10; the stream starts
    // decoding at the second key picture (everything before the first marker is dropped).
    std::string cmd = "ffmpeg -nostdin -readrate 5 " + ffmpegClipArgs(640, 480, 60, 10) + " -payload_type 98 -f rtp 'rtp://127.0.0.1:" +
                      std::to_string(rx.port()) + "' >/dev/null 2>&1";
    // Blocks until ffmpeg has sent everything: 60 pictures at 25 per second last 2.4 s, or about
    // half a second at five times the rate.
    ASSERT_EQ(runCommand(cmd), 0);
    // Dropping the first group of 10 leaves 60 - 10 = 50 pictures. The wait covers those still on
    // their way when ffmpeg exits.
    ASSERT_TRUE(waitUntil([&] { return g_rendered.load() >= 50; }, lintel::testing::kPatience))
        << g_rendered << " pictures from " << rx.received() << " packets";
    EXPECT_EQ(rx.payloadTypes(), (std::set<int>{1, 24, 28}));  // single NAL, STAP-A, FU-A
  }
  stream->record_stop(stream);
  stream->stop(stream);
  device->stop(device);
  stream->destroy(stream);
  device->destroy(device);
  EXPECT_EQ(first, 1);
  EXPECT_FALSE(log.contains("detect lost packet"));

  auto snap = probe(snapshot, "-count_frames");
  ASSERT_EQ(snap["streams"].size(), 1u) << "ffprobe refused the snapshot";
  EXPECT_EQ(snap["streams"][0].value("codec_name", ""), "mjpeg");
  EXPECT_EQ(snap["streams"][0].value("width", 0), 640);
  EXPECT_EQ(snap["streams"][0].value("height", 0), 480);
  EXPECT_EQ(snap["streams"][0].value("nb_read_frames", ""), "1");

  auto rec = probe(recording, "-fflags +noparse");
  ASSERT_TRUE(rec.contains("packets")) << "ffprobe refused the recording";
  ASSERT_EQ(rec["streams"].size(), 1u);
  EXPECT_EQ(rec["streams"][0].value("codec_name", ""), "h264");
  // One packet for the stored parameter sets plus at least 50 pictures.
  ASSERT_GE(rec["packets"].size(), 51u);
  EXPECT_EQ(rec["packets"][0].value("size", ""), "34");
  EXPECT_EQ(rec["packets"][0].value("pts", -1), 0);
  EXPECT_EQ(rec["packets"][0].value("flags", "").substr(0, 1), "K");
  std::string frames = readOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                  "stream=nb_read_frames -of csv=p=0 '" + recording + "'");
  // atoi gives 0 for empty output, so a failing ffprobe fails this check instead of throwing.
  EXPECT_GE(std::atoi(frames.c_str()), 50);
}

}  // namespace
