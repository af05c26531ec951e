// Pieces shared by the engine's fixed-size queues (internal to viewer_utils). Each queue keeps
// its items in a singly linked FIFO of nodes (`first`, `last`, counted by `ndata`) taken from a
// list of spare nodes (`spare`, counted by `nfree`); the blocking ones add a mutex, a
// condition and a stop flag (`mutex`, `cond`, `bstop`). The list helpers run with the queue's
// lock held.
#pragma once

#include <pthread.h>
#include <stdlib.h>

#include <type_traits>

#include "viewer/utils/log.h"

namespace node_list {

// Takes a spare node (there must be one), unlinked.
template <class Q>
auto take_spare(Q* q) {
  auto* node = q->spare;
  q->spare = node->next;
  --q->nfree;
  node->next = nullptr;
  return node;
}

// Puts an unlinked node at the end of the FIFO.
template <class Q, class N>
void append(Q* q, N* node) {
  if (q->last)
    q->last->next = node;
  else
    q->first = node;
  q->last = node;
  ++q->ndata;
}

// Takes the first node of the FIFO (there must be one).
template <class Q>
auto take_first(Q* q) {
  auto* node = q->first;
  q->first = node->next;
  if (!q->first) q->last = nullptr;
  --q->ndata;
  return node;
}

// Gives a node taken from the FIFO back to the spare list.
template <class Q, class N>
void give_back(Q* q, N* node) {
  node->next = q->spare;
  q->spare = node;
  ++q->nfree;
}

// Waits until an item is in or the queue is stopped; then `read_locked()` (lock held), or -1
// when stopped. `expect_running`: a read on a stopped queue is a caller's mistake (asserted).
template <class Q, class Read>
int blocking_read(Q* q, bool expect_running, Read read_locked) {
  pthread_mutex_lock(&q->mutex);
  if (expect_running) ENGINE_ASSERT(q->bstop == 0);
  while (q->ndata == 0 && !q->bstop) pthread_cond_wait(&q->cond, &q->mutex);
  int r = q->bstop ? -1 : read_locked();
  pthread_mutex_unlock(&q->mutex);
  return r;
}

// `read_locked()` (lock held) when an item is in, else -1 at once.
template <class Q, class Read>
int try_read(Q* q, Read read_locked) {
  pthread_mutex_lock(&q->mutex);
  int r = q->ndata == 0 ? -1 : read_locked();
  pthread_mutex_unlock(&q->mutex);
  return r;
}

// One counter, read under the lock.
template <class Q>
int count(Q* q, int Q::*field) {
  pthread_mutex_lock(&q->mutex);
  int n = q->*field;
  pthread_mutex_unlock(&q->mutex);
  return n;
}

// Marks the queue stopped and wakes every blocked reader.
template <class Q>
void stop(Q* q) {
  pthread_mutex_lock(&q->mutex);
  q->bstop = 1;
  pthread_cond_broadcast(&q->cond);
  pthread_mutex_unlock(&q->mutex);
}

// A zeroed blocking queue with `count` spare nodes in one block (`nodes`); null when out of
// memory (logged).
template <class Q>
Q* new_queue(int count) {
  using Node = std::remove_pointer_t<decltype(Q::nodes)>;
  Q* q = static_cast<Q*>(calloc(1, sizeof(Q)));
  if (!q) {
    ELOG_E("queue_create malloc queue failed\n");
    return nullptr;
  }
  q->nodes = static_cast<Node*>(calloc(static_cast<size_t>(count), sizeof(Node)));
  if (!q->nodes) {
    ELOG_E("queue_create malloc memory failed\n");
    free(q);
    return nullptr;
  }
  for (int i = count - 1; i >= 0; --i) {
    q->nodes[i].next = q->spare;
    q->spare = &q->nodes[i];
  }
  q->nfree = count;
  pthread_mutex_init(&q->mutex, nullptr);
  pthread_cond_init(&q->cond, nullptr);
  return q;
}

// Frees a blocking queue (stopped, with no reader left).
template <class Q>
void free_queue(Q* q) {
  pthread_mutex_destroy(&q->mutex);
  pthread_cond_destroy(&q->cond);
  free(q->nodes);
  free(q);
}

}  // namespace node_list
