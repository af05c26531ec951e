// The sequence-ordered packet queue (the play streams' jitter queues): packets kept in
// ascending `seq`, absorbing reordering, repeats and the 16-bit wrap of RTP sequence numbers.
// A write adds the queue's wrap base to the packet's `seq`, so readers see an extended number.
// Gaps are passed on; the consumer detects them.
//
// Like avqueue_t, the queue never takes, adds or drops packet references.
#pragma once

#include <pthread.h>
#include <stdint.h>

#include "viewer/utils/avpacket.h"

typedef struct av_sortqueue_node_t {
  struct av_sortqueue_node_t* next;
  avpacket_t* packet;
} av_sortqueue_node_t;

typedef struct av_sortqueue_t {
  av_sortqueue_node_t* nodes;
  av_sortqueue_node_t* first;  // lowest seq
  av_sortqueue_node_t* last;   // highest seq
  av_sortqueue_node_t* spare;
  pthread_mutex_t mutex;
  pthread_cond_t cond;
  int ndata;
  int nfree;
  int bstop;
  uint32_t base;  // wrap base: 0, then +65536 at each detected wrap
} av_sortqueue_t;

int av_sortqueue_create(av_sortqueue_t** out, int count);
// 0 when queued; -1 when refused: full or stopped (seq unchanged), a repeat, or more than 1000
// ahead of the highest queued number (seq returned with the base added).
int av_sortqueue_write(av_sortqueue_t* q, avpacket_t* packet);
// Lowest-numbered packet; blocks while empty; -1 once stopped.
int av_sortqueue_read(av_sortqueue_t* q, avpacket_t** packet);
// -1 at once when empty; works on a stopped queue (draining).
int av_sortqueue_try_read(av_sortqueue_t* q, avpacket_t** packet);
int av_sortqueue_size(av_sortqueue_t* q);
// Stops the queue and wakes every reader.
void av_sortqueue_stop(av_sortqueue_t* q);
// Stops and frees the queue; it must be empty and no thread may still be inside it.
void av_sortqueue_destroy(av_sortqueue_t* q);
