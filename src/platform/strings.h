// String tables: texts looked up by key. Tables are files in the Apple ".strings" text form
//   /* comment */  "key" = "value";
// under resources/strings/<language>/*.strings; every file of the language is loaded and
// merged. The language is $LINTEL_LANG, default "zh-Hans"; a name without a table of its own
// reads the table of its language ("zh" and "zh_CN.UTF-8" read "zh-Hans", "en_US" reads "en").
// A missing key returns the key.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lintel::platform {

std::string localizedString(const std::string& key);

// The language asked for ("zh-Hans", "en", "zh"; $LINTEL_LANG unless set), whose table, or
// its language's, the texts come from.
std::string currentLanguage();
// The user's preferred languages, first the one the application shows: where a phone reads
// its preferred languages, the desktop gives the string table's language ($LINTEL_LANG, else
// the default table's).
std::vector<std::string> preferredLanguages();
// Switches language and reloads (tests, and the settings of a later screen).
void setLanguage(const std::string& language);

// The languages with a table of their own ("en", "zh-Hans"), sorted.
std::vector<std::string> tableLanguages();
// The whole table that `language` reads (as the current language would), read afresh.
std::map<std::string, std::string> stringTable(const std::string& language);

// Words of the table followed by a value ("Humidity below" and "60%", "Light intensity:" and
// "120"): joined with a space where the words end in a language that spaces its words (after a
// colon too), and as they stand after Chinese or Japanese words ("湿度低于60%") or words that end
// in a space already.
std::string wordsThenValue(const std::string& words, const std::string& value);

// Parses one table; nullopt with `error` (line number and reason) when it is malformed.
std::optional<std::map<std::string, std::string>> parseStringsTable(const std::string& text,
                                                                     std::string* error = nullptr);

}  // namespace lintel::platform
