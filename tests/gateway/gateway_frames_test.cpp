// Frames of the gateway link and the byte packer, without sockets.
#include <gtest/gtest.h>

#include <random>

#include "gateway/JNI_Buffer.h"
#include "gateway/gateway_frames.h"
#include "platform/log.h"
#include "platform/manual_loop.h"
#include "gateway/JNI_iOS_SDK.h"

using namespace lintel::gateway;
using Bytes = std::vector<std::uint8_t>;

namespace {
// Copies the frame out of a pipe record: record[0] counts the frame's bytes, record[1] holds the
// pipe type, and the frame starts behind that head. Call it only after buildPipeRecord has
// returned true.
Bytes frameOf(const PipeRecord& record) {
  return Bytes(record.begin() + kPipeRecordHead, record.begin() + kPipeRecordHead + record[0]);
}
}  // namespace

TEST(GatewayFrames, HeartbeatOnBothLinks) {
  const std::uint8_t heartbeat[] = {0x9D, 0x00};
  PipeRecord record;
  // The LAN length counts itself: 2 length bytes, 4 snid bytes, 0xFE and the 2 payload bytes make
  // 9.
  ASSERT_TRUE(buildPipeRecord(record, kConnectLan, snidFromSerialText("0123abcd"), heartbeat, 2, kPipeHeartbeat));
  EXPECT_EQ(frameOf(record), (Bytes{0x09, 0x00, 0xCD, 0xAB, 0x23, 0x01, 0xFE, 0x9D, 0x00}));
  EXPECT_EQ(record[1], kPipeHeartbeat);
  // The cloud link wraps the LAN layout in 6 more bytes, so 13 + 2 = 15 (0x0F). The inner snid is
  // four 0xFF bytes, whatever snid the caller passes.
  ASSERT_TRUE(buildPipeRecord(record, kConnectCloud, snidFromSerialText("0123abcd"), heartbeat, 2, kPipeCommand));
  EXPECT_EQ(frameOf(record),
            (Bytes{0x0F, 0x00, 0x0C, 0x00, 0x09, 0x00, 0x09, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x9D, 0x00}));
  EXPECT_EQ(record[1], kPipeCommand);
  EXPECT_FALSE(buildPipeRecord(record, kConnectNone, Snid{}, heartbeat, 2, kPipeCommand));
}

TEST(GatewayFrames, PayloadLimitsOfOneRecord) {
  struct Case {
    int connectType;
    std::size_t payload;
    bool fits;
  };
  // record[0] is a single byte, so a frame can have at most 255 bytes: 248 + 7 on the LAN, 242 +
  // 13 on the cloud. One payload byte more would need 256 and is refused.
  const Case cases[] = {{kConnectLan, 248, true}, {kConnectLan, 249, false}, {kConnectCloud, 242, true},
                        {kConnectCloud, 243, false}, {kConnectLan, 0, true}};
  // Longer than the largest case, so the pointer and length passed stay valid for the refused
  // sizes too.
  const Bytes payload(300, 0x5A);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.connectType << " payload " << c.payload);
    PipeRecord record;
    ASSERT_EQ(buildPipeRecord(record, c.connectType, Snid{1, 2, 3, 4}, payload.data(), c.payload, kPipeCommand), c.fits);
    if (!c.fits) continue;
    const std::size_t head = c.connectType == kConnectLan ? kLanFrameHead : kCloudFrameHead;
    EXPECT_EQ(record[0], c.payload + head);
    // The frame's own length field sits right behind the two-byte record head and must agree with
    // record[0].
    EXPECT_EQ(getLe16(record.data() + 2), c.payload + head);
  }
}

TEST(GatewayFrames, DirectFrameAndLoginReply) {
  const std::uint8_t message[] = {0xFA, 0x00, 0x02};
  // Unlike the piped frame, a direct frame has no 0xFE before the message: 2 + 4 + 3 = 9.
  EXPECT_EQ(buildDirectFrame(Snid{0xCD, 0xAB, 0x23, 0x01}, message, 3),
            (Bytes{0x09, 0x00, 0xCD, 0xAB, 0x23, 0x01, 0xFA, 0x00, 0x02}));
  // The total, 10, is a 6-byte head plus 4 characters; the text length is stored again just before
  // the text.
  EXPECT_EQ(buildLoginReply("ab c"), (Bytes{0x0A, 0x00, 0x51, 0x00, 0x04, 0x00, 'a', 'b', ' ', 'c'}));
  // An empty result is the refusal: 99 characters is the longest text taken, giving 6 + 99 = 105
  // bytes.
  EXPECT_TRUE(buildLoginReply(std::string(100, 'x')).empty());
  EXPECT_EQ(buildLoginReply(std::string(99, 'x')).size(), 105u);
}

TEST(GatewayFrames, SerialToSnid) {
  EXPECT_EQ(snidFromSerialText("0123abcd"), (Snid{0xCD, 0xAB, 0x23, 0x01}));
  EXPECT_EQ(snidFromSerialText("0123ABCD"), (Snid{0xCD, 0xAB, 0x23, 0x01}));
  // "g" counts 16: 0x12 * 256 + 16 * 16 + 4.
  const std::uint32_t v = 0x12 * 256 + 16 * 16 + 4;
  // The 16 carries into the next digit: v is 0x1304, stored as 0x04, 0x13.
  EXPECT_EQ(snidFromSerialText("12g4"), (Snid{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), 0, 0}));
  // Reading stops at the first character that is no letter or digit, so "cd" is lost.
  EXPECT_EQ(snidFromSerialText("ab-cd"), (Snid{0xAB, 0, 0, 0}));
  EXPECT_EQ(snidFromSerialText("100000001"), (Snid{0x01, 0, 0, 0}));  // low 32 bits
}

TEST(GatewayFrames, CutRelayFrames) {
  struct Case {
    const char* name;
    Bytes bytes;
    RelayCut cut;
  };
  // The length is judged before the frame is complete: 0x1001 is 4097 and Malformed with only four
  // bytes there, while a plausible 8 with bytes lacking is NeedMore.
  const Case cases[] = {
      {"whole", {0x08, 0x00, 0x0A, 0x00, 0x02, 0x00, 'O', 'K'}, RelayCut::Frame},
      {"payload shorter than frame", {0x08, 0x00, 0x0B, 0x00, 0x01, 0x00, 0x07, 0x00}, RelayCut::Frame},
      {"one byte", {0x08}, RelayCut::NeedMore},
      {"head only", {0x08, 0x00, 0x0A, 0x00, 0x02, 0x00}, RelayCut::NeedMore},
      {"payload missing", {0x08, 0x00, 0x0A, 0x00, 0x02, 0x00, 'O'}, RelayCut::NeedMore},
      {"zero length", {0x00, 0x00, 0x0A, 0x00}, RelayCut::Malformed},
      {"shorter than a head", {0x05, 0x00, 0x0A, 0x00, 0x00}, RelayCut::Malformed},
      {"payload beyond frame", {0x08, 0x00, 0x0A, 0x00, 0x03, 0x00, 'O', 'K'}, RelayCut::Malformed},
      {"payload length high byte", {0x08, 0x00, 0x0A, 0x00, 0x02, 0x01, 'O', 'K'}, RelayCut::Malformed},
      {"longer than 4096", {0x01, 0x10, 0x0A, 0x00}, RelayCut::Malformed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RelayFrame frame;
    EXPECT_EQ(cutRelayFrame(c.bytes.data(), c.bytes.size(), frame), c.cut);
    if (c.cut == RelayCut::Frame) {
      // Holds for the short payload too: its one byte ends at offset 7, yet the frame still spans
      // 8, so the next frame starts after totalLength, not after the payload.
      EXPECT_EQ(frame.totalLength, 8u);
      EXPECT_LE(frame.payload + frame.payloadLength, c.bytes.data() + c.bytes.size());
    }
  }
}

// Random and truncated bytes from the relay: no crash, nothing read outside the buffers.
TEST(GatewayFrames, RandomRelayBytesStayInsideTheBuffers) {
  const auto threshold = lintel::platform::logThreshold();
  lintel::platform::setLogThreshold(lintel::platform::LogLevel::Error);
  lintel::platform::ManualLoop loop;
  JNI_iOS_SDK::Config config;
  // Takes whole records of code, length and data, and returns the bytes used; a cut record at the
  // end is left uncounted. The test for 2 bytes must come first, as it guards the read of the
  // length byte.
  config.replyDispatcher = [](JNI_iOS_SDK&, const std::uint8_t* data, std::size_t len) {
    std::size_t used = 0;
    while (len - used >= 2 && len - used >= 2u + data[used + 1]) used += 2u + data[used + 1];
    return used;
  };
  JNI_iOS_SDK link(config, loop);
  // The fixed seed gives the same bytes on each run, so a failing round can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    Bytes bytes(random() % 600);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    // A purely random 16-bit length exceeds 4096 about 15 times in 16, so every other round gets a
    // small one to reach the code behind that check.
    if (round % 2 == 0 && bytes.size() >= 6) {
      // Plausible heads with arbitrary lengths and types.
      bytes[0] = static_cast<std::uint8_t>(random() % 64);
      bytes[1] = 0;
      bytes[2] = static_cast<std::uint8_t>(10 + random() % 3);
      bytes[3] = 0;
    }
    // The empty case needs its own branch, since a remainder by zero is undefined.
    const std::size_t cutAt = bytes.empty() ? 0 : random() % bytes.size();
    link.remoteDataProc(bytes.data(), cutAt);
    link.remoteDataProc(bytes.data() + cutAt, bytes.size() - cutAt);
    RelayFrame frame;
    if (cutRelayFrame(bytes.data(), bytes.size(), frame) == RelayCut::Frame) {
      ASSERT_LE(frame.payload + frame.payloadLength, bytes.data() + bytes.size());
    }
  }
  lintel::platform::setLogThreshold(threshold);
}

TEST(GatewayBuffer, PackersAndReaders) {
  auto& buffer = JNI_Buffer::defaultJNI_Buffer();
  EXPECT_EQ(buffer.getShortSocketBytes(0x1234), (Bytes{0x34, 0x12}));
  EXPECT_EQ(buffer.getIntSockerBytes(0x01020304), (Bytes{0x04, 0x03, 0x02, 0x01}));
  EXPECT_EQ(buffer.getBytesSocketBytes(7), (Bytes{7}));
  const std::uint8_t data[] = {0xAA, 0xBB, 0xCC};
  EXPECT_EQ(buffer.getByteArraySocketBytes(data, 3), (Bytes{0x03, 0x00, 0xAA, 0xBB, 0xCC}));
  // The two lengths follow the two pointers: 1 byte from data, then 2 from data + 1.
  EXPECT_EQ(buffer.mergeBytesByPerimeter(data, data + 1, 1, 2), (Bytes{0xAA, 0xBB, 0xCC}));

  const Bytes wire{0x02, 0x00, 0x11, 0x22, 0xFF, 0xFF, 0x00, 0x00};
  std::uint16_t index = 0;
  EXPECT_EQ(buffer.readByte(wire, 3), 0x22);
  EXPECT_EQ(buffer.readInt16(wire, index, wire.size()), 2);
  EXPECT_EQ(index, 2);
  index = 4;
  // 0xFFFF is read as signed, hence -1.
  EXPECT_EQ(buffer.readInt16(wire, index, wire.size()), -1);
  index = 8;
  // A refused read returns 0, which is also a valid value; only the unmoved index tells them
  // apart.
  EXPECT_EQ(buffer.readInt16(wire, index, 8), 0);  // index at the message length
  EXPECT_EQ(index, 8);
  index = 7;
  EXPECT_EQ(buffer.readInt16(wire, index, 8), 0);  // one byte left: stays inside
  EXPECT_EQ(index, 7);

  index = 0;
  // The index moves past the 2 length bytes and the 2 data bytes.
  EXPECT_EQ(buffer.readByteArray(wire, index), (Bytes{0x11, 0x22}));
  EXPECT_EQ(index, 4);
  index = 6;
  EXPECT_FALSE(buffer.readByteArray(wire, index).has_value());  // zero length
  index = 4;
  EXPECT_FALSE(buffer.readByteArray(wire, index).has_value());  // 0xFFFF bytes claimed, 2 there
}
