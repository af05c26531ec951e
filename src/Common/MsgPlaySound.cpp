/*
 * Makes small value objects that hold one sound id; playing sends 4095 to the vibration, skips 0
 * and hands any other id to the system-sound player.
 */
#include "Common/MsgPlaySound.h"

#include "platform/ui/system_sound.h"

MsgPlaySound MsgPlaySound::initSystemShake() {
  MsgPlaySound s;
  s.soundID_ = kVibrate;
  return s;
}

MsgPlaySound MsgPlaySound::initSystemSoundWithName(const QString& name, const QString& soundType) {
  MsgPlaySound s;
  QString path = QString("/System/Library/Audio/UISounds/%1.%2").arg(name, soundType);
  s.soundID_ = lintel::platform::createSystemSoundID(path);
  return s;
}

void MsgPlaySound::play() const {
  if (soundID_ == kVibrate)
    lintel::platform::vibrate();
  else if (soundID_ != 0)
    lintel::platform::playSystemSound(soundID_);
}
