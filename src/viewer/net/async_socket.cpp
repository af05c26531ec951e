/*
 * Runs TCP and UDP sockets on one epoll thread and reports connects and incoming data through
 * callbacks. A socket is initialised, then bound or connected, which registers it under a token;
 * the I/O thread looks each event's token up and either completes a pending connect or calls the
 * read callback. Sending and receiving happen on the caller's thread. Closing goes through
 * async_socket_fini, which marks the socket stopped, unregisters it and waits for running
 * callbacks, sends and the connect timer. The queue has to exist before the first socket is
 * initialised and has to outlive the last one.
 */
#include "viewer/net/async_socket.h"

#include <errno.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <new>
#include <unordered_map>

#include "viewer/utils/log.h"

// Copied into each socket by init_socket, so a socket initialised while this is null keeps a null
// queue.
async_socket_ioqueue_t* g_ioqueue = nullptr;

struct async_socket_ioqueue_t {
  int epfd = -1;
  // The read end is registered with epoll; a write to the other end wakes the I/O thread, which
  // otherwise waits without a time-out.
  int pipefd[2] = {-1, -1};
  pthread_t thread{};
  // Checked between batches of events, so a batch already fetched is still worked through.
  std::atomic<int> stop{0};
  async_socket_t* pipe_sock = nullptr;
  // Serialises a connect's completion (I/O thread) against its time-out (timer thread).
  pthread_mutex_t mutex;
  // Registered sockets by token: an event is dispatched only while its socket is in here, so
  // no event reaches a record after async_socket_fini.
  std::mutex reg_mutex;
  // The pointers are borrowed: the records belong to the sockets' owners, apart from pipe_sock,
  // which the queue frees itself.
  std::unordered_map<uint64_t, async_socket_t*> registry;
};

namespace {

constexpr int kMaxEvents = 20;
constexpr int kDefaultConnectTimeoutSec = 15;
// Starts at 1 because a zeroed socket has token 0, which async_socket_ioqueue_add takes as "none
// given yet".
std::atomic<uint64_t> g_next_token{1};
// Meaningful only while g_io_thread_set is true, since pthread_t has no portable value for "no
// thread".
std::atomic<pthread_t> g_io_thread{};
std::atomic<bool> g_io_thread_set{false};

// The flags in async_socket_t are plain ints shared between threads. This acquire load pairs with
// the release in store(), so a thread that sees a flag also sees what was written before it.
int load(const int* p) { return __atomic_load_n(p, __ATOMIC_ACQUIRE); }
void store(int* p, int v) { __atomic_store_n(p, v, __ATOMIC_RELEASE); }

// Changes just O_NONBLOCK and keeps the other status flags; if they cannot be read, the descriptor
// stays as it is.
void set_blocking(int fd, bool blocking) {
  int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0) return;
  fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
}

// Wipes the whole record, so it must not be used on a socket that is still open: its descriptor
// and registration would be lost. On failure fd stays -1, which the other calls take as "no
// socket".
int init_socket(async_socket_t* async_sock, int af, int type, const async_socket_callback_t* cb, void* user_data,
                bool blocking) {
  if (!async_sock) return -1;
  memset(async_sock, 0, sizeof *async_sock);
  async_sock->fd = -1;
  // Needed even though nothing is scheduled yet: async_socket_fini waits on this entry whether or
  // not a connect ever armed it.
  timer_entry_init(&async_sock->timeout, 0, async_sock, nullptr);
  int sys_type = type == ASYNC_SOCK_STREAM ? SOCK_STREAM : SOCK_DGRAM;
  int fd = socket(af, sys_type | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    ELOG_E("create socket failed: %s", strerror(errno));
    return ASYNC_SOCKET_ERR_CREATE;
  }
  if (!blocking) set_blocking(fd, false);
  // Matters for blocking sockets: a send stuck for 1 s fails with EAGAIN, and async_socket_send
  // then goes on to its polling step, where it can notice a stop.
  struct timeval send_timeout = {1, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof send_timeout);
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // Without this, small writes could be held back until earlier data is acknowledged.
  if (type == ASYNC_SOCK_STREAM) setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  async_sock->fd = fd;
  async_sock->sock_type = type == ASYNC_SOCK_STREAM ? ASYNC_SOCK_STREAM : ASYNC_SOCK_DGRAM;
  async_sock->ioqueue = g_ioqueue;
  async_sock->user_data = user_data;
  if (cb) async_sock->cb = *cb;
  return 0;
}

// Takes the I/O queue's mutex unless the socket is stopped meanwhile. The other side may be
// closing the socket from inside a connect callback while it holds the mutex and waits for
// this thread to leave; seeing the stop lets it go on.
bool lock_unless_stopped(async_socket_ioqueue_t* q, async_socket_t* async_sock) {
  while (pthread_mutex_trylock(&q->mutex) != 0) {
    if (load(&async_sock->stopped)) return false;
    // 1,000,000 ns, so the mutex and the stop flag are tried about once per millisecond.
    struct timespec pause = {0, 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  // True does not prove the socket is still running: a first try that succeeds never looks at
  // stopped. Both callers check it again under the mutex.
  return true;
}

// Runs when a connect's time is up. The first test is made without the mutex; the second, under
// it, settles the race with complete_connect. Whichever takes the mutex first wins: a completion
// clears connecting, a time-out sets stopped, and the other then backs off.
void connect_timeout(timer_heap_t*, timer_entry_t* entry) {
  async_socket_t* async_sock = static_cast<async_socket_t*>(entry->user_data);
  ELOG_I("connect timeout");
  if (load(&async_sock->connecting) && !load(&async_sock->stopped) && async_sock->ioqueue) {
    if (!lock_unless_stopped(async_sock->ioqueue, async_sock)) {
      ELOG_W("the socket is stopped");
      return;
    }
    if (load(&async_sock->connecting) && !load(&async_sock->stopped) && entry->id != 0) {
      // Stopped before the callback, which may close the socket itself.
      store(&async_sock->stopped, 1);
      if (async_sock->cb.connect_cb) async_sock->cb.connect_cb(async_sock, ASYNC_SOCKET_ERR_TIMEOUT);
    }
    // The record is read again here, so the callback may close the socket but must not free the
    // record.
    pthread_mutex_unlock(&async_sock->ioqueue->mutex);
  } else {
    ELOG_W("the socket is stopped");
  }
}

// The first read readiness (or writability, for async_socket_connect_writable) after a TCP
// connect started: its completion.
void complete_connect(async_socket_ioqueue_t* q, async_socket_t* async_sock) {
  ELOG_I("the socket is connecting\n");
  bool locked = lock_unless_stopped(q, async_sock);
  if (!locked || load(&async_sock->stopped)) {
    ELOG_I("the socket has been stopped");
    if (locked) pthread_mutex_unlock(&q->mutex);
    async_socket_detach(async_sock);
    return;
  }
  // Done under the mutex: a time-out that fires just now waits for it and then finds connecting
  // cleared.
  timer_heap_cancel(nullptr, &async_sock->timeout, 0);
  int err = 0;
  socklen_t len = sizeof err;
  // Readiness says only that the attempt has ended. SO_ERROR tells how: 0 for success, or for
  // instance ECONNREFUSED, which becomes ASYNC_SOCKET_ERR_CONNECT. If the query itself fails, its
  // errno counts as the result.
  if (getsockopt(async_sock->fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
  int status = 0;
  if (err != 0) {
    errno = err;
    ELOG_SYSERR("connect failed\n");
    status = ASYNC_SOCKET_ERR_CONNECT;
  } else {
    ELOG_I("connect success\n");
  }
  // Cleared before the callback, so that the owner sees the connect as finished and the next event
  // goes to the read callback.
  store(&async_sock->connecting, 0);
  if (async_sock->cb.connect_cb) async_sock->cb.connect_cb(async_sock, status);
  pthread_mutex_unlock(&q->mutex);
  // The callback may have closed the socket. If not, registering again recomputes the event mask
  // with connecting at 0, which drops EPOLLOUT. A socket left with EPOLLOUT would be reported
  // writable over and over, and each report would be taken for incoming data.
  if (!load(&async_sock->stopped) && async_sock->fd > 0) {
    async_socket_ioqueue_delete(q, async_sock);
    async_socket_ioqueue_add(q, async_sock);
  }
}

// The I/O thread. It handles sockets one after another, so a callback that blocks holds up every
// other socket of the queue.
void* ioqueue_poll(void* arg) {
  async_socket_ioqueue_t* q = static_cast<async_socket_ioqueue_t*>(arg);
  struct epoll_event events[kMaxEvents];
  while (!q->stop.load()) {
    int n = epoll_wait(q->epfd, events, kMaxEvents, -1);
    if (n < 0) {
      if (errno != EINTR) ELOG_SYSERR("kevent failed");
      continue;
    }
    for (int i = 0; i < n; ++i) {
      async_socket_t* async_sock = nullptr;
      {
        std::lock_guard<std::mutex> lock(q->reg_mutex);
        // epoll_event is packed: its data field is not aligned, so it is copied out first.
        std::uint64_t token;
        memcpy(&token, &events[i].data, sizeof token);
        auto it = q->registry.find(token);
        if (it == q->registry.end()) continue;  // closed or detached meanwhile
        async_sock = it->second;
        // Set under the same lock as the lookup. async_socket_ioqueue_delete takes that lock too,
        // so a closing thread either removes the token first and the event is dropped, or it finds
        // busy set afterwards and waits.
        store(&async_sock->busy, 1);
      }
      // Takes a stopped socket out of epoll, but the dispatch below still runs this once, so a
      // read callback has to cope with a socket that was just stopped.
      if (load(&async_sock->stopped)) async_socket_detach(async_sock);
      switch (async_sock->event_type) {
        case ASYNC_EVENT_DATA:
          if (load(&async_sock->connecting))
            complete_connect(q, async_sock);
          else if (async_sock->cb.read_cb)
            async_sock->cb.read_cb(async_sock);
          break;
        case ASYNC_EVENT_PIPE:
          // The bytes stay unread. async_socket_ioqueue_fini sets stop before it writes them, so
          // the loop ends after this batch.
          ELOG_I("pipe event");
          break;
        default:
          ELOG_W("unknonw aysnc socket type");
          break;
      }
      // Written after the callback has returned, so the record must stay allocated until then even
      // if the callback closed the socket.
      store(&async_sock->busy, 0);
    }
  }
  return nullptr;
}

// Returns 0 both for a finished connect and for one under way; the outcome of the latter comes
// later through connect_cb. An immediate failure is told by the return value alone. For UDP,
// connect() just fixes the peer address: no registration and no callback.
int start_connect(async_socket_t* async_sock, const struct sockaddr* addr, socklen_t len, const time_val_t* timeout) {
  if (!ENGINE_ASSERT(async_sock != NULL && addr != NULL)) return -1;
  if (async_sock->fd <= 0) return ASYNC_SOCKET_ERR_CONNECT;
  if (async_sock->sock_type == ASYNC_SOCK_DGRAM) return connect(async_sock->fd, addr, len);
  async_sock->event_type = ASYNC_EVENT_DATA;
  store(&async_sock->connecting, 1);
  int r = connect(async_sock->fd, addr, len);
  if (r == 0) {
    // Not connecting any more before the socket can raise events.
    store(&async_sock->connecting, 0);
    async_socket_ioqueue_add(async_sock->ioqueue, async_sock);
    // Here the callback runs on the caller's thread, before this function returns, and the I/O
    // thread may already be delivering data.
    if (async_sock->cb.connect_cb) async_sock->cb.connect_cb(async_sock, 0);
    ELOG_D("connect success");
    return 0;
  }
  if (errno == EINPROGRESS || errno == EAGAIN) {
    // Kept at once because the log calls may change errno.
    int err = errno;
    ELOG_I("connect is in progress");
    ELOG_I("connect result: %d, errno: %d", r, err);
    time_val_t delay = {kDefaultConnectTimeoutSec, 0};
    if (timeout) delay = *timeout;
    // Scheduled before the socket is added below, so that a completion on the I/O thread finds a
    // timer it can cancel. With no time-out given the delay is {15, 0}, 15 seconds.
    timer_entry_init(&async_sock->timeout, 1, async_sock, connect_timeout);
    timer_heap_schedule(nullptr, &async_sock->timeout, &delay);
    // connecting is still 1 here: it selects EPOLLOUT where asked for and sends the first event to
    // complete_connect.
    async_socket_ioqueue_add(async_sock->ioqueue, async_sock);
    return 0;
  }
  ELOG_E("connect failed");
  // Nothing is armed or registered on this path, but the descriptor is still open and the owner
  // has to call async_socket_fini.
  store(&async_sock->connecting, 0);
  return ASYNC_SOCKET_ERR_CONNECT;
}

bool would_block(int err) { return err == EAGAIN || err == EWOULDBLOCK; }

}  // namespace

// A null socket counts as stopped and, below, as not connecting, so loops that wait on either one
// end.
int async_socket_is_stopped(const async_socket_t* sock) { return sock ? load(&sock->stopped) : 1; }
int async_socket_is_connecting(const async_socket_t* sock) { return sock ? load(&sock->connecting) : 0; }

int async_socket_init(async_socket_t* sock, int af, int type, const async_socket_callback_t* cb, void* user_data) {
  return init_socket(sock, af, type, cb, user_data, false);
}

// Leaves the descriptor blocking, unlike async_socket_init; async_socket_relaypeer_connect
// switches it only for the time of the connect.
int async_socket_relaypeer_init(async_socket_t* sock, int af, int type, const async_socket_callback_t* cb,
                                void* user_data) {
  return init_socket(sock, af, type, cb, user_data, true);
}

int async_socket_bind(async_socket_t* sock, const struct sockaddr* addr, socklen_t len) {
  if (!ENGINE_ASSERT(sock != NULL && addr != NULL) || sock->fd <= 0) return -1;
  if (bind(sock->fd, addr, len) != 0) {
    ELOG_SYSERR("bind failed");
    return -1;
  }
  // A TCP socket is registered when it connects. A UDP socket may never connect, so it is
  // registered here, and its read callback can run before this function returns.
  if (sock->sock_type != ASYNC_SOCK_DGRAM) return 0;
  sock->event_type = ASYNC_EVENT_DATA;
  ELOG_I("udp add ioqueue\n");
  return async_socket_ioqueue_add(sock->ioqueue, sock);
}

int async_socket_connect(async_socket_t* sock, const struct sockaddr* addr, socklen_t len, const time_val_t* timeout) {
  return start_connect(sock, addr, len, timeout);
}

// A finished TCP handshake makes a socket writable, not readable. async_socket_connect watches for
// input alone and so reports success once the peer has sent something or closed; this variant
// reports it as soon as the handshake is done.
int async_socket_connect_writable(async_socket_t* sock, const struct sockaddr* addr, socklen_t len,
                                  const time_val_t* timeout) {
  if (sock) sock->connect_on_writable = 1;
  return start_connect(sock, addr, len, timeout);
}

// Holds the caller until the connect is settled and uses neither the timer nor the queue's mutex.
// connect_cb is called on success only; a failure is told by the return value.
int async_socket_relaypeer_connect(async_socket_t* sock, const struct sockaddr* addr, socklen_t len,
                                   const time_val_t* timeout) {
  if (!ENGINE_ASSERT(sock != NULL && addr != NULL)) return -1;
  if (sock->fd <= 0) return ASYNC_SOCKET_ERR_CONNECT;
  if (sock->sock_type == ASYNC_SOCK_DGRAM) return connect(sock->fd, addr, len);
  // Bounded wait on this thread: a non-blocking connect polled for at most the time-out,
  // instead of the system's own connect time-out of minutes.
  int64_t wait_ms = (int64_t)kDefaultConnectTimeoutSec * 1000;
  // {2, 500} gives 2500 ms. A negative result is raised to 0 below, and then a connect that does
  // not finish at once is reported as timed out.
  if (timeout) wait_ms = timeout->sec * 1000 + timeout->msec;
  if (wait_ms < 0) wait_ms = 0;
  set_blocking(sock->fd, false);
  store(&sock->connecting, 1);
  int status = 0;
  if (connect(sock->fd, addr, len) != 0) {
    // After EINTR the connect goes on in the background, so it is waited for just like
    // EINPROGRESS.
    if (errno != EINPROGRESS && errno != EINTR) {
      ELOG_SYSERR("connect failed\n");
      status = ASYNC_SOCKET_ERR_CONNECT;
    } else {
      struct timespec start;
      clock_gettime(CLOCK_MONOTONIC, &start);
      // Preset so that leaving the loop at the deadline, or because the socket was stopped,
      // reports a time-out.
      status = ASYNC_SOCKET_ERR_TIMEOUT;
      for (;;) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // The nanosecond part may be negative: from 10.9 s to 12.1 s it is 2000 - 800 = 1200 ms.
        // The monotonic clock keeps changes of the system time out of this.
        int64_t spent = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (spent >= wait_ms || load(&sock->stopped)) break;
        int64_t left = wait_ms - spent;
        struct pollfd pfd = {sock->fd, POLLOUT, 0};
        int r = poll(&pfd, 1, (int)(left < 100 ? left : 100));  // 100 ms steps: see a stop
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
          ELOG_SYSERR("poll failed");
          status = ASYNC_SOCKET_ERR_CONNECT;
          break;
        }
        if (r == 0) continue;
        int err = 0;
        socklen_t err_len = sizeof err;
        if (getsockopt(sock->fd, SOL_SOCKET, SO_ERROR, &err, &err_len) != 0) err = errno;
        if (err != 0) {
          errno = err;
          ELOG_SYSERR("connect failed\n");
          status = ASYNC_SOCKET_ERR_CONNECT;
        } else {
          status = 0;
        }
        break;
      }
      if (status == ASYNC_SOCKET_ERR_TIMEOUT) ELOG_E("connect timeout");
    }
  }
  // Restored after a failure as well, as the socket was initialised to be blocking.
  set_blocking(sock->fd, true);
  store(&sock->connecting, 0);
  if (status != 0) return status;
  sock->event_type = ASYNC_EVENT_DATA;
  // Comes after connecting was cleared, or the first incoming data would be taken for the
  // completion of a connect.
  async_socket_ioqueue_add(sock->ioqueue, sock);
  if (sock->cb.connect_cb) sock->cb.connect_cb(sock, 0);
  ELOG_D("connect success");
  return 0;
}

// Returns len when everything was sent, fewer bytes when the socket was stopped midway, and -1 on
// an error even if part of the data has gone out. With 600 of 1000 bytes taken at first, step 2
// sends the other 400 and the result is 1000; a stop in between gives 600.
int async_socket_send(async_socket_t* sock, const void* buf, int len) {
  if (!sock || !buf || len < 0 || sock->fd <= 0) return -1;
  // Counted so that async_socket_fini keeps the descriptor open while a send uses it; once closed,
  // its number could be given to another file.
  __atomic_add_fetch(&sock->senders, 1, __ATOMIC_ACQ_REL);
  const char* bytes = static_cast<const char*>(buf);
  int sent = 0;
  int result = -1;
  // Step 1: send while the socket takes it.
  while (sent < len) {
    // MSG_NOSIGNAL turns a write to a closed connection into EPIPE; the default would be a
    // SIGPIPE, which ends the process.
    ssize_t n = send(sock->fd, bytes + sent, static_cast<size_t>(len - sent), MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<int>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && !would_block(errno)) {
      // An error on a stopped socket is expected, since closing shuts it down under the sender. It
      // is not logged, and the bytes sent so far are returned.
      if (!load(&sock->stopped)) {
        ELOG_SYSERR("send step 1 failed\n");
        goto out;
      }
      break;
    } else {
      break;
    }
  }
  // Step 2: wait for room in 100 ms steps until everything is gone or the socket stops.
  if (sent < len) {
    ELOG_I("wait writeable");
    // There is no overall time limit: a peer that takes no data keeps the caller here until the
    // socket is stopped or fails.
    while (!load(&sock->stopped) && sent < len) {
      struct pollfd pfd = {sock->fd, POLLOUT, 0};
      int r = poll(&pfd, 1, 100);
      if (r < 0) {
        if (errno == EINTR) continue;
        ELOG_SYSERR("select failed\n");
        goto out;
      }
      if (r == 0) continue;
      ssize_t n = send(sock->fd, bytes + sent, static_cast<size_t>(len - sent), MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR || would_block(errno)) continue;
        if (load(&sock->stopped)) break;
        ELOG_SYSERR("send step 2 failed\n");
        goto out;
      }
      sent += static_cast<int>(n);
    }
  }
  result = sent;
// Each path after the count was raised leaves through here, so the count always comes back down.
out:
  __atomic_sub_fetch(&sock->senders, 1, __ATOMIC_ACQ_REL);
  return result;
}

// A single attempt, without waiting for room. A null address sends to the peer fixed by an earlier
// connect.
int async_socket_sendto(async_socket_t* sock, const void* buf, int len, const struct sockaddr_in* to) {
  if (!sock || !buf || len < 0 || sock->fd <= 0) return -1;
  return static_cast<int>(sendto(sock->fd, buf, static_cast<size_t>(len), MSG_NOSIGNAL,
                                 reinterpret_cast<const struct sockaddr*>(to), to ? sizeof *to : 0));
}

int async_socket_recv(async_socket_t* sock, void* buf, int size) {
  if (!sock || !buf || size < 0 || sock->fd <= 0) {
    // Set so that a caller who looks at errno does not find an old EAGAIN and wait for data on a
    // socket that is gone.
    errno = EBADF;
    return -1;
  }
  return static_cast<int>(recv(sock->fd, buf, static_cast<size_t>(size), 0));
}

int async_socket_recvfrom(async_socket_t* sock, void* buf, int size, struct sockaddr_in* from) {
  if (!sock || !buf || size < 0 || sock->fd <= 0) {
    errno = EBADF;
    return -1;
  }
  socklen_t len = sizeof(struct sockaddr_in);
  struct sockaddr_in ignored;
  return static_cast<int>(recvfrom(sock->fd, buf, static_cast<size_t>(size), 0,
                                   reinterpret_cast<struct sockaddr*>(from ? from : &ignored), &len));
}

// After a bind to port 0 this tells which port the system chose, in network byte order.
int async_socket_getsockname(async_socket_t* sock, struct sockaddr_in* out) {
  if (!sock || !out) return -1;
  socklen_t len = sizeof *out;
  if (sock->fd <= 0 || getsockname(sock->fd, reinterpret_cast<struct sockaddr*>(out), &len) != 0) {
    ELOG_SYSERR("get sock name failed");
    return -1;
  }
  return 0;
}

// Ends event delivery but keeps the descriptor open and makes it blocking, so it can still be read
// and written directly. It does not wait for a running callback, and async_socket_fini is still
// needed.
void async_socket_detach(async_socket_t* async_sock) {
  ELOG_I("detach aysnc socket");
  if (!ENGINE_ASSERT(async_sock != NULL)) return;
  if (async_sock->fd > 0) {
    async_socket_ioqueue_delete(async_sock->ioqueue, async_sock);
    set_blocking(async_sock->fd, true);
  }
}

// Closes the socket; the record itself is left to the owner. A second call finds fd at -1 and does
// little more than wait for the timer. It may be called from the socket's own connect callback.
void async_socket_fini(async_socket_t* async_sock) {
  if (!ENGINE_ASSERT(async_sock != NULL)) return;
  async_socket_ioqueue_t* q = async_sock->ioqueue;
  // Waits out a connect callback running on another thread. After stopped is set under the mutex,
  // no new one can start, because both sides check it while holding the mutex.
  if (q) pthread_mutex_lock(&q->mutex);
  store(&async_sock->stopped, 1);
  if (q) pthread_mutex_unlock(&q->mutex);
  int fd = async_sock->fd;
  if (fd > 0) {
    // Must come before the look at busy: once the token is gone, the I/O thread cannot pick the
    // socket up again.
    if (q) async_socket_ioqueue_delete(q, async_sock);
    if (load(&async_sock->connecting)) timer_heap_cancel(nullptr, &async_sock->timeout, 0);
    // A callback that is running finishes before the descriptor goes away.
    if (!async_socket_ioqueue_on_thread()) {
      // Waiting for it is part of an ordinary close: only a callback that does not end is a fault.
      for (int i = 0; i < 500 && load(&async_sock->busy); ++i) {
        ELOG_I("the socket is busy,waiting");
        usleep(10 * 1000);
      }
      if (load(&async_sock->busy)) ELOG_W("the socket is still busy after 5 s, closing it");
    }
    // So does a send on another thread: shutting the socket down ends its wait at once.
    if (load(&async_sock->senders) > 0) {
      shutdown(fd, SHUT_RDWR);
      for (int i = 0; i < 500 && load(&async_sock->senders) > 0; ++i) usleep(10 * 1000);
    }
    ELOG_D("close socket\n");
    close(fd);
    async_sock->fd = -1;
  }
  // A time-out callback still running uses the record, so it has to finish before the owner may
  // free it. If this thread holds the mutex, lock_unless_stopped lets that callback give up.
  timer_heap_wait_callback(nullptr, &async_sock->timeout);
}

// Also works for a socket that is already registered, whose event mask is then updated.
int async_socket_ioqueue_add(async_socket_ioqueue_t* ioqueue, async_socket_t* async_sock) {
  if (!ENGINE_ASSERT(ioqueue!=NULL && async_sock != NULL)) return -1;
  if (async_sock->fd <= 0) return -1;
  {
    std::lock_guard<std::mutex> lock(ioqueue->reg_mutex);
    // Kept when the socket is added again, while a newly initialised record gets a fresh one. An
    // event left over from an earlier socket thus cannot reach a new one that reuses its memory or
    // descriptor number.
    if (async_sock->token == 0) async_sock->token = g_next_token.fetch_add(1);
    // Entered before epoll knows the descriptor, or the first event could arrive with a token
    // nobody knows.
    ioqueue->registry[async_sock->token] = async_sock;
  }
  struct epoll_event ev = {};
  // A connect that completes on writability also watches for it while under way.
  ev.events = EPOLLIN | (load(&async_sock->connecting) && async_sock->connect_on_writable ? EPOLLOUT : 0u);
  ev.data.u64 = async_sock->token;
  int r = epoll_ctl(ioqueue->epfd, EPOLL_CTL_ADD, async_sock->fd, &ev);
  if (r != 0 && errno == EEXIST) r = epoll_ctl(ioqueue->epfd, EPOLL_CTL_MOD, async_sock->fd, &ev);
  if (r != 0) {
    ELOG_SYSERR("kevent failed");
    std::lock_guard<std::mutex> lock(ioqueue->reg_mutex);
    ioqueue->registry.erase(async_sock->token);
    return -1;
  }
  return 0;
}

int async_socket_ioqueue_delete(async_socket_ioqueue_t* ioqueue, async_socket_t* async_sock) {
  if (!ENGINE_ASSERT(ioqueue!=NULL && async_sock != NULL)) return -1;
  {
    std::lock_guard<std::mutex> lock(ioqueue->reg_mutex);
    // Taken out before epoll is told, so that events already fetched but not yet dispatched are
    // dropped too.
    ioqueue->registry.erase(async_sock->token);
  }
  if (async_sock->fd <= 0) return -1;
  if (epoll_ctl(ioqueue->epfd, EPOLL_CTL_DEL, async_sock->fd, nullptr) != 0) {
    if (errno == ENOENT) return 0;  // not registered: nothing to remove
    ELOG_SYSERR("kevent failed");
    return -1;
  }
  return 0;
}

// Lets async_socket_fini skip its wait when a callback closes its own socket: on this thread busy
// would never clear.
int async_socket_ioqueue_on_thread(void) {
  return g_io_thread_set.load() && pthread_equal(pthread_self(), g_io_thread.load());
}

int async_socket_ioqueue_init(void) {
  // A second queue would leave the first one's thread running unreachable: refuse it.
  if (!ENGINE_ASSERT(g_ioqueue == NULL)) return -1;
  async_socket_ioqueue_t* q = new (std::nothrow) async_socket_ioqueue_t;
  if (!q) {
    ELOG_I("[async_socket_ioqueue_init] malloc ioqueue failed\n");
    return -1;
  }
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // Recursive: an owner may close its socket from inside its connect callback.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&q->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  // Releases whatever exists so far, going by the initial -1 and null values, and returns -1 so
  // that each step can end in "return fail(...)".
  auto fail = [q](const char* line) {
    ELOG_I("%s", line);
    if (q->pipe_sock) free(q->pipe_sock);
    if (q->pipefd[0] >= 0) close(q->pipefd[0]);
    if (q->pipefd[1] >= 0) close(q->pipefd[1]);
    if (q->epfd >= 0) close(q->epfd);
    pthread_mutex_destroy(&q->mutex);
    delete q;
    return -1;
  };
  q->epfd = epoll_create1(EPOLL_CLOEXEC);
  if (q->epfd < 0) return fail("[async_socket_ioqueue_init] create ioqueue failed\n");
  if (pipe2(q->pipefd, O_CLOEXEC) != 0) return fail("[async_socket_ioqueue_init] create pipe failed\n");
  q->pipe_sock = static_cast<async_socket_t*>(calloc(1, sizeof(async_socket_t)));
  if (!q->pipe_sock) return fail("[async_socket_ioqueue_init] malloc pipe socket failed\n");
  q->pipe_sock->fd = q->pipefd[0];
  q->pipe_sock->event_type = ASYNC_EVENT_PIPE;
  q->pipe_sock->ioqueue = q;
  q->pipe_sock->timeout.slot_id = -1;
  if (async_socket_ioqueue_add(q, q->pipe_sock) != 0) return fail("[async_socket_ioqueue_init] add pipe failed\n");
  pthread_t thread;
  if (pthread_create(&thread, nullptr, ioqueue_poll, q) != 0)
    return fail("[async_socket_ioqueue_init] create ioqueue thread failed\n");
  q->thread = thread;
  // Stored before the flag, so that a thread that sees the flag set reads a valid id.
  g_io_thread.store(thread);
  g_io_thread_set.store(true);
  // Published last, once everything works. The I/O thread does not need it, as it got the queue as
  // its argument.
  g_ioqueue = q;
  return 0;
}

// Sockets keep a plain pointer to the queue, so they have to be closed first. It must not be
// called from a callback, as the I/O thread would then join itself. Afterwards a new queue can be
// initialised.
void async_socket_ioqueue_fini(void) {
  ELOG_I("[async_socket_ioqueue_fini] entry\n");
  async_socket_ioqueue_t* q = g_ioqueue;
  if (q) {
    q->stop.store(1);
    // Four letters and the closing zero make 5 bytes; their content does not matter, only that the
    // pipe becomes readable.
    ssize_t w = write(q->pipefd[1], "quit", 5);
    (void)w;
    pthread_join(q->thread, nullptr);
    g_io_thread_set.store(false);
    // The descriptors are closed after the join because the thread uses them until it ends.
    close(q->pipefd[0]);
    close(q->pipefd[1]);
    close(q->epfd);
    free(q->pipe_sock);
    pthread_mutex_destroy(&q->mutex);
    delete q;
    g_ioqueue = nullptr;
  }
  ELOG_I("[async_socket_ioqueue_fini] exit\n");
}
