#include "MainInterface/DetailViewControllers/DoorLock/LockRecordText.h"

#include "platform/strings.h"

namespace lintel::doorlock {
namespace {

constexpr std::uint8_t kDuress = 0x80;
constexpr std::uint8_t kMenu = 0x08;

std::string byKey(const char* key) { return platform::localizedString(key); }

// The text of `key` with its "%1" filled by `part`.
std::string filled(const char* key, const std::string& part) {
  std::string s = byKey(key);
  if (const auto at = s.find("%1"); at != std::string::npos) s.replace(at, 2, part);
  return s;
}

// Menu events (flag bit 3).
std::optional<std::string> menuText(int source, std::uint8_t flag) {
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
      if (source < 0 || source > 5 || !kVerified[source]) return std::nullopt;
      return filled(flag == 0x08 ? "lockMenuOpened%1" : "lockMenuOpenedTwo%1", byKey(kVerified[source]));
    }
    default: return std::nullopt;
  }
}

// Operations (kind 2).
std::optional<std::string> operationText(int source, std::uint8_t flag) {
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
  switch (flag) {
    case 0x01: suffix = "lockHoldOpen%1"; break;
    case 0x02: suffix = "lockHoldOpenOff%1"; break;
    case 0x10: suffix = "lockTwoPerson%1"; break;
    case 0x11: suffix = "lockHoldOpenTwo%1"; break;
    case 0x12: suffix = "lockHoldOpenOffTwo%1"; break;
    default: return byKey(otherKey);
  }
  return filled(suffix, byKey(prefix));
}

}  // namespace

LockEventText lockEventText(int kind, int source, std::uint32_t user, std::uint8_t flag, LockRoad road) {
  LockEventText out;
  std::optional<std::string> text;
  if (flag & kMenu) {
    // Live menu events carry nothing in bit 6; a cloud row's flag is compared as it stands.
    if (road == LockRoad::Live) flag = liveLockFlag(flag);
    text = menuText(source, flag);
    if (text) out.record = LockEventText::Record::Operation;
  } else if (kind == kLockKindIllegalOperation) {
    text = byKey("illigalDoorOpenAlarm");
    out.record = LockEventText::Record::Alarm;
  } else if (kind == kLockKindIllegalCard) {
    text = byKey("illigalCard");
    out.record = LockEventText::Record::Alarm;
  } else if (kind == kLockKindOperation) {
    text = operationText(source, flag);
    if (text) out.record = LockEventText::Record::Operation;
  }
  if (!text) return LockEventText{};
  out.text = std::move(*text);
  if (out.isOperation()) {
    out.duress = (flag & kDuress) != 0;
    out.userID = std::to_string(user);
  }
  return out;
}

std::optional<std::string> lockAlarmText(std::int64_t code) {
  switch (code) {
    case 0: return byKey("Alarmcanceled");
    case 4: return byKey("Anti-intrudingAlarm");
    case 5: return byKey("UnlockAlarm");
    case 6: return byKey("DangerAlarm");
    case 7: return byKey("Fake-lockingAlarm");
    case 0x33: return byKey("illigalDoorOpenAlarm");
    case 0x85:
    case 0x87: return byKey("Thedoorclosed");
    default: return std::nullopt;
  }
}

std::string defaultLockUserNickname(const std::string& userID) { return filled("lockUserNumber%1", userID); }

}  // namespace lintel::doorlock
