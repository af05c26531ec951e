// A movie player view over FFmpeg: libavformat demuxes a file, libavcodec decodes
// (send/receive), libswscale converts the pictures, which are drawn aspect-fit on black and
// paced by their time stamps on the main queue's clock; the sound is resampled by
// libswresample to 16 kHz mono and played through the engine's audio output queue. At its
// end it posts kPlaybackDidFinishNotification (its object: this view; user info "error":
// whether the file could not be played, or ended without a picture); play after that end plays
// the clip again from its start (not one that failed). When it has
// loaded or failed, it posts kLoadStateDidChangeNotification. Embedded controls: play/pause and full
// screen; full screen fills the whole of the view it plays in (its parent: the screen) and
// follows that view's size. The embedded frame is its owner's to lay out, from the screen of
// the moment: leaving full screen emits fullscreenChanged(false), and the owner lays the player
// out there (no frame kept from when it went full screen is put back).
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/queues.h"
#include "platform/ui/controls.h"

struct AVFormatContext;
struct AVCodecContext;
struct SwsContext;
struct SwrContext;
struct AVFrame;
struct AVPacket;
typedef struct audio_output_t audio_output_t;

class MoviePlayerView : public QWidget {
  Q_OBJECT
 public:
  static constexpr char kPlaybackDidFinishNotification[] = "MPMoviePlayerPlaybackDidFinishNotification";
  static constexpr char kLoadStateDidChangeNotification[] = "MPMoviePlayerLoadStateDidChangeNotification";
  static constexpr int kSampleRate = 16000;

  explicit MoviePlayerView(const QString& path, QWidget* parent = nullptr);
  ~MoviePlayerView() override;

  void play();
  void pause();
  bool isPlaying() const { return playing_; }
  bool isFullscreen() const { return fullscreen_; }
  void setFullscreen(bool on);
  int framesShown() const { return framesShown_; }
  qint64 audioBytesQueued() const { return audioBytes_; }
  bool hasFinished() const { return finished_; }
  const QImage& currentImage() const { return image_; }
  // Where the current picture is drawn (aspect-fit, centred), in this view's coordinates.
  QRect pictureRect() const;
  lintel::platform::Button* playButton() const { return playButton_; }
  lintel::platform::Button* fullscreenButton() const { return fullscreenButton_; }

 signals:
  void fullscreenChanged(bool on);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void fillParent();
  void watchParent();
  bool open();
  void close();
  void step();
  void decodeAudio(AVPacket* packet);
  void feedAudio();
  void finish(bool error);
  void maybeFinish();
  // Back to the clip's start after it ended; false when the file cannot be read again.
  bool rewind();
  static void audioPlayed(void* user, int index);

  QString path_;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  SwsContext* sws_ = nullptr;
  SwrContext* swr_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  int videoStream_ = -1, audioStream_ = -1;
  double videoTimeBase_ = 0;
  audio_output_t* output_ = nullptr;
  static constexpr int kBuffers = 8;
  static constexpr int kBufferBytes = 3200;  // 100 ms
  std::vector<std::vector<uint8_t>> buffers_;
  std::vector<bool> busy_;
  std::mutex audioMutex_;
  std::deque<uint8_t> pcm_;
  bool demuxEnded_ = false;
  bool videoEnded_ = false;

  bool playing_ = false, fullscreen_ = false, finished_ = false, failed_ = false, opened_ = false;
  lintel::platform::TimePoint start_{};
  double pausedAt_ = 0;
  lintel::platform::TaskId pending_ = 0;
  int framesShown_ = 0;
  qint64 audioBytes_ = 0;
  QImage image_;
  QPointer<QWidget> watched_;
  lintel::platform::Button* playButton_ = nullptr;
  lintel::platform::Button* fullscreenButton_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
