// The gateway link against the fake LAN gateway and the fake cloud relay on loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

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

// Stands in for the reply parser: takes whole records (code, length, data) and keeps them; a
// scene reply (code 13) releases the writer's scene wait as the parser does.
struct ReplyRecorder {
  std::mutex mutex;
  std::vector<Bytes> records;
  std::atomic<int> calls{0};

  std::size_t take(JNI_iOS_SDK& link, const std::uint8_t* data, std::size_t len) {
    ++calls;
    std::size_t used = 0;
    while (len - used >= 2 && len - used >= 2u + data[used + 1]) {
      const std::size_t size = 2u + data[used + 1];
      if (data[used] == 13) link.sceneReplyArrived();
      std::lock_guard lock(mutex);
      records.emplace_back(data + used, data + used + size);
      used += size;
    }
    return used;
  }
  std::vector<Bytes> snapshot() {
    std::lock_guard lock(mutex);
    return records;
  }
};

struct CountingDelegate : JNIOperatingDelegate {
  std::atomic<int> lost{0};
  std::atomic<bool> onMainThread{true};
  ManualLoop* loop = nullptr;
  void iOSSDK_LostConnect() override {
    ++lost;
    if (!loop->isMainThread()) onMainThread = false;
  }
};

// Loopback send buffers grow to megabytes on their own; a writer that a loaded machine
// starves may need minutes to fill them. The link's sockets towards `port` get a small send
// buffer instead, so a stalled peer blocks the writer after a few records.
void shrinkSendBuffersTowards(int port) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    int fd = -1;
    try {
      fd = std::stoi(entry.path().filename().string());
    } catch (const std::exception&) {
      continue;
    }
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0 || peer.sin_family != AF_INET) continue;
    if (ntohs(peer.sin_port) != port) continue;
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  }
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = lintel::testing::kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

class GatewayLinkTest : public testing::Test {
 protected:
  void SetUp() override {
    // The reconnect's log lines are part of what these tests watch.
    {
      std::lock_guard lock(logMutex);
      logLines.clear();
    }
    {
      std::lock_guard lock(pauseMutex);
      pauses.clear();
      writerPauses.clear();
      virtualNow = {};
    }
    savedThreshold = lintel::platform::logThreshold();
    lintel::platform::setLogThreshold(lintel::platform::LogLevel::Info);
    lintel::platform::setLogSink([this](lintel::platform::LogLevel, const std::string&, const std::string& text) {
      std::lock_guard lock(logMutex);
      logLines.push_back(text);
    });
    config = loopbackLinkConfig(relay.port(), gateway.port(), 2000ms);
    config.alternateCloudHost = "127.0.0.1";
    config.alternateCloudPort = relay.port();
    // Reconnect pauses run on a virtual clock: each is recorded and passes at once, and a
    // test may act at a moment of that clock (a peer that comes back).
    config.reconnectSleep = [this](JNI_iOS_SDK::Millis pause) {
      std::function<void(std::chrono::milliseconds)> hook;
      std::chrono::milliseconds now;
      {
        std::lock_guard lock(pauseMutex);
        pauses.push_back(pause);
        virtualNow += pause;
        now = virtualNow;
        hook = onVirtualTime;
      }
      if (hook) hook(now);
    };
    config.replyDispatcher = [this](JNI_iOS_SDK& link, const std::uint8_t* data, std::size_t len) {
      return replies.take(link, data, len);
    };
    delegate->loop = &loop;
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
  JNI_iOS_SDK& lanLink() {
    makeLink();
    EXPECT_EQ(link->connectLANZllByIp("127.0.0.1", "0123abcd"), 1);
    EXPECT_TRUE(gateway.waitForConnections(1));
    return *link;
  }
  JNI_iOS_SDK& cloudLink() {
    makeLink();
    EXPECT_EQ(link->IPv4ConnectRemoteZllByUserName("alice", "secret"), 1);
    return *link;
  }
  int logCount(const std::string& text) {
    std::lock_guard lock(logMutex);
    return static_cast<int>(std::count(logLines.begin(), logLines.end(), text));
  }
  bool logged(const std::string& part) {
    std::lock_guard lock(logMutex);
    return std::any_of(logLines.begin(), logLines.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
  }
  std::vector<ReceivedFrame> relayFramesOfType(std::uint16_t type) {
    std::vector<ReceivedFrame> out;
    for (auto& f : relay.frames())
      if (f.type == type) out.push_back(f);
    return out;
  }

  ManualLoop loop;
  FakeLanGateway gateway;
  FakeCloudRelay relay;
  ReplyRecorder replies;
  std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
  JNI_iOS_SDK::Config config;
  std::unique_ptr<JNI_iOS_SDK> link;
  std::vector<JNI_iOS_SDK::Millis> pausesSoFar() {
    std::lock_guard lock(pauseMutex);
    return pauses;
  }
  // The writer's pauses are recorded (and pass at once) rather than read off the fake's clock,
  // which a busy machine stretches and squeezes; with each pause, the frames the fake has so
  // far. While `pauseUntilSceneReply` is set, a pause lasts until the link has filed the
  // gateway's scene record, as a real 30 ms wait would once it has come.
  void recordWriterPauses() {
    config.writerPause = [this](JNI_iOS_SDK::Millis pause) {
      const std::size_t received = gateway.frames().size();
      {
        std::lock_guard lock(pauseMutex);
        writerPauses.emplace_back(pause, received);
      }
      if (pauseUntilSceneReply) {
        EXPECT_TRUE(eventually([&] { return link->sem_scene() >= 1; }, lintel::testing::kPatience));
      }
    };
  }
  std::vector<std::pair<JNI_iOS_SDK::Millis, std::size_t>> writerPausesSoFar() {
    std::lock_guard lock(pauseMutex);
    return writerPauses;
  }
  std::mutex logMutex;
  std::vector<std::string> logLines;
  std::mutex pauseMutex;
  std::vector<JNI_iOS_SDK::Millis> pauses;
  std::vector<std::pair<JNI_iOS_SDK::Millis, std::size_t>> writerPauses;  // pause, frames the fake had
  std::atomic<bool> pauseUntilSceneReply{false};
  std::chrono::milliseconds virtualNow{0};
  std::function<void(std::chrono::milliseconds)> onVirtualTime;
  lintel::platform::LogLevel savedThreshold{};
};

const Bytes kDeviceCommand{0x82, 0x03, 0x02, 0x34, 0x12};
const Bytes kGroupCommand{0x83, 0x03, 0x01, 0x01, 0x00};
const Bytes kSceneCommand{0x91, 0x02, 0x01, 0x00};

int queue(JNI_iOS_SDK& link, const Bytes& payload, std::uint8_t pipeType) {
  return link.queueCommand(payload.data(), payload.size(), pipeType);
}

// --- heartbeat and frames on the wire ------------------------------------------------------

TEST_F(GatewayLinkTest, HeartbeatAfterQuietSpellOnLan) {
  config.heartbeatIdleWaits = 3;
  lanLink();
  ASSERT_TRUE(gateway.waitForFrames(1));
  EXPECT_EQ(gateway.frames()[0].bytes, (Bytes{0x09, 0x00, 0xCD, 0xAB, 0x23, 0x01, 0xFE, 0x9D, 0x00}));
}

TEST_F(GatewayLinkTest, HeartbeatAfterQuietSpellOnCloud) {
  config.heartbeatIdleWaits = 3;
  cloudLink();
  ASSERT_TRUE(relay.waitFor([&] { return !relayFramesOfType(12).empty(); }));
  EXPECT_EQ(relayFramesOfType(12)[0].bytes,
            (Bytes{0x0F, 0x00, 0x0C, 0x00, 0x09, 0x00, 0x09, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x9D, 0x00}));
}

TEST_F(GatewayLinkTest, LongestPayloadFillsTheRecordAndLongerIsRefused) {
  lanLink();
  const Bytes longest(248, 0x11);
  const Bytes tooLong(249, 0x22);
  EXPECT_EQ(queue(*link, tooLong, kPipeCommand), 0);
  EXPECT_EQ(queue(*link, longest, kPipeCommand), 1);
  EXPECT_EQ(queue(*link, kDeviceCommand, kPipeCommand), 1);
  ASSERT_TRUE(gateway.waitForFrames(2));
  const auto frames = gateway.frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].bytes.size(), 255u);
  EXPECT_EQ(frames[0].payload, longest);
  EXPECT_EQ(frames[1].payload, kDeviceCommand);
  // A frame too long for one record is refused too.
  const Bytes frame(256, 0);
  EXPECT_EQ(link->WriteToPipeWithMSG(frame.data(), frame.size(), kPipeCommand), 0);
}

TEST_F(GatewayLinkTest, DirectFrameGoesStraightToTheSocket) {
  lanLink();
  const Bytes message{0xFA, 0x00, 0x02, 0x00, 0x00};
  link->sendSrpc2WithMSG(message.data(), message.size());
  ASSERT_TRUE(gateway.waitForFrames(1));
  EXPECT_EQ(gateway.frames()[0].bytes, (Bytes{0x0B, 0x00, 0xCD, 0xAB, 0x23, 0x01, 0xFA, 0x00, 0x02, 0x00, 0x00}));
}

// Relay bytes cut anywhere are joined before they are read as frames.
TEST_F(GatewayLinkTest, RelayBytesCutAnywhereAreJoined) {
  makeLink();
  const Bytes record{7, 3, 0x34, 0x12, 0x01};
  Bytes stream = relayFrame(11, record);
  const Bytes status = relayFrame(10, std::string("OK View Mode"));
  stream.insert(stream.end(), status.begin(), status.end());
  for (std::size_t cut = 1; cut < stream.size(); ++cut) {
    SCOPED_TRACE(cut);
    const auto before = replies.snapshot().size();
    EXPECT_TRUE(link->remoteDataProc(stream.data(), cut));
    EXPECT_TRUE(link->remoteDataProc(stream.data() + cut, stream.size() - cut));
    ASSERT_EQ(replies.snapshot().size(), before + 1);
    EXPECT_EQ(replies.snapshot().back(), record);
    EXPECT_EQ(link->loginStatus(), 10);
  }
  const Bytes nonsense{0x04, 0x00, 0x0A, 0x00};
  EXPECT_FALSE(link->remoteDataProc(nonsense.data(), nonsense.size()));
}

TEST_F(GatewayLinkTest, CloudFramesCarryTheLongestPayload) {
  cloudLink();
  EXPECT_EQ(queue(*link, Bytes(243, 0x33), kPipeCommand), 0);
  EXPECT_EQ(queue(*link, Bytes(242, 0x33), kPipeCommand), 1);
  ASSERT_TRUE(relay.waitFor([&] { return !relayFramesOfType(12).empty(); }));
  const auto frame = relayFramesOfType(12)[0];
  EXPECT_EQ(frame.bytes.size(), 255u);
  EXPECT_EQ(frame.payload, Bytes(242, 0x33));
}

TEST_F(GatewayLinkTest, NoLinkRefusesCommands) {
  makeLink();
  EXPECT_EQ(queue(*link, kDeviceCommand, kPipeCommand), -1);
  EXPECT_EQ(link->sendNetData(kDeviceCommand.data(), kDeviceCommand.size(), kPipeCommand), 0);
  EXPECT_EQ(link->runningThreads(), 0);
}

// --- pacing of the writer --------------------------------------------------------------------

TEST_F(GatewayLinkTest, GroupControlIsPacedAndDeviceCommandsAreNot) {
  recordWriterPauses();
  lanLink();
  EXPECT_EQ(queue(*link, kDeviceCommand, kPipeCommand), 1);
  EXPECT_EQ(queue(*link, kDeviceCommand, kPipeCommand), 1);
  EXPECT_EQ(queue(*link, kGroupCommand, kPipeGroupControl), 1);
  EXPECT_EQ(queue(*link, kGroupCommand, kPipeGroupControl), 1);
  ASSERT_TRUE(gateway.waitForFrames(4));
  const auto f = gateway.frames();
  EXPECT_EQ(f[0].payload, kDeviceCommand);
  EXPECT_EQ(f[1].payload, kDeviceCommand);
  EXPECT_EQ(f[2].payload, kGroupCommand);
  EXPECT_EQ(f[3].payload, kGroupCommand);
  // 200 ms after each group record and none after a device record; the first pause comes
  // before the second group record was written.
  ASSERT_TRUE(eventually([&] { return writerPausesSoFar().size() >= 2; }));
  const auto p = writerPausesSoFar();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].first, 200ms);
  EXPECT_EQ(p[1].first, 200ms);
  EXPECT_LE(p[0].second, 3u);
}

TEST_F(GatewayLinkTest, SceneCreationWaitsForTheSceneReply) {
  recordWriterPauses();
  lanLink();
  // Without a reply: 19 waits of 30 ms, all before the next record goes.
  EXPECT_EQ(queue(*link, kSceneCommand, kPipeSceneCreate), 1);
  EXPECT_EQ(queue(*link, kDeviceCommand, kPipeCommand), 1);
  ASSERT_TRUE(gateway.waitForFrames(2));
  auto f = gateway.frames();
  EXPECT_EQ(f[0].payload, kSceneCommand);
  EXPECT_EQ(f[1].payload, kDeviceCommand);
  auto p = writerPausesSoFar();
  ASSERT_EQ(p.size(), 19u);
  for (const auto& [pause, received] : p) {
    EXPECT_EQ(pause, 30ms);
    EXPECT_LE(received, 1u);
  }

  // The gateway answers with a scene record (code 13): the next record goes at the first check
  // after it (no pause at all when the reply was filed before the writer's first check).
  {
    std::lock_guard lock(pauseMutex);
    writerPauses.clear();
  }
  pauseUntilSceneReply = true;
  gateway.replyTo(0x91, Bytes{13, 3, 0x01, 0x00, 0x00});
  EXPECT_EQ(queue(*link, kSceneCommand, kPipeSceneCreate), 1);
  EXPECT_EQ(queue(*link, kDeviceCommand, kPipeCommand), 1);
  ASSERT_TRUE(gateway.waitForFrames(4));
  f = gateway.frames();
  EXPECT_EQ(f[2].payload, kSceneCommand);
  EXPECT_EQ(f[3].payload, kDeviceCommand);
  p = writerPausesSoFar();
  ASSERT_LE(p.size(), 1u);
  for (const auto& [pause, received] : p) {
    EXPECT_EQ(pause, 30ms);
    EXPECT_LE(received, 3u);
  }
  EXPECT_EQ(replies.snapshot().size(), 1u);
  EXPECT_GE(link->sem_scene(), 1);
}

// --- cloud login -----------------------------------------------------------------------------

TEST_F(GatewayLinkTest, RelayStatusTextsGiveConnectResults) {
  struct Case {
    std::string status;
    int result;
  };
  const Case cases[] = {{"OK Control Mode", 1}, {"OK View Mode", -1}, {"OK Update Mode", -1},
                        {"Pass Error", -2},      {"OK", -3},           {"Control Mode", -3}};
  config.cloudTimeout = 300ms;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    FakeCloudRelay fake;
    fake.setStatusText(c.status);
    config.cloudPort = fake.port();
    makeLink();
    EXPECT_EQ(link->IPv4ConnectRemoteZllByUserName("alice", "secret"), c.result);
    EXPECT_TRUE(fake.waitFor([&] { return fake.logins() == std::vector<std::string>{"alice secret"}; }));
    if (c.result == 1) {
      EXPECT_EQ(link->connectType(), kConnectCloud);
      EXPECT_EQ(link->linkState(), kLinkUp);
      EXPECT_EQ(queue(*link, kDeviceCommand, kPipeCommand), 1);
    } else {
      // A failed login leaves no half-open link behind: the socket is closed, commands refused.
      EXPECT_EQ(link->connectType(), kConnectNone);
      EXPECT_EQ(link->linkState(), kLinkIdle);
      EXPECT_EQ(queue(*link, kDeviceCommand, kPipeCommand), -1);
      EXPECT_TRUE(fake.waitFor([&] { return !fake.connected(); }));
    }
    link.reset();
  }
}

TEST_F(GatewayLinkTest, RelayAnswersThatAreNotAStatus) {
  config.cloudTimeout = 2000ms;
  struct Case {
    const char* name;
    Bytes answer;
    bool close;
    int result;
  };
  const std::string http = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
  const Case cases[] = {{"HTTP answer", Bytes(http.begin(), http.end()), false, -1},
                        {"closed without status", Bytes{}, true, -1},
                        {"nonsense frame length", Bytes{0x03, 0x00, 0x0A, 0x00}, false, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCloudRelay fake;
    fake.setSilent(true);
    config.cloudPort = fake.port();
    makeLink();
    auto result = std::async(std::launch::async, [&] { return link->IPv4ConnectRemoteZllByUserName("a", "b"); });
    ASSERT_TRUE(fake.waitForConnections(1));
    if (!c.answer.empty()) fake.send(c.answer);
    if (c.close) fake.closeConnection();
    EXPECT_EQ(result.get(), c.result);
    EXPECT_EQ(link->connectType(), kConnectNone);
    link.reset();
  }
}

TEST_F(GatewayLinkTest, RequestAndStatusInOneReadAreHandledInOrder) {
  relay.setStatusWithRequest(true);
  cloudLink();
  EXPECT_TRUE(relay.waitFor([&] { return relay.logins() == std::vector<std::string>{"alice secret"}; }));
  EXPECT_EQ(link->loginStatus(), 12);
}

// The result that says most stays: a relay that never answers on IPv4 is a time-out, whatever
// the IPv6 attempt after it; a host without an IPv6 address gets no IPv6 attempt at all.
TEST_F(GatewayLinkTest, TheTimeOutIsNotHiddenByTheIpv6Attempt) {
  config.cloudTimeout = 300ms;
  struct Case {
    const char* host;
    bool silent;
    int result;
  };
  const Case cases[] = {{"127.0.0.1", true, -3}, {"127.0.0.1", false, -1}, {"localhost", true, -3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + (c.silent ? " silent" : " refusing"));
    FakeCloudRelay fake;
    fake.setSilent(true);
    config.cloudHost = config.alternateCloudHost = c.host;
    config.cloudPort = config.alternateCloudPort = fake.port();
    config.ipv6CloudPort = fake.port();  // nothing listens there on ::1
    if (!c.silent) fake.stopListening();
    {
      std::lock_guard lock(logMutex);
      logLines.clear();
    }
    makeLink();
    EXPECT_EQ(link->connectRemoteZllByUserName("alice", "secret"), c.result);
    EXPECT_FALSE(logged("no address for"));
    EXPECT_EQ(link->connectType(), kConnectNone);
    link.reset();
  }
}

// The two attempts' results, whatever addresses this machine's resolver gives: the IPv6
// attempt's result stands unless it was not made, or only failed after an IPv4 time-out.
TEST(CloudLoginResult, TheAttemptThatSaysMostStands) {
  constexpr int none = JNI_iOS_SDK::kNoAddressOfFamily;
  struct Case {
    int ipv4, ipv6, result;
  };
  const Case cases[] = {
      {-3, -1, -3},      // silent on IPv4, refused on IPv6: the time-out
      {-3, none, -3},    {-1, none, -1},   {none, none, -1}, {none, -3, -3}, {none, -1, -1},
      {-1, -3, -3},      {-3, -3, -3},     {-1, -1, -1},     {-3, -2, -2},   {-1, -2, -2},
      {-3, 1, 1},        {-1, 1, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(JNI_iOS_SDK::cloudLoginResult(c.ipv4, c.ipv6), c.result) << c.ipv4 << " then " << c.ipv6;
}

TEST_F(GatewayLinkTest, WrongPasswordIsNotHiddenByTheIpv6Attempt) {
  relay.setStatusText("Pass Error");
  makeLink();
  EXPECT_EQ(link->connectRemoteZllByUserName("alice", "wrong"), -2);
}

TEST_F(GatewayLinkTest, AccountsBeginningWithEUseTheAlternateRelayFromThenOn) {
  FakeCloudRelay alternate;
  config.alternateCloudPort = alternate.port();
  makeLink();
  EXPECT_EQ(link->IPv4ConnectRemoteZllByUserName("bob", "pw"), 1);
  EXPECT_EQ(link->IPv4ConnectRemoteZllByUserName("eve", "pw"), 1);
  EXPECT_EQ(link->IPv4ConnectRemoteZllByUserName("bob", "pw"), 1);
  EXPECT_EQ(link->IPv4ConnectRemoteZllByUserName("Eve", "pw"), 1);
  EXPECT_EQ(relay.connections(), 1);
  EXPECT_EQ(alternate.connections(), 3);
  EXPECT_TRUE(alternate.waitFor([&] { return alternate.logins().size() == 3; }));
  EXPECT_EQ(alternate.logins()[1], "bob pw");
}

TEST_F(GatewayLinkTest, Ipv6AttemptFollowsAFailedIpv4Attempt) {
  FakeCloudRelay relay6(FakeTcpPeer::Family::IPv6);
  if (!relay6.listening()) GTEST_SKIP() << "no IPv6 loopback here";
  config.cloudHost = "::1";  // no IPv4 address: the first attempt fails
  config.ipv6CloudPort = relay6.port();
  makeLink();
  EXPECT_EQ(link->connectRemoteZllByUserName("alice", "secret"), 1);
  EXPECT_EQ(link->getGatewayIp(), "::1");
  EXPECT_EQ(queue(*link, kDeviceCommand, kPipeCommand), 1);
  ASSERT_TRUE(relay6.waitFor([&] {
    for (auto& f : relay6.frames())
      if (f.type == 12) return f.payload == kDeviceCommand;
    return false;
  }));
}

TEST_F(GatewayLinkTest, OverlongLoginTextAndAddressAreRefused) {
  makeLink();
  EXPECT_EQ(link->IPv4ConnectRemoteZllByUserName(std::string(50, 'a'), std::string(49, 'b')), -1);
  EXPECT_EQ(link->connectLANZllByIp(std::string(256, '1'), "0123abcd"), -1);
  EXPECT_EQ(relay.connections(), 0);
  EXPECT_EQ(link->IPv4ConnectRemoteZllByUserName(std::string(50, 'a'), std::string(48, 'b')), 1);
}

// --- replies ---------------------------------------------------------------------------------

TEST_F(GatewayLinkTest, ReplyRecordSplitAcrossTwoWritesArrivesWhole) {
  lanLink();
  const Bytes first{7, 3, 0x34, 0x12, 0x01};
  const Bytes second{8, 4, 0x34, 0x12, 0x01, 0x7F};
  Bytes head = first;
  head.insert(head.end(), second.begin(), second.begin() + 3);
  gateway.sendRecords(head);
  ASSERT_TRUE(eventually([&] { return replies.snapshot().size() == 1; }));
  gateway.sendRecords(Bytes(second.begin() + 3, second.end()));
  ASSERT_TRUE(eventually([&] { return replies.snapshot().size() == 2; }));
  EXPECT_EQ(replies.snapshot(), (std::vector<Bytes>{first, second}));
}

TEST_F(GatewayLinkTest, RelayFrameSplitAcrossTwoWritesArrivesWhole) {
  cloudLink();
  const Bytes record{7, 3, 0x34, 0x12, 0x01};
  const Bytes frame = relayFrame(11, record);
  relay.send(Bytes(frame.begin(), frame.begin() + 4));
  relay.send(Bytes(frame.begin() + 4, frame.end()), 20ms);
  relay.send(relayFrame(11, Bytes{9, 1, 0x05}), 30ms);
  ASSERT_TRUE(eventually([&] { return replies.snapshot().size() == 2; }));
  EXPECT_EQ(replies.snapshot()[0], record);
  EXPECT_EQ(link->linkState(), kLinkUp);
}

// --- lost links and reconnects ---------------------------------------------------------------

TEST_F(GatewayLinkTest, LanPeerThatClosesIsReconnected) {
  lanLink();
  gateway.closeConnection();
  ASSERT_TRUE(gateway.waitForConnections(2));
  ASSERT_TRUE(eventually([&] { return link->linkState() == kLinkUp && logCount("Reconnect OK") == 1; }));
  EXPECT_EQ(logCount("Reconnect - LAN_CONNECT"), 1);
  EXPECT_EQ(link->reconnectCount(), 1);  // good only once a reply comes
  EXPECT_EQ(queue(*link, kDeviceCommand, kPipeCommand), 1);
  ASSERT_TRUE(gateway.waitForFrames(1));
  EXPECT_EQ(gateway.frames()[0].connection, 2);
}

TEST_F(GatewayLinkTest, GoodReconnectsDoNotUseUpTheBudget) {
  lanLink();
  const Bytes record{7, 3, 0x34, 0x12, 0x01};
  for (int i = 2; i <= 12; ++i) {
    gateway.closeConnection();
    ASSERT_TRUE(gateway.waitForConnections(i));
    ASSERT_TRUE(eventually([&] { return logCount("Reconnect OK") == i - 1 && link->linkState() == kLinkUp; }));
    // A reply on the new connection makes the reconnect a good one.
    gateway.sendRecords(record);
    ASSERT_TRUE(eventually([&] { return replies.snapshot().size() == static_cast<std::size_t>(i - 1); }));
    ASSERT_TRUE(eventually([&] { return link->reconnectCount() == 0; }));
  }
  loop.runUntilIdle();
  EXPECT_EQ(delegate->lost, 0);
  EXPECT_EQ(link->connectType(), kConnectLan);
  EXPECT_TRUE(pausesSoFar().empty());  // every loss was met by an attempt at once
}

// A peer that takes each connection and hangs up before any reply: the connects succeed,
// but none is a good reconnect, so the budget runs out with paced attempts.
TEST_F(GatewayLinkTest, PeerThatAcceptsAndHangsUpSpendsTheBudget) {
  for (const bool relayLink : {false, true}) {
    SCOPED_TRACE(relayLink ? "relay" : "LAN");
    TearDown();
    SetUp();
    delegate->lost = 0;
    FakeTcpPeer& peer = relayLink ? static_cast<FakeTcpPeer&>(relay) : gateway;
    const int before = peer.connections();
    if (relayLink) {
      cloudLink();
      relay.setHangUpAfterStatus(true);
    } else {
      lanLink();
      gateway.setCloseOnAccept(true);
    }
    peer.closeConnection();
    ASSERT_TRUE(loop.runUntil([&] { return delegate->lost == 1; })) << peer.connections() << " connections";
    ASSERT_TRUE(eventually([&] { return link->runningThreads() == 0; }));
    // The first connection and ten attempts.
    EXPECT_EQ(peer.connections() - before, 11);
    if (relayLink) {
      EXPECT_EQ(relay.logins().size(), 11u);
    }
    using M = JNI_iOS_SDK::Millis;
    EXPECT_EQ(pausesSoFar(), (std::vector<M>{M(500), M(1000), M(2000), M(4000), M(8000), M(8000), M(8000), M(8000),
                                             M(8000)}));
    EXPECT_EQ(link->connectType(), kConnectNone);
    EXPECT_EQ(link->linkState(), kLinkIdle);
    loop.runUntilIdle();
    EXPECT_EQ(delegate->lost, 1);
    EXPECT_EQ(queue(*link, kDeviceCommand, kPipeCommand), -1);
    relay.setHangUpAfterStatus(false);
    gateway.setCloseOnAccept(false);
  }
}

// A peer that closes once and answers after: the counter stays up until the first reply on
// the new connection, then is back at 0; commands reach the new connection.
TEST_F(GatewayLinkTest, ReconnectIsGoodOnceAReplyArrives) {
  const Bytes record{7, 3, 0x34, 0x12, 0x01};
  for (const bool relayLink : {false, true}) {
    SCOPED_TRACE(relayLink ? "relay" : "LAN");
    TearDown();
    SetUp();
    FakeTcpPeer& peer = relayLink ? static_cast<FakeTcpPeer&>(relay) : gateway;
    const int before = peer.connections();
    const std::size_t repliesBefore = replies.snapshot().size();
    if (relayLink) {
      cloudLink();
    } else {
      lanLink();
    }
    peer.closeConnection();
    ASSERT_TRUE(peer.waitForConnections(before + 2));
    ASSERT_TRUE(eventually([&] { return link->linkState() == kLinkUp && logged("Reconnect OK"); }));
    EXPECT_EQ(link->reconnectCount(), 1);
    if (relayLink) {
      relay.sendReply(record);
    } else {
      gateway.sendRecords(record);
    }
    ASSERT_TRUE(eventually([&] { return replies.snapshot().size() == repliesBefore + 1; }));
    // The reader resets the counter right after handing the record over.
    EXPECT_TRUE(eventually([&] { return link->reconnectCount() == 0; }));
    const std::size_t framesBefore = peer.frameCount();
    EXPECT_EQ(queue(*link, kDeviceCommand, kPipeCommand), 1);
    ASSERT_TRUE(peer.waitForFrames(framesBefore + 1));
    EXPECT_EQ(peer.frames().back().connection, before + 2);
    EXPECT_EQ(peer.frames().back().payload, kDeviceCommand);
    loop.runUntilIdle();
    EXPECT_EQ(delegate->lost, 0);
  }
}

// The relay goes away and is back on the same port 5 s later: the paced attempts find it
// (at 7.5 s of pauses: 0.5 + 1 + 2 + 4) and log in again with the saved account.
TEST_F(GatewayLinkTest, RelayBackWithinTheBudgetIsFoundAgain) {
  cloudLink();
  onVirtualTime = [this](std::chrono::milliseconds now) {
    if (now >= 5000ms) {
      onVirtualTime = nullptr;
      relay.resumeListening();
    }
  };
  relay.stopListening();
  relay.closeConnection();
  ASSERT_TRUE(relay.waitFor([&] { return relay.logins().size() == 2; }));
  ASSERT_TRUE(eventually([&] { return link->linkState() == kLinkUp; }));
  EXPECT_EQ(relay.logins()[1], "alice secret");
  using M = JNI_iOS_SDK::Millis;
  EXPECT_EQ(pausesSoFar(), (std::vector<M>{M(500), M(1000), M(2000), M(4000)}));
  relay.sendReply(Bytes{9, 1, 0x05});
  ASSERT_TRUE(eventually([&] { return link->reconnectCount() == 0; }));
  EXPECT_EQ(queue(*link, kDeviceCommand, kPipeCommand), 1);
  ASSERT_TRUE(relay.waitFor([&] { return !relayFramesOfType(12).empty(); }));
  EXPECT_EQ(relayFramesOfType(12).back().payload, kDeviceCommand);
  loop.runUntilIdle();
  EXPECT_EQ(delegate->lost, 0);
}

// The real pause (no virtual clock) is cut short by a release.
TEST_F(GatewayLinkTest, ReleaseEndsAReconnectPauseAtOnce) {
  config.reconnectSleep = nullptr;
  config.reconnectPause = 60000ms;
  lanLink();
  gateway.setCloseOnAccept(true);
  gateway.closeConnection();
  ASSERT_TRUE(gateway.waitForConnections(2));  // the first attempt goes at once
  ASSERT_TRUE(eventually([&] { return logCount("Reconnect") == 2; }));
  const auto start = std::chrono::steady_clock::now();
  link->ReleaseResource();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);  // not the minute of the pause
  EXPECT_EQ(link->runningThreads(), 0);
  EXPECT_EQ(gateway.connections(), 2);
  loop.runUntilIdle();
  EXPECT_EQ(delegate->lost, 0);
}

TEST_F(GatewayLinkTest, ElevenFailedReconnectsGiveUpOnce) {
  lanLink();
  gateway.stopListening();
  gateway.closeConnection();
  ASSERT_TRUE(loop.runUntil([&] { return delegate->lost == 1; }));
  EXPECT_TRUE(delegate->onMainThread);
  EXPECT_EQ(logCount("Reconnect - LAN_CONNECT"), 10);
  EXPECT_TRUE(logged("connect error errno num = "));
  EXPECT_EQ(link->connectType(), kConnectNone);
  EXPECT_EQ(link->linkState(), kLinkIdle);
  EXPECT_EQ(link->reconnectCount(), 0);
  // The release ran on the reader thread: both threads end.
  EXPECT_TRUE(eventually([&] { return link->runningThreads() == 0; }));
  loop.runUntilIdle();
  EXPECT_EQ(delegate->lost, 1);
  EXPECT_EQ(queue(*link, kDeviceCommand, kPipeCommand), -1);
}

// The reader that gave up ends the link and waits a moment before it tells the delegate; a
// connect made meanwhile is the user's new link: the old reader must not live on in it, and the
// loss of the old link is not reported on the new one.
TEST_F(GatewayLinkTest, AConnectWhileTheGivenUpReaderEndsGetsTheLinkToItself) {
  config.giveUpPause = 300ms;
  lanLink();
  gateway.stopListening();
  gateway.closeConnection();
  ASSERT_TRUE(eventually([&] {
    return logCount("Reconnect - LAN_CONNECT") == 10 && link->connectType() == kConnectNone;
  }));
  ASSERT_TRUE(gateway.resumeListening());
  ASSERT_EQ(link->connectLANZllByIp("127.0.0.1", "0123abcd"), 1);
  // The old reader was waited for: the new link runs its own reader and writer only.
  EXPECT_EQ(link->runningThreads(), 2);
  // The old reader's report was posted before it ended; it is dropped when it comes.
  ASSERT_TRUE(loop.runUntil([&] { return logged("loss of a link that a connect has replaced; not reported"); }));
  EXPECT_EQ(delegate->lost, 0);
  EXPECT_EQ(link->connectType(), kConnectLan);
  EXPECT_EQ(link->linkState(), kLinkUp);
  EXPECT_EQ(queue(*link, kDeviceCommand, kPipeCommand), 1);
  ASSERT_TRUE(gateway.waitForFrames(1));
  EXPECT_EQ(gateway.frames().size(), 1u);
  link->ReleaseResource();
  EXPECT_EQ(link->runningThreads(), 0);
}

TEST_F(GatewayLinkTest, FailedSocketWriteLeadsToAReconnect) {
  config.lanTimeout = 200ms;
  lanLink();
  gateway.setStalled(true);
  shrinkSendBuffersTowards(gateway.port());
  const Bytes big(248, 0x55);
  // Fill the socket buffer until a write times out on the stalled peer: the pipe is filled
  // until it refuses, then the writer is given a moment (a loaded machine may run this loop
  // only a few times a second, and each refusal is a log line the check reads).
  ASSERT_TRUE(eventually(
      [&] {
        while (queue(*link, big, kPipeCommand) == 1) {
        }
        std::this_thread::sleep_for(10ms);
        return logged("socket write failed");
      },
      lintel::testing::kPatience));
  ASSERT_TRUE(gateway.waitForConnections(2));
  EXPECT_TRUE(eventually([&] { return logCount("Reconnect OK") == 1; }));
}

TEST_F(GatewayLinkTest, RelayThatClosesIsReconnectedWithANewLogin) {
  cloudLink();
  relay.closeConnection();
  ASSERT_TRUE(relay.waitFor([&] { return relay.logins().size() == 2; }));
  ASSERT_TRUE(eventually([&] { return link->linkState() == kLinkUp && logCount("Reconnect OK") == 1; }));
  EXPECT_EQ(logCount("Reconnect - NET_CONNECT"), 1);
}

TEST_F(GatewayLinkTest, NonsenseRelayFrameDropsTheConnection) {
  cloudLink();
  relay.send(Bytes{0x02, 0x00, 0x0B, 0x00, 0x00, 0x00});
  ASSERT_TRUE(relay.waitFor([&] { return relay.logins().size() == 2; }));
  EXPECT_TRUE(logged("nonsense length"));
  ASSERT_TRUE(eventually([&] { return link->linkState() == kLinkUp; }));
}

TEST_F(GatewayLinkTest, RecordsWaitForTheReloginAfterARelayLoss) {
  cloudLink();
  relay.setStatusDelay(300ms);
  // The writer pauses 200 ms after the group record; meanwhile the relay drops the link and
  // takes 300 ms to confirm the next login.
  EXPECT_EQ(queue(*link, kGroupCommand, kPipeGroupControl), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(queue(*link, kDeviceCommand, kPipeCommand), 1);
  ASSERT_TRUE(relay.waitFor([&] { return relayFramesOfType(12).size() == 1; }));
  relay.closeConnection();
  ASSERT_TRUE(relay.waitFor([&] { return relayFramesOfType(12).size() == 4; }));
  const auto frames = relayFramesOfType(12);
  for (std::size_t i = 1; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].connection, 2);
    EXPECT_GE(frames[i].at, relay.statusSentAt());
    EXPECT_EQ(frames[i].payload, kDeviceCommand);
  }
}

// --- release ---------------------------------------------------------------------------------

TEST_F(GatewayLinkTest, ReleaseFromTheMainThreadEndsBothThreads) {
  lanLink();
  EXPECT_EQ(link->runningThreads(), 2);
  link->ReleaseResource();
  EXPECT_EQ(link->runningThreads(), 0);
  EXPECT_EQ(link->connectType(), kConnectNone);
  EXPECT_EQ(queue(*link, kDeviceCommand, kPipeCommand), -1);
  EXPECT_TRUE(gateway.waitFor([&] { return !gateway.connected(); }));
  // A new connect after the release works as the first did.
  EXPECT_EQ(link->connectLANZllByIp("127.0.0.1", "0123abcd"), 1);
  EXPECT_EQ(link->runningThreads(), 2);
}

TEST_F(GatewayLinkTest, ReleaseDuringAStalledWriteIsPrompt) {
  // The write would wait a minute for the stalled peer: the release must not wait for it.
  config.lanTimeout = 60000ms;
  lanLink();
  gateway.setStalled(true);
  shrinkSendBuffersTowards(gateway.port());
  const Bytes big(248, 0x44);
  // Fill the socket buffer and then the pipe: once the pipe stays full for a while, the writer
  // is stuck on the stalled peer.
  int fullInARow = 0;
  ASSERT_TRUE(eventually([&] {
    int taken = 0;
    while (queue(*link, big, kPipeCommand) == 1) ++taken;
    fullInARow = taken == 0 ? fullInARow + 1 : 0;
    std::this_thread::sleep_for(10ms);
    return fullInARow >= 20;
  }));
  const auto start = std::chrono::steady_clock::now();
  link->ReleaseResource();
  // Far below the write's minute, with room for a loaded machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20000ms);
  EXPECT_EQ(link->runningThreads(), 0);
}

TEST_F(GatewayLinkTest, DestroyingAConnectedLinkEndsItsThreads) {
  cloudLink();
  EXPECT_EQ(link->runningThreads(), 2);
  link.reset();
  EXPECT_TRUE(relay.waitFor([&] { return !relay.connected(); }));
}

}  // namespace
