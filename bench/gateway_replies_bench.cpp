// Records parsed per second for a realistic mix of gateway replies (device records, state
// records, attribute reports), on the reader thread's path up to the main-queue post, and the
// allocations per record.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "gateway/reply_delivery.h"

using namespace lintel::gateway;
using Op = JNIOperatingDelegate::Operation;
using Ops = JNIOperatingDelegate::Operations;
using Bytes = std::vector<std::uint8_t>;

namespace {
std::atomic<long> gAllocations{0};
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// A main queue that keeps what is posted until the benchmark lets it go (outside the timing).
class HoldingQueue : public lintel::platform::MainQueue {
 public:
  void post(lintel::platform::Task task) override { tasks.push_back(std::move(task)); }
  lintel::platform::TaskId postAfter(lintel::platform::Millis, lintel::platform::Task task) override {
    post(std::move(task));
    return 0;
  }
  bool cancel(lintel::platform::TaskId) override { return false; }
  lintel::platform::TimePoint now() const override { return {}; }
  bool isMainThread() const override { return true; }
  std::vector<lintel::platform::Task> tasks;
};

class HubLikeDelegate : public JNIOperatingDelegate {
 public:
  explicit HubLikeDelegate(Ops ops) : ops_(ops) {}
  bool implements(Operation op) const override { return ops_.contains(op); }

 private:
  Ops ops_;
};

struct BenchLink {
  std::weak_ptr<JNIOperatingDelegate> delegate() const { return delegate_; }
  lintel::platform::MainQueue& mainQueue() const { return queue; }
  void sceneReplyArrived() {}
  void setBFlashRET(int) {}
  std::uint8_t languageType() const { return 0; }

  std::weak_ptr<JNIOperatingDelegate> delegate_;
  mutable HoldingQueue queue;
};

Bytes record(std::uint8_t code, const Bytes& data) {
  Bytes r{code, static_cast<std::uint8_t>(data.size())};
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

// One read's worth of records: per 10 records 1 device, 5 states, 4 attribute reports.
Bytes readOfMixedRecords(int* records) {
  const Bytes device = record(1, Bytes{0x34, 0x12, 0x02, 0x04, 0x01, 0x02, 0x04, 0x01, 6, 'S', 'e', 'n', 's', 'o', 'r',
                                      1, 1, 2, 3, 4, 5, 6, 7, 8, 4, 'A', 'B', '1', '2', 0x15, 0, 0, 0, 1, 0, 0, 0});
  const Bytes state = record(7, Bytes{0x34, 0x12, 0x02, 0x01, 0x00});
  const Bytes temperature = record(0x70, Bytes{0x34, 0x12, 0x02, 0x02, 0x04, 1, 0x00, 0x00, 0x29, 0x3C, 0x0A});
  const Bytes humidity = record(0x70, Bytes{0x34, 0x12, 0x03, 0x05, 0x04, 2, 0x00, 0x00, 0x21, 0x10, 0x17, 0x01,
                                            0x00, 0x21, 0x00, 0x00});
  const Bytes* cycle[] = {&device, &state, &temperature, &state, &humidity,
                          &state, &temperature, &state, &humidity, &state};
  Bytes read;
  int n = 0;
  for (int i = 0;; ++i) {
    const Bytes& r = *cycle[i % 10];
    if (read.size() + r.size() > 4096) break;
    read.insert(read.end(), r.begin(), r.end());
    ++n;
  }
  *records = n;
  return read;
}

void runMix(benchmark::State& state, Ops ops) {
  BenchLink link;
  auto delegate = std::make_shared<HubLikeDelegate>(ops);
  link.delegate_ = delegate;
  int records = 0;
  const Bytes read = readOfMixedRecords(&records);
  link.queue.tasks.reserve(static_cast<std::size_t>(records) * 2);
  long allocations = 0;
  for (auto _ : state) {
    const long before = gAllocations.load(std::memory_order_relaxed);
    benchmark::DoNotOptimize(dispatchReplies(link, read.data(), read.size()));
    allocations += gAllocations.load(std::memory_order_relaxed) - before;
    state.PauseTiming();
    link.queue.tasks.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * records);
  state.counters["allocs/record"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations() * records));
}

// The hub takes devices, states and sensor reports: everything is built and posted.
void BM_MixedRepliesToHub(benchmark::State& state) {
  runMix(state, Ops{Op::GetANewDevice, Op::GetDeviceState, Op::GetTheSensorUpdatedDataByUid});
}
BENCHMARK(BM_MixedRepliesToHub);

// A delegate that takes none of them: parsed and dropped, nothing built.
void BM_MixedRepliesNotTaken(benchmark::State& state) { runMix(state, Ops{Op::GatewayInfo}); }
BENCHMARK(BM_MixedRepliesNotTaken);

}  // namespace
