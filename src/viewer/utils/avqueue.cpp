/*
 * Passes packet pointers between threads in arrival order while capping how many audio and video
 * packets wait at once. The write calls differ only in the ceiling that write_packet tests for
 * them, and both reads share read_locked, which lowers the counters a write raised. Lists,
 * counters and the stop flag change under the queue's mutex. Owners stop the queue, drain it with
 * the non-waiting read, then destroy it.
 */
#include "viewer/utils/avqueue.h"

#include <stdlib.h>
#include <unistd.h>

#include "viewer/utils/log.h"
#include "viewer/utils/node_list.h"

namespace {

enum class Counted { Audio, Video, None };

int write_packet(avqueue_t* q, avpacket_t* packet, Counted counted) {
  pthread_mutex_lock(&q->mutex);
  // With audio_limit 2 and two audio packets queued, a third audio write is refused even if nodes
  // are free, while a Counted::None write still goes through.
  bool over = (counted == Counted::Audio && q->naudio >= q->audio_limit) ||
              (counted == Counted::Video && q->nvideo >= q->video_limit);
  if (over || q->nfree <= 0 || q->bstop) {
    pthread_mutex_unlock(&q->mutex);
    return -1;
  }
  avqueue_node_t* node = node_list::take_spare(q);
  node->packet = packet;
  node_list::append(q, node);
  // Counted by kind, as the read uncounts them.
  if (packet->kind == AVPACKET_KIND_AUDIO) ++q->naudio;
  if (packet->kind == AVPACKET_KIND_VIDEO) ++q->nvideo;
  pthread_cond_signal(&q->cond);
  pthread_mutex_unlock(&q->mutex);
  return 0;
}

int read_locked(avqueue_t* q, avpacket_t** packet) {
  avqueue_node_t* node = node_list::take_first(q);
  *packet = node->packet;
  if ((*packet)->kind == AVPACKET_KIND_AUDIO && q->naudio > 0) --q->naudio;
  if ((*packet)->kind == AVPACKET_KIND_VIDEO && q->nvideo > 0) --q->nvideo;
  node->packet = nullptr;
  node_list::give_back(q, node);
  return 0;
}

}  // namespace

int avqueue_create(avqueue_t** out, int audio_limit, int video_limit, int control_reserve) {
  if (!ENGINE_ASSERT(out != NULL && audio_limit >= 0 && video_limit >= 0 && control_reserve >= 0)) return -1;
  *out = nullptr;
  // Limits 2 and 3 with reserve 1 make 6 nodes. Audio and video fill at most 5 of them, provided
  // each packet's kind matches the call that writes it.
  int count = audio_limit + video_limit + control_reserve;
  if (!ENGINE_ASSERT(count > 0)) return -1;
  avqueue_t* q = node_list::new_queue<avqueue_t>(count);
  if (!q) return -3001;
  q->audio_limit = audio_limit;
  q->video_limit = video_limit;
  *out = q;
  return 0;
}

int avqueue_write_audio(avqueue_t* q, avpacket_t* packet) {
  if (!ENGINE_ASSERT(q!=NULL) || !ENGINE_ASSERT(packet != NULL)) return -1;
  return write_packet(q, packet, Counted::Audio);
}

int avqueue_write_video(avqueue_t* q, avpacket_t* packet) {
  if (!ENGINE_ASSERT(q!=NULL) || !ENGINE_ASSERT(packet != NULL)) return -1;
  return write_packet(q, packet, Counted::Video);
}

int avqueue_write_rtcp(avqueue_t* q, avpacket_t* packet) {
  if (!ENGINE_ASSERT(q!=NULL) || !ENGINE_ASSERT(packet != NULL)) return -1;
  return write_packet(q, packet, Counted::None);
}

int avqueue_read(avqueue_t* q, avpacket_t** packet) {
  if (!ENGINE_ASSERT(q!=NULL) || !ENGINE_ASSERT(packet != NULL)) return -1;
  // Passing true makes a read begun on a stopped queue log an assertion; it then returns -1 and
  // leaves the queued packets in place.
  return node_list::blocking_read(q, true, [&] { return read_locked(q, packet); });
}

int avqueue_try_read(avqueue_t* q, avpacket_t** packet) {
  if (!ENGINE_ASSERT(q!=NULL) || !ENGINE_ASSERT(packet != NULL)) return -1;
  return node_list::try_read(q, [&] { return read_locked(q, packet); });
}

int avqueue_audio_count(avqueue_t* q) {
  if (!q) return 0;
  return node_list::count(q, &avqueue_t::naudio);
}

int avqueue_video_count(avqueue_t* q) {
  if (!q) return 0;
  return node_list::count(q, &avqueue_t::nvideo);
}

void avqueue_stop(avqueue_t* q) {
  if (!q) return;
  node_list::stop(q);
}

void avqueue_destroy(avqueue_t* q) {
  if (!q) return;
  avqueue_stop(q);
  if (q->ndata > 0) ELOG_W("the still has data in the queue");
  // Readers woken by the stop still need the mutex to leave blocking_read, so the pause comes
  // before free_queue destroys it.
  usleep(10 * 1000);
  node_list::free_queue(q);
}
