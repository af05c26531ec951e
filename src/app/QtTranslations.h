// Qt's own texts in the application's language: the words of the dialogs and menus that Qt
// draws (a file chooser's labels and buttons, a text field's right-click menu) come from Qt's
// translations (Debian's qt6-translations-l10n, in Qt's translations folder).
#pragma once

#include <string>

#include "platform/strings.h"

// Installs Qt's translation of `language` (a string table's language name: "zh-Hans", "en"),
// in place of one installed before. False when a language other than English has none to be
// found (Qt's texts then stay English; the log says so).
bool loadQtTranslations(const std::string& language = lintel::platform::currentLanguage());
