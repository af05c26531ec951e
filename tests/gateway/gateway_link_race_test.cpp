// Connects, releases and the reader's give-up of the gateway link racing each other over
// loopback against the fake LAN gateway and the fake cloud relay: whatever the order, nothing
// aborts, the link ends as the last call left it with its own two threads (or none), a command
// reaches the gateway once, and the delegate hears no loss of a link that was replaced.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_gateway_peers.h"
#include "gateway/JNI_iOS_SDK.h"
#include "link_test_access.h"
#include "platform/log.h"
#include "platform/manual_loop.h"
#include "support/patience.h"

using namespace lintel::fakes;
using namespace lintel::gateway;
using lintel::platform::ManualLoop;
using namespace std::chrono_literals;

namespace {

struct LossCounter : JNIOperatingDelegate {
  std::atomic<int> lost{0};
  void iOSSDK_LostConnect() override { ++lost; }
};

bool eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + lintel::testing::kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Spins until `offset` has passed since `start`: the second call of a race goes this long after
// the first (a sleep would be far too coarse for microseconds).
void spinUntil(std::chrono::steady_clock::time_point start, std::chrono::microseconds offset) {
  while (std::chrono::steady_clock::now() - start < offset) {
  }
}

// Two calls on two threads, the second `offset` after the first; both return before this does.
void race(const std::function<void()>& first, const std::function<void()>& second, std::chrono::microseconds offset) {
  std::atomic<bool> go{false};
  std::chrono::steady_clock::time_point start;
  std::thread a([&] {
    while (!go.load()) {
    }
    first();
  });
  std::thread b([&] {
    while (!go.load()) {
    }
    spinUntil(start, offset);
    second();
  });
  start = std::chrono::steady_clock::now();
  go.store(true);
  a.join();
  b.join();
}

class GatewayLinkRaceTest : public testing::Test {
 protected:
  void SetUp() override {
    savedThreshold = lintel::platform::logThreshold();
    lintel::platform::setLogThreshold(lintel::platform::LogLevel::Info);
    lintel::platform::setLogSink([this](lintel::platform::LogLevel, const std::string&, const std::string& text) {
      if (text.find("not reported") != std::string::npos) ++staleLossesDropped;
    });
    config = loopbackLinkConfig(relay.port(), gateway.port(), 5000ms);
    // The reconnect pauses pass at once (the give-up comes after ten quick attempts).
    config.reconnectSleep = [](JNI_iOS_SDK::Millis) {};
    config.replyDispatcher = [](JNI_iOS_SDK&, const std::uint8_t*, std::size_t len) { return len; };
  }
  void TearDown() override {
    link.reset();
    lintel::platform::setLogSink(nullptr);
    lintel::platform::setLogThreshold(savedThreshold);
  }
  JNI_iOS_SDK& makeLink() {
    link = std::make_unique<JNI_iOS_SDK>(config, loop);
    link->setDelegate(delegate);
    return *link;
  }
  int connectLan() { return link->connectLANZllByIp("127.0.0.1", "0123abcd"); }

  // The link as the last call left it: up with its own reader and writer, or ended with none.
  // An up link takes a command, which reaches the gateway once, on the newest connection.
  void expectWholeLink(int round) {
    if (link->connectType() == kConnectNone) {
      EXPECT_EQ(link->runningThreads(), 0);
      EXPECT_EQ(link->linkState(), kLinkIdle);
      EXPECT_EQ(link->queueCommand(command(round).data(), command(round).size(), kPipeCommand), -1);
      return;
    }
    EXPECT_EQ(link->connectType(), kConnectLan);
    EXPECT_EQ(link->runningThreads(), 2);
    ASSERT_TRUE(gateway.waitFor([&] { return gateway.connected(); }));
    const Bytes sent = command(round);
    const Bytes marker = command(0xFFFF);
    EXPECT_EQ(link->queueCommand(sent.data(), sent.size(), kPipeCommand), 1);
    EXPECT_EQ(link->queueCommand(marker.data(), marker.size(), kPipeCommand), 1);
    ASSERT_TRUE(gateway.waitFor([&] { return countOf(marker) == markersSeen + 1; }));
    ++markersSeen;
    EXPECT_EQ(countOf(sent), 1) << "round " << round;
    const auto frames = gateway.frames();
    for (const auto& f : frames) {
      if (f.payload == sent) {
        EXPECT_EQ(f.connection, gateway.connections());
      }
    }
  }
  static Bytes command(int round) {
    return Bytes{0x82, 0x03, 0x02, static_cast<std::uint8_t>(round), static_cast<std::uint8_t>(round >> 8)};
  }
  int countOf(const Bytes& payload) const {
    int n = 0;
    for (const auto& f : gateway.frames())
      if (f.payload == payload) ++n;
    return n;
  }

  ManualLoop loop;
  FakeLanGateway gateway;
  FakeCloudRelay relay;
  std::shared_ptr<LossCounter> delegate = std::make_shared<LossCounter>();
  JNI_iOS_SDK::Config config;
  std::unique_ptr<JNI_iOS_SDK> link;
  std::atomic<int> staleLossesDropped{0};
  int markersSeen = 0;
  lintel::platform::LogLevel savedThreshold{};
};

// A release on a second thread, from at once to a few milliseconds after a connect began (the
// connect on the loopback takes about that long): the connect either ran first and its link was
// then ended, or was ended under way and says so (-1), or (at once) came after the release.
TEST_F(GatewayLinkRaceTest, AReleaseDuringAConnectEndsItWhole) {
  makeLink();
  const std::vector<std::chrono::microseconds> offsets{0us, 25us, 50us, 100us, 200us, 300us, 400us, 2000us, 5000us};
  constexpr int kRounds = 30;
  int round = 0;
  for (const auto offset : offsets) {
    SCOPED_TRACE(testing::Message() << "release " << offset.count() << " us after the connect");
    for (int i = 0; i < kRounds; ++i, ++round) {
      int result = 0;
      race([&] { result = connectLan(); }, [&] { link->ReleaseResource(); }, offset);
      ASSERT_TRUE(result == 1 || result == -1) << result;
      if (link->connectType() != kConnectNone) {
        EXPECT_EQ(result, 1);
      }
      expectWholeLink(round);
      if (HasFatalFailure()) return;
    }
    // After the race, the link connects as a first link does.
    ASSERT_EQ(connectLan(), 1);
    expectWholeLink(round++);
    link->ReleaseResource();
  }
  loop.runUntilIdle();
  EXPECT_EQ(delegate->lost, 0);
}

// Two connects at once: they take turns, the second replaces the first's link.
TEST_F(GatewayLinkRaceTest, TwoConnectsAtOnceLeaveOneLink) {
  makeLink();
  for (int round = 0; round < 60; ++round) {
    int first = 0;
    int second = 0;
    const int before = gateway.connections();
    race([&] { first = connectLan(); }, [&] { second = connectLan(); }, std::chrono::microseconds(round % 4 * 100));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(gateway.waitForConnections(before + 2));
    expectWholeLink(round);
    if (HasFatalFailure()) return;
  }
  loop.runUntilIdle();
  EXPECT_EQ(delegate->lost, 0);
}

// A log-out queues its release and a login follows at once: the release, asked for first,
// runs before, during or after the login's connect, and the login's link stays whole.
TEST_F(GatewayLinkRaceTest, AReleaseAskedForBeforeAConnectLeavesItsLinkHoweverLateItRuns) {
  makeLink();
  ASSERT_EQ(connectLan(), 1);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    const auto release = link->releaseInTurn();
    int result = 0;
    race([&] { result = connectLan(); }, release, std::chrono::microseconds(round % 8 * 250));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(link->connectType(), kConnectLan);
    expectWholeLink(round);
    if (HasFatalFailure()) return;
  }
  loop.runUntilIdle();
  EXPECT_EQ(delegate->lost, 0);
}

// A release while the relay has not confirmed the login yet: the connect stops and fails, and
// the release ends the link; the next connect works.
TEST_F(GatewayLinkRaceTest, AReleaseDuringTheRelayLoginEndsTheConnect) {
  relay.setStatusDelay(60000ms);
  makeLink();
  for (int i = 1; i <= 20; ++i) {
    int result = 0;
    std::thread connect([&] { result = link->IPv4ConnectRemoteZllByUserName("alice", "secret"); });
    ASSERT_TRUE(relay.waitFor([&] { return relay.logins().size() == static_cast<std::size_t>(i); }));
    link->ReleaseResource();
    connect.join();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(link->connectType(), kConnectNone);
    EXPECT_EQ(link->runningThreads(), 0);
  }
  relay.setStatusDelay(0ms);
  EXPECT_EQ(link->IPv4ConnectRemoteZllByUserName("alice", "secret"), 1);
  EXPECT_EQ(link->runningThreads(), 2);
  loop.runUntilIdle();
  EXPECT_EQ(delegate->lost, 0);
}

// The reader gives up after its reconnects, ends the link and pauses before it reports the
// loss. A connect in that pause (at once, or a little later) makes a new link: the loss of the
// old one is not reported, and the new link is whole.
TEST_F(GatewayLinkRaceTest, AConnectDuringTheGiveUpPauseGetsNoStaleLoss) {
  config.giveUpPause = 400ms;
  makeLink();
  int round = 0;
  for (const auto offset : {0ms, 1ms, 5ms, 20ms}) {
    for (int i = 0; i < 5; ++i, ++round) {
      SCOPED_TRACE(testing::Message() << "connect " << offset.count() << " ms into the pause, round " << round);
      ASSERT_EQ(connectLan(), 1);
      gateway.stopListening();
      gateway.closeConnection();
      // The reader has given up once it has ended the link (the pause then begins).
      ASSERT_TRUE(eventually([&] { return link->connectType() == kConnectNone; }));
      ASSERT_TRUE(gateway.resumeListening());
      const auto start = std::chrono::steady_clock::now();
      spinUntil(start, offset);
      ASSERT_EQ(connectLan(), 1);
      // The old reader was joined before the new link began: its loss report is on the queue.
      loop.runUntilIdle();
      EXPECT_EQ(staleLossesDropped, round + 1);
      EXPECT_EQ(delegate->lost, 0);
      expectWholeLink(round);
    }
  }
  // A give-up with no connect after it is reported as before.
  gateway.stopListening();
  gateway.closeConnection();
  ASSERT_TRUE(loop.runUntil([&] { return delegate->lost == 1; }));
}

}  // namespace
