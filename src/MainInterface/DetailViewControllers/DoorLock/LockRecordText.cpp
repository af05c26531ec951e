#include "MainInterface/DetailViewControllers/DoorLock/LockRecordText.h"

#include "platform/strings.h"

namespace lintel::doorlock {
namespace {

constexpr std::uint8_t kDuress = 0x80;
constexpr std::uint8_t kMenu = 0x08;

std::string byKey(const char* key) { return platform::localizedString(key); }

// Menu events (flag bit 3).
std::optional<std::string> menuText(int source, std::uint8_t flag) {
  switch (flag) {
    case 0x88: return "胁迫报警进入菜单";
    case 0x89: return "胁迫报警启用常开(菜单)";
    case 0x8A: return "胁迫报警取消常开(菜单)";
    case 0x98: return "胁迫报警进入菜单(双人模式)";
    case 0x99: return "胁迫报警启用常开(菜单)(双人)";
    case 0x9A: return "胁迫报警取消常开(菜单)(双人)";
    case 0x09: return "启用常开(菜单)";
    case 0x0A: return "取消常开(菜单)";
    case 0x19: return "启用常开(菜单)(双人)";
    case 0x1A: return "取消常开(菜单)(双人)";
    case 0x08:
    case 0x18: {
      static const char* const kVerified[] = {"按键", "密码验证", "指纹验证", "刷卡验证", nullptr, "多重验证"};
      if (source < 0 || source > 5 || !kVerified[source]) return std::nullopt;
      return std::string(kVerified[source]) + (flag == 0x08 ? "进入菜单" : "进入菜单(双人模式)");
    }
    default: return std::nullopt;
  }
}

// Operations (kind 2).
std::optional<std::string> operationText(int source, std::uint8_t flag) {
  if (flag & kDuress) {
    switch (flag) {
      case 0x80: return "胁迫报警";
      case 0x81: return "胁迫报警启用常开";
      case 0x82: return "胁迫报警取消常开";
      case 0x90: return "胁迫报警(双人模式)";
      case 0x91: return "胁迫报警启用常开(双人模式)";
      case 0x92: return "胁迫报警取消常开(双人模式)";
      default: return std::nullopt;
    }
  }
  if (source == kLockSourceRemote) return byKey("remoteControl");
  const char* prefix = nullptr;
  const char* otherKey = nullptr;
  switch (source) {
    case kLockSourceKeypad: prefix = "按键开锁", otherKey = "keyPadEvent"; break;
    case kLockSourceFingerprint: prefix = "指纹开锁", otherKey = "fingerprintIdentification"; break;
    case kLockSourceCard: prefix = "刷卡开锁", otherKey = "Card"; break;
    case kLockSourceMultiple: prefix = "多重验证开锁", otherKey = "multiValidate"; break;
    default: return std::nullopt;
  }
  const char* suffix = nullptr;
  switch (flag) {
    case 0x01: suffix = "启用常开"; break;
    case 0x02: suffix = "取消常开"; break;
    case 0x10: suffix = "(双人模式)"; break;
    case 0x11: suffix = "启用常开(双人模式)"; break;
    case 0x12: suffix = "取消常开(双人模式)"; break;
    default: return byKey(otherKey);
  }
  return std::string(prefix) + suffix;
}

}  // namespace

LockEventText lockEventText(int kind, int source, std::uint32_t user, std::uint8_t flag, LockRoad road) {
  if (road == LockRoad::Live) flag = liveLockFlag(flag);
  LockEventText out;
  std::optional<std::string> text;
  if (flag & kMenu) {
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

std::string defaultLockUserNickname(const std::string& userID) { return userID + "号用户"; }

}  // namespace lintel::doorlock
