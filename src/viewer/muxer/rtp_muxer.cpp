// The RTP muxer: FIFO, send thread, talk-back mute and keep-alive.
#include "viewer/muxer/rtp_muxer.h"

#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "viewer/rtp/rtp.h"
#include "viewer/utils/avqueue.h"
#include "viewer/utils/log.h"
#include "viewer/utils/ref_pool.h"
#include "viewer/utils/timer.h"

namespace {

constexpr int kKeepalivePoolSize = 10;
constexpr int kKeepaliveRoom = 16;  // interleaved header + RTP header

struct rtp_muxer_t {
  pin_t base;  // first: the muxer is handled as a pin
  int audio_payload_type;
  int video_payload_type;
  avqueue_t* fifo;
  pthread_t thread;
  int thread_started;
  int thread_ended;  // atomic: the send thread has left its loop
  ref_pool_t stop_pool;
  // Orders queueing against stop: once stop has marked the muxer stopped under it, no writer
  // can put a packet into the FIFO that stop is about to empty (its owner would wait for it).
  pthread_mutex_t write_lock;
  ref_pool_t keepalive_pool;
  uint8_t audio_paused;  // atomic
  timer_entry_t keepalive;
  // Orders the keep-alive's re-arming against stop, so no entry stays scheduled after stop.
  pthread_mutex_t keepalive_lock;
};

rtp_muxer_t* as_muxer(pin_t* pin) { return reinterpret_cast<rtp_muxer_t*>(pin); }

void release(avpacket_t* packet) { ref_pool_free(packet); }

const time_val_t kKeepaliveDelay = {1, 500};

void send_keepalive_task(timer_heap_t* heap, timer_entry_t* entry);

// Arms the keep-alive unless the muxer is stopped. Called with keepalive_lock held.
void arm_keepalive_locked(rtp_muxer_t* m, timer_heap_t* heap) {
  if (pin_is_stopped(&m->base)) return;
  m->keepalive.id = 1;
  timer_heap_schedule(heap, &m->keepalive, &kKeepaliveDelay);
}

void queue_keepalive(rtp_muxer_t* m) {
  avpacket_t* p = static_cast<avpacket_t*>(ref_pool_alloc(&m->keepalive_pool, 1));
  if (!p) {
    ELOG_E("allocate packet from rtcp pool failed");
    return;
  }
  p->kind = AVPACKET_KIND_CONTROL;
  p->offset = RTP_INTERLEAVED_HEADER_SIZE;
  p->len = RTP_HEADER_SIZE;
  rtp_write_interleaved_header(p->buf, RTP_CHANNEL_KEEPALIVE, RTP_HEADER_SIZE);
  rtp_session_t session;
  Osrtp_session_init(&session, PAYLOAD_TYPE_KEEPALIVE, (uint32_t)random());
  const uint8_t* header = nullptr;
  int header_len = 0;
  rtp_encode_rtp(&session, PAYLOAD_TYPE_KEEPALIVE, 0, RTP_HEADER_SIZE, 0, &header, &header_len);
  memcpy(p->buf + RTP_INTERLEAVED_HEADER_SIZE, header, (size_t)header_len);
  if (avqueue_write_rtcp(m->fifo, p) != 0) {
    ELOG_E("write rtcp to queue failed");
    release(p);
  }
}

void send_keepalive_task(timer_heap_t* heap, timer_entry_t* entry) {
  rtp_muxer_t* m = static_cast<rtp_muxer_t*>(entry->user_data);
  pthread_mutex_lock(&m->keepalive_lock);
  if (!pin_is_stopped(&m->base)) {
    if (__atomic_load_n(&m->audio_paused, __ATOMIC_ACQUIRE)) queue_keepalive(m);
    arm_keepalive_locked(m, heap);
  }
  pthread_mutex_unlock(&m->keepalive_lock);
}

void cancel_keepalive(rtp_muxer_t* m) {
  if (!m_timer_heap) return;  // never armed
  pthread_mutex_lock(&m->keepalive_lock);
  timer_heap_cancel(nullptr, &m->keepalive, 0);
  pthread_mutex_unlock(&m->keepalive_lock);
  timer_heap_wait_callback(nullptr, &m->keepalive);
}

void* run(void* arg) {
  rtp_muxer_t* m = static_cast<rtp_muxer_t*>(arg);
  ELOG_I("muxer phtread run start.....");
  while (!pin_is_stopped(&m->base)) {
    avpacket_t* p = nullptr;
    if (avqueue_read(m->fifo, &p) != 0) {
      // The FIFO is stopped when the muxer is destroyed: only a failure while the muxer still
      // runs is one.
      if (pin_is_stopped(&m->base))
        ELOG_I("queue stopped");
      else
        ELOG_E("queue read failed");
      pin_set_state(&m->base, PIN_STATE_STOPPED);
      break;
    }
    if (p->kind == AVPACKET_KIND_STOP) {
      pin_set_state(&m->base, PIN_STATE_STOPPED);
      release(p);
      break;
    }
    if (p->kind == AVPACKET_KIND_AUDIO && __atomic_load_n(&m->audio_paused, __ATOMIC_ACQUIRE)) {
      release(p);
      continue;
    }
    pin_t* out = __atomic_load_n(&m->base.output_pin, __ATOMIC_ACQUIRE);
    if (!out || !out->write) {
      ELOG_E("muxer output_pin is NULL.\n");
      release(p);
      continue;
    }
    if (out->write(out, p) != 0) {
      int err = errno;
      release(p);
      ELOG_E("send failed: %s", strerror(err));
      pin_set_state(&m->base, PIN_STATE_STOPPED);
      break;
    }
  }
  __atomic_store_n(&m->thread_ended, 1, __ATOMIC_RELEASE);
  return nullptr;
}

// Releases every packet still queued.
void drain(rtp_muxer_t* m) {
  avpacket_t* p = nullptr;
  while (avqueue_try_read(m->fifo, &p) == 0) release(p);
}

void free_muxer(rtp_muxer_t* m) {
  if (m->fifo) {
    drain(m);
    avqueue_destroy(m->fifo);
  }
  ref_pool_destroy(&m->stop_pool);
  ref_pool_destroy(&m->keepalive_pool);
  pthread_mutex_destroy(&m->keepalive_lock);
  pthread_mutex_destroy(&m->write_lock);
  free(m);
}

void muxer_destroy_op(pin_t* pin) { rtp_muxer_destroy(pin); }
void muxer_stop_op(pin_t* pin) { rtp_muxer_stop(pin); }

}  // namespace

int rtp_muxer_create(pin_t** out, int audio_payload_type, int video_payload_type, int audio_paused) {
  if (!ENGINE_ASSERT(out != NULL)) return -1;
  *out = nullptr;
  rtp_muxer_t* m = static_cast<rtp_muxer_t*>(calloc(1, sizeof(rtp_muxer_t)));
  if (!m) {
    ELOG_E("rtp_muxer_create malloc muxer failed\n");
    return -1;
  }
  pthread_mutex_init(&m->keepalive_lock, nullptr);
  pthread_mutex_init(&m->write_lock, nullptr);
  m->base.type = PIN_TYPE_RTP_MUXER;
  m->base.write = rtp_muxer_write;
  m->base.set_output = rtp_muxer_set_output;
  m->base.start = rtp_muxer_start;
  m->base.stop = muxer_stop_op;
  m->base.destroy = muxer_destroy_op;
  m->audio_payload_type = audio_payload_type;
  m->video_payload_type = video_payload_type;
  m->audio_paused = audio_paused ? 1 : 0;
  timer_entry_init(&m->keepalive, 0, m, send_keepalive_task);
  if (avqueue_create(&m->fifo, RTP_MUXER_AUDIO_LIMIT, RTP_MUXER_VIDEO_LIMIT, RTP_MUXER_CONTROL_RESERVE) != 0) {
    ELOG_E("rtp_muxer_create create data queue failed\n");
    m->fifo = nullptr;
    free_muxer(m);
    return -1;
  }
  if (ref_pool_create(&m->stop_pool, (int)AVPACKET_SIZE(0), 1) != 0 ||
      ref_pool_create(&m->keepalive_pool, (int)AVPACKET_SIZE(kKeepaliveRoom), kKeepalivePoolSize) != 0) {
    ELOG_E("rtp_muxer_create create pool failed\n");
    free_muxer(m);
    return -1;
  }
  if (pthread_create(&m->thread, nullptr, run, m) != 0) {
    ELOG_E("rtp_muxer_create create run failed\n");
    free_muxer(m);
    return -1;
  }
  m->thread_started = 1;
  *out = &m->base;
  return 0;
}

void rtp_muxer_audio_pause(pin_t* muxer) {
  if (!ENGINE_ASSERT(muxer != NULL)) return;
  __atomic_store_n(&as_muxer(muxer)->audio_paused, 1, __ATOMIC_RELEASE);
}

void rtp_muxer_audio_resume(pin_t* muxer) {
  if (!ENGINE_ASSERT(muxer != NULL)) return;
  __atomic_store_n(&as_muxer(muxer)->audio_paused, 0, __ATOMIC_RELEASE);
}

int rtp_muxer_audio_paused(pin_t* muxer) {
  return muxer ? __atomic_load_n(&as_muxer(muxer)->audio_paused, __ATOMIC_ACQUIRE) : 0;
}

int rtp_muxer_write(pin_t* muxer, avpacket_t* packet) {
  rtp_muxer_t* m = as_muxer(muxer);
  if (pin_is_stopped(muxer)) {
    ELOG_W("rtp muxer stopped, ignore the packet");
    return -1;
  }
  const bool audio = packet->kind == AVPACKET_KIND_AUDIO;
  if (!audio && packet->kind != AVPACKET_KIND_VIDEO) {
    release(packet);
    return 0;
  }
  int count = audio ? avqueue_audio_count(m->fifo) : avqueue_video_count(m->fifo);
  if (count > RTP_MUXER_BACKOFF_THRESHOLD) {
    ELOG_W("%s count :%d vqueue will fill,sleep some time\n", audio ? "audio" : "video", count);
    usleep(50 * 1000);
  }
  // Stop may have come during the back-off: a packet queued after its last drain would stay
  // in the FIFO, and its pool's owner would wait for it.
  pthread_mutex_lock(&m->write_lock);
  if (pin_is_stopped(muxer)) {
    pthread_mutex_unlock(&m->write_lock);
    ELOG_W("rtp muxer stopped, ignore the packet");
    return -1;
  }
  int queued = audio ? avqueue_write_audio(m->fifo, packet) : avqueue_write_video(m->fifo, packet);
  pthread_mutex_unlock(&m->write_lock);
  if (queued != 0) release(packet);
  return 0;
}

int rtp_muxer_set_output(pin_t* muxer, pin_t* transport) {
  if (!ENGINE_ASSERT(muxer != NULL)) return -1;
  __atomic_store_n(&muxer->output_pin, transport, __ATOMIC_RELEASE);
  return 0;
}

int rtp_muxer_start(pin_t* muxer) {
  rtp_muxer_t* m = as_muxer(muxer);
  pthread_mutex_lock(&m->keepalive_lock);
  pin_set_state(muxer, PIN_STATE_RUNNING);
  // A second start re-arms rather than scheduling the entry twice.
  timer_heap_cancel(nullptr, &m->keepalive, 0);
  arm_keepalive_locked(m, nullptr);
  pthread_mutex_unlock(&m->keepalive_lock);
  return 0;
}

void rtp_muxer_stop(pin_t* muxer) {
  rtp_muxer_t* m = as_muxer(muxer);
  ELOG_I("rtp muxer stop entry");
  pthread_mutex_lock(&m->write_lock);
  pthread_mutex_lock(&m->keepalive_lock);
  pin_set_state(muxer, PIN_STATE_STOPPED);
  pthread_mutex_unlock(&m->keepalive_lock);
  pthread_mutex_unlock(&m->write_lock);
  cancel_keepalive(m);
  // Everything queued is dropped; the stop packet goes in after that, so that the send thread
  // finds it (emptying the FIFO after it left the thread waiting until destroy stopped the FIFO).
  drain(m);

  avpacket_t* stop = static_cast<avpacket_t*>(ref_pool_alloc(&m->stop_pool, 1));
  if (!stop) {
    ELOG_E("ref pool alloc packet is NULL");
  } else {
    stop->kind = AVPACKET_KIND_STOP;
    stop->len = 0;
    stop->offset = 0;
    while (avqueue_write_rtcp(m->fifo, stop) != 0) {
      // Only a running send thread needs the stop packet. Once it has ended (a refused send)
      // or the FIFO is stopped nothing would ever make room: do not wait for it.
      if (__atomic_load_n(&m->thread_ended, __ATOMIC_ACQUIRE) || __atomic_load_n(&m->fifo->bstop, __ATOMIC_ACQUIRE)) {
        release(stop);
        break;
      }
      ELOG_W("rtp muxer queue is full, try again");
      // Everything queued is dropped anyway: make room now rather than wait for the sender.
      drain(m);
      usleep(100 * 1000);
    }
  }
  // A sender that has ended reads nothing more: nothing stays queued for it.
  if (__atomic_load_n(&m->thread_ended, __ATOMIC_ACQUIRE)) drain(m);
  ELOG_I("rtp muxer stop exit");
}

void rtp_muxer_destroy(pin_t* muxer) {
  if (!muxer) return;
  rtp_muxer_t* m = as_muxer(muxer);
  pthread_mutex_lock(&m->write_lock);
  pthread_mutex_lock(&m->keepalive_lock);
  pin_set_state(muxer, PIN_STATE_STOPPED);
  pthread_mutex_unlock(&m->keepalive_lock);
  pthread_mutex_unlock(&m->write_lock);
  cancel_keepalive(m);
  avqueue_stop(m->fifo);
  if (m->thread_started) pthread_join(m->thread, nullptr);
  free_muxer(m);
}
