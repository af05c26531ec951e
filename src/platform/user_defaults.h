// User defaults: typed values under string keys, kept in an XML property list
// (Library/Preferences/lintel.plist under the application home), written whole and atomically
// with mode 0600 whenever a value changes. Thread-safe.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "platform/value.h"

namespace lintel::platform {

class UserDefaults {
 public:
  // The store of the process, at folders' preferencesFile().
  static UserDefaults& standardUserDefaults();

  // A store at `path`; a file that does not parse is moved aside ("<path>.corrupt") and the
  // store starts empty.
  explicit UserDefaults(std::string path);

  // Values registered here answer for keys that were never set; they are not stored.
  void registerDefaults(const Dictionary& defaults);

  Value objectForKey(const std::string& key) const;
  std::string stringForKey(const std::string& key) const;  // "" when absent
  std::int64_t integerForKey(const std::string& key) const;  // 0 when absent
  double doubleForKey(const std::string& key) const;
  bool boolForKey(const std::string& key) const;
  Data dataForKey(const std::string& key) const;
  Array arrayForKey(const std::string& key) const;  // empty when absent or of another type
  Dictionary dictionaryForKey(const std::string& key) const;
  std::optional<Date> dateForKey(const std::string& key) const;

  void setObject(const Value& value, const std::string& key);  // a null value removes the key
  void setInteger(std::int64_t value, const std::string& key) { setObject(Value(static_cast<long long>(value)), key); }
  void setDouble(double value, const std::string& key) { setObject(Value(value), key); }
  void setBool(bool value, const std::string& key) { setObject(Value(value), key); }
  void removeObjectForKey(const std::string& key);
  // Every value set (not the registered ones).
  Dictionary dictionaryRepresentation() const;

  // Writes the store now; false when the file could not be written.
  bool synchronize();

  const std::string& path() const { return path_; }

 private:
  bool writeLocked();

  std::string path_;
  mutable std::mutex mutex_;
  Dictionary values_;
  Dictionary registered_;
};

}  // namespace lintel::platform
