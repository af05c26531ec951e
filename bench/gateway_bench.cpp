// The cost of one command call on the gateway link (frame build and one 502-byte record into
// the send pipe) against the floor of a bare 502-byte write to a pipe, and the allocations on
// the way from a command to the gateway's socket.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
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

// Commands through the pipe, the writer thread and the socket to a fake gateway that only
// counts: the allocations of the whole process while the records travel.
void BM_CommandToGatewaySocket(benchmark::State& state) {
  lintel::platform::ManualLoop loop;
  lintel::fakes::FakeLanGateway gateway;
  gateway.setRecording(false);
  JNI_iOS_SDK::Config config;
  config.lanPort = gateway.port();
  JNI_iOS_SDK link(config, loop);
  if (link.connectLANZllByIp("127.0.0.1", "0123abcd") != 1) return state.SkipWithError("no link");
  gateway.waitForConnections(1);
  constexpr int kBatch = 100;  // below the pipe's capacity
  long allocations = 0;
  std::size_t sent = 0;
  for (auto _ : state) {
    const long before = g_allocations.load();
    for (int i = 0; i < kBatch; ++i) link.queueCommand(kDeviceState, sizeof kDeviceState, lintel::gateway::kPipeCommand);
    sent += kBatch;
    while (gateway.frameCount() < sent) {
    }
    allocations += g_allocations.load() - before;
  }
  state.counters["allocs_per_record"] =
      benchmark::Counter(static_cast<double>(allocations) / kBatch, benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(static_cast<std::int64_t>(sent));
}
BENCHMARK(BM_CommandToGatewaySocket)->Unit(benchmark::kMicrosecond);

}  // namespace
