// The peer-to-peer UDP transport over loopback: gathering through coturn, the checks against
// scripted fake peers, retransmissions and time-outs in virtual time, and two transports that
// punch through to each other and carry RTP both ways.
#include "viewer/transports/p2p_transport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "support/engine_log.h"
#include "support/stun_probe.h"
#include "support/stun_server.h"
#include "support/virtual_clock.h"
#include "viewer/demuxer/rtp_demuxer.h"
#include "viewer/muxer/rtp_muxer.h"
#include "viewer/rtp/rtp.h"

using lintel::testing::EngineLogCapture;
using lintel::testing::have_program;
using lintel::testing::loopback;
using lintel::testing::StunServer;
using lintel::testing::waitForStunServer;
using lintel::testing::waitUntil;

namespace {

// Transmission times of one transaction and its time-out, in ms after the first.
const int64_t kSendTimes[] = {0, 500, 1100, 1800, 2600, 3500, 4500};
const int64_t kTimeoutAt = 6500;

// A scripted far end: a UDP socket on 127.0.0.1 that records what reaches it (with the
// virtual time of arrival) and sends what the test says.
class FakePeer {
 public:
  struct Datagram {
    std::vector<uint8_t> bytes;
    sockaddr_in from;
    int64_t at_ms;
    bool is_stun;
    StunMessage msg;
  };

  explicit FakePeer(lintel::testing::VirtualClock* clock) : clock_(clock) {
    async_socket_callback_t cb{};
    cb.read_cb = [](async_socket_t* s) { static_cast<FakePeer*>(s->user_data)->read(); };
    ok_ = async_socket_init(&sock_, AF_INET, ASYNC_SOCK_DGRAM, &cb, this) == 0;
    sockaddr_in any = loopback();
    ok_ = ok_ && async_socket_bind(&sock_, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0;
  }
  ~FakePeer() { async_socket_fini(&sock_); }

  bool ok() const { return ok_; }
  sockaddr_in address() {
    sockaddr_in a{};
    async_socket_getsockname(&sock_, &a);
    return a;
  }
  int port() { return ntohs(address().sin_port); }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_.size();
  }
  std::vector<Datagram> received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  bool waitCount(size_t n) { return waitUntil([&] { return count() >= n; }); }

  void sendBytes(const std::vector<uint8_t>& bytes, const sockaddr_in& to) {
    async_socket_sendto(&sock_, bytes.data(), static_cast<int>(bytes.size()), &to);
  }
  void sendStun(const StunMessage& msg, const sockaddr_in& to) {
    char out[1500];
    unsigned int len = stunEncodeMessage(&msg, out, sizeof out, nullptr);
    ASSERT_GT(len, 0u);
    async_socket_sendto(&sock_, out, static_cast<int>(len), &to);
  }
  void sendBindingRequest(const sockaddr_in& to, uint8_t first_id_byte) {
    StunMessage req;
    stun_init_message(&req, STUN_METHOD_BINDING, nullptr, first_id_byte);
    sendStun(req, to);
  }
  // A binding success response with the given transaction id.
  void sendSuccess(const uint8_t* tranId, const sockaddr_in& to) {
    StunMessage resp;
    stun_init_message(&resp, STUN_METHOD_BINDING, tranId, 0);
    resp.msgType = stun_message_type(STUN_METHOD_BINDING, STUN_CLASS_SUCCESS);
    resp.hasXorMappedAddress = true;
    resp.xorMappedAddress.family = 1;
    resp.xorMappedAddress.port = static_cast<uint16_t>(ntohs(to.sin_port) ^ (STUN_MAGIC_COOKIE >> 16));
    resp.xorMappedAddress.addr = ntohl(to.sin_addr.s_addr) ^ STUN_MAGIC_COOKIE;
    sendStun(resp, to);
  }

 private:
  void read() {
    uint8_t buf[2048];
    sockaddr_in from{};
    int n = async_socket_recvfrom(&sock_, buf, sizeof buf, &from);
    if (n <= 0) return;
    Datagram d{std::vector<uint8_t>(buf, buf + n), from, clock_->nowMs(), false, {}};
    d.is_stun = buf[0] < 64 && stun_parse_message(reinterpret_cast<char*>(buf), static_cast<unsigned>(n), &d.msg);
    std::lock_guard<std::mutex> lock(mutex_);
    received_.push_back(std::move(d));
  }

  lintel::testing::VirtualClock* clock_;
  async_socket_t sock_;
  bool ok_ = false;
  std::mutex mutex_;
  std::vector<Datagram> received_;
};

// What the transport's hooks and its media output reported.
struct Hooks {
  struct Gathered {
    std::string host_ip;
    int host_port;
    std::string srvflx_ip;
    int srvflx_port;
  };
  struct Ok {
    bool text_null;
    int port;
    std::string ip;  // "" when null
    int selected_port;
  };
  struct Error {
    int code;
    int64_t at_ms;
  };
  struct Media {
    std::vector<uint8_t> bytes;  // from the packet's offset
    sockaddr_in from;
    int pin_type;  // the recording pin's type: 0 raw from the transport, 8 video, 4 audio
    int64_t seq;
  };
  // A pin that records what is written into it.
  struct RecordingPin {
    pin_t base;
    Hooks* owner;
  };

  lintel::testing::VirtualClock* clock = nullptr;
  std::mutex mutex;
  std::vector<Gathered> gathered;
  std::vector<Ok> oks;
  std::vector<Error> errors;
  std::vector<Media> media;
  RecordingPin raw{{}, this}, video{{}, this}, audio{{}, this};

  Hooks() {
    for (RecordingPin* p : {&raw, &video, &audio}) p->base.write = &Hooks::record;
    video.base.type = PIN_TYPE_VIDEO_PLAY_STREAM;
    audio.base.type = PIN_TYPE_AUDIO_PLAY_STREAM;
  }
  Hooks(const Hooks&) = delete;

  void attach(stun_t* stun) {
    stun->user_data = this;
    stun->on_srvflx_gathered = [](stun_t* s, const char* hip, int hport, const char* sip, int sport) {
      auto* self = static_cast<Hooks*>(s->user_data);
      std::lock_guard<std::mutex> lock(self->mutex);
      self->gathered.push_back({hip, hport, sip, sport});
    };
    stun->on_p2p_ok = [](stun_t* s, const char* text, int port, const char* ip, int sport) {
      auto* self = static_cast<Hooks*>(s->user_data);
      std::lock_guard<std::mutex> lock(self->mutex);
      self->oks.push_back({text == nullptr, port, ip ? ip : "", sport});
    };
    stun->on_p2p_error = [](stun_t* s, int code) {
      auto* self = static_cast<Hooks*>(s->user_data);
      std::lock_guard<std::mutex> lock(self->mutex);
      self->errors.push_back({code, self->clock->nowMs()});
    };
    stun_set_output(stun_pin(stun), &raw.base);
  }
  static int record(pin_t* pin, avpacket_t* packet) {
    Hooks* self = reinterpret_cast<RecordingPin*>(pin)->owner;
    {
      std::lock_guard<std::mutex> lock(self->mutex);
      self->media.push_back({std::vector<uint8_t>(packet->buf + packet->offset,
                                                  packet->buf + packet->offset + packet->len),
                             packet->from, pin->type, packet->seq});
    }
    ref_pool_free(packet);
    return 0;
  }
  template <typename T>
  size_t size(const std::vector<T>& v) {
    std::lock_guard<std::mutex> lock(mutex);
    return v.size();
  }
};

// The engine's runtime for one test: timer heap in virtual time and the I/O queue.
class P2PTransport : public ::testing::Test {
 protected:
  void SetUp() override {
    auto c = clock_.clock();
    ASSERT_EQ(timer_heap_init_with_clock(&c), 0);
    ASSERT_EQ(async_socket_ioqueue_init(), 0);
    ASSERT_EQ(ref_pool_create(&pool_, static_cast<int>(AVPACKET_SIZE(1500)), 64), 0);
    hooks_.clock = &clock_;
  }
  void TearDown() override {
    // Muxers send into transports, transports into demuxers and hooks.
    for (pin_t* m : muxers_) {
      m->stop(m);
      m->destroy(m);
    }
    for (stun_t* s : transports_) stun_destroy(s);
    for (pin_t* d : demuxers_) d->destroy(d);
    ref_pool_destroy(&pool_);
    async_socket_ioqueue_fini();
    timer_heap_fini();
  }

  stun_t* create(ice_role_e role, Hooks* hooks) {
    stun_t* stun = nullptr;
    EXPECT_EQ(stun_create(&stun, role), 0);
    if (!stun) return nullptr;
    hooks->attach(stun);
    transports_.push_back(stun);
    return stun;
  }
  void destroy(stun_t* stun) {
    transports_.erase(std::find(transports_.begin(), transports_.end(), stun));
    stun_destroy(stun);
  }
  sockaddr_in transportAddress(stun_t* stun) { return loopback(static_cast<uint16_t>(stun_local_port(stun))); }

  // An outgoing media packet as the muxer builds it: interleaved header, RTP header, payload.
  avpacket_t* rtpPacket(uint16_t seq, const std::string& payload) {
    auto* p = static_cast<avpacket_t*>(ref_pool_alloc(&pool_, 1));
    if (!p) return nullptr;
    int len = 12 + static_cast<int>(payload.size());
    uint8_t* b = p->buf;
    b[0] = '$';
    b[1] = 0;
    b[2] = static_cast<uint8_t>(len >> 8);
    b[3] = static_cast<uint8_t>(len);
    uint8_t rtp[12] = {0x80, 98, static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq), 0, 0, 0, 0, 1, 2, 3, 4};
    memcpy(b + 4, rtp, 12);
    memcpy(b + 16, payload.data(), payload.size());
    p->kind = AVPACKET_KIND_VIDEO;
    p->offset = 4;
    p->len = len;
    return p;
  }
  static std::vector<uint8_t> rtpBytes(uint16_t seq, const std::string& payload) {
    std::vector<uint8_t> v(12 + payload.size());
    const uint8_t rtp[12] = {0x80, 98, static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq), 0, 0, 0, 0, 1, 2, 3, 4};
    memcpy(v.data(), rtp, 12);
    if (!payload.empty()) memcpy(v.data() + 12, payload.data(), payload.size());
    return v;
  }

  // Steps transactions (one per peer) through their retransmissions: each transmission
  // reaches its peer at its time, and the transaction's timer is then due exactly at the
  // next one (the timer is armed before the request leaves).
  void stepRetransmissions(const std::vector<FakePeer*>& peers, stun_t* stun, const std::vector<int>& slots,
                           int64_t start) {
    for (size_t i = 0; i < std::size(kSendTimes); ++i) {
      if (i > 0) clock_.advance(kSendTimes[i] - kSendTimes[i - 1]);
      for (size_t p = 0; p < peers.size(); ++p) {
        ASSERT_TRUE(peers[p]->waitCount(i + 1)) << "transmission " << i + 1 << " missing";
        auto got = peers[p]->received();
        EXPECT_EQ(got[i].at_ms - start, kSendTimes[i]) << "transmission " << i + 1;
        int64_t next = i + 1 < std::size(kSendTimes) ? kSendTimes[i + 1] : kTimeoutAt;
        const stun_transaction_t* tsx = stun->tsx[slots[p]];
        ASSERT_NE(tsx, nullptr);
        EXPECT_EQ(tsx->timer.due.sec * 1000 + tsx->timer.due.msec - start, next)
            << "timer after transmission " << i + 1;
      }
    }
  }

  // Hooks that live as long as the fixture (a transport may outlive a failed test's scope).
  Hooks& newHooks() {
    extra_hooks_.emplace_back();
    extra_hooks_.back().clock = &clock_;
    return extra_hooks_.back();
  }

  lintel::testing::VirtualClock clock_;
  ref_pool_t pool_{};
  Hooks hooks_;
  std::list<Hooks> extra_hooks_;
  std::vector<pin_t*> muxers_;
  std::vector<stun_t*> transports_;
  std::vector<pin_t*> demuxers_;
};

TEST_F(P2PTransport, GathersHostAndServerReflexiveAddressesFromCoturn) {
  if (!have_program("turnserver")) GTEST_SKIP() << "coturn's turnserver is not installed";
  EngineLogCapture log;
  StunServer server;
  ASSERT_TRUE(server.running());
  ASSERT_TRUE(waitForStunServer(server.port()));
  stun_t* stun = create(ICE_ROLE_CONTROLLING, &hooks_);
  ASSERT_NE(stun, nullptr);
  ASSERT_EQ(stun_set_local_probe(stun, "127.0.0.1", server.port()), 0);
  ASSERT_EQ(stun_gather_srvflx(stun, "127.0.0.1", server.port()), 0);
  ASSERT_TRUE(waitUntil([&] { return hooks_.size(hooks_.gathered) == 1; }));
  std::lock_guard<std::mutex> lock(hooks_.mutex);
  EXPECT_EQ(hooks_.gathered[0].host_ip, "127.0.0.1");
  EXPECT_EQ(hooks_.gathered[0].host_port, stun_local_port(stun));
  EXPECT_EQ(hooks_.gathered[0].srvflx_ip, "127.0.0.1");
  EXPECT_EQ(hooks_.gathered[0].srvflx_port, stun_local_port(stun));
  EXPECT_TRUE(hooks_.errors.empty());
  EXPECT_TRUE(log.contains("gather success"));
}

// A STUN server that never answers: seven requests, then the time-out, reported once with
// the role's offset; stop and destroy still complete.
TEST_F(P2PTransport, SilentStunServerTimesOutAfterSevenTransmissions) {
  struct Case {
    ice_role_e role;
    int code;
  } cases[] = {{ICE_ROLE_CONTROLLING, -3208}, {ICE_ROLE_CONTROLLED, -3258}};
  EngineLogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.role);
    Hooks& hooks = newHooks();
    FakePeer server(&clock_);
    ASSERT_TRUE(server.ok());
    stun_t* stun = create(c.role, &hooks);
    ASSERT_NE(stun, nullptr);
    stun_set_local_probe(stun, "127.0.0.1", server.port());
    int64_t start = clock_.nowMs();
    ASSERT_EQ(stun_gather_srvflx(stun, "127.0.0.1", server.port()), 0);
    stepRetransmissions({&server}, stun, {1}, start);
    for (const auto& d : server.received()) {
      EXPECT_TRUE(d.is_stun);
      EXPECT_EQ(d.msg.msgType, 0x0001);
      EXPECT_FALSE(d.msg.hasMessageIntegrity || d.msg.hasFingerprint || d.msg.hasUseCandidate);
      EXPECT_EQ(memcmp(d.msg.tranId, server.received()[0].msg.tranId, 12), 0);
    }
    EXPECT_EQ(server.received()[0].msg.tranId[0], 1) << "the first transaction slot";
    EXPECT_EQ(hooks.size(hooks.errors), 0u);
    clock_.advance(kTimeoutAt - kSendTimes[6]);
    ASSERT_TRUE(waitUntil([&] { return hooks.size(hooks.errors) == 1; }));
    EXPECT_EQ(hooks.errors[0].code, c.code);
    EXPECT_EQ(hooks.errors[0].at_ms - start, kTimeoutAt);
    EXPECT_TRUE(stun_is_stopped(stun));
    stun_stop(stun_pin(stun));
    destroy(stun);
    EXPECT_EQ(hooks.errors.size(), 1u);
    EXPECT_EQ(server.count(), 7u);
  }
}

TEST_F(P2PTransport, LocalAddressNotFoundIsReported) {
  EngineLogCapture log;
  FakePeer server(&clock_);
  stun_t* stun = create(ICE_ROLE_CONTROLLING, &hooks_);
  ASSERT_NE(stun, nullptr);
  // A UDP connect to the broadcast address is refused without sending anything.
  ASSERT_EQ(stun_set_local_probe(stun, "255.255.255.255", 8000), 0);
  EXPECT_EQ(stun_set_local_probe(stun, "not an address", 8000), -1);
  ASSERT_EQ(stun_gather_srvflx(stun, "127.0.0.1", server.port()), 0);
  ASSERT_TRUE(waitUntil([&] { return hooks_.size(hooks_.errors) == 1; }));
  EXPECT_EQ(hooks_.errors[0].code, -3206);
  EXPECT_TRUE(log.contains("get local ip failed"));
  destroy(stun);
  EXPECT_EQ(server.count(), 0u);
}

TEST_F(P2PTransport, BothCandidatesSilentFailOnce) {
  EngineLogCapture log;
  FakePeer host(&clock_), srvflx(&clock_);
  stun_t* stun = create(ICE_ROLE_CONTROLLING, &hooks_);
  ASSERT_NE(stun, nullptr);
  int64_t start = clock_.nowMs();
  ASSERT_EQ(punch_hole(stun, "127.0.0.1", host.port(), "127.0.0.1", srvflx.port()), 0);
  stepRetransmissions({&host, &srvflx}, stun, {1, 2}, start);
  for (FakePeer* peer : {&host, &srvflx}) {
    auto got = peer->received();
    EXPECT_TRUE(got[0].is_stun && got[0].msg.hasUseCandidate) << "controlling checks nominate";
  }
  clock_.advance(kTimeoutAt - kSendTimes[6]);
  ASSERT_TRUE(waitUntil([&] { return hooks_.size(hooks_.errors) == 1; }));
  EXPECT_EQ(hooks_.errors[0].code, -3209);
  EXPECT_EQ(hooks_.errors[0].at_ms - start, kTimeoutAt);
  destroy(stun);
  EXPECT_EQ(hooks_.errors.size(), 1u);
  EXPECT_EQ(log.count("all candidate failed"), 1);
  EXPECT_TRUE(hooks_.oks.empty());
}

// The viewer answers from another port (a translator that changes ports): the answering
// address becomes a peer-reflexive candidate and is selected; responses with a slot not in
// use or a different id change nothing; the silent candidate's retransmissions stop.
TEST_F(P2PTransport, ResponseFromUnknownPortSelectsPeerReflexiveCandidate) {
  EngineLogCapture log;
  FakePeer host(&clock_), translated(&clock_), silent(&clock_);
  stun_t* stun = create(ICE_ROLE_CONTROLLING, &hooks_);
  ASSERT_NE(stun, nullptr);
  sockaddr_in us = transportAddress(stun);
  ASSERT_EQ(punch_hole(stun, "127.0.0.1", host.port(), "127.0.0.1", silent.port()), 0);
  ASSERT_TRUE(host.waitCount(1));
  ASSERT_TRUE(silent.waitCount(1));
  StunMessage check = host.received()[0].msg;

  uint8_t unknown_slot[12];
  memcpy(unknown_slot, check.tranId, 12);
  unknown_slot[0] = 200;
  uint8_t other_id[12];
  memcpy(other_id, check.tranId, 12);
  other_id[11] ^= 0xFF;
  host.sendSuccess(unknown_slot, us);
  host.sendSuccess(other_id, us);
  ASSERT_TRUE(log.waitFor("tsx is null"));
  ASSERT_TRUE(log.waitFor("response for transaction"));
  EXPECT_EQ(hooks_.size(hooks_.oks), 0u);
  clock_.advance(500);
  ASSERT_TRUE(host.waitCount(2)) << "the check goes on retransmitting";
  ASSERT_TRUE(silent.waitCount(2));

  translated.sendSuccess(check.tranId, us);
  ASSERT_TRUE(waitUntil([&] { return hooks_.size(hooks_.oks) == 1; }));
  ASSERT_TRUE(translated.waitCount(1)) << "the peer-reflexive candidate gets its own check";
  EXPECT_TRUE(translated.received()[0].msg.hasUseCandidate);
  {
    std::lock_guard<std::mutex> lock(hooks_.mutex);
    EXPECT_TRUE(hooks_.oks[0].text_null);
    EXPECT_EQ(hooks_.oks[0].port, 0);
    EXPECT_EQ(hooks_.oks[0].ip, "127.0.0.1");
    EXPECT_EQ(hooks_.oks[0].selected_port, translated.port());
  }
  sockaddr_in selected{};
  ASSERT_EQ(stun_selected_address(stun, &selected), 0);
  EXPECT_EQ(ntohs(selected.sin_port), translated.port());
  EXPECT_TRUE(log.contains("found a peer reflex address"));

  // Nothing is retransmitted any more, and nothing times out.
  clock_.advance(kTimeoutAt);
  translated.sendSuccess(check.tranId, us);  // a late repeat changes nothing either
  destroy(stun);
  EXPECT_EQ(host.count(), 2u);
  EXPECT_EQ(silent.count(), 2u);
  EXPECT_EQ(translated.count(), 1u);
  EXPECT_EQ(hooks_.oks.size(), 1u);
  EXPECT_TRUE(hooks_.errors.empty());
}

// The controlled side answers a request only once its own check has succeeded: a request
// that arrives during the check is kept and answered (three times) when the check's response
// comes; later requests are answered at once. It nominates nothing and selects once.
TEST_F(P2PTransport, ControlledSideAnswersOnceItsCheckHasSucceeded) {
  EngineLogCapture log;
  FakePeer viewer(&clock_);
  stun_t* stun = create(ICE_ROLE_CONTROLLED, &hooks_);
  ASSERT_NE(stun, nullptr);
  sockaddr_in us = transportAddress(stun);
  ASSERT_EQ(punch_hole(stun, "127.0.0.1", viewer.port(), "127.0.0.1", viewer.port()), 0);
  ASSERT_TRUE(viewer.waitCount(2));
  ASSERT_TRUE(log.waitFor("p2p add candidate"));
  auto checks = viewer.received();
  EXPECT_FALSE(checks[0].msg.hasUseCandidate);
  EXPECT_FALSE(checks[1].msg.hasUseCandidate);

  viewer.sendBindingRequest(us, 0x41);
  ASSERT_TRUE(log.waitFor("this cand is in progress"));
  EXPECT_EQ(viewer.count(), 2u) << "not answered while the check runs";
  EXPECT_EQ(hooks_.size(hooks_.oks), 0u);

  // Our checks share the viewer's address; the response to either one completes it.
  viewer.sendSuccess(checks[1].msg.tranId, us);
  ASSERT_TRUE(viewer.waitCount(5));
  ASSERT_TRUE(waitUntil([&] { return hooks_.size(hooks_.oks) == 1; }));
  auto got = viewer.received();
  for (int i = 2; i < 5; ++i) {
    EXPECT_EQ(got[i].msg.msgType, 0x0101);
    EXPECT_EQ(got[i].msg.tranId[0], 0x41);
  }
  {
    std::lock_guard<std::mutex> lock(hooks_.mutex);
    EXPECT_TRUE(hooks_.oks[0].text_null);
    EXPECT_EQ(hooks_.oks[0].ip, "");
    EXPECT_EQ(hooks_.oks[0].selected_port, 0);
  }

  viewer.sendBindingRequest(us, 0x42);
  ASSERT_TRUE(viewer.waitCount(6));
  EXPECT_EQ(viewer.received()[5].msg.tranId[0], 0x42);
  clock_.advance(kTimeoutAt);  // no check is left to retransmit
  destroy(stun);
  EXPECT_EQ(viewer.count(), 6u);
  EXPECT_EQ(hooks_.oks.size(), 1u) << "selection happens once";
  EXPECT_TRUE(hooks_.errors.empty());
}

// Requests that arrive before punching are kept (ten of them) and answered in arrival order
// right after the two candidates' checks; the eleventh is dropped.
TEST_F(P2PTransport, EarlyRequestsAreAnsweredAfterTheChecksAndTheEleventhIsDropped) {
  EngineLogCapture log;
  FakePeer viewer(&clock_);
  stun_t* stun = create(ICE_ROLE_CONTROLLING, &hooks_);
  ASSERT_NE(stun, nullptr);
  sockaddr_in us = transportAddress(stun);
  for (int i = 1; i <= 11; ++i) viewer.sendBindingRequest(us, static_cast<uint8_t>(i));
  ASSERT_TRUE(waitUntil([&] { return log.count("received early stun request message") == 10; }));
  ASSERT_TRUE(log.waitFor("too many early stun requests"));
  EXPECT_EQ(viewer.count(), 0u) << "nothing is answered before punching";

  ASSERT_EQ(punch_hole(stun, "127.0.0.1", viewer.port(), "127.0.0.1", viewer.port()), 0);
  ASSERT_TRUE(viewer.waitCount(12));
  destroy(stun);
  auto got = viewer.received();
  ASSERT_EQ(got.size(), 12u);
  EXPECT_EQ(got[0].msg.msgType, 0x0001);
  EXPECT_EQ(got[1].msg.msgType, 0x0001);
  for (int i = 0; i < 10; ++i) {
    const StunMessage& resp = got[2 + i].msg;
    EXPECT_EQ(resp.msgType, 0x0101);
    EXPECT_EQ(resp.tranId[0], i + 1) << "arrival order";
    ASSERT_TRUE(resp.hasXorMappedAddress);
    EXPECT_EQ(resp.xorMappedAddress.addr, INADDR_LOOPBACK);
    EXPECT_EQ(resp.xorMappedAddress.port, viewer.port());
    EXPECT_FALSE(resp.hasMessageIntegrity || resp.hasFingerprint);
  }
}

// First byte below 64: STUN; 64 and above: media, to the output as received.
TEST_F(P2PTransport, DatagramsAreSortedByTheirFirstByte) {
  EngineLogCapture log;
  FakePeer viewer(&clock_);
  stun_t* stun = create(ICE_ROLE_CONTROLLING, &hooks_);
  ASSERT_NE(stun, nullptr);
  sockaddr_in us = transportAddress(stun);
  struct Case {
    std::vector<uint8_t> bytes;
    bool media;
  } cases[] = {
      {rtpBytes(7, "video"), true},
      {{0x40, 1, 2, 3}, true},
      {{0x3F, 1, 2, 3}, false},
      {{0x00, 0x01, 0x00}, false},
  };
  size_t media = 0;
  int invalid = 0;
  for (const Case& c : cases) {
    viewer.sendBytes(c.bytes, us);
    if (c.media) {
      ++media;
      ASSERT_TRUE(waitUntil([&] { return hooks_.size(hooks_.media) == media; }));
      std::lock_guard<std::mutex> lock(hooks_.mutex);
      EXPECT_EQ(hooks_.media.back().bytes, c.bytes);
      EXPECT_EQ(ntohs(hooks_.media.back().from.sin_port), viewer.port());
    } else {
      ++invalid;
      ASSERT_TRUE(waitUntil([&] { return log.count("Received invalid STUN packet") == invalid; }));
    }
  }
  // A well-formed request goes to the STUN handler too (kept until punching).
  viewer.sendBindingRequest(us, 9);
  ASSERT_TRUE(log.waitFor("received early stun request message"));
  destroy(stun);
  EXPECT_EQ(hooks_.media.size(), media);
}

// Garbage, responses with made-up ids and requests from more addresses than the candidate
// table holds: the transport stays sound and still completes the real check.
TEST_F(P2PTransport, RandomDatagramsAndExtraAddressesChangeNothing) {
  EngineLogCapture log;
  FakePeer viewer(&clock_);
  std::list<FakePeer> strangers;
  for (int i = 0; i < 4; ++i) strangers.emplace_back(&clock_);
  stun_t* stun = create(ICE_ROLE_CONTROLLING, &hooks_);
  ASSERT_NE(stun, nullptr);
  sockaddr_in us = transportAddress(stun);
  ASSERT_EQ(punch_hole(stun, "127.0.0.1", viewer.port(), "127.0.0.1", viewer.port()), 0);
  ASSERT_TRUE(viewer.waitCount(2));

  std::mt19937 rng(1234);
  FakePeer& noisy = strangers.front();
  for (int i = 0; i < 300; ++i) {
    std::vector<uint8_t> bytes(rng() % 120);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    if (!bytes.empty()) bytes[0] &= 0x3F;
    if (bytes.size() >= 20 && i % 2 == 0) {  // a STUN header with random ids and lengths
      bytes[0] = 0x01;
      bytes[1] = 0x01;
      bytes[4] = 0x21, bytes[5] = 0x12, bytes[6] = 0xA4, bytes[7] = 0x42;
    }
    noisy.sendBytes(bytes, us);
  }
  // The flood may outrun the event records (those events are dropped). Once a request of the
  // viewer's is answered, everything before it has been dealt with.
  size_t before = viewer.count();
  ASSERT_TRUE(waitUntil([&] {
    viewer.sendBindingRequest(us, 0x20);
    return waitUntil([&] { return viewer.count() > before; }, std::chrono::milliseconds(100));
  }));
  EXPECT_EQ(noisy.count(), 0u);
  for (FakePeer& s : strangers) s.sendBindingRequest(us, 0x30);
  // Each is answered; the first three also become peer-reflexive candidates with a check of
  // their own, and the fourth does not fit in the table.
  ASSERT_TRUE(log.waitFor("candidate table full"));
  std::vector<size_t> counts;
  for (FakePeer& s : strangers) {
    ASSERT_TRUE(s.waitCount(1));
    counts.push_back(s.count());
  }
  ASSERT_TRUE(waitUntil([&] {
    size_t total = 0;
    for (FakePeer& s : strangers) total += s.count();
    return total == 7;
  }));
  counts.clear();
  for (FakePeer& s : strangers) counts.push_back(s.count());
  std::sort(counts.begin(), counts.end());
  EXPECT_EQ(counts, (std::vector<size_t>{1, 2, 2, 2}));
  EXPECT_EQ(hooks_.size(hooks_.oks), 0u);

  viewer.sendSuccess(viewer.received()[1].msg.tranId, us);
  ASSERT_TRUE(waitUntil([&] { return hooks_.size(hooks_.oks) == 1; }));
  EXPECT_EQ(hooks_.oks[0].selected_port, viewer.port());
  destroy(stun);
  EXPECT_TRUE(hooks_.errors.empty());
}

TEST_F(P2PTransport, WriteBeforeSelectionFailsTheSendButTakesThePacket) {
  EngineLogCapture log;
  stun_t* stun = create(ICE_ROLE_CONTROLLING, &hooks_);
  ASSERT_NE(stun, nullptr);
  int free_before = ref_pool_free_count(&pool_);
  EXPECT_EQ(transport_client_send(stun_pin(stun), rtpPacket(1, "x")), 0);
  EXPECT_EQ(ref_pool_free_count(&pool_), free_before);
  EXPECT_TRUE(log.contains("sendto failed"));
}

// Check-alive: 30 s after start without a datagram is a time-out; with traffic the check
// passes and the next one follows 10 s later.
TEST_F(P2PTransport, CheckAliveEndsASilentCall) {
  EngineLogCapture log;
  FakePeer viewer(&clock_);
  struct Case {
    bool traffic;
    int64_t error_at;
  } cases[] = {{false, 30000}, {true, 40000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.traffic);
    Hooks& hooks = newHooks();
    stun_t* stun = create(ICE_ROLE_CONTROLLING, &hooks);
    ASSERT_NE(stun, nullptr);
    log.clear();
    int64_t start = clock_.nowMs();
    ASSERT_EQ(stun_start(stun_pin(stun)), 0);
    if (c.traffic) {
      clock_.advance(10000);
      viewer.sendBytes(rtpBytes(1, "a"), transportAddress(stun));
      ASSERT_TRUE(waitUntil([&] { return hooks.size(hooks.media) == 1; }));
      clock_.advance(20000);
      ASSERT_TRUE(log.waitFor("p2p transport still alive"));
      EXPECT_EQ(hooks.size(hooks.errors), 0u);
      clock_.advance(10000);
    } else {
      clock_.advance(30000);
    }
    ASSERT_TRUE(waitUntil([&] { return hooks.size(hooks.errors) == 1; }));
    EXPECT_EQ(hooks.errors[0].code, -3208);
    EXPECT_EQ(hooks.errors[0].at_ms - start, c.error_at);
    stun_stop(stun_pin(stun));
    destroy(stun);
    EXPECT_EQ(hooks.errors.size(), 1u);
  }
}

// Two transports, controlling and controlled, learn their addresses from coturn, punch
// through to each other over loopback and carry a call's RTP both ways, from muxer to
// demuxer; after selection, media from a third socket is dropped.
TEST_F(P2PTransport, TwoTransportsPunchThroughAndCarryRtpBothWays) {
  if (!have_program("turnserver")) GTEST_SKIP() << "coturn's turnserver is not installed";
  EngineLogCapture log;
  StunServer server;
  ASSERT_TRUE(server.running());
  ASSERT_TRUE(waitForStunServer(server.port()));
  Hooks& hooks_b = newHooks();
  stun_t* a = create(ICE_ROLE_CONTROLLING, &hooks_);
  stun_t* b = create(ICE_ROLE_CONTROLLED, &hooks_b);
  ASSERT_TRUE(a && b);
  for (stun_t* s : {a, b}) {
    stun_set_local_probe(s, "127.0.0.1", server.port());
    ASSERT_EQ(stun_gather_srvflx(s, "127.0.0.1", server.port()), 0);
  }
  ASSERT_TRUE(waitUntil([&] { return hooks_.size(hooks_.gathered) == 1 && hooks_b.size(hooks_b.gathered) == 1; }));
  Hooks::Gathered ga = hooks_.gathered[0], gb = hooks_b.gathered[0];

  // The signalling exchange, then both sides punch.
  ASSERT_EQ(punch_hole(a, gb.host_ip.c_str(), gb.host_port, gb.srvflx_ip.c_str(), gb.srvflx_port), 0);
  ASSERT_EQ(punch_hole(b, ga.host_ip.c_str(), ga.host_port, ga.srvflx_ip.c_str(), ga.srvflx_port), 0);
  ASSERT_TRUE(waitUntil([&] { return hooks_.size(hooks_.oks) == 1 && hooks_b.size(hooks_b.oks) == 1; }));
  {
    std::lock_guard<std::mutex> lock(hooks_.mutex);
    EXPECT_EQ(hooks_.oks[0].ip, "127.0.0.1");
    EXPECT_EQ(hooks_.oks[0].selected_port, gb.srvflx_port);
  }
  {
    std::lock_guard<std::mutex> lock(hooks_b.mutex);
    EXPECT_EQ(hooks_b.oks[0].ip, "") << "the controlled side is told nothing";
    EXPECT_EQ(hooks_b.oks[0].selected_port, 0);
  }
  sockaddr_in sel_b{};
  ASSERT_EQ(stun_selected_address(b, &sel_b), 0);
  EXPECT_EQ(ntohs(sel_b.sin_port), ga.host_port);

  // The call's media graph on each side: muxer -> transport ... transport -> demuxer -> play
  // streams (recording pins here).
  pin_t* muxer[2];
  for (int i = 0; i < 2; ++i) {
    stun_t* s = i == 0 ? a : b;
    Hooks& h = i == 0 ? hooks_ : hooks_b;
    pin_t* demuxer = nullptr;
    ASSERT_EQ(rtp_demuxer_create(&demuxer, PAYLOAD_TYPE_GSM, PAYLOAD_TYPE_H264), 0);
    demuxers_.push_back(demuxer);
    demuxer->set_output(demuxer, &h.video.base);
    demuxer->set_output(demuxer, &h.audio.base);
    stun_pin(s)->set_output(stun_pin(s), demuxer);
    ASSERT_EQ(rtp_muxer_create(&muxer[i], PAYLOAD_TYPE_GSM, PAYLOAD_TYPE_H264, 0), 0);
    muxers_.push_back(muxer[i]);
    muxer[i]->set_output(muxer[i], stun_pin(s));
    ASSERT_EQ(stun_pin(s)->start(stun_pin(s)), 0);
    ASSERT_EQ(muxer[i]->start(muxer[i]), 0);
  }
  rtp_session_t video[2], audio[2];
  for (int i = 0; i < 2; ++i) {
    Osrtp_session_init(&video[i], PAYLOAD_TYPE_H264, 0x1000 + i);
    Osrtp_session_init(&audio[i], PAYLOAD_TYPE_GSM, 0x2000 + i);
  }
  auto send = [&](int side, bool is_video, const std::string& payload) {
    auto* p = static_cast<avpacket_t*>(ref_pool_alloc(&pool_, 1));
    ASSERT_NE(p, nullptr);
    memcpy(p->buf + RTP_PAYLOAD_OFFSET, payload.data(), payload.size());
    ASSERT_EQ(rtp_packet_finish(is_video ? &video[side] : &audio[side], p,
                                is_video ? AVPACKET_KIND_VIDEO : AVPACKET_KIND_AUDIO,
                                is_video ? PAYLOAD_TYPE_H264 : PAYLOAD_TYPE_GSM, 0, static_cast<int>(payload.size())),
              0);
    ASSERT_EQ(muxer[side]->write(muxer[side], p), 0);
  };
  const int kPackets = 6;  // of each kind, each way
  for (int i = 0; i < kPackets; ++i) {
    for (int side = 0; side < 2; ++side) {
      std::string from = side == 0 ? "a" : "b";
      send(side, true, "video " + from + std::to_string(i));
      send(side, false, "audio " + from + std::to_string(i));
    }
  }
  ASSERT_TRUE(waitUntil([&] {
    return hooks_.size(hooks_.media) == 2 * kPackets && hooks_b.size(hooks_b.media) == 2 * kPackets;
  }));

  // A stranger's media reaches neither side; the far end's next packet still does.
  FakePeer stranger(&clock_);
  stranger.sendBytes(rtpBytes(99, "stranger"), transportAddress(a));
  send(1, true, "after");
  ASSERT_TRUE(waitUntil([&] { return hooks_.size(hooks_.media) >= 2 * kPackets + 1; }));
  for (pin_t* m : muxers_) {
    m->stop(m);
    m->destroy(m);
  }
  muxers_.clear();
  destroy(a);
  destroy(b);
  ASSERT_EQ(hooks_.media.size(), static_cast<size_t>(2 * kPackets + 1)) << "the stranger's packet was dropped";
  for (int side = 0; side < 2; ++side) {
    Hooks& h = side == 0 ? hooks_b : hooks_;  // what the other side received
    std::string from = side == 0 ? "a" : "b";
    std::vector<std::string> videos, audios;
    std::vector<int64_t> video_seqs;
    for (const auto& m : h.media) {
      std::string text(m.bytes.begin(), m.bytes.end());
      if (m.pin_type == PIN_TYPE_VIDEO_PLAY_STREAM) {
        videos.push_back(text);
        video_seqs.push_back(m.seq);
      } else if (m.pin_type == PIN_TYPE_AUDIO_PLAY_STREAM) {
        audios.push_back(text);
      }
    }
    for (int i = 0; i < kPackets; ++i) {
      ASSERT_GT(videos.size(), static_cast<size_t>(i));
      ASSERT_GT(audios.size(), static_cast<size_t>(i));
      EXPECT_EQ(videos[i], "video " + from + std::to_string(i));
      EXPECT_EQ(audios[i], "audio " + from + std::to_string(i));
      EXPECT_EQ(video_seqs[i], i + 1) << "RTP sequence numbers start at 1";
    }
  }
  EXPECT_EQ(hooks_.media.back().bytes, std::vector<uint8_t>({'a', 'f', 't', 'e', 'r'}));
  EXPECT_TRUE(hooks_.errors.empty());
  EXPECT_TRUE(hooks_b.errors.empty());
}

}  // namespace
