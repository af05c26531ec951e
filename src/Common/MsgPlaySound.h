// A system-sound player: the vibration (sound id 4095) or a system sound file
// ("/System/Library/Audio/UISounds/<name>.<type>"). A sound that cannot be made keeps id 0
// and plays nothing.
#pragma once

#include <QString>
#include <cstdint>

class MsgPlaySound {
 public:
  static constexpr std::uint32_t kVibrate = 4095;
  // The vibration.
  static MsgPlaySound initSystemShake();
  static MsgPlaySound initSystemSoundWithName(const QString& name, const QString& soundType);
  void play() const;
  std::uint32_t soundID() const { return soundID_; }

 private:
  std::uint32_t soundID_ = 0;
};
