// Finding gateways on the home network, against gateways played by a UDP responder on loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <future>
#include <random>

#include "fakes/fake_gateway_peers.h"
#include "fakes/fake_udp_responder.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/manual_loop.h"
#include "support/patience.h"

using namespace lintel::gateway;
using lintel::fakes::Bytes;
using lintel::fakes::FakeUdpResponder;
using lintel::platform::ManualLoop;
using namespace std::chrono_literals;

namespace {

std::uint32_t ip(const char* text) {
  in_addr a{};
  inet_pton(AF_INET, text, &a);
  return ntohl(a.s_addr);
}

TEST(DiscoveryHelpers, HexTextToNumber) {
  EXPECT_EQ(htoi("0123abcd"), 0x0123ABCDu);
  EXPECT_EQ(htoi("0123ABCD"), 0x0123ABCDu);
  // Each character shifts the value by 16 and adds its own, with g counting as 16. So 1, 2, g, 4
  // gives 0x12, then 0x12 * 16 + 16, then that times 16 plus 4, which is 0x1304. The g carries
  // into the digit before it.
  EXPECT_EQ(htoi("12g4"), 0x12u * 256 + 16 * 16 + 4);  // letters go on past f
  EXPECT_EQ(htoi("1f-77"), 0x1Fu);                     // the first other character ends it
  EXPECT_EQ(htoi(""), 0u);
  EXPECT_EQ(JNI_ZqBox::toLower('Q'), 'q');
  EXPECT_EQ(JNI_ZqBox::toLower('7'), '7');
}

TEST(DiscoveryHelpers, AddressText) {
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  inet_pton(AF_INET, "192.168.1.7", &v4.sin_addr);
  EXPECT_EQ(JNI_ZqBox::sock_ntop(reinterpret_cast<sockaddr*>(&v4), sizeof v4), "192.168.1.7");
  // A length too short for a sockaddr_in gives no text, although the family is readable and the
  // address behind it is complete.
  EXPECT_FALSE(JNI_ZqBox::sock_ntop(reinterpret_cast<sockaddr*>(&v4), 4).has_value());
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  inet_pton(AF_INET6, "fe80::1", &v6.sin6_addr);
  EXPECT_EQ(JNI_ZqBox::sock_ntop(reinterpret_cast<sockaddr*>(&v6), sizeof v6), "fe80::1");
  // Families other than IPv4 and IPv6 give no value rather than an empty text.
  sockaddr other{};
  other.sa_family = AF_UNIX;
  EXPECT_FALSE(JNI_ZqBox::sock_ntop(&other, sizeof other).has_value());
}

TEST(DiscoveryHelpers, BroadcastAddressChoice) {
  struct Case {
    const char* name;
    std::vector<InterfaceRecord> interfaces;
    std::optional<std::string> expected;
  };
  const InterfaceRecord lo{"lo", false, ip("127.0.0.1"), ip("255.0.0.0"), ip("0.0.0.0")};
  const Case cases[] = {
      {"wlan0 gives its broadcast address",
       {lo, {"wlan0", false, ip("192.168.1.20"), ip("255.255.255.0"), ip("192.168.1.255")},
        {"tun0", false, ip("10.8.0.2"), ip("255.255.0.0"), ip("10.8.255.255")}},
       "192.168.1.255"},
      {"eth0 too", {{"eth0", false, ip("10.1.2.3"), ip("255.255.0.0"), ip("10.1.255.254")}}, "10.1.255.254"},
      {"other names: computed from the last interface",
       {lo, {"enp3s0", false, ip("192.168.7.9"), ip("255.255.252.0"), ip("192.168.7.255")}},
       "192.168.7.255"},
      {"wlan0 without broadcast address is passed over",
       {{"wlan0", false, ip("172.16.5.4"), ip("255.255.0.0"), std::nullopt}},
       "172.16.255.255"},
      {"a host mask gives the global broadcast",
       {{"ppp0", false, ip("100.64.1.1"), ip("255.255.255.255"), std::nullopt}},
       "255.255.255.255"},
      {"an interface without address is skipped",
       {{"enp1", false, ip("192.168.2.7"), ip("255.255.255.0"), std::nullopt}, {"enp2", false, std::nullopt, std::nullopt, std::nullopt}},
       "192.168.2.255"},
      {"a computed text that contains the address gives the global broadcast",
       {{"enp1", false, ip("192.168.2.2"), ip("255.255.255.0"), std::nullopt}},
       "255.255.255.255"},
      {"an unreadable netmask gives none", {{"enp1", false, ip("192.168.2.2"), std::nullopt, std::nullopt}}, std::nullopt},
      {"no interface gives none", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sides are optionals, so a case expecting nullopt passes only if no address at all was
    // returned, not an empty text.
    EXPECT_EQ(chooseBroadcastAddress(c.interfaces), c.expected);
  }
}

TEST(DiscoveryHelpers, BroadcastAddressOfThisMachineIsAnAddress) {
  ManualLoop loop;
  JNI_iOS_SDK link(JNI_iOS_SDK::Config{}, loop);
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  // The descriptor stays the caller's, so the test closes it itself, and does so before the
  // checks.
  const auto address = link.jni_box().getBroadcastIP(fd);
  ::close(fd);
  // The result depends on the interfaces of the machine running the test. No address is accepted
  // too, and otherwise just the form of the text is checked.
  if (address) {
    in_addr a{};
    EXPECT_EQ(inet_pton(AF_INET, address->c_str(), &a), 1) << *address;
  }
}

// Joins a link to fakes on loopback. One responder plays both the plain search and SSDP, since
// both point at its host and port, and the fake gateway takes the LAN connection. A test queues
// its answers and adjusts config first, then calls makeLink, which builds the link from config.
class DiscoveryTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no search runs against a
    // responder that has no port.
    ASSERT_TRUE(responder.listening());
    config.discovery.searchAddress = responder.host();
    config.discovery.searchPort = responder.port();
    config.discovery.ssdpAddress = responder.host();
    config.discovery.ssdpPort = responder.port();
    // Each pass waits for answers, so this short time keeps a search that hears nothing quick.
    config.discovery.answerWait = 100ms;
    config.discoveryStopPause = 0ms;
    config.lanPort = gateway.port();
    config.lanTimeout = 2000ms;
    config.heartbeatIdleWaits = 1000000;
  }
  // A second call would destroy the first link, leaving references returned earlier dangling.
  JNI_iOS_SDK& makeLink() {
    link = std::make_unique<JNI_iOS_SDK>(config, loop);
    return *link;
  }
  // False where the loopback address cannot be bound here.
  bool answerFrom(const std::string& address, const std::string& text) { return responder.answer(address, text); }

  // Members are destroyed in reverse order, so the link, declared last, goes away while the loop
  // and both fakes still exist. Keep it last.
  ManualLoop loop;
  FakeUdpResponder responder;
  lintel::fakes::FakeLanGateway gateway;
  JNI_iOS_SDK::Config config;
  std::unique_ptr<JNI_iOS_SDK> link;
};

TEST_F(DiscoveryTest, OneGatewaySetsTheLinksAddressAndSnid) {
  // Two serial lines in one datagram: both come from the same address, so one gateway.
  ASSERT_TRUE(answerFrom("127.0.0.1", "ZQ GATEWAY\r\nSN:0123abcd\r\nSN:feedbeef\n"));
  auto& l = makeLink();
  EXPECT_EQ(l.jni_box().findZqBoxByUDP(), 1);
  EXPECT_EQ(l.jni_box().gatewayAddresses(), std::vector<std::string>{"127.0.0.1"});
  // The second serial is dropped because its sender's address is already in the table. The two
  // tables thus stay in step, one serial per address.
  EXPECT_EQ(l.jni_box().gatewaySerials(), std::vector<std::string>{"0123abcd"});
  EXPECT_EQ(l.getGatewayIp(), "127.0.0.1");
  // The serial is read as the hex number 0x0123ABCD and stored low byte first.
  EXPECT_EQ(l.snid(), (Snid{0xCD, 0xAB, 0x23, 0x01}));
  EXPECT_EQ(l.bInFindbox(), 0);
  // Three passes, each request the five bytes "GETIP" to the search address.
  EXPECT_EQ(responder.requests(), std::vector<std::string>(3, "GETIP"));
}

TEST_F(DiscoveryTest, SeveralGatewaysAreCountedOnceEach) {
  ASSERT_TRUE(answerFrom("127.0.0.1", "SN:aaaa0001\r\n"));
  if (!answerFrom("127.0.0.2", "SN:aaaa0002\r\n")) GTEST_SKIP() << "127.0.0.2 cannot be bound here";
  ASSERT_TRUE(answerFrom("127.0.0.1", "SN:aaaa0001\r\n"));  // the first gateway answers twice
  auto& l = makeLink();
  // Set beforehand so that the last check can show that a search finding two gateways leaves the
  // address alone.
  l.setGatewayIp("10.9.9.9");
  EXPECT_EQ(l.jni_box().findZqBoxByUDP(), 2);
  EXPECT_EQ(l.jni_box().gatewayAddresses(), (std::vector<std::string>{"127.0.0.1", "127.0.0.2"}));
  EXPECT_EQ(l.jni_box().gatewaySerials(), (std::vector<std::string>{"aaaa0001", "aaaa0002"}));
  EXPECT_EQ(l.getGatewayIp(), "10.9.9.9");  // the caller picks one
}

// The counterpart of the repeated address: here the address is new but the serial is known, and
// that is enough to refuse the row.
TEST_F(DiscoveryTest, KnownSerialFromAnotherAddressIsNotAdded) {
  ASSERT_TRUE(answerFrom("127.0.0.1", "SN:0123abcd\r\n"));
  if (!answerFrom("127.0.0.3", "SN:0123abcd\r\n")) GTEST_SKIP() << "127.0.0.3 cannot be bound here";
  auto& l = makeLink();
  EXPECT_EQ(l.jni_box().findZqBoxByUDP(), 1);
  EXPECT_EQ(l.jni_box().gatewayAddresses(), std::vector<std::string>{"127.0.0.1"});
}

// Every request goes to the search address, also after answers came from elsewhere.
TEST_F(DiscoveryTest, RequestsKeepGoingToTheSearchAddress) {
  if (!answerFrom("127.0.0.2", "SN:0000beef\r\n")) GTEST_SKIP() << "127.0.0.2 cannot be bound here";
  auto& l = makeLink();
  EXPECT_EQ(l.jni_box().findZqBoxByUDP(), 1);
  EXPECT_EQ(responder.requests().size(), 3u);
  EXPECT_EQ(responder.strayRequests(), 0);
  // The link takes the address the answer came from, not the one the request was sent to.
  EXPECT_EQ(l.getGatewayIp(), "127.0.0.2");
}

TEST_F(DiscoveryTest, TablesHoldFifteenGatewaysAtMost) {
  for (int i = 1; i <= 16; ++i)
    if (!answerFrom("127.0.0." + std::to_string(i), "SN:" + std::to_string(1000 + i) + "\n"))
      GTEST_SKIP() << "loopback addresses beyond 127.0.0.1 cannot be bound here";
  config.discovery.searchPasses = 9;  // 18 datagrams read
  auto& l = makeLink();
  EXPECT_EQ(l.jni_box().findZqBoxByUDP(), 15);
  EXPECT_EQ(l.jni_box().gatewaySerials().size(), 15u);
}

TEST_F(DiscoveryTest, OverlongSerialsAreIgnored) {
  // The limit lies between the two lengths: 32 characters are refused and 31 kept. The refused
  // line does not use up its address, or the second line from the same sender would be dropped.
  ASSERT_TRUE(answerFrom("127.0.0.1", "SN:" + std::string(32, 'a') + "\nSN:" + std::string(31, 'b') + "\n"));
  auto& l = makeLink();
  EXPECT_EQ(l.jni_box().findZqBoxByUDP(), 1);
  EXPECT_EQ(l.jni_box().gatewaySerials(), std::vector<std::string>{std::string(31, 'b')});
}

TEST_F(DiscoveryTest, NoAnswerFindsNothingAndChangesNothing) {
  auto& l = makeLink();
  l.setGatewayIp("10.9.9.9");
  // Gives the link a recognisable snid, 0x11223344 stored as 44 33 22 11, so that any write by the
  // empty search would show.
  l.setSnidBySerial("11223344");
  EXPECT_EQ(l.jni_box().findZqBoxByUDP(), 0);
  EXPECT_EQ(l.getGatewayIp(), "10.9.9.9");
  EXPECT_EQ(l.snid(), (Snid{0x44, 0x33, 0x22, 0x11}));
  EXPECT_EQ(responder.requests().size(), 3u);
}

TEST_F(DiscoveryTest, ClearingTheFlagCancelsTheSearch) {
  // A longer wait than the fixture's leaves time to clear the flag while the first pass is still
  // waiting for an answer.
  config.discovery.answerWait = 400ms;
  auto& l = makeLink();
  // The search blocks until it ends, so it runs on its own thread while this one clears the flag.
  auto search = std::async(std::launch::async, [&] { return l.jni_box().findZqBoxByUDP(); });
  // The first request proves that the search is under way. Clearing the flag before that would not
  // test a cancel in mid-search.
  ASSERT_TRUE(responder.waitForRequests(1));
  l.setBInFindbox(0);
  ASSERT_EQ(search.wait_for(lintel::testing::kPatience), std::future_status::ready);
  EXPECT_EQ(search.get(), 0);
  // One request instead of the usual three shows that the remaining passes were dropped.
  EXPECT_EQ(responder.requests().size(), 1u);
}

TEST_F(DiscoveryTest, ConnectLanWithOneGatewayFound) {
  ASSERT_TRUE(gateway.listening());
  ASSERT_TRUE(answerFrom("127.0.0.1", "SN:0123abcd\r\n"));
  auto& l = makeLink();
  EXPECT_EQ(l.connectLanZLL(), 1);
  EXPECT_EQ(l.bFindedBOX(), 1);
  EXPECT_EQ(l.bInFindbox(), 0);
  EXPECT_EQ(l.connectType(), kConnectLan);
  EXPECT_EQ(l.setDeviceStateByShortAddr(0x1234, 1, 1), 41);
  // The frame arrives asynchronously, so frames()[0] may be read only after this wait succeeds.
  ASSERT_TRUE(gateway.waitForFrames(1));
  const Bytes frame = gateway.frames()[0].bytes;
  // Bytes 2 to 5 of the frame carry the snid, which shows that the serial found by the search
  // reaches the commands sent afterwards.
  EXPECT_EQ(Bytes(frame.begin() + 2, frame.begin() + 6), (Bytes{0xCD, 0xAB, 0x23, 0x01}));
  EXPECT_EQ(l.getGatewayIPsByNumber(1), std::vector<std::string>{"127.0.0.1"});
  EXPECT_EQ(l.getBoxSnidsByNmuber(1), std::vector<std::string>{"0123abcd"});
}

TEST_F(DiscoveryTest, ConnectLanWithSeveralGatewaysLetsTheCallerChoose) {
  ASSERT_TRUE(answerFrom("127.0.0.1", "SN:aaaa0001\r\n"));
  if (!answerFrom("127.0.0.2", "SN:aaaa0002\r\n")) GTEST_SKIP() << "127.0.0.2 cannot be bound here";
  auto& l = makeLink();
  // With more than one gateway the return value is their number and no connection is made.
  EXPECT_EQ(l.connectLanZLL(), 2);
  EXPECT_EQ(l.connectType(), kConnectNone);
  EXPECT_EQ(l.getGatewayIPsByNumber(2), (std::vector<std::string>{"127.0.0.1", "127.0.0.2"}));
  // Zero returns the whole table, just as the exact count does.
  EXPECT_EQ(l.getBoxSnidsByNmuber(0), (std::vector<std::string>{"aaaa0001", "aaaa0002"}));
  // Asking for more rows than were found gives no value, not a shortened list. Sixteen would also
  // exceed the fifteen rows a table can hold.
  EXPECT_FALSE(l.getGatewayIPsByNumber(3).has_value());
  EXPECT_FALSE(l.getGatewayIPsByNumber(16).has_value());
  EXPECT_FALSE(l.getBoxSnidsByNmuber(16).has_value());
  // Completes the choice: an address and a serial from the same row go into the connect call,
  // which then returns 1.
  EXPECT_EQ(l.connectLANZllByIp(l.getGatewayIPsByNumber(2)->at(0), l.getBoxSnidsByNmuber(2)->at(0)), 1);
}

TEST_F(DiscoveryTest, ConnectLanWithoutGatewayFails) {
  auto& l = makeLink();
  // An empty search, which findZqBoxByUDP reports as 0, becomes -1 here.
  EXPECT_EQ(l.connectLanZLL(), -1);
  EXPECT_EQ(l.bFindedBOX(), 0);
  EXPECT_EQ(l.connectType(), kConnectNone);
}

// --- SSDP ------------------------------------------------------------------------------------

TEST_F(DiscoveryTest, SsdpAnswerSetsAddressAndSnid) {
  // The serial is the fourth field between dashes after uuid:, here 0123abcd99. Its last two
  // characters test the cut to eight.
  ASSERT_TRUE(answerFrom("127.0.0.1", "HTTP/1.1 200 OK\r\nSERVER: ZqEF/1.0\r\n"
                                      "USN: uuid:ZqEF-0000-0001-0123abcd99-77::upnp:rootdevice\r\n\r\n"));
  auto& l = makeLink();
  EXPECT_EQ(l.jni_box().findZqBoxByUpnp(), 1);
  EXPECT_EQ(l.getGatewayIp(), "127.0.0.1");
  EXPECT_EQ(l.snid(), (Snid{0xCD, 0xAB, 0x23, 0x01}));  // at most 8 characters of the field
  const auto requests = responder.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The Host header keeps the standard SSDP multicast address even though the datagram itself goes
  // to the configured ssdpAddress.
  EXPECT_EQ(requests[0],
            "M-SEARCH * HTTP/1.1\r\nHost:239.255.255.250:1900\r\nST:upnp:rootdevice\r\nMan:\"ssdp:discover\"\r\n"
            "MX:3\r\n\r\n");
}

TEST_F(DiscoveryTest, SsdpWithoutFittingAnswer) {
  // An answer that is not the gateway's, then silence: the wait without data ends the search.
  ASSERT_TRUE(answerFrom("127.0.0.1", "HTTP/1.1 200 OK\r\nSERVER: other\r\n\r\n"));
  auto& l = makeLink();
  // Failure is -1 here, unlike the plain search, which returns 0.
  EXPECT_EQ(l.jni_box().findZqBoxByUpnp(), -1);
  EXPECT_EQ(l.getGatewayIp(), "");
}

TEST(DiscoveryHelpers, SnidFromSsdpLine) {
  ManualLoop loop;
  JNI_iOS_SDK link(JNI_iOS_SDK::Config{}, loop);
  auto& box = link.jni_box();
  EXPECT_TRUE(box.setSnidByUpnp("USN: uuid:a-b-c-0123abcd-e::upnp:rootdevice"));
  EXPECT_EQ(link.snid(), (Snid{0xCD, 0xAB, 0x23, 0x01}));
  // Two dash-separated fields are too few to hold a serial, so the line is refused.
  EXPECT_FALSE(box.setSnidByUpnp("USN: uuid:a-b::upnp:rootdevice"));
  EXPECT_FALSE(box.setSnidByUpnp("no uuid here"));
  // Both refused lines left the snid of the first one in place.
  EXPECT_EQ(link.snid(), (Snid{0xCD, 0xAB, 0x23, 0x01}));
  box.setSnidByUdp("12g4");
  const std::uint32_t v = 0x12 * 256 + 16 * 16 + 4;
  // The value is 0x1304, so the low bytes are 04 and 13, and the short serial leaves the upper two
  // at zero.
  EXPECT_EQ(link.snid(), (Snid{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), 0, 0}));
}

}  // namespace

namespace {

// Random answers: lines cut anywhere, "SN:" and SSDP fragments, control bytes and NULs, and
// datagrams longer than the search reads. Nothing may crash or read past its buffer, and the
// tables never hold more than their rows.
std::string randomAnswer(std::mt19937& rng) {
  // The long run of x is over the 31 characters a serial may have, so an SN: before it leads to
  // the overlong case.
  static const char* const kPieces[] = {"SN:", "\r\n", "\n", "\r", "uuid:", "::upnp", "-", "ZqEF", "HTTP/1.1 200 OK",
                                        "0123abcd", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"};
  std::string text;
  // The target is 0 to 399, so empty answers occur too, and the last piece may carry the text past
  // the target.
  const std::size_t target = rng() % 400;
  while (text.size() < target) {
    if (rng() % 3 == 0) {
      // Appending a char keeps a NUL as data, so the text can go on after it.
      text += static_cast<char>(rng() % 256);
    } else {
      text += kPieces[rng() % std::size(kPieces)];
    }
  }
  return text;
}

TEST_F(DiscoveryTest, RandomAnswersAreReadSafely) {
  // The fixed seed, used with plain remainders instead of library distributions, gives the same
  // answers on each run, so a failure can be repeated.
  std::mt19937 rng(11);
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(answerFrom("127.0.0.1", randomAnswer(rng)));
  config.discovery.searchPasses = 8;
  config.discovery.ssdpPasses = 8;
  config.discovery.answerWait = 50ms;
  auto& l = makeLink();
  const int found = l.jni_box().findZqBoxByUDP();
  EXPECT_GE(found, 0);
  EXPECT_LE(found, 1);  // one sender address
  EXPECT_GE(l.jni_box().findZqBoxByUpnp(), -1);
}

TEST(DiscoveryHelpers, RandomSsdpLinesAreReadSafely) {
  ManualLoop loop;
  JNI_iOS_SDK link(JNI_iOS_SDK::Config{}, loop);
  std::mt19937 rng(3);
  for (int i = 0; i < 3000; ++i) {
    const std::string line = randomAnswer(rng);
    // The results are ignored because any outcome is allowed for such lines. The test passes by
    // getting through them all, and a memory sanitizer makes it stricter.
    link.jni_box().setSnidByUpnp(line);
    htoi(line);
  }
}

}  // namespace
