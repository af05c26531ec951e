// How a text of several words wraps: the narrowest width at which its lines still fit a height,
// each word whole (to make room beside it); the lines it takes; and the width at which no line
// holds one character alone.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <algorithm>

namespace lintel::platform {

// The least width, from `from` up to `to`, at which `text` wrapped at its spaces in `font` fits
// `height` with every word whole; `to` where no narrower one does (or `to` itself does not).
inline int narrowestWrapWidth(const QString& text, const QFont& font, int height, int from, int to) {
  const QFontMetrics fm(font);
  int longestWord = 0;
  for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    longestWord = std::max(longestWord, fm.horizontalAdvance(word) + 1);
  auto fits = [&](int w) {
    const QRect r = fm.boundingRect(QRect(0, 0, w, 1 << 20), Qt::TextWordWrap, text);
    return r.width() <= w && r.height() <= height;
  };
  int lo = std::max(from, longestWord), hi = to;
  if (lo >= hi || !fits(hi)) return to;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (fits(mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  return hi;
}

// The lines `text` takes wrapped at `width` in `font`, as a label draws it (each line with the
// spaces it ends in).
inline QStringList wrappedLines(const QString& text, const QFont& font, int width) {
  QStringList lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(std::max(1, width));
      lines << paragraph.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
  }
  return lines;
}

// Whether a line of `lines` holds one character alone that the wrap broke off its word (a
// Chinese line broken between characters leaves "警" under "允许低电量报").
inline bool hasLoneCharacter(const QStringList& lines) {
  for (int i = 0; i < lines.size(); ++i) {
    const QString shown = lines[i].trimmed();
    if (shown.size() != 1 || !shown.front().isLetterOrNumber()) continue;
    const bool joinsBefore = i > 0 && !lines[i - 1].isEmpty() && !lines[i - 1].back().isSpace();
    const bool joinsAfter = i + 1 < lines.size() && !lines[i].back().isSpace();
    if (joinsBefore || joinsAfter) return true;
  }
  return false;
}

// The width to wrap `text` at within `width`: `width` itself, or, where a line there would hold
// a character alone, the widest narrower one at which the text takes as many lines with none
// alone (lines of even length). `width` where no such width exists.
inline int wrapWidthWithoutLoneCharacter(const QString& text, const QFont& font, int width) {
  const QStringList lines = wrappedLines(text, font, width);
  if (!hasLoneCharacter(lines)) return width;
  const QFontMetrics fm(font);
  for (int w = width - 1; w > 0; --w) {
    const QStringList narrower = wrappedLines(text, font, w);
    if (narrower.size() > lines.size()) break;
    if (!hasLoneCharacter(narrower)) {
      bool inside = true;  // no unbreakable word runs past the narrower width
      for (const QString& line : narrower) inside = inside && fm.horizontalAdvance(line.trimmed()) <= w;
      if (inside) return w;
    }
  }
  return width;
}

}  // namespace lintel::platform
