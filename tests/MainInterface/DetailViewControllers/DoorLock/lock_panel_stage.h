// The stage of the lock panel and lock screen tests: the hub's link on the fake LAN gateway, a
// 375 x 667 key window, and, for the panel, a host that fills the window as the live view does
// and drives the panel as the live view does on its unlock button (a new panel at the bottom edge unless the
// last one is still up, the hub's lock delegate, a 0.25 s slide to 240 points above the
// bottom, the hub's door locks appended by identity). Commands are read back at the fake in
// order, behind a marker command.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <algorithm>

#include "MainInterface/DetailViewControllers/DoorLock/DeviceListView.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockStateModel.h"
#include "fakes/fake_gateway_peers.h"
#include "hub_fixture.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/strings.h"
#include "platform/ui/window.h"

namespace locktest {

using hubtest::Bytes;

// Lock uids 70196 and 70197: short addresses 0x1234 and 0x1235, endpoint 1.
constexpr std::uint32_t kLockA = 70196, kLockB = 70197;

// What the live view does for the panel, and nothing else.
class LiveViewHost : public lintel::platform::View {
 public:
  LiveViewHost(DetailTabBarViewController* hub, QWidget* parent) : View(parent), hub_(hub) {
    setObjectName(QStringLiteral("liveViewHost"));
    setGeometry(0, 0, 375, 667);
    setBackgroundColor(QColor(40, 40, 40));
    unlock_ = new lintel::platform::Button(this);
    unlock_->setObjectName(QStringLiteral("hostUnlock"));
    unlock_->setGeometry(150, 100, 80, 40);
    unlock_->setTitle(QStringLiteral("unlock"));
    unlock_->setTitleColor(Qt::white);  // readable on the dark host
    QObject::connect(unlock_, &lintel::platform::Button::touchUpInside, this, [this] { showPanel(); });
  }
  // From the live view's size of the moment, as the live view does.
  void showPanel() {
    if (!panel_ || !panel_->isPopup()) {
      if (panel_) panel_->deleteLater();
      panel_ = new DeviceListView(QRect(0, height(), width(), 170), this);
      panel_->setIsPopup(true);
    }
    panel_->setDelegate(hub_);
    panel_->show();
    panel_->raise();
    lintel::platform::animate(0.25, {lintel::platform::animateGeometry(panel_, QRect(0, height() - 240, width(), 170))}, {},
                              panel_);
    for (const auto& d : hub_->allTheDevicesArray())
      if (d && d->deviceId() == 10 && std::find(locks_.begin(), locks_.end(), d) == locks_.end()) locks_.push_back(d);
    panel_->setData(locks_);
  }
  lintel::platform::Button* unlockButton() const { return unlock_; }
  DeviceListView* panel() const { return panel_; }

 protected:
  // As the live view lays it out at every size: just above the bar, across the width.
  void resizeEvent(QResizeEvent* e) override {
    View::resizeEvent(e);
    if (panel_ && panel_->isPopup()) panel_->setGeometry(0, height() - 240, width(), 170);
  }

 private:
  DetailTabBarViewController* hub_;
  lintel::platform::Button* unlock_;
  QPointer<DeviceListView> panel_;
  std::vector<std::shared_ptr<DeviceInfo>> locks_;
};

// The hub's link on the fake LAN gateway, a 375 x 667 key window, the activation windows
// reset, and the commands read back at the fake.
class LockGatewayTest : public hubtest::HubTest {
 protected:
  void configure(JNI_iOS_SDK::Config& config) override { config.lanPort = gateway.port(); }
  void SetUp() override {
    HubTest::SetUp();
    LockStateModel::sharedInstanced().resetForTests();
    ASSERT_EQ(link->connectLANZllByIp("127.0.0.1", "0a0b0c0d"), 1);
    window = std::make_unique<lintel::platform::Window>();
    window->resize(375, 667);
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    window.reset();
    settle();
    LockStateModel::sharedInstanced().resetForTests();
    HubTest::TearDown();
  }

  std::shared_ptr<DeviceInfo> addLock(std::uint32_t uid, const std::string& name) {
    auto d = device(static_cast<std::uint16_t>(uid & 0xFFFF), static_cast<std::uint8_t>(uid >> 16), 10, name);
    hub->allTheDevicesArray().push_back(d);
    return d;
  }
  static void windowClick(QWidget* w, QPoint pos = QPoint()) { lintel::testing::windowClick(w, pos); }

  // Marks what the fake has received so far.
  void mark() { mark_ = commandsAfterMarker(gateway.frameCount()).second; }
  // The gateway payloads since the mark, once everything sent before this call has arrived
  // (a marker command, the manager-password query 0xAB, follows them down the link).
  std::vector<Bytes> sent() {
    auto [out, next] = commandsAfterMarker(mark_);
    mark_ = next;
    return out;
  }
  static Bytes controllableQuery(std::uint32_t uid) {
    return {0xAD, 0x04, static_cast<std::uint8_t>(uid & 0xFF), static_cast<std::uint8_t>((uid >> 8) & 0xFF),
            static_cast<std::uint8_t>(uid >> 16), 0x82};
  }
  // The toasts the hub was asked to show.
  QStringList toasts() const {
    QStringList out;
    for (const auto& t : log.toasts) out << t;
    return out;
  }
  static QString text(const char* key) { return QString::fromStdString(lintel::platform::localizedString(key)); }

  lintel::fakes::FakeLanGateway gateway;
  std::unique_ptr<lintel::platform::Window> window;

 private:
  std::pair<std::vector<Bytes>, std::size_t> commandsAfterMarker(std::size_t from) {
    lintel::platform::drainGlobalQueues();
    const std::size_t before = gateway.frameCount();
    link->getUserString();
    auto isMarker = [](const lintel::fakes::ReceivedFrame& f) { return !f.payload.empty() && f.payload[0] == 0xAB; };
    EXPECT_TRUE(gateway.waitFor([&] {
      const auto frames = gateway.frames();
      for (std::size_t i = before; i < frames.size(); ++i)
        if (isMarker(frames[i])) return true;
      return false;
    }));
    const auto frames = gateway.frames();
    std::vector<Bytes> out;
    std::size_t end = from;
    for (std::size_t i = from; i < frames.size(); ++i) {
      end = i + 1;
      if (i >= before && isMarker(frames[i])) break;
      if (!isMarker(frames[i])) out.push_back(frames[i].payload);
    }
    return {out, end};
  }
  std::size_t mark_ = 0;
};

class LockPanelTest : public LockGatewayTest {
 protected:
  void SetUp() override {
    LockGatewayTest::SetUp();
    host = new LiveViewHost(hub, nullptr);
    window->addSubview(host);
    // The live view fills the window at every size.
    host->setGeometry(window->rect());
    QObject::connect(window.get(), &lintel::platform::Window::laidOut, host,
                     [this] { host->setGeometry(window->rect()); });
    host->show();
    settle();
    mark();
  }
  // The host's unlock button pressed, and the slide let run.
  DeviceListView* slideUp() {
    windowClick(host->unlockButton());
    advance(250);
    return host->panel();
  }

  LiveViewHost* host = nullptr;
};

}  // namespace locktest
