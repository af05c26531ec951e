// Texts composed of the string table's words and a name, for the screens' titles and labels:
// the kit keeps the words whole and shortens the name only in its middle, on two lines (the
// words over the name) where one is too short (see composedString, platform/table_texts.h).
#pragma once

#include <QString>

#include "platform/table_texts.h"

namespace lintel::platform {

// The table text of `key` composed with a name from the user or a peer.
inline QString composedText(const char* key, const QString& name) {
  return QString::fromStdString(composedString(key, name.toStdString()));
}
// A name followed by the table text of `key` in `frame` ("Hot [Notice]" from "Hot", " [%@]"
// and "alert").
inline QString composedTextAfter(const QString& name, const char* frame, const char* key) {
  return QString::fromStdString(composedStringAfter(name.toStdString(), frame, key));
}
// The table text of `key` composed with the table text of `valueKey`, both kept whole.
inline QString composedTexts(const char* key, const char* valueKey) {
  return QString::fromStdString(composedStrings(key, valueKey));
}

}  // namespace lintel::platform
