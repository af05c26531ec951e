// The cost of gateway command operations on a link marked up with a send pipe (no threads):
// the payload build, the link checks and one 502-byte record into the pipe, with the
// allocations per call.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "gateway/GatewayModels.h"
#include "gateway/JNI_iOS_SDK.h"
#include "gateway/link_test_access.h"
#include "platform/manual_loop.h"

// Counts every allocation of the process.
static std::atomic<long> g_allocations{0};
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kDrainEvery = 60;  // calls; the pipe holds about 130 records
constexpr std::uint32_t kUid = 0x000B1234;

void drain(int fd) {
  static std::uint8_t sink[64 * 1024];
  while (::read(fd, sink, sizeof sink) > 0) {
  }
}

// Runs `call` against an up LAN link and reports allocations per call and calls not queued.
template <typename Call>
void runCommand(benchmark::State& state, Call call) {
  lintel::platform::ManualLoop loop;
  JNI_iOS_SDK link(JNI_iOS_SDK::Config{}, loop);
  const int readFd = JNI_iOS_SDKTestAccess::connectWithoutThreads(link, lintel::gateway::kConnectLan);
  if (readFd < 0) return state.SkipWithError("no pipe");
  int n = 0;
  long refused = 0;
  long allocations = 0;
  for (auto _ : state) {
    const long before = g_allocations.load(std::memory_order_relaxed);
    refused += call(link) <= 0;
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    if (++n == kDrainEvery) {
      state.PauseTiming();
      drain(readFd);
      n = 0;
      state.ResumeTiming();
    }
  }
  state.counters["allocs_per_call"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["refused"] = static_cast<double>(refused);
}

void BM_DeviceLevel(benchmark::State& state) {
  runCommand(state, [](JNI_iOS_SDK& l) { return l.setDeviceLevelByDeviceUID(kUid, 200, 10); });
}
BENCHMARK(BM_DeviceLevel);

void BM_RenameDevice(benchmark::State& state) {
  const JNI_iOS_SDK::Text name = std::string(30, 'n');
  runCommand(state, [&](JNI_iOS_SDK& l) { return l.ChangeDeviceNameByShortAddr(0x1234, 11, name); });
}
BENCHMARK(BM_RenameDevice);

void BM_DefenceAreaWithEightTasks(benchmark::State& state) {
  lintel::platform::Array tasks;
  for (int i = 0; i < 8; ++i)
    tasks.emplace_back(lintel::platform::Dictionary{{"taskid", lintel::platform::Value(i)}, {"enable", lintel::platform::Value(true)}});
  const JNI_iOS_SDK::Text name = std::string("front door");
  runCommand(state, [&](JNI_iOS_SDK& l) { return l.addDefenseAreaNamed(name, true, 8, tasks); });
}
BENCHMARK(BM_DefenceAreaWithEightTasks);

void BM_DeviceTask(benchmark::State& state) {
  const TaskDeviceAction action(kUid, 0x0402, 1, 100, 2, 200, 7, std::string("door opens"), false);
  runCommand(state, [&](JNI_iOS_SDK& l) { return l.addDeviceTaskByTaskDeviceAction(action); });
}
BENCHMARK(BM_DeviceTask);

// Two records per call.
void BM_InfraredCodeOf112Bytes(benchmark::State& state) {
  DeviceInfo transponder;
  transponder.setUId(kUid);
  const std::vector<std::uint8_t> code(112, 0x5A);
  runCommand(state, [&](JNI_iOS_SDK& l) { return l.IRTransmitWithInfo(transponder, code, 112); });
}
BENCHMARK(BM_InfraredCodeOf112Bytes);

}  // namespace
