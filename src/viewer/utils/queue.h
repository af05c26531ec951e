// A bounded FIFO of fixed-size items with one blocking reader and any number of writers.
// All nodes are made at creation; writes never block. Return codes: 0, -1, -3001.
#pragma once

#include <pthread.h>
#include <stdint.h>

typedef struct queue_node_t {
  struct queue_node_t* next;
  // followed by the item's bytes
} queue_node_t;

typedef struct queue_t {
  uint8_t* nodes;  // node array: `count` nodes of `stride` bytes
  int item_size;
  int count;
  int stride;
  queue_node_t* first;  // FIFO
  queue_node_t* last;
  queue_node_t* spare;  // spare nodes
  pthread_mutex_t mutex;
  pthread_cond_t cond;
  int ndata;  // items queued
  int nfree;  // spare nodes
  int bstop;  // stopped
} queue_t;

int queue_create(queue_t** out, int item_size, int count);
// Copies the item in and wakes the reader; -1 when full, stopped, or the size is larger than
// the queue's item size.
int queue_write(queue_t* q, const void* item, int item_size);
// Blocks while empty; -1 once the queue is stopped, even if items remain.
int queue_read(queue_t* q, void* item, int item_size);
// -1 at once when empty. Works on a stopped queue too, so owners can drain it.
int queue_try_read(queue_t* q, void* item, int item_size);
int queue_size(queue_t* q);
// Stops the queue and wakes every reader; later reads and writes return -1. Owners stop the
// queue, join their reader thread and only then destroy it.
void queue_stop(queue_t* q);
// Stops and frees the queue. Nothing may be queued and no thread may still be inside it.
void queue_destroy(queue_t* q);
