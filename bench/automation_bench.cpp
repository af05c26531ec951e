// The scene editor opened on a scene: its device lists (reloadTheDatas) and its
// first table fill, as the editor does them when it is shown, for 50 devices
// with a scene of 5 members and for 500 devices with a scene of 50, in one run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Automation/SceneEditViewController.h"
#include "app/ZqDefaultViewController.h"
#include "platform/log.h"
#include "platform/manual_loop.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

namespace {

std::shared_ptr<DeviceInfo> makeDevice(int i) {
  auto d = std::make_shared<DeviceInfo>();
  d->setShortAdr(static_cast<std::uint16_t>(0x1000 + i));
  d->setEndPoint(1);
  d->setUId(deviceUid(d->shortAdr(), 1));
  // Mostly kinds a scene holds, some sensors and locks that it leaves out.
  static const std::uint16_t ids[] = {0x0101, 0x0102, 0x0009, 0x0202, 0x0000, 0x0110, 0x0402, 0x000A};
  d->setDeviceId(ids[i % 8]);
  d->setDeviceName("device " + std::to_string(i));
  d->setDeviceStatus(1);
  return d;
}

void BM_SceneEditorOpens(benchmark::State& state) {
  const int devices = static_cast<int>(state.range(0));
  const int members = static_cast<int>(state.range(1));
  lintel::platform::setLogSink([](lintel::platform::LogLevel, const std::string&, const std::string&) {});
  lintel::platform::ManualLoop loop;
  loop.install();
  auto* hub = DetailTabBarViewController::defaultDetailTabBarViewController();
  hub->model().clear();
  for (int i = 0; i < devices; ++i) hub->allTheDevicesArray().push_back(makeDevice(i));
  auto scene = std::make_shared<SenceInfo>();
  scene->setSenceID(5);
  scene->setSenceName(std::string("Evening"));
  for (int m = 0; m < members; ++m) {
    auto data = std::make_shared<SenceData>();
    const auto& d = hub->allTheDevicesArray()[static_cast<std::size_t>(m * devices / members)];
    data->setSenceDataByUID(d->uId(), d->deviceId(), 1, 0x7F, 0, 0, 0, 0);
    scene->senceDatas().push_back(data);
  }
  lintel::platform::Window window;
  window.resize(375, 667);
  auto* root = new ZqDefaultViewController;
  auto* nav = new lintel::platform::NavigationController(root);
  window.setRootViewController(nav);
  window.makeKeyAndVisible();
  loop.runUntilIdle();

  if (state.range(2) == 1) {
    // The lists and the table refilled on a shown editor, as on each appearance.
    auto* editor = new SceneEditViewController(scene, false);
    nav->pushViewController(editor, false);
    loop.runUntilIdle();
    for (auto _ : state) {
      editor->reloadTheDatas();
      benchmark::DoNotOptimize(editor->sceneDatasDeviceArray().size());
    }
  } else {
    for (auto _ : state) {
      auto* editor = new SceneEditViewController(scene, false);
      nav->pushViewController(editor, false);  // loads the view: lists and first fill
      benchmark::DoNotOptimize(editor->canEditDeviceArray().size());
      state.PauseTiming();
      nav->popViewControllerAnimated(false);
      loop.runUntilIdle();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      state.ResumeTiming();
    }
  }
  state.counters["listed"] = static_cast<double>(devices * 6 / 8);
  hub->model().clear();
  lintel::platform::setLogSink(nullptr);
}
// Third argument 0: a new editor pushed (view, lists, first fill); 1: the lists
// and table refilled on a shown editor.
BENCHMARK(BM_SceneEditorOpens)
    ->Args({50, 5, 0})
    ->Args({500, 50, 0})
    ->Args({50, 5, 1})
    ->Args({500, 50, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
