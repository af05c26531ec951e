/*
 * Captures audio and turns it into RTP packets. The capture queue calls back with filled buffers,
 * which are padded to whole frames and passed to the write_buf of the connected pin. When that pin
 * is a record stream, it copies the samples, runs them through the speex preprocessor, encodes
 * them and hands the finished packet to its own output. The device wraps the capture queue as a
 * pin; device and stream are created separately and joined through set_output. Streams share one
 * preprocessor behind a lock, and a stopped stream refuses buffers.
 */
#include "viewer/audio/audio_record.h"

#include <speex/speex_preprocess.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>

#include "platform/lazy_library.h"
#include "viewer/audio/audio_device.h"
#include "viewer/rtp/rtp.h"
#include "viewer/utils/log.h"
#include "viewer/utils/ref_pool.h"

namespace {

// The speex preprocessor loads with the first call's audio, not with the program.
lintel::platform::LazyLibrary& speexLibrary() {
  // A local static is built on the first call, and the language guarantees that this happens once
  // even when threads race.
  static lintel::platform::LazyLibrary library("libspeexdsp.so.1");
  return library;
}
#define SPEEX(name) LINTEL_LAZY_CALL(speexLibrary(), name)

// ---- preprocessor (process-wide) ----

// One preprocessor serves every record stream. Streams of different sources capture on
// different threads, so each run holds this lock: the state is not shared unguarded.
std::mutex g_preprocess_mutex;
// Read and written only under g_preprocess_mutex. Null until the first stream is created, then
// kept for the life of the process.
SpeexPreprocessState* g_preprocess = nullptr;

// The test is made under the lock, so two streams created together still end up with one state. If
// the state could not be created, the next stream tries again.
void preprocess_create_once() {
  std::lock_guard<std::mutex> lock(g_preprocess_mutex);
  if (g_preprocess) return;
  g_preprocess = SPEEX(speex_preprocess_state_init)(AUDIO_PREPROCESS_FRAME, 8000);
  if (!g_preprocess) return;
  // Noise is attenuated by at most 25 dB. Speech begins at a probability of 80 percent and
  // continues down to 65; the lower second limit keeps a quiet moment within a word from being cut
  // off.
  int on = 1, suppress = -25, start = 80, cont = 65;
  SPEEX(speex_preprocess_ctl)(g_preprocess, SPEEX_PREPROCESS_SET_DENOISE, &on);
  SPEEX(speex_preprocess_ctl)(g_preprocess, SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &suppress);
  SPEEX(speex_preprocess_ctl)(g_preprocess, SPEEX_PREPROCESS_SET_VAD, &on);
  SPEEX(speex_preprocess_ctl)(g_preprocess, SPEEX_PREPROCESS_SET_PROB_START, &start);
  SPEEX(speex_preprocess_ctl)(g_preprocess, SPEEX_PREPROCESS_SET_PROB_CONTINUE, &cont);
}

// Cleans whole frames in place; a frame without speech becomes zeros.
void preprocess_frames(int16_t* samples, int nsamples) {
  std::lock_guard<std::mutex> lock(g_preprocess_mutex);
  // Without a preprocessor the samples pass through unchanged.
  if (!g_preprocess) return;
  // Only whole frames are processed; a shorter tail stays as it was captured.
  for (int at = 0; at + AUDIO_PREPROCESS_FRAME <= nsamples; at += AUDIO_PREPROCESS_FRAME) {
    // With voice detection switched on, speex returns 0 for a frame it takes for silence or noise.
    if (SPEEX(speex_preprocess_run)(g_preprocess, samples + at) == 0)
      memset(samples + at, 0, AUDIO_PREPROCESS_FRAME * sizeof(int16_t));
  }
}

// ---- capture queue ----

void record_input(void* user, uint8_t* data, int len) {
  auto* rec = static_cast<ios_record_t*>(user);
  // Read once, so the check and the call below use the same pin even if the output is changed in
  // between.
  pin_t* out = rec->output;
  if (len <= 0 || !out || !out->write_buf) return;
  // Rounds up to whole frames of 320 bytes, that is 160 samples of 16 bits: 3000 bytes give 3319 /
  // 320 = 10 frames or 3200 bytes, while 3200 stays 3200.
  int padded = (len + 319) / 320 * 320;  // the input queue's buffers have this room
  if (padded > len) memset(data + len, 0, static_cast<size_t>(padded - len));
  out->write_buf(out, data, padded);
}

int record_set_output(ios_record_t* rec, pin_t* output) { return recorder_set_output(rec, output); }

// ---- device ----

struct audiorecord_device_t {
  pin_t pin;  // first
  ios_record_t* rec;
};

audiorecord_device_t* device_of(pin_t* pin) { return reinterpret_cast<audiorecord_device_t*>(pin); }

int audiorecord_device_start(pin_t* pin) {
  ELOG_I("start audio record device");
  ios_record_t* rec = device_of(pin)->rec;
  return rec->start(rec);
}

void audiorecord_device_stop(pin_t* pin) {
  ELOG_I("stop audio record device");
  ios_record_t* rec = device_of(pin)->rec;
  rec->stop(rec);
}

void audiorecord_device_destroy(pin_t* pin) {
  ELOG_I("destroy audio record device");
  ios_record_t* rec = device_of(pin)->rec;
  rec->destroy(rec);
  free(pin);
}

// The output is stored in the capture object, not in the pin's output_pin, because record_input
// looks for it there.
int audiorecord_device_set_output(pin_t* pin, pin_t* output) {
  ios_record_t* rec = device_of(pin)->rec;
  return rec->set_output(rec, output);
}

// ---- stream ----

struct audiorecord_stream_t {
  pin_t pin;  // first
  audio_codec_t codec;
  ref_pool_t pool;
  rtp_session_t rtp;
  int payload_type;
  uint8_t preprocess;
  // Room for the samples behind the largest payload: whole encoded frames that fit, times the
  // samples of each. With 33-byte frames of 160 samples, 330 bytes would stand for 1600 samples.
  int16_t scratch[AUDIO_RECORD_MAX_PAYLOAD / GSM_FRAME_BYTES * GSM_FRAME_SAMPLES];
};

audiorecord_stream_t* stream_of(pin_t* pin) { return reinterpret_cast<audiorecord_stream_t*>(pin); }

// The stream has no thread of its own. Start and stop only change the state that
// audiorecord_stream_write_buf checks for each buffer.
int stream_start(pin_t* pin) {
  pin_set_state(pin, PIN_STATE_RUNNING);
  return 0;
}

void stream_stop(pin_t* pin) { pin_set_state(pin, PIN_STATE_STOPPED); }

int stream_set_output(pin_t* pin, pin_t* output) {
  pin->output_pin = output;
  return 0;
}

}  // namespace

// ---- capture queue ----

int ios_record_create(ios_record_t** out, int sample_rate, int, int channels, int samples_per_buffer) {
  ELOG_I("iphone record create entry");
  if (!out) return -1;
  *out = nullptr;
  auto* rec = static_cast<ios_record_t*>(calloc(1, sizeof(ios_record_t)));
  if (!rec) {
    ELOG_E("malloc recorder failed");
    return -1;
  }
  ELOG_I("iphone record create: %p", static_cast<void*>(rec));
  // Two bytes per 16-bit sample, so 1600 samples need 3200 bytes.
  rec->buffer_size = samples_per_buffer * 2;
  audio_stream_description_fill(&rec->desc, sample_rate, channels);
  // The queue keeps rec as the callback's user pointer, so rec must live until the queue is
  // disposed of.
  if (audio_input_new(&rec->queue, sample_rate, channels, rec->buffer_size, AUDIO_RECORD_BUFFERS, record_input,
                      rec) != 0) {
    ELOG_E("create audioqueue failed");
    ELOG_E("iphone record create entry");
    free(rec);
    return -1;
  }
  ELOG_I("Audio record initialized successfully.");
  rec->set_output = record_set_output;
  rec->start = ios_record_start;
  rec->stop = ios_record_stop;
  rec->destroy = ios_record_destroy;
  *out = rec;
  return 0;
}

int ios_record_start(ios_record_t* rec) {
  if (rec->running) {
    ELOG_W("iphone record is running, do nothing");
    return 0;
  }
  ELOG_I("iphone record create, create thread");
  if (audio_input_start(rec->queue) != 0) return -1;
  // Set only after the queue has started, so a failed start can be repeated.
  rec->running = 1;
  ELOG_I("iphone record started");
  return 0;
}

void ios_record_stop(ios_record_t* rec) {
  ELOG_I("iphone record stop entry");
  if (!rec->running) {
    ELOG_W("audio record not running, do nothing");
    return;
  }
  audio_input_stop(rec->queue);
  rec->running = 0;
  ELOG_I("iphone record stopped");
}

void ios_record_destroy(ios_record_t* rec) {
  ELOG_I("Destroying iphone record begin: %p", static_cast<void*>(rec));
  if (!ENGINE_ASSERT(rec != NULL)) return;
  // Comes before the free because record_input works on rec. A recorder that is still running is
  // not stopped separately first.
  audio_input_dispose(rec->queue);
  ELOG_I("Destroying iphone record, stopped");
  free(rec);
}

int recorder_set_output(ios_record_t* rec, pin_t* output) {
  if (!ENGINE_ASSERT(rec != NULL)) return -1;
  // A null output disconnects the recorder: record_input then drops its buffers.
  rec->output = output;
  ELOG_I("recorder_set_output end.");
  return 0;
}

// ---- device ----

int audiorecord_device_create(pin_t** out, int sample_rate, int param2, int channels, int samples_per_buffer) {
  if (!out) return -1;
  *out = nullptr;
  auto* dev = static_cast<audiorecord_device_t*>(calloc(1, sizeof(audiorecord_device_t)));
  if (!dev) {
    ELOG_E("create record device failed");
    return -1;
  }
  ELOG_I("create iphone record device");
  int ret = ios_record_create(&dev->rec, sample_rate, param2, channels, samples_per_buffer);
  ELOG_I("create iphone record device");
  if (ret != 0) {
    ELOG_E("create record device failed");
    free(dev);
    return ret;
  }
  dev->pin.type = PIN_TYPE_AUDIO_RECORD_DEVICE;
  dev->pin.set_output = audiorecord_device_set_output;
  dev->pin.start = audiorecord_device_start;
  dev->pin.stop = audiorecord_device_stop;
  dev->pin.destroy = audiorecord_device_destroy;
  *out = &dev->pin;
  return 0;
}

// ---- stream ----

int audio_payload_type_of(av_codec_id codec_id) {
  switch (codec_id) {
    case ENGINE_CODEC_GSM:
      return PAYLOAD_TYPE_GSM;
    case ENGINE_CODEC_PCMA:
      return PAYLOAD_TYPE_PCMA;
    case ENGINE_CODEC_PCMU:
      return PAYLOAD_TYPE_PCMU;
    default:
      return -1;
  }
}

int audiorecord_stream_create(pin_t** out, av_codec_id codec_id, int preprocess) {
  ELOG_I("audio record stream create entry");
  if (!out) return -1;
  *out = nullptr;
  int pt = audio_payload_type_of(codec_id);
  if (pt < 0) {
    ELOG_E("unsupport audio codec: %d", codec_id);
    return -1;
  }
  auto* s = static_cast<audiorecord_stream_t*>(calloc(1, sizeof(audiorecord_stream_t)));
  if (!s) {
    ELOG_E("audiorecord stream malloc failed\n");
    return -1;
  }
  ELOG_I("audio record stream malloc done");
  preprocess_create_once();
  s->preprocess = 1;
  ELOG_I("is denosie %d", preprocess);
  s->payload_type = pt;
  Osrtp_session_init(&s->rtp, pt, 0);
  ELOG_I("Osrtp_session_init done");
  if (audio_factory_codec_create(&s->codec, codec_id) != 0) {
    free(s);
    return -1;
  }
  ELOG_I("audio_factory_codec_create done");
  if (ref_pool_create(&s->pool, AUDIO_RECORD_PACKET_SIZE, AUDIO_RECORD_POOL_PACKETS) != 0) {
    ELOG_E("audio record stream pool failed");
    audio_codec_destroy(&s->codec);
    free(s);
    return -1;
  }
  ELOG_I("ref_pool_create done");
  s->pin.type = PIN_TYPE_AUDIO_RECORD_STREAM;
  s->pin.write_buf = audiorecord_stream_write_buf;
  s->pin.destroy = audiorecode_stream_destroy;
  s->pin.set_output = stream_set_output;
  s->pin.start = stream_start;
  s->pin.stop = stream_stop;
  ELOG_I("audio record stream create done");
  *out = &s->pin;
  return 0;
}

// Returns len once the buffer has been encoded, even if the output then refuses the packet, 0 when
// it was dropped for lack of a packet, and -1 when it was refused. The caller's data is not
// modified.
int audiorecord_stream_write_buf(pin_t* pin, const uint8_t* data, int len) {
  audiorecord_stream_t* s = stream_of(pin);
  if (pin_is_stopped(pin)) {
    ELOG_E("stream is stop");
    return -1;
  }
  if (!data || len < 0) return -1;
  auto* packet = static_cast<avpacket_t*>(ref_pool_alloc(&s->pool, 1));
  // Packets return to the pool as the consumer frees them. When none is left this buffer is
  // dropped, which is not treated as an error.
  if (!packet) {
    ELOG_W("not enought buffer");
    return 0;
  }
  // The samples are worked on in the stream's own copy (a buffer longer than a packet can
  // carry is refused by the encoder below).
  int nsamples = len / 2;
  const int16_t* samples = reinterpret_cast<const int16_t*>(data);
  if (len <= static_cast<int>(sizeof s->scratch)) {
    memcpy(s->scratch, data, static_cast<size_t>(len));
    if (s->preprocess) preprocess_frames(s->scratch, nsamples);
    samples = s->scratch;
  }
  // The payload is written behind the space left for the RTP header, so that offset reduces the
  // room. The payload limit caps it as well, whichever is smaller.
  int room = static_cast<int>(AVPACKET_ROOM(AUDIO_RECORD_PACKET_SIZE)) - RTP_PAYLOAD_OFFSET;
  if (room > AUDIO_RECORD_MAX_PAYLOAD) room = AUDIO_RECORD_MAX_PAYLOAD;
  // An odd length, such as 321 bytes, cannot be whole 16-bit samples. It skips the encoder and
  // takes the same failure path as an encoding error.
  int n = (len % 2) ? -1 : audio_codec_encode(&s->codec, samples, nsamples, packet->buf + RTP_PAYLOAD_OFFSET, room);
  if (n < 0 || rtp_packet_finish(&s->rtp, packet, AVPACKET_KIND_AUDIO, s->payload_type, 0, n) != 0) {
    ELOG_E("audio record stream encode failed: %d bytes", len);
    ref_pool_free(packet);
    return -1;
  }
  pin_t* out = pin->output_pin;
  // An output that returns 0 has taken over the packet. With no output, or one that refuses, it
  // still belongs to the stream and is freed here.
  if (!out || !out->write || out->write(out, packet) != 0) {
    ELOG_E("audio record stream write packet failed");
    ref_pool_free(packet);
  }
  return len;
}

// No device may still deliver to this stream, because audiorecord_stream_write_buf uses the codec,
// the pool and the stream itself.
void audiorecode_stream_destroy(pin_t* pin) {
  if (!pin) return;
  audiorecord_stream_t* s = stream_of(pin);
  ELOG_I("audio record stream destroying...");
  audio_codec_destroy(&s->codec);
  ref_pool_destroy(&s->pool);
  free(s);
  ELOG_I("audio record stream destroyed");
}
