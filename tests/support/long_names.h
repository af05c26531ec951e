// The long-names pass: with LINTEL_LONG_NAMES=1 (registered by tests/CMakeLists.txt beside the
// legibility passes), the fixtures that give names (the gateway's devices, groups, scenes,
// tasks and timers, lock users' nicknames, viewers, infrared devices and their codes) give every name at
// the longest the application accepts for it, through longName(): the widest characters of
// the table's language up to the limit (UTF-8 bytes, or characters where the application
// counts characters), and a last character that tells the names apart. Two names of one list
// thus differ only in their last character, and a screen that cuts a name's end, leaves two
// names reading the same, or shortens or shrinks a name beside room its label could take, fails
// the legibility check of its pictures, at every size the pass checks them at (maximised too).
// A name keeps its long form for the whole program (the same short name, the same long one),
// so that what a test hands the gateway and what a screen shows still agree.
#pragma once

#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/strings.h"

namespace lintel::testing {

inline bool longNamesPass() {
  static const bool on = [] {
    const char* v = std::getenv("LINTEL_LONG_NAMES");
    return v && *v && std::string(v) != "0";
  }();
  return on;
}

// The limits the application puts on names (what its naming pop-ups accept).
inline constexpr std::size_t kLongNameBytes = 18;          // device, group, scene, timer, task, code
inline constexpr std::size_t kLongInfraredDeviceBytes = 20;  // a new infrared device
// A lock user's nickname: the Edit user screen saves what its field holds, with no limit of
// its own; the field takes the line edit's most, 32767 characters.
inline constexpr std::size_t kLongLockUserCharacters = 32767;
// An infrared room: its naming pop-ups take 20 bytes, and its rename at most 18 characters.
inline constexpr std::size_t kLongRoomBytes = 20;
inline constexpr std::size_t kLongRoomCharacters = 18;

enum class LimitUnit { Bytes, Characters };

// `name` as this pass gives it (itself outside the pass; an empty name stays empty).
// `characters`, where given, is a second limit in characters.
inline std::string longName(const std::string& name, std::size_t limit = kLongNameBytes, LimitUnit unit = LimitUnit::Bytes,
                            std::size_t characters = std::string::npos) {
  if (!longNamesPass() || name.empty()) return name;
  static std::mutex mutex;
  static std::map<std::string, std::size_t> numbers;
  static std::set<std::string> given;  // a name this pass gave stays as it is
  std::lock_guard<std::mutex> lock(mutex);
  if (given.count(name)) return name;
  const std::size_t n = numbers.emplace(name, numbers.size()).first->second;
  // The last characters: one of 60 letters and digits, then two of them.
  static const std::string marks = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz0";
  std::string tail(1, marks[n % marks.size()]);
  if (n >= marks.size()) tail.insert(tail.begin(), marks[(n / marks.size() - 1) % marks.size()]);
  // The widest characters of the language the screens are read in: a Chinese user names in
  // Han characters (three bytes each), an English one in capitals.
  const bool chinese = platform::currentLanguage().rfind("zh", 0) == 0;
  const std::string wide = chinese ? "\xE9\xBE\x99" : "M";  // "龙"
  auto count = [](const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
  };
  // Counted as it grows (a nickname runs to tens of thousands of characters).
  std::size_t bytes = tail.size(), chars = count(tail);
  auto fits = [&](const std::string& more) {
    const std::size_t b = bytes + more.size(), c = chars + count(more);
    return (unit == LimitUnit::Bytes ? b : c) <= limit && c <= characters;
  };
  std::string out;
  for (const std::string& piece : {wide, std::string("M")})  // then the bytes a Han character does not fill
    while (fits(piece)) {
      out += piece;
      bytes += piece.size();
      chars += count(piece);
    }
  given.insert(out + tail);
  return out + tail;
}

}  // namespace lintel::testing
