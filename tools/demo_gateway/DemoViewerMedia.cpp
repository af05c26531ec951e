/*
 * Draws, encodes and packs the media in code and hands each back as one block of bytes, empty when
 * it could not be made. The raw H.264 stream and the MP4 clip share one encoder setup and one
 * encoding loop, and differ in where the packets go: into a byte array or into a muxer. The
 * stream, the clip and the JPEG pictures pass through a per-process store, so later calls with the
 * same arguments copy the first result; the chime and the zip archive are built anew on each call.
 */
#include "DemoViewerMedia.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

extern "C" {
#include <gsm.h>
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}
#include <minizip/zip.h>

namespace lintel::demo {
namespace {

struct Yuv {
  uint8_t y, u, v;
};

// Converts to limited-range YUV, where black has y = 16 rather than 0. The casts truncate: grey
// 192 gives 0.859 * 192 + 16 = 180.9, stored as 180.
Yuv yuv(int r, int g, int b) {
  return {static_cast<uint8_t>(std::clamp(int(0.257 * r + 0.504 * g + 0.098 * b + 16), 0, 255)),
          static_cast<uint8_t>(std::clamp(int(-0.148 * r - 0.291 * g + 0.439 * b + 128), 0, 255)),
          static_cast<uint8_t>(std::clamp(int(0.439 * r - 0.368 * g - 0.071 * b + 128), 0, 255))};
}

// Picture `i` of `count`: seven colour bars scrolling sideways over the upper two thirds, and
// a grey band below with a white box going to and fro. After `count` pictures it is where it
// began, so the stream loops without a jump. No part of it is black.
void drawTestPicture(AVFrame* f, int i, int count) {
  static const Yuv bars[7] = {yuv(192, 192, 192), yuv(192, 192, 0), yuv(0, 192, 192), yuv(0, 192, 0),
                              yuv(192, 0, 192),   yuv(192, 0, 0),   yuv(0, 0, 192)};
  const Yuv band = yuv(96, 96, 110), box = yuv(250, 250, 250);
  const int w = f->width, h = f->height;
  const int barsBottom = h * 2 / 3;
  // The bars move one full width per loop: with w = 640 and count = 250, picture 125 is shifted by
  // 320, and picture 250 would be shifted by 640, the same as 0. The product is taken in 64 bits
  // so that it cannot overflow.
  const int offset = static_cast<int>(static_cast<int64_t>(i) * w / count);
  const int boxSize = h / 5;
  const double phase = 2.0 * static_cast<double>(i) / count;  // one way and back per loop
  const int travel = w - boxSize;
  const int boxX = static_cast<int>((phase <= 1.0 ? phase : 2.0 - phase) * travel);
  const int boxY = barsBottom + (h - barsBottom - boxSize) / 2;
  auto colourAt = [&](int x, int y) -> const Yuv& {
    // The modulo keeps the position below w, so the index stays within 0 to 6: at w = 640,
    // position 639 gives 4473 / 640 = 6.
    if (y < barsBottom) return bars[((x + offset) % w) * 7 / w];
    if (x >= boxX && x < boxX + boxSize && y >= boxY && y < boxY + boxSize) return box;
    return band;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f->data[0][y * f->linesize[0] + x] = colourAt(x, y).y;
  // The colour planes have half the width and height, so one sample serves a 2 x 2 block and takes
  // the colour of its top left pixel. Rows are stepped by linesize, which may be larger than the
  // picture's width.
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < w / 2; ++x) {
      const Yuv& c = colourAt(2 * x, 2 * y);
      f->data[1][y * f->linesize[1] + x] = c.u;
      f->data[2][y * f->linesize[2] + x] = c.v;
    }
}

struct CodecContextFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// The log level is process-wide; the static initialiser sets it once, even when several threads
// arrive together.
void quietCodecLibraries() {
  static const bool done = [] {
    av_log_set_level(AV_LOG_ERROR);
    return true;
  }();
  (void)done;
}

// An H.264 encoder for the test picture, or none.
std::unique_ptr<AVCodecContext, CodecContextFree> openEncoder(int width, int height, int fps, bool globalHeader) {
  quietCodecLibraries();
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (!codec) codec = avcodec_find_encoder_by_name("libopenh264");
  if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_H264);
  if (!codec) return nullptr;
  std::unique_ptr<AVCodecContext, CodecContextFree> c(avcodec_alloc_context3(codec));
  if (!c) return nullptr;
  c->width = width;
  c->height = height;
  // One tick is one picture, which lets encodePictures use the picture number as its timestamp.
  c->time_base = {1, fps};
  c->framerate = {fps, 1};
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->gop_size = fps;  // a key picture (with its parameter sets) every second
  // Without B pictures the packets come out in display order.
  c->max_b_frames = 0;
  c->thread_count = 1;
  c->bit_rate = 800000;
  // With this flag the parameter sets go into the context's extradata, where MP4 wants them;
  // without it they stay in the stream, which a raw stream needs to be decodable.
  if (globalHeader) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // These options belong to particular encoders. The results are ignored, so an encoder that lacks
  // one is still opened.
  av_opt_set(c->priv_data, "preset", "ultrafast", 0);
  av_opt_set(c->priv_data, "tune", "zerolatency", 0);
  av_opt_set(c->priv_data, "profile", "baseline", 0);
  if (avcodec_open2(c.get(), codec, nullptr) < 0) return nullptr;
  return c;
}

// Encodes `count` test pictures; `sink` gets each packet. False on an encoder error.
template <typename Sink>
bool encodePictures(AVCodecContext* c, int count, Sink&& sink) {
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  if (!frame || !packet) return false;
  frame->format = c->pix_fmt;
  frame->width = c->width;
  frame->height = c->height;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return false;
  // Takes out the packets that are ready. EAGAIN (the encoder wants another picture) and EOF (it
  // is flushed) are both normal ends. The sink must copy or write what it needs, since the packet
  // is released right after it returns.
  auto drain = [&]() -> bool {
    for (;;) {
      const int rc = avcodec_receive_packet(c, packet.get());
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
      if (rc < 0) return false;
      const bool ok = sink(packet.get());
      av_packet_unref(packet.get());
      if (!ok) return false;
    }
  };
  for (int i = 0; i < count; ++i) {
    // The encoder may still hold a reference to the last picture's buffer; this gives the frame a
    // fresh one in that case, so that drawing does not alter a picture being encoded.
    if (av_frame_make_writable(frame.get()) < 0) return false;
    drawTestPicture(frame.get(), i, count);
    frame->pts = i;
    if (avcodec_send_frame(c, frame.get()) < 0 || !drain()) return false;
  }
  // The null frame flushes the pictures still held back. After it the context takes no more input,
  // so each run needs a newly opened encoder.
  return avcodec_send_frame(c, nullptr) >= 0 && drain();
}

// What a maker gave for the same arguments before, else what it makes now (kept unless empty):
// the media are the same at every start, and a test program starts the demo many times (each
// start encoding seconds of H.264 again would be most of its work).
template <typename Value, typename Key, typename Make>
Value remembered(const Key& key, Make&& make) {
  // Each caller passes its own lambda type and so gets its own map: equal keys from different
  // makers cannot collide.
  static std::mutex mutex;
  static std::map<Key, Value> made;
  {
    std::lock_guard lock(mutex);
    if (auto it = made.find(key); it != made.end()) return it->second;
  }
  // Made outside the lock, so a long encoding does not hold up other keys. Two threads may then
  // make the same value; emplace keeps the first.
  Value value = make();
  if (!value.isEmpty()) {
    std::lock_guard lock(mutex);
    made.emplace(key, value);
  }
  return value;
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

std::string testPictureH264(int seconds, int fps, int width, int height) {
  const QByteArray stream = remembered<QByteArray>(std::make_tuple(seconds, fps, width, height), [&] {
    auto c = openEncoder(width, height, fps, false);
    if (!c) return QByteArray();
    QByteArray out;
    const bool ok = encodePictures(c.get(), seconds * fps, [&](AVPacket* p) {
      out.append(reinterpret_cast<const char*>(p->data), p->size);
      return true;
    });
    // A stream cut short by an error is dropped, so it is neither returned nor remembered.
    return ok ? out : QByteArray();
  });
  return stream.toStdString();
}

std::string chimeGsm(int seconds) {
  // The length is rounded down to whole frames of 160 samples: 10 seconds are 80000 samples, 500
  // frames, 16500 bytes.
  constexpr int kRate = 8000, kFrame = 160;
  // A two-note chime (E5, then C5, each fading) every two seconds.
  const int total = seconds * kRate / kFrame * kFrame;
  std::vector<gsm_signal> samples(static_cast<size_t>(total));
  for (int n = 0; n < total; ++n) {
    const double t = static_cast<double>(n % (2 * kRate)) / kRate;
    // Each note counts time from its own start, so it begins at zero and fades from there; from
    // 1.6 s to 2 s there is silence. The peak of 3000 * 8 = 24000 fits a 16-bit sample.
    double v = 0;
    if (t < 0.7) v = std::sin(2 * M_PI * 659.3 * t) * std::exp(-4 * t);
    else if (t < 1.6) v = std::sin(2 * M_PI * 523.3 * (t - 0.7)) * std::exp(-4 * (t - 0.7));
    // Left-aligned 13-bit samples, as the codec takes them.
    samples[static_cast<size_t>(n)] = static_cast<gsm_signal>(static_cast<int>(v * 3000) * 8);
  }
  // The codec carries state from frame to frame, so one handle encodes them all in order.
  gsm g = gsm_create();
  if (!g) return {};
  std::string out;
  gsm_frame frame;
  for (int pos = 0; pos + kFrame <= total; pos += kFrame) {
    gsm_encode(g, samples.data() + pos, frame);
    out.append(reinterpret_cast<const char*>(frame), sizeof frame);
  }
  gsm_destroy(g);
  return out;
}

namespace {
QByteArray makeTestClipMp4(int seconds);
QByteArray makeDoorstepJpeg(int variant, int width, int height);
}  // namespace

QByteArray testClipMp4(int seconds) {
  return remembered<QByteArray>(seconds, [seconds] { return makeTestClipMp4(seconds); });
}

QByteArray doorstepJpeg(int variant, int width, int height) {
  return remembered<QByteArray>(std::make_tuple(variant, width, height),
                                [=] { return makeDoorstepJpeg(variant, width, height); });
}

namespace {

QByteArray makeTestClipMp4(int seconds) {
  constexpr int kFps = 25;
  QTemporaryDir dir;
  if (!dir.isValid()) return {};
  const QByteArray path = dir.filePath(QStringLiteral("clip.mp4")).toLocal8Bit();
  quietCodecLibraries();
  AVFormatContext* fmt = nullptr;
  if (avformat_alloc_output_context2(&fmt, nullptr, "mp4", path.constData()) < 0 || !fmt) return {};
  bool ok = false;
  {
    auto c = openEncoder(320, 240, kFps, (fmt->oformat->flags & AVFMT_GLOBALHEADER) != 0);
    AVStream* stream = c ? avformat_new_stream(fmt, nullptr) : nullptr;
    if (stream && avcodec_parameters_from_context(stream->codecpar, c.get()) >= 0 &&
        avio_open(&fmt->pb, path.constData(), AVIO_FLAG_WRITE) >= 0) {
      // Only a proposal: writing the header may change the stream's time base, hence the rescaling
      // of each packet. If it became 1/12800, picture 1 would move from tick 1 to tick 512.
      stream->time_base = c->time_base;
      if (avformat_write_header(fmt, nullptr) >= 0) {
        ok = encodePictures(c.get(), seconds * kFps, [&](AVPacket* p) {
          av_packet_rescale_ts(p, c->time_base, stream->time_base);
          p->stream_index = stream->index;
          return av_interleaved_write_frame(fmt, p) >= 0;
        });
        // The trailer is written even after a failed encoding, to end what the header began; `ok`
        // stands last so that it cannot skip the call.
        ok = av_write_trailer(fmt) >= 0 && ok;
      }
      // Closing flushes the output, so it has to come before the file is read back.
      avio_closep(&fmt->pb);
    }
  }
  avformat_free_context(fmt);
  return ok ? readFile(QString::fromLocal8Bit(path)) : QByteArray();
}

QByteArray makeDoorstepJpeg(int variant, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  // Brightness runs from 150 to 229 for variants from 0 up: variant 3 gives 150 + 111 % 80 = 181.
  const int light = 150 + (variant * 37) % 80;
  image.fill(QColor(light, light - 10, light - 30));  // the wall
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // The floor and the neighbour's door.
  p.setBrush(QColor(120, 110, 100));
  p.drawRect(0, height * 3 / 4, width, height / 4);
  p.setBrush(QColor(110, 70, 40));
  p.drawRect(width / 12, height / 6, width / 5, height * 7 / 12);
  // The visitor, somewhere in front of the viewer.
  const int x = width / 3 + (variant * 71) % (width / 2);
  const QColor coat = QColor::fromHsv((variant * 67) % 360, 160, 170);
  p.setBrush(coat);
  p.drawRoundedRect(QRect(x - width / 10, height / 2, width / 5, height / 2), 30, 30);
  p.setBrush(QColor(230, 190, 160));
  p.drawEllipse(QPoint(x, height * 2 / 5), width / 14, width / 12);
  // The painter must let go of the image before it is saved.
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  return image.save(&buffer, "JPEG", 85) ? bytes : QByteArray();
}

}  // namespace

QByteArray zipArchive(const QList<QPair<QString, QByteArray>>& files) {
  QTemporaryDir dir;
  if (!dir.isValid()) return {};
  const QByteArray path = dir.filePath(QStringLiteral("archive.zip")).toLocal8Bit();
  zipFile z = zipOpen64(path.constData(), APPEND_STATUS_CREATE);
  if (!z) return {};
  bool ok = true;
  for (const auto& [name, data] : files) {
    zip_fileinfo info{};
    const QByteArray entry = name.toUtf8();
    // After one failure `ok` skips the remaining steps, while zipClose below still runs and
    // releases the handle.
    ok = ok && zipOpenNewFileInZip(z, entry.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_DEFAULT_COMPRESSION) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(z, data.constData(), static_cast<unsigned>(data.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(z) == ZIP_OK;
  }
  ok = zipClose(z, nullptr) == ZIP_OK && ok;
  // The bytes are read before `dir` goes out of scope and deletes the archive.
  return ok ? readFile(QString::fromLocal8Bit(path)) : QByteArray();
}

}  // namespace lintel::demo
