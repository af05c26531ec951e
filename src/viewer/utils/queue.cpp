/*
 * Copies items by value through a fixed set of nodes, so neither side keeps a pointer into the
 * other's memory. A write fills a spare node and appends it; a read copies the first node out and
 * returns it to the spare list, both under the queue's mutex. The item size is checked before
 * locking, as it is fixed at creation.
 */
#include "viewer/utils/queue.h"

#include <stdlib.h>
#include <string.h>

#include "viewer/utils/log.h"
#include "viewer/utils/node_list.h"

namespace {

uint8_t* item_of(queue_node_t* node) { return reinterpret_cast<uint8_t*>(node) + sizeof(queue_node_t); }

void copy_item(void* to, const void* from, int size) {
  if (size == 4)
    memcpy(to, from, 4);  // one word
  else
    memcpy(to, from, static_cast<size_t>(size));
}

// Needs the lock held and an item queued. The written size is not kept in the node, so writer and
// reader must agree on item_size; a smaller read gets only the leading bytes.
int read_locked(queue_t* q, void* item, int item_size) {
  queue_node_t* node = node_list::take_first(q);
  copy_item(item, item_of(node), item_size);
  node_list::give_back(q, node);
  return 0;
}

// Reads q, so callers test q for null first and rely on || to stop there.
bool size_ok(queue_t* q, int item_size) { return ENGINE_ASSERT(item_size > 0 && item_size <= q->item_size); }

}  // namespace

int queue_create(queue_t** out, int item_size, int count) {
  if (!ENGINE_ASSERT(out != NULL && item_size > 0 && count > 0)) return -1;
  *out = nullptr;
  queue_t* q = static_cast<queue_t*>(calloc(1, sizeof(queue_t)));
  if (!q) {
    ELOG_E("queue_create malloc queue failed\n");
    return -3001;
  }
  // Rounded up to 8 to keep each node's next pointer aligned: with an 8-byte node header, a 5-byte
  // item gives (8 + 5 + 7) / 8 * 8 = 16.
  size_t stride = (sizeof(queue_node_t) + static_cast<size_t>(item_size) + 7) / 8 * 8;
  q->nodes = static_cast<uint8_t*>(calloc(static_cast<size_t>(count), stride));
  if (!q->nodes) {
    ELOG_E("queue_create malloc memory failed\n");
    free(q);
    return -3001;
  }
  q->item_size = item_size;
  q->count = count;
  q->stride = static_cast<int>(stride);
  // Pushed from last to first, so node 0 is the first one taken.
  for (int i = count - 1; i >= 0; --i) {
    queue_node_t* node = reinterpret_cast<queue_node_t*>(q->nodes + static_cast<size_t>(i) * stride);
    node->next = q->spare;
    q->spare = node;
  }
  q->nfree = count;
  pthread_mutex_init(&q->mutex, nullptr);
  pthread_cond_init(&q->cond, nullptr);
  *out = q;
  return 0;
}

int queue_write(queue_t* q, const void* item, int item_size) {
  if (!ENGINE_ASSERT(q != NULL && item != NULL) || !size_ok(q, item_size)) return -1;
  pthread_mutex_lock(&q->mutex);
  if (q->nfree <= 0 || q->bstop) {
    pthread_mutex_unlock(&q->mutex);
    return -1;
  }
  queue_node_t* node = node_list::take_spare(q);
  copy_item(item_of(node), item, item_size);
  node_list::append(q, node);
  pthread_cond_signal(&q->cond);
  pthread_mutex_unlock(&q->mutex);
  return 0;
}

int queue_read(queue_t* q, void* item, int item_size) {
  if (!ENGINE_ASSERT(q != NULL && item != NULL) || !size_ok(q, item_size)) return -1;
  // Passing false lets a reader loop call this on a stopped queue and end on -1 with no assertion
  // logged.
  return node_list::blocking_read(q, false, [&] { return read_locked(q, item, item_size); });
}

int queue_try_read(queue_t* q, void* item, int item_size) {
  if (!ENGINE_ASSERT(q != NULL && item != NULL) || !size_ok(q, item_size)) return -1;
  return node_list::try_read(q, [&] { return read_locked(q, item, item_size); });
}

int queue_size(queue_t* q) {
  if (!q) return 0;
  return node_list::count(q, &queue_t::ndata);
}

void queue_stop(queue_t* q) {
  if (!q) return;
  node_list::stop(q);
}

void queue_destroy(queue_t* q) {
  if (!q) return;
  queue_stop(q);
  // A failed assertion only logs; the nodes are then freed along with the items still in them.
  ENGINE_ASSERT(q->ndata==0);
  node_list::free_queue(q);
}
