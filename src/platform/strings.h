// String tables: texts looked up by key. Tables are files in the Apple ".strings" text form
//   /* comment */  "key" = "value";
// under resources/strings/<language>/*.strings; every file of the language is loaded and
// merged. The language is $LINTEL_LANG, default "zh-Hans". A missing key returns the key.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lintel::platform {

std::string localizedString(const std::string& key);

// The table's language ("zh-Hans", "en").
std::string currentLanguage();
// The user's preferred languages, first the one the application shows: where a phone reads
// its preferred languages, the desktop gives the string table's language ($LINTEL_LANG, else
// the default table's).
std::vector<std::string> preferredLanguages();
// A text composed of the table's words and a value filled in: the table text of `key` with
// `value` in its placeholder (%@, %1$@, %s, %1: the first one), or, where that text has none,
// "words: value" as the language writes it ("Scene timers: Evening", "场景定时:晚上"). The kit
// knows such a text by what this call returns (composedParts, table_texts.h): it keeps the
// words whole and shortens the value, a name from the user or a peer, only in its middle.
std::string composedString(const std::string& key, const std::string& value);
// The same with the table text of `valueKey` as the value: two texts of the table, both kept
// whole ("Main sensor: Temperature and humidity").
std::string composedStrings(const std::string& key, const std::string& valueKey);

// Switches language and reloads (tests, and the settings of a later screen).
void setLanguage(const std::string& language);

// Parses one table; nullopt with `error` (line number and reason) when it is malformed.
std::optional<std::map<std::string, std::string>> parseStringsTable(const std::string& text,
                                                                     std::string* error = nullptr);

}  // namespace lintel::platform
