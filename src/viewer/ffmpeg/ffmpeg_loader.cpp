/*
 * Defines C functions under FFmpeg's own names that forward to the real ones, so code written
 * against the FFmpeg headers can call them as usual while the libraries are loaded only at run
 * time. The first forwarded call goes through symbol() to load(), which loads the whole set once
 * under g_mutex and publishes that in g_loaded; later calls use the address kept in each wrapper.
 * av_log_set_callback is the exception: called before the load, it only records the callback, and
 * load() installs it before any other thread can see the libraries as loaded. Calling load() ahead
 * of time spares the first FFmpeg call the cost of loading.
 */
#include "viewer/ffmpeg/ffmpeg_loader.h"

#include <atomic>
#include <cstdarg>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/lazy_library.h"

namespace lintel::viewer::ffmpeg {
namespace {

// These values index both kSonames and g_libraries, and load() walks the array from the first to
// the last. A new library therefore needs its entry at the same position in both tables, after the
// libraries it depends on and before kLibraries, which is the count and not a library.
enum Library { kAvutil, kAvcodec, kAvformat, kSwscale, kSwresample, kLibraries };

// The major comes from the headers compiled against, because callers read and write fields of
// FFmpeg's structures directly and the layout must be that of the library loaded. AV_STRINGIFY
// expands its argument before quoting it, so a major of 59 for "avutil" joins up as
// "libavutil.so.59".
#define LINTEL_FFMPEG_SONAME(lib, major) "lib" lib ".so." AV_STRINGIFY(major)
// In the order of their dependencies.
constexpr const char* kSonames[kLibraries] = {
    LINTEL_FFMPEG_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),
    LINTEL_FFMPEG_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
    LINTEL_FFMPEG_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR),
    LINTEL_FFMPEG_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR),
    LINTEL_FFMPEG_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
};

using LogCallback = void (*)(void*, int, const char*, va_list);

// Held for the whole of the load and while a callback is recorded. It is not recursive: code
// running under it must not call load(), symbol() or a wrapper before g_loaded is set, or the
// thread would lock it a second time.
std::mutex g_mutex;
// Goes from false to true once, under g_mutex, and is never set back. Read without the mutex it
// needs acquire order; read under the mutex, relaxed is enough.
std::atomic<bool> g_loaded{false};
// Constant-initialised: no order of static initialisation to rely on.
constinit platform::LazyLibrary g_libraries[kLibraries] = {
    platform::LazyLibrary(kSonames[kAvutil]),  platform::LazyLibrary(kSonames[kAvcodec]),
    platform::LazyLibrary(kSonames[kAvformat]), platform::LazyLibrary(kSonames[kSwscale]),
    platform::LazyLibrary(kSonames[kSwresample]),
};
// The log callback set before the load.
bool g_logCallbackSet = false;
// Null is a value a caller may set too, so the flag above, not this pointer, tells whether there
// is anything to install.
LogCallback g_logCallback = nullptr;

}  // namespace

// Checks twice: without the lock, so that calls after the load stay cheap, and again under it, for
// a thread that waited while another one did the loading. With two threads arriving together, the
// second finds g_loaded true at the second check and returns without loading anything.
void load() {
  if (g_loaded.load(std::memory_order_acquire)) return;
  std::lock_guard lock(g_mutex);
  if (g_loaded.load(std::memory_order_relaxed)) return;
  for (platform::LazyLibrary& library : g_libraries) library.load();
  if (g_logCallbackSet) {
    // Asks the library directly rather than calling the av_log_set_callback wrapper, which would
    // lock g_mutex again. It must come before the store below: once g_loaded is true, other
    // threads pass the first check and may run FFmpeg functions that log.
    reinterpret_cast<void (*)(LogCallback)>(g_libraries[kAvutil].symbol("av_log_set_callback"))(g_logCallback);
  }
  // Stored last, with release order, so that a thread that reads true with acquire also sees the
  // libraries loaded and the callback installed.
  g_loaded.store(true, std::memory_order_release);
}

// Only looks and never starts a load. It is still false while another thread is inside load().
bool loaded() { return g_loaded.load(std::memory_order_acquire); }

namespace {

// The address of `name` in one of the libraries, loading them all first (the log callback
// reaches FFmpeg before any other of its functions runs).
void* symbol(Library library, const char* name) {
  // Needed even though the wrappers keep their addresses: any wrapper can be the first one called.
  // Once loaded, it costs one atomic read.
  load();
  return g_libraries[library].symbol(name);
}

}  // namespace

}  // namespace lintel::viewer::ffmpeg

// Each function resolves its real one at its first call and keeps it.
#define LINTEL_FFMPEG_REAL(library, name)                                                                            \
  ([] {                                                                                                              \
    static const auto real =                                                                                         \
        reinterpret_cast<decltype(&::name)>(lintel::viewer::ffmpeg::symbol(lintel::viewer::ffmpeg::library, #name)); \
    return real;                                                                                                     \
  }())

extern "C" {

// Setting a callback does not by itself load FFmpeg. Before the load the last callback set wins;
// after it, the call goes to the real function.
void av_log_set_callback(void (*callback)(void*, int, const char*, va_list)) {
  {
    std::lock_guard lock(lintel::viewer::ffmpeg::g_mutex);
    // load() holds the same mutex from before it reads the recorded callback until g_loaded is
    // true. So a callback is either recorded in time for load() to install it, or sees true here
    // and is passed on below; none falls in between.
    if (!lintel::viewer::ffmpeg::g_loaded.load(std::memory_order_relaxed)) {
      lintel::viewer::ffmpeg::g_logCallbackSet = true;
      lintel::viewer::ffmpeg::g_logCallback = callback;
      return;
    }
  }
  // Outside the block above, so g_mutex is not held while FFmpeg runs.
  LINTEL_FFMPEG_REAL(kAvutil, av_log_set_callback)(callback);
}

void av_vlog(void* avcl, int level, const char* fmt, va_list vl) {
  LINTEL_FFMPEG_REAL(kAvutil, av_vlog)(avcl, level, fmt, vl);
}

// A function with variable arguments cannot hand them on to another such function, so they are
// packed into a va_list and sent through av_vlog above. The real av_log is never looked up.
void av_log(void* avcl, int level, const char* fmt, ...) {
  va_list vl;
  va_start(vl, fmt);
  av_vlog(avcl, level, fmt, vl);
  // After av_vlog has used vl its value is indeterminate: it may only be ended here, not read
  // again.
  va_end(vl);
}

// From here on the wrappers pass arguments and results through unchanged, so ownership and error
// codes are FFmpeg's own. A new wrapper needs the exact signature of the header and the library
// that defines the function.
AVBufferRef* av_buffer_alloc(size_t size) { return LINTEL_FFMPEG_REAL(kAvutil, av_buffer_alloc)(size); }
void av_channel_layout_default(AVChannelLayout* ch_layout, int nb_channels) {
  LINTEL_FFMPEG_REAL(kAvutil, av_channel_layout_default)(ch_layout, nb_channels);
}
// The av_ prefix does not tell the library: this one is in avformat, av_frame_alloc in avutil and
// av_packet_alloc in avcodec.
void av_dump_format(AVFormatContext* ic, int index, const char* url, int is_output) {
  LINTEL_FFMPEG_REAL(kAvformat, av_dump_format)(ic, index, url, is_output);
}
int av_find_best_stream(AVFormatContext* ic, enum AVMediaType type, int wanted_stream_nb, int related_stream,
                        const AVCodec** decoder_ret, int flags) {
  return LINTEL_FFMPEG_REAL(kAvformat, av_find_best_stream)(ic, type, wanted_stream_nb, related_stream, decoder_ret,
                                                            flags);
}
AVFrame* av_frame_alloc() { return LINTEL_FFMPEG_REAL(kAvutil, av_frame_alloc)(); }
void av_frame_free(AVFrame** frame) { LINTEL_FFMPEG_REAL(kAvutil, av_frame_free)(frame); }
int av_frame_get_buffer(AVFrame* frame, int align) {
  return LINTEL_FFMPEG_REAL(kAvutil, av_frame_get_buffer)(frame, align);
}
int av_frame_make_writable(AVFrame* frame) { return LINTEL_FFMPEG_REAL(kAvutil, av_frame_make_writable)(frame); }
int av_frame_ref(AVFrame* dst, const AVFrame* src) { return LINTEL_FFMPEG_REAL(kAvutil, av_frame_ref)(dst, src); }
void av_frame_move_ref(AVFrame* dst, AVFrame* src) { LINTEL_FFMPEG_REAL(kAvutil, av_frame_move_ref)(dst, src); }
void av_frame_unref(AVFrame* frame) { LINTEL_FFMPEG_REAL(kAvutil, av_frame_unref)(frame); }
const AVOutputFormat* av_guess_format(const char* short_name, const char* filename, const char* mime_type) {
  return LINTEL_FFMPEG_REAL(kAvformat, av_guess_format)(short_name, filename, mime_type);
}
int av_interleaved_write_frame(AVFormatContext* s, AVPacket* pkt) {
  return LINTEL_FFMPEG_REAL(kAvformat, av_interleaved_write_frame)(s, pkt);
}
// Can be given to av_log_set_callback before the load: taking its address loads nothing, and the
// real function is looked up when this one is first called. A callback that uses its va_list
// twice, here and in av_log_format_line2, needs a va_copy.
void av_log_default_callback(void* avcl, int level, const char* fmt, va_list vl) {
  LINTEL_FFMPEG_REAL(kAvutil, av_log_default_callback)(avcl, level, fmt, vl);
}
int av_log_format_line2(void* ptr, int level, const char* fmt, va_list vl, char* line, int line_size,
                        int* print_prefix) {
  return LINTEL_FFMPEG_REAL(kAvutil, av_log_format_line2)(ptr, level, fmt, vl, line, line_size, print_prefix);
}
int av_log_get_level() { return LINTEL_FFMPEG_REAL(kAvutil, av_log_get_level)(); }
void av_log_set_level(int level) { LINTEL_FFMPEG_REAL(kAvutil, av_log_set_level)(level); }
const AVOption* av_opt_find(void* obj, const char* name, const char* unit, int opt_flags, int search_flags) {
  return LINTEL_FFMPEG_REAL(kAvutil, av_opt_find)(obj, name, unit, opt_flags, search_flags);
}
int av_opt_set(void* obj, const char* name, const char* val, int search_flags) {
  return LINTEL_FFMPEG_REAL(kAvutil, av_opt_set)(obj, name, val, search_flags);
}
int av_opt_set_int(void* obj, const char* name, int64_t val, int search_flags) {
  return LINTEL_FFMPEG_REAL(kAvutil, av_opt_set_int)(obj, name, val, search_flags);
}
AVPacket* av_packet_alloc() { return LINTEL_FFMPEG_REAL(kAvcodec, av_packet_alloc)(); }
void av_packet_free(AVPacket** pkt) { LINTEL_FFMPEG_REAL(kAvcodec, av_packet_free)(pkt); }
void av_packet_rescale_ts(AVPacket* pkt, AVRational tb_src, AVRational tb_dst) {
  LINTEL_FFMPEG_REAL(kAvcodec, av_packet_rescale_ts)(pkt, tb_src, tb_dst);
}
void av_packet_unref(AVPacket* pkt) { LINTEL_FFMPEG_REAL(kAvcodec, av_packet_unref)(pkt); }
int av_read_frame(AVFormatContext* s, AVPacket* pkt) { return LINTEL_FFMPEG_REAL(kAvformat, av_read_frame)(s, pkt); }
int64_t av_rescale_q(int64_t a, AVRational bq, AVRational cq) {
  return LINTEL_FFMPEG_REAL(kAvutil, av_rescale_q)(a, bq, cq);
}
int av_strerror(int errnum, char* errbuf, size_t errbuf_size) {
  return LINTEL_FFMPEG_REAL(kAvutil, av_strerror)(errnum, errbuf, errbuf_size);
}
int av_write_frame(AVFormatContext* s, AVPacket* pkt) { return LINTEL_FFMPEG_REAL(kAvformat, av_write_frame)(s, pkt); }
int av_write_trailer(AVFormatContext* s) { return LINTEL_FFMPEG_REAL(kAvformat, av_write_trailer)(s); }
AVCodecContext* avcodec_alloc_context3(const AVCodec* codec) {
  return LINTEL_FFMPEG_REAL(kAvcodec, avcodec_alloc_context3)(codec);
}
// The AVCodec found lives in the library itself: the caller does not free it, and the pointer is
// good only while the library stays loaded.
const AVCodec* avcodec_find_decoder(enum AVCodecID id) {
  return LINTEL_FFMPEG_REAL(kAvcodec, avcodec_find_decoder)(id);
}
const AVCodec* avcodec_find_encoder(enum AVCodecID id) {
  return LINTEL_FFMPEG_REAL(kAvcodec, avcodec_find_encoder)(id);
}
const AVCodec* avcodec_find_encoder_by_name(const char* name) {
  return LINTEL_FFMPEG_REAL(kAvcodec, avcodec_find_encoder_by_name)(name);
}
void avcodec_free_context(AVCodecContext** avctx) { LINTEL_FFMPEG_REAL(kAvcodec, avcodec_free_context)(avctx); }
int avcodec_open2(AVCodecContext* avctx, const AVCodec* codec, AVDictionary** options) {
  return LINTEL_FFMPEG_REAL(kAvcodec, avcodec_open2)(avctx, codec, options);
}
int avcodec_parameters_from_context(AVCodecParameters* par, const AVCodecContext* codec) {
  return LINTEL_FFMPEG_REAL(kAvcodec, avcodec_parameters_from_context)(par, codec);
}
int avcodec_parameters_to_context(AVCodecContext* codec, const AVCodecParameters* par) {
  return LINTEL_FFMPEG_REAL(kAvcodec, avcodec_parameters_to_context)(codec, par);
}
void avcodec_flush_buffers(AVCodecContext* avctx) { LINTEL_FFMPEG_REAL(kAvcodec, avcodec_flush_buffers)(avctx); }
// Negative results are not all failures: AVERROR(EAGAIN), when the decoder wants more input, comes
// back as it is and the caller must tell it apart.
int avcodec_receive_frame(AVCodecContext* avctx, AVFrame* frame) {
  return LINTEL_FFMPEG_REAL(kAvcodec, avcodec_receive_frame)(avctx, frame);
}
int avcodec_receive_packet(AVCodecContext* avctx, AVPacket* avpkt) {
  return LINTEL_FFMPEG_REAL(kAvcodec, avcodec_receive_packet)(avctx, avpkt);
}
int avcodec_send_frame(AVCodecContext* avctx, const AVFrame* frame) {
  return LINTEL_FFMPEG_REAL(kAvcodec, avcodec_send_frame)(avctx, frame);
}
int avcodec_send_packet(AVCodecContext* avctx, const AVPacket* avpkt) {
  return LINTEL_FFMPEG_REAL(kAvcodec, avcodec_send_packet)(avctx, avpkt);
}
int avformat_alloc_output_context2(AVFormatContext** ctx, const AVOutputFormat* oformat, const char* format_name,
                                   const char* filename) {
  return LINTEL_FFMPEG_REAL(kAvformat, avformat_alloc_output_context2)(ctx, oformat, format_name, filename);
}
int av_seek_frame(AVFormatContext* s, int stream_index, int64_t timestamp, int flags) {
  return LINTEL_FFMPEG_REAL(kAvformat, av_seek_frame)(s, stream_index, timestamp, flags);
}
void avformat_close_input(AVFormatContext** s) { LINTEL_FFMPEG_REAL(kAvformat, avformat_close_input)(s); }
int avformat_find_stream_info(AVFormatContext* ic, AVDictionary** options) {
  return LINTEL_FFMPEG_REAL(kAvformat, avformat_find_stream_info)(ic, options);
}
void avformat_free_context(AVFormatContext* s) { LINTEL_FFMPEG_REAL(kAvformat, avformat_free_context)(s); }
AVStream* avformat_new_stream(AVFormatContext* s, const AVCodec* c) {
  return LINTEL_FFMPEG_REAL(kAvformat, avformat_new_stream)(s, c);
}
int avformat_open_input(AVFormatContext** ps, const char* url, const AVInputFormat* fmt, AVDictionary** options) {
  return LINTEL_FFMPEG_REAL(kAvformat, avformat_open_input)(ps, url, fmt, options);
}
int avformat_query_codec(const AVOutputFormat* ofmt, enum AVCodecID codec_id, int std_compliance) {
  return LINTEL_FFMPEG_REAL(kAvformat, avformat_query_codec)(ofmt, codec_id, std_compliance);
}
int avformat_write_header(AVFormatContext* s, AVDictionary** options) {
  return LINTEL_FFMPEG_REAL(kAvformat, avformat_write_header)(s, options);
}
int avio_closep(AVIOContext** s) { return LINTEL_FFMPEG_REAL(kAvformat, avio_closep)(s); }
int avio_open(AVIOContext** s, const char* url, int flags) {
  return LINTEL_FFMPEG_REAL(kAvformat, avio_open)(s, url, flags);
}
int swr_alloc_set_opts2(struct SwrContext** ps, AVChannelLayout* out_ch_layout, enum AVSampleFormat out_sample_fmt,
                        int out_sample_rate, AVChannelLayout* in_ch_layout, enum AVSampleFormat in_sample_fmt,
                        int in_sample_rate, int log_offset, void* log_ctx) {
  return LINTEL_FFMPEG_REAL(kSwresample, swr_alloc_set_opts2)(ps, out_ch_layout, out_sample_fmt, out_sample_rate,
                                                              in_ch_layout, in_sample_fmt, in_sample_rate, log_offset,
                                                              log_ctx);
}
int swr_convert(struct SwrContext* s, uint8_t** out, int out_count, const uint8_t** in, int in_count) {
  return LINTEL_FFMPEG_REAL(kSwresample, swr_convert)(s, out, out_count, in, in_count);
}
void swr_free(struct SwrContext** s) { LINTEL_FFMPEG_REAL(kSwresample, swr_free)(s); }
int swr_get_out_samples(struct SwrContext* s, int in_samples) {
  return LINTEL_FFMPEG_REAL(kSwresample, swr_get_out_samples)(s, in_samples);
}
int swr_init(struct SwrContext* s) { return LINTEL_FFMPEG_REAL(kSwresample, swr_init)(s); }
// Null is forwarded like any other context. swscale_drawing_t::release() frees its contexts
// without checking them, so destroying one that never drew still loads the libraries if nothing
// has before.
void sws_freeContext(struct SwsContext* swsContext) { LINTEL_FFMPEG_REAL(kSwscale, sws_freeContext)(swsContext); }
struct SwsContext* sws_getCachedContext(struct SwsContext* context, int srcW, int srcH, enum AVPixelFormat srcFormat,
                                        int dstW, int dstH, enum AVPixelFormat dstFormat, int flags,
                                        SwsFilter* srcFilter, SwsFilter* dstFilter, const double* param) {
  return LINTEL_FFMPEG_REAL(kSwscale, sws_getCachedContext)(context, srcW, srcH, srcFormat, dstW, dstH, dstFormat,
                                                            flags, srcFilter, dstFilter, param);
}
const int* sws_getCoefficients(int colorspace) { return LINTEL_FFMPEG_REAL(kSwscale, sws_getCoefficients)(colorspace); }
struct SwsContext* sws_getContext(int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH,
                                  enum AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter, SwsFilter* dstFilter,
                                  const double* param) {
  return LINTEL_FFMPEG_REAL(kSwscale, sws_getContext)(srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter,
                                                      dstFilter, param);
}
// The row count comes back untouched, and swscale_drawing_t::draw() relies on it: for a view 481
// rows high it expects 481 from the scaler and 482 from the converter, and takes anything else as
// failure.
int sws_scale(struct SwsContext* c, const uint8_t* const srcSlice[], const int srcStride[], int srcSliceY,
              int srcSliceH, uint8_t* const dst[], const int dstStride[]) {
  return LINTEL_FFMPEG_REAL(kSwscale, sws_scale)(c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride);
}
int sws_setColorspaceDetails(struct SwsContext* c, const int inv_table[4], int srcRange, const int table[4],
                             int dstRange, int brightness, int contrast, int saturation) {
  return LINTEL_FFMPEG_REAL(kSwscale, sws_setColorspaceDetails)(c, inv_table, srcRange, table, dstRange, brightness,
                                                                contrast, saturation);
}

}  // extern "C"
