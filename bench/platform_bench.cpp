// Cost of posting a task to the main queue and running it.
#include <benchmark/benchmark.h>

#include "platform/manual_loop.h"

#ifdef LINTEL_BENCH_QT
#include <QCoreApplication>

#include "platform/qt/qt_main_queue.h"
#endif

using namespace lintel::platform;

// Each iteration posts one counting task and lets the loop run before posting the next, so posting
// and running are timed together, not a growing backlog.
static void BM_ManualLoopPostAndRun(benchmark::State& state) {
  ManualLoop loop;
  long n = 0;
  for (auto _ : state) {
    loop.post([&n] { ++n; });
    loop.runUntilIdle();
  }
  benchmark::DoNotOptimize(n);
}
BENCHMARK(BM_ManualLoopPostAndRun);

#ifdef LINTEL_BENCH_QT
static void BM_QtMainQueuePostAndRun(benchmark::State& state) {
  // QCoreApplication keeps references to argc and argv, so they are declared before it and outlive
  // it.
  int argc = 1;
  char name[] = "bench";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  QtMainQueue queue;
  long n = 0;
  for (auto _ : state) {
    queue.post([&n] { ++n; });
    QCoreApplication::processEvents();
  }
  benchmark::DoNotOptimize(n);
}
BENCHMARK(BM_QtMainQueuePostAndRun);
#endif
