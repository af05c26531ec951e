// The media engine's RTP path with 1,400-byte H.264 payloads: packets built and muxed to a
// transport that takes them at once (through the FIFO and the send thread), packets demuxed
// to a play stream that takes them at once, and packets received by the TCP TURN peer from
// the fake TURN server over loopback (framing, reader and demuxer).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "fakes/FakeTurnServer.h"
#include "viewer/demuxer/rtp_demuxer.h"
#include "viewer/muxer/rtp_muxer.h"
#include "viewer/net/async_socket.h"
#include "viewer/rtp/rtp.h"
#include "viewer/transports/tcpturn_peer.h"
#include "viewer/utils/log.h"
#include "viewer/utils/ref_pool.h"
#include "viewer/utils/timer.h"

namespace {

constexpr int kPayload = 1400;

void quiet(int, const char*, size_t, void*) {}

// A pin that takes every packet and counts it.
struct CountingPin {
  pin_t base{};
  std::atomic<int64_t> taken{0};
  explicit CountingPin(int type) {
    base.type = type;
    base.write = [](pin_t* self, avpacket_t* p) {
      reinterpret_cast<CountingPin*>(self)->taken.fetch_add(1, std::memory_order_relaxed);
      ref_pool_free(p);
      return 0;
    };
  }
};

// Builds and writes packets into the muxer; a pool of 128 packets bounds what is in flight,
// so the writer never reaches the queue's back-off.
void BM_MuxVideo1400(benchmark::State& state) {
  log_set_sink(quiet, nullptr);
  timer_heap_init();
  ref_pool_t pool{};
  ref_pool_create(&pool, (int)AVPACKET_SIZE(1500), 128);
  pin_t* muxer = nullptr;
  rtp_muxer_create(&muxer, PAYLOAD_TYPE_GSM, PAYLOAD_TYPE_H264, 0);
  CountingPin transport(PIN_TYPE_NONE);
  muxer->set_output(muxer, &transport.base);
  muxer->start(muxer);
  rtp_session_t session;
  Osrtp_session_init(&session, PAYLOAD_TYPE_H264, 0x1234);
  uint8_t payload[kPayload];
  memset(payload, 0x42, sizeof payload);
  int64_t written = 0;
  for (auto _ : state) {
    avpacket_t* p;
    while (!(p = static_cast<avpacket_t*>(ref_pool_alloc(&pool, 1)))) std::this_thread::yield();
    memcpy(p->buf + RTP_PAYLOAD_OFFSET, payload, kPayload);
    rtp_packet_finish(&session, p, AVPACKET_KIND_VIDEO, PAYLOAD_TYPE_H264, 0, kPayload);
    muxer->write(muxer, p);
    ++written;
  }
  while (transport.taken.load() < written) std::this_thread::yield();
  state.SetItemsProcessed(written);
  state.SetBytesProcessed(written * kPayload);
  rtp_muxer_stop(muxer);
  rtp_muxer_destroy(muxer);
  ref_pool_destroy(&pool);
  timer_heap_fini();
  log_set_sink(nullptr, nullptr);
}
BENCHMARK(BM_MuxVideo1400)->UseRealTime();

void BM_DemuxVideo1400(benchmark::State& state) {
  log_set_sink(quiet, nullptr);
  ref_pool_t pool{};
  ref_pool_create(&pool, (int)AVPACKET_SIZE(1500), 4);
  pin_t* demuxer = nullptr;
  rtp_demuxer_create(&demuxer, PAYLOAD_TYPE_GSM, PAYLOAD_TYPE_H264);
  CountingPin video(PIN_TYPE_VIDEO_PLAY_STREAM);
  demuxer->set_output(demuxer, &video.base);
  rtp_session_t session;
  Osrtp_session_init(&session, PAYLOAD_TYPE_H264, 0x1234);
  uint8_t rtp[RTP_HEADER_SIZE + kPayload];
  memset(rtp, 0x42, sizeof rtp);
  for (auto _ : state) {
    auto* p = static_cast<avpacket_t*>(ref_pool_alloc(&pool, 1));
    const uint8_t* header = nullptr;
    int header_len = 0;
    rtp_encode_rtp(&session, PAYLOAD_TYPE_H264, 0, (int)sizeof rtp, 0, &header, &header_len);
    memcpy(rtp, header, (size_t)header_len);
    memcpy(p->buf, rtp, sizeof rtp);  // as the transports deliver it: RTP at offset 0
    p->offset = 0;
    p->len = (int)sizeof rtp;
    demuxer->write(demuxer, p);
  }
  state.SetItemsProcessed(video.taken.load());
  state.SetBytesProcessed(video.taken.load() * kPayload);
  demuxer->destroy(demuxer);
  ref_pool_destroy(&pool);
  log_set_sink(nullptr, nullptr);
}
BENCHMARK(BM_DemuxVideo1400);

// Frames of 1,412 bytes (RTP header and payload) sent by the fake TURN server in batches of
// 64 and read by the TURN peer on the I/O thread into the demuxer.
void BM_TurnPeerReceiveVideo1400(benchmark::State& state) {
  log_set_sink(quiet, nullptr);
  timer_heap_init();
  async_socket_ioqueue_init();
  lintel::fakes::FakeTurnServer server;
  server.start();
  pin_t* demuxer = nullptr;
  rtp_demuxer_create(&demuxer, PAYLOAD_TYPE_GSM, PAYLOAD_TYPE_H264);
  CountingPin video(PIN_TYPE_VIDEO_PLAY_STREAM);
  demuxer->set_output(demuxer, &video.base);
  std::atomic<bool> ready{false};
  turnpeer_callback_t cb = {[](pin_t*, void* u) { static_cast<std::atomic<bool>*>(u)->store(true); },
                            [](pin_t*, int, void*) {}, &ready};
  pin_t* peer = nullptr;
  tcpturn_peer_create(&peer, &cb, server.host(), server.port());
  peer->set_output(peer, demuxer);
  tcpturn_peer_launch(peer);
  while (!ready.load()) std::this_thread::yield();

  std::string rtp(RTP_HEADER_SIZE + kPayload, '\x42');
  rtp[0] = '\x80';
  rtp[1] = 98;
  std::string batch;
  for (int i = 0; i < 64; ++i) batch += lintel::fakes::FakeFrameServer::frame(rtp);
  int64_t sent = 0;
  for (auto _ : state) {
    server.sendRaw(0, batch);
    sent += 64;
  }
  while (video.taken.load() < sent) std::this_thread::yield();
  state.SetItemsProcessed(sent);
  state.SetBytesProcessed(sent * kPayload);
  tcpturn_peer_destroy(peer);
  server.stop();
  demuxer->destroy(demuxer);
  async_socket_ioqueue_fini();
  timer_heap_fini();
  log_set_sink(nullptr, nullptr);
}
BENCHMARK(BM_TurnPeerReceiveVideo1400)->UseRealTime();

}  // namespace
