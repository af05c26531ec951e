#include "viewer/video/vplay_stream.h"

#include <pthread.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <new>
#include <type_traits>

#include "viewer/utils/av_sort_queue.h"
#include "viewer/utils/log.h"
#include "viewer/utils/ref_pool.h"
#include "viewer/video/h264_rtp.h"
#include "viewer/video/live_record.h"
#include "viewer/video/video_decoder.h"

namespace {

struct vplay_stream_t {
  pin_t base;  // first: the stream is handled as a pin_t
  video_decoder_t decoder;
  std::mutex decoder_lock;  // start may prime the decoder while the thread runs
  av_sortqueue_t* queue = nullptr;
  uint8_t* nal_buf = nullptr;
  uint32_t nal_buf_size = VPLAY_NAL_BUF_SIZE;
  h264_unpacketizer_t unpack;
  pthread_t thread;
  bool thread_created = false;
  bool joined = false;
  pin_t* input = nullptr;
  pin_t* output = nullptr;
  pthread_mutex_t gate_mutex;
  pthread_cond_t gate_cond;
  bool gate_made = false;
  uint8_t started = 0;  // guarded by gate_mutex
  std::atomic<bool> stopped{false};
};

// Handled through pointers to its pin_t head.
static_assert(std::is_standard_layout_v<vplay_stream_t>);

vplay_stream_t* stream_of(pin_t* pin) { return reinterpret_cast<vplay_stream_t*>(pin); }

int nal_type_of(const uint8_t* buf, unsigned len) { return len > 4 ? buf[4] & 0x1F : -1; }

bool is_key_type(int type) { return type == 5 || type == 7 || type == 8; }

// Whether an RTP payload opens a parameter set or a key picture: a single NAL unit of such a
// type, the first fragment (FU-A with the start bit) of one, or an aggregate (STAP-A, as
// viewers send their parameter sets) whose first unit is one.
bool opens_key_unit(const avpacket_t* pkt) {
  if (pkt->offset < 0 || pkt->len < 1) return false;
  const uint8_t* p = pkt->buf + pkt->offset;
  const int type = p[0] & 0x1F;
  if (type == 28) return pkt->len >= 2 && (p[1] & 0x80) != 0 && is_key_type(p[1] & 0x1F);
  if (type == 24) return pkt->len >= 4 && is_key_type(p[3] & 0x1F);
  return is_key_type(type);
}

bool wait_for_start(vplay_stream_t* s) {
  pthread_mutex_lock(&s->gate_mutex);
  while (!s->started && !s->stopped.load()) pthread_cond_wait(&s->gate_cond, &s->gate_mutex);
  pthread_mutex_unlock(&s->gate_mutex);
  return !s->stopped.load();
}

void* run(void* arg) {
  vplay_stream_t* s = static_cast<vplay_stream_t*>(arg);
  if (!wait_for_start(s)) {
    ELOG_I("videoplay stream exited");
    return nullptr;
  }

  // Everything before the first marker is dropped (the stream joins at an access unit's
  // end), and nothing is decoded before a key picture or parameter set. A stream that opens
  // with a parameter set or a key picture (as a call's does) is taken from its very first
  // packet instead, so the first picture does not wait for the next key picture; after a
  // loss only the marker rule applies. The last sequence
  // number runs on from picture to picture, so a packet lost between two pictures is seen
  // like one lost inside a picture; numbers compare in 16-bit serial arithmetic.
  bool wait_for_marker = true;
  bool need_key = true;
  bool taken_any = false;
  bool have_last = false;
  uint16_t last_seq = 0;

  while (!s->stopped.load()) {
    int got_picture = 0;
    while (!got_picture && !s->stopped.load()) {
      unsigned nal_len = 0;
      bool complete = false;
      while (!complete) {
        avpacket_t* pkt = nullptr;
        if (av_sortqueue_read(s->queue, &pkt) != 0) {
          if (s->stopped.load()) {
            ELOG_I("videoplay stream exited");
            return nullptr;
          }
          ELOG_E("vplay_stream , read data queue failed\n");
          break;
        }
        if (pkt->kind == AVPACKET_KIND_STOP) {
          s->stopped = true;
          ref_pool_free(pkt);
          ELOG_I("videoplay stream exited");
          return nullptr;
        }
        if (wait_for_marker && !taken_any && opens_key_unit(pkt)) {
          wait_for_marker = false;
        } else if (wait_for_marker) {
          if (pkt->marker != 1) {
            ref_pool_free(pkt);
            continue;
          }
          wait_for_marker = false;
        }
        const uint16_t seq = (uint16_t)pkt->seq;
        if (have_last) {
          const int16_t step = (int16_t)(uint16_t)(seq - last_seq);
          if (step <= 0) {  // a repeat or a packet that comes after its successors: nothing to add
            ref_pool_free(pkt);
            continue;
          }
          if (step != 1) {
            ELOG_W("detect lost packet");
            ref_pool_free(pkt);
            wait_for_marker = true;
            need_key = true;
            nal_len = 0;
            have_last = false;
            s->unpack.last_sync_pos = 0;
            s->unpack.prev_lost = false;
            s->unpack.fu_open = false;
            continue;
          }
        }
        last_seq = seq;
        have_last = true;
        taken_any = true;
        const bool in_buffer = pkt->offset >= 0 && pkt->len >= 0;
        int rc = in_buffer ? h264_unpacketize(&s->unpack, pkt->buf + pkt->offset, (size_t)pkt->len, s->nal_buf,
                                              s->nal_buf_size, &nal_len, &complete)
                           : H264_UNPACK_FAILED;
        if (rc != 0) ELOG_E("unpacketize failed\n");
        ref_pool_free(pkt);
      }
      if (s->stopped.load()) break;
      if (nal_len <= 4) continue;

      if (live_record_is_on()) live_record_write_unit(s->nal_buf, nal_len);

      const int type = nal_type_of(s->nal_buf, nal_len);
      if (!need_key || type == 5 || type == 7 || type == 8) {
        need_key = false;
        std::lock_guard<std::mutex> guard(s->decoder_lock);
        if (video_decoder_decode(&s->decoder, s->nal_buf, (int)nal_len, &got_picture) != 0) got_picture = 0;
        if (got_picture && s->output != nullptr && s->output->write != nullptr) {
          if (s->output->write(s->output, reinterpret_cast<avpacket_t*>(s->decoder.picture)) != 0)
            ELOG_E("videoplay_stream.c : run( write packet failed )\n");
        }
      }
    }
  }
  ELOG_I("videoplay stream exited");
  return nullptr;
}

void release_queued(vplay_stream_t* s) {
  avpacket_t* pkt = nullptr;
  while (s->queue != nullptr && av_sortqueue_try_read(s->queue, &pkt) == 0) ref_pool_free(pkt);
}

void free_stream(vplay_stream_t* s) {
  if (s->gate_made) {
    pthread_cond_destroy(&s->gate_cond);
    pthread_mutex_destroy(&s->gate_mutex);
  }
  video_decoder_destroy(&s->decoder);
  if (s->queue != nullptr) {
    release_queued(s);
    av_sortqueue_destroy(s->queue);
  }
  delete[] s->nal_buf;
  delete s;
}

}  // namespace

int vplay_stream_create(pin_t** out) {
  *out = nullptr;
  vplay_stream_t* s = new (std::nothrow) vplay_stream_t;
  if (s == nullptr) {
    ELOG_E("malloc vplay stream failed\n");
    return -1;
  }
  memset(&s->base, 0, sizeof s->base);
  memset(&s->decoder, 0, sizeof s->decoder);
  h264_unpacketizer_init(&s->unpack);
  s->nal_buf = new (std::nothrow) uint8_t[VPLAY_NAL_BUF_SIZE];
  if (s->nal_buf == nullptr) {
    ELOG_E("malloc nal buf failed\n");
    free_stream(s);
    return -1;
  }
  if (av_sortqueue_create(&s->queue, VPLAY_QUEUE_NODES) != 0) {
    ELOG_E("create data queue failed\n");
    s->queue = nullptr;
    free_stream(s);
    return -1;
  }
  if (video_decoder_create(&s->decoder) != 0) {
    ELOG_E("video_decoder_create failed\n");
    free_stream(s);
    return -1;
  }
  int rc = pthread_mutex_init(&s->gate_mutex, nullptr);
  if (rc != 0) {
    ELOG_E("create mutex failed: %s\n", strerror(rc));
    free_stream(s);
    return -1;
  }
  rc = pthread_cond_init(&s->gate_cond, nullptr);
  if (rc != 0) {
    ELOG_E("create condition failed: %s\n", strerror(rc));
    pthread_mutex_destroy(&s->gate_mutex);
    free_stream(s);
    return -1;
  }
  s->gate_made = true;
  s->base.type = PIN_TYPE_VIDEO_PLAY_STREAM;
  s->base.write = vplay_stream_write;
  s->base.destroy = vplay_stream_destroy;
  s->base.set_input = vplay_stream_set_input;
  s->base.set_output = vplay_stream_set_output;
  s->base.start = vplay_stream_start;
  s->base.stop = vplay_stream_stop;
  s->base.record_start = vplay_stream_record_start;
  s->base.record_stop = vplay_stream_record_stop;
  if (pthread_create(&s->thread, nullptr, run, s) != 0) {
    ELOG_E("create running thread failed\n");
    free_stream(s);
    return -1;
  }
  s->thread_created = true;
  *out = &s->base;
  return 0;
}

int vplay_stream_start(pin_t* pin) {
  vplay_stream_t* s = stream_of(pin);
  {
    int got = 0;
    std::lock_guard<std::mutex> guard(s->decoder_lock);
    video_decoder_decode(&s->decoder, vplay_default_param_sets, (int)sizeof vplay_default_param_sets, &got);
  }
  pthread_mutex_lock(&s->gate_mutex);
  if (!s->started) {
    s->started = 1;
    pthread_cond_signal(&s->gate_cond);
  }
  pthread_mutex_unlock(&s->gate_mutex);
  return 0;
}

void vplay_stream_stop(pin_t* pin) {
  vplay_stream_t* s = stream_of(pin);
  ELOG_I("video play stream stop entry");
  s->stopped = true;
  pin_set_state(pin, PIN_STATE_STOPPED);
  pthread_mutex_lock(&s->gate_mutex);
  pthread_cond_signal(&s->gate_cond);
  pthread_mutex_unlock(&s->gate_mutex);
  // The queue's stop wakes a thread blocked in its read; no packet has to get through.
  av_sortqueue_stop(s->queue);
  release_queued(s);
  if (s->thread_created && !s->joined) {
    ELOG_I("join running thread begin\n");
    pthread_join(s->thread, nullptr);
    s->joined = true;
    ELOG_I("join running thread end\n");
  }
  release_queued(s);
  ELOG_I("video play stream stop exit");
}

int vplay_stream_write(pin_t* pin, avpacket_t* packet) {
  vplay_stream_t* s = stream_of(pin);
  if (s->stopped.load()) {
    ELOG_E("video play stream not running");
    return -1;
  }
  if (av_sortqueue_size(s->queue) >= VPLAY_QUEUE_HIGH_WATER) usleep(10 * 1000);
  int rc = av_sortqueue_write(s->queue, packet);
  if (rc != 0) {
    ELOG_E("video play queue write failed\n");
    return rc;
  }
  return 0;
}

int vplay_stream_set_output(pin_t* pin, pin_t* output) {
  stream_of(pin)->output = output;
  pin->output_pin = output;
  return 0;
}

int vplay_stream_set_input(pin_t* pin, pin_t* input) {
  stream_of(pin)->input = input;
  return 0;
}

void vplay_stream_destroy(pin_t* pin) {
  if (pin == nullptr) return;
  vplay_stream_t* s = stream_of(pin);
  if (!s->joined) vplay_stream_stop(pin);
  free_stream(s);
}

void vplay_stream_record_start(pin_t*, const char* path, int width, int height) {
  rec_audio_init();
  start_live_record(path, width, height);
}

void vplay_stream_record_stop(pin_t*) {
  stop_live_record();
  rec_audio_uninit();
}
