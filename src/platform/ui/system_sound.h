// System sounds: a short sound file registered once and played by id (WAV files through Qt
// Multimedia, in the media module that the first played sound loads: media_module.h), and the
// vibration (kSystemSoundVibrate), which a desktop does not have (it logs a line). Where the
// media module cannot be loaded, a sound is recorded as played but not heard, and its
// completion does not run.
//
// Each sound id may carry one completion, run on the main thread when a play of that sound
// has finished; registering a new one replaces the old. The vibration "finishes" at once: its
// completion runs inside the play call. Every played sound is recorded in order (tests).
#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace lintel::platform {

// The phone's vibrate "sound".
inline constexpr std::uint32_t kSystemSoundVibrate = 4095;

// A new id for the sound file at `path`, or 0 when the file cannot be read.
std::uint32_t createSystemSoundID(const QString& path);
void disposeSystemSoundID(std::uint32_t id);
// Plays the sound (kSystemSoundVibrate vibrates); an unknown id plays nothing.
void playSystemSound(std::uint32_t id);
void vibrate();
void setSystemSoundCompletion(std::uint32_t id, std::function<void()> completion);
void removeSystemSoundCompletion(std::uint32_t id);
bool hasSystemSoundCompletion(std::uint32_t id);
// Waits (at most `timeout`) until no sound file is still loading, handing the players what
// their loader has sent meanwhile. Call it before the application object goes: Qt Multimedia
// loads a sound in a thread of its own, and a load cut off at exit leaves its request behind.
void finishSystemSoundLoads(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
// How many sounds and vibrations were asked for (tests).
int systemSoundPlayCount();
// The sounds played so far, in order, by file name without folder and extension
// ("phonering"); vibrations as "vibrate". And their reset (tests).
const std::vector<QString>& playedSystemSounds();
void clearPlayedSystemSounds();

}  // namespace lintel::platform
