// Sounds and cameras come from a module loaded on first use (src/platform/multimedia, the one
// part of the program that links Qt Multimedia): Qt Multimedia and what it pulls in (the sound
// server's client, the codecs of sound files) would otherwise be loaded at every start, before
// the first window, for a sound or a camera that most runs never use.
//
// module() loads it at its first call and keeps it for the life of the process (it is never
// unloaded: its objects may live until the application object goes). The module is looked
// for where the build put it, then beside the executable, as liblintel_media.so. When it
// cannot be loaded, module() logs one line and returns null from then on: sounds do not
// play, and there is no camera.
//
// Every object of the module is made, used and destroyed on the main thread.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <memory>

namespace lintel::platform::media {

// A short sound file played through the sound server.
class SoundEffect {
 public:
  virtual ~SoundEffect() = default;
  // The file to play; it loads in the background.
  virtual void setSource(const QString& path) = 0;
  // Plays the sound once, as soon as it has loaded.
  virtual void play() = 0;
  virtual bool isPlaying() const = 0;
  // Whether the file is still loading.
  virtual bool isLoading() const = 0;
  // Runs with the new state each time the sound starts or stops playing.
  virtual void setPlayingChanged(std::function<void(bool playing)> changed) = 0;
  // Hands the player (and only it) what its loader has posted to it meanwhile.
  virtual void deliverPostedEvents() = 0;
};

// The machine's default camera. Frames and errors come on the main thread, and none after
// stop() or the object's end; the object may be destroyed inside one of its callbacks.
class Camera {
 public:
  using Frame = std::function<void(const QImage& frame)>;
  using Error = std::function<void(const QString& message)>;
  virtual ~Camera() = default;
  // Starts a feed of pictures: `frame` runs for each, `error` once if the camera fails.
  virtual void start(Frame frame, Error error) = 0;
  // Starts the camera for one still picture: `taken` runs once with it, or `error` once.
  // The camera stops after either.
  virtual void takePicture(Frame taken, Error error) = 0;
  virtual void stop() = 0;
};

class Module {
 public:
  virtual ~Module() = default;
  virtual bool hasDefaultCamera() = 0;
  // Null when the machine has no camera.
  virtual std::unique_ptr<Camera> createCamera() = 0;
  virtual std::unique_ptr<SoundEffect> createSoundEffect() = 0;
};

// The module's entry point: extern "C" Module* lintel_media_module(int interfaceVersion),
// null when the version is not the one it was built with.
inline constexpr char kModuleEntry[] = "lintel_media_module";
inline constexpr int kInterfaceVersion = 1;
inline constexpr char kModuleFileName[] = "liblintel_media.so";

// The loaded module (loading it at the first call), or null when it cannot be loaded.
// Thread-safe.
Module* module();
// Whether module() has loaded it (false before the first call).
bool moduleLoaded();
// Loads the module from `path` only, in place of where the build put it and beside the
// executable (tests). Takes effect only before the first module() call.
void setModulePath(const QString& path);

}  // namespace lintel::platform::media
