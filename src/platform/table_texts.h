// Whether a text shown on screen is one of the system's own words: a text of the current
// string table, whole or with its placeholders (%@, %d, %1$@...) filled in. The screen kit
// draws those whole and shortens any other text (a name from the user or a peer, a record
// with a name in it) only in its middle.
#pragma once

#include <optional>
#include <string>

namespace lintel::platform {

bool isTableText(const std::string& text);

// A text composed of the table's words and a value filled in: the table text of `key` with
// `value` in its placeholder (%@, %1$@, %s, %1: the first one), or, where that text has none,
// "words: value" as the language writes it ("Scene timers: Evening", "场景定时:晚上"). The kit
// knows such a text by what this call returns (composedParts): it keeps the words whole and
// shortens the value, a name from the user or a peer, only in its middle. (The screens' call
// is composedText, platform/qt/composed_text.h.)
std::string composedString(const std::string& key, const std::string& value);
// The same with the table text of `valueKey` as the value: two texts of the table, both kept
// whole ("Main sensor: Temperature and humidity").
std::string composedStrings(const std::string& key, const std::string& valueKey);
// A name followed by the table text of `key` set in `frame`'s placeholder ("Hot [Notice]" from
// "Hot", " [%@]" and "alert"): the name first, then the table's words, kept whole.
std::string composedStringAfter(const std::string& value, const std::string& frame, const std::string& key);

// The parts of a text made by composedString or composedStrings: text == before +
// value + after, where before and after are the table's words and value the name (or, with
// valueIsWords, a text of the table too). nullopt for any other text.
// A line that holds two names (a lock and its user) has a second one after the first, with the
// words between them: text == before + value + between + second + after. The kit keeps all its
// words and both ends of each name, and shortens the two in their middles, sharing what must go.
struct ComposedParts {
  std::string before, value, after;
  bool valueIsWords = false;
  std::string between, second;
};
std::optional<ComposedParts> composedParts(const std::string& text);
// A text composed before it reached the screen (a stored record: a notice's "[Hall] The door
// opened"), with the parts its reader found in it: known to the kit from now on as composedString's
// texts are. Returns the text, before + value + between + second + after.
std::string composedStringOfParts(const ComposedParts& parts);

}  // namespace lintel::platform
