/*
 * Hands out packets from one preallocated block and takes them back when their reference count
 * reaches zero. Allocation pops the oldest entry of the free list and sets the count; the release
 * calls step back from the data pointer to the hidden header, find the pool there and append the
 * packet again at zero. Counts and free list change under the pool's mutex. Destruction waits on
 * the condition that each returned packet signals, so a packet that is never released keeps it
 * waiting.
 */
#include "viewer/utils/ref_pool.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "viewer/utils/log.h"
#include "viewer/utils/node_list.h"

namespace {

typedef struct ref_packet_t {
  uint32_t magic;
  ref_pool_t* pool;
  int32_t ref;
} ref_packet_t;

// Packets are aligned for the 64-bit fields of avpacket_t and for the header's pool pointer.
constexpr size_t kAlign = 16;
// Header size rounded up to kAlign, so the data behind it stays aligned. Where pointers take 8
// bytes the struct has 24, giving (24 + 15) / 16 * 16 = 32.
constexpr size_t kHeader = (sizeof(ref_packet_t) + kAlign - 1) / kAlign * kAlign;

// Exact inverse of data_of: it works only on the pointer ref_pool_alloc returned, not on one moved
// into the packet.
ref_packet_t* header_of(void* data) { return reinterpret_cast<ref_packet_t*>(static_cast<uint8_t*>(data) - kHeader); }
void* data_of(ref_packet_t* packet) { return reinterpret_cast<uint8_t*>(packet) + kHeader; }

pool_queue_t* pool_queue_create(int count) {
  pool_queue_t* q = static_cast<pool_queue_t*>(calloc(1, sizeof(pool_queue_t)));
  if (!q) {
    ELOG_E("queue_create malloc queue failed\n");
    return nullptr;
  }
  q->nodes = static_cast<pool_node_t*>(calloc(static_cast<size_t>(count), sizeof(pool_node_t)));
  if (!q->nodes) {
    ELOG_E("queue_create malloc memory failed\n");
    free(q);
    return nullptr;
  }
  // The order of the spare nodes does not matter, since a node gets its packet only when
  // pool_queue_put uses it.
  for (int i = 0; i < count; ++i) {
    q->nodes[i].next = q->spare;
    q->spare = &q->nodes[i];
  }
  q->nfree = count;
  return q;
}

// Appends a free packet (the caller holds the pool mutex).
void pool_queue_put(pool_queue_t* q, ref_packet_t* packet) {
  pool_node_t* node = node_list::take_spare(q);
  node->packet = packet;
  node_list::append(q, node);
}

// Needs the pool mutex and a non-empty list. Reading node->packet after give_back works because
// give_back changes only the link, and the mutex keeps the node from being reused meanwhile.
ref_packet_t* pool_queue_take(pool_queue_t* q) {
  pool_node_t* node = node_list::take_first(q);
  node_list::give_back(q, node);
  return static_cast<ref_packet_t*>(node->packet);
}

// Checked before anything else in the header is used, because the pool pointer and its mutex are
// reached through the same header. On a mismatch the callers return without touching the count.
bool magic_ok(ref_packet_t* packet) {
  if (packet->magic != REF_POOL_MAGIC) {
    ELOG_E("memory overlapped\n");
    ENGINE_ASSERT(packet->magic == REF_POOL_MAGIC);
    return false;
  }
  return true;
}

// Called with the pool mutex held, once the count has reached 0. The broadcast serves
// ref_pool_destroy; ref_pool_alloc does not wait for packets.
void give_back(ref_pool_t* pool, ref_packet_t* packet) {
  pool_queue_put(pool->pool_queue, packet);
  pthread_cond_broadcast(&pool->returned);
}

}  // namespace

int ref_pool_create(ref_pool_t* pool, int packet_size, int count) {
  if (!ENGINE_ASSERT(pool != NULL && packet_size > 0 && count > 0)) return -1;
  memset(pool, 0, sizeof *pool);
  pool->pool_queue = pool_queue_create(count);
  if (!pool->pool_queue) {
    ELOG_E("obj_pool_init init queue failed\n");
    return REF_POOL_ERR_NOMEM;
  }
  // A packet_size of 100 is rounded to 112; with a 32-byte header the stride is 144, so the next
  // header is aligned too.
  size_t rounded = (static_cast<size_t>(packet_size) + kAlign - 1) / kAlign * kAlign;
  size_t stride = kHeader + rounded;
  pool->block = static_cast<uint8_t*>(calloc(static_cast<size_t>(count), stride));
  if (!pool->block) {
    ELOG_E("obj_pool_init malloc memory failed\n");
    free(pool->pool_queue->nodes);
    free(pool->pool_queue);
    // Leaves the record as if never created, so a later ref_pool_destroy skips it. The mutex and
    // condition are not yet initialized here and need no undoing.
    pool->pool_queue = nullptr;
    return REF_POOL_ERR_NOMEM;
  }
  pool->count = count;
  pool->stride = static_cast<int>(stride);
  pool->packet_size = packet_size;
  for (int i = 0; i < count; ++i) {
    ref_packet_t* packet = reinterpret_cast<ref_packet_t*>(pool->block + static_cast<size_t>(i) * stride);
    packet->magic = REF_POOL_MAGIC;
    // Each header points back to the caller's record, so that record must stay at the same address
    // while the pool lives.
    packet->pool = pool;
    packet->ref = 0;
    pool_queue_put(pool->pool_queue, packet);
  }
  pthread_mutex_init(&pool->mutex, nullptr);
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  // Must be the clock that ref_pool_destroy reads for its deadline; a change of the wall clock
  // then does not affect the wait.
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&pool->returned, &attr);
  pthread_condattr_destroy(&attr);
  return 0;
}

void ref_pool_destroy(ref_pool_t* pool) {
  if (!pool) return;
  ELOG_I("entry\n");
  if (pool->pool_queue) {
    pthread_mutex_lock(&pool->mutex);
    // A spare node stands for a packet still taken, so the loop ends when every packet is back in
    // the free list.
    while (pool->pool_queue->nfree > 0) {
      struct timespec until;
      clock_gettime(CLOCK_MONOTONIC, &until);
      until.tv_nsec += 100 * 1000 * 1000;
      // Carries into seconds, as tv_nsec must stay below one billion: 950000000 + 100000000
      // becomes one more second and 50000000.
      if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
      }
      pthread_cond_timedwait(&pool->returned, &pool->mutex, &until);
    }
    // From here ref_pool_alloc returns null, even though the free list is full.
    pool->pool_queue->bstop = 1;
    pthread_mutex_unlock(&pool->mutex);
    usleep(10 * 1000);
    free(pool->pool_queue->nodes);
    free(pool->pool_queue);
    pool->pool_queue = nullptr;
    free(pool->block);
    pool->block = nullptr;
    pthread_mutex_destroy(&pool->mutex);
    pthread_cond_destroy(&pool->returned);
  }
  ELOG_I("success\n");
}

// Returns at once, with null when the free list is empty. A packet for two consumers can be taken
// with default_ref 2: each calls ref_pool_free once, and the second call returns it.
void* ref_pool_alloc(ref_pool_t* pool, int default_ref) {
  if (default_ref < 1) fprintf(stderr, "default_ref is invalied\n");
  if (!ENGINE_ASSERT_AS(pool != NULL && default_ref > 0, "(q!=NULL) && (out != NULL) && (default_ref>0)")) return nullptr;
  if (!ENGINE_ASSERT(pool->pool_queue != NULL)) return nullptr;
  pthread_mutex_lock(&pool->mutex);
  if (pool->pool_queue->ndata == 0 || pool->pool_queue->bstop) {
    pthread_mutex_unlock(&pool->mutex);
    return nullptr;
  }
  ref_packet_t* packet = pool_queue_take(pool->pool_queue);
  ENGINE_ASSERT(packet->ref == 0);
  packet->ref = default_ref;
  pthread_mutex_unlock(&pool->mutex);
  return data_of(packet);
}

// The caller must hold a reference during the call; otherwise the packet could already be back in
// the free list. Add the new holders' references before handing the packet to them.
void ref_pool_addref(void* data, int n) {
  if (!ENGINE_ASSERT(data != NULL)) return;
  ref_packet_t* packet = header_of(data);
  if (!magic_ok(packet)) return;
  ref_pool_t* pool = packet->pool;
  pthread_mutex_lock(&pool->mutex);
  packet->ref += n;
  pthread_mutex_unlock(&pool->mutex);
}

void ref_pool_free(void* data) {
  if (!ENGINE_ASSERT(data != NULL)) return;
  ref_packet_t* packet = header_of(data);
  if (!magic_ok(packet)) return;
  ref_pool_t* pool = packet->pool;
  pthread_mutex_lock(&pool->mutex);
  // A count of 0 means the packet is already in the free list; appending it again would hand it to
  // two users and use up a node.
  if (packet->ref > 0) {
    if (--packet->ref == 0) give_back(pool, packet);
  } else {
    ELOG_E("invalide packet ref : %d", packet->ref);
  }
  pthread_mutex_unlock(&pool->mutex);
}

void ref_pool_free2(void* data, int n) {
  if (!ENGINE_ASSERT(data != NULL)) return;
  ref_packet_t* packet = header_of(data);
  if (!magic_ok(packet)) return;
  ref_pool_t* pool = packet->pool;
  pthread_mutex_lock(&pool->mutex);
  // Subtracts first and checks after: with 2 holders and n = 3 the count becomes -1, the assertion
  // logs, and adding 3 restores 2.
  packet->ref -= n;
  if (!ENGINE_ASSERT(packet->ref>=0)) {
    // More releases than holders: keep the count the real holders still account for.
    packet->ref += n;
  } else if (packet->ref == 0 && n > 0) {
    // The n > 0 test matters for a packet already free: releasing 0 holders leaves its count at 0
    // and must not append it twice.
    give_back(pool, packet);
  }
  pthread_mutex_unlock(&pool->mutex);
}

int ref_pool_free_count(ref_pool_t* pool) {
  if (!pool || !pool->pool_queue) return 0;
  pthread_mutex_lock(&pool->mutex);
  int n = pool->pool_queue->ndata;
  pthread_mutex_unlock(&pool->mutex);
  return n;
}
