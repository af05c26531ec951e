// The peer-to-peer UDP transport `stun_t`: a call's RTP directly between the phone and the
// door viewer over one UDP socket, after STUN hole punching.
//
//   stun_create -> hooks -> stun_gather_srvflx (on_srvflx_gathered: our host and server-
//   reflexive addresses go to the viewer through signalling) -> punch_hole with the viewer's
//   two addresses (connectivity checks; on_p2p_ok with the first one that answers) ->
//   set_output (the RTP demuxer) + start (media flows) -> stop -> stun_destroy.
//
// `stun_t` is a pin (type 0, viewer/rtp/pin.h): the RTP muxer writes outgoing packets into it
// and it writes each received RTP packet (at offset 0) into its output pin, the demuxer. Its
// state flag doubles as the stopped-or-failed flag.
//
// Threads: the socket reader runs on the engine's I/O thread (media goes to the output there,
// STUN messages are handed over as events); all STUN work, candidates, transactions,
// on_srvflx_gathered and on_p2p_ok run on the transport's own event thread; transaction
// timers and the check-alive task run on the timer thread (global heap, whose clock tests
// replace); transport_client_send runs on the RTP muxer's send thread. on_p2p_error runs on
// whichever thread found the failure, once. No hook runs once stun_destroy has returned.
//
// Media is accepted from any source until a candidate is selected, and from then on only from
// the selected candidate's address.
#pragma once

#include <netinet/in.h>
#include <pthread.h>
#include <stdint.h>

#include "viewer/net/async_socket.h"
#include "viewer/rtp/pin.h"
#include "viewer/stun/stun.h"
#include "viewer/utils/avpacket.h"
#include "viewer/utils/queue.h"
#include "viewer/utils/ref_pool.h"
#include "viewer/utils/timer.h"

// The role number is also subtracted from every error code: a controlled transport reports
// codes 50 lower than the table below.
typedef enum ice_role_e {
  ICE_ROLE_CONTROLLING = 0,
  ICE_ROLE_CONTROLLED = 50,
} ice_role_e;

// Returned by stun_create.
#define P2P_ERR_NOMEM (-3200)          // "malloc stun failed"
#define P2P_ERR_QUEUE (-3201)          // "create queue failed"
#define P2P_ERR_POOL (-3202)           // "create pool failed"
#define P2P_ERR_SOCKET (-3203)         // "create socket failed"
#define P2P_ERR_BIND (-3204)           // "socket bind failed"
#define P2P_ERR_THREAD (-3205)         // "create pthread failed"
// Reported through on_p2p_error.
#define P2P_ERR_LOCAL_IP (-3206)       // local address not found while gathering
#define P2P_ERR_GATHER_SEND (-3207)    // gather request not sent whole
#define P2P_ERR_TIMEOUT (-3208)        // gather unanswered, or no datagram for a check-alive period
#define P2P_ERR_ALL_FAILED (-3209)     // every candidate's check timed out
#define P2P_ERR_READ (-3210)           // socket read error other than EAGAIN / EINTR

#define STUN_P2P_POOL_PACKETS 400
#define STUN_P2P_MAX_DATAGRAM 1500
#define STUN_P2P_EVENT_QUEUE 100
#define STUN_P2P_EVENT_RECORDS 100     // records 1..99 are handed out
#define STUN_P2P_TSX_SLOTS 255         // slots 1..254 are handed out, never reused
#define STUN_P2P_MAX_CANDIDATES 5
#define STUN_P2P_MAX_EARLY 10
#define STUN_P2P_MAX_TRANSMISSIONS 7
#define STUN_P2P_CHECKALIVE_FIRST_MS 30000
#define STUN_P2P_CHECKALIVE_NEXT_MS 10000
// Where the local host address is learnt from (a UDP connect sends nothing).
#define STUN_P2P_DEFAULT_PROBE_IP "1.1.1.1"
#define STUN_P2P_DEFAULT_PROBE_PORT 8000

enum {
  STUN_TSX_GATHER = 1,
  STUN_TSX_CHECK = 2,
};

enum {
  CANDIDATE_HOST = 1,
  CANDIDATE_SRVFLX = 2,
  CANDIDATE_PRFLX = 3,
};

enum {
  CANDIDATE_IN_PROGRESS = 1,
  CANDIDATE_FAILED = 2,
  CANDIDATE_SUCCEEDED = 3,
};

enum {
  EVENT_P2P_ADDCAND = 6,
  EVENT_P2P_PACKET = 7,
  EVENT_P2P_EARLYPACKET = 8,
  EVENT_P2P_GATHER = 9,
  EVENT_P2P_RETRANS = 10,
  EVENT_P2P_EXIT = 17,
};

typedef struct stun_t stun_t;

// One STUN client transaction (a gather request or a connectivity check).
typedef struct stun_transaction_t {
  int slot;
  stun_t* stun;
  uint8_t tranId[12];
  int kind;       // STUN_TSX_*
  int complete;
  int count;      // transmissions so far
  StunMessage request;
  char encoded[STUN_P2P_MAX_DATAGRAM];
  int encoded_len;
  timer_entry_t timer;
  struct sockaddr_in dest;
} stun_transaction_t;

typedef struct stun_candidate_t {
  struct sockaddr_in addr;
  int kind;   // CANDIDATE_HOST / SRVFLX / PRFLX
  int state;  // CANDIDATE_IN_PROGRESS / FAILED / SUCCEEDED
  stun_transaction_t* tsx;
  // Controlled role: a request that arrived while the check was in progress.
  int pending;
  StunMessage pending_msg;
  int request_seen;
} stun_candidate_t;

typedef struct event_t {
  int kind;   // EVENT_P2P_*
  int index;  // record number
  int next_free;
  struct sockaddr_in addr;  // ADDCAND, GATHER
  int cand_kind;            // ADDCAND
  avpacket_t* packet;       // PACKET
  stun_transaction_t* tsx;  // RETRANS
} event_t;

typedef struct stun_early_msg_t {
  StunMessage msg;
  struct sockaddr_in from;
} stun_early_msg_t;

typedef void (*stun_on_srvflx_gathered_t)(stun_t* stun, const char* host_ip, int host_port, const char* srvflx_ip,
                                          int srvflx_port);
typedef void (*stun_on_p2p_ok_t)(stun_t* stun, const char* text, int port, const char* selected_ip,
                                 int selected_port);
typedef void (*stun_on_p2p_error_t)(stun_t* stun, int code);

struct stun_t {
  pin_t base;  // first: the transport is handled as a pin; base.output_pin is the demuxer

  ice_role_e role;
  ref_pool_t pool;
  async_socket_t sock;
  stun_candidate_t* selected;  // set once by the event thread (atomic)

  // Set by the owner right after stun_create; user_data is the owner's.
  stun_on_srvflx_gathered_t on_srvflx_gathered;
  stun_on_p2p_ok_t on_p2p_ok;
  stun_on_p2p_error_t on_p2p_error;
  void* user_data;

  int max_datagram;
  queue_t* event_queue;  // event_t pointers
  stun_transaction_t* tsx[STUN_P2P_TSX_SLOTS];
  int next_slot;
  stun_candidate_t candidates[STUN_P2P_MAX_CANDIDATES];
  int candidate_count;
  pthread_t thread;
  int thread_started;
  pthread_mutex_t event_mutex;  // guards the event records' free list
  int early;
  stun_early_msg_t early_msgs[STUN_P2P_MAX_EARLY];
  int early_msg_count;
  event_t events[STUN_P2P_EVENT_RECORDS];
  int free_event;  // head of the free list (0: none)
  struct sockaddr_in local_addr;
  struct sockaddr_in probe_addr;
  avpacket_t* remained_packet;
  timer_entry_t checkalive;
  int alive;  // a datagram was read (atomic)
  StunMessage scratch;  // the event thread's parse buffer
};

// 0 with a new running transport, or P2P_ERR_NOMEM .. P2P_ERR_THREAD with *out NULL. Needs the
// engine's I/O queue and timer heap.
int stun_create(stun_t** out, ice_role_e role);
// Where the local host address is learnt from (default 1.1.1.1:8000): the address of the
// interface that routes there becomes the host candidate. Call before stun_gather_srvflx.
// 0, or -1 when the address does not parse.
int stun_set_local_probe(stun_t* stun, const char* ip, int port);
// Starts gathering toward the STUN server; 0, or -1 when the address does not parse or the
// event cannot be queued.
int stun_gather_srvflx(stun_t* stun, const char* server_ip, int port);
// Starts the checks to the viewer's host and server-reflexive addresses. An address that does
// not parse is skipped (logged). Returns 0.
int punch_hole(stun_t* stun, const char* host_ip, int host_port, const char* srvflx_ip, int srvflx_port);

// Pin operations (also in the pin's table); `pin` is the transport's base.
// Sends the RTP that follows the packet's 4-byte interleaved header (`len` bytes) to the
// selected candidate; always takes the packet and returns 0.
int transport_client_send(pin_t* pin, avpacket_t* packet);
// The pin that receives incoming RTP (the demuxer). Returns 0.
int stun_set_output(pin_t* pin, pin_t* next);
// Running again, and the check-alive task armed 30 s ahead.
int stun_start(pin_t* pin);
// Stopped; no hook is called.
void stun_stop(pin_t* pin);
// Stops and frees the transport (also the pin's destroy); waits for its threads and timers,
// and until every packet of its pool has come back.
void stun_destroy(stun_t* stun);

// The transport behind its pin, and the pin of a transport.
static inline stun_t* stun_from_pin(pin_t* pin) { return reinterpret_cast<stun_t*>(pin); }
static inline pin_t* stun_pin(stun_t* stun) { return &stun->base; }

// Views for the owner and for tests.
int stun_is_stopped(const stun_t* stun);
// The selected candidate's address; 0 when one is selected, -1 otherwise.
int stun_selected_address(const stun_t* stun, struct sockaddr_in* out);
// The socket's bound port (host order), or -1.
int stun_local_port(stun_t* stun);
