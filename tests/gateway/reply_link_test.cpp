// Replies end to end: the fake LAN gateway writes reply records in pieces of random sizes; the
// link's reader thread parses them and the delegate hears the same callbacks in the same order.
#include <gtest/gtest.h>

#include <random>

#include "fakes/fake_gateway_peers.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/log.h"
#include "platform/manual_loop.h"
#include "recording_delegate.h"
#include "reply_test_support.h"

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

  ASSERT_TRUE(loop.runUntil([&] { return delegate->calls().size() == sequence.size(); }, 10000ms));
  std::vector<Op> gotReader, gotMain;
  for (const Call& c : delegate->calls()) {
    (c.thread == std::this_thread::get_id() ? gotMain : gotReader).push_back(c.op);
  }
  EXPECT_EQ(gotReader, readerOps);
  EXPECT_EQ(gotMain, mainOps);

  link->ReleaseResource();
}
