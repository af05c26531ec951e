// The string table's text of a key as a QString (the screens' titles, labels and messages).
// One inline definition for every screen: a unity batch of screens then holds one `text`
// instead of one per file.
#pragma once

#include <QString>

#include "platform/strings.h"

namespace lintel::platform {

inline QString text(const char* key) { return QString::fromStdString(localizedString(key)); }

// The table text of `key` composed with a name (see composedString): the kit keeps its words
// whole and shortens the name only in its middle, on two lines where one is too short.
inline QString composedText(const char* key, const QString& name) {
  return QString::fromStdString(composedString(key, name.toStdString()));
}
// The table text of `key` composed with the table text of `valueKey`, both kept whole.
inline QString composedTexts(const char* key, const char* valueKey) {
  return QString::fromStdString(composedStrings(key, valueKey));
}

}  // namespace lintel::platform
