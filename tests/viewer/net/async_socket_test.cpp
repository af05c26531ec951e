// Asynchronous sockets and the I/O queue over loopback, with the connect time-out in virtual
// time.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/engine_log.h"
#include "support/engine_runtime.h"
#include "support/virtual_clock.h"
#include "viewer/net/async_socket.h"

using lintel::testing::EngineLogCapture;
using lintel::testing::VirtualClock;
using lintel::testing::waitUntil;

namespace {

// Port 0, the default, lets the kernel choose a free port at bind, so no test depends on a fixed
// one. The port chosen has to be read back afterwards, since the address passed to bind still
// holds 0.
sockaddr_in loopback(uint16_t port = 0) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// Returns the port in host order, ready for loopback(), which converts it to network order again.
// The socket must already be bound.
uint16_t port_of(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

// A plain TCP socket on 127.0.0.1 with a kernel-chosen port; listening unless told not to.
int tcp_server(bool listening = true) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = loopback();
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // With a backlog the kernel completes handshakes before accept is called, so a test can connect
  // first and accept later on the same thread.
  if (listening) listen(fd, 4);
  return fd;
}

// The owner of one socket: records what its callbacks saw and on which thread.
struct Owner {
  // The callbacks reach the Owner through the socket's user_data, so each test calls
  // async_socket_fini before its Owner goes out of scope.
  async_socket_t sock;
  std::atomic<int> connects{0};
  // Starts at 1 so that a test expecting 0, a good connect, cannot pass unless connect_cb has
  // stored a status.
  std::atomic<int> status{1};
  std::atomic<int> reads{0};
  std::atomic<bool> connect_on_io{false}, connect_on_timer{false}, connect_on_caller{false};
  std::atomic<bool> read_off_io{false};
  // Like read_off_io, this only ever changes one way: a single read in the wrong order leaves its
  // mark, however many good ones follow.
  std::atomic<bool> connect_before_read{true};
  std::mutex mutex;
  std::string data;
  // Taken where the Owner is constructed, so connect_on_caller means something only if the same
  // thread then starts the connect.
  std::thread::id caller = std::this_thread::get_id();

  // The lambdas capture nothing, which lets them convert to plain C function pointers; all state
  // comes through user_data.
  static async_socket_callback_t callbacks() {
    async_socket_callback_t cb{};
    cb.connect_cb = [](async_socket_t* s, int status) {
      auto* o = static_cast<Owner*>(s->user_data);
      o->status = status;
      o->connect_on_io = async_socket_ioqueue_on_thread();
      o->connect_on_timer = timer_heap_on_thread(m_timer_heap);
      o->connect_on_caller = std::this_thread::get_id() == o->caller;
      // Counted last: tests wait for connects to reach 1 and then read the status and thread
      // flags, which must already be stored by then.
      ++o->connects;
    };
    cb.read_cb = [](async_socket_t* s) {
      auto* o = static_cast<Owner*>(s->user_data);
      if (!async_socket_ioqueue_on_thread()) o->read_off_io = true;
      // Only streams are checked, because a datagram socket is read without any connect before it.
      if (o->connects.load() == 0 && s->sock_type == ASYNC_SOCK_STREAM) o->connect_before_read = false;
      char buf[2048];
      int n = s->sock_type == ASYNC_SOCK_DGRAM ? async_socket_recvfrom(s, buf, sizeof buf, nullptr)
                                               : async_socket_recv(s, buf, sizeof buf);
      if (n > 0) {
        std::lock_guard<std::mutex> lock(o->mutex);
        o->data.append(buf, static_cast<size_t>(n));
      } else if (n == 0) {
        // After the peer closes, a stream stays readable with 0 bytes, so staying registered could
        // bring this callback back again and again.
        async_socket_detach(s);  // peer closed: no further events
      }
      ++o->reads;
    };
    return cb;
  }
  // Returns a copy under the lock, because read_cb appends on another thread while the tests poll
  // this.
  std::string received() {
    std::lock_guard<std::mutex> lock(mutex);
    return data;
  }
};

// Time-outs run on the clock_ that tests move by hand, so fifteen seconds pass without waiting.
// The data itself travels over real loopback sockets, hence the waitUntil calls around it.
class AsyncSocket : public lintel::testing::EngineRuntimeTest {
 protected:
  // Connects `o` to 127.0.0.1:port over TCP; returns async_socket_connect's result.
  int connectTo(Owner& o, uint16_t port, const time_val_t* timeout = nullptr) {
    auto cb = Owner::callbacks();
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
    // returning int. The socket is initialised even when the connect then fails, so the caller
    // owes it async_socket_fini either way.
    EXPECT_EQ(async_socket_init(&o.sock, AF_INET, ASYNC_SOCK_STREAM, &cb, &o), 0);
    sockaddr_in to = loopback(port);
    return async_socket_connect(&o.sock, reinterpret_cast<sockaddr*>(&to), sizeof to, timeout);
  }
};

}  // namespace

TEST_F(AsyncSocket, UdpBindRegistersAndDatagramsFlowBothWays) {
  EngineLogCapture log;
  Owner o;
  auto cb = Owner::callbacks();
  ASSERT_EQ(async_socket_init(&o.sock, AF_INET, ASYNC_SOCK_DGRAM, &cb, &o), 0);
  sockaddr_in any = loopback();
  ASSERT_EQ(async_socket_bind(&o.sock, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  EXPECT_TRUE(log.contains("[INFO]"));
  EXPECT_TRUE(log.contains("]: udp add ioqueue\n"));
  sockaddr_in mine{};
  ASSERT_EQ(async_socket_getsockname(&o.sock, &mine), 0);
  ASSERT_NE(mine.sin_port, 0);

  int peer = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in peer_addr = loopback();
  bind(peer, reinterpret_cast<sockaddr*>(&peer_addr), sizeof peer_addr);
  // The address used for bind still has port 0; it is rebuilt with the real port because the reply
  // below is sent to it.
  peer_addr = loopback(port_of(peer));
  ASSERT_EQ(sendto(peer, "ping", 4, 0, reinterpret_cast<sockaddr*>(&mine), sizeof mine), 4);
  ASSERT_TRUE(waitUntil([&] { return o.received() == "ping"; }));
  EXPECT_FALSE(o.read_off_io.load());

  ASSERT_EQ(async_socket_sendto(&o.sock, "pong", 4, &peer_addr), 4);
  char buf[8] = {};
  ASSERT_EQ(recv(peer, buf, sizeof buf, 0), 4);
  EXPECT_STREQ(buf, "pong");
  async_socket_fini(&o.sock);
  EXPECT_EQ(o.sock.fd, -1);
  close(peer);
}

// Several sockets ready at once come out of one wait as an array of (packed) epoll events:
// each is found by its token, whatever the event's alignment. The first read holds the I/O
// thread while datagrams reach the other sockets, so that the next wait returns them together.
TEST_F(AsyncSocket, SeveralEventsOfOneWaitReachTheirSockets) {
  // Socket 0 holds the I/O thread; the other four become ready meanwhile.
  constexpr int kSockets = 5;
  // held is guarded by the mutex and ends the wait in the callback. holding tells the test thread
  // that the I/O thread is now stuck there.
  struct Gate {
    std::mutex mutex;
    std::condition_variable open;
    bool held = true;
    std::atomic<bool> holding{false};
    std::atomic<int> reads[kSockets];
  } gate;
  // Before C++20 a default-constructed atomic has no defined value, so the counters are set by
  // hand.
  for (auto& r : gate.reads) r = 0;
  struct Slot {
    async_socket_t sock;
    Gate* gate;
    int index;
  } slots[kSockets];
  async_socket_callback_t cb{};
  cb.read_cb = [](async_socket_t* s) {
    auto* slot = static_cast<Slot*>(s->user_data);
    char buf[64];
    async_socket_recvfrom(s, buf, sizeof buf, nullptr);
    // The datagram is read before the wait, so socket 0 has nothing left to report when the thread
    // is let go. Blocking here blocks the I/O thread itself, which keeps it from collecting the
    // other sockets' events one at a time.
    if (slot->index == 0) {
      slot->gate->holding = true;
      std::unique_lock lock(slot->gate->mutex);
      slot->gate->open.wait(lock, [&] { return !slot->gate->held; });
    }
    ++slot->gate->reads[slot->index];
  };
  sockaddr_in addresses[kSockets];
  for (int i = 0; i < kSockets; ++i) {
    slots[i].gate = &gate;
    slots[i].index = i;
    ASSERT_EQ(async_socket_init(&slots[i].sock, AF_INET, ASYNC_SOCK_DGRAM, &cb, &slots[i]), 0);
    sockaddr_in any = loopback();
    ASSERT_EQ(async_socket_bind(&slots[i].sock, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    ASSERT_EQ(async_socket_getsockname(&slots[i].sock, &addresses[i]), 0);
  }
  int peer = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(sendto(peer, "x", 1, 0, reinterpret_cast<sockaddr*>(&addresses[0]), sizeof addresses[0]), 1);
  // Sending to the others before this point could let their events arrive in the same wait as the
  // first one, or in separate ones.
  ASSERT_TRUE(waitUntil([&] { return gate.holding.load(); }));
  for (int i = 1; i < kSockets; ++i)
    ASSERT_EQ(sendto(peer, "x", 1, 0, reinterpret_cast<sockaddr*>(&addresses[i]), sizeof addresses[i]), 1);
  {
    std::lock_guard lock(gate.mutex);
    gate.held = false;
  }
  gate.open.notify_all();
  // Each count must be exactly 1. An event handed to the wrong slot would give counts such as 2
  // and 0, and the wait would run out.
  ASSERT_TRUE(waitUntil([&] {
    for (auto& r : gate.reads)
      if (r.load() != 1) return false;
    return true;
  }));
  for (auto& slot : slots) async_socket_fini(&slot.sock);
  close(peer);
}

TEST_F(AsyncSocket, ConnectToAClosedPortFails) {
  EngineLogCapture log;
  // Keeping the socket bound also reserves the port, so no other program can start listening on it
  // during the test.
  int closed = tcp_server(/*listening=*/false);  // bound, not listening: the peer refuses
  Owner o;
  int r = connectTo(o, port_of(closed));
  // Either outcome is right: a non-blocking connect may report the refusal in its return value or
  // later through connect_cb.
  if (r == 0) {
    // In progress: the refusal arrives as the socket's first readiness.
    ASSERT_TRUE(waitUntil([&] { return o.connects.load() == 1; }));
    EXPECT_EQ(o.status.load(), ASYNC_SOCKET_ERR_CONNECT);
    EXPECT_TRUE(o.connect_on_io.load());
    EXPECT_TRUE(log.contains("]: connect failed\n:Connection refused"));
  } else {
    EXPECT_EQ(r, ASYNC_SOCKET_ERR_CONNECT);
    EXPECT_TRUE(log.contains("]: connect failed\n"));
  }
  async_socket_fini(&o.sock);
  EXPECT_LE(o.connects.load(), 1);
  close(closed);
}

TEST_F(AsyncSocket, ConnectToASpeakingServerReportsConnectThenTheData) {
  int server = tcp_server();
  Owner o;
  time_val_t five{5, 0};
  ASSERT_EQ(connectTo(o, port_of(server), &five), 0);
  int conn = accept(server, nullptr, nullptr);
  ASSERT_GE(conn, 0);
  // While a connect is in progress, the handshake alone is not reported: the silent server test
  // below completes one and still times out. These bytes are what bring both the connect and the
  // read callback.
  ASSERT_EQ(send(conn, "hello", 5, 0), 5);
  ASSERT_TRUE(waitUntil([&] { return o.received() == "hello"; }));
  EXPECT_EQ(o.connects.load(), 1);
  EXPECT_EQ(o.status.load(), 0);
  EXPECT_TRUE(o.connect_on_io.load() || o.connect_on_caller.load());
  EXPECT_TRUE(o.connect_before_read.load());
  EXPECT_FALSE(o.read_off_io.load());
  EXPECT_FALSE(async_socket_is_connecting(&o.sock));

  // And the other way, with the blocking send.
  ASSERT_EQ(async_socket_send(&o.sock, "world", 5), 5);
  char buf[8] = {};
  ASSERT_EQ(recv(conn, buf, sizeof buf, 0), 5);
  EXPECT_STREQ(buf, "world");

  // The time-out was cancelled: nothing follows when its time comes.
  clock_.advance(6000);
  EXPECT_EQ(timer_heap_count(m_timer_heap), 0);
  async_socket_fini(&o.sock);
  EXPECT_EQ(o.connects.load(), 1);
  close(conn);
  close(server);
}

TEST_F(AsyncSocket, SilentServerEndsInATimeOutAfterFifteenSeconds) {
  EngineLogCapture log;
  int server = tcp_server();
  Owner o;
  // No time-out is passed, so the default applies. The clock stops at 14999 ms, where nothing may
  // have happened, and the last millisecond makes 15000.
  ASSERT_EQ(connectTo(o, port_of(server)), 0);
  ASSERT_TRUE(log.contains("]: connect is in progress\n"));
  int conn = accept(server, nullptr, nullptr);  // connected, but the server never speaks
  ASSERT_GE(conn, 0);
  clock_.advance(14999);
  clock_.advance(0);
  EXPECT_EQ(o.connects.load(), 0);
  clock_.advance(1);
  ASSERT_TRUE(waitUntil([&] { return o.connects.load() == 1; }));
  EXPECT_EQ(o.status.load(), ASYNC_SOCKET_ERR_TIMEOUT);
  EXPECT_TRUE(o.connect_on_timer.load());
  EXPECT_TRUE(async_socket_is_stopped(&o.sock));
  EXPECT_TRUE(log.contains("]: connect timeout\n"));

  // Data arriving later only detaches the stopped socket: no second connect callback.
  ASSERT_EQ(send(conn, "late", 4, 0), 4);
  // This line shows that the late data has been handled. Without waiting for it, the counts below
  // could be right merely because the event had not arrived yet.
  ASSERT_TRUE(log.waitFor("]: the socket has been stopped\n"));
  async_socket_fini(&o.sock);
  EXPECT_EQ(o.connects.load(), 1);
  EXPECT_EQ(o.reads.load(), 0);
  close(conn);
  close(server);
}

TEST_F(AsyncSocket, CloseDuringConnectCancelsTheTimeOut) {
  int server = tcp_server();
  Owner o;
  ASSERT_EQ(connectTo(o, port_of(server)), 0);
  EXPECT_EQ(timer_heap_count(m_timer_heap), 1);
  async_socket_fini(&o.sock);
  EXPECT_EQ(timer_heap_count(m_timer_heap), 0);
  // An id of 0 marks the timer entry as no longer scheduled.
  EXPECT_EQ(o.sock.timeout.id, 0);
  clock_.advance(20000);
  int conn = accept(server, nullptr, nullptr);
  // The client end is already closed, so this send may hit a broken connection; MSG_NOSIGNAL keeps
  // SIGPIPE from ending the test program.
  if (conn >= 0) send(conn, "x", 1, MSG_NOSIGNAL);
  EXPECT_EQ(o.connects.load(), 0);
  EXPECT_EQ(o.reads.load(), 0);
  if (conn >= 0) close(conn);
  close(server);
}

TEST_F(AsyncSocket, CloseWaitsForARunningReadCallback) {
  EngineLogCapture log;
  struct Slow {
    async_socket_t sock;
    std::atomic<bool> entered{false}, release{false}, returned{false};
  } slow;
  async_socket_callback_t cb{};
  // Stays inside the callback until the test sets release, so the close below meets a callback
  // that is still running.
  cb.read_cb = [](async_socket_t* s) {
    auto* o = static_cast<Slow*>(s->user_data);
    o->entered = true;
    while (!o->release) std::this_thread::yield();
    o->returned = true;
  };
  ASSERT_EQ(async_socket_init(&slow.sock, AF_INET, ASYNC_SOCK_DGRAM, &cb, &slow), 0);
  sockaddr_in any = loopback();
  ASSERT_EQ(async_socket_bind(&slow.sock, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  sockaddr_in mine{};
  async_socket_getsockname(&slow.sock, &mine);
  int peer = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sendto(peer, "x", 1, 0, reinterpret_cast<sockaddr*>(&mine), sizeof mine);
  ASSERT_TRUE(waitUntil([&] { return slow.entered.load(); }));

  std::atomic<bool> closed{false};
  // The close needs its own thread: it waits for the callback, which waits for release, which this
  // thread sets. Called here, it would never return.
  std::thread closer([&] {
    async_socket_fini(&slow.sock);
    closed = true;
  });
  ASSERT_TRUE(log.waitFor("]: the socket is busy,waiting\n"));
  EXPECT_FALSE(closed.load());
  slow.release = true;
  closer.join();
  // Read after the join: had the close not waited, returned could still be false here.
  EXPECT_TRUE(slow.returned.load());
  close(peer);
}

TEST_F(AsyncSocket, BlockingSendWaitsForRoomAndDeliversEverything) {
  EngineLogCapture log;
  int server = tcp_server();
  Owner o;
  ASSERT_EQ(connectTo(o, port_of(server)), 0);
  int conn = accept(server, nullptr, nullptr);
  ASSERT_GE(conn, 0);
  // More than the socket buffers hold: the send has to wait for the reader, which starts
  // only once the sender waits.
  std::vector<char> out(16 * 1024 * 1024);
  // Gives 3, 10, 17 and so on modulo 256. As 7 is odd, all 256 values occur before the pattern
  // repeats, so pieces in the wrong place show up in the comparison.
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(i * 7 + 3);
  std::atomic<int> result{-2};
  // The send returns only when everything is handed over, and this thread is the reader, so
  // sending from here would block for good.
  std::thread sender([&] { result = async_socket_send(&o.sock, out.data(), static_cast<int>(out.size())); });
  ASSERT_TRUE(log.waitFor("]: wait writeable\n"));
  std::vector<char> in;
  in.reserve(out.size());
  char buf[65536];
  while (in.size() < out.size()) {
    ssize_t n = recv(conn, buf, sizeof buf, 0);
    // An early end leaves the loop, so a short transfer fails the comparisons below instead of
    // hanging.
    if (n <= 0) break;
    in.insert(in.end(), buf, buf + n);
  }
  sender.join();
  EXPECT_EQ(result.load(), static_cast<int>(out.size()));
  EXPECT_TRUE(in == out);
  async_socket_fini(&o.sock);
  close(conn);
  close(server);
}

TEST_F(AsyncSocket, CloseDuringAPendingSendEndsItWithThePartSent) {
  EngineLogCapture log;
  int server = tcp_server();
  Owner o;
  ASSERT_EQ(connectTo(o, port_of(server)), 0);
  int conn = accept(server, nullptr, nullptr);  // never reads
  ASSERT_GE(conn, 0);
  std::vector<char> out(8 * 1024 * 1024, 'z');
  std::atomic<int> result{-2};
  std::thread sender([&] { result = async_socket_send(&o.sock, out.data(), static_cast<int>(out.size())); });
  ASSERT_TRUE(log.waitFor("]: wait writeable\n"));
  // Closing from this thread has to wake the sender, which nothing else would do, as the peer
  // never reads.
  async_socket_fini(&o.sock);
  sender.join();
  // Some bytes went into the socket buffers before the wait began, so the result is above 0; with
  // no reader, 8 MiB cannot all have fitted.
  EXPECT_GT(result.load(), 0);
  EXPECT_LT(result.load(), static_cast<int>(out.size()));
  close(conn);
  close(server);
}

TEST_F(AsyncSocket, DetachedSocketRaisesNoEventsAndBlocksAgain) {
  EngineLogCapture log;
  Owner o;
  auto cb = Owner::callbacks();
  ASSERT_EQ(async_socket_init(&o.sock, AF_INET, ASYNC_SOCK_DGRAM, &cb, &o), 0);
  sockaddr_in any = loopback();
  ASSERT_EQ(async_socket_bind(&o.sock, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  EXPECT_NE(fcntl(o.sock.fd, F_GETFL) & O_NONBLOCK, 0);
  async_socket_detach(&o.sock);
  EXPECT_TRUE(log.contains("]: detach aysnc socket\n"));
  EXPECT_EQ(fcntl(o.sock.fd, F_GETFL) & O_NONBLOCK, 0);
  sockaddr_in mine{};
  async_socket_getsockname(&o.sock, &mine);
  int peer = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sendto(peer, "x", 1, 0, reinterpret_cast<sockaddr*>(&mine), sizeof mine);
  // The datagram waits in the socket; a fresh registration would bring it to read_cb.
  char buf[4];
  // The descriptor blocks again, so this waits for the datagram to arrive. Finding it still queued
  // proves that no callback took it.
  EXPECT_EQ(recv(o.sock.fd, buf, sizeof buf, 0), 1);
  EXPECT_EQ(o.reads.load(), 0);
  async_socket_fini(&o.sock);
  close(peer);
}

TEST_F(AsyncSocket, RelayPeerConnectBlocksAndCallsBackOnTheCaller) {
  int server = tcp_server();
  Owner o;
  auto cb = Owner::callbacks();
  ASSERT_EQ(async_socket_relaypeer_init(&o.sock, AF_INET, ASYNC_SOCK_STREAM, &cb, &o), 0);
  EXPECT_EQ(fcntl(o.sock.fd, F_GETFL) & O_NONBLOCK, 0);
  sockaddr_in to = loopback(port_of(server));
  ASSERT_EQ(async_socket_relaypeer_connect(&o.sock, reinterpret_cast<sockaddr*>(&to), sizeof to, nullptr), 0);
  // Checked without waiting: the callback has already run, on this thread, when the connect
  // returns.
  EXPECT_EQ(o.connects.load(), 1);
  EXPECT_EQ(o.status.load(), 0);
  EXPECT_TRUE(o.connect_on_caller.load());
  int conn = accept(server, nullptr, nullptr);
  ASSERT_EQ(send(conn, "relay", 5, 0), 5);
  ASSERT_TRUE(waitUntil([&] { return o.received() == "relay"; }));
  async_socket_fini(&o.sock);
  close(conn);
  close(server);
}

// The relay socket's connect waits on the caller's thread, but no longer than its time-out:
// a listener whose accept queue is full drops the handshake, so only the time-out ends it.
TEST_F(AsyncSocket, RelayPeerConnectIsBoundedAndFailuresCallNothing) {
  EngineLogCapture log;
  int server = tcp_server(false);
  // On Linux a backlog of 0 still admits one finished connection, so one filler takes the place
  // and the rest find the queue full. They are non-blocking because their own connects would
  // otherwise hang here.
  listen(server, 0);
  sockaddr_in to = loopback(port_of(server));
  std::vector<int> fillers;
  for (int i = 0; i < 3; ++i) {
    int f = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    connect(f, reinterpret_cast<sockaddr*>(&to), sizeof to);
    fillers.push_back(f);
  }
  Owner o;
  auto cb = Owner::callbacks();
  ASSERT_EQ(async_socket_relaypeer_init(&o.sock, AF_INET, ASYNC_SOCK_STREAM, &cb, &o), 0);
  time_val_t timeout = {0, 300};
  // This time-out runs in real time: clock_ is never advanced here. Five seconds leaves a slow
  // machine ample room over the 300 ms, yet is far less than the kernel's own connect retries
  // take.
  auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(async_socket_relaypeer_connect(&o.sock, reinterpret_cast<sockaddr*>(&to), sizeof to, &timeout),
            ASYNC_SOCKET_ERR_TIMEOUT);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  EXPECT_TRUE(log.contains("]: connect timeout\n"));
  EXPECT_EQ(fcntl(o.sock.fd, F_GETFL) & O_NONBLOCK, 0);  // blocking again
  async_socket_fini(&o.sock);

  // Nobody listening: refused at once.
  Owner refused;
  ASSERT_EQ(async_socket_relaypeer_init(&refused.sock, AF_INET, ASYNC_SOCK_STREAM, &cb, &refused), 0);
  int closed = tcp_server(false);
  sockaddr_in nobody = loopback(port_of(closed));
  EXPECT_EQ(async_socket_relaypeer_connect(&refused.sock, reinterpret_cast<sockaddr*>(&nobody), sizeof nobody,
                                           nullptr),
            ASYNC_SOCKET_ERR_CONNECT);
  async_socket_fini(&refused.sock);
  // A relay connect reports failure only by its return value, unlike the asynchronous connect,
  // whose later failures come through connect_cb.
  EXPECT_EQ(o.connects.load() + refused.connects.load(), 0);
  for (int f : fillers) close(f);
  close(closed);
  close(server);
}

TEST_F(AsyncSocket, SecondIoQueueIsRefused) {
  EngineLogCapture log;
  // The refused call must leave the running queue in place, since g_ioqueue is the one pointer to
  // it that the program shares.
  async_socket_ioqueue_t* first = g_ioqueue;
  EXPECT_EQ(async_socket_ioqueue_init(), -1);
  EXPECT_TRUE(log.contains("]: assert g_ioqueue == NULL failed"));
  EXPECT_EQ(g_ioqueue, first);
}

// Uses no fixture: both failures come before an I/O queue or timer heap is needed.
TEST(AsyncSocketPlain, SocketCreationFailureAndMissingStorage) {
  EngineLogCapture log;
  async_socket_t s;
  EXPECT_EQ(async_socket_init(nullptr, AF_INET, ASYNC_SOCK_DGRAM, nullptr, nullptr), -1);
  // No address family has the number 12345, so the system's socket call itself fails. The failed
  // init must still set fd to -1, as s was never initialised and async_socket_fini is called on it
  // afterwards.
  EXPECT_EQ(async_socket_init(&s, 12345, ASYNC_SOCK_DGRAM, nullptr, nullptr), ASYNC_SOCKET_ERR_CREATE);
  EXPECT_TRUE(log.contains("]: create socket failed: "));
  EXPECT_EQ(s.fd, -1);
  async_socket_fini(&s);
}
