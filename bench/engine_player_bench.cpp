// The player over each path on loopback: a call's media graph is built on a freshly opened
// path (peer-to-peer through coturn, the fake TURN server, the fake relay), the viewer's H.264
// RTP stream (ffmpeg's test picture, 640 x 480, a key picture every 5) is sent back to back,
// and the time from its first packet on the path to the first picture presented on the capture
// surface is measured. The stream opens with its parameter sets and key picture, from which the
// play stream decodes its first picture.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "call_media.h"
#include "fakes/FakeRelayServer.h"
#include "fakes/FakeTurnServer.h"
#include "support/p2p_hooks.h"
#include "support/stun_server.h"
#include "viewer/audio/audio_device.h"
#include "viewer/display/display_capture.h"
#include "viewer/qelto_player/transport_bridge.h"
#include "viewer/qelto_player/videocall_bridge.h"
#include "viewer/utils/log.h"
#include "viewer/utils/ref_pool.h"

using namespace lintel::testing;

namespace {

// For each iteration the benchmark opens one kind of path, attaches a new player to it, plays the
// prepared RTP packets into the far end and waits for a picture. The path classes hide how a
// connection is made behind one interface: the constructor opens it, transport() gives the player
// its pin or null on failure, and send() acts as the remote viewer. The stream, the STUN server
// and the packet pool are shared by all runs through World. Only the span from the first send to
// the end of the wait is reported, and the player is torn down before the path it reads from.
void quiet(int, const char*, size_t, void*) {}

// Polls by yielding instead of sleeping, so a sleep interval does not add to the wait. The
// condition is tested before the deadline, so one that already holds succeeds at once; false means
// the limit passed first.
template <typename Pred>
bool waitFor(Pred done, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

// Engine, media and coturn, once for the program.
struct World {
  std::vector<std::string> video;
  std::unique_ptr<StunServer> stun;
  ref_pool_t pool{};
  // Stays false when no video packets were produced or the STUN server is not running; the
  // benchmark then skips itself.
  bool ok = false;

  World() {
    log_set_sink(quiet, nullptr);
    nativeGlobalInit();
    // The null backend is chosen before any player exists, as the benchmark turns on audio
    // recording and playback.
    audio_backend_config_t c{AUDIO_BACKEND_NULL, nullptr, nullptr};
    audio_device_configure(&c);
    video = ffmpegVideoRtp(25, 5);
    ref_pool_create(&pool, static_cast<int>(AVPACKET_SIZE(1500)), 400);
    stun = std::make_unique<StunServer>();
    ok = !video.empty() && stun->running();
  }
  static World& get() {
    // Built on the first call and kept until the program exits, so later runs do not pay for
    // ffmpeg and the server start again.
    static World w;
    return w;
  }
};

// One opened path: the transport for the player and the viewer's way to send.
struct OpenPath {
  virtual ~OpenPath() = default;
  virtual pin_t* transport() = 0;
  virtual bool send(const std::string& rtp) = 0;
};

// Holds both ends of a peer-to-peer call in one process: "ours" feeds the player and "viewer"
// sends the video. Both gather their server-reflexive address from the same STUN server, swap
// addresses directly through the hook states, and punch towards each other.
struct P2PPath : OpenPath {
  Transport_MyP2P ours;
  lintel::testing::P2PHooks ours_state, viewer_state;
  stun_t* viewer = nullptr;
  // Set only at the end of the constructor, so each early return leaves transport() returning
  // null.
  bool ok = false;
  explicit P2PPath(int stun_port) {
    ours.on_srvflx_gathered = lintel::testing::P2PHooks::onGathered;
    ours.on_p2p_ok = lintel::testing::P2PHooks::onOk;
    ours.on_p2p_error = [](stun_t*, int) {};
    ours.user_data = &ours_state;
    ours.setLocalProbe("127.0.0.1", stun_port);
    if (ours.gather("127.0.0.1", stun_port) != 0 || stun_create(&viewer, ICE_ROLE_CONTROLLED) != 0) return;
    viewer->user_data = &viewer_state;
    viewer->on_srvflx_gathered = lintel::testing::P2PHooks::onGathered;
    viewer->on_p2p_ok = lintel::testing::P2PHooks::onOk;
    viewer->on_p2p_error = [](stun_t*, int) {};
    stun_set_local_probe(viewer, "127.0.0.1", stun_port);
    stun_gather_srvflx(viewer, "127.0.0.1", stun_port);
    auto gathered = [](lintel::testing::P2PHooks& h) { return h.read([&] { return h.gathered; }); };
    auto selected = [](lintel::testing::P2PHooks& h) { return h.read([&] { return h.ok; }); };
    // Neither side can punch before it knows the other's address and port, so both must have
    // finished gathering here.
    if (!waitFor([&] { return gathered(ours_state) && gathered(viewer_state); })) return;
    const std::string& vip = viewer_state.srvflx_ip;
    const std::string& oip = ours_state.srvflx_ip;
    ours.punch(ours._p2p, vip.c_str(), viewer_state.srvflx_port, vip.c_str(), viewer_state.srvflx_port);
    punch_hole(viewer, oip.c_str(), ours_state.srvflx_port, oip.c_str(), ours_state.srvflx_port);
    // Both ends must have selected a path, since the viewer sends over its own end and the player
    // reads from ours.
    ok = waitFor([&] { return selected(ours_state) && selected(viewer_state); });
  }
  ~P2PPath() override {
    // The peers go first: their callbacks write to the hook states, which are members and outlive
    // this destructor body.
    ours.destroy();
    if (viewer != nullptr) stun_destroy(viewer);
  }
  pin_t* transport() override { return ok ? stun_pin(ours._p2p) : nullptr; }
  bool send(const std::string& rtp) override {
    auto* p = static_cast<avpacket_t*>(ref_pool_alloc(&World::get().pool, 1));
    if (p == nullptr) return false;
    // The packet opens with four bytes of framing: '$', channel 0 and the RTP length, high byte
    // first. A length of 1412 is stored as 5 and 132, as 5 * 256 + 132 = 1412.
    p->buf[0] = '$';
    p->buf[1] = 0;
    p->buf[2] = static_cast<uint8_t>(rtp.size() >> 8);
    p->buf[3] = static_cast<uint8_t>(rtp.size());
    memcpy(p->buf + 4, rtp.data(), rtp.size());
    p->kind = AVPACKET_KIND_VIDEO;
    // Offset and length describe the RTP data alone, which starts after the four framing bytes.
    p->offset = 4;
    p->len = static_cast<int32_t>(rtp.size());
    return transport_client_send(stun_pin(viewer), p) == 0;
  }
};

// Connects the TURN transport to a fake server in the same process. The callbacks capture nothing,
// so the object reaches them through user_data, which is set before create() starts the
// connection.
struct TurnPath : OpenPath {
  lintel::fakes::FakeTurnServer server;
  Transport_MyTurn turn;
  std::atomic<int> ready{0};
  TurnPath() {
    server.start();
    turn.user_data = this;
    turn.on_success = [](pin_t*, void* self) { ++static_cast<TurnPath*>(self)->ready; };
    turn.on_error = [](pin_t*, int, void*) {};
    turn.create(server.host(), server.port());
    // The result needs no check here: after a timeout ready is still 0 and transport() returns
    // null.
    waitFor([&] { return ready.load() == 1; });
  }
  ~TurnPath() override { turn.destroy(); }
  pin_t* transport() override { return ready.load() == 1 ? turn.tcpturn : nullptr; }
  bool send(const std::string& rtp) override { return server.sendFrame(0, rtp); }
};

// Connects the relay transport to its fake server. The success callback does nothing; the
// constructor instead waits on the server's side for the client's opening bytes, so that video
// follows the opening exchange.
struct RelayPath : OpenPath {
  lintel::fakes::FakeRelayServer server;
  Transport_MyRelay relay;
  RelayPath() {
    server.start();
    relay.on_relay_success = [](pin_t*, void*) {};
    relay.on_relay_error = [](pin_t*, int, void*) {};
    relay.create(server.host(), server.port(), "bench0123456");
    server.waitForReceived(0, lintel::fakes::FakeRelayServer::kOpeningBytes);
  }
  ~RelayPath() override {
    if (relay.tcprelay != nullptr) relay.tcprelay->destroy(relay.tcprelay);
  }
  pin_t* transport() override { return relay.tcprelay; }
  bool send(const std::string& rtp) override { return server.sendFrame(0, rtp); }
};

// The values are the benchmark's arguments and must match the numbers in its ArgName label.
enum { kP2P = 0, kTurn = 1, kRelay = 2 };

void BM_FirstPacketToFirstPicture(benchmark::State& state) {
  World& world = World::get();
  if (!world.ok) {
    state.SkipWithError("ffmpeg or coturn missing");
    return;
  }
  for (auto _ : state) {
    std::unique_ptr<OpenPath> path;
    switch (state.range(0)) {
      case kP2P:
        path = std::make_unique<P2PPath>(world.stun->port());
        break;
      case kTurn:
        path = std::make_unique<TurnPath>();
        break;
      default:
        path = std::make_unique<RelayPath>();
        break;
    }
    if (path->transport() == nullptr) {
      state.SkipWithError("the path did not open");
      return;
    }
    display_capture_t view(640, 480);
    qelto_player_t* player = VideoCall_nativeCreate();
    // Channel, display and the enabled streams are all set before prepare and start.
    VideoCall_nativeSetChannel(player, path->transport());
    player->display = view.window();
    VideoCall_nativeEnableVideoPlay(player, 1);
    VideoCall_nativeEnableAudioRecord(player, 1);
    VideoCall_nativeEnableAudioPlay(player, 1);
    VideoCall_nativePrepare(player);
    VideoCall_nativeStart(player);

    // Taken after the player has started, so opening the path and building the graph are not
    // counted.
    auto start = std::chrono::steady_clock::now();
    for (const auto& rtp : world.video) path->send(rtp);
    bool shown = view.waitForFrames(1, std::chrono::seconds(5));
    auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());

    // Teardown comes before the check of "shown", so a run without a picture also releases its
    // player and path.
    VideoCall_nativeStop(player);
    VideoCall_nativeDestroy(player);
    // The player was given the path's pin, so the path may go only once the player is destroyed.
    path.reset();
    if (!shown) {
      state.SkipWithError("no picture");
      return;
    }
  }
}
// The count is fixed because the library would otherwise choose it from the short reported times,
// and the untimed setup of each iteration would make the run very long.
BENCHMARK(BM_FirstPacketToFirstPicture)
    ->ArgName("path(0p2p,1turn,2relay)")
    ->Arg(kP2P)
    ->Arg(kTurn)
    ->Arg(kRelay)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
