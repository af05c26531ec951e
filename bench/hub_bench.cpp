// Reports handled per second by the hub on the main thread, for a mixed stream of device
// reports (known devices reported again), state reports and sensor attribute reports over
// 200 known devices. The selected tab is a placeholder, so no tab reload runs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <random>
#include <vector>

#include "MainInterface/DetailTabBarViewController.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/log.h"
#include "platform/manual_loop.h"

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

void BM_MixedReports(benchmark::State& state) {
  lintel::platform::setLogSink([](lintel::platform::LogLevel, const std::string&, const std::string&) {});
  lintel::platform::ManualLoop loop;
  loop.install();
  JNI_iOS_SDK link(JNI_iOS_SDK::Config{}, loop);
  auto* hub = new DetailTabBarViewController(link);
  hub->initTabBarWithViewControllers();
  hub->setSelectedIndex(2);
  constexpr int kDevices = 200;
  for (int i = 0; i < kDevices; ++i) hub->iOSSDK_GetANewDevice(makeDevice(i));
  loop.runUntilIdle();

  std::mt19937 rng(7);
  const lintel::platform::Dictionary sensorValue{{"number", 215}};
  std::int64_t handled = 0;
  for (auto _ : state) {
    for (int n = 0; n < 1000; ++n) {
      const int i = static_cast<int>(rng() % kDevices);
      const std::uint32_t uid = deviceUid(static_cast<std::uint16_t>(0x1000 + i), 1);
      switch (n % 3) {
        case 0: hub->iOSSDK_GetANewDevice(makeDevice(i)); break;
        case 1: hub->iOSSDK_GetDeviceState(static_cast<std::uint8_t>(rng() & 1), uid); break;
        default: hub->iOSSDK_GetTheSensorUpdatedDataByUid(uid, sensorValue, 0x0402, 0x0000); break;
      }
    }
    handled += 1000;
    state.PauseTiming();
    loop.runUntilIdle();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(handled);
  delete hub;
  lintel::platform::setLogSink(nullptr);
}
BENCHMARK(BM_MixedReports)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
