// What a household's reports cost the window: the main thread's time for one state report
// (a device switched on or off) with the real device tab selected and shown in a 375 x 667
// window, from the report's arrival to the tab showing it (the report's handling, the work it
// posts to the main queue, and the layout and painting of what changed). The device reported
// is always one whose tile the user sees, taken in turn among the tiles on screen, with 50,
// 500 and 2,000 devices listed: what the user waits for, whatever the household's size. A
// mixed stream (device, state and sensor reports) over the same tab is measured too.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Device/DeviceViewController.h"
#include "MainInterface/DetailViewControllers/Device/ModeItemView.h"
#include "platform/log.h"
#include "platform/manual_loop.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"

namespace {

std::shared_ptr<DeviceInfo> makeDevice(int i) {
  auto d = std::make_shared<DeviceInfo>();
  d->setShortAdr(static_cast<std::uint16_t>(0x1000 + i));
  d->setEndPoint(1);
  d->setUId(deviceUid(d->shortAdr(), 1));
  static const std::uint16_t ids[] = {0x0101, 0x0402, 0x0009, 0x0202, 0x0000, 0x0100};
  d->setDeviceId(ids[i % 6]);
  d->setDeviceName("device " + std::to_string(i));
  d->setDeviceStatus(1);
  return d;
}

// The process's hub with its real tabs in a phone-sized window, the device tab selected and
// shown; populate() lists `count` devices on it.
struct Household {
  lintel::platform::ManualLoop loop;
  std::unique_ptr<lintel::platform::Window> window;
  DetailTabBarViewController* hub = nullptr;
  int devices = 0;

  Household() {
    lintel::platform::setLogSink([](lintel::platform::LogLevel, const std::string&, const std::string&) {});
    loop.install();
    lintel::platform::UserDefaults::standardUserDefaults().setObject(lintel::platform::Value("YES"),
                                                                     DeviceViewController::kPushRemindedKey);
    hub = DetailTabBarViewController::defaultDetailTabBarViewController();
    hub->initTabBarWithViewControllers();
    window = std::make_unique<lintel::platform::Window>();
    window->resize(375, 667);
    window->setRootViewController(hub);
    window->makeKeyAndVisible();
    hub->setSelectedIndex(2);
    QApplication::processEvents();  // the window's layout: the table gets its size
    loop.runUntilIdle();
    loop.advance(lintel::platform::Millis(2000));  // the tab's opening refresh
    loop.runUntilIdle();
  }
  static Household*& instance() {
    static Household* home = nullptr;
    return home;
  }
  static Household& shared() {
    if (instance() == nullptr) instance() = new Household;
    return *instance();
  }
  // The window and the tab's widgets go while the application still stands (the hub itself,
  // a child of the application, goes with it).
  static void release() {
    delete instance();
    instance() = nullptr;
  }
  // Lists `count` devices as the gateway's answer would, and shows them.
  void populate(int count) {
    hub->clearData();
    devices = count;
    for (int i = 0; i < devices; ++i) hub->iOSSDK_GetANewDevice(makeDevice(i));
    loop.advance(lintel::platform::Millis(2000));
    loop.runUntilIdle();
    settle();
  }
  // What the application's event loop does between reports: the posted events, and the
  // widgets given up with deleteLater (the tiles a reload replaced), which processEvents()
  // outside an event loop leaves. Left in the window, every earlier listing's hidden tiles
  // would weigh on each later report.
  static void settle() {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

// The uids of the devices whose tiles the window shows now (wholly or in part), in the order
// the tab made them.
std::vector<std::uint32_t> uidsOnScreen(Household& home) {
  std::vector<std::uint32_t> uids;
  for (const auto& tile : home.hub->deviceModelViewArray()) {
    auto* item = qobject_cast<ModeItemView*>(tile.data());
    if (!item || !item->theDeviceInfo() || !item->isVisible() || item->visibleRegion().isEmpty()) continue;
    const QRect shown(item->mapTo(home.window.get(), QPoint(0, 0)), item->size());
    if (!shown.intersects(home.window->rect())) continue;
    uids.push_back(item->theDeviceInfo()->uId());
  }
  return uids;
}

// Main-thread time of one state report that switches a device whose tile is on screen.
void BM_StateReportOnTheDeviceTab(benchmark::State& state) {
  Household& home = Household::shared();
  home.populate(static_cast<int>(state.range(0)));
  const std::vector<std::uint32_t> shown = uidsOnScreen(home);
  if (shown.empty()) {
    state.SkipWithError("no device tile on screen");
    return;
  }
  std::map<std::uint32_t, std::uint8_t> states;
  size_t next = 0;
  for (auto _ : state) {
    const std::uint32_t uid = shown[next++ % shown.size()];
    std::uint8_t& now = states[uid];
    now ^= 1;
    const auto begin = std::chrono::steady_clock::now();
    home.hub->iOSSDK_GetDeviceState(now, uid);
    home.loop.runUntilIdle();
    Household::settle();  // layout and painting of what changed
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
  }
  state.counters["tiles_on_screen"] = static_cast<double>(shown.size());
  state.counters["tiles_made"] = static_cast<double>(home.hub->deviceModelViewArray().size());
}
BENCHMARK(BM_StateReportOnTheDeviceTab)
    ->ArgName("devices")
    ->Arg(50)
    ->Arg(500)
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A mixed stream of 1000 reports (known devices reported again, state and sensor reports)
// over 200 devices on the shown device tab, with the coalesced reloads they lead to.
void BM_MixedReportsOnTheDeviceTab(benchmark::State& state) {
  constexpr int kDevices = 200;
  Household& home = Household::shared();
  home.populate(kDevices);
  std::mt19937 rng(7);
  const lintel::platform::Dictionary sensorValue{{"number", 215}};
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    for (int n = 0; n < 1000; ++n) {
      const int i = static_cast<int>(rng() % kDevices);
      const std::uint32_t uid = deviceUid(static_cast<std::uint16_t>(0x1000 + i), 1);
      switch (n % 3) {
        case 0: home.hub->iOSSDK_GetANewDevice(makeDevice(i)); break;
        case 1: home.hub->iOSSDK_GetDeviceState(static_cast<std::uint8_t>(rng() & 1), uid); break;
        default: home.hub->iOSSDK_GetTheSensorUpdatedDataByUid(uid, sensorValue, 0x0402, 0x0000); break;
      }
    }
    home.loop.advance(lintel::platform::Millis(1500));
    home.loop.runUntilIdle();
    Household::settle();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_MixedReportsOnTheDeviceTab)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Household::release();
  return 0;
}
