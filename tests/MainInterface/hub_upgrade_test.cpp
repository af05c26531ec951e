// The gateway firmware upgrade driven by the hub: the offer after a gateway information
// report, the transfer to the fake gateway on a LAN link with the progress overlay, cancel
// and failure, in virtual time. The type 1 image is a 1000-byte file of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "MainInterface/UpgradeViews.h"
#include "fakes/fake_gateway_peers.h"
#include "gateway/GatewayUpgrade.h"
#include "hub_fixture.h"
#include "platform/ui/window.h"
#include "support/temp_dir.h"

using namespace hubtest;
using lintel::gateway::GatewayUpgradeTransfer;
using lintel::platform::Millis;

namespace {

std::shared_ptr<GatewayInfo> info(const std::string& version) {
  auto i = std::make_shared<GatewayInfo>();
  i->setGatewayVersion(version);
  i->setGatewaySnid("0a0b0c0d");
  i->setUserName("alice");
  i->setPassWord("secret");
  return i;
}

class HubUpgradeTest : public HubTest {
 protected:
  void configure(JNI_iOS_SDK::Config& config) override {
    ASSERT_TRUE(gateway.listening());
    config.lanPort = gateway.port();
    config.flashReplyTimeout = Millis(300);
  }
  void SetUp() override {
    HubTest::SetUp();
    std::filesystem::create_directories(resources.path() + "/firmware");
    std::ofstream image(resources.path() + "/firmware/LM3S_1.5.0.bin", std::ios::binary);
    for (int i = 0; i < 1000; ++i) image.put(static_cast<char>(i * 13));
    image.close();
    ::setenv("LINTEL_RESOURCES", resources.path().c_str(), 1);
    hub->neighbours().currentLoginMode = [this] { return loginMode; };
    window = std::make_unique<lintel::platform::Window>();
    window->makeKeyAndVisible();
    settle();
  }
  void TearDown() override {
    prompt()->hide();
    progress()->hide();
    advance(400);
    window.reset();
    ::unsetenv("LINTEL_RESOURCES");
    HubTest::TearDown();
  }
  static ShouldUpgradeView* prompt() { return ShouldUpgradeView::defaultShouldShowUpgradeView(); }
  static UpgradeProgressView* progress() { return UpgradeProgressView::defaultUpgradeProgressView(); }
  void report(const std::string& version) {
    hub->iOSSDK_GatewayInfo(info(version));
    settle();
  }
  // Connects the hub's link to the fake gateway and lets it offer the upgrade.
  void offerOnTheHomeNetwork() {
    ASSERT_EQ(link->connectLANZllByIp("127.0.0.1", "0a0b0c0d"), 1);
    log.shouldUpdateGateway = true;
    report("1.4.9");
    ASSERT_TRUE(prompt()->isShowing());
  }
  // One tick and the gateway's answer: the overlay's texts afterwards.
  std::pair<QString, QString> nextPacket() {
    const QString before = progress()->persentLabel()->text();
    advance(10);
    EXPECT_TRUE(loop.runUntil([&] {
      return progress()->persentLabel()->text() != before || progress()->msgLabel()->text() == "升级失败";
    }));
    return {progress()->msgLabel()->text(), progress()->persentLabel()->text()};
  }

  lintel::fakes::FakeLanGateway gateway;
  lintel::testing::TempDir resources;
  std::unique_ptr<lintel::platform::Window> window;
  std::uint64_t loginMode = 0;
};

}  // namespace

TEST_F(HubUpgradeTest, OfferOnlyForAnOlderGatewayOnTheHomeNetworkOnce) {
  struct Case {
    const char* version;
    std::uint64_t mode;
    bool offered;
  };
  for (const Case& c : {Case{"1.4.9", 0, true}, Case{"1.4.9", 1, false}, Case{"1.5.0", 0, false},
                        Case{"1.10.0", 0, false}, Case{"2.1.0", 0, true}, Case{"2.1", 0, false}, Case{"3.0.0", 0, false}}) {
    SCOPED_TRACE(c.version + std::string(c.mode ? " remote" : " LAN"));
    log.shouldUpdateGateway = true;
    loginMode = c.mode;
    report(c.version);
    EXPECT_FALSE(log.shouldUpdateGateway);
    EXPECT_EQ(prompt()->isShowing(), c.offered);
    if (c.offered) {
      EXPECT_EQ(prompt()->msgLabel()->text(), QString("网关当前版本为%1，发现新版本%2")
                                                  .arg(c.version, c.version[0] == '1' ? "1.5.0" : "2.1.1"));
      EXPECT_EQ(prompt()->type(), c.version[0] == '1' ? 1u : 2u);
      advance(400);
      lintel::testing::screenshot(window.get(), QString("upgrade_offer"));
      lintel::testing::tap(prompt()->cancelBtn());
      advance(300);
      EXPECT_FALSE(prompt()->isShowing());
      EXPECT_FALSE(log.shouldUpdateGateway);
    }
    // The next report offers nothing: the flag is down.
    report("1.0.0");
    EXPECT_FALSE(prompt()->isShowing());
  }
}

TEST_F(HubUpgradeTest, UpgradeSendsTheImageWithProgressThenSucceeds) {
  gateway.replyTo(0xFA, Bytes{0xFA, 0x01, 0x00, 0, 0, 0, 0});
  offerOnTheHomeNetwork();
  lintel::testing::tap(prompt()->upgradeBtn());
  EXPECT_TRUE(progress()->isShowing());
  EXPECT_TRUE(hub->isUpdatingGateway());
  EXPECT_EQ(progress()->msgLabel()->text(), "正在准备发送升级包...");
  EXPECT_EQ(progress()->persentLabel()->text(), "0.00%");
  EXPECT_FALSE(prompt()->isShowing());  // fading out; time moves one tick at a time below

  std::vector<std::pair<QString, QString>> seen;
  for (int i = 0; i < 4; ++i) seen.push_back(nextPacket());
  EXPECT_EQ(seen, (std::vector<std::pair<QString, QString>>{{"正在发送升级包:1/4", "25.00%"},
                                                            {"正在发送升级包:2/4", "50.00%"},
                                                            {"正在发送升级包:3/4", "75.00%"},
                                                            {"正在发送升级包:4/4", "100.00%"}}));
  EXPECT_EQ(progress()->topView()->width(), progress()->progressView()->width());
  lintel::testing::screenshot(window.get(), "upgrade_progress");
  {
    // The panel holds text: it hides what lies beneath it (a tile's caption), its plain part
    // drawn in its own grey whatever is under it.
    const QImage shot = window->grab().toImage();
    const QPoint plain = progress()->mapTo(window.get(), QPoint(20, progress()->height() * 3 / 10));
    EXPECT_EQ(QColor(shot.pixel(plain)), progress()->backgroundColor());
    EXPECT_EQ(progress()->backgroundColor().alpha(), 255);
  }
  advance(10);  // the byte sum goes
  ASSERT_TRUE(gateway.waitForFrames(5));
  EXPECT_FALSE(hub->isUpdatingGateway());
  const auto frames = gateway.frames();
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(frames[i].payload[2], i) << i;  // addresses 0, 256, 512, 768
  EXPECT_EQ(frames[3].payload.size(), 5u + 232);
  EXPECT_EQ(frames[4].payload[3], 0x10);
  advance(1499);
  EXPECT_EQ(progress()->msgLabel()->text(), "正在发送升级包:4/4");
  advance(1);
  EXPECT_EQ(progress()->msgLabel()->text(), "升级成功，网关将重启");
  EXPECT_EQ(progress()->msgLabel()->font().pixelSize(), 28);
  lintel::testing::screenshot(window.get(), "upgrade_success");
  // Turned to landscape: the layer covers the window, the panel stays in its middle.
  window->resize(667, 375);
  settle();
  EXPECT_EQ(progress()->backView()->geometry(), window->rect());
  EXPECT_EQ(progress()->geometry().center(), window->rect().center());

  // Now a tap beside the panel closes the overlay.
  lintel::testing::tap(progress()->backView(), QPoint(5, 5));
  advance(300);
  EXPECT_FALSE(progress()->isShowing());
  EXPECT_EQ(progress()->msgLabel()->font().pixelSize(), 20);
}

TEST_F(HubUpgradeTest, CancelBetweenPacketsAllowsTheOfferAgain) {
  gateway.replyTo(0xFA, Bytes{0xFA, 0x01, 0x00, 0, 0, 0, 0});
  offerOnTheHomeNetwork();
  lintel::testing::tap(prompt()->upgradeBtn());
  nextPacket();
  nextPacket();
  // A tap beside the panel does nothing while the transfer runs.
  lintel::testing::tap(progress()->backView(), QPoint(5, 5));
  settle();
  EXPECT_TRUE(progress()->isShowing());
  lintel::testing::tap(progress()->cancelUpgradeBtn());
  advance(300);
  EXPECT_FALSE(progress()->isShowing());
  EXPECT_FALSE(hub->isUpdatingGateway());
  EXPECT_TRUE(log.shouldUpdateGateway);
  advance(1000);
  EXPECT_EQ(gateway.frameCount(), 2u);

  // The next report on the home network offers it again.
  report("1.4.9");
  EXPECT_TRUE(prompt()->isShowing());
}

// Offered in a maximised window and restored while the offer fades and the progress shows (or
// offered upright and turned): the offer fading out and the progress panel keep to the middle
// of the window as it is now, the panel no wider than it, and its close button, pressed through
// the window, cancels the transfer.
TEST_F(HubUpgradeTest, TheOfferAndTheProgressFollowTheWindowTheyAreShownIn) {
  struct Case {
    QSize opened, shown;
  } cases[] = {{{1280, 1024}, {375, 667}}, {{375, 667}, {667, 375}}};
  gateway.replyTo(0xFA, Bytes{0xFA, 0x01, 0x00, 0, 0, 0, 0});
  ASSERT_EQ(link->connectLANZllByIp("127.0.0.1", "0a0b0c0d"), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.opened.width() << " x " << c.opened.height() << " to " << c.shown.width()
                                    << " x " << c.shown.height());
    window->resize(c.opened);
    settle();
    log.shouldUpdateGateway = true;
    report("1.4.9");
    ASSERT_TRUE(prompt()->isShowing());
    lintel::testing::windowClick(prompt()->upgradeBtn());
    ASSERT_TRUE(progress()->isShowing());
    window->resize(c.shown);
    settle();
    const QRect area = window->rect();
    auto inWindow = [&](QWidget* w) { return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()); };
    EXPECT_TRUE(area.contains(inWindow(prompt()))) << "the offer, fading";
    EXPECT_EQ(inWindow(progress()->backView()), area);
    EXPECT_TRUE(area.contains(inWindow(progress())));
    EXPECT_EQ(progress()->width(), int(std::lround(0.8 * std::min(area.width(), area.height()))));
    EXPECT_LE(std::abs(inWindow(progress()).center().x() - area.center().x()), 1);
    lintel::testing::windowClick(progress()->cancelUpgradeBtn());
    advance(400);
    EXPECT_FALSE(progress()->isShowing());
    EXPECT_FALSE(hub->isUpdatingGateway());
  }
}

TEST_F(HubUpgradeTest, SilentGatewayShowsTheFailure) {
  offerOnTheHomeNetwork();
  lintel::testing::tap(prompt()->upgradeBtn());
  advance(400);
  const auto [message, percent] = nextPacket();
  EXPECT_EQ(message, "升级失败");
  EXPECT_EQ(percent, "0.00%");
  EXPECT_FALSE(hub->isUpdatingGateway());
  lintel::testing::screenshot(window.get(), "upgrade_failed");
  lintel::testing::tap(progress()->backView(), QPoint(5, 5));
  advance(300);
  EXPECT_FALSE(progress()->isShowing());
}

TEST_F(HubUpgradeTest, AnImageThatIsMissingEndsAsFailed) {
  ASSERT_EQ(link->connectLANZllByIp("127.0.0.1", "0a0b0c0d"), 1);
  // Type 6 has no image.
  prompt()->setHub(hub);
  prompt()->showWithNewVersion("6.0.0", "5.9.9", 6);
  lintel::testing::tap(prompt()->upgradeBtn());
  EXPECT_EQ(progress()->msgLabel()->text(), "升级失败");
  EXPECT_FALSE(hub->isUpdatingGateway());
  advance(1000);
  EXPECT_EQ(gateway.frameCount(), 0u);
}
