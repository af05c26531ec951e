#include "viewer/utils/av_sort_queue.h"

#include <stdlib.h>

#include "viewer/utils/log.h"
#include "viewer/utils/node_list.h"

namespace {

int read_locked(av_sortqueue_t* q, avpacket_t** packet) {
  av_sortqueue_node_t* node = node_list::take_first(q);
  *packet = node->packet;
  node->packet = nullptr;
  node_list::give_back(q, node);
  return 0;
}

av_sortqueue_node_t* take_node(av_sortqueue_t* q, avpacket_t* packet) {
  av_sortqueue_node_t* node = node_list::take_spare(q);
  node->packet = packet;
  return node;
}

void append(av_sortqueue_t* q, avpacket_t* packet) { node_list::append(q, take_node(q, packet)); }

int write_locked(av_sortqueue_t* q, avpacket_t* packet) {
  if (q->nfree <= 0 || q->bstop) return -1;
  // The wrap test looks at the number as received (16 bits), so that every wrap is found,
  // not only the first one.
  int64_t received = packet->seq & 0xFFFF;
  packet->seq += q->base;
  if (!q->first) {
    append(q, packet);
    return 0;
  }
  int64_t highest = q->last->packet->seq;
  if (received < 1000 && (packet->seq - highest > 10000 || highest - packet->seq > 10000)) {
    ELOG_E("sequence huge change  %d, %d \n", static_cast<int>(highest), static_cast<int>(packet->seq));
    q->base += 65536;
    packet->seq += 65536;
  }
  if (packet->seq > highest) {
    if (packet->seq - highest > 1000) {
      ELOG_E("found too late packet seq: %d, %d\n", static_cast<int>(packet->seq), static_cast<int>(highest));
      return -1;
    }
    append(q, packet);
    return 0;
  }
  if (packet->seq == highest) {
    ELOG_E("found repeat packet: %d\n", static_cast<int>(packet->seq));
    return -1;
  }
  av_sortqueue_node_t* prev = nullptr;
  av_sortqueue_node_t* at = q->first;
  for (; at; prev = at, at = at->next) {
    if (at->packet->seq == packet->seq) {
      ELOG_E("found repeat packet: %d\n", static_cast<int>(packet->seq));
      return -1;
    }
    if (at->packet->seq > packet->seq) break;
  }
  // `at` exists: the last queued number is higher than this one.
  av_sortqueue_node_t* node = take_node(q, packet);
  ++q->ndata;
  node->next = at;
  if (prev)
    prev->next = node;
  else
    q->first = node;
  return 0;
}

}  // namespace

int av_sortqueue_create(av_sortqueue_t** out, int count) {
  if (!ENGINE_ASSERT(out != NULL && count > 0)) return -1;
  *out = nullptr;
  av_sortqueue_t* q = node_list::new_queue<av_sortqueue_t>(count);
  if (!q) return -3001;
  *out = q;
  return 0;
}

int av_sortqueue_write(av_sortqueue_t* q, avpacket_t* packet) {
  if (!ENGINE_ASSERT(q!=NULL) || !ENGINE_ASSERT(packet != NULL)) return -1;
  pthread_mutex_lock(&q->mutex);
  int r = write_locked(q, packet);
  if (r == 0) pthread_cond_signal(&q->cond);
  pthread_mutex_unlock(&q->mutex);
  return r;
}

int av_sortqueue_read(av_sortqueue_t* q, avpacket_t** packet) {
  if (!ENGINE_ASSERT(q!=NULL) || !ENGINE_ASSERT(packet != NULL)) return -1;
  return node_list::blocking_read(q, true, [&] { return read_locked(q, packet); });
}

int av_sortqueue_try_read(av_sortqueue_t* q, avpacket_t** packet) {
  if (!ENGINE_ASSERT(q!=NULL) || !ENGINE_ASSERT(packet != NULL)) return -1;
  return node_list::try_read(q, [&] { return read_locked(q, packet); });
}

int av_sortqueue_size(av_sortqueue_t* q) {
  if (!q) return 0;
  return node_list::count(q, &av_sortqueue_t::ndata);
}

void av_sortqueue_stop(av_sortqueue_t* q) {
  if (!q) return;
  node_list::stop(q);
}

void av_sortqueue_destroy(av_sortqueue_t* q) {
  if (!q) return;
  av_sortqueue_stop(q);
  ENGINE_ASSERT(q->ndata==0);
  node_list::free_queue(q);
}
