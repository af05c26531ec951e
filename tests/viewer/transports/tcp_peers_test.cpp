// The TCP TURN and relay peers against the fake TURN and relay servers on loopback: openings,
// frames in both directions through the muxer and the demuxer, malformed and oversized input,
// closes and time-outs (virtual time), and random bytes (run under AddressSanitizer).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fakes/FakeRelayServer.h"
#include "fakes/FakeTurnServer.h"
#include "support/engine_log.h"
#include "support/virtual_clock.h"
#include "viewer/demuxer/rtp_demuxer.h"
#include "viewer/muxer/rtp_muxer.h"
#include "viewer/net/async_socket.h"
#include "viewer/rtp/rtp.h"
#include "viewer/transports/tcprelay_peer.h"
#include "viewer/transports/tcpturn_peer.h"
#include "viewer/utils/ref_pool.h"
#include "viewer/utils/timer.h"

using lintel::fakes::FakeFrameServer;
using lintel::fakes::FakeRelayServer;
using lintel::fakes::FakeTurnServer;
using lintel::testing::EngineLogCapture;
using lintel::testing::VirtualClock;
using lintel::testing::waitUntil;

namespace {

// What the hooks saw.
struct Hooks {
  std::atomic<int> successes{0};
  std::atomic<bool> success_on_caller{false};
  // The thread that constructs the object counts as the caller; success() compares its own thread
  // with it.
  std::thread::id caller = std::this_thread::get_id();
  std::mutex mutex;
  std::vector<int> errors;

  std::vector<int> errorList() {
    std::lock_guard<std::mutex> lock(mutex);
    return errors;
  }
  static void success(pin_t*, void* user) {
    auto* h = static_cast<Hooks*>(user);
    // Stored before the counter goes up, so a test that has seen successes reach 1 reads a value
    // that is already set.
    h->success_on_caller = std::this_thread::get_id() == h->caller;
    ++h->successes;
  }
  static void error(pin_t*, int code, void* user) {
    auto* h = static_cast<Hooks*>(user);
    std::lock_guard<std::mutex> lock(h->mutex);
    h->errors.push_back(code);
  }
  // The struct carries a raw pointer to this object, so the Hooks must outlive the peer created
  // with it.
  turnpeer_callback_t turn() { return {success, error, this}; }
  relaypeer_callback_t relay() { return {success, error, this}; }
};

// A play stream stand-in behind the demuxer: keeps the payloads it is given.
struct Sink {
  // Must stay the first member: the write callback is handed a pin_t* and casts it straight back
  // to Sink*.
  pin_t base{};
  std::mutex mutex;
  std::vector<std::string> payloads;
  explicit Sink(int type) {
    base.type = type;
    // The lambda captures nothing, so it converts to the plain function pointer that pin_t holds.
    // It copies the payload out first and then frees the packet, since the receiver of a write
    // owns it here.
    base.write = [](pin_t* self, avpacket_t* p) {
      auto* s = reinterpret_cast<Sink*>(self);
      std::lock_guard<std::mutex> lock(s->mutex);
      s->payloads.emplace_back(reinterpret_cast<char*>(p->buf + p->offset), (size_t)p->len);
      ref_pool_free(p);
      return 0;
    };
  }
  std::vector<std::string> all() {
    std::lock_guard<std::mutex> lock(mutex);
    return payloads;
  }
};

// Builds a 12-byte RTP header and appends the payload: version 2, the payload type with the marker
// clear, a big-endian sequence number, time 0 and source 0x09090909. A frame around a 5-byte
// payload therefore holds 17 bytes of RTP.
std::string rtp(int pt, uint16_t seq, const std::string& payload) {
  std::string b = {'\x80', (char)pt, (char)(seq >> 8), (char)seq, 0, 0, 0, 0, 9, 9, 9, 9};
  return b + payload;
}

// A viewer stand-in: a plain socket connected to the fake server as its second side.
struct Viewer {
  int fd = -1;
  explicit Viewer(uint16_t port) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  ~Viewer() { close(fd); }
  // ASSERT_EQ needs a function returning void, and a failure leaves only this function, not the
  // test that called it. The :: prefix picks the socket call over this member.
  void send(const std::string& bytes) { ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), 0), (ssize_t)bytes.size()); }
  // Reads exactly n bytes (with a deadline).
  std::string read(size_t n) {
    std::string out;
    while (out.size() < n) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) break;
      char buf[4096];
      ssize_t r = recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
      if (r <= 0) break;
      out.append(buf, (size_t)r);
    }
    return out;
  }
};

class TcpPeers : public ::testing::Test {
 protected:
  // The virtual clock goes into the timer heap before the I/O queue and any peer exist, so their
  // time-outs follow clock_.advance(). The demuxer gets both sinks as outputs, one for each play
  // stream type.
  void SetUp() override {
    auto c = clock_.clock();
    ASSERT_EQ(timer_heap_init_with_clock(&c), 0);
    ASSERT_EQ(async_socket_ioqueue_init(), 0);
    ASSERT_EQ(rtp_demuxer_create(&demuxer_, PAYLOAD_TYPE_GSM, PAYLOAD_TYPE_H264), 0);
    demuxer_->set_output(demuxer_, &audio_.base);
    demuxer_->set_output(demuxer_, &video_.base);
    ASSERT_TRUE(turn_.start());
    ASSERT_TRUE(relay_.start());
  }
  // Takes things down from the sender to the receiver: the muxer writes into the peer and the peer
  // into the demuxer, so each goes before the one it points at. The I/O queue and the timer heap
  // go last, because the peers use them. A test that destroys its own peer or muxer must reset the
  // member to null, or it would be destroyed twice here.
  void TearDown() override {
    if (muxer_) rtp_muxer_destroy(muxer_);
    if (peer_) peer_->destroy(peer_);
    turn_.stop();
    relay_.stop();
    demuxer_->destroy(demuxer_);
    async_socket_ioqueue_fini();
    timer_heap_fini();
  }

  // A TURN peer through its opening (success reported).
  void openTurn() {
    auto cb = hooks_.turn();
    ASSERT_EQ(tcpturn_peer_create(&peer_, &cb, turn_.host(), turn_.port()), 0);
    peer_->set_output(peer_, demuxer_);
    ASSERT_EQ(tcpturn_peer_launch(peer_), 0);
    ASSERT_TRUE(waitUntil([&] { return hooks_.successes.load() == 1; }));
  }
  void openRelay(const char* sid = "k3j9x0a1b2c3d4e5") {
    auto cb = hooks_.relay();
    ASSERT_EQ(tcprelay_peer_create(&peer_, &cb, relay_.host(), relay_.port(), sid), 0);
    peer_->set_output(peer_, demuxer_);
    ASSERT_EQ(tcprelay_peer_launch(peer_), 0);
    ASSERT_TRUE(waitUntil([&] { return hooks_.successes.load() == 1; }));  // on the I/O thread
    // 36 bytes are three copies of the 12-byte identification, such as k3j9x0client. Waiting for
    // them means the server has the whole opening before a test sends or compares anything.
    ASSERT_TRUE(relay_.waitForReceived(0, 36));
  }
  // Needs an open peer_, which becomes the muxer's output. The source number 0x55667788 given to
  // the session is the one videoFrameToTheViewer() expects in the header.
  void startMuxer() {
    ASSERT_EQ(rtp_muxer_create(&muxer_, PAYLOAD_TYPE_GSM, PAYLOAD_TYPE_H264, 0), 0);
    muxer_->set_output(muxer_, peer_);
    muxer_->start(muxer_);
    ASSERT_EQ(ref_pool_create(&send_pool_, (int)AVPACKET_SIZE(1500), 4), 0);
    Osrtp_session_init(&session_, PAYLOAD_TYPE_H264, 0x55667788);
  }
  // The payload is copied in behind the space kept for the RTP header, and rtp_packet_finish()
  // then completes the packet from the session. There is no length check, so the payload must fit
  // a packet made for 1500 bytes. After the write the packet is not freed here.
  void sendVideo(const std::string& payload) {
    auto* p = static_cast<avpacket_t*>(ref_pool_alloc(&send_pool_, 1));
    ASSERT_NE(p, nullptr);
    memcpy(p->buf + RTP_PAYLOAD_OFFSET, payload.data(), payload.size());
    rtp_packet_finish(&session_, p, AVPACKET_KIND_VIDEO, PAYLOAD_TYPE_H264, 1, (int)payload.size());
    ASSERT_EQ(muxer_->write(muxer_, p), 0);
  }
  // The muxer goes before the pool that its packets were allocated from. Clearing muxer_ keeps
  // TearDown() from destroying it again.
  void stopMuxer() {
    rtp_muxer_stop(muxer_);
    rtp_muxer_destroy(muxer_);
    muxer_ = nullptr;
    ref_pool_destroy(&send_pool_);
  }
  std::vector<int> errors() { return hooks_.errorList(); }

  VirtualClock clock_;
  Hooks hooks_;
  FakeTurnServer turn_;
  FakeRelayServer relay_;
  pin_t* peer_ = nullptr;
  pin_t* demuxer_ = nullptr;
  pin_t* muxer_ = nullptr;
  ref_pool_t send_pool_{};
  rtp_session_t session_;
  Sink audio_{PIN_TYPE_AUDIO_PLAY_STREAM};
  Sink video_{PIN_TYPE_VIDEO_PLAY_STREAM};
};

// What the viewer reads for a video packet the muxer sent with `payload`: the packet's RTP
// header (payload type 98 with the marker, sequence 1, time 0, source 0x55667788) in one frame.
std::string videoFrameToTheViewer(const std::string& payload) {
  // The second byte 0xE2 is the marker bit 0x80 plus payload type 98 (0x62). The explicit length
  // 12 is needed because the header contains zero bytes, at which a plain C string would end.
  std::string packet("\x80\xE2\x00\x01\0\0\0\0\x55\x66\x77\x88", 12);
  packet.append(payload);
  return FakeFrameServer::frame(packet);
}

}  // namespace

// ---- TURN ----

TEST_F(TcpPeers, TurnOpeningTakesTheChannelIdAndFramesCrossBothWays) {
  EngineLogCapture log;
  openTurn();
  EXPECT_STREQ(tcpturn_peer_channel_id(peer_), "tch0123456789abc");
  EXPECT_TRUE(log.contains("]: turn peer connect to relay address success\n"));
  EXPECT_TRUE(log.contains("]: turn peer stun packet len: 44\n"));
  EXPECT_TRUE(log.contains("]: tcpturn channel id: tch0123456789abc\n"));
  EXPECT_TRUE(errors().empty());

  Viewer viewer(turn_.port());
  ASSERT_TRUE(turn_.waitForConnections(2));
  // The server sends its opening to the viewer's connection too. It has to be read off here, or
  // the later comparison with the video frame would start at these bytes.
  ASSERT_EQ(viewer.read(FakeTurnServer::indication(turn_.defaultChannelId()).size()),
            FakeTurnServer::indication(turn_.defaultChannelId()));

  // Viewer to phone: through the server, the peer and the demuxer.
  viewer.send(FakeFrameServer::frame(rtp(98, 1, "nal-one")) + FakeFrameServer::frame(rtp(3, 2, "gsm")) +
              FakeFrameServer::frame(rtp(127, 1, "")));
  ASSERT_TRUE(waitUntil([&] { return video_.all().size() == 1 && audio_.all().size() == 1; }));
  EXPECT_EQ(video_.all()[0], "nal-one");
  EXPECT_EQ(audio_.all()[0], "gsm");

  // Phone to viewer: muxer, peer, server.
  startMuxer();
  sendVideo("picture");
  const std::string expected = videoFrameToTheViewer("picture");
  EXPECT_EQ(viewer.read(expected.size()), expected);
  stopMuxer();
}

TEST_F(TcpPeers, TurnOpeningsThatAreNotAnIndicationWithUsername) {
  struct Case {
    const char* name;
    std::string opening;
    std::string line;
  };
  // The 20-byte STUN header announces 8 more bytes, which are a USERNAME attribute header and
  // "abcd". That attribute claims 0x64 = 100 bytes where only 4 follow. The literals are split
  // after \x42 and \x64 because a hex escape would otherwise swallow the following f or a.
  std::string bad_attribute("\x00\x16\x00\x08\x21\x12\xA4\x42" "faketurn0001" "\x00\x06\x00\x64" "abcd", 28);
  // The second case keeps only the 20-byte header of an indication and rewrites its first four
  // bytes to type 0x0016 with length 0, which leaves a well-formed message with no attributes at
  // all.
  const std::vector<Case> cases = {
      {"binding success response", FakeTurnServer::bindingSuccess(), "]: [outgoing client] invalid stun message\n"},
      {"indication without USERNAME", FakeTurnServer::indication("").substr(0, 20).replace(0, 4, "\x00\x16\x00\x00", 4),
       "]: [outgoing client] invalid stun message\n"},
      {"attribute longer than the message", bad_attribute, "]: ice: Received invalid STUN packet\n"},
  };
  // Each case has its own server, hooks and log capture, so a report or line left by one case
  // cannot satisfy the next.
  for (const auto& c : cases) {
    FakeTurnServer server;
    server.setOpening(c.opening);
    ASSERT_TRUE(server.start());
    EngineLogCapture log;
    Hooks hooks;
    auto cb = hooks.turn();
    pin_t* peer = nullptr;
    ASSERT_EQ(tcpturn_peer_create(&peer, &cb, server.host(), server.port()), 0);
    ASSERT_EQ(tcpturn_peer_launch(peer), 0);
    ASSERT_TRUE(waitUntil([&] { return !hooks.errorList().empty(); })) << c.name;
    EXPECT_TRUE(log.contains(c.line)) << c.name;
    EXPECT_EQ(hooks.successes.load(), 0) << c.name;
    tcpturn_peer_stop(peer);  // no second report
    tcpturn_peer_destroy(peer);
    // Compared after both stop and destroy, so a repeated report from either of them would show up
    // as a second entry.
    EXPECT_EQ(hooks.errorList(), std::vector<int>{TCPTURN_ERR_BAD_OPENING}) << c.name;
  }
}

TEST_F(TcpPeers, TurnOpeningOf1024BytesIsDroppedAndTheConnectionClosed) {
  EngineLogCapture log;
  std::string big = FakeTurnServer::indication(std::string(100, 'u'));
  // Only the two length bytes change: 1004 is 0x03EC, so they become 0x03 and 0xEC. With the
  // 20-byte header the total is 1024, the first size that the stun_len < 1024 check refuses.
  big[2] = (char)(1004 >> 8);  // announces 1004 + 20 = 1024 bytes
  big[3] = (char)(1004 & 0xFF);
  turn_.setOpening(big);
  auto cb = hooks_.turn();
  ASSERT_EQ(tcpturn_peer_create(&peer_, &cb, turn_.host(), turn_.port()), 0);
  ASSERT_EQ(tcpturn_peer_launch(peer_), 0);
  ASSERT_TRUE(waitUntil([&] { return !errors().empty(); }));
  EXPECT_EQ(errors(), std::vector<int>{TCPTURN_ERR_BAD_OPENING});
  EXPECT_TRUE(log.contains("[FATL]"));
  EXPECT_TRUE(log.contains("]: assert client->stun_len < 1024 failed\n"));
  EXPECT_TRUE(turn_.waitForClosed(0));
}

TEST_F(TcpPeers, TurnSplitHeaderIsReassembledAndTheDollarIsNotChecked) {
  openTurn();
  EngineLogCapture log;
  std::string f = FakeFrameServer::frame(rtp(98, 5, "split"));
  ASSERT_TRUE(turn_.sendRaw(0, f.substr(0, 2)));
  // The rest is held back until the log shows that the peer read two bytes on their own. Sent at
  // once, TCP could join the pieces and the split header would never be exercised.
  ASSERT_TRUE(log.waitFor("]: turn peer frame header 2 of 4 bytes\n"));
  ASSERT_TRUE(turn_.sendRaw(0, f.substr(2)));
  std::string odd = FakeFrameServer::frame(rtp(98, 6, "no-dollar"));
  // Only the first header byte is spoiled and the length stays right, so the TURN reader still
  // delivers the frame. The relay reader treats the same change differently, see the relay test on
  // bad headers.
  odd[0] = 'X';
  ASSERT_TRUE(turn_.sendRaw(0, odd));
  ASSERT_TRUE(waitUntil([&] { return video_.all().size() == 2; }));
  EXPECT_EQ(video_.all(), (std::vector<std::string>{"split", "no-dollar"}));
}

TEST_F(TcpPeers, TurnTakesA1500ByteFrameAndClosesOnA1501ByteOne) {
  openTurn();
  EngineLogCapture log;
  // With the 12-byte RTP header this makes a frame of exactly 1500 bytes, which passes. The extra
  // "q" below makes 1501, which ends the connection with a read error, and the sink still holds
  // one payload.
  std::string payload1500(1500 - 12, 'p');
  ASSERT_TRUE(turn_.sendFrame(0, rtp(98, 1, payload1500)));
  ASSERT_TRUE(waitUntil([&] { return video_.all().size() == 1; }));
  EXPECT_EQ(video_.all()[0], payload1500);
  ASSERT_TRUE(turn_.sendFrame(0, rtp(98, 2, payload1500 + "q")));
  ASSERT_TRUE(waitUntil([&] { return !errors().empty(); }));
  EXPECT_EQ(errors(), std::vector<int>{TCPTURN_ERR_READ_DATA});
  EXPECT_TRUE(log.contains("]: assert client->rtp_size<1500 failed\n"));
  EXPECT_TRUE(turn_.waitForClosed(0));
  EXPECT_EQ(video_.all().size(), 1u);
}

TEST_F(TcpPeers, ServerCloseIsReportedOnceByEitherPeer) {
  struct Case {
    bool turn;
    int code;
    const char* line;
  };
  for (const Case& c : {Case{true, TCPTURN_ERR_CLOSED, "]: turn peer disconnect\n"},
                        Case{false, TCPRELAY_ERR_CLOSED, "]: relay peer disconnect\n"}}) {
    EngineLogCapture log;
    // hooks_ is shared by both rounds, and the open helpers wait for the count to be exactly 1, so
    // it starts from 0 again.
    hooks_.successes = 0;
    if (c.turn)
      openTurn();
    else
      openRelay();
    (c.turn ? (FakeFrameServer&)turn_ : (FakeFrameServer&)relay_).close(0);
    ASSERT_TRUE(waitUntil([&] { return !errors().empty(); }));
    EXPECT_TRUE(log.contains(c.line));
    // Stopping and destroying after the report must not add another one; the list is compared only
    // after both.
    peer_->stop(peer_);
    peer_->destroy(peer_);
    peer_ = nullptr;
    EXPECT_EQ(errors(), std::vector<int>{c.code});
    // Taken after the errors() call above, which locks the same non-recursive mutex; the other
    // order would deadlock.
    std::lock_guard<std::mutex> lock(hooks_.mutex);
    hooks_.errors.clear();
  }
}

TEST_F(TcpPeers, TurnServerThatStaysSilentTimesOutInVirtualTime) {
  turn_.setOpening("");
  auto cb = hooks_.turn();
  ASSERT_EQ(tcpturn_peer_create(&peer_, &cb, turn_.host(), turn_.port()), 0);
  ASSERT_EQ(tcpturn_peer_launch(peer_), 0);
  // The clock moves only once the server has the connection. The two steps then add up to 15000 ms
  // of virtual time, so the time-out comes without a real wait.
  ASSERT_TRUE(turn_.waitForConnections(1));
  clock_.advance(14999);
  clock_.advance(1);
  ASSERT_TRUE(waitUntil([&] { return !errors().empty(); }));
  EXPECT_EQ(errors(), std::vector<int>{ASYNC_SOCKET_ERR_TIMEOUT});
}

TEST_F(TcpPeers, ConnectFailures) {
  // A loopback port with nobody listening.
  int closed = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose, and getsockname() reads the choice back. The socket stays bound
  // without listening until the end of the test, so no other process can take the port and
  // connects to it are refused.
  bind(closed, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(closed, reinterpret_cast<sockaddr*>(&a), &len);
  int port = ntohs(a.sin_port);

  EngineLogCapture log;
  auto rcb = hooks_.relay();
  pin_t* relay = nullptr;
  ASSERT_EQ(tcprelay_peer_create(&relay, &rcb, "127.0.0.1", port, "abcdefgh"), 0);
  // The connect finishes on the I/O queue: refused there, it is reported through the hook.
  const int launched = tcprelay_peer_launch(relay);
  // A refused connect shows up in one of two ways: launch fails and no hook runs, or launch
  // returns 0 and the hook reports ASYNC_SOCKET_ERR_CONNECT. The checks below accept either, but
  // not both together.
  if (launched == 0) {
    ASSERT_TRUE(waitUntil([&] { return errors().size() == 1; }));
  }
  EXPECT_TRUE(log.contains("]:  relaypeer---->connect:<IP>127.0.0.1<Port>" + std::to_string(port) + "\n"));
  tcprelay_peer_destroy(relay);
  EXPECT_EQ(hooks_.successes.load(), 0);
  EXPECT_EQ(errors(), launched == 0 ? std::vector<int>{ASYNC_SOCKET_ERR_CONNECT} : std::vector<int>{});
  {
    // The inner block releases the lock before the TURN half, whose hook and errors() calls need
    // the same mutex.
    std::lock_guard<std::mutex> lock(hooks_.mutex);
    hooks_.errors.clear();
  }

  auto tcb = hooks_.turn();
  pin_t* turn = nullptr;
  ASSERT_EQ(tcpturn_peer_create(&turn, &tcb, "127.0.0.1", port), 0);
  int r = tcpturn_peer_launch(turn);
  if (r == 0) {
    ASSERT_TRUE(waitUntil([&] { return !errors().empty(); }));
  }
  tcpturn_peer_destroy(turn);
  EXPECT_EQ(errors(), r == 0 ? std::vector<int>{ASYNC_SOCKET_ERR_CONNECT} : std::vector<int>{});
  if (r != 0) {
    EXPECT_EQ(r, TCPTURN_ERR_CONNECT);
  }

  pin_t* bad = nullptr;
  ASSERT_EQ(tcpturn_peer_create(&bad, &tcb, "not an address", 1), 0);
  // Create accepts the malformed address; it is launch that fails, directly through its return
  // value.
  EXPECT_EQ(tcpturn_peer_launch(bad), TCPTURN_ERR_CONNECT);
  tcpturn_peer_destroy(bad);
  close(closed);
}

// A relay host that never answers the connect (its listening socket's accept queue is full, so
// the SYN goes unanswered): launch returns at once, without the engine's clock moving, as the
// call set-up runs it on the main thread; the connect's time-out comes later through the hook.
TEST_F(TcpPeers, RelayLaunchDoesNotWaitForARelayThatNeverAnswers) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  ASSERT_EQ(listen(listener, 0), 0);
  // Connections nobody accepts fill the queue.
  std::vector<int> fillers;
  // On Linux a backlog of 0 still admits one connection, so the first filler takes the only place.
  // The fillers are non-blocking because a connect that gets no answer would otherwise hang the
  // test itself.
  for (int i = 0; i < 2; ++i) {
    int f = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(f);
  }

  auto rcb = hooks_.relay();
  pin_t* relay = nullptr;
  ASSERT_EQ(tcprelay_peer_create(&relay, &rcb, "127.0.0.1", ntohs(a.sin_port), "abcdefgh"), 0);
  std::atomic<bool> returned{false};
  // Starts at 1 so that the 0 expected below can only have come from launch.
  std::atomic<int> launched{1};
  // Launch runs on its own thread so that a blocking one fails the test after a bounded wait
  // instead of hanging it.
  std::thread caller([&] {
    launched = tcprelay_peer_launch(relay);
    returned = true;
  });
  const bool inTime = waitUntil([&] { return returned.load(); });
  if (!inTime) clock_.advance(TCPRELAY_CONNECT_TIMEOUT_MS);  // let the caller go before failing
  caller.join();
  ASSERT_TRUE(inTime) << "launch waited for the relay";
  EXPECT_EQ(launched.load(), 0);
  EXPECT_EQ(hooks_.successes.load(), 0);
  EXPECT_TRUE(errors().empty());

  // One millisecond short of the limit nothing may be reported; the next one brings the time-out.
  // This ties the report to TCPRELAY_CONNECT_TIMEOUT_MS exactly.
  clock_.advance(TCPRELAY_CONNECT_TIMEOUT_MS - 1);
  EXPECT_TRUE(errors().empty());
  clock_.advance(1);
  ASSERT_TRUE(waitUntil([&] { return !errors().empty(); }));
  EXPECT_EQ(errors(), std::vector<int>{ASYNC_SOCKET_ERR_TIMEOUT});
  EXPECT_EQ(hooks_.successes.load(), 0);
  tcprelay_peer_destroy(relay);
  for (int f : fillers) close(f);
  close(listener);
}

TEST_F(TcpPeers, CreateChecksItsArguments) {
  EngineLogCapture log;
  pin_t* p = nullptr;
  auto cb = hooks_.turn();
  EXPECT_EQ(tcpturn_peer_create(&p, nullptr, "127.0.0.1", 1), -1);
  EXPECT_EQ(tcpturn_peer_create(&p, &cb, "127.0.0.1", 0), -1);
  // A callback struct without an error hook is refused just like a missing struct or port 0. Each
  // of the three refusals writes one fatal line, hence the count of 3.
  relaypeer_callback_t half = {Hooks::success, nullptr, nullptr};
  EXPECT_EQ(tcprelay_peer_create(&p, &half, "127.0.0.1", 1, "x"), -1);
  EXPECT_EQ(log.count("[FATL]"), 3);
  tcpturn_peer_destroy(nullptr);
  tcprelay_peer_destroy(nullptr);
  EXPECT_TRUE(log.contains("]: turn peer is null\n"));
  EXPECT_TRUE(log.contains("]: relay peer is null\n"));
}

// ---- relay ----

TEST_F(TcpPeers, RelaySendsItsIdentificationThriceThenFramesCrossBothWays) {
  EngineLogCapture log;
  openRelay();
  EXPECT_FALSE(hooks_.success_on_caller.load()) << "reported on the I/O thread, not the caller's";
  EXPECT_TRUE(log.contains("]: relay peer relay ip 127.0.0.1 relay port " + std::to_string(relay_.port()) +
                           " relay sid k3j9x0a1b2c3d4e5\n"));
  EXPECT_TRUE(log.contains("]: magic_id:k3j9x0client\n"));
  EXPECT_TRUE(log.contains("]: relay peer connect to relay address success\n"));
  // The identification is the first six characters of the sid followed by "client", so
  // k3j9x0a1b2c3d4e5 gives k3j9x0client, sent three times with nothing between the copies.
  EXPECT_EQ(relay_.opening(0), "k3j9x0clientk3j9x0clientk3j9x0client");

  Viewer viewer(relay_.port());
  // The pieces are 20 and 16 bytes and the cut falls inside the second copy. The frame follows
  // only after the server has counted all 36.
  viewer.send("k3j9x0devicek3j9x0de");  // the viewer's own opening, in two pieces
  viewer.send("vicek3j9x0device");
  ASSERT_TRUE(relay_.waitForReceived(1, 36));
  viewer.send(FakeFrameServer::frame(rtp(3, 9, "gsm-from-viewer")));
  ASSERT_TRUE(waitUntil([&] { return audio_.all().size() == 1; }));
  EXPECT_EQ(audio_.all()[0], "gsm-from-viewer");

  startMuxer();
  sendVideo("frame");
  const std::string expected = videoFrameToTheViewer("frame");
  EXPECT_EQ(viewer.read(expected.size()), expected);
  EXPECT_EQ(relay_.received(0), "k3j9x0clientk3j9x0clientk3j9x0client" + expected);  // exactly 36 bytes first
  stopMuxer();
}

TEST_F(TcpPeers, RelayDropsBadHeadersAndOversizedFramesWithoutAnError) {
  openRelay();
  EngineLogCapture log;
  std::string f = FakeFrameServer::frame(rtp(98, 1, "first"));
  ASSERT_TRUE(relay_.sendRaw(0, f.substr(0, 2)));
  ASSERT_TRUE(log.waitFor("]: relay peer frame header 2 of 4 bytes\n"));
  ASSERT_TRUE(relay_.sendRaw(0, f.substr(2)));
  ASSERT_TRUE(waitUntil([&] { return video_.all().size() == 1; }));

  // Once the header is refused, the reader takes the 16-byte body as four more headers and drops
  // those too. A body that is not a multiple of 4 would leave it out of step with the next real
  // frame.
  std::string odd = FakeFrameServer::frame(rtp(98, 2, "xyz!"));  // 16 bytes of RTP: 4-byte aligned
  odd[0] = 'X';
  std::string payload1500(1500 - 12, 'p');
  std::string big = FakeFrameServer::frame(rtp(98, 4, payload1500 + "q"));  // 1501: header dropped, body read
  // 1501 + 3 = 1504 bytes, or 376 whole headers, so the valid 1500-byte frame after it starts on a
  // boundary and is delivered.
  big.append(3, '\0');                                                      // as headers; pad to 4
  ASSERT_TRUE(relay_.sendRaw(0, odd + big + FakeFrameServer::frame(rtp(98, 3, payload1500))));
  ASSERT_TRUE(waitUntil([&] { return video_.all().size() == 2; }));
  EXPECT_EQ(video_.all()[1], payload1500);
  EXPECT_TRUE(errors().empty());
  EXPECT_FALSE(pin_is_stopped(peer_));
}

TEST_F(TcpPeers, EachRelayPeerKeepsItsOwnIdentification) {
  auto cb = hooks_.relay();
  pin_t* a = nullptr;
  pin_t* b = nullptr;
  // Neither peer is launched, so the port does not matter. Both identifications are read only
  // after both peers exist, so storage shared between them would show up in the first.
  ASSERT_EQ(tcprelay_peer_create(&a, &cb, "127.0.0.1", 1, "aaaaaa-first"), 0);
  ASSERT_EQ(tcprelay_peer_create(&b, &cb, "127.0.0.1", 1, "bb"), 0);
  EXPECT_EQ(std::string((const char*)tcprelay_peer_magic_id(a), 12), "aaaaaaclient");
  // A sid shorter than six characters is filled up with zero bytes: "bb", four zeros, then
  // "client". Both strings need the explicit length 12 to get past those zeros.
  EXPECT_EQ(std::string((const char*)tcprelay_peer_magic_id(b), 12), std::string("bb\0\0\0\0client", 12));
  tcprelay_peer_destroy(a);
  tcprelay_peer_destroy(b);
}

// ---- random input ----

TEST_F(TcpPeers, RandomBytesIntoBothReaders) {
  EngineLogCapture quiet;
  // The fixed seed makes each run draw the same sequence of numbers.
  std::mt19937 rng(2024);
  // Appends until there are at least n bytes, so with framed set the result can run past n by most
  // of a frame. About one step in three adds a frame with a body of 0 to 1599 bytes, some above
  // the 1500 limit. Its first two bytes are set to look like RTP of type 98 or 3, so that some
  // frames get as far as the demuxer.
  auto noise = [&](size_t n, bool framed) {
    std::string s;
    while (s.size() < n) {
      if (framed && rng() % 3 == 0) {
        std::string body(rng() % 1600, '\0');
        for (auto& c : body) c = (char)rng();
        if (body.size() > 1) body[0] = (char)0x80, body[1] = (char)(rng() % 2 ? 98 : 3);
        s += FakeFrameServer::frame(body);
      } else {
        s.push_back((char)rng());
      }
    }
    return s;
  };
  for (int i = 0; i < 12; ++i) {
    // TURN: a random opening (sometimes a real one), then random frames and bytes.
    FakeTurnServer server;
    // Odd rounds open properly and reach the frame reader; even rounds send 20 to 319 random bytes
    // as the opening.
    bool good = i % 2;
    server.setOpening(good ? FakeTurnServer::indication("chan") : noise(20 + rng() % 300, false));
    ASSERT_TRUE(server.start());
    Hooks hooks;
    auto cb = hooks.turn();
    pin_t* peer = nullptr;
    ASSERT_EQ(tcpturn_peer_create(&peer, &cb, server.host(), server.port()), 0);
    peer->set_output(peer, demuxer_);
    ASSERT_EQ(tcpturn_peer_launch(peer), 0);
    ASSERT_TRUE(server.waitForConnections(1));
    // The results are ignored because the peer may already have closed the connection over earlier
    // bytes.
    for (int k = 0; k < 4; ++k) server.sendRaw(0, noise(2000, true));
    server.close(0);
    ASSERT_TRUE(waitUntil([&] { return !hooks.errorList().empty(); }));
    tcpturn_peer_destroy(peer);
    // Which error comes first depends on the bytes, so only the number of reports is fixed: one,
    // even though the server closes as well.
    EXPECT_EQ(hooks.errorList().size(), 1u);

    // Relay: random frames and bytes after the identification.
    FakeRelayServer rserver;
    ASSERT_TRUE(rserver.start());
    Hooks rhooks;
    auto rcb = rhooks.relay();
    pin_t* rpeer = nullptr;
    ASSERT_EQ(tcprelay_peer_create(&rpeer, &rcb, rserver.host(), rserver.port(), "fuzz00"), 0);
    rpeer->set_output(rpeer, demuxer_);
    ASSERT_EQ(tcprelay_peer_launch(rpeer), 0);
    ASSERT_TRUE(rserver.waitForConnections(1));
    for (int k = 0; k < 4; ++k) rserver.sendRaw(0, noise(2000, true));
    rserver.close(0);
    ASSERT_TRUE(waitUntil([&] { return !rhooks.errorList().empty(); }));
    tcprelay_peer_destroy(rpeer);
    // Here the code is fixed too: the relay reader drops bad input without an error, so the
    // server's close is the only thing left to report.
    EXPECT_EQ(rhooks.errorList(), std::vector<int>{TCPRELAY_ERR_CLOSED});
  }
}
