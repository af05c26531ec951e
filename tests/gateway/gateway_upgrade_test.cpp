// The firmware upgrade: image choice, version comparison, packets and byte sum, and the
// transfer against the fake LAN gateway (the link's own reply parser reads the answers), with
// the 10 ms ticks and the success delay in virtual time.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_gateway_peers.h"
#include "gateway/GatewayUpgrade.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/log.h"
#include "platform/manual_loop.h"
#include "support/temp_dir.h"

using lintel::fakes::Bytes;
using lintel::gateway::GatewayUpgradeTransfer;
using lintel::platform::ManualLoop;
using lintel::platform::Millis;
namespace gw = lintel::gateway;

namespace {

// Each row pairs a version with the image type offered for it, where 0 stands for no offer.
TEST(FirmwareVersions, OfferOnlyForOlderGatewaysWithAnImage) {
  struct Case {
    const char* version;
    std::uint64_t offeredType;  // 0: none
  };
  // Parts compare as numbers, so 1.10.0 is newer than 1.5.0. A missing part does not make a
  // version older: 1.4 differs in its second part and gets an offer, while 1 and 2.1 get none. An
  // empty part counts as 0, so "1.." is offered type 1 and ".5" has major 0, which has no image.
  const Case cases[] = {
      {"1.4.9", 1}, {"1.5.0", 0}, {"1.10.0", 0}, {"1.5.0.1", 0}, {"1.4", 1},  {"1", 0},    {"0.9.9", 0},
      {"2.1.0", 2}, {"2.1", 0},   {"2.1.1", 0},  {"2.0.9.9", 2}, {"3.0.0", 0}, {"6.0.0", 0}, {"5.9.9", 0},
      {"", 0},      {"x.y", 0},   {"1.4a.9", 1}, {".5", 0},      {"1..", 1},
  };
  for (const Case& c : cases) {
    const auto offer = gw::firmwareUpgradeOffer(c.version);
    EXPECT_EQ(offer ? offer->type : 0, c.offeredType) << c.version;
    if (offer) {
      EXPECT_FALSE(offer->resourceName.empty()) << c.version;
    }
  }
  // Type 6 has a target but no image: never older than its target anyway.
  EXPECT_FALSE(gw::isGatewayVersionOlder("6.0.0", "6.0.0"));
  EXPECT_TRUE(gw::isGatewayVersionOlder("5.9", "6.0.0"));
  // The image entry follows the first part alone, so 6.2 still finds the entry whose target is
  // 6.0.0.
  EXPECT_EQ(gw::firmwareImageForVersion("6.2")->targetVersion, "6.0.0");
  // A negative part compares below 0, which makes this version older than its target; the offer is
  // still refused because type 6 has no image.
  EXPECT_TRUE(gw::isGatewayVersionOlder("6.-1", "6.0.0"));
  EXPECT_FALSE(gw::firmwareUpgradeOffer("6.-1"));
  // Parsing skips leading spaces and stops at the first character that is not a digit.
  EXPECT_EQ(gw::versionPartValue(" 12abc"), 12);
  EXPECT_EQ(gw::versionPartValue("-3"), -3);
  // A part too large for the type is clamped to the maximum and does not wrap to a negative
  // number, which would make the version look old.
  EXPECT_EQ(gw::versionPartValue("99999999999999999999999"), LLONG_MAX);
}

// Packets hold up to 256 bytes and the count rounds up: 512 gives 2, 513 gives 3, and 1000 gives 4
// because 3 * 256 = 768 leaves 232.
TEST(FirmwarePackets, CountsAndByteSum) {
  EXPECT_EQ(gw::firmwarePacketCount(0), 0u);
  EXPECT_EQ(gw::firmwarePacketCount(1), 1u);
  EXPECT_EQ(gw::firmwarePacketCount(512), 2u);
  EXPECT_EQ(gw::firmwarePacketCount(513), 3u);
  EXPECT_EQ(gw::firmwarePacketCount(1000), 4u);
  const std::uint8_t bytes[] = {0xFF, 0x01, 0x02};
  // The first argument is the sum so far, so a sum can be built up packet by packet: 0xFF + 0x01 +
  // 0x02 = 0x102.
  EXPECT_EQ(gw::addFirmwareBytes(0, bytes, 3), 0x102u);
  EXPECT_EQ(gw::addFirmwareBytes(0xFFFFFFFFu, bytes, 1), 0xFEu);  // wraps modulo 2^32
}

TEST(FirmwareImages, ShippedTestImagesLoadByType) {
  for (std::uint64_t type : {1u, 2u}) {
    const auto image = gw::loadFirmwareImage(type);
    EXPECT_FALSE(image.empty()) << type;
    // The length is capped at the image size so that an image under 64 bytes is not read past its
    // end.
    const std::string head(image.begin(), image.begin() + std::min<std::size_t>(image.size(), 64));
    EXPECT_NE(head.find("TEST IMAGE"), std::string::npos) << type;
  }
  EXPECT_TRUE(gw::loadFirmwareImage(6).empty());
  EXPECT_TRUE(gw::loadFirmwareImage(3).empty());
}

// Connects a real link to the fake gateway on loopback and records what the transfer reports
// through its hooks. Ticks and the success delay run on the manual loop, so a test moves them
// itself, while frames and answers travel over the socket and have to be waited for.
class UpgradeAtGatewayTest : public testing::Test {
 protected:
  void SetUp() override {
    lintel::platform::setLogSink([](lintel::platform::LogLevel, const std::string&, const std::string&) {});
    ASSERT_TRUE(gateway.listening());
    config.lanPort = gateway.port();
    // So high that no heartbeat frame gets among the frames the tests count and index.
    config.heartbeatIdleWaits = 1000000;
    // Keeps the wait for a missing answer short, since the silent gateway test sits through it.
    config.flashReplyTimeout = Millis(300);
    link = std::make_unique<JNI_iOS_SDK>(config, loop);
    ASSERT_EQ(link->connectLANZllByIp("127.0.0.1", "0123abcd"), 1);
    ASSERT_TRUE(gateway.waitForConnections(1));
    GatewayUpgradeTransfer::Hooks hooks;
    hooks.setIsUpdatingGateway = [this](bool v) { updating.push_back(v); };
    hooks.progress = [this](std::uint64_t count, std::uint64_t sent) {
      // Recorded as sent/count, the reverse of the argument order, so the second of four packets
      // reads "2/4".
      progress.push_back(std::to_string(sent) + "/" + std::to_string(count));
    };
    hooks.succeeded = [this] { ++succeeded; };
    hooks.failed = [this] { ++failed; };
    transfer = std::make_unique<GatewayUpgradeTransfer>(*link, hooks, &loop);
  }
  void TearDown() override {
    // The transfer holds a reference to the link, so it goes first. Work still on the global
    // queues is then drained while the link exists, and the link is released last.
    transfer.reset();
    lintel::platform::drainGlobalQueues();
    link.reset();
    lintel::platform::setLogSink(nullptr);
  }
  // The checksum message starts with 0xFA as well, so this reply is not limited to data packets.
  void answerPackets() { gateway.replyTo(0xFA, Bytes{0xFA, 0x01, 0x00, 0, 0, 0, 0}); }
  // One tick, then the gateway's answer to the packet it sent.
  bool nextPacket() {
    // Success adds a progress entry and failure raises the counter, so their sum grows either way.
    // A true result therefore means that the packet was settled, not that it succeeded.
    const std::size_t before = progress.size() + failed;
    loop.advance(GatewayUpgradeTransfer::kTick);
    return loop.runUntil([&] { return progress.size() + failed > before; });
  }
  static std::vector<std::uint8_t> image(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    // A pattern that makes misplaced bytes visible: 3, 10, 17 and so on, wrapping at i = 37, where
    // 262 becomes 6.
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
  }

  ManualLoop loop;
  lintel::fakes::FakeLanGateway gateway;
  JNI_iOS_SDK::Config config;
  std::unique_ptr<JNI_iOS_SDK> link;
  std::unique_ptr<GatewayUpgradeTransfer> transfer;
  std::vector<bool> updating;
  std::vector<std::string> progress;
  int succeeded = 0;
  int failed = 0;
};

TEST_F(UpgradeAtGatewayTest, ThousandBytesGoAsFourPacketsThenTheSum) {
  answerPackets();
  const auto bytes = image(1000);
  transfer->start(bytes);
  EXPECT_EQ(updating, std::vector<bool>{true});
  EXPECT_EQ(transfer->packageCount(), 4u);
  // Each call waits for the answer before the next tick, because the transfer has one packet out
  // at a time.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(nextPacket()) << i;
  EXPECT_EQ(progress, (std::vector<std::string>{"1/4", "2/4", "3/4", "4/4"}));
  EXPECT_EQ(failed, 0);
  loop.advance(GatewayUpgradeTransfer::kTick);  // the checksum
  // The checksum has a frame of its own after the four packets. Updating has ended by then,
  // although success is reported later.
  ASSERT_TRUE(gateway.waitForFrames(5));
  EXPECT_EQ(updating, (std::vector<bool>{true, false}));
  EXPECT_FALSE(transfer->isRunning());

  const auto frames = gateway.frames();
  const std::size_t sizes[] = {256, 256, 256, 232};
  for (std::size_t i = 0; i < 4; ++i) {
    const Bytes& p = frames[i].payload;
    // A payload is the 0xFA byte, four address bytes and the data, hence 5 more than the data
    // size.
    ASSERT_EQ(p.size(), 5 + sizes[i]) << i;
    // The address is little-endian: the third packet starts at 512 = 0x200 and carries 00 02 00
    // 00. The top byte is widened to unsigned before the shift, since shifting an int by 24 could
    // reach its sign bit.
    const std::uint32_t address = p[1] | p[2] << 8 | p[3] << 16 | std::uint32_t{p[4]} << 24;
    EXPECT_EQ(address, 256 * i);
    EXPECT_EQ(Bytes(p.begin() + 5, p.end()), Bytes(bytes.begin() + 256 * i, bytes.begin() + 256 * i + sizes[i]));
  }
  const std::uint32_t sum = gw::addFirmwareBytes(0, bytes.data(), bytes.size());
  // The checksum message has 00 00 10 00 where a packet has its address, followed by the 32-bit
  // sum with its low byte first.
  EXPECT_EQ(frames[4].payload, (Bytes{0xFA, 0x00, 0x00, 0x10, 0x00, static_cast<std::uint8_t>(sum),
                                      static_cast<std::uint8_t>(sum >> 8), static_cast<std::uint8_t>(sum >> 16),
                                      static_cast<std::uint8_t>(sum >> 24)}));
  // Success shows 1.5 s after the checksum.
  loop.advance(Millis(1499));
  EXPECT_EQ(succeeded, 0);
  loop.advance(Millis(1));
  EXPECT_EQ(succeeded, 1);
}

TEST_F(UpgradeAtGatewayTest, ExactMultipleHasNoEmptyLastPacket) {
  answerPackets();
  transfer->start(image(512));
  ASSERT_TRUE(nextPacket());
  ASSERT_TRUE(nextPacket());
  loop.advance(GatewayUpgradeTransfer::kTick);
  ASSERT_TRUE(gateway.waitForFrames(3));
  const auto frames = gateway.frames();
  EXPECT_EQ(frames[1].payload.size(), 5u + 256);
  // A further data packet would start at 512, with 0 in this byte, so 0x10 tells the two apart.
  EXPECT_EQ(frames[2].payload[3], 0x10);  // the checksum message comes third
  EXPECT_EQ(progress, (std::vector<std::string>{"1/2", "2/2"}));
}

TEST_F(UpgradeAtGatewayTest, SilentGatewayEndsAsFailed) {
  transfer->start(image(600));
  // Returns once the 300 ms reply timeout has turned the unanswered packet into a failure.
  ASSERT_TRUE(nextPacket());
  EXPECT_EQ(failed, 1);
  EXPECT_TRUE(progress.empty());
  EXPECT_EQ(updating, (std::vector<bool>{true, false}));
  EXPECT_FALSE(transfer->isRunning());
  loop.advance(Millis(5000));
  EXPECT_EQ(gateway.frameCount(), 1u);  // nothing more, no checksum
  EXPECT_EQ(succeeded, 0);
}

TEST_F(UpgradeAtGatewayTest, EmptyImageEndsAsFailed) {
  transfer->start({});
  // The failure comes from start() itself, before any tick, and the updating hook still sees its
  // true and false pair.
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(updating, (std::vector<bool>{true, false}));
  loop.advance(Millis(100));
  EXPECT_EQ(gateway.frameCount(), 0u);
}

TEST_F(UpgradeAtGatewayTest, CancelStopsBetweenPacketsAndARestartBeginsAgain) {
  // A cancel while a packet is out (to a gateway that does not answer yet): whatever comes of
  // that packet later is ignored.
  transfer->start(image(300));
  // Advances without waiting for a result, so that stop() comes while the packet is still
  // unanswered.
  loop.advance(GatewayUpgradeTransfer::kTick);
  ASSERT_TRUE(gateway.waitForFrames(1));
  transfer->stop();
  EXPECT_FALSE(transfer->isRunning());
  lintel::platform::drainGlobalQueues();  // the packet's wait ends without an answer
  // Runs whatever the ended wait has posted to the loop; the checks below mean nothing until that
  // had its chance to arrive.
  loop.runUntilIdle();
  EXPECT_TRUE(progress.empty());
  EXPECT_EQ(failed, 0);

  // Cancelled after the tenth packet: nothing more goes.
  answerPackets();
  transfer->start(image(256 * 12));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(nextPacket()) << i;
  transfer->stop();
  EXPECT_FALSE(transfer->isRunning());
  EXPECT_EQ(updating.back(), false);
  loop.advance(Millis(1000));
  // One frame from the first cancelled transfer plus ten from this one. The frame count runs on
  // through the whole test.
  EXPECT_EQ(gateway.frameCount(), 11u);

  // Started again, the whole image goes from address 0 with a fresh sum.
  progress.clear();
  const auto bytes = image(300);
  transfer->start(bytes);
  // start() clears the counters at once, before the first tick, so nothing of the cancelled run
  // enters the new sum.
  EXPECT_EQ(transfer->packageSended(), 0u);
  EXPECT_EQ(transfer->gatewaySendCRC(), 0u);
  EXPECT_EQ(transfer->fileAddress(), 0u);
  ASSERT_TRUE(nextPacket());
  ASSERT_TRUE(nextPacket());
  loop.advance(GatewayUpgradeTransfer::kTick);
  // 11 earlier frames, two packets for 300 bytes and the checksum make 14, so index 11 is the
  // first packet of the restart.
  ASSERT_TRUE(gateway.waitForFrames(14));
  const auto frames = gateway.frames();
  EXPECT_EQ(Bytes(frames[11].payload.begin(), frames[11].payload.begin() + 5), (Bytes{0xFA, 0, 0, 0, 0}));
  EXPECT_EQ(progress, (std::vector<std::string>{"1/2", "2/2"}));
  EXPECT_EQ(transfer->gatewaySendCRC(), gw::addFirmwareBytes(0, bytes.data(), bytes.size()));
  loop.advance(GatewayUpgradeTransfer::kSuccessDelay);
  EXPECT_EQ(succeeded, 1);
}

TEST_F(UpgradeAtGatewayTest, ChecksumThatCannotBeSentIsNoSuccess) {
  answerPackets();
  transfer->start(image(10));
  // Ten bytes fit in one packet, so the next tick is the checksum's.
  ASSERT_TRUE(nextPacket());
  // Takes the link down between the last answer and the checksum, so that all data has arrived but
  // the final message cannot go out.
  link->ReleaseResource();
  loop.advance(GatewayUpgradeTransfer::kTick);
  EXPECT_EQ(failed, 1);
  // Longer than the 1.5 s success delay, so a success that had been scheduled would show.
  loop.advance(Millis(2000));
  EXPECT_EQ(succeeded, 0);
}

}  // namespace
