// The engine's network layer: IPv4 TCP and UDP socket records and the process-wide I/O queue,
// an epoll set (level-triggered read interest) watched by one I/O thread that calls a
// socket's owner back when the socket becomes readable or its TCP connect completes.
//
// Sending is done on the owner's own thread; receiving is driven by readiness events on the
// I/O thread. Callbacks must return quickly: one thread serves every socket.
//
// Return codes: 0 / -1 (system call results), -3002 socket creation failed, -3003 connect
// failed, -3004 connect timed out.
//
// Guarantees: a socket's connect_cb runs once with one status (completion and time-out are
// serialised); after async_socket_fini has returned no callback of that socket runs or is
// running, so the owner may free the record.
#pragma once

#include <netinet/in.h>
#include <pthread.h>
#include <stdint.h>
#include <sys/socket.h>

#include "viewer/utils/timer.h"

#define ASYNC_SOCKET_ERR_CREATE (-3002)
#define ASYNC_SOCKET_ERR_CONNECT (-3003)
#define ASYNC_SOCKET_ERR_TIMEOUT (-3004)

enum {
  ASYNC_EVENT_NONE = 0,
  ASYNC_EVENT_DATA = 2,  // data socket
  ASYNC_EVENT_PIPE = 3,  // the I/O queue's wake pipe
};

enum {
  ASYNC_SOCK_STREAM = 1,  // TCP
  ASYNC_SOCK_DGRAM = 2,   // UDP
};

typedef struct async_socket_t async_socket_t;
typedef struct async_socket_ioqueue_t async_socket_ioqueue_t;

typedef struct async_socket_callback_t {
  // status 0 connected, -3003 failed, -3004 timed out. Runs on the I/O thread, the timer
  // thread (time-out) or the connecting thread (connected at once).
  void (*connect_cb)(async_socket_t* sock, int status);
  // The socket is readable (I/O thread): read what is there.
  void (*read_cb)(async_socket_t* sock);
  // Carried for owners; never called here.
  void (*send_cb)(async_socket_t* sock);
  void (*error_cb)(async_socket_t* sock);
  void (*accept_cb)(async_socket_t* sock, int fd, const struct sockaddr_in* peer);
} async_socket_callback_t;

// Storage owned by the user (a member of the transport object). Flags shared between threads
// are read and written atomically by this library; owners read them with the helpers below.
struct async_socket_t {
  int fd;                              // -1 after close; not positive: no socket
  async_socket_ioqueue_t* ioqueue;     // the global I/O queue
  int event_type;                      // ASYNC_EVENT_*; 0 until bound (UDP) or connected (TCP)
  int sock_type;                       // ASYNC_SOCK_*
  int connecting;                      // a TCP connect is in progress
  int stopped;                         // set by fini or by the connect time-out
  void* user_data;                     // the owner, for the callbacks
  async_socket_callback_t cb;
  int busy;                            // the I/O thread is dispatching an event for it
  timer_entry_t timeout;               // connect time-out
  uint64_t token;                      // registration key in the I/O queue
  int senders;                         // threads inside async_socket_send
  int connect_on_writable;             // the connect completes when writable (async_socket_connect_writable)
};

// The process's I/O queue.
extern async_socket_ioqueue_t* g_ioqueue;

int async_socket_init(async_socket_t* sock, int af, int type, const async_socket_callback_t* cb, void* user_data);
// The same, but the socket stays blocking (sends wait at most the 1 s send time-out).
int async_socket_relaypeer_init(async_socket_t* sock, int af, int type, const async_socket_callback_t* cb,
                                void* user_data);
// Binding a UDP socket registers it with the I/O queue.
int async_socket_bind(async_socket_t* sock, const struct sockaddr* addr, socklen_t len);
// TCP: 0 connected or in progress (connect_cb follows), -3003 failed at once. `timeout` NULL
// means 15 s. Completion is the socket's first read readiness (data, end or error): the
// peer is expected to speak first. UDP: fixes the default peer, returns connect's result.
int async_socket_connect(async_socket_t* sock, const struct sockaddr* addr, socklen_t len, const time_val_t* timeout);
// As async_socket_connect, for a server that waits for the client to speak first: the
// connect completes (connect_cb on the I/O thread) when the socket becomes writable, not at
// the first data.
int async_socket_connect_writable(async_socket_t* sock, const struct sockaddr* addr, socklen_t len,
                                  const time_val_t* timeout);
// On a relay-peer socket: waits for the result on this thread, at most `timeout` (NULL: 15 s);
// on success registers the socket, runs connect_cb(0) on this thread and returns 0; otherwise
// returns -3003 (failed) or -3004 (timed out) and calls nothing.
int async_socket_relaypeer_connect(async_socket_t* sock, const struct sockaddr* addr, socklen_t len,
                                   const time_val_t* timeout);
// Sends everything, waiting for writability in 100 ms steps; returns the bytes sent (fewer
// only when the socket is stopped meanwhile) or -1.
int async_socket_send(async_socket_t* sock, const void* buf, int len);
int async_socket_sendto(async_socket_t* sock, const void* buf, int len, const struct sockaddr_in* to);
// Bytes read, 0 at end of stream, -1 with errno (EAGAIN/EINTR: nothing to read now).
int async_socket_recv(async_socket_t* sock, void* buf, int size);
int async_socket_recvfrom(async_socket_t* sock, void* buf, int size, struct sockaddr_in* from);
int async_socket_getsockname(async_socket_t* sock, struct sockaddr_in* out);
// Removes the socket from the I/O queue and makes it blocking again, leaving it open.
void async_socket_detach(async_socket_t* sock);
// Stops and closes the socket; waits until no callback of it runs. Safe from any thread,
// callbacks included; an owner that closes its socket from inside one of its callbacks frees
// the record only after that callback has returned.
void async_socket_fini(async_socket_t* sock);

// Atomic views of the shared flags.
int async_socket_is_stopped(const async_socket_t* sock);
int async_socket_is_connecting(const async_socket_t* sock);

int async_socket_ioqueue_init(void);
void async_socket_ioqueue_fini(void);
int async_socket_ioqueue_add(async_socket_ioqueue_t* ioqueue, async_socket_t* sock);
int async_socket_ioqueue_delete(async_socket_ioqueue_t* ioqueue, async_socket_t* sock);
// True on the I/O thread.
int async_socket_ioqueue_on_thread(void);
