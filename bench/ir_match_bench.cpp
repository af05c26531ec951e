// Code-set matching on the main thread, at a tap:
// - one step of the television matching screen by brand: the next candidate's code set taken
//   from those the screen read when it opened, its test frame built and handed to the infrared
//   commands' queue (the link is not up, so nothing leaves the process);
// - opening the set-top box brand choice: the brand list read and sorted for display (letters,
//   then pinyin), the tables built.
// Each with the sample library (argument 0) and with generated lists of a real library's size
// (argument 1): 11 056 television code sets of 60 bytes, 879 set-top box brands.
//
// And "next" as the user presses it: the television matching screen opened by brand and shown
// in the window, its "nextGroup" key pressed and released through the window (hit testing
// finds the key) at 2 764, 11 056 and 44 224 code sets in the list (a quarter of, the same as
// and four times a real library); the time of opening the screen is given beside it
// ("open_ms"). The reference of the same run: reading the television code-set list once at
// each size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>

#include "MainInterface/DetailViewControllers/IR/Data/IRGetDataInfo.h"
#include "MainInterface/DetailViewControllers/IR/Match/IRMatchRemoteViewController.h"
#include "MainInterface/DetailViewControllers/IR/Match/IRMatchTrademarkViewController.h"
#include "platform/log.h"
#include "platform/manual_loop.h"
#include "platform/plist_file.h"
#include "platform/queues.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "support/temp_dir.h"

namespace pf = lintel::platform;

namespace {

// The sample library again, or lists of a real library's size over it.
void useLibrary(bool realSize) {
  IRGetDataInfo& library = IRGetDataInfo::defaultObject();
  library.cleanUp();
  if (!realSize) return;
  std::mt19937 random(7);
  pf::Array sets;
  for (int i = 0; i < 11056; ++i) {
    pf::Data cmd(60);
    for (auto& b : cmd) b = static_cast<std::uint8_t>(random());
    sets.push_back(pf::Value(pf::Dictionary{{"cmd", pf::Value(std::move(cmd))}}));
  }
  pf::writePlistFile(library.pathOfSource("BasicTelevision"), pf::Value(std::move(sets)));
  pf::Array tvBrands;
  for (int b = 0; b < 809; ++b) {
    pf::Array data{pf::Value(20)};
    for (int k = 0; k < 20; ++k) data.push_back(pf::Value(int(random() % 11056)));
    tvBrands.push_back(pf::Value(pf::Dictionary{{"en", pf::Value("Brand " + std::to_string(b))},
                                                {"ch", pf::Value("品牌" + std::to_string(b))},
                                                {"data", pf::Value(std::move(data))}}));
  }
  pf::writePlistFile(library.pathOfSource("SMLTelevision"), pf::Value(std::move(tvBrands)));
  // Set-top box brands: two-character Chinese names of the common range, some Latin ones.
  pf::Array boxBrands;
  std::uniform_int_distribution<int> han(0x4E00, 0x9FA5);
  for (int b = 0; b < 879; ++b) {
    std::u16string name;
    if (b % 10 == 0) {
      name = u"Box";
    } else {
      name.push_back(char16_t(han(random)));
      name.push_back(char16_t(han(random)));
    }
    QString ch = QString::fromStdU16String(name);
    if (b % 10 == 0) ch += QString::number(b);
    pf::Array data{pf::Value(3), pf::Value(b), pf::Value(b + 1), pf::Value(b + 2)};
    boxBrands.push_back(pf::Value(pf::Dictionary{{"en", pf::Value("Box " + std::to_string(b))},
                                                 {"ch", pf::Value(ch.toStdString())},
                                                 {"data", pf::Value(std::move(data))}}));
  }
  pf::writePlistFile(library.pathOfSource("SMLSetTopBox"), pf::Value(std::move(boxBrands)));
}

std::shared_ptr<DeviceInfo> transponder() {
  auto d = std::make_shared<DeviceInfo>();
  d->setShortAdr(0x1234);
  d->setEndPoint(1);
  d->setUId(0x00011234);
  return d;
}

void BM_MatchStep(benchmark::State& state) {
  pf::ManualLoop loop;
  loop.install();
  useLibrary(state.range(0) == 1);
  auto room = std::make_shared<IRSceneInfo>();
  auto device = transponder();
  const auto brands = IRGetDataInfo::defaultObject().getSmartLibTelevision();
  if (!brands || brands->empty()) {
    state.SkipWithError("no television brands");
    return;
  }
  auto* screen = new IRMatchTelViewController(IRMatchByBrand{}, *brands, 0, room, device);
  for (auto _ : state) {
    screen->nextBtnClick();
    benchmark::DoNotOptimize(screen->currentCMDArray().data());
  }
  delete screen;
  pf::drainGlobalQueues();
  loop.runUntilIdle();
}
BENCHMARK(BM_MatchStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OpenSetTopBoxBrands(benchmark::State& state) {
  pf::ManualLoop loop;
  loop.install();
  useLibrary(state.range(0) == 1);
  auto room = std::make_shared<IRSceneInfo>();
  auto device = transponder();
  std::size_t brands = 0;
  for (auto _ : state) {
    auto* screen = new IRMatchTrademarkViewController(kIRDeviceSetTopBox, room, device);
    screen->view()->resize(320, 504);
    brands = screen->theTrademarkArray().size();
    delete screen;
  }
  state.counters["brands"] = double(brands);
  loop.runUntilIdle();
}
BENCHMARK(BM_OpenSetTopBoxBrands)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A television code-set list of `count` sets of 60 bytes in place of the sample's, and one brand
// whose 20 candidates lie across it.
pf::Array useTelevisionList(int count) {
  IRGetDataInfo& library = IRGetDataInfo::defaultObject();
  library.cleanUp();
  std::mt19937 random(11);
  pf::Array sets;
  sets.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i) {
    pf::Data cmd(60);
    for (auto& b : cmd) b = static_cast<std::uint8_t>(random());
    sets.push_back(pf::Value(pf::Dictionary{{"cmd", pf::Value(std::move(cmd))}}));
  }
  pf::writePlistFile(library.pathOfSource("BasicTelevision"), pf::Value(std::move(sets)));
  pf::Array data{pf::Value(20)};
  for (int k = 0; k < 20; ++k) data.push_back(pf::Value(int(random() % unsigned(count))));
  return pf::Array{pf::Value(pf::Dictionary{{"en", pf::Value("Brand")},
                                            {"ch", pf::Value("品牌")},
                                            {"data", pf::Value(std::move(data))}})};
}

void BM_NextThroughTheWindow(benchmark::State& state) {
  pf::ManualLoop loop;
  loop.install();
  const pf::Array brands = useTelevisionList(int(state.range(0)));
  auto room = std::make_shared<IRSceneInfo>();
  auto device = transponder();
  auto window = std::make_unique<pf::Window>();
  window->resize(320, 568);
  window->makeKeyAndVisible();
  loop.runUntilIdle();

  const auto opening = std::chrono::steady_clock::now();
  auto* screen = new IRMatchTelViewController(IRMatchByBrand{}, brands, 0, room, device);
  window->setRootViewController(new pf::NavigationController(screen));
  loop.runUntilIdle();
  const std::chrono::duration<double, std::milli> opened = std::chrono::steady_clock::now() - opening;

  QWidget* next = screen->nextBtn();
  QWindow* handle = window->windowHandle();
  if (!next || !next->isVisible() || !handle) {
    state.SkipWithError("the next key is not on screen");
    return;
  }
  const QPoint at = next->mapTo(window.get(), next->rect().center());
  const auto before = screen->theCurrentMatchIndex();
  std::int64_t presses = 0;
  for (auto _ : state) {
    QTest::mousePress(handle, Qt::LeftButton, {}, at);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
    benchmark::DoNotOptimize(screen->currentCMDArray().data());
    ++presses;
  }
  // Every press stepped once (20 candidates, wrapping).
  if (screen->theCurrentMatchIndex() != (before - 1 + presses) % 20 + 1)
    state.SkipWithError("a press did not step once");
  state.counters["open_ms"] = opened.count();
  window.reset();
  pf::drainGlobalQueues();
  loop.runUntilIdle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_NextThroughTheWindow)->Arg(2764)->Arg(11056)->Arg(44224)->Unit(benchmark::kMillisecond);

// The reference: the television code-set list read once.
void BM_ReadTelevisionList(benchmark::State& state) {
  useTelevisionList(int(state.range(0)));
  for (auto _ : state) {
    auto list = IRGetDataInfo::defaultObject().getBasicTelevision();
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_ReadTelevisionList)->Arg(2764)->Arg(11056)->Arg(44224)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  lintel::testing::TempDir home;
  ::setenv("LINTEL_HOME", home.path().c_str(), 1);
  pf::setLogThreshold(pf::LogLevel::Warning);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
