// System sounds: a short sound file registered once and played by id (WAV files through Qt
// Multimedia), and the vibration, which a desktop does not have (it logs a line).
#pragma once

#include <QString>
#include <cstdint>

namespace lintel::platform {

// A new id for the sound file at `path`, or 0 when the file cannot be read.
std::uint32_t createSystemSoundID(const QString& path);
void disposeSystemSoundID(std::uint32_t id);
void playSystemSound(std::uint32_t id);
void vibrate();
// How many sounds and vibrations were asked for (tests).
int systemSoundPlayCount();

}  // namespace lintel::platform
