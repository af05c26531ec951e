// The lock record file as the hub uses it on the main thread: one record added per lock
// event (read the file, insert at the front, keep 1000, write it atomically), to a file of
// 10 and of 1000 records; and a page of fetched records merged into the file as the history
// screen and the cloud-record model do (read, merge, cap, write), at 100 to 3,000 fetched
// records against a file of as many: the time per record stays flat when the merge is linear;
// and the merge alone in memory at the same sizes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "MainInterface/DetailViewControllers/DoorLock/DoorLockTools.h"
#include "gateway/GatewayModels.h"

using lintel::platform::Array;
using lintel::platform::Dictionary;
using lintel::platform::Value;

namespace {

struct Home {
  Home() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "lintel-bench-XXXXXX").string();
    path = ::mkdtemp(tmpl.data());
    ::setenv("LINTEL_HOME", path.c_str(), 1);
  }
  ~Home() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};
Home& home() {
  static Home h;
  return h;
}

Array records(std::size_t n, std::int64_t newest) {
  Array a;
  for (std::size_t i = 0; i < n; ++i)
    a.push_back(Dictionary{{"userID", "7"},
                           {"operation", "按键开锁启用常开(双人模式)"},
                           {"time", std::to_string(newest - 10 * std::int64_t(i))},
                           {"type", "0"}});
  return a;
}

DeviceInfo lock() {
  home();
  DeviceInfo d;
  d.setUId(0x10005);
  return d;
}

void AddOneRecord(benchmark::State& state) {
  const DeviceInfo device = lock();
  auto& tools = DoorLockTools::defaultTools();
  const Array stored = records(std::size_t(state.range(0)), 1700000000);
  for (auto _ : state) {
    state.PauseTiming();
    tools.saveDoorLockHistoryArray(stored, device);
    state.ResumeTiming();
    tools.saveDoorLockOpenReportWithDevice(device, "7", "按键开锁", false);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AddOneRecord)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A file of n records 10 s apart and n fetched records over the same span: the odd ones the
// file holds already (same time and type), the even ones 5 s newer than a stored record, so
// that half of them are new and go between stored records.
Array fetchedOver(std::int64_t n) {
  Array fetched;
  for (std::int64_t i = 0; i < n; ++i)
    fetched.push_back(Dictionary{{"userID", "8"},
                                 {"operation", "刷卡开锁"},
                                 {"time", std::to_string(1700000000 + 20 - 10 * i - (i % 2 ? 0 : 5))},
                                 {"type", "0"}});
  return fetched;
}

void MergeFetchedRecords(benchmark::State& state) {
  const DeviceInfo device = lock();
  auto& tools = DoorLockTools::defaultTools();
  const std::int64_t n = state.range(0);
  const Array stored = records(std::size_t(n), 1700000000);
  const Array fetched = fetchedOver(n);
  for (auto _ : state) {
    state.PauseTiming();
    tools.saveDoorLockHistoryArray(stored, device);
    state.ResumeTiming();
    tools.saveDoorLockHistoryFromRemoteData(fetched, device);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["per_record"] =
      benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(MergeFetchedRecords)->Arg(100)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

// The merge alone, on the same lists in memory (the file's read and write left out).
void MergeInMemory(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const Array stored = records(std::size_t(n), 1700000000);
  const Array fetched = fetchedOver(n);
  for (auto _ : state) benchmark::DoNotOptimize(DoorLockTools::mergeFetchedRecords(stored, fetched));
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["per_record"] =
      benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(MergeInMemory)->Arg(100)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
