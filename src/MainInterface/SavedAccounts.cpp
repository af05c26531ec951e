/*
 * Looks up, reorders and extends a list of account records that the caller holds. The edits are
 * made in place and reach user defaults only through store, so a change has to be followed by that
 * call. A login matches records by name alone, a scanned code by name and password.
 */
#include "MainInterface/SavedAccounts.h"

#include <utility>

#include "platform/user_defaults.h"

namespace SavedAccounts {

using lintel::platform::Array;
using lintel::platform::Dictionary;
using lintel::platform::Value;

namespace {

std::string field(const Value& record, const char* key) {
  const Value& v = record[key];
  return v.isString() ? v.string() : std::string();
}

// Only a record whose name is a text can match a name.
bool hasName(const Value& record, const std::string& name) {
  const Value& v = record[kNameKey];
  return v.isString() && v.string() == name;
}

Value makeRecord(const std::string& name, const std::string& password) {
  return Value(Dictionary{{kNameKey, Value(name)}, {kPassKey, Value(password)}});
}

}  // namespace

std::optional<Account> accountAt(const Array& list, std::size_t index) {
  if (index >= list.size()) return std::nullopt;
  return Account{field(list[index], kNameKey), field(list[index], kPassKey)};
}

long rememberLogin(Array& list, const std::string& name, const std::string& password) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!hasName(list[i], name)) continue;
    // This is a swap, not a shift: with [A, B, C], a login as C leaves [C, B, A] and returns 2.
    if (list.size() >= 2) std::swap(list[0], list[i]);
    return static_cast<long>(i);
  }
  list.insert(list.begin(), makeRecord(name, password));
  return -1;
}

bool addScannedAccount(Array& list, const std::string& name, const std::string& password) {
  // A known name with a different password is still appended, so one name can occur more than
  // once.
  for (const Value& record : list)
    if (hasName(record, name) && record[kPassKey].isString() && record[kPassKey].string() == password) return false;
  list.push_back(makeRecord(name, password));
  return true;
}

void store(const Array& list, lintel::platform::UserDefaults& defaults) {
  defaults.setObject(Value(list), kUserDefaultsKey);
}

}  // namespace SavedAccounts
