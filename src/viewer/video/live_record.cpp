/*
 * Copies H.264 units into a container file without re-encoding, and separately holds one AAC
 * encoder with its buffers. start_live_record builds the container, streams and header under the
 * record lock. Units then come in through live_record_write_unit or write_video_frame, and both
 * end in write_locked, which stamps them from a running count. stop_live_record writes the trailer
 * and frees everything. The encoder part shares no state with the file part and has its own lock.
 */
#include "viewer/video/live_record.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include "viewer/utils/log.h"
#include "viewer/video/aac_handle.h"

const uint8_t vplay_default_param_sets[34] = {
    0x00, 0x00, 0x00, 0x01, 0x67, 0x42, 0xC0, 0x16, 0xAB, 0x40, 0x50, 0x1E, 0xD0, 0x80, 0x00, 0x00, 0x03,
    0x00, 0x80, 0x00, 0x00, 0x0F, 0x47, 0x8B, 0x17, 0x50, 0x00, 0x00, 0x00, 0x01, 0x68, 0xCE, 0x3C, 0x80};

namespace {

// One tick per unit: a unit counts as 1/20 s whatever time it arrived, so unit 40 lands at 2 s.
constexpr AVRational kUnitTimeBase = {1, 20};

// State of the one recording. The fields are guarded by `lock`; `on` is atomic so that it can also
// be read without it. A non-null `oc` is what refuses a second start.
struct live_record_t {
  std::mutex lock;  // serialises unit writes with opening and closing
  AVFormatContext* oc = nullptr;
  AVStream* video_st = nullptr;
  AVStream* audio_st = nullptr;
  AVCodecContext* audio_ctx = nullptr;
  int64_t frame_count = 0;
  std::atomic<int> on{0};
  int key_seen = 0;
  int is_360 = 0;
  AVPacket* pkt = nullptr;
};

live_record_t g_record;

struct rec_audio_t {
  std::mutex lock;
  aac_enc_t* enc = nullptr;
  unsigned long input_samples = 0;
  unsigned long max_output = 0;
  uint8_t* buf[3] = {nullptr, nullptr, nullptr};
};

rec_audio_t g_audio;

// Expects a four-byte start code, so the NAL header is at data[4]: a header byte 0x65 gives 0x65 &
// 0x1F = 5, an IDR slice. Units of four bytes or fewer give -1, which matches no type.
int nal_type(const uint8_t* data, uint32_t len) { return len > 4 ? data[4] & 0x1F : -1; }

// Adds the H.264 stream: stream copy needs only the codec parameters, so no encoder is looked
// up or opened.
void add_videostream(AVFormatContext* oc, int width, int height) {
  AVStream* st = avformat_new_stream(oc, nullptr);
  if (st == nullptr) {
    ELOG_E("Could not allocate stream\n");
    return;
  }
  st->id = (int)oc->nb_streams - 1;
  st->time_base = kUnitTimeBase;
  AVCodecParameters* par = st->codecpar;
  par->codec_type = AVMEDIA_TYPE_VIDEO;
  par->codec_id = AV_CODEC_ID_H264;
  par->bit_rate = 400000;
  par->width = width;
  par->height = height;
  par->format = AV_PIX_FMT_YUV420P;
  g_record.video_st = st;
}

void add_audiostream(AVFormatContext* oc) {
  // A container that cannot carry AAC (the "mpeg" fallback) gets no audio stream rather than
  // a header that fails.
  if (avformat_query_codec(oc->oformat, AV_CODEC_ID_AAC, FF_COMPLIANCE_NORMAL) != 1) {
    ELOG_I("no audio stream: %s does not carry AAC\n", oc->oformat->name);
    return;
  }
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (codec == nullptr) {
    ELOG_I("Could not find encoder for '%d'\n", (int)AV_CODEC_ID_AAC);
    return;
  }
  AVStream* st = avformat_new_stream(oc, nullptr);
  if (st == nullptr) {
    ELOG_E("Could not allocate stream\n");
    return;
  }
  st->id = (int)oc->nb_streams - 1;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (c == nullptr) return;
  c->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
  c->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
  c->bit_rate = 16000;
  c->sample_rate = 8000;
  av_channel_layout_default(&c->ch_layout, 1);
  c->time_base = AVRational{1, 8000};
  // Containers with this flag keep the codec setup in their header, so the encoder must be told
  // before it is opened to put that setup in extradata.
  if (oc->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  st->time_base = c->time_base;
  ELOG_I("open audio entry\n");
  int rc = avcodec_open2(c, codec, nullptr);
  if (rc < 0) {
    ELOG_I("[open_audio] %d\n", rc);
    avcodec_free_context(&c);
    // The stream stays in the header with its parameters only.
    st->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    st->codecpar->codec_id = AV_CODEC_ID_AAC;
    st->codecpar->sample_rate = 8000;
    av_channel_layout_default(&st->codecpar->ch_layout, 1);
  } else {
    avcodec_parameters_from_context(st->codecpar, c);
  }
  // Null after a failed open, because avcodec_free_context clears the pointer.
  g_record.audio_ctx = c;
  g_record.audio_st = st;
}

// Frees everything of an open or half-open recording. Caller holds the lock.
void close_locked() {
  if (g_record.audio_ctx != nullptr) avcodec_free_context(&g_record.audio_ctx);
  g_record.frame_count = 0;
  if (g_record.oc != nullptr) {
    // The I/O context hangs off oc, so it must be closed before oc is freed; formats with
    // AVFMT_NOFILE have none to close.
    if (!(g_record.oc->oformat->flags & AVFMT_NOFILE) && g_record.oc->pb != nullptr) avio_closep(&g_record.oc->pb);
    avformat_free_context(g_record.oc);
  }
  g_record.oc = nullptr;
  g_record.video_st = nullptr;
  g_record.audio_st = nullptr;
  av_packet_free(&g_record.pkt);
  g_record.key_seen = 0;
}

int write_locked(const uint8_t* data, uint32_t len) {
  if (!g_record.on.load() || g_record.oc == nullptr || g_record.video_st == nullptr) return 0;
  if (data == nullptr || len == 0 || len > (uint32_t)INT32_MAX) return -1;
  AVPacket* pkt = g_record.pkt;
  // Resets the flags too, so a key mark from the previous unit does not carry over.
  av_packet_unref(pkt);
  // The packet only borrows the caller's bytes; they are detached again below so that the reused
  // packet keeps no pointer to them.
  pkt->data = const_cast<uint8_t*>(data);
  pkt->size = (int)len;
  pkt->stream_index = g_record.video_st->index;
  // The muxer may replace the stream's time base when the header is written, hence the rescaling.
  // With 1/90000, unit 3 gets 3 * 4500 = 13500.
  pkt->pts = pkt->dts = av_rescale_q(g_record.frame_count, kUnitTimeBase, g_record.video_st->time_base);
  pkt->duration = av_rescale_q(1, kUnitTimeBase, g_record.video_st->time_base);
  g_record.frame_count++;
  int type = nal_type(data, len);
  if (type == 7 || type == 5) {
    pkt->flags |= AV_PKT_FLAG_KEY;
    g_record.key_seen = 1;
  }
  int rc = 0;
  // Units before the first one of type 7 or 5 are dropped, as a decoder could not start on them,
  // and still return 0. They have been counted: after three dropped units the first one written is
  // stamped 3/20 s.
  if (g_record.key_seen) {
    int ret = av_write_frame(g_record.oc, pkt);
    if (ret < 0) {
      ELOG_E("video_decoder_decode %d\n", 174);
      rc = -1;
    }
  }
  pkt->data = nullptr;
  pkt->size = 0;
  return rc;
}

}  // namespace

int start_live_record(const char* path, int width, int height) {
  ELOG_I("start_live_record url = %s width = %d high = %d %d\n", path != nullptr ? path : "(null)", width, height,
         __LINE__);
  if (path == nullptr || path[0] == '\0' || width <= 0 || height <= 0) {
    ELOG_E("start_live_record bad arguments\n");
    return -1;
  }
  std::lock_guard<std::mutex> guard(g_record.lock);
  if (g_record.on.load() || g_record.oc != nullptr) {
    ELOG_E("start_live_record: a recording is already open\n");
    return -1;
  }
  AVFormatContext* oc = nullptr;
  avformat_alloc_output_context2(&oc, nullptr, nullptr, path);
  if (oc == nullptr) {
    ELOG_I("Could not deduce output format from file extension: using MPEG.\n");
    avformat_alloc_output_context2(&oc, nullptr, "mpeg", path);
  }
  if (oc == nullptr) {
    ELOG_E("record oc\n");
    return -1;
  }
  ELOG_I("start_live_record %d\n", __LINE__);
  // From here on a failure goes through close_locked, which copes with a half-open state and sets
  // oc back to null so that a later start is accepted.
  g_record.oc = oc;
  g_record.pkt = av_packet_alloc();
  if (g_record.pkt == nullptr) {
    close_locked();
    return -1;
  }
  add_videostream(oc, width, height);
  add_audiostream(oc);
  ELOG_I("start_live_record %d\n", __LINE__);
  av_dump_format(oc, 0, path, 1);
  if (!(oc->oformat->flags & AVFMT_NOFILE)) {
    int rc = avio_open(&oc->pb, path, AVIO_FLAG_WRITE);
    if (rc < 0) {
      char text[64];
      av_strerror(rc, text, sizeof text);
      ELOG_E("start_live_record %d %s\n", __LINE__, text);
      close_locked();
      return -1;
    }
  }
  ELOG_I("start_live_record %d\n", __LINE__);
  int rc = avformat_write_header(oc, nullptr);
  if (rc < 0) {
    char text[64];
    av_strerror(rc, text, sizeof text);
    ELOG_E("start_live_record %d %s\n", __LINE__, text);
    close_locked();
    return -1;
  }
  // Chooses how the file opens: at 360 it waits for the stream's own type 7 or 5 unit, at 480
  // live_record_write_unit puts the stored sets first.
  if (height == 360) g_record.is_360 = 1;
  if (height == 480) g_record.is_360 = 0;
  g_record.frame_count = 0;
  g_record.key_seen = 0;
  // Set last, so the unlocked check in live_record_write_unit cannot pass before the header is
  // written.
  g_record.on = 1;
  ELOG_I("start_live_record %d\n", __LINE__);
  return 0;
}

int write_video_frame(const uint8_t* data, uint32_t len) {
  std::lock_guard<std::mutex> guard(g_record.lock);
  return write_locked(data, len);
}

void live_record_write_unit(const uint8_t* data, uint32_t len) {
  // Cheap exit without the lock. The second check is needed because stop_live_record may have
  // closed the file while this thread waited.
  if (!g_record.on.load()) return;
  std::lock_guard<std::mutex> guard(g_record.lock);
  if (!g_record.on.load()) return;
  if (!g_record.key_seen && !g_record.is_360) {
    write_locked(vplay_default_param_sets, sizeof vplay_default_param_sets);
    // Keeps the stored sets from being written again. On a fresh recording they took count 0, so
    // the unit below is stamped 1/20 s.
    g_record.key_seen = 1;
  }
  write_locked(data, len);
}

void stop_live_record(void) {
  std::lock_guard<std::mutex> guard(g_record.lock);
  if (g_record.oc == nullptr) return;
  g_record.on = 0;
  ELOG_I("stop_live_record %d\n", __LINE__);
  // The trailer goes out through oc->pb, so it must precede close_locked. A non-null oc under the
  // lock means that the header was written, as failed starts clear it.
  int rc = av_write_trailer(g_record.oc);
  ELOG_I("av_write_trailer = %d %d\n", rc, __LINE__);
  close_locked();
}

int live_record_is_on(void) { return g_record.on.load(); }

int rec_audio_init(void) {
  ELOG_I("rec audio init entry\n");
  std::lock_guard<std::mutex> guard(g_audio.lock);
  // A second call keeps the open encoder and its buffers.
  if (g_audio.enc != nullptr) return 0;
  unsigned long samples = 0, max_out = 0;
  aac_enc_t* enc = aac_enc_open(8000, 1, &samples, &max_out);
  if (enc == nullptr) {
    ELOG_E("rec audio init: no AAC encoder\n");
    return -1;
  }
  aac_enc_config_t* cfg = aac_enc_get_configuration(enc);
  cfg->mpeg_version = AAC_MPEG4;
  cfg->object_type = AAC_OBJECT_LOW;
  cfg->allow_midside = 1;
  cfg->use_lfe = 0;
  cfg->use_tns = 1;
  cfg->bandwidth = 0;
  cfg->quant_qual = 100;
  cfg->output_format = AAC_OUTPUT_RAW;
  cfg->short_ctl = AAC_SHORTCTL_NORMAL;
  if (!aac_enc_set_configuration(enc, cfg)) ELOG_E("rec audio init: configuration refused\n");
  g_audio.buf[0] = static_cast<uint8_t*>(calloc(samples, 4));
  g_audio.buf[1] = static_cast<uint8_t*>(calloc(samples, 2));
  g_audio.buf[2] = static_cast<uint8_t*>(calloc(max_out, 1));
  g_audio.enc = enc;
  g_audio.input_samples = samples;
  g_audio.max_output = max_out;
  return 0;
}

void rec_audio_uninit(void) {
  std::lock_guard<std::mutex> guard(g_audio.lock);
  if (g_audio.enc == nullptr) return;
  for (int i = 0; i < 3; ++i) {
    free(g_audio.buf[i]);
    g_audio.buf[i] = nullptr;
  }
  ELOG_I("[rec_audio_uninit] %d\n", __LINE__);
  aac_enc_close(g_audio.enc);
  g_audio.enc = nullptr;
  ELOG_I("[rec_audio_uninit] %d\n", __LINE__);
  g_audio.input_samples = 0;
  g_audio.max_output = 0;
  ELOG_I("[rec_audio_uninit] %d\n", __LINE__);
}

int rec_audio_is_open(void) {
  // Held so that rec_audio_uninit cannot close the encoder during the query.
  std::lock_guard<std::mutex> guard(g_audio.lock);
  return aac_enc_is_open(g_audio.enc);
}
