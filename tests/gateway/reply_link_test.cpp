// Replies end to end: the fake LAN gateway writes reply records in pieces of random sizes; the
// link's reader thread parses them and the delegate hears the same callbacks in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <random>

#include "fakes/fake_gateway_peers.h"
#include "gateway/JNI_iOS_SDK.h"
#include "gateway/reply_dispatch.h"
#include "platform/log.h"
#include "platform/manual_loop.h"
#include "recording_delegate.h"
#include "reply_test_support.h"
#include "support/patience.h"

using namespace lintel::gateway;
using namespace lintel::gateway::testing;
using lintel::platform::ManualLoop;
using namespace std::chrono_literals;

namespace {
struct QuietLog {
  QuietLog() { lintel::platform::setLogSink([](lintel::platform::LogLevel, const std::string&, const std::string&) {}); }
  ~QuietLog() { lintel::platform::setLogSink(nullptr); }
};
}  // namespace

TEST(ReplyLink, RecordsInRandomPiecesArriveAsTheSameCallbacksInOrder) {
  QuietLog quiet;
  ManualLoop loop;
  lintel::fakes::FakeLanGateway gateway;
  JNI_iOS_SDK::Config config;
  config.lanPort = gateway.port();
  config.heartbeatIdleWaits = 1000000;
  config.lanTimeout = 2000ms;
  auto link = std::make_unique<JNI_iOS_SDK>(config, loop);
  auto delegate = std::make_shared<RecordingDelegate>(Ops::all());
  link->setDelegate(delegate);
  ASSERT_EQ(link->connectLANZllByIp("127.0.0.1", "0a0b0c0d"), 1);
  ASSERT_TRUE(gateway.waitForConnections(1));

  // Every kind of record, three times over in a shuffled order.
  std::mt19937 rng(5);
  auto records = oneRecordPerOperation();
  std::vector<std::pair<Op, Bytes>> sequence;
  for (int round = 0; round < 3; ++round) {
    std::shuffle(records.begin(), records.end(), rng);
    sequence.insert(sequence.end(), records.begin(), records.end());
  }
  Bytes stream;
  std::vector<Op> readerOps, mainOps;
  for (const auto& [op, bytes] : sequence) {
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    (operationRunsOnReaderThread(op) ? readerOps : mainOps).push_back(op);
  }
  // Written in pieces of 1 to 50 bytes, a millisecond apart so that they arrive as many reads.
  std::size_t offset = 0;
  for (int i = 0; offset < stream.size(); ++i) {
    const std::size_t piece = std::min<std::size_t>(1 + rng() % 50, stream.size() - offset);
    gateway.send(Bytes(stream.begin() + offset, stream.begin() + offset + piece), std::chrono::milliseconds(i));
    offset += piece;
  }

  ASSERT_TRUE(loop.runUntil([&] { return delegate->calls().size() == sequence.size(); }, lintel::testing::kPatience));
  std::vector<Op> gotReader, gotMain;
  for (const Call& c : delegate->calls()) {
    (c.thread == std::this_thread::get_id() ? gotMain : gotReader).push_back(c.op);
  }
  EXPECT_EQ(gotReader, readerOps);
  EXPECT_EQ(gotMain, mainOps);

  link->ReleaseResource();
}

// Bytes that start no record, written on their own between a state answer and a run of level
// answers written one by one: the held bytes are dropped with one log line when the next
// answer comes, and every level answer is delivered, nothing else.
TEST(ReplyLink, StrayBytesBetweenAnswersDoNotSwallowOrBendTheNextAnswers) {
  struct Case {
    const char* name;
    Bytes stray;
  } cases[] = {
      {"a lone record code", {0x07}},
      {"an unknown code with a large length", {0xEE, 0xF0}},
      {"a cut record never completed", {0x07, 0x05, 0x34, 0x12}},
  };
  std::mutex logMutex;
  std::vector<std::string> lines;
  const auto savedThreshold = lintel::platform::logThreshold();
  lintel::platform::setLogThreshold(lintel::platform::LogLevel::Debug);
  lintel::platform::setLogSink([&](lintel::platform::LogLevel, const std::string&, const std::string& text) {
    std::lock_guard lock(logMutex);
    lines.push_back(text);
  });
  auto countLines = [&](const std::string& part) {
    std::lock_guard lock(logMutex);
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
  };
  const std::uint32_t uid = deviceUid(0x1234, 0x01);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(logMutex);
      lines.clear();
    }
    ManualLoop loop;
    lintel::fakes::FakeLanGateway gateway;
    JNI_iOS_SDK::Config config;
    config.lanPort = gateway.port();
    config.heartbeatIdleWaits = 1000000;
    config.lanTimeout = 2000ms;
    auto link = std::make_unique<JNI_iOS_SDK>(config, loop);
    auto delegate = std::make_shared<RecordingDelegate>(Ops::all());
    link->setDelegate(delegate);
    ASSERT_EQ(link->connectLANZllByIp("127.0.0.1", "0a0b0c0d"), 1);
    ASSERT_TRUE(gateway.waitForConnections(1));

    gateway.sendRecords(Bytes{7, 5, 0x34, 0x12, 0x01, 0x01, 0x00});
    ASSERT_TRUE(loop.runUntil([&] { return delegate->calls().size() == 1; }, lintel::testing::kPatience));
    gateway.sendRecords(c.stray);
    ASSERT_TRUE(loop.runUntil([&] { return countLines("holding") == 1; }, lintel::testing::kPatience));
    for (std::uint8_t level = 1; level <= 4; ++level) {
      gateway.sendRecords(Bytes{8, 5, 0x34, 0x12, 0x01, level, 0x00});
      ASSERT_TRUE(loop.runUntil([&] { return delegate->calls().size() >= 1u + level; }, lintel::testing::kPatience)) << int(level);
    }
    loop.runUntilIdle();
    std::vector<std::string> got;
    for (const Call& call : delegate->calls()) got.push_back(call.detail);
    const std::string u = std::to_string(uid) + ":";
    EXPECT_EQ(got, (std::vector<std::string>{u + "1", u + "1", u + "2", u + "3", u + "4"}));
    EXPECT_EQ(delegate->ops(), (std::vector<Op>{Op::GetDeviceState, Op::GetDeviceLevel, Op::GetDeviceLevel,
                                                Op::GetDeviceLevel, Op::GetDeviceLevel}));
    EXPECT_EQ(countLines("start no record"), 1);
    EXPECT_EQ(link->linkState(), kLinkUp);
    link->ReleaseResource();
  }
  lintel::platform::setLogSink(nullptr);
  lintel::platform::setLogThreshold(savedThreshold);
}

TEST(ReplyLink, RpcsProcessIncomingParsesTheRecordAtAnOffsetAndNothingPastTheBytes) {
  QuietLog quiet;
  ManualLoop loop;
  JNI_iOS_SDK link(JNI_iOS_SDK::Config{}, loop);
  auto delegate = std::make_shared<RecordingDelegate>(Ops::all());
  link.setDelegate(delegate);
  // A state record (6 bytes), a firmware status record (7 bytes whatever its length byte
  // says), then the first four bytes of a level record.
  const Bytes received{7, 4, 0x34, 0x12, 1, 1, 0xFA, 2, 0, 0, 0, 0, 0, 8, 4, 0x34, 0x12};
  struct Case {
    std::uint32_t ptr, size;
  };
  for (const Case c : {Case{0, 6}, Case{6, 7}, Case{13, 0}, Case{17, 0}, Case{1000, 0}})
    EXPECT_EQ(link.rpcsProcessIncoming(received, c.ptr), c.size) << "at " << c.ptr;
  // The reader's loop steps through the same records and leaves the cut one for later.
  EXPECT_EQ(dispatchReplyRecords(link, received.data(), received.size()), 13u);
  loop.runUntilIdle();
  // The state record was parsed twice (at offset 0, then by the loop): two callbacks.
  const auto calls = delegate->calls();
  ASSERT_EQ(calls.size(), 2u);
  for (const auto& call : calls) {
    EXPECT_EQ(call.op, Op::GetDeviceState);
    EXPECT_EQ(call.detail, std::to_string(0x11234) + ":1");
  }
  EXPECT_EQ(link.bFlashRET(), 1);
}
