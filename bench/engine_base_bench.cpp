// The media engine's base: STUN binding request encoding and response decoding, timer heap
// insert and pop at 10,000 timers, and packet pool get/release against malloc/free.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "viewer/stun/stun.h"
#include "viewer/utils/avpacket.h"
#include "viewer/utils/log.h"
#include "viewer/utils/ref_pool.h"
#include "viewer/utils/timer.h"

namespace {

// Each benchmark here times one base operation of the engine on fixed input, so that runs can be
// compared. The timer benchmark drives its heap from a clock variable that it sets itself, and so
// never waits for real time. The pool benchmarks have malloc twins of the same block size and the
// same number in flight, which makes their per-item figures directly comparable. Those that use
// the timer heap or the pool silence the log first and put the default sink back at the end.
void quiet(int, const char*, size_t, void*) {}

// The RFC 5769 IPv4 binding response (SOFTWARE, XOR-MAPPED-ADDRESS, MESSAGE-INTEGRITY,
// FINGERPRINT).
const unsigned char kResponse[] = {
    0x01, 0x01, 0x00, 0x3c, 0x21, 0x12, 0xa4, 0x42, 0xb7, 0xe7, 0xa7, 0x01, 0xbc, 0x34, 0xd6, 0x86,
    0xfa, 0x87, 0xdf, 0xae, 0x80, 0x22, 0x00, 0x0b, 0x74, 0x65, 0x73, 0x74, 0x20, 0x76, 0x65, 0x63,
    0x74, 0x6f, 0x72, 0x20, 0x00, 0x20, 0x00, 0x08, 0x00, 0x01, 0xa1, 0x47, 0xe1, 0x12, 0xa6, 0x43,
    0x00, 0x08, 0x00, 0x14, 0x2b, 0x91, 0xf5, 0x99, 0xfd, 0x9e, 0x90, 0xc3, 0x8c, 0x74, 0x89, 0xf9,
    0x2a, 0xf9, 0xba, 0x53, 0xf0, 0x6b, 0xe7, 0xd7, 0x80, 0x28, 0x00, 0x04, 0xc0, 0x7d, 0x4c, 0x96};

void BM_StunEncodeBindingRequest(benchmark::State& state) {
  char buf[1500];
  for (auto _ : state) {
    StunMessage msg;
    stun_init_message(&msg, STUN_METHOD_BINDING, nullptr, 3);
    unsigned int n = stunEncodeMessage(&msg, buf, sizeof buf, nullptr);
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StunEncodeBindingRequest);

void BM_StunDecodeBindingResponse(benchmark::State& state) {
  StunMessage msg;
  for (auto _ : state) {
    bool_t ok = stun_parse_message(reinterpret_cast<const char*>(kResponse), sizeof kResponse, &msg);
    benchmark::DoNotOptimize(ok);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StunDecodeBindingResponse);

// Virtual time, so that the whole heap falls due at once.
int64_t g_now_ms = 0;
// Splits the millisecond count into whole seconds and a remainder: 61000 becomes 61 s and 0 ms.
void bench_clock(void*, time_val_t* out) {
  out->sec = g_now_ms / 1000;
  out->msec = g_now_ms % 1000;
}

void BM_TimerHeapInsertAndPop(benchmark::State& state) {
  log_set_sink(quiet, nullptr);
  const int n = static_cast<int>(state.range(0));
  timer_clock_t clock{bench_clock, nullptr};
  timer_heap_t* heap = nullptr;
  timer_heap_create(1000, &clock, 0, &heap);
  // The heap is handed the addresses of these elements, so the vector gets its full size here and
  // must not grow while timers are scheduled.
  std::vector<timer_entry_t> entries(static_cast<size_t>(n));
  std::vector<time_val_t> delays(static_cast<size_t>(n));
  // A fixed seed gives the same delays, and so the same heap shapes, on every run.
  std::mt19937 rng(1);
  // Delays run from 0 to 59.999 s, all below the 61 s to which the clock jumps later.
  for (auto& d : delays) d = {static_cast<int64_t>(rng() % 60), static_cast<int64_t>(rng() % 1000)};
  for (auto& e : entries) timer_entry_init(&e, 1, nullptr, nullptr);
  for (auto _ : state) {
    // The clock must go back to 0 before scheduling. Left at 61 s, a 30 s delay would fall due at
    // 91 s, and the poll loop below would never reach n.
    g_now_ms = 0;
    for (int i = 0; i < n; ++i) timer_heap_schedule(heap, &entries[static_cast<size_t>(i)], &delays[static_cast<size_t>(i)]);
    g_now_ms = 61000;
    time_val_t next;
    // One poll may run fewer than n timers, so the counts are summed until all have run.
    int ran = 0;
    while (ran < n) ran += timer_heap_poll(heap, &next);
  }
  state.SetItemsProcessed(state.iterations() * n);  // one insert and one pop per item
  timer_heap_destroy(heap);
  log_set_sink(nullptr, nullptr);
}
BENCHMARK(BM_TimerHeapInsertAndPop)->Arg(10000);

constexpr int kPacketSize = static_cast<int>(AVPACKET_SIZE(1500));

void BM_RefPoolGetRelease(benchmark::State& state) {
  log_set_sink(quiet, nullptr);
  ref_pool_t pool;
  ref_pool_create(&pool, kPacketSize, 400);
  for (auto _ : state) {
    void* p = ref_pool_alloc(&pool, 1);
    benchmark::DoNotOptimize(p);
    ref_pool_free(p);
  }
  state.SetItemsProcessed(state.iterations());
  ref_pool_destroy(&pool);
  log_set_sink(nullptr, nullptr);
}
BENCHMARK(BM_RefPoolGetRelease);

void BM_MallocFreeSameSize(benchmark::State& state) {
  for (auto _ : state) {
    void* p = malloc(kPacketSize);
    // Keeps the compiler from removing the malloc and free pair as unused.
    benchmark::DoNotOptimize(p);
    free(p);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MallocFreeSameSize);

// Closer to the media path: 64 packets in flight, released in arrival order.
void BM_RefPoolGetReleaseInFlight64(benchmark::State& state) {
  log_set_sink(quiet, nullptr);
  ref_pool_t pool;
  ref_pool_create(&pool, kPacketSize, 400);
  void* held[64];
  for (auto _ : state) {
    for (auto& p : held) p = ref_pool_alloc(&pool, 1);
    for (auto& p : held) ref_pool_free(p);
  }
  // Counts packets, not rounds, so the rate compares with the one-packet benchmarks.
  state.SetItemsProcessed(state.iterations() * 64);
  ref_pool_destroy(&pool);
  log_set_sink(nullptr, nullptr);
}
BENCHMARK(BM_RefPoolGetReleaseInFlight64);

void BM_MallocFreeInFlight64(benchmark::State& state) {
  void* held[64];
  for (auto _ : state) {
    for (auto& p : held) {
      p = malloc(kPacketSize);
      benchmark::DoNotOptimize(p);
    }
    for (auto& p : held) free(p);
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_MallocFreeInFlight64);

}  // namespace
