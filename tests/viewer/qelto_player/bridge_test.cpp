// The engine bridge: argument checks of the player functions, the bit-0 enable flags, a failed
// prepare showing as a failed start, and the transport objects' create / gather / destroy
// outcomes against the fake servers and addresses that cannot be reached.
#include <gtest/gtest.h>
#include <unistd.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <vector>
#include <memory>
#include <thread>
#include <future>

#include <atomic>
#include <string>

#include "fakes/FakeRelayServer.h"
#include "fakes/FakeTurnServer.h"
#include "support/engine_log.h"
#include "support/stun_server.h"
#include "viewer/qelto_player/global_config.h"
#include "viewer/qelto_player/transport_bridge.h"
#include "viewer/qelto_player/videocall_bridge.h"
#include "viewer/transports/tcprelay_peer.h"
#include "viewer/transports/tcpturn_peer.h"

using lintel::testing::EngineLogCapture;
using lintel::testing::waitUntil;

namespace {

// Puts a started engine under each test. The engine belongs to the process, not to the fixture, so
// there is no TearDown and its state carries over from one test to the next.
class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    // The result is dropped because it is 0 or -1 depending on whether an earlier test already
    // started the engine. The line below checks the state, which must hold in both cases.
    nativeGlobalInit();
    ASSERT_TRUE(global_config_inited());
  }
};

TEST_F(Bridge, AMissingPlayerIsAnAssertionAndNothingElse) {
  EngineLogCapture log;
  VideoCall_nativeSetChannel(nullptr, nullptr);
  VideoCall_nativeEnableVideoPlay(nullptr, 1);
  VideoCall_nativeEnableAudioRecord(nullptr, 1);
  VideoCall_nativeEnableAudioPlay(nullptr, 1);
  nativePauseAudioRecord(nullptr);
  VideoCall_nativeResumeAudioRecord(nullptr);
  VideoCall_nativePauseAudioPlay(nullptr);
  VideoCall_nativeResumeAudioPlay(nullptr);
  VideoCall_nativePrepare(nullptr);
  EXPECT_EQ(VideoCall_nativeStart(nullptr), -1);
  VideoCall_nativeStop(nullptr);
  VideoCall_nativeDestroy(nullptr);
  VideoCall_capture(nullptr, "x.jpg", 1, 1);
  VideoCall_recordVideo(nullptr, "x.mp4");
  VideoCall_stop_recordVideo(nullptr);
  // One assertion line for each of the fifteen calls above, so a function that skips its null
  // check, or logs twice, changes the count.
  EXPECT_EQ(log.count("assert player != NULL failed"), 15);
}

TEST_F(Bridge, EnableFlagsTakeBitZeroAndAFailedPrepareShowsAsAFailedStart) {
  EngineLogCapture log;
  qelto_player_t* p = VideoCall_nativeCreate();
  ASSERT_NE(p, nullptr);
  struct Case {
    // Only bit 0 counts: 2 is binary 10 and gives 0, 3 is binary 11 and gives 1. The expected
    // values alternate 1, 0, 1, 0, so from the second case on a setter that stores nothing fails.
    int flag, expected;
  } cases[] = {{1, 1}, {2, 0}, {3, 1}, {0, 0}};
  for (const auto& c : cases) {
    VideoCall_nativeEnableVideoPlay(p, c.flag);
    VideoCall_nativeEnableAudioRecord(p, c.flag);
    VideoCall_nativeEnableAudioPlay(p, c.flag);
    EXPECT_EQ(p->video_play_enabled, c.expected) << c.flag;
    EXPECT_EQ(p->audio_record_enabled, c.expected) << c.flag;
    EXPECT_EQ(p->audio_play_enabled, c.expected) << c.flag;
  }
  // The log shows the flag as the caller passed it, 3 here and 2 below, not the 1 or 0 that is
  // stored.
  EXPECT_TRUE(log.contains("*****2.***VideoCall set enable audio record: 3\n"));
  EXPECT_TRUE(log.contains("VideoCall set enable audio play: 2\n"));
  nativePauseAudioRecord(p);  // before prepare: only the flag
  EXPECT_EQ(p->audio_record_paused, 1);
  VideoCall_nativePauseAudioPlay(p);
  EXPECT_EQ(p->audio_play_paused, 1);
  // No channel was set: prepare fails, which the caller only sees at start.
  VideoCall_nativePrepare(p);
  EXPECT_TRUE(log.contains("qelto player prepare begin."));
  EXPECT_TRUE(log.contains("qelto player prepare failed!"));
  EXPECT_EQ(VideoCall_nativeStart(p), -1);
  EXPECT_TRUE(log.contains("qelto player start failed!"));
  // The player never started, so it is destroyed without a stop before it.
  VideoCall_nativeDestroy(p);
  EXPECT_LT(log.indexOf("[destroyCall] entry\n"), log.indexOf("[destroyCall] exit\n"));
}

// SetUp has already made a call, so this one is at least the second in the process even when the
// test runs alone.
TEST_F(Bridge, SecondGlobalInitIsRefusedAndTheCallGoesOn) { EXPECT_EQ(nativeGlobalInit(), -1); }

TEST_F(Bridge, TurnTransportIsCreatedLaunchedAndDestroyed) {
  lintel::fakes::FakeTurnServer server;
  ASSERT_TRUE(server.start());
  // The hooks are lambdas without captures, which cannot reach ordinary locals, so the counters
  // are static. They keep their values when the test is repeated in one process, hence the reset.
  static std::atomic<int> ok, errors;
  ok = errors = 0;
  Transport_MyTurn turn;
  // Counts only when user data arrives, so the wait for 1 below also shows that the address of
  // marker was handed through.
  turn.on_success = [](pin_t*, void* user) { ok += user != nullptr; };
  turn.on_error = [](pin_t*, int, void*) { ++errors; };
  int marker = 0;
  turn.user_data = &marker;
  {
    std::string ip = server.host();  // the object keeps its own copy of the address
    ASSERT_EQ(turn.create(ip.c_str(), server.port()), 0);
    ip.assign("garbage!!");
  }
  EXPECT_EQ(turn.relay_ip, "127.0.0.1");
  ASSERT_NE(turn.tcpturn, nullptr);
  ASSERT_TRUE(waitUntil([&] { return ok.load() == 1; }));
  // The peer's id is compared with just the first 16 characters of the server's, and only once the
  // success hook has run.
  EXPECT_EQ(std::string(tcpturn_peer_channel_id(turn.tcpturn)), server.defaultChannelId().substr(0, 16));
  turn.destroy();
  EXPECT_EQ(turn.tcpturn, nullptr);
  EXPECT_TRUE(server.waitForClosed(0));
  // Read after the server has seen connection 0 close, so an error hook fired by the teardown up
  // to then would count too.
  EXPECT_EQ(errors.load(), 0);
}

TEST_F(Bridge, TurnTowardsAnAddressThatCannotBeReachedLeavesNoPeer) {
  Transport_MyTurn turn;
  turn.on_success = [](pin_t*, void*) {};
  turn.on_error = [](pin_t*, int, void*) {};
  ::testing::internal::CaptureStdout();
  // The result is 0 although no peer exists, so a caller has to look at tcpturn to learn that the
  // launch failed.
  EXPECT_EQ(turn.create("not-an-address", 3478), 0);
  std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(turn.tcpturn, nullptr);
  EXPECT_EQ(printed.find("create tcpturn client failed"), std::string::npos) << "a failed launch prints nothing";
  turn.destroy();  // nothing to do
}

TEST_F(Bridge, RelayConnectsOnTheEngineAfterCreateReturns) {
  lintel::fakes::FakeRelayServer server;
  ASSERT_TRUE(server.start());
  static std::atomic<int> ok, failed;
  ok = failed = 0;
  Transport_MyRelay relay;
  relay.on_relay_success = [](pin_t*, void*) { ++ok; };
  relay.on_relay_error = [](pin_t*, int, void*) { ++failed; };
  ASSERT_EQ(relay.create(server.host(), server.port(), "abcdef123456"), 0);
  ASSERT_NE(relay.tcprelay, nullptr);
  ASSERT_TRUE(waitUntil([] { return ok.load() == 1; }));
  ASSERT_TRUE(server.waitForReceived(0, lintel::fakes::FakeRelayServer::kOpeningBytes));
  // The id is cut to its first six characters: "abcdef123456" gives "abcdefclient", sent three
  // times, 36 bytes in all. TCP may deliver them in pieces, hence the wait for the full count
  // first.
  EXPECT_EQ(server.opening(0), std::string("abcdefclient") + "abcdefclient" + "abcdefclient");
  // Both relays share the counters. This one goes before the server stops, so that losing its
  // connection cannot be taken for the failure expected of the second.
  relay.tcprelay->destroy(relay.tcprelay);

  // A port nobody listens on: the peer exists, its error hook tells, no success.
  uint16_t closed = server.port();
  server.stop();
  Transport_MyRelay nobody;
  nobody.on_relay_success = [](pin_t*, void*) { ++ok; };
  nobody.on_relay_error = [](pin_t*, int, void*) { ++failed; };
  EXPECT_EQ(nobody.create("127.0.0.1", closed, "abcdef123456"), 0);
  ASSERT_NE(nobody.tcprelay, nullptr);
  ASSERT_TRUE(waitUntil([] { return failed.load() == 1; }));
  nobody.tcprelay->destroy(nobody.tcprelay);
  EXPECT_EQ(ok.load(), 1);
}

// A relay that does not answer (its listening queue is full, so the connect hangs): create
// returns at once, and destroying the peer mid-connect returns at once with no hook after it.
TEST_F(Bridge, ARelayThatDoesNotAnswerHoldsNobody) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(listener, 0), 0);
  socklen_t len = sizeof a;
  // The port was left 0 at bind, so the kernel chose one. This writes it back into the address
  // that the fillers and the relay connect to.
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  // Connections nobody accepts fill the queue; the kernel drops the SYNs that follow.
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    // Non-blocking, because a connect that finds the queue full would otherwise hang the test
    // itself. The connect results are ignored, as some are expected to stay pending.
    int f = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(f);
  }
  static std::atomic<int> hooks;
  hooks = 0;
  // Shared with the detached threads: if create or destroy hangs, the assertion leaves the test
  // while the thread still runs, and its own references keep the relay and the promise alive.
  // Joining would hang along with it.
  auto relay = std::make_shared<Transport_MyRelay>();
  relay->on_relay_success = [](pin_t*, void*) { ++hooks; };
  relay->on_relay_error = [](pin_t*, int, void*) { ++hooks; };
  auto made = std::make_shared<std::promise<void>>();
  std::future<void> done = made->get_future();
  const uint16_t port = ntohs(a.sin_port);
  std::thread([relay, made, port] {
    relay->create("127.0.0.1", port, "abcdef123456");
    made->set_value();
  }).detach();
  ASSERT_EQ(done.wait_for(std::chrono::seconds(1)), std::future_status::ready) << "create waited for the relay";
  // The thread wrote tcprelay before it set the promise, so the value is visible here once the
  // future is ready.
  ASSERT_NE(relay->tcprelay, nullptr);
  auto gone = std::make_shared<std::promise<void>>();
  std::future<void> destroyed = gone->get_future();
  std::thread([relay, gone] {
    relay->tcprelay->destroy(relay->tcprelay);
    relay->tcprelay = nullptr;
    gone->set_value();
  }).detach();
  ASSERT_EQ(destroyed.wait_for(std::chrono::seconds(1)), std::future_status::ready) << "destroy waited for the relay";
  EXPECT_EQ(hooks.load(), 0);
  // The sockets stay open until now so that the queue remains full while create and destroy run.
  for (int f : fillers) close(f);
  close(listener);
}

TEST_F(Bridge, P2PGatherReportsThroughTheHooks) {
  static std::atomic<int> gathered, errors;
  gathered = errors = 0;
  Transport_MyP2P p2p;
  p2p.on_srvflx_gathered = [](stun_t*, const char*, int, const char*, int) { ++gathered; };
  p2p.on_p2p_ok = [](stun_t*, const char*, int, const char*, int) {};
  p2p.on_p2p_error = [](stun_t*, int) { ++errors; };
  // A request that cannot even be queued: gather still returns 0, the transport exists.
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(p2p.gather("not-an-address", 3478), 0);
  std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(p2p._p2p, nullptr);
  EXPECT_NE(printed.find("TransportP2P_nativeGather begin.\n"), std::string::npos);
  EXPECT_NE(printed.find("TransportP2P_nativeGather end.\n"), std::string::npos);
  // Gather hands the object's user data and hooks to the transport it creates, so they have to be
  // set before the call.
  EXPECT_EQ(p2p._p2p->user_data, p2p.user_data);
  EXPECT_EQ(p2p._p2p->on_p2p_error, p2p.on_p2p_error);
  p2p.destroy();
  EXPECT_EQ(p2p._p2p, nullptr);

  // The checks above need no server and have already run, so only the real gathering is skipped.
  if (!lintel::testing::have_program("turnserver")) GTEST_SKIP() << "coturn's turnserver is not installed";
  lintel::testing::StunServer stun;
  ASSERT_TRUE(stun.running());
  // Copied after destroy has cleared _p2p, so the two objects share the hooks but no transport.
  Transport_MyP2P real = p2p;
  real.setLocalProbe("127.0.0.1", stun.port());
  // coturn needs a moment to start: ask again until it answers.
  bool answered = false;
  // At most 20 rounds of 300 ms, about 6 seconds. Each round destroys its transport, the
  // successful one included, before another gather can create a new one.
  for (int attempt = 0; attempt < 20 && !answered; ++attempt) {
    ASSERT_EQ(real.gather("127.0.0.1", stun.port()), 0);
    answered = waitUntil([&] { return gathered.load() == 1; }, std::chrono::milliseconds(300));
    real.destroy();
  }
  EXPECT_TRUE(answered);
}

}  // namespace
