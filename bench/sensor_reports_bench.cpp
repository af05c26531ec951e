// Sensor reports decoded per second by the hub on the main thread: zone status (contact
// switches), temperature and humidity (0x0301 sensors), spread over 200 sensors, each with
// five alarm-flagged linkage tasks (Arg 5) or none (Arg 0), in one run. The notices go to a
// counting neighbour; the selected tab is a placeholder, so no tab reload runs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <vector>

#include "MainInterface/DetailTabBarViewController.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/log.h"
#include "platform/manual_loop.h"

namespace {

constexpr int kSensors = 200;

std::shared_ptr<DeviceInfo> makeSensor(int i, int tasks) {
  auto d = std::make_shared<DeviceInfo>();
  d->setShortAdr(static_cast<std::uint16_t>(0x2000 + i));
  d->setEndPoint(1);
  d->setUId(deviceUid(d->shortAdr(), 1));
  const bool zone = i % 2 == 0;
  d->setDeviceId(zone ? 0x0402 : 0x0301);
  d->setZoneType(zone ? 21 : 0);
  d->setDeviceName("sensor " + std::to_string(i));
  d->setDeviceStatus(1);
  for (int t = 0; t < tasks; ++t) {
    // Zone tasks on either state; temperature and humidity tasks on thresholds around the readings.
    auto task = zone ? std::make_shared<TaskDeviceAction>(d->uId(), 0x0402, 2, t % 2, 0, 0, 1, std::string("z"), true)
                     : std::make_shared<TaskDeviceAction>(d->uId(), 0x0301, 1 + t % 3, 2000 + 100 * t, 1 + (t + 1) % 3,
                                                          40 + t, 1, std::string("t"), true);
    d->sensorLinkedTaskArray().push_back(task);
  }
  return d;
}

void BM_SensorReports(benchmark::State& state) {
  lintel::platform::setLogSink([](lintel::platform::LogLevel, const std::string&, const std::string&) {});
  lintel::platform::ManualLoop loop;
  loop.install();
  JNI_iOS_SDK link(JNI_iOS_SDK::Config{}, loop);
  auto* hub = new DetailTabBarViewController(link);
  hub->initTabBarWithViewControllers();
  hub->setSelectedIndex(2);
  std::int64_t notices = 0;
  hub->neighbours().addLocalNotification = [&notices](const QString&, unsigned, const std::shared_ptr<DeviceInfo>&) {
    ++notices;
  };
  for (int i = 0; i < kSensors; ++i) hub->iOSSDK_GetANewDevice(makeSensor(i, static_cast<int>(state.range(0))));
  loop.runUntilIdle();

  std::int64_t handled = 0;
  int n = 0;
  for (auto _ : state) {
    for (int k = 0; k < 1000; ++k, ++n) {
      const int i = n % kSensors;
      const std::uint32_t uid = deviceUid(static_cast<std::uint16_t>(0x2000 + i), 1);
      if (i % 2 == 0) {
        hub->iOSSDK_GetTheSensorUpdatedDataByUid(uid, {{"number", (n / kSensors) % 2}}, 0x0500, 0x0080);
      } else if ((n / kSensors) % 2 == 0) {
        hub->iOSSDK_GetTheSensorUpdatedDataByUid(uid, {{"number", 1900 + n % 500}}, 0x0402, 0x0000);
      } else {
        hub->iOSSDK_GetTheSensorUpdatedDataByUid(uid, {{"number", 35 + n % 15}}, 0x0402, 0x0011);
      }
    }
    handled += 1000;
    state.PauseTiming();
    loop.runUntilIdle();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(handled);
  state.counters["notices_per_report"] = handled ? static_cast<double>(notices) / static_cast<double>(handled) : 0;
  delete hub;
  lintel::platform::setLogSink(nullptr);
}
BENCHMARK(BM_SensorReports)->Arg(0)->Arg(5)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
