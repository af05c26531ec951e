// "head:value" as the current language writes it: Chinese runs the two together after the
// colon, a language that writes words apart puts a space after it ("Network: demo-home").
#pragma once

#include <QString>

#include "platform/strings.h"

inline QString labelledText(const QString& head, const QString& value) {
  const bool chinese = QString::fromStdString(lintel::platform::currentLanguage()).startsWith(QLatin1String("zh"));
  return head + (chinese ? QStringLiteral(":") : QStringLiteral(": ")) + value;
}
