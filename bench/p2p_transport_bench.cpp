// The peer-to-peer UDP transport: two transports punch through to each other on loopback,
// then batches of RTP packets go from one to the other (send path, socket reader, output)
// and single packets make a round trip through both.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "viewer/transports/p2p_transport.h"
#include "viewer/utils/log.h"

namespace {

void quiet(int, const char*, size_t, void*) {}

struct Side {
  pin_t sink_pin{};  // first: the transport's output
  stun_t* stun = nullptr;
  std::atomic<int> ok{0};
  std::atomic<int> received{0};
  Side* echo_to = nullptr;  // sends every packet back through that side
};

ref_pool_t g_pool;

avpacket_t* make_packet(int payload) {
  auto* p = static_cast<avpacket_t*>(ref_pool_alloc(&g_pool, 1));
  if (!p) return nullptr;
  int len = 12 + payload;
  p->buf[0] = '$';
  p->buf[1] = 0;
  p->buf[2] = static_cast<uint8_t>(len >> 8);
  p->buf[3] = static_cast<uint8_t>(len);
  memset(p->buf + 4, 0, static_cast<size_t>(len));
  p->buf[4] = 0x80;
  p->buf[5] = 98;
  p->offset = 4;
  p->len = len;
  p->kind = AVPACKET_KIND_VIDEO;
  return p;
}

int sink(pin_t* pin, avpacket_t* packet) {
  auto* side = reinterpret_cast<Side*>(pin);
  int len = packet->len;
  ref_pool_free(packet);
  if (side->echo_to) {
    avpacket_t* back = make_packet(len - 12);
    if (back) transport_client_send(stun_pin(side->echo_to->stun), back);
  }
  side->received.fetch_add(1);
  return 0;
}

template <typename Pred>
bool wait_for(Pred done, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

// Both sides created, punched and selected; false when the punch did not complete.
bool connect_pair(Side& a, Side& b) {
  log_set_sink(quiet, nullptr);
  if (timer_heap_init() != 0 || async_socket_ioqueue_init() != 0) return false;
  if (ref_pool_create(&g_pool, static_cast<int>(AVPACKET_SIZE(1500)), 256) != 0) return false;
  if (stun_create(&a.stun, ICE_ROLE_CONTROLLING) != 0 || stun_create(&b.stun, ICE_ROLE_CONTROLLED) != 0) return false;
  for (Side* s : {&a, &b}) {
    s->stun->user_data = s;
    s->stun->on_p2p_ok = [](stun_t* st, const char*, int, const char*, int) {
      static_cast<Side*>(st->user_data)->ok = 1;
    };
    s->sink_pin.write = sink;
    stun_set_output(stun_pin(s->stun), &s->sink_pin);
  }
  int pa = stun_local_port(a.stun), pb = stun_local_port(b.stun);
  punch_hole(a.stun, "127.0.0.1", pb, "127.0.0.1", pb);
  punch_hole(b.stun, "127.0.0.1", pa, "127.0.0.1", pa);
  return wait_for([&] { return a.ok.load() && b.ok.load(); });
}

void disconnect_pair(Side& a, Side& b) {
  stun_destroy(a.stun);
  stun_destroy(b.stun);
  ref_pool_destroy(&g_pool);
  async_socket_ioqueue_fini();
  timer_heap_fini();
  log_set_sink(nullptr, nullptr);
}

// A video-sized batch from one side to the other.
void BM_P2PSendBatch(benchmark::State& state) {
  const int payload = static_cast<int>(state.range(0));
  const int batch = 64;
  Side a, b;
  if (!connect_pair(a, b)) {
    state.SkipWithError("punching did not complete");
    disconnect_pair(a, b);
    return;
  }
  for (auto _ : state) {
    int target = b.received.load() + batch;
    for (int i = 0; i < batch; ++i) {
      avpacket_t* p = nullptr;
      wait_for([&] { return (p = make_packet(payload)) != nullptr; });
      transport_client_send(stun_pin(a.stun), p);
    }
    if (!wait_for([&] { return b.received.load() >= target; })) {
      state.SkipWithError("packets lost on loopback");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * batch);
  state.SetBytesProcessed(state.iterations() * batch * payload);
  disconnect_pair(a, b);
}
BENCHMARK(BM_P2PSendBatch)->Arg(160)->Arg(1200)->UseRealTime();

// One packet there and back (B echoes it through its own transport).
void BM_P2PRoundTrip(benchmark::State& state) {
  Side a, b;
  b.echo_to = &b;
  if (!connect_pair(a, b)) {
    state.SkipWithError("punching did not complete");
    disconnect_pair(a, b);
    return;
  }
  for (auto _ : state) {
    int target = a.received.load() + 1;
    transport_client_send(stun_pin(a.stun), make_packet(160));
    if (!wait_for([&] { return a.received.load() >= target; })) {
      state.SkipWithError("packet lost on loopback");
      break;
    }
  }
  b.echo_to = nullptr;
  disconnect_pair(a, b);
}
BENCHMARK(BM_P2PRoundTrip)->UseRealTime();

}  // namespace
