/*
 * Cuts a notice's body at its brackets and dashes and hands the pieces to the kit as one composed
 * text.
 */
#include "Common/NoticeText.h"

#include "platform/table_texts.h"

QString noticeText(const QString& body, const QString& lead) {
  constexpr qsizetype kLongestSign = 4;  // a warning sign before the bracket
  const qsizetype open = body.indexOf(u'['), close = body.lastIndexOf(u']');
  if (open < 0 || open > kLongestSign || close <= open + 1) return lead + body;
  lintel::platform::ComposedParts parts;
  parts.before = lead.toStdString();
  parts.value = body.left(close + 1).toStdString();
  parts.after = body.mid(close + 1).toStdString();
  // In "[Door]Ann--opened" close is 5 and dashes 9, so second is "Ann" and after becomes
  // "--opened"; dashes right behind the bracket leave second unset.
  if (const qsizetype dashes = body.lastIndexOf(QStringLiteral("--")); dashes > close + 1) {
    parts.second = body.mid(close + 1, dashes - close - 1).toStdString();
    parts.after = body.mid(dashes).toStdString();
  }
  return QString::fromStdString(lintel::platform::composedStringOfParts(parts));
}
