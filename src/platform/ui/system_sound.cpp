#include "platform/ui/system_sound.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "platform/ui/media_module.h"

namespace lintel::platform {
namespace {

struct Sound {
  QString path;
  std::unique_ptr<media::SoundEffect> effect;
};

std::map<std::uint32_t, Sound>& sounds() {
  static std::map<std::uint32_t, Sound> s;
  return s;
}
std::uint32_t nextId = 1;
int plays = 0;

std::map<std::uint32_t, std::function<void()>>& completions() {
  static std::map<std::uint32_t, std::function<void()>> c;
  return c;
}
std::vector<QString>& played() {
  static std::vector<QString> p;
  return p;
}

void runCompletion(std::uint32_t id) {
  auto it = completions().find(id);
  if (it == completions().end() || !it->second) return;
  auto completion = it->second;  // it may replace or remove itself
  completion();
}

}  // namespace

std::uint32_t createSystemSoundID(const QString& path) {
  QFileInfo info(path);
  if (!info.isFile() || !info.isReadable()) {
    LINTEL_LOGW("sound", "no sound file %s", path.toUtf8().constData());
    return 0;
  }
  std::uint32_t id = nextId++;
  if (id == 4095) id = nextId++;  // the vibration's id
  sounds()[id].path = path;
  return id;
}

void disposeSystemSoundID(std::uint32_t id) { sounds().erase(id); }

void playSystemSound(std::uint32_t id) {
  if (id == kSystemSoundVibrate) {
    vibrate();
    return;
  }
  auto it = sounds().find(id);
  if (it == sounds().end()) return;
  ++plays;
  played().push_back(QFileInfo(it->second.path).completeBaseName());
  if (!it->second.effect) {
    // The player comes from the media module, loaded at the first sound; without it the sound
    // is recorded but not played, and its completion does not run.
    media::Module* players = media::module();
    if (!players) return;
    // The players go with the application object, not after it in static destruction
    // (where the audio back end has already gone and freeing them corrupts the heap).
    static bool cleanupAdded = false;
    if (!cleanupAdded) {
      cleanupAdded = true;
      qAddPostRoutine([] {
        for (auto& [soundId, sound] : sounds()) sound.effect.reset();
      });
    }
    it->second.effect = players->createSoundEffect();
    it->second.effect->setSource(it->second.path);
    it->second.effect->setPlayingChanged([id](bool playing) {
      if (!playing) runCompletion(id);
    });
  }
  it->second.effect->play();
}

void finishSystemSoundLoads(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    bool loading = false;
    for (auto& [soundId, sound] : sounds()) {
      if (!sound.effect) continue;
      // Only the players' own events (the loader's queued answers) run here.
      sound.effect->deliverPostedEvents();
      if (sound.effect->isLoading()) loading = true;
    }
    if (!loading) return;
    if (std::chrono::steady_clock::now() >= deadline) {
      LINTEL_LOGW("sound", "a sound was still loading at exit");
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void vibrate() {
  ++plays;
  played().push_back(QStringLiteral("vibrate"));
  LINTEL_LOGI("sound", "vibrate");
  runCompletion(kSystemSoundVibrate);
}

void setSystemSoundCompletion(std::uint32_t id, std::function<void()> completion) {
  completions()[id] = std::move(completion);
}
void removeSystemSoundCompletion(std::uint32_t id) { completions().erase(id); }
bool hasSystemSoundCompletion(std::uint32_t id) { return completions().count(id) != 0; }
const std::vector<QString>& playedSystemSounds() { return played(); }
void clearPlayedSystemSounds() { played().clear(); }

int systemSoundPlayCount() { return plays; }

}  // namespace lintel::platform
