// A tap on a device tile to the 15-byte state command arriving at the fake gateway: the tile's
// action on the main thread, the serial command queue, the link's pipe and writer thread, the
// cloud relay fake on loopback. Reported per tap (manual time) with the median and the 99th
// percentile as counters.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Device/ModeCell.h"
#include "fakes/fake_gateway_peers.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/manual_loop.h"
#include "support/temp_dir.h"

using Clock = std::chrono::steady_clock;

static void BM_TileTapToGatewayFrame(benchmark::State& state) {
  lintel::platform::ManualLoop loop;
  loop.install();
  static auto* relay = new lintel::fakes::FakeCloudRelay;  // lives with the process's link
  static const bool connected = [] {
    JNI_iOS_SDK& link = JNI_iOS_SDK::presetServerHost("127.0.0.1", relay->port());
    return link.connectRemoteZllByUserName("alice", "secret") == 1;
  }();
  if (!connected) {
    state.SkipWithError("no link to the fake relay");
    return;
  }
  auto* hub = DetailTabBarViewController::defaultDetailTabBarViewController();
  auto lamp = std::make_shared<DeviceInfo>();
  lamp->setDeviceId(0x0002);
  lamp->setShortAdr(0x1234);
  lamp->setEndPoint(1);
  lamp->setUId(deviceUid(0x1234, 1));
  lamp->setDeviceName(std::string("bench"));
  hub->allTheDevicesArray().push_back(lamp);
  std::vector<TileItem> list = tileItems(hub->allTheDevicesArray());
  ModeCell row;
  row.fillCellWithInfosArray(&list, {0, 0}, 2, true, nullptr);
  ModeItemView* tile = row.itemArray().at(0);

  std::vector<double> ms;
  for (auto _ : state) {
    const std::size_t before = relay->frameCount();
    const Clock::time_point t0 = Clock::now();
    tile->touchUpInside();
    if (!relay->waitForFrames(before + 1, std::chrono::milliseconds(2000))) {
      state.SkipWithError("a command did not arrive");
      break;
    }
    const double elapsed = std::chrono::duration<double>(relay->frames().back().at - t0).count();
    state.SetIterationTime(elapsed);
    ms.push_back(elapsed * 1000);
    loop.runUntilIdle();
  }
  if (!ms.empty()) {
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  }
  hub->allTheDevicesArray().clear();
  hub->deviceModelViewArray().clear();
}
BENCHMARK(BM_TileTapToGatewayFrame)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  lintel::testing::TempDir home;
  ::setenv("LINTEL_HOME", home.path().c_str(), 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
