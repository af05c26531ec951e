// The saved gateway accounts: an ordered list of dictionaries {"usernamekey": name,
// "userpasskey": password} (records written by the gateway information report also carry
// "gatewayversion" and "gatewaysnid"), kept in memory by the application delegate and stored
// whole in user defaults under "usernameandpassworduserdefaults" after every change.
//
// The list is read from a file the user may have edited or that an older version wrote: an
// entry that is not a dictionary, or a name or password that is not a string, reads as empty
// and is kept as it stands.
#pragma once

#include <optional>
#include <string>

#include "platform/value.h"

namespace lintel::platform {
class UserDefaults;
}

namespace SavedAccounts {

inline constexpr char kUserDefaultsKey[] = "usernameandpassworduserdefaults";
inline constexpr char kNameKey[] = "usernamekey";
inline constexpr char kPassKey[] = "userpasskey";

struct Account {
  std::string name;
  std::string password;
  bool operator==(const Account&) const = default;
};

// The name and password of entry `index` (empty texts for an entry of another shape);
// nullopt past the end.
std::optional<Account> accountAt(const lintel::platform::Array& list, std::size_t index);

// After a successful login with the remember flag on: a saved record of that name (the
// first one; passwords are not compared) changes places with entry 0 and keeps its stored
// password; an unknown name is inserted at the front. Returns the index the name was found
// at, or -1 when it was inserted.
long rememberLogin(lintel::platform::Array& list, const std::string& name, const std::string& password);

// After a scanned login code: appends {name, password} unless a record holds exactly that
// name and that password. True when it appended.
bool addScannedAccount(lintel::platform::Array& list, const std::string& name, const std::string& password);

// Writes the whole list under kUserDefaultsKey.
void store(const lintel::platform::Array& list, lintel::platform::UserDefaults& defaults);

}  // namespace SavedAccounts
