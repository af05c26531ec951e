/*
 * Plays received audio packets on a thread of its own. Writers put packets into the stream's
 * sorted queue; once a small reserve has built up, the play loop takes one packet per period,
 * decodes it into the next free buffer of the track's ring and posts it to the output queue, whose
 * callback frees the buffer again. The loop reaches the track through the device, which only
 * forwards calls. Flags shared between threads go through acquire and release atomics. Stopping
 * marks the pin, wakes the loop and joins it, and only then may the queue, codec and device be
 * released.
 */
#include "viewer/audio/audio_play.h"

#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "viewer/audio/audio_device.h"
#include "viewer/utils/av_sort_queue.h"
#include "viewer/utils/log.h"
#include "viewer/utils/ref_pool.h"

namespace {

template <typename T>
T load(const T* v) {
  // Pairs with the release in store: a thread that sees a flag set here also sees whatever was
  // written before it was set.
  return __atomic_load_n(v, __ATOMIC_ACQUIRE);
}
template <typename T>
void store(T* v, T x) {
  __atomic_store_n(v, x, __ATOMIC_RELEASE);
}

void sleep_ms(int ms) {
  struct timespec ts = {0, ms * 1000000L};
  // nanosleep writes the time left back into ts, so a sleep cut short by a signal continues with
  // the remainder instead of starting over.
  while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
  }
}

// ---- track ----

struct ios_track_t {
  play_pin_t ops;  // first: the track is handled as a play_pin_t
  audio_output_t* queue;
  audio_stream_description_t desc;
  uint8_t* buffers[AUDIO_TRACK_BUFFERS];
  uint8_t busy[AUDIO_TRACK_BUFFERS];  // set by post, cleared by the output side
  // Ring index of the buffer getplaybuf gives out. Only a successful post moves it, so asking
  // twice without posting yields the same buffer.
  int write_pos;
  // Size of each buffer in bytes, and the most that one post accepts.
  int buffer_size;
  int running;
};

ios_track_t* track_of(play_pin_t* pin) { return reinterpret_cast<ios_track_t*>(pin); }

// The output queue calls this with the ring index it was given at enqueue. Clearing the flag is
// what lets getplaybuf hand that slot out again; an index outside the ring is ignored.
void track_played(void* user, int index) {
  auto* t = static_cast<ios_track_t*>(user);
  if (index >= 0 && index < AUDIO_TRACK_BUFFERS) store<uint8_t>(&t->busy[index], 0);
}

// ---- device ----

play_pin_t* device_track(play_pin_t* pin) {
  if (!ENGINE_ASSERT(pin != NULL)) return nullptr;
  return static_cast<play_pin_t*>(pin->priv);
}

int audioplay_device_start(play_pin_t* pin) {
  ELOG_I("start audio play device");
  play_pin_t* priv = pin ? static_cast<play_pin_t*>(pin->priv) : nullptr;
  if (!ENGINE_ASSERT(priv != NULL) || !ENGINE_ASSERT(priv->start != NULL)) return -1;
  return priv->start(priv);
}

void audioplay_device_stop(play_pin_t* pin) {
  ELOG_I("stop audio play device");
  play_pin_t* priv = device_track(pin);
  if (priv && priv->stop) priv->stop(priv);
}

// The track goes first because it is reached through the device, which is freed even when it has
// no track.
void audioplay_device_destroy(play_pin_t* pin) {
  ELOG_I("destroy audio play device");
  play_pin_t* priv = device_track(pin);
  if (priv && priv->destroy) priv->destroy(priv);
  free(pin);
}

int audioplay_device_getplaybuf(play_pin_t* pin, uint8_t** buf, int* len) {
  play_pin_t* priv = device_track(pin);
  return priv ? priv->getplaybuf(priv, buf, len) : -1;
}

int audioplay_device_post(play_pin_t* pin, int len) {
  play_pin_t* priv = device_track(pin);
  return priv ? priv->post(priv, len) : -1;
}

// ---- stream ----

struct audioplay_stream_t {
  pin_t pin;  // first
  play_pin_t* play_device;
  audio_codec_t codec;
  // Holds a single packet without payload, kept for audioplay_stream_stop, so stopping does not
  // depend on the pools of the writers.
  ref_pool_t stop_pool;
  av_sortqueue_t* queue;
  pthread_t play_thread;
  // True while play_thread names a thread that has not been joined yet.
  bool has_thread;
  audio_codec_param_t params;
  // Set by start and cleared by stop to reject repeated calls. The play loop does not read it; it
  // watches the pin's state instead.
  uint8_t running;
  uint8_t paused;
  int stopping;  // wakes the loop's period sleep on clocks that can be woken
};

audioplay_stream_t* stream_of(pin_t* pin) { return reinterpret_cast<audioplay_stream_t*>(pin); }

// A positive sample rate is also what keeps the period division in play_loop valid. The upper
// limit is ten seconds per buffer, for example 80000 samples at 8000 Hz.
bool params_valid(const audio_codec_param_t* p) {
  return p && p->sample_rate > 0 && p->channels > 0 && p->samples_per_buffer > 0 &&
         p->samples_per_buffer <= p->sample_rate * 10;
}

// Whoever reads a packet from the queue must free it. Call this only when the play loop is not
// running, since the loop counts on being the sole reader.
void release_queued(audioplay_stream_t* s) {
  avpacket_t* p = nullptr;
  while (av_sortqueue_try_read(s->queue, &p) == 0) ref_pool_free(p);
}

// Decodes one payload into the buffer and posts it; silence when it cannot be decoded.
void play_packet(audioplay_stream_t* s, avpacket_t* packet, uint8_t* buf, int len) {
  // The decoder may fill less than the buffer; then just the n bytes it produced are posted. The
  // packet stays with the caller, which frees it.
  int n = audio_codec_decode(&s->codec, packet->buf + packet->offset, packet->len, buf, len);
  if (n <= 0) {
    memset(buf, 0, static_cast<size_t>(len));
    n = len;
  }
  s->play_device->post(s->play_device, n);
}

void play_silence(audioplay_stream_t* s, uint8_t* buf, int len) {
  memset(buf, 0, static_cast<size_t>(len));
  s->play_device->post(s->play_device, len);
}

void* play_loop(void* arg) {
  auto* stream = static_cast<audioplay_stream_t*>(arg);
  ELOG_I("ios play loop.");
  ENGINE_ASSERT(stream != NULL);
  ENGINE_ASSERT(stream->play_device != NULL);
  ENGINE_ASSERT(stream->play_device->post!=NULL);
  // Polls every 10 ms until the reserve is queued. Three packets of 200 ms give about 600 ms of
  // cushion against uneven arrival before the first sound.
  audioplay_stream_t* s = stream;
  while (!pin_is_stopped(&s->pin) && av_sortqueue_size(s->queue) < AUDIO_PLAY_START_RESERVE) sleep_ms(10);
  // The device has not been started at this point, so leaving here needs no matching stop.
  if (pin_is_stopped(&s->pin)) {
    ELOG_I("audio play stream stopped, exit loop");
    return nullptr;
  }

  // Refusal (no privilege) is normal for an unprivileged process and changes nothing else.
  struct sched_param sp;
  memset(&sp, 0, sizeof sp);
  sp.sched_priority = sched_get_priority_max(SCHED_RR);
  pthread_setschedparam(pthread_self(), SCHED_RR, &sp);

  // Length of one buffer in nanoseconds: 1600 samples at 8000 Hz give 1600 * 1000000000 / 8000 =
  // 200000000, which is 200 ms. The cast comes first because the product does not fit in 32 bits.
  const uint64_t period = static_cast<uint64_t>(s->params.samples_per_buffer) * 1000000000ull /
                          static_cast<uint64_t>(s->params.sample_rate);
  if (s->play_device->start(s->play_device) == 0) ELOG_I("audio play stream start device success");
  // The first deadline is the present moment, so the loop's first sleep has nothing to wait for
  // and a second buffer follows the first at once. From then on the output is about one period
  // ahead, which absorbs a late wake-up.
  struct timespec deadline;
  audio_clock_now(&deadline);

  bool quit = false;
  avpacket_t* packet = nullptr;
  // The wait above saw the reserve in the queue and no other thread reads while this loop runs, so
  // a packet is expected here.
  int ret = av_sortqueue_try_read(s->queue, &packet);
  ENGINE_ASSERT(ret == 0);
  if (ret == 0) {
    if (packet->kind == AVPACKET_KIND_STOP) {
      ELOG_I("audio playing loop received a event, quit");
      quit = true;
    } else {
      uint8_t* buf = nullptr;
      int len = 0;
      s->play_device->getplaybuf(s->play_device, &buf, &len);
      if (buf) {
        if (load(&s->paused)) {
          play_silence(s, buf, len);
        } else {
          ELOG_I("audio play stream get play buf success");
          play_packet(s, packet, buf, len);
        }
      }
    }
    ref_pool_free(packet);
  }

  while (!quit && !pin_is_stopped(&s->pin)) {
    audio_clock_sleep_until(&deadline, &s->stopping);
    // The period is added to the previous deadline, not to the current time. Decoding time and
    // late wake-ups therefore do not add up; after a late round the next sleep is simply shorter.
    audio_timespec_add_ns(&deadline, period);
    // Stop may have cut the sleep short, so the state is checked again before another buffer is
    // touched.
    if (pin_is_stopped(&s->pin)) break;
    uint8_t* buf = nullptr;
    int len = 0;
    s->play_device->getplaybuf(s->play_device, &buf, &len);
    // The ring is full of unplayed audio. The period is skipped before a packet is read, so the
    // next packet stays queued instead of being lost.
    if (!buf) {
      ELOG_W("get play buf failed");
      continue;
    }
    if (av_sortqueue_try_read(s->queue, &packet) != 0) {
      play_silence(s, buf, len);
      continue;
    }
    if (packet->kind == AVPACKET_KIND_STOP) {
      ELOG_I("audio playing loop received a event, quit");
      ref_pool_free(packet);
      break;
    }
    // A packet queued before the pause is still taken out and dropped, so resuming does not begin
    // with old audio.
    if (load(&s->paused)) {
      ELOG_W("audio stream paused");
      play_silence(s, buf, len);
    } else {
      play_packet(s, packet, buf, len);
    }
    ref_pool_free(packet);
  }
  ELOG_I("audio playing loop exit");
  // The loop started the device and also stops it, so playback has ended by the time the join in
  // audioplay_stream_stop returns.
  s->play_device->stop(s->play_device);
  return nullptr;
}

}  // namespace

// The record side calls this too, so capture and playback describe their format in the same way.
void audio_stream_description_fill(audio_stream_description_t* d, int sample_rate, int channels) {
  d->sample_rate = sample_rate;
  d->format_flags = 36;
  d->bytes_per_packet = 2;
  d->frames_per_packet = 1;
  d->bytes_per_frame = 2;
  d->channels = static_cast<uint32_t>(channels);
  d->bits_per_channel = 16;
}

// ---- track ----

int ios_track_create(play_pin_t** out, int sample_rate, int, int channels, int samples_per_buffer) {
  ELOG_I("Creating iphone audio track");
  if (!out) return -1;
  *out = nullptr;
  auto* t = static_cast<ios_track_t*>(calloc(1, sizeof(ios_track_t)));
  if (!t) {
    ELOG_E("malloc audio track faild");
    return -1;
  }
  // Two bytes per 16-bit sample: 1600 samples make a buffer of 3200 bytes.
  t->buffer_size = samples_per_buffer * 2;
  audio_stream_description_fill(&t->desc, sample_rate, channels);
  // The track is handed over as the callback's user pointer, so it has to outlive the queue.
  int ret = audio_output_new(&t->queue, sample_rate, channels, t->buffer_size, AUDIO_TRACK_BUFFERS, track_played, t);
  ELOG_D("ret = %d\n", ret);
  bool ok = ret == 0;
  if (!ok) ELOG_E("create audioqueue failed");
  if (ok) {
    audio_output_set_volume(t->queue, 3.0f);
    for (int i = 0; i < AUDIO_TRACK_BUFFERS; ++i) {
      t->buffers[i] = static_cast<uint8_t*>(calloc(1, static_cast<size_t>(t->buffer_size)));
      if (!t->buffers[i]) {
        ELOG_E("create queue buffer failed");
        ok = false;
        break;
      }
    }
  }
  // Shared exit for a failed queue or buffer. The track was zeroed at allocation, so buffers not
  // reached yet are null and free ignores them.
  if (!ok) {
    ELOG_E("create audio track failed");
    audio_output_dispose(t->queue);
    for (auto* b : t->buffers) free(b);
    free(t);
    return -1;
  }
  ELOG_I("iso audioqueue player initialized successfully.");
  t->ops.destroy = ios_track_destroy;
  t->ops.start = ios_track_start;
  t->ops.stop = ios_track_stop;
  t->ops.getplaybuf = ios_track_getplaybuf;
  t->ops.post = ios_track_post;
  t->ops.priv = t;
  *out = &t->ops;
  return 0;
}

int ios_track_start(play_pin_t* pin) {
  ios_track_t* t = track_of(pin);
  if (load(&t->running)) {
    ELOG_W("iphone track is running");
    return 0;
  }
  ELOG_I("Playback thread started");
  if (audio_output_start(t->queue) != 0) return -1;
  ELOG_I("iphone track started");
  // Set only once the output runs. Until then post discards what it gets, and a failed start can
  // be tried again.
  store(&t->running, 1);
  return 0;
}

void ios_track_stop(play_pin_t* pin) {
  ios_track_t* t = track_of(pin);
  if (!load(&t->running)) {
    ELOG_W("iphone track not running");
    return;
  }
  // Cleared before the queue is stopped, so that later posts are discarded rather than queued
  // behind the stop.
  store(&t->running, 0);
  audio_output_stop(t->queue);  // hands every queued buffer back: none stays busy
  ELOG_I("iphone track stopped");
}

void ios_track_destroy(play_pin_t* pin) {
  ELOG_I("Destroying iphone audio track begin");
  ios_track_t* t = track_of(pin);
  store(&t->running, 0);
  // The queue may still hold pointers to the buffers and to the track, so it is disposed of before
  // either is freed.
  audio_output_dispose(t->queue);
  for (auto* b : t->buffers) free(b);
  free(t);
  ELOG_I("Destroying iphone audio track success");
}

int ios_track_getplaybuf(play_pin_t* pin, uint8_t** buf, int* len) {
  ENGINE_ASSERT(pin != NULL);
  ENGINE_ASSERT(buf != NULL);
  ENGINE_ASSERT(len != NULL);
  if (!pin || !buf || !len) return -1;
  ios_track_t* t = track_of(pin);
  *buf = nullptr;
  *len = 0;
  // A busy slot is not an error: the result is 0 with a null buffer, so callers must test the
  // buffer and not just the return value.
  if (load(&t->busy[t->write_pos])) {
    ELOG_I("buffer is busy");
    return 0;
  }
  *buf = t->buffers[t->write_pos];
  *len = t->buffer_size;
  return 0;
}

int ios_track_post(play_pin_t* pin, int len) {
  ios_track_t* t = track_of(pin);
  // Reports success but leaves the slot free and the write position where it was.
  if (!load(&t->running)) {
    ELOG_W("iphone track stopped, do nothing");
    return 0;
  }
  if (len <= 0 || len > t->buffer_size) {
    ELOG_E("play buffer length %d out of range", len);
    return -1;
  }
  int pos = t->write_pos;
  // Marked before the enqueue because the output side may finish the buffer and clear the flag
  // before the call returns. Marking it afterwards could leave a played buffer busy for good.
  store<uint8_t>(&t->busy[pos], 1);
  if (audio_output_enqueue(t->queue, pos, t->buffers[pos], len) != 0) {
    // The queue did not take the buffer, so no callback will clear the flag. The position stays
    // and the same slot is used next time.
    store<uint8_t>(&t->busy[pos], 0);
    ELOG_E("enqueue play buffer failed");
    return -1;
  }
  // Wraps around the ring: after slot 15 comes (15 + 1) % 16 = 0.
  t->write_pos = (pos + 1) % AUDIO_TRACK_BUFFERS;
  return 0;
}

// Reads the flags one after another, so during playback the sum is a momentary figure.
int ios_track_busy_count(play_pin_t* pin) {
  ios_track_t* t = track_of(pin);
  int n = 0;
  for (auto& b : t->busy) n += load(&b) ? 1 : 0;
  return n;
}

// ---- device ----

int audioplay_device_create(play_pin_t** out, int sample_rate, int param2, int channels, int samples_per_buffer) {
  if (!out) return -1;
  *out = nullptr;
  auto* dev = static_cast<play_pin_t*>(calloc(1, sizeof(play_pin_t)));
  if (!dev) {
    ELOG_E("playback_device is NULL");
    return -1;
  }
  ELOG_I("begin to create iphone track device");
  play_pin_t* track = nullptr;
  int ret = ios_track_create(&track, sample_rate, param2, channels, samples_per_buffer);
  ELOG_I("create iphone track device succss");
  if (ret != 0) {
    ELOG_E("create audio track failed");
    free(dev);
    return ret;
  }
  dev->type = PIN_TYPE_AUDIO_PLAY_DEVICE;
  dev->priv = track;
  dev->destroy = audioplay_device_destroy;
  dev->start = audioplay_device_start;
  dev->stop = audioplay_device_stop;
  dev->getplaybuf = audioplay_device_getplaybuf;
  dev->post = audioplay_device_post;
  *out = dev;
  return 0;
}

// ---- stream ----

int audioplay_stream_create2(pin_t** out, const audio_codec_param_t* params, int paused) {
  if (!out || !params_valid(params)) {
    ELOG_E("Invalied parameter");
    if (out) *out = nullptr;
    return -1;
  }
  ELOG_I("begin to create aduio play device");
  play_pin_t* device = nullptr;
  // A device that cannot be created does not fail the call. The pointer stays null, the stream is
  // still built and accepts its settings, and audioplay_stream_start is where it refuses.
  if (audioplay_device_create(&device, params->sample_rate, params->param2, params->channels,
                              params->samples_per_buffer) == 0)
    ELOG_I("begin to create aduio play device success");
  return audioplay_stream_create_on_device(out, params, paused, device);
}

int audioplay_stream_create_on_device(pin_t** out, const audio_codec_param_t* params, int paused,
                                      play_pin_t* device) {
  if (!out || !params_valid(params)) {
    ELOG_E("Invalied parameter");
    if (out) *out = nullptr;
    // The device belongs to the stream even when creation fails: each error path destroys it, so
    // the caller must not do so again.
    if (device) device->destroy(device);
    return -1;
  }
  *out = nullptr;
  auto* s = static_cast<audioplay_stream_t*>(calloc(1, sizeof(audioplay_stream_t)));
  if (!s) {
    ELOG_E("Invalied parameter");
    if (device) device->destroy(device);
    return -1;
  }
  s->paused = paused ? 1 : 0;
  s->params = *params;
  s->play_device = device;
  audio_factory_codec_create(&s->codec, params->codec_id);
  ELOG_I("init audio decoder success");
  if (ref_pool_create(&s->stop_pool, AVPACKET_SIZE(0), 1) != 0 ||
      av_sortqueue_create(&s->queue, AUDIO_PLAY_QUEUE_SIZE) != 0) {
    ELOG_E("Invalied parameter");
    audio_codec_destroy(&s->codec);
    ref_pool_destroy(&s->stop_pool);
    if (device) device->destroy(device);
    free(s);
    return -1;
  }
  ELOG_I("create queue success");
  s->pin.type = PIN_TYPE_AUDIO_PLAY_STREAM;
  s->pin.write = audioplay_stream_write;
  s->pin.destroy = audioplay_stream_destroy;
  s->pin.set_output = audioplay_stream_setoutput;
  s->pin.start = audioplay_stream_start;
  s->pin.stop = audioplay_stream_stop;
  *out = &s->pin;
  return 0;
}

// Takes effect through the flag alone: the thread and the device keep running, the loop posts
// silence and new packets are discarded.
void audioplay_stream_pause(pin_t* pin) {
  if (pin) store<uint8_t>(&stream_of(pin)->paused, 1);
}

void audioplay_stream_resume(pin_t* pin) {
  if (pin) store<uint8_t>(&stream_of(pin)->paused, 0);
}

int audioplay_stream_queued(pin_t* pin) { return pin ? av_sortqueue_size(stream_of(pin)->queue) : 0; }

// On 0 the stream has taken the packet, on -1 it still belongs to the caller. While paused the
// packet is freed at once and reported as taken, so the writer does not see a failure.
int audioplay_stream_write(pin_t* pin, avpacket_t* packet) {
  audioplay_stream_t* s = stream_of(pin);
  if (pin_is_stopped(pin)) {
    ELOG_W("audio play stream not running");
    return -1;
  }
  if (load(&s->paused)) {
    ref_pool_free(packet);
    return 0;
  }
  return av_sortqueue_write(s->queue, packet) == 0 ? 0 : -1;
}

int audioplay_stream_setoutput(pin_t* pin, pin_t* output) {
  ENGINE_ASSERT(pin->output_pin == NULL);
  pin->output_pin = output;
  return 0;
}

int audioplay_stream_start(pin_t* pin) {
  audioplay_stream_t* s = stream_of(pin);
  if (load(&s->running)) {
    ELOG_W("audio play is running");
    return 0;
  }
  if (!s->play_device) {
    ELOG_E("no audio play device, the stream cannot start");
    return -1;
  }
  // Must come before the thread is created, because play_loop takes a stopped pin as the order to
  // exit.
  pin_set_state(pin, PIN_STATE_RUNNING);
  // Left at 1 by an earlier stop; cleared so that the period sleeps of a restarted stream are not
  // cut short.
  store(&s->stopping, 0);
  int rc = pthread_create(&s->play_thread, nullptr, play_loop, s);
  if (rc != 0) {
    // pthread_create returns its error code instead of setting errno, so it is copied there for
    // the system error log.
    errno = rc;
    ELOG_SYSERR("create audio playing thread failed");
    return -1;
  }
  s->has_thread = true;
  store<uint8_t>(&s->running, 1);
  return 0;
}

void audioplay_stream_stop(pin_t* pin) {
  audioplay_stream_t* s = stream_of(pin);
  ELOG_I("audio play stream stop entry");
  if (!load(&s->running)) {
    ELOG_W("audio play stream not running");
    return;
  }
  // The state is set before the wake flag, so a loop woken from its sleep already finds the pin
  // stopped. Writers are refused from here on as well.
  pin_set_state(pin, PIN_STATE_STOPPED);
  store(&s->stopping, 1);
  store<uint8_t>(&s->running, 0);
  auto* packet = static_cast<avpacket_t*>(ref_pool_alloc(&s->stop_pool, 1));
  ENGINE_ASSERT(packet != NULL);
  if (packet) {
    packet->kind = AVPACKET_KIND_STOP;
    packet->len = 0;
    bool queued = false;
    // A full queue gets five tries, 10 ms apart, while the loop may still be draining it. If none
    // succeeds the join below still returns, because the loop also checks the pin's state.
    for (int i = 0; i < 5 && !queued; ++i) {
      packet->seq = 0;
      queued = av_sortqueue_write(s->queue, packet) == 0;
      if (!queued) {
        ELOG_W("the audioplay steram queue is full, try again");
        sleep_ms(10);
      }
    }
    if (!queued) ref_pool_free(packet);
  }
  if (s->has_thread) pthread_join(s->play_thread, nullptr);
  s->has_thread = false;
  // Frees what the loop left behind, including the stop packet if the loop quit on the state
  // before reading it.
  release_queued(s);
  ELOG_I("audio play stream stop exit");
}

void audioplay_stream_destroy(pin_t* pin) {
  if (!pin) return;
  audioplay_stream_t* s = stream_of(pin);
  ELOG_I("audio play stream destroying...");
  // A stream destroyed while playing is stopped first: its loop must not outlive it.
  if (load(&s->running)) audioplay_stream_stop(pin);
  pin_set_state(pin, PIN_STATE_STOPPED);
  audio_codec_destroy(&s->codec);
  // A queued packet has to return to its pool while that pool exists, so the queue is emptied
  // before stop_pool is destroyed.
  release_queued(s);
  av_sortqueue_destroy(s->queue);
  ref_pool_destroy(&s->stop_pool);
  // Null when the device could not be created.
  if (s->play_device) s->play_device->destroy(s->play_device);
  free(s);
  ELOG_I("audio play stream destroyed");
}
