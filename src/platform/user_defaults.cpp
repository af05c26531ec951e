/*
 * Answers typed reads from two maps under one mutex: values_, loaded at construction and written
 * back whole, and registered_, the fallback kept in memory only. The typed getters convert the
 * copy that objectForKey() returns, outside the lock. Changes are written with the lock still
 * held, so they reach the file in the order they were made.
 */
#include "platform/user_defaults.h"

#include "platform/folders.h"
#include "platform/log.h"
#include "platform/plist_file.h"

namespace lintel::platform {

UserDefaults& UserDefaults::standardUserDefaults() {
  static UserDefaults defaults(preferencesFile());
  return defaults;
}

Dictionary UserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  return values_;
}

// When nothing could be loaded the store starts empty without a warning here; only a file with
// some other kind of root is logged.
UserDefaults::UserDefaults(std::string path) : path_(std::move(path)) {
  auto loaded = loadPlistStore(path_);
  if (loaded && loaded->isDictionary()) {
    values_ = loaded->dictionary();
  } else if (loaded) {
    LINTEL_LOGW("defaults", "%s does not hold a dictionary; starting empty", path_.c_str());
  }
}

void UserDefaults::registerDefaults(const Dictionary& defaults) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [k, v] : defaults) registered_[k] = v;
}

Value UserDefaults::objectForKey(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = values_.find(key);
  if (it != values_.end()) return it->second;
  auto r = registered_.find(key);
  return r != registered_.end() ? r->second : Value();
}

std::string UserDefaults::stringForKey(const std::string& key) const {
  Value v = objectForKey(key);
  // The type check keeps a boolean from coming back as "1" or "0"; it gives "" here.
  return v.isString() || v.isInteger() || v.isReal() ? v.toString() : std::string();
}
std::int64_t UserDefaults::integerForKey(const std::string& key) const { return objectForKey(key).toInteger(0); }
double UserDefaults::doubleForKey(const std::string& key) const { return objectForKey(key).toReal(0); }
bool UserDefaults::boolForKey(const std::string& key) const { return objectForKey(key).toBool(false); }
// data() refers into the temporary Value, which lives until the returned copy has been made.
Data UserDefaults::dataForKey(const std::string& key) const { return objectForKey(key).data(); }
Array UserDefaults::arrayForKey(const std::string& key) const { return objectForKey(key).array(); }
Dictionary UserDefaults::dictionaryForKey(const std::string& key) const { return objectForKey(key).dictionary(); }
std::optional<Date> UserDefaults::dateForKey(const std::string& key) const {
  Value v = objectForKey(key);
  if (!v.isDate()) return std::nullopt;
  return v.date();
}

void UserDefaults::setObject(const Value& value, const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A null is never stored, so a key set to null falls back to its registered value.
  if (value.isNull())
    values_.erase(key);
  else
    values_[key] = value;
  writeLocked();
}

void UserDefaults::removeObjectForKey(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Removing an absent key writes nothing.
  if (values_.erase(key)) writeLocked();
}

bool UserDefaults::synchronize() {
  std::lock_guard<std::mutex> lock(mutex_);
  return writeLocked();
}

// The caller must hold mutex_; it is not recursive, so locking it here would deadlock.
bool UserDefaults::writeLocked() { return writePlistFile(path_, Value(values_), 0600); }

}  // namespace lintel::platform
