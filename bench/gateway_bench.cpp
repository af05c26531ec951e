// What a tap on a tile waits for on the gateway link: one command from the call to its bytes
// leaving the link's socket (seen arriving at a fake LAN gateway on loopback), and the call
// itself on the caller's thread (frame build and one 502-byte record into the send pipe),
// each printed beside the floor measured in the same run: a bare 502-byte write to a pipe.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>
#include <cstdlib>
#include <new>

#include "fakes/fake_gateway_peers.h"
#include "gateway/JNI_iOS_SDK.h"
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

// Puts a link in the connected state with a send pipe but without threads, so that the
// benchmark drains the pipe itself.
struct JNI_iOS_SDKTestAccess {
  static int connectWithoutThreads(JNI_iOS_SDK& link, int connectType) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    {
      std::unique_lock lock(link.pipeMutex_);
      link.pipeRead_ = fds[0];
      link.pipeWrite_.store(fds[1]);
    }
    link.setSnidBySerial("0123abcd");
    link.connectType_.store(connectType);
    link.linkState_.store(lintel::gateway::kLinkUp);
    return fds[0];
  }
  static void disconnect(JNI_iOS_SDK& link) {
    link.connectType_.store(lintel::gateway::kConnectNone);
    link.linkState_.store(lintel::gateway::kLinkIdle);
    link.closePipe();
  }
};

namespace {

constexpr int kDrainEvery = 64;  // records; the pipe holds about 130
const std::uint8_t kDeviceState[] = {0x82, 0x0D, 0x02, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x01, 0x01};

void drain(int fd) {
  static std::uint8_t sink[kDrainEvery * 502];
  while (::read(fd, sink, sizeof sink) == static_cast<ssize_t>(sizeof sink)) {
  }
}

void BM_BarePipeWrite502(benchmark::State& state) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return state.SkipWithError("no pipe");
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  std::uint8_t record[502] = {};
  int n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(::write(fds[1], record, sizeof record));
    if (++n == kDrainEvery) {
      state.PauseTiming();
      drain(fds[0]);
      n = 0;
      state.ResumeTiming();
    }
  }
  ::close(fds[0]);
  ::close(fds[1]);
}
BENCHMARK(BM_BarePipeWrite502);

void BM_CommandCall(benchmark::State& state) {
  lintel::platform::ManualLoop loop;
  JNI_iOS_SDK link(JNI_iOS_SDK::Config{}, loop);
  const int readFd = JNI_iOS_SDKTestAccess::connectWithoutThreads(link, static_cast<int>(state.range(0)));
  ::fcntl(readFd, F_SETFL, O_NONBLOCK);
  int n = 0;
  long failures = 0;
  const long allocationsBefore = g_allocations.load();
  for (auto _ : state) {
    failures += link.queueCommand(kDeviceState, sizeof kDeviceState, lintel::gateway::kPipeCommand) != 1;
    if (++n == kDrainEvery) {
      state.PauseTiming();
      drain(readFd);
      n = 0;
      state.ResumeTiming();
    }
  }
  state.counters["allocs_per_call"] =
      benchmark::Counter(static_cast<double>(g_allocations.load() - allocationsBefore), benchmark::Counter::kAvgIterations);
  state.counters["not_queued"] = static_cast<double>(failures);
  JNI_iOS_SDKTestAccess::disconnect(link);
}
BENCHMARK(BM_CommandCall)->Arg(lintel::gateway::kConnectLan)->Arg(lintel::gateway::kConnectCloud);

// One command at a time from the call to its record at the fake gateway: the pipe, the link's
// writer thread and the socket; the allocations of the whole process on the way.
void BM_CommandToGatewaySocket(benchmark::State& state) {
  lintel::platform::ManualLoop loop;
  lintel::fakes::FakeLanGateway gateway;
  gateway.setRecording(false);
  JNI_iOS_SDK::Config config;
  config.lanPort = gateway.port();
  JNI_iOS_SDK link(config, loop);
  if (link.connectLANZllByIp("127.0.0.1", "0123abcd") != 1) return state.SkipWithError("no link");
  gateway.waitForConnections(1);
  long allocations = 0;
  std::size_t sent = gateway.frameCount();
  for (auto _ : state) {
    const long before = g_allocations.load();
    const auto begin = std::chrono::steady_clock::now();
    link.queueCommand(kDeviceState, sizeof kDeviceState, lintel::gateway::kPipeCommand);
    ++sent;
    while (gateway.frameCount() < sent) {
    }
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    allocations += g_allocations.load() - before;
  }
  state.counters["allocs_per_command"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CommandToGatewaySocket)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Prints each command benchmark's time as a multiple of the bare pipe write of the same run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) times_.emplace_back(r.benchmark_name(), r.GetAdjustedRealTime() * multiplier(r.time_unit));
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    double floor = 0;
    for (const auto& [name, t] : times_)
      if (name == "BM_BarePipeWrite502") floor = t;
    if (floor <= 0) return;
    for (const auto& [name, t] : times_)
      if (name != "BM_BarePipeWrite502") printf("%s: %.2f x a bare 502-byte pipe write (%.0f ns)\n", name.c_str(), t / floor, floor);
  }

 private:
  static double multiplier(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kSecond: return 1e9;
      case benchmark::kMillisecond: return 1e6;
      case benchmark::kMicrosecond: return 1e3;
      default: return 1;
    }
  }
  std::vector<std::pair<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
