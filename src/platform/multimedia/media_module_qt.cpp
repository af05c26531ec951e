// Sounds and cameras through Qt Multimedia, behind the interface of platform/ui/media_module.h.
#include <QCamera>
#include <QCameraDevice>
#include <QCoreApplication>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <memory>
#include <utility>

#include "platform/ui/media_module.h"

namespace lintel::platform::media {
namespace {

// Wraps one QSoundEffect. The handler reads changed_ at each signal, so a callback set later
// replaces the earlier one without a new connection.
class QtSoundEffect final : public SoundEffect {
 public:
  QtSoundEffect() {
    QObject::connect(&effect_, &QSoundEffect::playingChanged, &effect_, [this] {
      if (!changed_) return;
      auto changed = changed_;  // it may destroy this object
      changed(effect_.isPlaying());
    });
  }
  void setSource(const QString& path) override { effect_.setSource(QUrl::fromLocalFile(path)); }
  void play() override { effect_.play(); }
  bool isPlaying() const override { return effect_.isPlaying(); }
  bool isLoading() const override { return effect_.status() == QSoundEffect::Loading; }
  void setPlayingChanged(std::function<void(bool)> changed) override { changed_ = std::move(changed); }
  void deliverPostedEvents() override {
    // Event type 0 stands for all types. The call serves only the receiver it is given, so the
    // effect's children, at any depth, are flushed one by one; queued signals then arrive without
    // a turn of the event loop.
    QCoreApplication::sendPostedEvents(&effect_, 0);
    for (QObject* part : effect_.findChildren<QObject*>()) QCoreApplication::sendPostedEvents(part, 0);
  }

 private:
  QSoundEffect effect_;
  std::function<void(bool)> changed_;
};

// Runs one capture session at a time, either a stream of frames or a single picture. Each start
// makes a new State shared with the signal handlers; stop() marks it inactive, so late signals
// from an old session do nothing, even when this object is gone.
class QtCamera final : public Camera {
 public:
  explicit QtCamera(const QCameraDevice& device) : device_(device) {}
  ~QtCamera() override { stop(); }

  void start(Frame frame, Error error) override {
    auto state = begin(std::move(frame), std::move(error));
    // The session is the sink's parent and deletes it, so no member has to track it.
    auto* sink = new QVideoSink(session_.get());
    session_->setVideoSink(sink);
    // Frames may come from the camera's thread: the sink (on the main thread) receives them.
    QObject::connect(sink, &QVideoSink::videoFrameChanged, sink, [state](const QVideoFrame& videoFrame) {
      if (!state->active) return;
      auto frame = state->frame;  // it may destroy the camera
      if (frame) frame(videoFrame.toImage());
    });
    camera_->start();  // the last use of this: an error may destroy it
  }

  void takePicture(Frame taken, Error error) override {
    auto state = begin(std::move(taken), std::move(error));
    auto* capture = new QImageCapture(session_.get());
    session_->setImageCapture(capture);
    // QImageCapture refuses a capture before it is ready, and the camera needs time to start, so
    // the request waits for this signal.
    QObject::connect(capture, &QImageCapture::readyForCaptureChanged, capture, [state, capture](bool ready) {
      if (ready && state->active) capture->capture();
    });
    QObject::connect(capture, &QImageCapture::imageCaptured, capture, [this, state](int, const QImage& image) {
      if (!state->active) return;
      auto taken = state->frame;
      // The callback is copied out first because stop() empties the State. With the camera already
      // stopped, the callback may start another capture or destroy this object; nothing here
      // touches members after it.
      stop();
      if (taken) taken(image);
    });
    QObject::connect(capture, &QImageCapture::errorOccurred, capture,
                     [this, state](int, QImageCapture::Error, const QString& message) {
                       if (state->active) fail(message);
                     });
    camera_->start();  // the last use of this
  }

  // Can be called in any state and repeatedly: begin, fail and the destructor all rely on it to
  // end whatever is running.
  void stop() override {
    if (state_) {
      // The handlers keep the State alive until the session is really deleted, so dropping state_
      // alone would neither silence them nor release the callbacks.
      state_->active = false;
      state_->frame = nullptr;  // what the callbacks hold goes now
      state_->error = nullptr;
      state_.reset();
    }
    if (camera_) camera_->stop();
    camera_ = nullptr;
    // Deleted later: this may run inside one of their signals.
    if (session_) session_.release()->deleteLater();
  }

 private:
  // Owned jointly by the camera and its signal handlers, so a handler can test active without
  // touching the camera object.
  struct State {
    bool active = true;
    Frame frame;
    Error error;
  };

  // Ends the previous session, then builds the new one up to the point where the caller adds its
  // output and starts the camera. The error handler is connected here, before that start, so a
  // failure to start is reported too.
  std::shared_ptr<State> begin(Frame frame, Error error) {
    stop();
    state_ = std::make_shared<State>();
    state_->frame = std::move(frame);
    state_->error = std::move(error);
    session_.reset(new QMediaCaptureSession);
    camera_ = new QCamera(device_, session_.get());
    session_->setCamera(camera_);
    // `this` is captured as a plain pointer and may be used only after the active test, which the
    // destructor's stop() turns false.
    QObject::connect(camera_, &QCamera::errorOccurred, camera_,
                     [this, state = state_](QCamera::Error, const QString& message) {
                       if (state->active) fail(message);
                     });
    return state_;
  }

  // Only while the state is current (this object is still there then).
  void fail(const QString& message) {
    // Copied before stop() clears it. Since stop() also makes the State inactive, a session
    // reports at most one error.
    auto error = state_->error;
    stop();
    if (error) error(message);
  }

  QCameraDevice device_;
  std::shared_ptr<State> state_;
  std::unique_ptr<QMediaCaptureSession> session_;
  QPointer<QCamera> camera_;  // a child of the session
};

class QtModule final : public Module {
 public:
  bool hasDefaultCamera() override { return !QMediaDevices::defaultVideoInput().isNull(); }
  std::unique_ptr<Camera> createCamera() override {
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    // Asked again here because a camera can be unplugged after hasDefaultCamera() said yes.
    if (device.isNull()) return nullptr;
    return std::make_unique<QtCamera>(device);
  }
  std::unique_ptr<SoundEffect> createSoundEffect() override { return std::make_unique<QtSoundEffect>(); }
};

}  // namespace
}  // namespace lintel::platform::media

extern "C" __attribute__((visibility("default"))) lintel::platform::media::Module* lintel_media_module(
    int interfaceVersion) {
  // Checked before any object is handed out: calling virtual methods through a different interface
  // layout would be undefined.
  if (interfaceVersion != lintel::platform::media::kInterfaceVersion) return nullptr;
  // The module is a static that stays owned here; callers get the same pointer each time and must
  // not delete it.
  static lintel::platform::media::QtModule module;
  return &module;
}
