// A whole call's media on loopback over each of the three paths: the door viewer (the ffmpeg
// tool's H.264 RTP stream and a GSM tone made by sox) sends through our peer-to-peer
// transport, the fake TURN server or the fake relay; the player built through the engine
// bridge shows the pictures on the capture surface and plays the tone into the file audio
// backend, and the talk-back captured from a WAV file reaches the far side as GSM.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "call_media.h"
#include "fakes/FakeRelayServer.h"
#include "fakes/FakeTurnServer.h"
#include "support/engine_log.h"
#include "support/p2p_hooks.h"
#include "support/stun_probe.h"
#include "support/stun_server.h"
#include "support/temp_dir.h"
#include "viewer/audio/audio_device.h"
#include "viewer/display/display_capture.h"
#include "viewer/qelto_player/transport_bridge.h"
#include "viewer/qelto_player/videocall_bridge.h"
#include "viewer/utils/ref_pool.h"
#include "support/patience.h"

using namespace lintel::testing;
using lintel::fakes::FakeRelayServer;
using lintel::fakes::FakeTurnServer;

namespace {

enum class Path { P2P, Turn, Relay };
void PrintTo(Path path, std::ostream* os) { *os << (path == Path::P2P ? "p2p" : path == Path::Turn ? "turn" : "relay"); }

std::string pathName(const ::testing::TestParamInfo<Path>& info) {
  switch (info.param) {
    case Path::P2P:
      return "PeerToPeer";
    case Path::Turn:
      return "TcpTurn";
    case Path::Relay:
      return "TcpRelay";
  }
  return "?";
}

// The viewer's end of the peer-to-peer path: a controlled transport of our own that sends the
// viewer's packets and keeps what arrives.
struct P2PViewer {
  stun_t* stun = nullptr;
  P2PHooks hooks;
  ref_pool_t pool{};
  struct Sink {
    pin_t base{};
    P2PViewer* owner = nullptr;
  } sink;
  std::mutex mutex;
  std::vector<std::string> received;

  P2PViewer() {
    ref_pool_create(&pool, static_cast<int>(AVPACKET_SIZE(1500)), 400);
    sink.owner = this;
    sink.base.write = [](pin_t* pin, avpacket_t* p) {
      P2PViewer* self = reinterpret_cast<Sink*>(pin)->owner;
      {
        std::lock_guard<std::mutex> lock(self->mutex);
        self->received.emplace_back(reinterpret_cast<const char*>(p->buf + p->offset), static_cast<size_t>(p->len));
      }
      ref_pool_free(p);
      return 0;
    };
  }
  ~P2PViewer() {
    if (stun != nullptr) stun_destroy(stun);
    ref_pool_destroy(&pool);
  }
  bool send(const std::string& rtp) {
    auto* p = static_cast<avpacket_t*>(ref_pool_alloc(&pool, 1));
    if (p == nullptr) return false;
    p->buf[0] = '$';
    p->buf[1] = 0;
    p->buf[2] = static_cast<uint8_t>(rtp.size() >> 8);
    p->buf[3] = static_cast<uint8_t>(rtp.size());
    memcpy(p->buf + 4, rtp.data(), rtp.size());
    p->kind = rtpPayloadType(rtp) == 98 ? AVPACKET_KIND_VIDEO : AVPACKET_KIND_AUDIO;
    p->offset = 4;
    p->len = static_cast<int32_t>(rtp.size());
    return transport_client_send(stun_pin(stun), p) == 0;
  }
  std::vector<std::string> got() {
    std::lock_guard<std::mutex> lock(mutex);
    return received;
  }
};

class CallOverPath : public ::testing::TestWithParam<Path> {
 protected:
  void SetUp() override {
    nativeGlobalInit();  // the first call of the process starts the engine; later ones are refused
    ASSERT_TRUE(have_program("ffmpeg") && have_program("sox")) << "the ffmpeg and sox tools are needed";
    media_.video = ffmpegVideoRtp(25, 5);
    media_.audio = soxGsmRtp(dir_, 1.2, 600);
    ASSERT_GT(media_.video.size(), 25u) << "ffmpeg's RTP stream";
    ASSERT_EQ(media_.audio.size(), 6u) << "sox's GSM tone";
    // The talk-back noise suppressor lives as long as the process and learns a steady tone:
    // each path talks at a frequency of its own.
    talk_hz_ = 700 + 200 * static_cast<int>(GetParam());
    ASSERT_TRUE(soxWav(dir_.file("talk.wav"), 1.0, talk_hz_));
    audio_backend_config_t c{AUDIO_BACKEND_FILE, nullptr, nullptr};
    talk_path_ = dir_.file("talk.wav");
    played_path_ = dir_.file("played.raw");
    c.capture_path = talk_path_.c_str();
    c.playback_path = played_path_.c_str();
    audio_device_configure(&c);
  }
  void TearDown() override {
    if (player_ != nullptr) {
      VideoCall_nativeStop(player_);
      VideoCall_nativeDestroy(player_);
    }
    p2p_.destroy();
    turn_.destroy();
    if (relay_.tcprelay != nullptr) relay_.tcprelay->destroy(relay_.tcprelay);
    audio_device_configure(nullptr);
  }

  // Opens the path; the transport pin for the player.
  pin_t* openPath(Path path) {
    switch (path) {
      case Path::P2P: {
        stun_server_ = std::make_unique<StunServer>();
        EXPECT_TRUE(stun_server_->running() && waitForStunServer(stun_server_->port()));
        int port = stun_server_->port();
        p2p_.on_srvflx_gathered = P2PHooks::onGathered;
        p2p_.on_p2p_ok = P2PHooks::onOk;
        p2p_.on_p2p_error = P2PHooks::onError;
        p2p_.user_data = &p2p_hooks_;
        p2p_.setLocalProbe("127.0.0.1", port);
        EXPECT_EQ(p2p_.gather("127.0.0.1", port), 0);
        if (p2p_._p2p == nullptr) return nullptr;
        viewer_ = std::make_unique<P2PViewer>();
        EXPECT_EQ(stun_create(&viewer_->stun, ICE_ROLE_CONTROLLED), 0);
        if (viewer_->stun == nullptr) return nullptr;
        viewer_->stun->user_data = &viewer_->hooks;
        viewer_->stun->on_srvflx_gathered = P2PHooks::onGathered;
        viewer_->stun->on_p2p_ok = P2PHooks::onOk;
        viewer_->stun->on_p2p_error = P2PHooks::onError;
        stun_set_output(stun_pin(viewer_->stun), &viewer_->sink.base);
        stun_set_local_probe(viewer_->stun, "127.0.0.1", port);
        stun_gather_srvflx(viewer_->stun, "127.0.0.1", port);
        EXPECT_TRUE(waitUntil([&] {
          return p2p_hooks_.read([&] { return p2p_hooks_.gathered; }) &&
                 viewer_->hooks.read([&] { return viewer_->hooks.gathered; });
        }));
        // The signalling exchange, then both ends punch.
        P2PHooks& v = viewer_->hooks;
        EXPECT_EQ(p2p_.punch(p2p_._p2p, v.host_ip.c_str(), v.host_port, v.srvflx_ip.c_str(), v.srvflx_port), 0);
        punch_hole(viewer_->stun, p2p_hooks_.host_ip.c_str(), p2p_hooks_.host_port, p2p_hooks_.srvflx_ip.c_str(),
                   p2p_hooks_.srvflx_port);
        EXPECT_TRUE(waitUntil([&] {
          return p2p_hooks_.read([&] { return p2p_hooks_.ok; }) && viewer_->hooks.read([&] { return viewer_->hooks.ok; });
        }));
        return stun_pin(p2p_._p2p);
      }
      case Path::Turn: {
        EXPECT_TRUE(turn_server_.start());
        static std::atomic<int> ready;
        ready = 0;
        turn_.on_success = [](pin_t*, void*) { ++ready; };
        turn_.on_error = [](pin_t*, int, void*) {};
        EXPECT_EQ(turn_.create(turn_server_.host(), turn_server_.port()), 0);
        EXPECT_TRUE(waitUntil([&] { return ready.load() == 1; })) << "the server's opening";
        return turn_.tcpturn;
      }
      case Path::Relay: {
        EXPECT_TRUE(relay_server_.start());
        static std::atomic<int> ready;
        ready = 0;
        relay_.on_relay_success = [](pin_t*, void*) { ++ready; };
        relay_.on_relay_error = [](pin_t*, int, void*) {};
        EXPECT_EQ(relay_.create(relay_server_.host(), relay_server_.port(), "a1b2c3d4e5"), 0);
        EXPECT_TRUE(waitUntil([&] { return ready.load() == 1; })) << "the relay's connect on the engine";
        EXPECT_TRUE(relay_server_.waitForReceived(0, FakeRelayServer::kOpeningBytes));
        return relay_.tcprelay;
      }
    }
    return nullptr;
  }

  bool viewerSends(Path path, const std::string& rtp) {
    switch (path) {
      case Path::P2P:
        return viewer_->send(rtp);
      case Path::Turn:
        return turn_server_.sendFrame(0, rtp);
      case Path::Relay:
        return relay_server_.sendFrame(0, rtp);
    }
    return false;
  }

  // RTP packets that reached the viewer from us.
  std::vector<std::string> viewerReceived(Path path) {
    if (path == Path::P2P) return viewer_->got();
    std::vector<std::string> out;
    for (const auto& f : (path == Path::Turn ? turn_server_.frames(0) : relay_server_.frames(0)))
      out.push_back(f.substr(4));
    return out;
  }

  TempDir dir_;
  ViewerMedia media_;
  std::string talk_path_, played_path_;
  int talk_hz_ = 0;
  FastAudioClock audio_clock_{4};
  std::unique_ptr<StunServer> stun_server_;
  std::unique_ptr<P2PViewer> viewer_;
  P2PHooks p2p_hooks_;
  Transport_MyP2P p2p_;
  FakeTurnServer turn_server_;
  Transport_MyTurn turn_;
  FakeRelayServer relay_server_;
  Transport_MyRelay relay_;
  // The player's video thread draws into the view until TearDown stops it, also when a
  // check ends the test early: the view outlives the player.
  display_capture_t view_{640, 480};
  qelto_player_t* player_ = nullptr;
};

std::atomic<int> g_first_frames{0};

TEST_P(CallOverPath, PicturesSoundAndTalkBackCrossThePath) {
  if (GetParam() == Path::P2P && !have_program("turnserver")) GTEST_SKIP() << "coturn's turnserver is not installed";
  pin_t* transport = openPath(GetParam());
  ASSERT_NE(transport, nullptr);

  display_capture_t& view = view_;
  player_ = VideoCall_nativeCreate();
  ASSERT_NE(player_, nullptr);
  VideoCall_nativeSetChannel(player_, transport);
  player_->display = view.window();
  VideoCall_nativeEnableVideoPlay(player_, 1);
  VideoCall_nativeEnableAudioRecord(player_, 1);
  VideoCall_nativeEnableAudioPlay(player_, 1);
  VideoCall_nativePrepare(player_);
  ASSERT_NE(player_->vplay_device, nullptr);
  g_first_frames = 0;
  player_->vplay_device->first_frame_hook = [](pin_t*) { ++g_first_frames; };
  ASSERT_EQ(VideoCall_nativeStart(player_), 0);
  std::string recording = dir_.file("call.mp4"), snapshot = dir_.file("snap.jpg");
  VideoCall_recordVideo(player_, recording.c_str());
  VideoCall_capture(player_, snapshot.c_str(), 320, 240);

  for (const auto& rtp : media_.interleaved()) ASSERT_TRUE(viewerSends(GetParam(), rtp));

  // Pictures: the stream opens with the parameter sets and a key picture, and decoding starts
  // there. Were they dropped, decoding would wait for the second key picture and at most 20 of
  // the 25 would show (a loss on the way costs at most the 4 pictures up to the next key one).
  ASSERT_TRUE(view.waitForFrames(21, lintel::testing::kPatience)) << view.frames() << " pictures";
  EXPECT_EQ(g_first_frames.load(), 1);
  int w = 0, h = 0;
  std::vector<uint8_t> image = view.lastImage(&w, &h);
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  std::set<uint32_t> colours;
  for (int x = 0; x < 640; x += 8) {
    const uint8_t* p = image.data() + (100 * 640 + x) * 4;
    colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
  }
  EXPECT_GE(colours.size(), 6u) << "ffmpeg's test picture has its colour bars";
  // The recording (always 640 x 480) and the snapshot of the first picture, as ffprobe sees them.
  VideoCall_stop_recordVideo(player_);
  auto size = [](const std::string& path) {
    std::string out;
    FILE* p = popen(("ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 '" + path +
                     "' 2>/dev/null").c_str(), "r");
    char buf[64];
    while (p != nullptr && fgets(buf, sizeof buf, p) != nullptr) out += buf;
    if (p != nullptr) pclose(p);
    return out;
  };
  EXPECT_EQ(size(recording), "640,480\n");
  EXPECT_EQ(size(snapshot), "320,240\n");

  // Sound: the viewer's tone comes out of the loudspeaker file.
  ToneFound played;
  EXPECT_TRUE(waitUntil([&] { return (played = loudestBuffer(pcmFile(played_path_))).rms > 2000; },
                        lintel::testing::kPatience))
      << "loudest level " << played.rms;
  EXPECT_NEAR(played.hz, 600, 20);

  // Talk-back: the WAV's tone reaches the viewer as GSM in RTP payload type 3.
  auto talkBack = [&] {
    std::vector<std::string> out;
    for (const auto& rtp : viewerReceived(GetParam()))
      if (rtpPayloadType(rtp) == 3) out.push_back(rtp);
    return out;
  };
  ASSERT_TRUE(waitUntil([&] { return talkBack().size() >= 3; }, lintel::testing::kPatience));
  std::vector<std::string> talk = talkBack();
  for (const auto& rtp : talk) EXPECT_EQ(rtp.size(), 12u + 330u);
  ToneFound heard = loudestBuffer(soxDecodeGsm(dir_, talk));
  EXPECT_GT(heard.rms, 1000);
  EXPECT_NEAR(heard.hz, talk_hz_, 20);

  VideoCall_nativeStop(player_);
  VideoCall_nativeDestroy(player_);
  player_ = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Paths, CallOverPath, ::testing::Values(Path::P2P, Path::Turn, Path::Relay), pathName);

}  // namespace
