#include "platform/ui/system_sound.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>
#include <map>
#include <memory>

#include "platform/log.h"

namespace lintel::platform {
namespace {

struct Sound {
  QString path;
  std::unique_ptr<QSoundEffect> effect;
};

std::map<std::uint32_t, Sound>& sounds() {
  static std::map<std::uint32_t, Sound> s;
  return s;
}
std::uint32_t nextId = 1;
int plays = 0;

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
  auto it = sounds().find(id);
  if (it == sounds().end()) return;
  ++plays;
  if (!it->second.effect) {
    // The players go with the application object, not after it in static destruction
    // (where the audio back end has already gone and freeing them corrupts the heap).
    static bool cleanupAdded = false;
    if (!cleanupAdded) {
      cleanupAdded = true;
      qAddPostRoutine([] {
        for (auto& [soundId, sound] : sounds()) sound.effect.reset();
      });
    }
    it->second.effect = std::make_unique<QSoundEffect>();
    it->second.effect->setSource(QUrl::fromLocalFile(it->second.path));
  }
  it->second.effect->play();
}

void vibrate() {
  ++plays;
  LINTEL_LOGI("sound", "vibrate");
}

int systemSoundPlayCount() { return plays; }

}  // namespace lintel::platform
