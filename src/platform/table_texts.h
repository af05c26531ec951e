// Whether a text shown on screen is one of the system's own words: a text of the current
// string table, whole or with its placeholders (%@, %d, %1$@...) filled in. The screen kit
// draws those whole and shortens any other text (a name from the user or a peer, a record
// with a name in it) only in its middle.
#pragma once

#include <optional>
#include <string>

namespace lintel::platform {

bool isTableText(const std::string& text);

// The parts of a text made by composedString or composedStrings (strings.h): text == before +
// value + after, where before and after are the table's words and value the name (or, with
// valueIsWords, a text of the table too). nullopt for any other text.
struct ComposedParts {
  std::string before, value, after;
  bool valueIsWords = false;
};
std::optional<ComposedParts> composedParts(const std::string& text);

}  // namespace lintel::platform
