// The string table's text of a key as a QString (the screens' titles, labels and messages).
// One inline definition for every screen: a unity batch of screens then holds one `text`
// instead of one per file.
#pragma once

#include <QString>

#include "platform/strings.h"

namespace lintel::platform {

inline QString text(const char* key) { return QString::fromStdString(localizedString(key)); }

}  // namespace lintel::platform
