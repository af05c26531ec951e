// A gateway link that goes away under the device screens: the loss shown on the tiles, taps
// while it is lost, a relay that comes back by itself, and commands that could not be sent.
// This program has a process link and fake relay of its own, since its tests stop the relay.
#define LINTEL_UI_TEST_MAIN
#include <QLabel>
#include <QPointer>
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

#include "MainInterface/DetailViewControllers/Device/EquipListCell.h"
#include "MainInterface/DetailViewControllers/Device/ModeCell.h"
#include "MainInterface/DetailViewControllers/Device/ModeItemView.h"
#include "MainInterface/DetailViewControllers/Device/SingleDeviceColorPicker.h"
#include "device_fixture.h"
#include "device_gateway_stage.h"
#include "device_tab_fixture.h"
#include "gateway/link_test_access.h"
#include "platform/strings.h"
#include "support/patience.h"

using namespace lintel::platform;
using namespace std::chrono_literals;
using device_test::Bytes;
using device_test::makeDevice;
using lintel::testing::screenshot;
using lintel::testing::tap;

namespace {

// A row placed on its own on the host screen stays as wide as the screen and is filled again,
// as a list lays its rows out and fills them, whatever size the window takes (also while
// another screen covers it).
class FollowsTheWidthOf : public QObject {
 public:
  FollowsTheWidthOf(QWidget* row, QWidget* host, std::function<void()> fill)
      : QObject(row), row_(row), host_(host), fill_(std::move(fill)) {
    host->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == host_ && e->type() == QEvent::Resize && row_) {
      row_->resize(host_->width(), row_->height());
      fill_();
    }
    return false;
  }

 private:
  QPointer<QWidget> row_, host_;
  std::function<void()> fill_;
};

const QColor kGrey(0xD3, 0xD3, 0xD3);
const QColor kGreen(0x30, 0xB0, 0x50);
QString text(const char* key) { return QString::fromStdString(localizedString(key)); }

// The process link's reconnect pauses: each adds to a virtual clock, tells the test, and
// waits while the test holds the link down. Lives as long as the link.
struct Pauses {
  std::mutex mutex;
  std::condition_variable released;
  bool holding = false;
  std::chrono::milliseconds now{0};
  std::function<void(std::chrono::milliseconds)> onVirtualTime;

  void pause(JNI_iOS_SDK::Millis length) {
    std::unique_lock lock(mutex);
    now += length;
    if (onVirtualTime) onVirtualTime(now);
    released.wait(lock, [&] { return !holding; });
  }
  void hold(bool on) {
    {
      std::lock_guard lock(mutex);
      holding = on;
    }
    released.notify_all();
  }
  void at(std::function<void(std::chrono::milliseconds)> hook) {
    std::lock_guard lock(mutex);
    now = {};
    onVirtualTime = std::move(hook);
  }
  static Pauses& shared() {
    static auto* pauses = [] {
      auto* p = new Pauses;
      JNI_iOS_SDKTestAccess::setReconnectSleep(JNI_iOS_SDK::defaultJNI_iOS_SDK(),
                                               [p](JNI_iOS_SDK::Millis length) { p->pause(length); });
      return p;
    }();
    return *pauses;
  }
};

class LostLinkTest : public device_test::GatewayUiTest {
 protected:
  void SetUp() override {
    GatewayUiTest::SetUp();
    JNI_iOS_SDK& l = link();
    Pauses::shared();
    if (l.linkState() != lintel::gateway::kLinkUp) {
      ASSERT_TRUE(stage.relay().resumeListening());
      ASSERT_EQ(l.connectRemoteZllByUserName("alice", "secret"), 1);
    }
    hub->start();
    // The application delegate's reconnect: counted, and finished when the test says.
    hub->neighbours().reconnectGateway = [this](std::function<void(int)> done) {
      ++reconnects;
      pendingReconnect = std::move(done);
    };
  }
  void TearDown() override {
    Pauses::shared().at(nullptr);
    Pauses::shared().hold(false);
    drainGlobalQueues();
    ModeItemView::destinations() = {};
    // A reconnect the test left running ends as a failed one, so that the process's hub does
    // not hand the next test a reconnect in progress.
    if (pendingReconnect) std::exchange(pendingReconnect, nullptr)(0);
    // A link left down ends here, its reconnects and a reader giving up included, and its
    // loss is told to this test's hub: nothing of it reaches the next test's link or hub.
    if (link().linkState() != lintel::gateway::kLinkUp) link().ReleaseResource();
    settle();
    hub->neighbours().reconnectGateway = nullptr;
    delete row;
    stage.relay().resumeListening();
    GatewayUiTest::TearDown();
  }
  static JNI_iOS_SDK& link() { return JNI_iOS_SDK::defaultJNI_iOS_SDK(); }

  // The relay goes away: connects are refused, the connection closes.
  void stopRelay() {
    stage.relay().stopListening();
    stage.relay().closeConnection();
  }
  ModeCell* fillRow(const std::vector<TileItem>& list) {
    if (!row) {
      row = new ModeCell;
      row->setParent(screen->view());
      row->setGeometry(0, 0, window->width(), 120);
      row->show();
      new device_test::TileRowFollowsWindow(row, window.get(),
                                            [this] { row->fillCellWithInfosArray(&shown, {0, 0}, 2, true, screen); });
    }
    shown = list;
    row->fillCellWithInfosArray(&shown, {0, 0}, 2, true, screen);
    settle();
    return row;
  }
  ModeItemView* tile(int i) { return row->itemArray().at(i); }
  QStringList toasts() const {
    QStringList out;
    for (auto* l : window->findChildren<QLabel*>("toastLabel")) out << l->text();
    return out;
  }
  // The commands of the screens run on the global queues; their undo comes on the main queue.
  void letCommandsRun() {
    drainGlobalQueues();
    settle();
  }

  ModeCell* row = nullptr;
  std::vector<TileItem> shown;
  int reconnects = 0;
  std::function<void(int)> pendingReconnect;
};

}  // namespace

TEST_F(LostLinkTest, RelayGoneForGoodIsShownAndATapReconnectsOnce) {
  auto lamp = makeDevice(0x0101, 0x0101, 1, "台灯", 0);
  auto plug = makeDevice(0x0009, 0x0102, 1, "插座", 1);
  hub->allTheDevicesArray() = {lamp, plug};
  fillRow(tileItems(std::vector<std::shared_ptr<DeviceInfo>>{lamp, plug}));
  ASSERT_EQ(tile(0)->deviceStatusView()->backgroundColor(), kGreen);
  const QString lampPicture = tile(0)->shownPicture();

  stopRelay();
  ASSERT_TRUE(loop.runUntil([&] { return hub->isLinkLost(); }, lintel::testing::kPatience));
  EXPECT_EQ(link().connectType(), lintel::gateway::kConnectNone);
  EXPECT_EQ(toasts(), QStringList{text("lostConnect")});
  for (int i : {0, 1}) EXPECT_EQ(tile(i)->deviceStatusView()->backgroundColor(), kGrey) << i;
  EXPECT_EQ(lamp->deviceStatus(), 0);
  EXPECT_EQ(plug->deviceStatus(), 0);
  screenshot(window.get(), "tiles_link_lost");

  // A tap sends nothing and changes nothing: it shows the loss and starts one reconnect.
  tap(tile(0)->butt(), QPoint(30, 30));
  letCommandsRun();
  EXPECT_EQ(lamp->deviceState(), 0);
  EXPECT_EQ(tile(0)->shownPicture(), lampPicture);
  EXPECT_EQ(reconnects, 1);
  EXPECT_TRUE(hub->isReconnectingGateway());
  EXPECT_EQ(toasts().count(text("lostConnect")), 2);
  // A second tap while it runs starts no second one.
  tap(tile(1)->butt(), QPoint(30, 30));
  letCommandsRun();
  EXPECT_EQ(plug->deviceState(), 1);
  EXPECT_EQ(reconnects, 1);

  // The reconnect succeeds: the hub loads as after a login and the gateway's answers bring
  // the devices back online.
  ASSERT_TRUE(stage.relay().resumeListening());
  ASSERT_EQ(link().connectRemoteZllByUserName("alice", "secret"), 1);
  const std::size_t framesBefore = stage.relay().frameCount();
  pendingReconnect(1);
  letCommandsRun();
  EXPECT_FALSE(hub->isLinkLost());
  EXPECT_FALSE(hub->isReconnectingGateway());
  ASSERT_TRUE(stage.relay().waitFor([&] {
    const auto frames = stage.relay().frames();
    for (std::size_t i = framesBefore; i < frames.size(); ++i)
      if (frames[i].type == 12 && !frames[i].payload.empty() && frames[i].payload[0] == 0x81) return true;
    return false;
  }));  // the device list request of the load
  // A state report brings a device back online; a row made afresh draws it so. (The tiles of
  // the hub's own tab, redrawn as the load's answers come, are EveryTileIsGreenAgain... below.)
  stage.reportValue(7, 0x0101, 1, 0);
  ASSERT_TRUE(loop.runUntil([&] { return lamp->deviceStatus() == 1; }, lintel::testing::kPatience));
  delete row;
  row = nullptr;
  fillRow(tileItems(std::vector<std::shared_ptr<DeviceInfo>>{lamp, plug}));
  EXPECT_EQ(tile(0)->deviceStatusView()->backgroundColor(), kGreen);
  EXPECT_EQ(tile(1)->deviceStatusView()->backgroundColor(), kGrey);  // no answer for it yet
}

// The hub on its device tab, as a user sees it: the relay goes away until every tile is grey and
// comes back; a tap on a tile, and then a restore of the window (the application delegate's
// reconnect, which tells the hub), reconnect the link. The hub loads its lists again and the
// gateway lists its devices (known ones, their zone types unchanged): every tile is drawn green
// again on the tab shown, without a state report, a rebuilt row or a switch of tabs.
TEST_F(LostLinkTest, EveryTileIsGreenAgainAfterAReconnectOnTheTabShown) {
  using device_tab_test::deviceRecord;
  using device_tab_test::operator+;
  lintel::platform::UserDefaults::standardUserDefaults().setObject(lintel::platform::Value("YES"),
                                                                   DeviceViewController::kPushRemindedKey);
  hub->initTabBarWithViewControllers();
  window->setRootViewController(new lintel::platform::NavigationController(hub));
  settle();
  hub->setSelectedIndex(2);
  settle();
  auto* tab = qobject_cast<DeviceViewController*>(hub->selectedViewController());
  ASSERT_NE(tab, nullptr);
  const std::vector<std::pair<std::uint16_t, std::uint16_t>> devices{{0x0101, 0x0301}, {0x0009, 0x0302}, {0x0102, 0x0303}};
  Bytes listed;
  for (const auto& [deviceId, shortAdr] : devices) {
    hub->iOSSDK_GetANewDevice(makeDevice(deviceId, shortAdr, 1, "Dev", 1));
    listed = listed + deviceRecord(shortAdr, 1, deviceId, "Dev", 1);
  }
  advance(1600);  // the hub's reload after the reports
  // The dot of each device's tile, as drawn in the window.
  const auto dots = [&] {
    std::vector<QColor> out;
    for (const auto& widget : hub->deviceModelViewArray()) {
      auto* tile = qobject_cast<ModeItemView*>(widget.data());
      if (!tile || !tile->theDeviceInfo() || !tile->isVisible()) continue;
      QWidget* dot = tile->deviceStatusView();
      out.push_back(dot->grab().toImage().pixelColor(dot->width() / 2, dot->height() / 2));
    }
    return out;
  };
  const auto all = [&](const QColor& colour) {
    const auto shown = dots();
    return shown.size() == devices.size() &&
           std::all_of(shown.begin(), shown.end(), [&](const QColor& c) { return c == colour; });
  };
  ASSERT_TRUE(all(kGreen)) << dots().size() << " tiles";
  // The gateway lists its devices when the hub asks.
  stage.relay().replyTo(0x81, listed);

  for (const bool byTap : {true, false}) {
    SCOPED_TRACE(byTap ? "a tap on a tile" : "the window restored");
    stopRelay();
    ASSERT_TRUE(loop.runUntil([&] { return hub->isLinkLost(); }, lintel::testing::kPatience));
    settle();
    EXPECT_TRUE(all(kGrey));
    ASSERT_TRUE(stage.relay().resumeListening());
    if (byTap) {
      auto* tile = qobject_cast<ModeItemView*>(hub->deviceModelViewArray().front().data());
      ASSERT_NE(tile, nullptr);
      tap(tile->butt(), QPoint(30, 30));
      ASSERT_EQ(reconnects, 1);
      ASSERT_EQ(link().connectRemoteZllByUserName("alice", "secret"), 1);
      std::exchange(pendingReconnect, nullptr)(1);
    } else {
      ASSERT_EQ(link().connectRemoteZllByUserName("alice", "secret"), 1);
      hub->gatewayReconnected();
    }
    EXPECT_FALSE(hub->isLinkLost());
    ASSERT_TRUE(loop.runUntil([&] { return all(kGreen); }, lintel::testing::kPatience));
    EXPECT_EQ(hub->selectedViewController(), tab);
  }
  screenshot(window.get(), "tiles_back_after_reconnect");
}

TEST_F(LostLinkTest, AFailedReconnectLetsTheNextTapTryAgain) {
  auto lamp = makeDevice(0x0101, 0x0101, 1, "台灯", 0);
  hub->allTheDevicesArray() = {lamp};
  fillRow(tileItems(std::vector<std::shared_ptr<DeviceInfo>>{lamp}));
  stopRelay();
  ASSERT_TRUE(loop.runUntil([&] { return hub->isLinkLost(); }, lintel::testing::kPatience));
  tap(tile(0)->butt(), QPoint(30, 30));
  ASSERT_EQ(reconnects, 1);
  pendingReconnect(-1);
  settle();
  EXPECT_TRUE(hub->isLinkLost());
  EXPECT_FALSE(hub->isReconnectingGateway());
  tap(tile(0)->butt(), QPoint(30, 30));
  EXPECT_EQ(reconnects, 2);
}

TEST_F(LostLinkTest, RelayBackFiveSecondsLaterIsUsedWithoutTheUser) {
  auto lamp = makeDevice(0x0101, 0x0101, 1, "台灯", 0);
  hub->allTheDevicesArray() = {lamp};
  fillRow(tileItems(std::vector<std::shared_ptr<DeviceInfo>>{lamp}));
  const std::size_t logins = stage.relay().logins().size();
  bool back = false;
  Pauses::shared().at([this, &back](std::chrono::milliseconds now) {
    if (now < 5000ms || back) return;
    back = true;
    stage.relay().resumeListening();
  });
  stopRelay();
  ASSERT_TRUE(stage.relay().waitFor([&] { return stage.relay().logins().size() == logins + 1; }));
  ASSERT_TRUE(loop.runUntil([&] { return link().linkState() == lintel::gateway::kLinkUp; }, lintel::testing::kPatience));
  stage.mark();
  tap(tile(0)->butt(), QPoint(30, 30));
  const auto cmds = sent(1);
  EXPECT_EQ(cmds[0], (Bytes{0x82, 0x0D, 0x02, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0x01}));
  EXPECT_EQ(lamp->deviceState(), 1);
  EXPECT_FALSE(hub->isLinkLost());
  EXPECT_EQ(reconnects, 0);
  EXPECT_FALSE(toasts().contains(text("lostConnect")));
}

// While the link is down and still reconnecting, the screens' changes are refused by the link
// (-1): each control and the model go back to what they were and the toast shows.
TEST_F(LostLinkTest, ChangesThatWereNotSentAreUndone) {
  Pauses::shared().hold(true);  // the link stays down in its reconnect pause
  auto sw = makeDevice(0x0000, 0x0201, 1, "开关", 0);
  auto light = makeDevice(0x0102, 0x0202, 0x0B, "客厅灯", 0);
  light->setDeviceLevel(64);
  hub->allTheDevicesArray() = {sw, light};
  fillRow(tileItems(std::vector<std::shared_ptr<DeviceInfo>>{sw}));
  const QString switchPicture = tile(0)->shownPicture();
  stopRelay();
  ASSERT_TRUE(loop.runUntil([&] { return link().linkState() != lintel::gateway::kLinkUp; }, lintel::testing::kPatience));

  // The tile toggle.
  tap(tile(0)->butt(), QPoint(30, 30));
  letCommandsRun();
  EXPECT_EQ(sw->deviceState(), 0);
  EXPECT_EQ(tile(0)->shownPicture(), switchPicture);
  EXPECT_EQ(toasts().count(text("lostConnect")), 1);

  // The device row's switch.
  auto* equip = new EquipListCell("row");
  equip->setParent(screen->view());
  equip->setGeometry(0, 130, screen->view()->width(), EquipListCell::kRowHeight);
  new FollowsTheWidthOf(equip, screen->view(),
                        [=, this] { equip->fillCellWithDeciceInfo(sw, {0, 0}, screen, false, false); });
  equip->show();
  equip->fillCellWithDeciceInfo(sw, {0, 0}, screen, false, false);
  settle();
  tap(equip->switchCtl());
  letCommandsRun();
  EXPECT_EQ(sw->deviceState(), 0);
  EXPECT_FALSE(equip->switchCtl()->isOn());
  EXPECT_EQ(toasts().count(text("lostConnect")), 2);

  // The control screen's switch and its level bar.
  auto* control = new SingleDeviceColorPicker;
  control->setCurrentDeviceInfo(light);
  nav->pushViewController(control, false);
  settle();
  control->levelSlider()->setValue(0.25);
  tap(control->onOffSwitch());
  letCommandsRun();
  EXPECT_EQ(light->deviceState(), 0);
  EXPECT_FALSE(control->onOffSwitch()->isOn());
  EXPECT_EQ(control->stateLabel()->text(), text("deviceStateOff").replace("%@", QString::fromStdString(light->deviceName().value_or(""))));
  LYUnitSlider* level = control->levelSlider();
  QTest::mousePress(level, Qt::LeftButton, Qt::NoModifier, QPoint(level->width() / 4, 20));
  QTest::mouseRelease(level, Qt::LeftButton, Qt::NoModifier, QPoint(level->width() * 3 / 4, 20));
  EXPECT_NE(level->value(), 0.25);
  letCommandsRun();
  EXPECT_DOUBLE_EQ(level->value(), 0.25);
  EXPECT_EQ(light->deviceLevel(), 64);
  EXPECT_EQ(toasts().count(text("lostConnect")), 4);
  EXPECT_FALSE(hub->isLinkLost());  // the link is still trying by itself
  EXPECT_EQ(reconnects, 0);
  screenshot(window.get(), "control_not_sent");
}

// The control screen's switch tapped while the link is down: the model goes back and the
// knob, whose slide the tap started, ends where the switch says, as drawn.
TEST_F(LostLinkTest, AnUndoneSwitchShowsTheDevicesStateAfterItsSlide) {
  Pauses::shared().hold(true);  // the link stays down in its reconnect pause
  stopRelay();
  ASSERT_TRUE(loop.runUntil([&] { return link().linkState() != lintel::gateway::kLinkUp; }, lintel::testing::kPatience));
  // Where the knob is drawn: the white knob on the right half and the tint on the left is on.
  const auto drawnOn = [](Switch* s) {
    const QImage picture = s->grab().toImage();
    const int y = picture.height() / 2;
    const QColor left = picture.pixelColor(picture.width() / 5, y), right = picture.pixelColor(picture.width() * 4 / 5, y);
    const auto white = [](QColor c) { return c.red() > 245 && c.green() > 245 && c.blue() > 245; };
    EXPECT_NE(white(left), white(right)) << "no knob at either end";
    return white(right);
  };
  for (std::uint8_t state : {1, 0}) {
    SCOPED_TRACE(int(state));
    auto light = makeDevice(0x0101, 0x0203, 0x0B, "Lamp", state);
    hub->allTheDevicesArray() = {light};
    auto* control = new SingleDeviceColorPicker;
    control->setCurrentDeviceInfo(light);
    nav->pushViewController(control, false);
    settle();
    Switch* sw = control->onOffSwitch();
    ASSERT_EQ(drawnOn(sw), state == 1);
    const int toastsBefore = int(toasts().count(text("lostConnect")));
    tap(sw);
    letCommandsRun();
    EXPECT_EQ(toasts().count(text("lostConnect")), toastsBefore + 1);
    EXPECT_EQ(light->deviceState(), state);
    EXPECT_EQ(sw->isOn(), state == 1);
    advance(300);  // past the tap's 0.2 s slide
    EXPECT_EQ(drawnOn(sw), state == 1);
    EXPECT_EQ(sw->isOn(), state == 1);
    if (state == 1) screenshot(window.get(), "control_switch_not_sent");
    nav->popViewControllerAnimated(false);
    settle();
  }
}
