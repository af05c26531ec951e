/*
 * Chooses the text of a lock event or alarm code, and recognises such a text again in another
 * language. The choosing functions take the key lookup as a parameter, so the same rules serve the
 * current language and, table by table, the others. The identity side runs these rules over a
 * fixed range of events in each language and joins the texts that one event gets. That index is
 * shared by all callers behind a mutex and is rebuilt when the current language differs from the
 * one it was built for.
 */
#include "MainInterface/DetailViewControllers/DoorLock/LockRecordText.h"

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>

#include "platform/strings.h"

namespace lintel::doorlock {
namespace {

// Where the texts by key come from: the current language's table, or a given one.
using Lookup = std::function<std::string(const char*)>;

constexpr std::uint8_t kDuress = 0x80;
constexpr std::uint8_t kMenu = 0x08;

std::string current(const char* key) { return platform::localizedString(key); }

// The text of `key` with its "%1" filled by `part`.
std::string filled(const Lookup& byKey, const char* key, const std::string& part) {
  // A key missing from the table comes back as itself, and since these keys end in "%1" the part
  // still shows in the result.
  std::string s = byKey(key);
  if (const auto at = s.find("%1"); at != std::string::npos) s.replace(at, 2, part);
  return s;
}

// Menu events (flag bit 3).
std::optional<std::string> menuText(const Lookup& byKey, int source, std::uint8_t flag) {
  switch (flag) {
    case 0x88: return byKey("lockDuressMenu");
    case 0x89: return byKey("lockDuressMenuHoldOpen");
    case 0x8A: return byKey("lockDuressMenuHoldOpenOff");
    case 0x98: return byKey("lockDuressMenuTwo");
    case 0x99: return byKey("lockDuressMenuHoldOpenTwo");
    case 0x9A: return byKey("lockDuressMenuHoldOpenOffTwo");
    case 0x09: return byKey("lockMenuHoldOpen");
    case 0x0A: return byKey("lockMenuHoldOpenOff");
    case 0x19: return byKey("lockMenuHoldOpenTwo");
    case 0x1A: return byKey("lockMenuHoldOpenOffTwo");
    case 0x08:
    case 0x18: {
      static const char* const kVerified[] = {"lockCheckKeys", "lockCheckPassword", "lockCheckFingerprint",
                                              "lockCheckCard", nullptr, "lockCheckMultiple"};
      // Source 4 has no verification text, so its null entry gives no text, just as a source
      // outside 0 to 5 does.
      if (source < 0 || source > 5 || !kVerified[source]) return std::nullopt;
      return filled(byKey, flag == 0x08 ? "lockMenuOpened%1" : "lockMenuOpenedTwo%1", byKey(kVerified[source]));
    }
    default: return std::nullopt;
  }
}

// Operations (kind 2).
std::optional<std::string> operationText(const Lookup& byKey, int source, std::uint8_t flag) {
  // Duress is decided before the source, which these texts do not name: 0x81 gives the same text
  // for source 0 and source 4. An unlisted flag with bit 7 set gives no text, even for a known
  // source.
  if (flag & kDuress) {
    switch (flag) {
      case 0x80: return byKey("lockDuress");
      case 0x81: return byKey("lockDuressHoldOpen");
      case 0x82: return byKey("lockDuressHoldOpenOff");
      case 0x90: return byKey("lockDuressTwo");
      case 0x91: return byKey("lockDuressHoldOpenTwo");
      case 0x92: return byKey("lockDuressHoldOpenOffTwo");
      default: return std::nullopt;
    }
  }
  if (source == kLockSourceRemote) return byKey("remoteControl");
  const char* prefix = nullptr;
  const char* otherKey = nullptr;
  switch (source) {
    case kLockSourceKeypad: prefix = "lockUnlockKeys", otherKey = "keyPadEvent"; break;
    case kLockSourceFingerprint: prefix = "lockUnlockFingerprint", otherKey = "fingerprintIdentification"; break;
    case kLockSourceCard: prefix = "lockUnlockCard", otherKey = "Card"; break;
    case kLockSourceMultiple: prefix = "lockUnlockMultiple", otherKey = "multiValidate"; break;
    default: return std::nullopt;
  }
  const char* suffix = nullptr;
  // With source 3, flag 0x10 fills "lockTwoPerson%1" with the "lockUnlockCard" text; an unlisted
  // flag, 0 included, gives the plain "Card" text.
  switch (flag) {
    case 0x01: suffix = "lockHoldOpen%1"; break;
    case 0x02: suffix = "lockHoldOpenOff%1"; break;
    case 0x10: suffix = "lockTwoPerson%1"; break;
    case 0x11: suffix = "lockHoldOpenTwo%1"; break;
    case 0x12: suffix = "lockHoldOpenOffTwo%1"; break;
    default: return byKey(otherKey);
  }
  return filled(byKey, suffix, byKey(prefix));
}

LockEventText eventText(const Lookup& byKey, int kind, int source, std::uint32_t user, std::uint8_t flag, LockRoad road) {
  LockEventText out;
  std::optional<std::string> text;
  // The menu bit is tested before the kind, so a menu event becomes an operation record whatever
  // its kind. Flag 0x48 is read as 0x08 on the live road, but finds no text as a cloud row.
  if (flag & kMenu) {
    // Live menu events carry nothing in bit 6; a cloud row's flag is compared as it stands.
    if (road == LockRoad::Live) flag = liveLockFlag(flag);
    text = menuText(byKey, source, flag);
    if (text) out.record = LockEventText::Record::Operation;
  } else if (kind == kLockKindIllegalOperation) {
    text = byKey("illigalDoorOpenAlarm");
    out.record = LockEventText::Record::Alarm;
  } else if (kind == kLockKindIllegalCard) {
    text = byKey("illigalCard");
    out.record = LockEventText::Record::Alarm;
  } else if (kind == kLockKindOperation) {
    text = operationText(byKey, source, flag);
    if (text) out.record = LockEventText::Record::Operation;
  }
  // A combination without text gives the default result, with no user and no duress mark.
  if (!text) return LockEventText{};
  out.text = std::move(*text);
  // An alarm keeps its user empty and duress false even when bit 7 of its flag is set.
  if (out.isOperation()) {
    out.duress = (flag & kDuress) != 0;
    out.userID = std::to_string(user);
  }
  return out;
}

std::optional<std::string> alarmText(const Lookup& byKey, std::int64_t code) {
  switch (code) {
    case 0: return byKey("Alarmcanceled");
    case 4: return byKey("Anti-intrudingAlarm");
    case 5: return byKey("UnlockAlarm");
    case 6: return byKey("DangerAlarm");
    case 7: return byKey("Fake-lockingAlarm");
    case 0x33: return byKey("illigalDoorOpenAlarm");
    // Both codes give one text, so their events end up in one identity class.
    case 0x85:
    case 0x87: return byKey("Thedoorclosed");
    default: return std::nullopt;
  }
}

// Every text a lock record can carry, by event: the event's text in each table, joined into
// one class per event (a text two events share joins their classes). A text's identity is
// its class's first text.
class RecordTextClasses {
 public:
  // Each language walks the same events in the same order with the count starting at 0, so an
  // event has the same number in every table. That number is what links its translations; a loop
  // whose length depended on the language would join unrelated texts.
  explicit RecordTextClasses(const std::vector<std::string>& languages) {
    const std::string shown = platform::currentLanguage();
    for (const std::string& language : languages) {
      const bool isCurrent = language == shown;
      const std::map<std::string, std::string> table =
          isCurrent ? std::map<std::string, std::string>() : platform::stringTable(language);
      const Lookup byKey = [&](const char* key) -> std::string {
        if (isCurrent) return current(key);
        const auto it = table.find(key);
        // Falls back to the key as the current language's lookup does, so a record that carries a
        // bare key is still recognised.
        return it == table.end() ? std::string(key) : it->second;
      };
      std::size_t event = 0;
      auto add = [&](const std::optional<std::string>& text) {
        if (text && !text->empty()) join(*text, std::string("\x01event ") + std::to_string(event));
        // Counts events without text too, otherwise a text missing in one language would shift all
        // later numbers.
        ++event;
      };
      // A cloud row's flag is taken as it stands: the live roads' texts are among these.
      for (int kind : {0, int(kLockKindOperation), int(kLockKindIllegalOperation), int(kLockKindIllegalCard)})
        for (int source = 0; source <= 6; ++source)
          for (int flag = 0; flag <= 0xFF; ++flag) {
            // The user number is 0 because it never enters the text.
            const LockEventText t = eventText(byKey, kind, source, 0, std::uint8_t(flag), LockRoad::Cloud);
            add(t.none() ? std::nullopt : std::optional<std::string>(t.text));
          }
      for (int code = 0; code <= 0xFF; ++code) add(alarmText(byKey, code));
      for (const char* key : {"LowVoltageAlarm", "lockLowVoltageAlarm"}) add(byKey(key));
    }
  }
  std::string identity(const std::string& text) {
    // Without this check root() would insert an unknown text with an empty parent and return an
    // empty identity for it. For a known text the result is the name of an event node, fit for
    // comparing but not for showing.
    if (!parent_.count(text)) return text;
    return root(text);
  }

 private:
  // Follows parents to the top and shortens the path on the way, so even a lookup writes to the
  // map.
  std::string root(std::string t) {
    while (parent_[t] != t) t = parent_[t] = parent_[parent_[t]];
    return t;
  }
  // Flag 0x88 is event 136 with source 0 and event 392 with source 1. Both have the same text, so
  // the second call hangs the root of 136 under 392 and the classes become one.
  void join(const std::string& text, const std::string& event) {
    for (const std::string& t : {text, event})
      if (!parent_.count(t)) parent_[t] = t;
    const std::string a = root(text), b = root(event);
    if (a != b) parent_[a] = b;
  }
  // Maps each text and event node to its parent; a root is its own parent.
  std::map<std::string, std::string> parent_;
};

}  // namespace

LockEventText lockEventText(int kind, int source, std::uint32_t user, std::uint8_t flag, LockRoad road) {
  return eventText(current, kind, source, user, flag, road);
}

std::optional<std::string> lockAlarmText(std::int64_t code) { return alarmText(current, code); }

std::string lockRecordTextIdentity(const std::string& text) {
  static std::mutex mutex;
  static std::string builtFor;
  static std::optional<RecordTextClasses> classes;
  // Built once per current language (a record list asks for every record).
  const std::string language = platform::currentLanguage();
  // Held through the identity lookup as well, since that changes the map.
  std::lock_guard<std::mutex> lock(mutex);
  if (!classes || builtFor != language) {
    std::vector<std::string> languages = platform::tableLanguages();
    // The current language may have no table in the list; its texts must be indexed all the same.
    if (std::find(languages.begin(), languages.end(), language) == languages.end()) languages.push_back(language);
    classes.emplace(languages);
    builtFor = language;
  }
  return classes->identity(text);
}

std::string defaultLockUserNickname(const std::string& userID) { return filled(current, "lockUserNumber%1", userID); }

}  // namespace lintel::doorlock
