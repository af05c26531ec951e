// Random, mutated and truncated reply records: the parser must neither crash nor read outside
// the bytes it is given (each input lives in a heap block of its exact size, so AddressSanitizer
// sees any read past it), and a stream parsed in random pieces gives what it gives whole.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "gateway/reply_parser.h"
#include "platform/log.h"
#include "reply_test_support.h"

using namespace lintel::gateway;
using namespace lintel::gateway::testing;

namespace {

class QuietLog {
 public:
  QuietLog() { lintel::platform::setLogSink([](lintel::platform::LogLevel, const std::string&, const std::string&) {}); }
  ~QuietLog() { lintel::platform::setLogSink(nullptr); }
};

// Parses a copy of `bytes` held in a block of exactly its size.
std::size_t parseExact(const Bytes& bytes, ReplySink& sink) {
  std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), block.get());
  const std::size_t consumed = parseReplyRecords(block.get(), bytes.size(), sink);
  EXPECT_LE(consumed, bytes.size());
  return consumed;
}

std::vector<Operation> opsOf(const RecordingSink& sink) {
  std::vector<Operation> ops;
  for (const Reply& r : sink.replies) ops.push_back(operationOf(r));
  return ops;
}

const std::uint8_t kCodes[] = {1, 5, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 21, 22, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41,
                               49, 0x70, 0xAC, 0xAF, 0xFA, 0x55};

Bytes randomRecord(std::mt19937& rng) {
  std::uniform_int_distribution<int> byte(0, 255);
  const std::uint8_t code = rng() % 8 == 0 ? static_cast<std::uint8_t>(byte(rng)) : kCodes[rng() % std::size(kCodes)];
  const std::size_t length = rng() % 4 == 0 ? byte(rng) : rng() % 64;
  Bytes data(length);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng() % 3 == 0 ? rng() % 16 : byte(rng));
  if (length > 0 && rng() % 2) data[0] = static_cast<std::uint8_t>(rng() % 10);  // plausible sub-codes
  return record(code, data);
}

Bytes mutated(Bytes r, std::mt19937& rng) {
  const int edits = 1 + rng() % 3;
  for (int i = 0; i < edits && !r.empty(); ++i) {
    switch (rng() % 3) {
      case 0: r[rng() % r.size()] = static_cast<std::uint8_t>(rng()); break;
      case 1: r[1] = static_cast<std::uint8_t>(rng() % 256); break;  // a lying length byte
      case 2: r.resize(rng() % (r.size() + 1)); break;
    }
  }
  return r;
}

}  // namespace

TEST(ReplyFuzz, RandomRecordsStayInsideTheirBytes) {
  QuietLog quiet;
  std::mt19937 rng(20261212);
  for (int i = 0; i < 20000; ++i) {
    Bytes stream;
    const int records = 1 + rng() % 4;
    for (int k = 0; k < records; ++k) stream = stream + randomRecord(rng);
    if (rng() % 2) stream.resize(rng() % (stream.size() + 1));
    RecordingSink all;
    all.language = static_cast<std::uint8_t>(rng() % 2);
    parseExact(stream, all);
    RecordingSink none{JNIOperatingDelegate::Operations{}};
    parseExact(stream, none);
    EXPECT_TRUE(none.replies.empty());
  }
}

TEST(ReplyFuzz, MutatedAndTruncatedValidRecords) {
  QuietLog quiet;
  std::mt19937 rng(7);
  const auto valid = oneRecordPerOperation();
  for (const auto& [op, bytes] : valid) {
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
      RecordingSink sink;
      const std::size_t consumed = parseExact(Bytes(bytes.begin(), bytes.begin() + cut), sink);
      EXPECT_EQ(consumed, cut == bytes.size() ? cut : 0u);
    }
  }
  for (int i = 0; i < 20000; ++i) {
    RecordingSink sink;
    parseExact(mutated(valid[rng() % valid.size()].second, rng), sink);
  }
}

TEST(ReplyFuzz, StreamInRandomPiecesGivesTheSameReplies) {
  QuietLog quiet;
  std::mt19937 rng(99);
  for (int round = 0; round < 300; ++round) {
    Bytes stream;
    for (int k = 0; k < 30; ++k) {
      const auto valid = oneRecordPerOperation();
      stream = stream + (rng() % 3 ? valid[rng() % valid.size()].second : randomRecord(rng));
    }
    RecordingSink whole;
    const std::size_t wholeConsumed = parseExact(stream, whole);

    // Feed it as a reader does: append a random piece, parse, keep what was not consumed.
    RecordingSink pieces;
    Bytes pending;
    std::size_t offset = 0, consumedTotal = 0;
    while (offset < stream.size()) {
      const std::size_t piece = std::min<std::size_t>(1 + rng() % 40, stream.size() - offset);
      pending.insert(pending.end(), stream.begin() + offset, stream.begin() + offset + piece);
      offset += piece;
      const std::size_t used = parseExact(pending, pieces);
      pending.erase(pending.begin(), pending.begin() + used);
      consumedTotal += used;
    }
    EXPECT_EQ(consumedTotal, wholeConsumed);
    EXPECT_EQ(opsOf(pieces), opsOf(whole));
    EXPECT_EQ(pieces.flashResults, whole.flashResults);
    EXPECT_EQ(pieces.scenesCreated, whole.scenesCreated);
  }
}
