// The lock text table: the one rule that turns a lock event (kind, source, user, flag byte)
// or an alarm code into the text a lock record carries. Both roads use it: live attribute
// reports decoded by the hub, and rows of the maker's cloud history.
//
// Texts named by a string-table key are looked up when the text is chosen (a key missing
// from the table gives the key itself); the others are fixed Chinese texts that the lock
// family uses on every phone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lintel::doorlock {

// Where the event came from. In a live menu event bit 6 of the flag byte carries nothing and
// is cleared before the flag is compared; a cloud row's flag is compared as it stands.
enum class LockRoad { Live, Cloud };

// Event kinds and sources as the lock reports them.
enum : int {
  kLockKindOperation = 2,
  kLockKindIllegalOperation = 3,
  kLockKindIllegalCard = 5,
};
enum : int {
  kLockSourceKeypad = 0,
  kLockSourcePassword = 1,
  kLockSourceFingerprint = 2,
  kLockSourceCard = 3,
  kLockSourceRemote = 4,
  kLockSourceMultiple = 5,
};

struct LockEventText {
  enum class Record { None, Operation, Alarm };
  Record record = Record::None;
  std::string text;     // empty when record is None
  bool duress = false;  // operation records only: "type" "1"
  std::string userID;   // operation records: the user number as decimal text

  bool isOperation() const { return record == Record::Operation; }
  bool isAlarm() const { return record == Record::Alarm; }
  bool none() const { return record == Record::None; }
};

// The text of one lock event. `flag` is the flag byte as received (0 for a 12-byte live
// report, which has none).
LockEventText lockEventText(int kind, int source, std::uint32_t user, std::uint8_t flag, LockRoad road);

// The text of an alarm code (live alarm reports and cloud alarm rows of cluster 257);
// nothing for a code without text.
std::optional<std::string> lockAlarmText(std::int64_t code);

// The flag byte a live menu event is compared with (bit 6 cleared).
inline std::uint8_t liveLockFlag(std::uint8_t flag) { return static_cast<std::uint8_t>(flag & ~0x40); }

// What a record's text ("operation", "alarmType") says, whatever language it was written in:
// the texts one event has in the tables of every language (and in the current one) share one
// identity; any other text is its own. A record keeps the language it was made in, so a copy
// of it fetched in another language is known by this.
std::string lockRecordTextIdentity(const std::string& text);

// A lock user's default nickname: "<number>号用户".
std::string defaultLockUserNickname(const std::string& userID);

}  // namespace lintel::doorlock
