// The player on its own: payload types, what prepare builds for which flags and how it wires
// it, the state machine (second prepare, start and stop out of turn), destroy (transport
// stopped first, never destroyed, detached), the pause flags, and the engine's global services.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "call_media.h"
#include "support/engine_log.h"
#include "support/temp_dir.h"
#include "viewer/audio/audio_device.h"
#include "viewer/demuxer/rtp_demuxer.h"
#include "viewer/display/display_capture.h"
#include "viewer/muxer/rtp_muxer.h"
#include "viewer/net/async_socket.h"
#include "viewer/qelto_player/global_config.h"
#include "viewer/qelto_player/qelto_player.h"
#include "viewer/utils/ref_pool.h"
#include "viewer/utils/timer.h"
#include "support/patience.h"

using lintel::testing::EngineLogCapture;

namespace {

// A transport that counts what the player does with it and takes every packet.
struct FakeTransport {
  pin_t base{};
  std::atomic<int> starts{0}, stops{0}, destroys{0}, written{0};
  std::atomic<pin_t*> output{nullptr};

  FakeTransport() {
    base.write = [](pin_t* pin, avpacket_t* p) {
      ++as(pin)->written;
      ref_pool_free(p);
      return 0;
    };
    base.set_output = [](pin_t* pin, pin_t* next) {
      as(pin)->output = next;
      return 0;
    };
    base.start = [](pin_t* pin) {
      ++as(pin)->starts;
      pin_set_state(pin, PIN_STATE_RUNNING);
      return 0;
    };
    base.stop = [](pin_t* pin) {
      ++as(pin)->stops;
      pin_set_state(pin, PIN_STATE_STOPPED);
    };
    base.destroy = [](pin_t* pin) { ++as(pin)->destroys; };
  }
  static FakeTransport* as(pin_t* pin) { return reinterpret_cast<FakeTransport*>(pin); }
};

class Player : public ::testing::Test {
 protected:
  void SetUp() override {
    global_config_init();
    ASSERT_TRUE(global_config_inited());
    audio_backend_config_t c{AUDIO_BACKEND_NULL, nullptr, nullptr};
    audio_device_configure(&c);
    ASSERT_EQ(qelto_player_create(&player_), 0);
    ASSERT_EQ(player_->state, uint32_t(QELTO_PLAYER_CREATED));
    qelto_player_set_transport(player_, &transport_.base);
    player_->display = view_.window();
  }
  void TearDown() override {
    qelto_player_destroy(player_);
    qelto_player_free(player_);
    audio_device_configure(nullptr);
  }
  void enableAll() {
    qelto_player_enable_video_play(player_, 1);
    qelto_player_enable_audio_record(player_, 1);
    qelto_player_enable_audio_play(player_, 1);
  }

  FakeTransport transport_;
  display_capture_t view_{64, 48};
  qelto_player_t* player_ = nullptr;
};

TEST(PayloadType, ByCodec) {
  EngineLogCapture log;
  struct Case {
    av_codec_id codec;
    int pt;
  } cases[] = {{1, 98}, {2, 3}, {3, 8}, {4, 0}, {5, 127}, {0, 127}, {-1, 127}};
  for (const auto& c : cases) EXPECT_EQ(get_pt_by_codec(c.codec), c.pt) << c.codec;
  EXPECT_EQ(log.count("unknown codec: 5\n"), 1);
  EXPECT_EQ(log.count("unknown codec: "), 3);
}

TEST_F(Player, PrepareBuildsAndWiresWhatTheFlagsAsk) {
  struct Case {
    bool video, record, play;
  } cases[] = {{true, true, true}, {false, true, true}, {true, false, false}, {false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.video << c.record << c.play);
    EngineLogCapture log;
    qelto_player_t* p = nullptr;
    ASSERT_EQ(qelto_player_create(&p), 0);
    qelto_player_set_transport(p, &transport_.base);
    p->display = view_.window();
    qelto_player_enable_video_play(p, c.video);
    qelto_player_enable_audio_record(p, c.record);
    qelto_player_enable_audio_play(p, c.play);
    ASSERT_EQ(qelto_player_prepare(p), 0);
    EXPECT_EQ(p->state, uint32_t(QELTO_PLAYER_PREPARED));
    EXPECT_TRUE(log.contains("qelto player prepare success"));
    // The call's fixed settings.
    EXPECT_EQ(p->video_codec, 1);
    EXPECT_EQ(p->audio_param.sample_rate, 8000);
    EXPECT_EQ(p->audio_param.param2, 0);
    EXPECT_EQ(p->audio_param.channels, 1);
    EXPECT_EQ(p->audio_param.samples_per_buffer, 1600);
    EXPECT_EQ(p->audio_param.param5, 3);
    EXPECT_EQ(p->audio_param.codec_id, 2);
    // transport -> demuxer, muxer -> transport.
    ASSERT_NE(p->muxer, nullptr);
    ASSERT_NE(p->demuxer, nullptr);
    EXPECT_EQ(p->muxer->type, PIN_TYPE_RTP_MUXER);
    EXPECT_EQ(transport_.output.load(), p->demuxer);
    EXPECT_EQ(p->muxer->output_pin, &transport_.base);
    EXPECT_EQ(p->vrecord_device, nullptr);
    EXPECT_EQ(p->vrecord_stream, nullptr);
    EXPECT_TRUE(log.contains("no video record"));
    EXPECT_EQ(p->vplay_stream != nullptr, c.video);
    EXPECT_EQ(p->vplay_device != nullptr, c.video);
    EXPECT_EQ(rtp_demuxer_video_pin(p->demuxer), p->vplay_stream);
    if (c.video) {
      EXPECT_EQ(p->vplay_stream->type, PIN_TYPE_VIDEO_PLAY_STREAM);
      EXPECT_EQ(p->vplay_device->type, PIN_TYPE_VIDEO_PLAY_DEVICE);
      EXPECT_EQ(p->vplay_stream->output_pin, p->vplay_device);
    }
    EXPECT_EQ(log.contains("no video play"), !c.video);
    EXPECT_EQ(p->audio_recorder != nullptr, c.record);
    if (c.record) {
      EXPECT_EQ(p->audio_recorder->output_pin, p->muxer);
    }
    EXPECT_EQ(log.contains("no audio record"), !c.record);
    EXPECT_EQ(p->audioplay_stream != nullptr, c.play);
    EXPECT_EQ(rtp_demuxer_audio_pin(p->demuxer), p->audioplay_stream);
    EXPECT_EQ(log.contains("no audio play"), !c.play);
    qelto_player_destroy(p);
    qelto_player_free(p);
  }
}

TEST_F(Player, ASecondPrepareReturnsZeroAndBuildsNothing) {
  enableAll();
  ASSERT_EQ(qelto_player_prepare(player_), 0);
  qelto_player_t before = *player_;
  EngineLogCapture log;
  EXPECT_EQ(qelto_player_prepare(player_), 0);
  EXPECT_TRUE(log.contains("the player maybe prepared, don't prepare again: 2"));
  EXPECT_FALSE(log.contains("qelto player prepare success"));
  EXPECT_EQ(memcmp(&before, player_, sizeof before), 0);
}

TEST_F(Player, PrepareWithoutATransportBuildsNothing) {
  EngineLogCapture log;
  qelto_player_set_transport(player_, nullptr);
  enableAll();
  EXPECT_EQ(qelto_player_prepare(player_), -1);
  EXPECT_TRUE(log.contains("qelto player prepare failed"));
  EXPECT_EQ(player_->state, uint32_t(QELTO_PLAYER_CREATED));
  EXPECT_EQ(player_->muxer, nullptr);
}

TEST_F(Player, StartAndStopOutOfTurnChangeNothing) {
  EngineLogCapture log;
  EXPECT_EQ(qelto_player_start(player_), -1);
  EXPECT_TRUE(log.contains("the player not prepare, can't start it"));
  EXPECT_EQ(transport_.starts.load(), 0);
  enableAll();
  ASSERT_EQ(qelto_player_prepare(player_), 0);
  qelto_player_stop(player_);
  EXPECT_TRUE(log.contains("the player is not playing, not need to stop it"));
  EXPECT_EQ(player_->state, uint32_t(QELTO_PLAYER_PREPARED));
  EXPECT_EQ(transport_.stops.load(), 0);
  // Destroy releases every pin (the sanitizer build sees any left behind); the transport that
  // was never started is only detached.
  qelto_player_destroy(player_);
  for (pin_t* pin : {player_->muxer, player_->demuxer, player_->vplay_stream, player_->vplay_device,
                     player_->audio_recorder, player_->audioplay_stream})
    EXPECT_EQ(pin, nullptr);
  EXPECT_EQ(transport_.stops.load(), 0);
  EXPECT_EQ(transport_.destroys.load(), 0);
  EXPECT_EQ(transport_.output.load(), nullptr);
}

TEST_F(Player, DestroyingAStartedPlayerStopsTheTransportFirstAndLeavesIt) {
  enableAll();
  ASSERT_EQ(qelto_player_prepare(player_), 0);
  ASSERT_EQ(qelto_player_start(player_), 0);
  EXPECT_EQ(player_->state, uint32_t(QELTO_PLAYER_STARTED));
  EXPECT_EQ(transport_.starts.load(), 1);
  EngineLogCapture log;
  qelto_player_destroy(player_);
  EXPECT_EQ(transport_.stops.load(), 1);
  EXPECT_EQ(transport_.destroys.load(), 0);
  EXPECT_EQ(transport_.output.load(), nullptr);
  EXPECT_EQ(player_->state, uint32_t(QELTO_PLAYER_STOPPED));
  const char* order[] = {"qelto player destroy entry", "stop transport begin", "stop transport end",
                         "stop muxer begin",           "stop demuxer begin",   "stop audio recorder begin",
                         "stop video play stream begin", "stop video play device begin",
                         "stop audio play stream begin", "stop player exit", "qelto player destroy success"};
  int last = -1;
  for (const char* line : order) {
    int at = log.indexOf(line);
    EXPECT_GT(at, last) << line;
    last = at;
  }
  EXPECT_EQ(player_->muxer, nullptr);
  EXPECT_EQ(player_->transport, &transport_.base) << "still the owner's";
}

// A transport that delivers on the I/O thread, as the real ones do, and is slow about it: its
// read callback picks up its output pin, and hands the packet over only once the player has
// begun to take the transport off its pins, and once the player reports its pins gone, if it
// does so within 200 ms (a player that waits for the delivery does not).
struct SlowTransport {
  pin_t base{};
  async_socket_t sock{};
  ref_pool_t pool{};
  std::atomic<pin_t*> output{nullptr};
  std::mutex mutex;
  std::condition_variable cond;
  bool picked_up = false, detached = false, delivered = false;
  EngineLogCapture* log = nullptr;

  SlowTransport() {
    ref_pool_create(&pool, static_cast<int>(AVPACKET_SIZE(1500)), 8);
    base.set_output = [](pin_t* pin, pin_t* next) {
      auto* self = reinterpret_cast<SlowTransport*>(pin);
      self->output = next;
      if (next == nullptr) {
        std::lock_guard<std::mutex> lock(self->mutex);
        self->detached = true;
        self->cond.notify_all();
      }
      return 0;
    };
    async_socket_callback_t cb{};
    cb.read_cb = [](async_socket_t* s) { static_cast<SlowTransport*>(s->user_data)->read(); };
    async_socket_init(&sock, AF_INET, ASYNC_SOCK_DGRAM, &cb, this);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    async_socket_bind(&sock, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  ~SlowTransport() {
    async_socket_fini(&sock);
    ref_pool_destroy(&pool);
  }
  // Sends one GSM RTP packet to the transport's socket.
  void poke() {
    sockaddr_in to{};
    async_socket_getsockname(&sock, &to);
    std::string rtp(12 + 33, '\0');
    rtp[0] = '\x80';
    rtp[1] = 3;
    async_socket_sendto(&sock, rtp.data(), static_cast<int>(rtp.size()), &to);
  }
  void read() {
    auto* p = static_cast<avpacket_t*>(ref_pool_alloc(&pool, 1));
    int n = p ? async_socket_recv(&sock, p->buf, 1500) : -1;
    if (n <= 0) {
      if (p) ref_pool_free(p);
      return;
    }
    p->offset = 0;
    p->len = n;
    pin_t* out = output.load();
    std::unique_lock<std::mutex> lock(mutex);
    picked_up = true;
    cond.notify_all();
    cond.wait(lock, [&] { return detached; });
    lock.unlock();
    log->waitFor("qelto player destroy success", std::chrono::milliseconds(200));
    if (out == nullptr || out->write(out, p) != 0) ref_pool_free(p);
    lock.lock();
    delivered = true;
  }
};

// The player is destroyed while its transport is in the middle of handing it a packet: the
// packet must reach the pins before they go (the sanitizer build sees a write into a freed pin).
TEST_F(Player, DestroyWaitsForADeliveryUnderWay) {
  EngineLogCapture log;
  SlowTransport slow;
  slow.log = &log;
  qelto_player_set_transport(player_, &slow.base);
  qelto_player_enable_audio_play(player_, 1);
  ASSERT_EQ(qelto_player_prepare(player_), 0);
  ASSERT_EQ(slow.output.load(), player_->demuxer);
  slow.poke();
  {
    std::unique_lock<std::mutex> lock(slow.mutex);
    ASSERT_TRUE(slow.cond.wait_for(lock, lintel::testing::kPatience, [&] { return slow.picked_up; }));
  }
  qelto_player_destroy(player_);
  std::lock_guard<std::mutex> lock(slow.mutex);
  EXPECT_TRUE(slow.delivered) << "destroy returned while the transport was still delivering";
  EXPECT_EQ(ref_pool_free_count(&slow.pool), 8);
}

// A transport whose send blocks, as a TCP path's does when the far end stops reading: a write
// waits until the transport is stopped and is then refused (the sender keeps the packet).
struct StalledTransport {
  pin_t base{};
  std::atomic<bool> stopped{false};
  std::atomic<int> blocked{0};

  StalledTransport() {
    base.write = [](pin_t* pin, avpacket_t*) {
      auto* self = reinterpret_cast<StalledTransport*>(pin);
      ++self->blocked;
      while (!self->stopped.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return -1;
    };
    base.set_output = [](pin_t*, pin_t*) { return 0; };
    base.start = [](pin_t* pin) {
      pin_set_state(pin, PIN_STATE_RUNNING);
      return 0;
    };
    base.stop = [](pin_t* pin) {
      reinterpret_cast<StalledTransport*>(pin)->stopped = true;
      pin_set_state(pin, PIN_STATE_STOPPED);
    };
    base.destroy = [](pin_t*) {};
  }
};

// Hang-up after the path has stalled: with talk-back on, the muxer's send blocks while the
// microphone fills its queue; with talk-back muted, the microphone still runs. Each of 20
// hang-ups (stop and destroy, as the call's end does) returns within a second.
TEST(PlayerHangUp, ReturnsPromptlyAfterTheTransportStalled) {
  global_config_init();
  // The microphone: 40 s of quiet from a WAV file, through an audio clock 200 times faster
  // than real time (a 200 ms buffer every millisecond).
  lintel::testing::TempDir dir;
  const std::string wav = dir.file("quiet.wav");
  {
    const uint32_t data = 40 * 8000 * 2;
    std::string h = "RIFF____WAVEfmt ";
    auto le = [&](uint32_t v, int n) {
      for (int i = 0; i < n; ++i) h.push_back(static_cast<char>(v >> (8 * i)));
    };
    h.replace(4, 4, std::string{char(36 + data), char((36 + data) >> 8), char((36 + data) >> 16), char((36 + data) >> 24)});
    le(16, 4), le(1, 2), le(1, 2), le(8000, 4), le(16000, 4), le(2, 2), le(16, 2);
    h += "data";
    le(data, 4);
    std::ofstream out(wav, std::ios::binary);
    out << h << std::string(data, '\0');
  }
  audio_backend_config_t c{AUDIO_BACKEND_FILE, wav.c_str(), nullptr};
  audio_device_configure(&c);
  lintel::testing::FastAudioClock clock(200);
  EngineLogCapture log;  // the muxer's back-off lines
  for (int call = 0; call < 20; ++call) {
    const bool talking = call % 2 == 0;
    SCOPED_TRACE(testing::Message() << "hang-up " << call << (talking ? ", talking" : ", muted"));
    // Heap-held: a hang-up that never returns keeps using them.
    auto* transport = new StalledTransport;
    qelto_player_t* player = nullptr;
    ASSERT_EQ(qelto_player_create(&player), 0);
    qelto_player_set_transport(player, &transport->base);
    qelto_player_enable_audio_record(player, 1);
    if (talking) qelto_player_audiorecord_resume(player);
    else qelto_player_audiorecord_pause(player);
    ASSERT_EQ(qelto_player_prepare(player), 0);
    ASSERT_EQ(qelto_player_start(player), 0);
    log.clear();
    if (talking) {
      // The send is stuck and the queue is filling behind it, up to the back-off. On a busy
      // machine the queue may fill before the sending thread has reached the transport at all:
      // wait for both.
      ASSERT_TRUE(log.waitFor("vqueue will fill", lintel::testing::kPatience));
      const auto deadline = std::chrono::steady_clock::now() + lintel::testing::kPatience;
      while (transport->blocked.load() < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ASSERT_GE(transport->blocked.load(), 1) << "the send never reached the stalled transport";
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20 + 10 * call));
    }
    auto hungUp = std::make_shared<std::promise<void>>();
    std::future<void> done = hungUp->get_future();
    std::thread([player, transport, hungUp] {
      qelto_player_stop(player);
      qelto_player_destroy(player);
      qelto_player_free(player);
      delete transport;
      hungUp->set_value();
    }).detach();
    ASSERT_EQ(done.wait_for(lintel::testing::kPatience), std::future_status::ready) << "the hang-up froze";
  }
  audio_device_configure(nullptr);
}

TEST_F(Player, PauseFlagsBeforePrepareAreHandedToThePins) {
  qelto_player_audiorecord_pause(player_);
  qelto_player_audioplay_pause(player_);
  EXPECT_EQ(player_->audio_record_paused, 1);
  EXPECT_EQ(player_->audio_play_paused, 1);
  enableAll();
  ASSERT_EQ(qelto_player_prepare(player_), 0);
  EXPECT_EQ(rtp_muxer_audio_paused(player_->muxer), 1) << "talk-back starts muted";
  qelto_player_audiorecord_resume(player_);
  EXPECT_EQ(rtp_muxer_audio_paused(player_->muxer), 0);
  EXPECT_EQ(player_->audio_record_paused, 0);
  qelto_player_audiorecord_pause(player_);
  EXPECT_EQ(rtp_muxer_audio_paused(player_->muxer), 1);
  qelto_player_audioplay_resume(player_);
  EXPECT_EQ(player_->audio_play_paused, 0);
}

TEST_F(Player, SnapshotAndRecordingNeedVideoPlay) {
  qelto_player_enable_audio_play(player_, 1);
  ASSERT_EQ(qelto_player_prepare(player_), 0);
  ASSERT_EQ(player_->vplay_device, nullptr);
  EngineLogCapture log;
  qelto_player_capture(player_, "/nonexistent/snap.jpg", 320, 240);
  qelto_player_record_start(player_, "/nonexistent/call.mp4", 640, 480);
  qelto_player_record_stop(player_);
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

// Lines that tell of something gone wrong: at the default level the application shows only these.
std::vector<std::string> alarming(const EngineLogCapture& log) {
  std::vector<std::string> out;
  for (const auto& l : log.lines())
    if (l.find("][WARN][") != std::string::npos || l.find("][ERRO][") != std::string::npos ||
        l.find("][FATL][") != std::string::npos)
      out.push_back(l);
  return out;
}

// Calls one after another, each set up, started and hung up as a call does it: nothing went
// wrong, so nothing is logged above information (the send thread finds its stop packet).
TEST_F(Player, CallsAndTheirHangUpsLogNothingAboveInformation) {
  EngineLogCapture log;
  std::vector<std::string> wrong;
  for (int call = 0; call < 14; ++call) {
    SCOPED_TRACE(call);
    global_config_init();  // as every call starts
    if (call > 0) {
      ASSERT_EQ(qelto_player_create(&player_), 0);
      qelto_player_set_transport(player_, &transport_.base);
      player_->display = view_.window();
    }
    enableAll();
    ASSERT_EQ(qelto_player_prepare(player_), 0);
    ASSERT_EQ(qelto_player_start(player_), 0);
    qelto_player_stop(player_);
    qelto_player_destroy(player_);
    ASSERT_TRUE(log.contains("qelto player destroy success"));
    if (call < 13) {
      qelto_player_free(player_);
      player_ = nullptr;
    }
    for (auto& l : alarming(log)) wrong.push_back(l);
    log.clear();
  }
  EXPECT_EQ(wrong, std::vector<std::string>{});
}

TEST(GlobalConfig, StartsOnceAndRefusesLaterCalls) {
  EngineLogCapture log;
  if (!global_config_inited()) {
    // An I/O queue that someone else made: the services fail to start and leave it alone.
    ASSERT_EQ(async_socket_ioqueue_init(), 0);
    async_socket_ioqueue_t* theirs = g_ioqueue;
    EXPECT_EQ(global_config_init(), -1);
    EXPECT_TRUE(log.contains("async socket ioqueue init failed\n"));
    EXPECT_EQ(g_ioqueue, theirs);
    EXPECT_EQ(m_timer_heap, nullptr);
    EXPECT_FALSE(global_config_inited());
    async_socket_ioqueue_fini();
    EXPECT_EQ(global_config_init(), 0) << "a later call tries again";
  }
  ASSERT_TRUE(global_config_inited());
  EXPECT_NE(g_ioqueue, nullptr);
  EXPECT_NE(m_timer_heap, nullptr);
  log.clear();
  EXPECT_EQ(global_config_init(), -1);
  EXPECT_EQ(global_config_init(), -1);
  EXPECT_EQ(log.count("the global var inited, do not init again"), 2);
  EXPECT_EQ(log.count("global init entry"), 2);
  EXPECT_EQ(log.count("][WARN]["), 0) << "a later call is expected, not a fault";
}

}  // namespace
