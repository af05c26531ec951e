// A pool of fixed-size, reference-counted packets in one block made at creation. A packet is
// handed from thread to thread and goes back to its pool when its last holder releases it;
// nothing is allocated on the media path. Packets are handed out least recently released
// first and are never cleared on reuse (only the reference count is set).
//
// Users hold a pointer to the packet's data (usually an avpacket_t); a hidden header in front
// of it carries REF_POOL_MAGIC, the owning pool and the count. Return codes: 0 or -3001.
#pragma once

#include <pthread.h>
#include <stdint.h>

#define REF_POOL_MAGIC 0xFEEF2112u
#define REF_POOL_ERR_NOMEM (-3001)

typedef struct pool_node_t {
  struct pool_node_t* next;
  void* packet;  // header of a free packet while the node is in the free list
} pool_node_t;

// The pool's free list: one node per packet, so returning a packet always finds a node.
typedef struct pool_queue_t {
  pool_node_t* nodes;  // the node array
  pool_node_t* first;  // FIFO of free packets
  pool_node_t* last;
  pool_node_t* spare;  // spare nodes
  int ndata;           // free packets
  int nfree;           // spare nodes = packets currently taken
  int bstop;
} pool_queue_t;

// Storage owned by the caller (usually a member of the owning object). A zero-filled record
// counts as never created: ref_pool_destroy skips it.
typedef struct ref_pool_t {
  pool_queue_t* pool_queue;
  pthread_mutex_t mutex;
  pthread_cond_t returned;  // signalled when a packet comes back (ref_pool_destroy waits on it)
  int count;                // packets
  int stride;               // bytes per packet, header included
  int packet_size;          // bytes per packet as requested (data room of each packet)
  uint8_t* block;           // all packets
} ref_pool_t;

// `packet_size` counts the bytes users see (for media packets AVPACKET_SIZE(data bytes)).
int ref_pool_create(ref_pool_t* pool, int packet_size, int count);
// Waits (in steps of at most 100 ms) until every taken packet has come back, then frees all.
void ref_pool_destroy(ref_pool_t* pool);
// A packet with `default_ref` holders (at least 1), or NULL when none is free.
void* ref_pool_alloc(ref_pool_t* pool, int default_ref);
void ref_pool_addref(void* packet, int n);
// Drops one holder; the last one returns the packet to the end of the free list.
void ref_pool_free(void* packet);
// Drops `n` holders at once. More than the packet has is refused (FATL line, count unchanged).
void ref_pool_free2(void* packet, int n);

// Snapshot of the packets currently free (for tests and diagnostics).
int ref_pool_free_count(ref_pool_t* pool);
