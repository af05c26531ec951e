// Part of the legibility check (legibility.h): a text read against the bounds it is drawn in.
//   - A text whose glyphs run past its window's left or right edge is cut there, also where the
//     picture checked is a part of the window (a panel grabbed alone) that does not show the cut.
//   - A notice drawn in one line ("[<name>] <words>", "[<name>]<user>-- <words>", as the kit
//     composes it) is read as a composed text: its words whole and both ends of each name, so
//     that two devices whose names differ at their end read apart wherever the notice is drawn
//     (the list of notices, the status-bar tip).
// (A word wider than a wrapping label runs past the label's frame: legibility.h measures a
// wrapped text as the kit draws it, each word that does not fit shortened or shrunk.)
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lintel::testing::legibility {

// What is wrong where the glyphs of `w`'s text (`glyphs`, w's coordinates) run more than a point
// past its window's left or right edge; empty when they do not, or lie wholly outside it (a page
// moved off, not drawn now).
inline std::string pastTheWindow(const QWidget* w, QRect glyphs) {
  const QWidget* window = w->window();
  if (!window || window == w || glyphs.isEmpty()) return {};
  const QRect drawn(w->mapTo(window, glyphs.topLeft()), glyphs.size());
  const QRect edges = window->rect();
  if ((drawn & edges).isEmpty()) return {};
  const int left = edges.left() - drawn.left(), right = drawn.right() - edges.right();
  if (left <= 1 && right <= 1) return {};
  std::string where = left > 1 && right > 1 ? "both edges" : left > 1 ? "left edge" : "right edge";
  return "text is drawn past the window's " + where + " (" + std::to_string(std::max(left, 0)) + " to the left, " +
         std::to_string(std::max(right, 0)) + " to the right, the window " + std::to_string(edges.width()) + " wide)";
}

// A notice's pieces as the kit draws it, each with whether it is the tables' words (the brackets
// and the separator count as words): empty when `whole` is no notice whose words are a text of
// the tables (`isWords`). The name runs from the first "[" (after a warning sign at most) to the
// last "]", the user from there to the last "--"; an alarm's warning sign may follow the words.
inline std::vector<std::pair<QString, bool>> noticePieces(const QString& whole,
                                                          const std::function<bool(const QString&)>& isWords) {
  constexpr qsizetype kLongestSign = 4;
  const qsizetype open = whole.indexOf(u'['), close = whole.lastIndexOf(u']');
  if (open < 0 || open > kLongestSign || close <= open + 1) return {};
  const QString rest = whole.mid(close + 1);
  const qsizetype dashes = rest.lastIndexOf(QStringLiteral("--"));
  const QString user = dashes > 0 ? rest.left(dashes) : QString();
  const QString words = dashes > 0 ? rest.mid(dashes + 2) : rest;
  QString core = words.trimmed();
  while (!core.isEmpty() && (core.back() == QChar(0xFE0F) || core.back() == QChar(0x26A0))) core.chop(1);
  if (core.trimmed().isEmpty() || !isWords(core.trimmed())) return {};
  std::vector<std::pair<QString, bool>> pieces{{whole.left(open + 1), true}, {whole.mid(open + 1, close - open - 1), false},
                                               {QStringLiteral("]"), true}};
  if (!user.trimmed().isEmpty()) pieces.insert(pieces.end(), {{user, false}, {QStringLiteral("--"), true}});
  pieces.emplace_back(words, true);
  return pieces;
}

}  // namespace lintel::testing::legibility
