/*
 * Shows decoded pictures on a pluggable display and saves single ones as image files.
 * vplay_device_create wires the functions into a pin_t; pictures then arrive through
 * vplay_device_write, which renders them and serves a waiting snapshot. vplay_device_snapshot
 * merely stores a request under a lock, so the image is encoded on the thread that writes
 * pictures. get_pict does that encoding into a temporary file and renames it when it is whole. One
 * process-wide counter tells the first picture from later ones.
 */
#include "viewer/video/vplay_device.h"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <mutex>
#include <new>
#include <type_traits>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include "viewer/utils/log.h"
#include "viewer/video/video_convert.h"

namespace {

std::atomic<int> g_frame_counter{0};
std::atomic<display_factory_t> g_display_factory{nullptr};

struct vplay_device_t {
  pin_t base;  // first: the device is handled as a pin_t
  display_t display;
  std::mutex snapshot_lock;  // the request comes from the main thread, the picture from the run thread
  int snapshot_pending = 0;
  int snapshot_width = 0;
  int snapshot_height = 0;
  char snapshot_path[VPLAY_SNAPSHOT_PATH_MAX + 1] = {0};
};

// Handled through pointers to its pin_t head.
static_assert(std::is_standard_layout_v<vplay_device_t>);

// Valid because base is the first member of a standard-layout struct; the assertion above guards
// the layout.
vplay_device_t* device_of(pin_t* pin) { return reinterpret_cast<vplay_device_t*>(pin); }

// The display used when none is installed: pictures go nowhere.
int null_render(display_t*, const AVFrame*) { return 0; }
int null_start(display_t*) { return 0; }
int null_stop(display_t*) { return 0; }
void null_destroy(display_t*) {}

constexpr int kMaxPictureSide = 16384;

}  // namespace

void vplay_set_display_factory(display_factory_t factory) { g_display_factory = factory; }

int vplay_display_create(display_t* display, void* surface) {
  // Zeroed first, so a callback that the factory leaves unset is null and is skipped by the checks
  // at its use.
  memset(display, 0, sizeof *display);
  display_factory_t factory = g_display_factory.load();
  if (factory != nullptr) return factory(display, surface);
  display->render = null_render;
  display->start = null_start;
  display->stop = null_stop;
  display->destroy = null_destroy;
  return 0;
}

void vplay_display_destroy(display_t* display) {
  if (display->destroy != nullptr) display->destroy(display);
  memset(display, 0, sizeof *display);
}

int vplay_frame_counter(void) { return g_frame_counter.load(); }
int vplay_frame_counter_increment(void) { return g_frame_counter.fetch_add(1); }
void vplay_frame_counter_reset(void) { g_frame_counter = 0; }

int vplay_device_create(pin_t** out, void* surface) {
  *out = nullptr;
  vplay_device_t* dev = new (std::nothrow) vplay_device_t{};
  if (dev == nullptr) {
    ELOG_E("malloc vplay device failed\n");
    return -1;
  }
  if (vplay_display_create(&dev->display, surface) != 0) {
    // The display's destroy is not called here, so a factory that fails must itself release what
    // it took.
    ELOG_F("create display failed");
    delete dev;
    return -1;
  }
  dev->base.type = PIN_TYPE_VIDEO_PLAY_DEVICE;
  dev->base.write = vplay_device_write;
  dev->base.destroy = vplay_device_destroy;
  dev->base.start = vplay_device_start;
  dev->base.stop = vplay_device_stop;
  dev->base.snapshot = vplay_device_snapshot;
  *out = &dev->base;
  return 0;
}

int vplay_device_write(pin_t* pin, avpacket_t* packet) {
  vplay_device_t* dev = device_of(pin);
  // The pin interface carries an avpacket_t*, but this pin takes the address of an AVFrame;
  // anything else passed here would be misread.
  const AVFrame* picture = reinterpret_cast<const AVFrame*>(packet);
  // Zero means no picture since the last stop or reset, so the hook runs again after a restart.
  // The counter goes up at the end of this function, which ends the condition.
  if (g_frame_counter.load() == 0 && pin->first_frame_hook != nullptr) pin->first_frame_hook(pin);
  if (dev->display.render != nullptr) dev->display.render(&dev->display, picture);

  char path[VPLAY_SNAPSHOT_PATH_MAX + 1];
  int width = 0, height = 0, pending = 0;
  {
    // The request is copied out and cleared under the lock, and the slow encoding runs after it is
    // released, so that vplay_device_snapshot does not wait for file work. A request gets one
    // attempt, even if it fails.
    std::lock_guard<std::mutex> guard(dev->snapshot_lock);
    if (dev->snapshot_pending) {
      memcpy(path, dev->snapshot_path, sizeof path);
      width = dev->snapshot_width;
      height = dev->snapshot_height;
      dev->snapshot_pending = 0;
      pending = 1;
    }
  }
  if (pending && get_pict(picture, path, width, height) != 0) ELOG_E("snapshot %s failed\n", path);
  g_frame_counter.fetch_add(1);
  return 0;
}

int vplay_device_start(pin_t* pin) {
  vplay_device_t* dev = device_of(pin);
  pin_set_state(pin, PIN_STATE_RUNNING);
  if (dev->display.start != nullptr) dev->display.start(&dev->display);
  return 0;
}

void vplay_device_stop(pin_t* pin) {
  vplay_device_t* dev = device_of(pin);
  g_frame_counter = 0;
  if (dev->display.stop != nullptr) dev->display.stop(&dev->display);
  // Set last: whoever reads the stopped state knows that the display's stop has returned.
  pin_set_state(pin, PIN_STATE_STOPPED);
}

void vplay_device_destroy(pin_t* pin) {
  if (pin == nullptr) return;
  vplay_device_t* dev = device_of(pin);
  vplay_display_destroy(&dev->display);
  delete dev;
}

// Returns 0 once the request is stored, not when the file exists; the next vplay_device_write
// makes it. A second request before then replaces the first.
int vplay_device_snapshot(pin_t* pin, const char* path, int width, int height) {
  vplay_device_t* dev = device_of(pin);
  if (path == nullptr || strlen(path) > VPLAY_SNAPSHOT_PATH_MAX) {
    ELOG_E("input length too long \n");
    return -1;
  }
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) {
    ELOG_E("snapshot size %d x %d refused\n", width, height);
    return -1;
  }
  std::lock_guard<std::mutex> guard(dev->snapshot_lock);
  snprintf(dev->snapshot_path, sizeof dev->snapshot_path, "%s", path);
  dev->snapshot_width = width;
  dev->snapshot_height = height;
  dev->snapshot_pending = 1;
  return 0;
}

namespace {

// Everything get_pict opens, released in one place.
struct pict_job_t {
  AVFormatContext* oc = nullptr;
  AVCodecContext* enc = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* pkt = nullptr;
  video_converter_t conv{};
  bool header_written = false;

  ~pict_job_t() {
    // The trailer needs the muxer and its open file, so it comes first; the file is closed before
    // the context that holds it is freed.
    if (oc != nullptr && header_written) av_write_trailer(oc);
    avcodec_free_context(&enc);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    video_converter_release(&conv);
    if (oc != nullptr) {
      if (!(oc->oformat->flags & AVFMT_NOFILE)) avio_closep(&oc->pb);
      avformat_free_context(oc);
    }
  }
};

int write_picture(pict_job_t& job, const AVFrame* picture, const char* path, const std::string& tmp, int width,
                  int height) {
  // The format is guessed from path because tmp ends in .part: shot.jpg is written as
  // shot.jpg.part, whose extension names no format.
  const AVOutputFormat* fmt = av_guess_format(nullptr, path, nullptr);
  if (fmt == nullptr) {
    ELOG_I("Could not deduce output format from file extension: using mjpeg.\n");
    fmt = av_guess_format("mjpeg", nullptr, nullptr);
  }
  if (fmt == nullptr || avformat_alloc_output_context2(&job.oc, fmt, nullptr, tmp.c_str()) < 0 || job.oc == nullptr)
    return -1;
  // The image muxer would read a "%d" in the name as a number pattern: take the name as it is.
  if (job.oc->priv_data != nullptr && av_opt_find(job.oc->priv_data, "update", nullptr, 0, 0) != nullptr)
    av_opt_set_int(job.oc->priv_data, "update", 1, 0);
  if (!(job.oc->oformat->flags & AVFMT_NOFILE) && avio_open(&job.oc->pb, tmp.c_str(), AVIO_FLAG_WRITE) < 0) return -1;

  AVStream* st = avformat_new_stream(job.oc, nullptr);
  if (st == nullptr) return -1;
  AVCodecID codec_id = job.oc->oformat->video_codec;
  const AVCodec* codec = codec_id != AV_CODEC_ID_NONE ? avcodec_find_encoder(codec_id) : nullptr;
  if (codec == nullptr) return -1;
  job.enc = avcodec_alloc_context3(codec);
  if (job.enc == nullptr) return -1;
  job.enc->codec_type = AVMEDIA_TYPE_VIDEO;
  job.enc->pix_fmt = AV_PIX_FMT_YUVJ420P;
  job.enc->width = width;
  job.enc->height = height;
  job.enc->time_base = AVRational{1, 25};
  job.enc->color_range = AVCOL_RANGE_JPEG;
  if (job.oc->oformat->flags & AVFMT_GLOBALHEADER) job.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(job.enc, codec, nullptr) < 0) return -1;
  if (avcodec_parameters_from_context(st->codecpar, job.enc) < 0) return -1;
  st->time_base = job.enc->time_base;
  av_dump_format(job.oc, 0, tmp.c_str(), 1);

  // The picture is scaled to the size asked for: nothing beyond the source is ever read.
  job.frame = av_frame_alloc();
  job.pkt = av_packet_alloc();
  if (job.frame == nullptr || job.pkt == nullptr) return -1;
  // video_convert allocates the buffers from these three fields, so they must be set before the
  // call.
  job.frame->format = AV_PIX_FMT_YUVJ420P;
  job.frame->width = width;
  job.frame->height = height;
  if (video_convert(&job.conv, picture, job.frame) != 0) return -1;
  job.frame->pts = 0;

  if (avformat_write_header(job.oc, nullptr) < 0) return -1;
  job.header_written = true;
  // The null frame tells the encoder that no more input follows, so it gives out what it holds and
  // the loop below ends.
  if (avcodec_send_frame(job.enc, job.frame) < 0 || avcodec_send_frame(job.enc, nullptr) < 0) return -1;
  int written = 0;
  while (avcodec_receive_packet(job.enc, job.pkt) == 0) {
    job.pkt->stream_index = st->index;
    av_packet_rescale_ts(job.pkt, job.enc->time_base, st->time_base);
    int rc = av_write_frame(job.oc, job.pkt);
    av_packet_unref(job.pkt);
    if (rc < 0) return -1;
    ++written;
  }
  if (written == 0) return -1;
  // Cleared before the call so that the destructor does not write a second trailer, even when this
  // one fails.
  job.header_written = false;
  if (av_write_trailer(job.oc) < 0) return -1;
  return 0;
}

}  // namespace

// Runs on the caller's thread and returns when the file is in place or the attempt has failed. A
// failure while encoding leaves an existing file at path as it was, since only the .part file has
// been written.
int get_pict(const AVFrame* picture, const char* path, int width, int height) {
  if (path == nullptr || picture == nullptr) return -1;
  ELOG_I("get_pict %s %d \n", path, __LINE__);
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide || picture->width <= 0 ||
      picture->height <= 0) {
    ELOG_E("get_pict: no picture of %d x %d from %d x %d\n", width, height, picture->width, picture->height);
    return -1;
  }
  // Written beside the target and renamed over it once whole.
  std::string tmp = std::string(path) + ".part";
  int rc;
  {
    // The inner scope ends the job, and so closes the file, before the rename.
    pict_job_t job;
    rc = write_picture(job, picture, path, tmp, width, height);
  }
  if (rc == 0 && rename(tmp.c_str(), path) != 0) {
    ELOG_SYSERR("get_pict rename failed");
    rc = -1;
  }
  // Also reached when the rename failed, so that the .part file does not stay behind.
  if (rc != 0) remove(tmp.c_str());
  ELOG_I("get_pict %d \n", __LINE__);
  return rc;
}
