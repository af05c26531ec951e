/*
 * Plays a clip with FFmpeg, painting its pictures in a widget and sending its sound to an audio
 * output. The first play() opens the file; step() then decodes up to the next picture and posts it
 * to the main queue for its due time, and showing it calls step() again. Sound met on the way is
 * converted into pcm_ and handed out in fixed buffers, which audioPlayed returns. The clip ends
 * when the video is drained and no sound is left. audioMutex_ guards pcm_ and busy_, which the
 * audio callback's side shares.
 */
#include "MainInterface/DetailViewControllers/Divirad/MoviePlayerView.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QEvent>
#include <QFile>
#include <QPainter>

#include "platform/log.h"
#include "platform/notification_center.h"
#include "platform/ui/controls.h"
#include "viewer/audio/audio_device.h"

using namespace lintel::platform;

namespace {
constexpr const char* kTag = "movie";
}

MoviePlayerView::MoviePlayerView(const QString& path, QWidget* parent) : QWidget(parent), path_(path) {
  setObjectName(QStringLiteral("moviePlayer"));
  // Tells Qt not to clear the background, which obliges paintEvent to cover the whole widget. Its
  // black fill does that.
  setAttribute(Qt::WA_OpaquePaintEvent);
  playButton_ = new Button(this);
  playButton_->setObjectName(QStringLiteral("moviePlayButton"));
  playButton_->setTitle(QStringLiteral("❚❚"));
  // Selected stands for not playing, so the button shows what a tap will do.
  playButton_->setTitle(QStringLiteral("▶"), StateSelected);
  playButton_->setTitleColor(Qt::white);
  connect(playButton_, &Button::touchUpInside, this, [this] { playing_ ? pause() : play(); });
  fullscreenButton_ = new Button(this);
  fullscreenButton_->setObjectName(QStringLiteral("movieFullscreenButton"));
  fullscreenButton_->setTitle(QStringLiteral("⤢"));
  fullscreenButton_->setTitleColor(Qt::white);
  connect(fullscreenButton_, &Button::touchUpInside, this, [this] { setFullscreen(!fullscreen_); });
  // The two controls lie on the picture: each on a dark round ground of its own, so that a
  // white glyph reads on a light part of any clip.
  for (Button* b : {playButton_, fullscreenButton_}) {
    b->setBackgroundColor(QColor(0, 0, 0, 160));
    b->setCornerRadius(6);
  }
  watchParent();
}

MoviePlayerView::~MoviePlayerView() {
  *alive_ = false;
  // The posted step uses the decoder, so it is cancelled before close() frees it. Handlers posted
  // by audioPlayed cannot be cancelled this way; they hold a weak pointer to alive_, which expires
  // with this object.
  if (pending_) mainQueue().cancel(pending_);
  close();
}

void MoviePlayerView::resizeEvent(QResizeEvent*) {
  playButton_->setGeometry(8, height() - 38, 30, 30);
  fullscreenButton_->setGeometry(width() - 38, height() - 38, 30, 30);
}

// Going fullscreen fills the parent. Leaving it keeps the geometry as it is and just emits the
// signal, so a listener has to place the view again.
void MoviePlayerView::setFullscreen(bool on) {
  if (on == fullscreen_) return;
  fullscreen_ = on;
  if (on) fillParent();
  raise();
  emit fullscreenChanged(on);
}

void MoviePlayerView::fillParent() {
  // The whole of the screen it plays on, wherever that screen is at the moment (a screen being
  // pushed still slides in: the window's corner is no fixed place in it).
  if (QWidget* parent = parentWidget()) setGeometry(parent->rect());
}

// Moves the event filter from the old parent to the new one, so that just the present parent's
// size changes count. Called on construction and at each change of parent.
void MoviePlayerView::watchParent() {
  if (watched_ == parentWidget()) return;
  if (watched_) watched_->removeEventFilter(this);
  watched_ = parentWidget();
  if (watched_) watched_->installEventFilter(this);
  if (fullscreen_) fillParent();
}

bool MoviePlayerView::event(QEvent* e) {
  if (e->type() == QEvent::ParentChange) watchParent();
  return QWidget::event(e);
}

bool MoviePlayerView::eventFilter(QObject* watched, QEvent* e) {
  if (watched == watched_ && e->type() == QEvent::Resize && fullscreen_) fillParent();
  return QWidget::eventFilter(watched, e);
}

// Largest rectangle of the picture's shape, centred in the widget. A 640 by 480 picture in a 360
// by 640 widget becomes 360 by 270 at y 185. Empty while there is no picture.
QRect MoviePlayerView::pictureRect() const {
  if (image_.isNull()) return {};
  const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
  return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void MoviePlayerView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  // Cleared ahead of the early return, so that a view without a picture keeps no note of an
  // earlier one.
  lintel::platform::clearDrawnPictures(this);
  if (image_.isNull()) return;
  p.drawImage(pictureRect(), image_);
  lintel::platform::noteDrawnPicture(this, {QSizeF(image_.size()), QRectF(pictureRect()), false});
}

// Returns false as soon as something essential is missing and leaves what is already open for
// close() to free. A clip without video fails; one without usable sound plays silently.
bool MoviePlayerView::open() {
  const QByteArray file = QFile::encodeName(path_);
  if (avformat_open_input(&format_, file.constData(), nullptr, nullptr) < 0) return false;
  if (avformat_find_stream_info(format_, nullptr) < 0) return false;
  videoStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  audioStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (videoStream_ < 0) return false;
  auto openCodec = [this](int index) -> AVCodecContext* {
    const AVCodecParameters* par = format_->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx || avcodec_parameters_to_context(ctx, par) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
      avcodec_free_context(&ctx);
      return nullptr;
    }
    return ctx;
  };
  video_ = openCodec(videoStream_);
  if (!video_) return false;
  videoTimeBase_ = av_q2d(format_->streams[videoStream_]->time_base);
  if (audioStream_ >= 0) {
    audio_ = openCodec(audioStream_);
    if (audio_) {
      // The output is opened with one channel at kSampleRate, so whatever the clip holds is
      // converted to 16-bit mono at that rate.
      AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
      if (swr_alloc_set_opts2(&swr_, &mono, AV_SAMPLE_FMT_S16, kSampleRate, &audio_->ch_layout, audio_->sample_fmt,
                              audio_->sample_rate, 0, nullptr) < 0 ||
          swr_init(swr_) < 0) {
        swr_free(&swr_);
        // The decoder goes together with the converter, so a non-null audio_ means that swr_
        // works, as decodeAudio takes for granted.
        avcodec_free_context(&audio_);
      }
    }
    if (audio_ && audio_output_new(&output_, kSampleRate, 1, kBufferBytes, kBuffers, &MoviePlayerView::audioPlayed, this) == 0) {
      // The buffers and their flags are ready before the output starts, as its callback refers to
      // them by index.
      buffers_.assign(kBuffers, std::vector<uint8_t>(kBufferBytes));
      busy_.assign(kBuffers, false);
      audio_output_start(output_);
    } else {
      output_ = nullptr;
      LINTEL_LOGW(kTag, "the clip's sound cannot be played");
    }
  }
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  return frame_ && packet_;
}

void MoviePlayerView::close() {
  // The output stops first, because it holds pointers to buffers_ and to this object.
  if (output_) {
    audio_output_stop(output_);
    audio_output_dispose(output_);
    output_ = nullptr;
  }
  // FFmpeg's free functions used here accept null, so this also works after an open() that stopped
  // halfway. sws_freeContext takes a plain pointer, so sws_ is nulled by hand.
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  sws_freeContext(sws_);
  sws_ = nullptr;
  swr_free(&swr_);
  avcodec_free_context(&video_);
  avcodec_free_context(&audio_);
  avformat_close_input(&format_);
}

void MoviePlayerView::play() {
  if (finished_) {
    // A clip that played to its end plays again from its start; one that could not be played
    // stays as it is.
    if (failed_ || !rewind()) return;
  }
  if (!opened_) {
    // Set before trying, so the file is opened once at most, whether or not that succeeds.
    opened_ = true;
    const bool ok = open();
    NotificationCenter::defaultCenter().post(kLoadStateDidChangeNotification, {{"loaded", ok}}, this);
    if (!ok) {
      LINTEL_LOGW(kTag, "the clip %s cannot be played", path_.toUtf8().constData());
      finish(true);
      return;
    }
  }
  playing_ = true;
  playButton_->setSelected(false);
  // Places the clip's zero point in the past by the time already played. After a pause at 4.2
  // seconds, a picture due at 4.24 is shown 40 ms after resuming.
  start_ = mainQueue().now() - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                   std::chrono::duration<double>(pausedAt_));
  step();
}

// Takes a finished clip back to its start with file and decoders still open. On false, finished_
// stays set and play() gives up.
bool MoviePlayerView::rewind() {
  if (!format_ || !video_) return false;
  if (av_seek_frame(format_, videoStream_, 0, AVSEEK_FLAG_BACKWARD) < 0) {
    LINTEL_LOGW(kTag, "the clip %s cannot be played again", path_.toUtf8().constData());
    return false;
  }
  // A decoder that has been drained takes no more packets until it is flushed.
  avcodec_flush_buffers(video_);
  if (audio_) avcodec_flush_buffers(audio_);
  {
    std::lock_guard<std::mutex> lock(audioMutex_);
    pcm_.clear();
  }
  demuxEnded_ = false;
  videoEnded_ = false;
  pausedAt_ = 0;
  finished_ = false;
  return true;
}

void MoviePlayerView::pause() {
  if (!playing_) return;
  playing_ = false;
  playButton_->setSelected(true);
  // Noted so that play() can shift start_ by it.
  pausedAt_ = std::chrono::duration<double>(mainQueue().now() - start_).count();
  if (pending_) mainQueue().cancel(pending_);
  pending_ = 0;
}

// Ends in one of two ways: one picture is scheduled, whose handler calls step() again, or the
// video has ended. Outside playback it returns at once.
void MoviePlayerView::step() {
  if (!playing_ || finished_) return;
  // Decode until the next picture; sound met on the way goes to the output.
  while (true) {
    const int got = avcodec_receive_frame(video_, frame_);
    if (got == 0) {
      // A frame without a timestamp counts as 0, which makes it due at once.
      const int64_t pts = frame_->best_effort_timestamp == AV_NOPTS_VALUE ? 0 : frame_->best_effort_timestamp;
      // The time base is seconds per tick: with 1/90000, a timestamp of 180000 is 2.0 seconds.
      const double at = pts * videoTimeBase_;
      // Reuses the converter while size and pixel format stay the same and makes a new one when
      // they change.
      sws_ = sws_getCachedContext(sws_, frame_->width, frame_->height, AVPixelFormat(frame_->format), frame_->width,
                                  frame_->height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
      QImage picture(frame_->width, frame_->height, QImage::Format_RGB32);
      uint8_t* dst[4] = {picture.bits(), nullptr, nullptr, nullptr};
      // The row length comes from QImage, so the converter writes rows where QImage expects them.
      int stride[4] = {int(picture.bytesPerLine()), 0, 0, 0};
      if (sws_) sws_scale(sws_, frame_->data, frame_->linesize, 0, frame_->height, dst, stride);
      av_frame_unref(frame_);
      const double now = std::chrono::duration<double>(mainQueue().now() - start_).count();
      // A picture due at 2.0 when the clock says 1.96 waits 40 ms. A late one gets a delay of 0;
      // it is shown and not dropped.
      const auto delay = std::chrono::milliseconds(std::max<int64_t>(0, std::llround((at - now) * 1000)));
      std::weak_ptr<bool> alive = alive_;
      // The picture is captured by value, so frame_ is free for the next decode while this one
      // waits.
      pending_ = mainQueue().postAfter(delay, [this, alive, picture] {
        if (!alive.lock()) return;
        pending_ = 0;
        image_ = picture;
        ++framesShown_;
        update();
        step();
      });
      return;
    }
    if (got == AVERROR_EOF) {
      videoEnded_ = true;
      maybeFinish();
      return;
    }
    // The decoder wants more: feed it the next packet.
    if (demuxEnded_) {
      avcodec_send_packet(video_, nullptr);
      continue;
    }
    const int read = av_read_frame(format_, packet_);
    // A read error is handled like the end of the file: what was decoded so far still plays out.
    if (read < 0) {
      // Set before decodeAudio(nullptr), whose feedAudio call may then send out the last, partly
      // filled buffer.
      demuxEnded_ = true;
      if (audio_) decodeAudio(nullptr);
      // A null packet tells the decoder to give out the pictures it still holds and then report
      // the end.
      avcodec_send_packet(video_, nullptr);
      continue;
    }
    if (packet_->stream_index == videoStream_) {
      avcodec_send_packet(video_, packet_);
    } else if (packet_->stream_index == audioStream_ && audio_) {
      decodeAudio(packet_);
    }
    av_packet_unref(packet_);
  }
}

// Borrows frame_, which holds no picture at this point, since step() calls here only after the
// video decoder had none to give. A null packet drains the sound decoder.
void MoviePlayerView::decodeAudio(AVPacket* packet) {
  if (avcodec_send_packet(audio_, packet) < 0 && packet) return;
  while (avcodec_receive_frame(audio_, frame_) == 0) {
    // An upper bound, at two bytes per mono sample. The converter may return fewer, so only n * 2
    // bytes are kept.
    const int room = swr_get_out_samples(swr_, frame_->nb_samples);
    std::vector<uint8_t> out(std::max(0, room) * 2);
    uint8_t* dst = out.data();
    const int n = swr_convert(swr_, &dst, room, const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
    av_frame_unref(frame_);
    if (n <= 0) continue;
    std::lock_guard<std::mutex> lock(audioMutex_);
    pcm_.insert(pcm_.end(), out.begin(), out.begin() + n * 2);
  }
  feedAudio();
}

// Fills each free buffer from the front of pcm_. A partial one waits for more sound unless the
// file has ended: with one and a half buffers of data, the full one goes out now and the half
// follows once demuxEnded_ is set.
void MoviePlayerView::feedAudio() {
  if (!output_) return;
  std::lock_guard<std::mutex> lock(audioMutex_);
  for (int i = 0; i < kBuffers; ++i) {
    if (busy_[i]) continue;
    const bool last = demuxEnded_ && pcm_.size() < std::size_t(kBufferBytes);
    if (pcm_.empty() || (pcm_.size() < std::size_t(kBufferBytes) && !last)) break;
    const int len = int(std::min<std::size_t>(pcm_.size(), kBufferBytes));
    std::copy(pcm_.begin(), pcm_.begin() + len, buffers_[i].begin());
    pcm_.erase(pcm_.begin(), pcm_.begin() + len);
    if (audio_output_enqueue(output_, i, buffers_[i].data(), len) != 0) {
      // A refused buffer's bytes go back to the front, which keeps the sound in order for the next
      // try.
      pcm_.insert(pcm_.begin(), buffers_[i].begin(), buffers_[i].begin() + len);
      break;
    }
    busy_[i] = true;
    audioBytes_ += len;
  }
}

// The output calls this when it has finished with a buffer. It frees the buffer under the lock and
// leaves refilling and the end check to the main queue, where the decoding state is used.
void MoviePlayerView::audioPlayed(void* user, int index) {
  auto* self = static_cast<MoviePlayerView*>(user);
  {
    std::lock_guard<std::mutex> lock(self->audioMutex_);
    if (index >= 0 && index < int(self->busy_.size())) self->busy_[index] = false;
  }
  std::weak_ptr<bool> alive = self->alive_;
  mainQueue().post([self, alive] {
    if (!alive.lock()) return;
    self->feedAudio();
    self->maybeFinish();
  });
}

// Called both when the video ends and after each played buffer, so whichever comes last finishes
// the clip. Without an output, the end of the video is enough.
void MoviePlayerView::maybeFinish() {
  if (finished_ || !videoEnded_) return;
  if (output_) {
    std::lock_guard<std::mutex> lock(audioMutex_);
    if (!pcm_.empty()) return;
    for (bool b : busy_)
      if (b) return;
  }
  // A clip that ended without a single picture did not play: said as a failure, never as a
  // playback that finished.
  if (framesShown_ == 0) LINTEL_LOGW(kTag, "the clip %s holds no picture that decodes", path_.toUtf8().constData());
  finish(framesShown_ == 0);
}

void MoviePlayerView::finish(bool error) {
  if (finished_) return;
  // The state is settled before the notification goes out, so an observer that calls play() from
  // it finds a finished clip and gets a rewind. The check above keeps the notification to one for
  // each playback.
  finished_ = true;
  failed_ = error;
  playing_ = false;
  playButton_->setSelected(true);
  NotificationCenter::defaultCenter().post(kPlaybackDidFinishNotification, {{"error", error}}, this);
}
