/*
 * Finds a direct UDP path to a peer by STUN checks and then carries media over it. The I/O thread
 * reads the socket and sorts datagrams, timer callbacks report expiries, and one event thread, fed
 * by a queue, works on candidates and transactions. STUN packets and retransmission timeouts
 * become events, while media goes straight to the output pin. The selected candidate, the alive
 * flag and the pin state are shared through atomics, the event records through a mutex. Peer
 * requests are held back until punch_hole has been called.
 */
#include "viewer/transports/p2p_transport.h"

#include <arpa/inet.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "viewer/utils/log.h"

namespace {

// Delay before the next transmission, by the number of transmissions made so far.
const int kRetransmitDelayMs[STUN_P2P_MAX_TRANSMISSIONS] = {500, 600, 700, 800, 900, 1000, 2000};

bool is_stopped(const stun_t* stun) { return pin_is_stopped(&stun->base); }
void set_stopped(stun_t* stun, bool stopped) {
  pin_set_state(&stun->base, stopped ? PIN_STATE_STOPPED : PIN_STATE_RUNNING);
}
// Acquire pairs with the release store in select_candidate: a thread that sees the pointer also
// sees the candidate's address. Entries are not removed from the table, so the pointer stays valid
// until the transport is destroyed.
stun_candidate_t* load_selected(const stun_t* stun) { return __atomic_load_n(&stun->selected, __ATOMIC_ACQUIRE); }

bool same_address(const struct sockaddr_in* a, const struct sockaddr_in* b) {
  return a->sin_addr.s_addr == b->sin_addr.s_addr && a->sin_port == b->sin_port;
}

struct AddrText {
  char ip[INET_ADDRSTRLEN];
  int port;
  explicit AddrText(const struct sockaddr_in& a) {
    if (!inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip)) strcpy(ip, "?");
    port = ntohs(a.sin_port);
  }
};

bool parse_address(const char* ip, int port, struct sockaddr_in* out) {
  memset(out, 0, sizeof *out);
  // The range is tested before the cast could cut the number: 65536 would become port 0. The
  // output is zeroed even when the input is refused.
  if (!ip || port < 0 || port > 65535) return false;
  out->sin_family = AF_INET;
  out->sin_port = htons(static_cast<uint16_t>(port));
  return inet_pton(AF_INET, ip, &out->sin_addr) == 1;
}

time_val_t delay_ms(int ms) {
  time_val_t t = {0, ms};
  time_val_normalize(&t);
  return t;
}

// Reports a failure once: the first report (or stop) marks the transport stopped.
void report_error(stun_t* stun, int code) {
  // The exchange and the test together let one caller through when two threads fail at the same
  // moment. The role is subtracted from the code, as stun_create does with its own errors, so the
  // reported number depends on the side.
  uint8_t was = __atomic_exchange_n(&stun->base.state, static_cast<uint8_t>(PIN_STATE_STOPPED), __ATOMIC_ACQ_REL);
  if (was != PIN_STATE_RUNNING) return;
  int reported = code - static_cast<int>(stun->role);
  ELOG_E("p2p transport failed: %d", reported);
  if (stun->on_p2p_error) stun->on_p2p_error(stun, reported);
}

// ---- event records and the event queue ----

event_t* alloc_event(stun_t* stun, int kind) {
  pthread_mutex_lock(&stun->event_mutex);
  // Index 0 ends the free list, so record 0 is never handed out. The lock covers just the list:
  // once unlinked, the record belongs to the caller and is filled without it.
  int i = stun->free_event;
  if (i != 0) stun->free_event = stun->events[i].next_free;
  pthread_mutex_unlock(&stun->event_mutex);
  if (i == 0) return nullptr;
  event_t* ev = &stun->events[i];
  ev->kind = kind;
  ev->index = i;
  ev->next_free = 0;
  memset(&ev->addr, 0, sizeof ev->addr);
  ev->cand_kind = 0;
  ev->packet = nullptr;
  ev->tsx = nullptr;
  return ev;
}

void free_event(stun_t* stun, event_t* ev) {
  if (!ev || ev->index <= 0 || ev->index >= STUN_P2P_EVENT_RECORDS) return;
  pthread_mutex_lock(&stun->event_mutex);
  ev->next_free = stun->free_event;
  stun->free_event = ev->index;
  pthread_mutex_unlock(&stun->event_mutex);
}

// Queues a filled event; on refusal the record goes back and -1 is returned (the caller
// still owns whatever the event carried).
int post_event(stun_t* stun, event_t* ev) {
  // The queue carries the pointer, not the record. After a successful write the record belongs to
  // the event thread, which frees it when the event is handled.
  if (queue_write(stun->event_queue, &ev, sizeof ev) != 0) {
    ELOG_E("fatal error, write queue failed\n");
    free_event(stun, ev);
    return -1;
  }
  return 0;
}

// ---- transactions ----

void on_tsx_timeout(timer_heap_t*, timer_entry_t* entry) {
  stun_transaction_t* tsx = static_cast<stun_transaction_t*>(entry->user_data);
  stun_t* stun = tsx->stun;
  // Runs as a timer callback, so it changes nothing in the transaction and only passes the pointer
  // on; the event thread decides in tsx_retransmit whether to send again. A stopped transport
  // queues nothing, which ends the retransmissions.
  if (is_stopped(stun)) {
    ELOG_I("this stun stopped");
    return;
  }
  event_t* ev = alloc_event(stun, EVENT_P2P_RETRANS);
  if (!ev) {
    ELOG_E("no free event record, retransmission of transaction %d lost", tsx->slot);
    return;
  }
  ev->tsx = tsx;
  post_event(stun, ev);
}

// The next transaction slot (event thread), or NULL when all 254 have been used.
stun_transaction_t* new_transaction(stun_t* stun, int kind, const struct sockaddr_in* dest) {
  // Slots are handed out in rising order from 1 and not reused, so a late answer cannot be taken
  // for that of a newer transaction. The slot travels as the first byte of the transaction id, and
  // 0 is kept free to mean none.
  if (stun->next_slot >= STUN_P2P_TSX_SLOTS) {
    ELOG_E("no free transaction slot");
    return nullptr;
  }
  stun_transaction_t* tsx = static_cast<stun_transaction_t*>(calloc(1, sizeof(stun_transaction_t)));
  if (!tsx) {
    ELOG_E("malloc transaction failed");
    return nullptr;
  }
  tsx->slot = stun->next_slot++;
  tsx->stun = stun;
  tsx->kind = kind;
  tsx->dest = *dest;
  timer_entry_init(&tsx->timer, 0, tsx, on_tsx_timeout);
  stun->tsx[tsx->slot] = tsx;
  return tsx;
}

// Counts a transmission and starts the wait after it. The first call finds count 0 and waits 500
// ms, the next 600; the listed delays add up to 6500 ms, after which tsx_retransmit gives up. Call
// it once per transmission.
void arm_transaction(stun_transaction_t* tsx) {
  int index = tsx->count < STUN_P2P_MAX_TRANSMISSIONS ? tsx->count : STUN_P2P_MAX_TRANSMISSIONS - 1;
  time_val_t delay = delay_ms(kRetransmitDelayMs[index]);
  tsx->timer.id = 1;
  timer_heap_schedule(nullptr, &tsx->timer, &delay);
  ++tsx->count;
}

int send_to(stun_t* stun, const void* buf, int len, const struct sockaddr_in* to) {
  return async_socket_sendto(&stun->sock, buf, len, to);
}

// A binding request (connectivity check) to the transaction's destination.
void send_binding_request(stun_t* stun, stun_transaction_t* tsx) {
  // The slot goes into the id, which is what leads an answer back to this transaction. The encoded
  // bytes are kept so that each retransmission repeats the same id.
  stun_init_message(&tsx->request, STUN_METHOD_BINDING, nullptr, static_cast<uint8_t>(tsx->slot));
  if (stun->role == ICE_ROLE_CONTROLLING) tsx->request.hasUseCandidate = 1;
  unsigned int len = stunEncodeMessage(&tsx->request, tsx->encoded, sizeof tsx->encoded, nullptr);
  if (len == 0) {
    ELOG_E("stun encode message failed\n");
    return;
  }
  memcpy(tsx->tranId, tsx->request.tranId, sizeof tsx->tranId);
  tsx->encoded_len = static_cast<int>(len);
  // Armed before the send, so that whoever sees the request sees the timer running.
  arm_transaction(tsx);
  // A failed send is only logged: the timer is already running and its next expiry tries again.
  int sent = send_to(stun, tsx->encoded, tsx->encoded_len, &tsx->dest);
  AddrText to(tsx->dest);
  ELOG_I("send_binding_request has send: %d, to %s:%d\n", sent, to.ip, to.port);
}

void cancel_transaction(stun_transaction_t* tsx) {
  if (!tsx) return;
  // The flag is set besides the cancel because an expiry may already sit in the event queue;
  // tsx_retransmit then finds complete and does nothing.
  tsx->complete = 1;
  timer_heap_cancel(nullptr, &tsx->timer, 0);
  ELOG_D("cancel retransimit: %d\n", tsx->slot);
}

// ---- candidates ----

// The last candidate with this address, or NULL.
stun_candidate_t* find_candidate(stun_t* stun, const struct sockaddr_in* addr) {
  stun_candidate_t* found = nullptr;
  for (int i = 0; i < stun->candidate_count; ++i)
    if (same_address(&stun->candidates[i].addr, addr)) found = &stun->candidates[i];
  return found;
}

// Adds a candidate and sends it a binding request; NULL when the table or the slots are full.
stun_candidate_t* add_candidate(stun_t* stun, const struct sockaddr_in* addr, int kind) {
  AddrText text(*addr);
  if (stun->candidate_count >= STUN_P2P_MAX_CANDIDATES) {
    ELOG_W("candidate table full, %s:%d dropped", text.ip, text.port);
    return nullptr;
  }
  // The transaction is made before the table entry is taken, so that running out of slots leaves
  // candidate_count unchanged.
  stun_transaction_t* tsx = new_transaction(stun, STUN_TSX_CHECK, addr);
  if (!tsx) {
    ELOG_W("no transaction for candidate %s:%d, dropped", text.ip, text.port);
    return nullptr;
  }
  stun_candidate_t* cand = &stun->candidates[stun->candidate_count++];
  memset(cand, 0, sizeof *cand);
  cand->addr = *addr;
  cand->kind = kind;
  cand->state = CANDIDATE_IN_PROGRESS;
  cand->tsx = tsx;
  send_binding_request(stun, tsx);
  return cand;
}

void cancel_all_checks(stun_t* stun) {
  for (int i = 0; i < stun->candidate_count; ++i) cancel_transaction(stun->candidates[i].tsx);
}

// Selects `cand` unless a candidate is selected already; on_p2p_ok runs only on selection.
void select_candidate(stun_t* stun, stun_candidate_t* cand) {
  // The first selection stands for the life of the transport: from then on on_readable drops
  // datagrams from elsewhere, and later calls return here.
  if (load_selected(stun) != nullptr) return;
  __atomic_store_n(&stun->selected, cand, __ATOMIC_RELEASE);
  AddrText text(cand->addr);
  ELOG_I("selected candidate address: %s:%d\n", text.ip, text.port);
  // The controlling side is told the peer's address, the controlled side gets null and 0. The text
  // lives in this stack frame, so a callback has to copy it to keep it.
  if (stun->role == ICE_ROLE_CONTROLLING) {
    ELOG_I("not use udt , punch success\n");
    if (stun->on_p2p_ok) stun->on_p2p_ok(stun, nullptr, 0, text.ip, text.port);
  } else {
    if (stun->on_p2p_ok) stun->on_p2p_ok(stun, nullptr, 0, nullptr, 0);
  }
}

// ---- STUN messages ----

// A binding success response carrying the request's source in XOR-MAPPED-ADDRESS.
void send_success_response(stun_t* stun, const StunMessage* request, const struct sockaddr_in* to) {
  StunMessage resp;
  // Slot 0 keeps the request's id whole; any other value would overwrite its first byte and the
  // peer could not match the answer.
  stun_init_message(&resp, STUN_METHOD_BINDING, request->tranId, 0);
  resp.msgType = stun_message_type(STUN_METHOD_BINDING, STUN_CLASS_SUCCESS);
  resp.magicCookie = request->magicCookie;
  resp.hasXorMappedAddress = 1;
  resp.xorMappedAddress.family = 0x01;
  // XORed here because the encoder writes this address as stored. Port 5000 is 0x1388 and goes out
  // as 0x1388 ^ 0x2112 = 0x329A.
  resp.xorMappedAddress.port = static_cast<uint16_t>(ntohs(to->sin_port) ^ (STUN_MAGIC_COOKIE >> 16));
  resp.xorMappedAddress.addr = ntohl(to->sin_addr.s_addr) ^ STUN_MAGIC_COOKIE;
  char out[STUN_P2P_MAX_DATAGRAM];
  unsigned int len = stunEncodeMessage(&resp, out, sizeof out, nullptr);
  if (len == 0) {
    ELOG_E("stun encode message failed\n");
    return;
  }
  int sent = send_to(stun, out, static_cast<int>(len), to);
  if (sent != static_cast<int>(len)) ELOG_W("send_success_response has send: %d\n", sent);
}

void handle_success_response(stun_t* stun, const StunMessage* msg, const struct sockaddr_in* from) {
  // The first id byte is a number from the network, so it is checked against the table range
  // before it serves as an index; slot 0 is never assigned.
  int slot = msg->tranId[0];
  stun_transaction_t* tsx = (slot > 0 && slot < STUN_P2P_TSX_SLOTS) ? stun->tsx[slot] : nullptr;
  if (!tsx) {
    ELOG_W("tsx is null\n");
    return;
  }
  // The slot is just one byte of the id, so all 12 are compared. A transaction already answered or
  // given up is skipped, which also disposes of duplicate answers.
  if (memcmp(tsx->tranId, msg->tranId, sizeof tsx->tranId) != 0 || tsx->complete) {
    ELOG_D("response for transaction %d ignored", slot);
    return;
  }
  if (tsx->kind == STUN_TSX_GATHER) {
    // XOR-MAPPED-ADDRESS wins when both are present. The parser has removed its XOR, so both forms
    // hold a plain host-order address.
    const StunAtrAddress4* mapped = msg->hasXorMappedAddress ? &msg->xorMappedAddress
                                    : msg->hasMappedAddress  ? &msg->mappedAddress
                                                             : nullptr;
    if (!mapped) {
      // The transaction goes on: a server that never says where we are times out.
      ELOG_E("invalid stun message, gather failed\n");
      return;
    }
    cancel_transaction(tsx);
    struct sockaddr_in srvflx = {};
    srvflx.sin_family = AF_INET;
    srvflx.sin_port = htons(mapped->port);
    srvflx.sin_addr.s_addr = htonl(mapped->addr);
    struct sockaddr_in bound = {};
    // The host address is put together from two sources: the IP found by find_local_ip, as this
    // socket is bound to INADDR_ANY and has none to show, and the port the socket was given.
    async_socket_getsockname(&stun->sock, &bound);
    char host_ip[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, &stun->local_addr.sin_addr, host_ip, sizeof host_ip)) strcpy(host_ip, "0.0.0.0");
    int host_port = ntohs(bound.sin_port);
    AddrText srv(srvflx);
    ELOG_I("host srvflx: %s %d %s %d\n", host_ip, host_port, srv.ip, srv.port);
    if (stun->on_srvflx_gathered) stun->on_srvflx_gathered(stun, host_ip, host_port, srv.ip, srv.port);
    ELOG_I("gather success\n");
    return;
  }
  if (tsx->kind != STUN_TSX_CHECK) {
    ELOG_E("fatal error, invalid stun type\n");
    return;
  }
  cancel_transaction(tsx);
  // Looked up by the source of the answer, not by the transaction's destination: a peer behind an
  // address translator may answer from an address nobody announced. Such an address becomes a
  // candidate of its own and counts as succeeded at once.
  stun_candidate_t* cand = find_candidate(stun, from);
  if (!cand) {
    ELOG_I("found a peer reflex address\n");
    cand = add_candidate(stun, from, CANDIDATE_PRFLX);
    if (!cand) return;
  }
  cand->state = CANDIDATE_SUCCEEDED;
  if (stun->role == ICE_ROLE_CONTROLLING) {
    ELOG_I("punch pole success and ice role is controlling\n");
    cancel_all_checks(stun);
    select_candidate(stun, cand);
    return;
  }
  // The controlled side selects only once the peer's request has arrived on this path too. If the
  // answer comes first, the candidate waits as succeeded and handle_request makes the selection;
  // if the request came first, it was stored and is answered below.
  if (!cand->request_seen) return;
  cancel_all_checks(stun);
  select_candidate(stun, cand);
  if (cand->pending) {
    cand->pending = 0;
    // Three copies, 10 microseconds apart, make the loss of one datagram harmless. A peer running
    // this code acts on the first and ignores the others, since its transaction is complete by
    // then.
    for (int i = 0; i < 3; ++i) {
      if (i > 0) usleep(10);
      send_success_response(stun, &cand->pending_msg, &cand->addr);
    }
  }
}

void handle_request(stun_t* stun, const StunMessage* msg, const struct sockaddr_in* from) {
  // Until punch_hole has supplied the peer's addresses, requests are copied aside: msg points to
  // stun->scratch, which the next packet overwrites.
  if (!stun->early) {
    if (stun->early_msg_count >= STUN_P2P_MAX_EARLY) {
      ELOG_W("too many early stun requests, dropped");
      return;
    }
    ELOG_I("received early stun request message\n");
    stun_early_msg_t* early = &stun->early_msgs[stun->early_msg_count++];
    early->msg = *msg;
    early->from = *from;
    return;
  }
  stun_candidate_t* cand = find_candidate(stun, from);
  if (!cand) {
    ELOG_I("found peerflx\n");
    cand = add_candidate(stun, from, CANDIDATE_PRFLX);
  }
  // The controlling side answers at once, even when no candidate could be added; its own selection
  // waits for the answer to its own check.
  if (stun->role == ICE_ROLE_CONTROLLING) {
    ELOG_I("send success response");
    send_success_response(stun, msg, from);
    return;
  }
  if (!cand) return;
  cand->request_seen = 1;
  // The controlled side answers only after its own check has succeeded, so an answer tells the
  // peer that both directions work. A request during the check is stored for
  // handle_success_response, and a newer one replaces it. A failed candidate gets no answer.
  switch (cand->state) {
    case CANDIDATE_SUCCEEDED:
      send_success_response(stun, msg, from);
      ELOG_I("punch success: %d\n", ntohs(cand->addr.sin_port));
      select_candidate(stun, cand);
      break;
    case CANDIDATE_IN_PROGRESS:
      ELOG_I("this cand is in progress\n");
      cand->pending_msg = *msg;
      cand->pending = 1;
      break;
    case CANDIDATE_FAILED:
      break;
    default:
      ELOG_E("handle stun packet: unkonw candate state\n");
      break;
  }
}

void handle_stun_msg(stun_t* stun, const StunMessage* msg, const struct sockaddr_in* from) {
  if (stun_type_method(msg->msgType) != STUN_METHOD_BINDING) {
    ELOG_I("is unknown stun message\n");
    return;
  }
  switch (stun_type_class(msg->msgType)) {
    case STUN_CLASS_SUCCESS:
      handle_success_response(stun, msg, from);
      break;
    case STUN_CLASS_REQUEST:
      handle_request(stun, msg, from);
      break;
    default:
      ELOG_I("is unknown stun message\n");
      break;
  }
}

void handle_stun_packet(stun_t* stun, avpacket_t* packet) {
  StunMessage* msg = &stun->scratch;
  if (packet->len <= 0 ||
      !stun_parse_message(reinterpret_cast<const char*>(packet->buf + packet->offset),
                          static_cast<unsigned int>(packet->len), msg)) {
    ELOG_W("Received invalid STUN packet\n");
  } else {
    handle_stun_msg(stun, msg, &packet->from);
  }
  // The packet came with the event, so it is released here on both paths.
  ref_pool_free(packet);
}

// ---- gathering, retransmission, the event thread ----

int find_local_ip(stun_t* stun) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    ELOG_E("create socket failed: %s", strerror(errno));
    return -1;
  }
  // Connecting a UDP socket sends nothing; it makes the kernel choose a route, and getsockname
  // then shows the local address used for it. The socket is a separate one so that the transport's
  // own stays unconnected and can hear any peer.
  if (connect(fd, reinterpret_cast<const struct sockaddr*>(&stun->probe_addr), sizeof stun->probe_addr) != 0) {
    ELOG_E("udp connect failed: %s", strerror(errno));
    close(fd);
    return -1;
  }
  struct sockaddr_in local = {};
  socklen_t len = sizeof local;
  if (getsockname(fd, reinterpret_cast<struct sockaddr*>(&local), &len) != 0) {
    ELOG_E("udp getsockname failed: %s", strerror(errno));
    close(fd);
    return -1;
  }
  close(fd);
  stun->local_addr = local;
  AddrText text(local);
  ELOG_I("get local ip: %s\n", text.ip);
  return 0;
}

int gather(stun_t* stun, const struct sockaddr_in* server) {
  if (find_local_ip(stun) != 0) {
    ELOG_E("get local ip failed");
    return P2P_ERR_LOCAL_IP;
  }
  stun_transaction_t* tsx = new_transaction(stun, STUN_TSX_GATHER, server);
  if (!tsx) return P2P_ERR_GATHER_SEND;
  stun_init_message(&tsx->request, STUN_METHOD_BINDING, nullptr, static_cast<uint8_t>(tsx->slot));
  unsigned int len = stunEncodeMessage(&tsx->request, tsx->encoded, sizeof tsx->encoded, nullptr);
  memcpy(tsx->tranId, tsx->request.tranId, sizeof tsx->tranId);
  tsx->encoded_len = static_cast<int>(len);
  if (len == 0) {
    ELOG_E("stun encode message failed\n");
    tsx->complete = 1;
    return P2P_ERR_GATHER_SEND;
  }
  arm_transaction(tsx);
  // Unlike a check, which waits for its next turn, a gather request that cannot be sent in full
  // fails the gathering at once.
  if (send_to(stun, tsx->encoded, tsx->encoded_len, &tsx->dest) != tsx->encoded_len) {
    ELOG_E("stun send failed");
    cancel_transaction(tsx);
    return P2P_ERR_GATHER_SEND;
  }
  return 0;
}

void tsx_retransmit(stun_t* stun, stun_transaction_t* tsx) {
  if (tsx->complete) {
    ELOG_D("this tsx is complete");
    return;
  }
  if (tsx->count < STUN_P2P_MAX_TRANSMISSIONS) {
    int index = tsx->count;
    arm_transaction(tsx);
    int sent = send_to(stun, tsx->encoded, tsx->encoded_len, &tsx->dest);
    ELOG_D("retransmit transaction %d: transmission %d (%d bytes), next in %d ms", tsx->slot, tsx->count, sent,
           kRetransmitDelayMs[index]);
    return;
  }
  tsx->complete = 1;
  ELOG_W("this transaction timeout\n");
  if (tsx->kind == STUN_TSX_GATHER) {
    report_error(stun, P2P_ERR_TIMEOUT);
    return;
  }
  // One candidate that has succeeded or is still being checked keeps the transport going, for
  // instance when the host address has timed out but the reflexive one is still waiting.
  bool all_failed = true;
  for (int i = 0; i < stun->candidate_count; ++i) {
    stun_candidate_t* cand = &stun->candidates[i];
    if (cand->tsx == tsx) cand->state = CANDIDATE_FAILED;
    if (cand->state != CANDIDATE_FAILED) all_failed = false;
  }
  if (all_failed) {
    ELOG_E("all candidate failed");
    report_error(stun, P2P_ERR_ALL_FAILED);
  }
}

void handle_early_packets(stun_t* stun) {
  // Raised before the loop, as handle_request would otherwise store the messages again. It stays
  // up, so later requests are handled directly.
  stun->early = 1;
  int count = stun->early_msg_count;
  stun->early_msg_count = 0;
  for (int i = 0; i < count; ++i) handle_request(stun, &stun->early_msgs[i].msg, &stun->early_msgs[i].from);
}

void* event_thread(void* arg) {
  stun_t* stun = static_cast<stun_t*>(arg);
  for (;;) {
    event_t* ev = nullptr;
    // A failing read ends the thread; stun_destroy relies on this when it cannot queue the exit
    // event.
    if (queue_read(stun->event_queue, &ev, sizeof ev) != 0) break;
    // Copied because free_event gives the record back, and another thread may refill it before the
    // exit test below.
    int kind = ev->kind;
    switch (kind) {
      case EVENT_P2P_ADDCAND:
        ELOG_I("p2p add candidate, try to send binding request");
        add_candidate(stun, &ev->addr, ev->cand_kind);
        break;
      case EVENT_P2P_PACKET:
        handle_stun_packet(stun, ev->packet);
        break;
      case EVENT_P2P_EARLYPACKET:
        handle_early_packets(stun);
        break;
      case EVENT_P2P_GATHER: {
        int r = gather(stun, &ev->addr);
        if (r != 0) {
          ELOG_E("gather servflx failed");
          report_error(stun, r);
        }
        break;
      }
      case EVENT_P2P_RETRANS:
        tsx_retransmit(stun, ev->tsx);
        break;
      case EVENT_P2P_EXIT:
        break;
      default:
        ELOG_E("error: unkonw event\n");
        break;
    }
    free_event(stun, ev);
    if (kind == EVENT_P2P_EXIT) break;
  }
  return nullptr;
}

// ---- the socket reader (I/O thread) ----

void deliver_media(stun_t* stun, avpacket_t* packet) {
  // Read once into a local, so that a change by stun_set_output cannot fall between the test and
  // the call. A write that returns 0 has taken the packet; otherwise it is still ours to free.
  pin_t* output = __atomic_load_n(&stun->base.output_pin, __ATOMIC_ACQUIRE);
  if (is_stopped(stun) || !output || !output->write) {
    ref_pool_free(packet);
    return;
  }
  if (output->write(output, packet) != 0) {
    ELOG_W("write packet failed\n");
    ref_pool_free(packet);
  }
}

void destroy_pin(pin_t* pin) { stun_destroy(stun_from_pin(pin)); }

void on_readable(async_socket_t* sock) {
  stun_t* stun = static_cast<stun_t*>(sock->user_data);
  // Reads until the socket has nothing left. A packet that got no data stays in remained_packet
  // for the next call, so an idle wake-up needs no new one from the pool.
  for (;;) {
    if (is_stopped(stun)) {
      ELOG_I("p2p has been stopped\n");
      async_socket_detach(sock);
      return;
    }
    if (!stun->remained_packet) {
      avpacket_t* p = static_cast<avpacket_t*>(ref_pool_alloc(&stun->pool, 1));
      if (!p) {
        ELOG_W("warning, there in not enough buffer in pool\n");
        return;
      }
      stun->remained_packet = p;
    }
    avpacket_t* packet = stun->remained_packet;
    packet->offset = 0;
    packet->kind = 0;
    int n = async_socket_recvfrom(sock, packet->buf, stun->max_datagram, &packet->from);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
      ELOG_E("recvfrom failed: %s", strerror(errno));
      stun->remained_packet = nullptr;
      ref_pool_free(packet);
      report_error(stun, P2P_ERR_READ);
      return;
    }
    stun->remained_packet = nullptr;
    packet->len = n;
    if (n == 0) {
      ref_pool_free(packet);
      continue;
    }
    // Once a path is chosen, only its far end is heard.
    stun_candidate_t* selected = load_selected(stun);
    if (selected && !same_address(&selected->addr, &packet->from)) {
      AddrText text(packet->from);
      ELOG_D("datagram from %s:%d dropped: not the selected candidate", text.ip, text.port);
      ref_pool_free(packet);
      continue;
    }
    // Set after the filter, so that once a path is selected, traffic from other sources does not
    // keep the transport alive.
    __atomic_store_n(&stun->alive, 1, __ATOMIC_RELEASE);
    // STUN messages begin with two zero bits, so their first byte is below 64; a binding request
    // starts with 0x00. RTP version 2 starts at 0x80 = 128 and goes straight to the output pin,
    // without the detour through the event thread.
    if (packet->buf[0] < 64) {
      event_t* ev = alloc_event(stun, EVENT_P2P_PACKET);
      if (!ev) {
        ELOG_E("no free event record, stun packet dropped");
        ref_pool_free(packet);
        continue;
      }
      ev->packet = packet;
      // On failure post_event has taken back the event record but not the packet.
      if (post_event(stun, ev) != 0) ref_pool_free(packet);
    } else {
      deliver_media(stun, packet);
    }
  }
}

// ---- check-alive (timer thread) ----

void checkalive_task(timer_heap_t*, timer_entry_t* entry) {
  stun_t* stun = static_cast<stun_t*>(entry->user_data);
  if (is_stopped(stun)) return;
  // Reading and clearing in one step loses no datagram that arrives in between. Each run thus asks
  // for at least one datagram since the last; without one the transport is reported as timed out
  // and the check is not scheduled again.
  if (__atomic_exchange_n(&stun->alive, 0, __ATOMIC_ACQ_REL)) {
    time_val_t next = delay_ms(STUN_P2P_CHECKALIVE_NEXT_MS);
    entry->id = 1;
    timer_heap_schedule(nullptr, entry, &next);
    ELOG_I("p2p transport still alive\n");
    return;
  }
  ELOG_E("recevie rtp data timeout, try to close the call");
  report_error(stun, P2P_ERR_TIMEOUT);
}

// Serves the failures inside stun_create, where no event thread is running. The caller must have
// finished the socket first, and a pool that could not be created must be zeroed.
void release_partial(stun_t* stun) {
  if (stun->event_queue) queue_destroy(stun->event_queue);
  ref_pool_destroy(&stun->pool);
  pthread_mutex_destroy(&stun->event_mutex);
  free(stun);
}

}  // namespace

int stun_create(stun_t** out, ice_role_e role) {
  if (!ENGINE_ASSERT(out != NULL)) return -1;
  *out = nullptr;
  stun_t* stun = static_cast<stun_t*>(calloc(1, sizeof(stun_t)));
  if (!stun) {
    ELOG_E("malloc stun failed");
    return P2P_ERR_NOMEM - static_cast<int>(role);
  }
  int adjust = static_cast<int>(role);
  stun->role = role;
  stun->max_datagram = STUN_P2P_MAX_DATAGRAM;
  stun->next_slot = 1;
  stun->sock.fd = -1;
  pthread_mutex_init(&stun->event_mutex, nullptr);
  for (int i = 1; i < STUN_P2P_EVENT_RECORDS; ++i)
    stun->events[i].next_free = i + 1 < STUN_P2P_EVENT_RECORDS ? i + 1 : 0;
  stun->free_event = 1;
  parse_address(STUN_P2P_DEFAULT_PROBE_IP, STUN_P2P_DEFAULT_PROBE_PORT, &stun->probe_addr);
  timer_entry_init(&stun->checkalive, 0, stun, checkalive_task);

  if (queue_create(&stun->event_queue, sizeof(event_t*), STUN_P2P_EVENT_QUEUE) != 0) {
    ELOG_E("create queue failed\n");
    stun->event_queue = nullptr;
    release_partial(stun);
    return P2P_ERR_QUEUE - adjust;
  }
  if (ref_pool_create(&stun->pool, static_cast<int>(AVPACKET_SIZE(STUN_P2P_MAX_DATAGRAM)), STUN_P2P_POOL_PACKETS) !=
      0) {
    ELOG_E("create pool failed\n");
    memset(&stun->pool, 0, sizeof stun->pool);
    release_partial(stun);
    return P2P_ERR_POOL - adjust;
  }
  async_socket_callback_t cb = {};
  cb.read_cb = on_readable;
  if (async_socket_init(&stun->sock, AF_INET, ASYNC_SOCK_DGRAM, &cb, stun) != 0) {
    ELOG_E("create socket failed\n");
    release_partial(stun);
    return P2P_ERR_SOCKET - adjust;
  }
  struct sockaddr_in any = {};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (async_socket_bind(&stun->sock, reinterpret_cast<struct sockaddr*>(&any), sizeof any) != 0) {
    ELOG_E("socket bind failed\n");
    async_socket_fini(&stun->sock);
    release_partial(stun);
    return P2P_ERR_BIND - adjust;
  }
  // Nothing after this step can fail, so no error path has to stop a running thread.
  if (pthread_create(&stun->thread, nullptr, event_thread, stun) != 0) {
    ELOG_E("create pthread failed\n");
    async_socket_fini(&stun->sock);
    release_partial(stun);
    return P2P_ERR_THREAD - adjust;
  }
  stun->thread_started = 1;
  stun->base.type = PIN_TYPE_NONE;
  stun->base.write = transport_client_send;
  stun->base.set_output = stun_set_output;
  stun->base.start = stun_start;
  stun->base.stop = stun_stop;
  stun->base.destroy = destroy_pin;
  ELOG_I("use udp as default");
  *out = stun;
  return 0;
}

int stun_set_local_probe(stun_t* stun, const char* ip, int port) {
  if (!ENGINE_ASSERT(stun != NULL)) return -1;
  struct sockaddr_in addr;
  if (!parse_address(ip, port, &addr)) {
    ELOG_E("invalid probe address %s:%d", ip ? ip : "(null)", port);
    return -1;
  }
  stun->probe_addr = addr;
  return 0;
}

int stun_gather_srvflx(stun_t* stun, const char* server_ip, int port) {
  if (!ENGINE_ASSERT(stun != NULL)) return -1;
  ELOG_I("stun begin to gather srvflx, server addr: %s:%d", server_ip ? server_ip : "(null)", port);
  struct sockaddr_in server;
  if (!parse_address(server_ip, port, &server)) {
    ELOG_E("invalid stun server address");
    return -1;
  }
  event_t* ev = alloc_event(stun, EVENT_P2P_GATHER);
  if (!ev) {
    ELOG_E("fatal error, write queue failed\n");
    return -1;
  }
  ev->addr = server;
  // Success here means only that the request is queued: the outcome comes later through
  // on_srvflx_gathered or on_p2p_error, on the event thread.
  return post_event(stun, ev);
}

int punch_hole(stun_t* stun, const char* host_ip, int host_port, const char* srvflx_ip, int srvflx_port) {
  if (!ENGINE_ASSERT(stun != NULL)) return 0;
  ELOG_I("stun begin to punch, host: %s:%d, srvflx: %s:%d", host_ip ? host_ip : "(null)", host_port,
         srvflx_ip ? srvflx_ip : "(null)", srvflx_port);
  struct {
    const char* ip;
    int port;
    int kind;
  } peers[2] = {{host_ip, host_port, CANDIDATE_HOST}, {srvflx_ip, srvflx_port, CANDIDATE_SRVFLX}};
  for (const auto& peer : peers) {
    struct sockaddr_in addr;
    // An address that does not parse is skipped, so a peer known by only one address can still be
    // tried.
    if (!parse_address(peer.ip, peer.port, &addr)) {
      ELOG_W("invalid peer address %s:%d skipped", peer.ip ? peer.ip : "(null)", peer.port);
      continue;
    }
    event_t* ev = alloc_event(stun, EVENT_P2P_ADDCAND);
    if (!ev) {
      ELOG_E("fatal error, write queue failed\n");
      return 0;
    }
    ev->addr = addr;
    ev->cand_kind = peer.kind;
    if (post_event(stun, ev) != 0) return 0;
  }
  // Queued after the candidates, so that held-back requests find them in the table and do not look
  // like requests from an unknown address.
  event_t* ev = alloc_event(stun, EVENT_P2P_EARLYPACKET);
  if (!ev) {
    ELOG_E("fatal error, write queue failed\n");
    return 0;
  }
  post_event(stun, ev);
  return 0;
}

int transport_client_send(pin_t* pin, avpacket_t* packet) {
  if (!ENGINE_ASSERT(pin != NULL && packet != NULL)) return 0;
  stun_t* stun = stun_from_pin(pin);
  stun_candidate_t* selected = load_selected(stun);
  int len = packet->len;
  int sent = -1;
  if (selected && len > 0 && len <= STUN_P2P_MAX_DATAGRAM) sent = send_to(stun, packet->buf + 4, len, &selected->addr);
  if (sent != len) {
    int err = selected ? errno : ENOTCONN;
    ELOG_W("sendto failed, errno: %d, errmsg: %s, packet len: %d\n", err, strerror(err), len);
  }
  // The packet is released on success and failure alike, and the result 0 tells a caller such as
  // deliver_media that it must not free it again.
  ref_pool_free(packet);
  return 0;
}

int stun_set_output(pin_t* pin, pin_t* next) {
  if (!ENGINE_ASSERT(pin != NULL)) return -1;
  __atomic_store_n(&pin->output_pin, next, __ATOMIC_RELEASE);
  return 0;
}

int stun_start(pin_t* pin) {
  if (!ENGINE_ASSERT(pin != NULL)) return -1;
  stun_t* stun = stun_from_pin(pin);
  __atomic_store_n(&stun->alive, 0, __ATOMIC_RELEASE);
  set_stopped(stun, false);
  // A check from an earlier start may be waiting or running. The first cancel removes a waiting
  // one, the wait lets a running one finish, and the second cancel removes what that run may have
  // scheduled, so a single check remains afterwards.
  timer_heap_cancel(nullptr, &stun->checkalive, 0);
  timer_heap_wait_callback(nullptr, &stun->checkalive);
  timer_heap_cancel(nullptr, &stun->checkalive, 0);
  time_val_t first = delay_ms(STUN_P2P_CHECKALIVE_FIRST_MS);
  stun->checkalive.id = 1;
  return timer_heap_schedule(nullptr, &stun->checkalive, &first);
}

void stun_stop(pin_t* pin) {
  if (!ENGINE_ASSERT(pin != NULL)) return;
  stun_t* stun = stun_from_pin(pin);
  // The flag goes before the cancel: a check that begins in between sees it and does not schedule
  // itself again.
  set_stopped(stun, true);
  timer_heap_cancel(nullptr, &stun->checkalive, 0);
}

void stun_destroy(stun_t* stun) {
  if (!stun) return;
  set_stopped(stun, true);
  // A check-alive run that has begun is waited for; it cannot re-arm a stopped transport.
  timer_heap_cancel(nullptr, &stun->checkalive, 0);
  timer_heap_wait_callback(nullptr, &stun->checkalive);
  timer_heap_cancel(nullptr, &stun->checkalive, 0);
  // The socket goes before the event thread, because the reader is what feeds that thread with
  // packets.
  async_socket_fini(&stun->sock);
  if (stun->thread_started) {
    event_t* ev = alloc_event(stun, EVENT_P2P_EXIT);
    if (!ev || post_event(stun, ev) != 0) queue_stop(stun->event_queue);  // the reader ends either way
    pthread_join(stun->thread, nullptr);
  }
  int used = 0;
  // Done after the join, since the event thread is what arms these timers. A callback still
  // running uses tsx, so it is waited for before the memory goes.
  for (int i = 1; i < STUN_P2P_TSX_SLOTS; ++i) {
    stun_transaction_t* tsx = stun->tsx[i];
    if (!tsx) continue;
    ++used;
    timer_heap_cancel(nullptr, &tsx->timer, 0);
    timer_heap_wait_callback(nullptr, &tsx->timer);
    ELOG_D("cancel transaction retransmit: %d\n", i);
  }
  ELOG_I("used tsx count: %d\n", used);
  // Only after every timer is quiet: a timer callback may still have queued an event.
  event_t* ev = nullptr;
  while (queue_try_read(stun->event_queue, &ev, sizeof ev) == 0) {
    // Only packet events own something; a retransmission event points to a transaction, which is
    // freed below.
    if (ev->kind == EVENT_P2P_PACKET && ev->packet) ref_pool_free(ev->packet);
    free_event(stun, ev);
  }
  for (int i = 1; i < STUN_P2P_TSX_SLOTS; ++i) free(stun->tsx[i]);
  queue_destroy(stun->event_queue);
  if (stun->remained_packet) ref_pool_free(stun->remained_packet);
  ref_pool_destroy(&stun->pool);
  pthread_mutex_destroy(&stun->event_mutex);
  free(stun);
  ELOG_I("stun_destroy exit\n");
}

int stun_is_stopped(const stun_t* stun) { return stun ? is_stopped(stun) : 1; }

int stun_selected_address(const stun_t* stun, struct sockaddr_in* out) {
  if (!stun || !out) return -1;
  stun_candidate_t* selected = load_selected(stun);
  if (!selected) return -1;
  *out = selected->addr;
  return 0;
}

int stun_local_port(stun_t* stun) {
  // stun_create binds to port 0, so the system picks the port and it has to be asked for here.
  struct sockaddr_in a = {};
  if (!stun || async_socket_getsockname(&stun->sock, &a) != 0) return -1;
  return ntohs(a.sin_port);
}
