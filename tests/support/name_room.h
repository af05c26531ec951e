// Cases of names in the room their rows give them: a name's label drawn at the sizes a user
// meets (the narrowest phone, the usual one, maximised), read whole where its label holds it
// and otherwise with both its ends.
#pragma once

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QSize>
#include <array>

#include "platform/ui/controls.h"
#include "support/legibility.h"

namespace lintel::testing {

inline constexpr std::array<QSize, 3> kNameRoomSizes{QSize(320, 568), QSize(375, 667), QSize(1280, 1024)};

// `label`'s name drawn whole (at the label's font) where the label is wide enough for it,
// and keeping its first character and its last `tail` characters where it is not.
inline ::testing::AssertionResult nameReadsInItsRoom(const lintel::platform::Label* label, int tail = 2) {
  const QString name = label->text();
  const QString drawn = label->drawnText();
  if (QFontMetrics(label->font()).horizontalAdvance(name) <= label->contentsRect().width()) {
    if (drawn != name) return ::testing::AssertionFailure() << "\"" << drawn.toStdString() << "\" shortened in room for it";
  } else if (!drawn.startsWith(name.left(1)) || !drawn.endsWith(name.right(tail))) {
    return ::testing::AssertionFailure() << "\"" << drawn.toStdString() << "\" lost an end";
  }
  return ::testing::AssertionSuccess();
}

// `label`'s name drawn whole, or shortened keeping both its ends only where its label has no
// free room beside it: up to the next control that shows, a neighbouring button counted up to
// the word or picture it draws, and for a title view on the navigation bar up to the bar's
// controls (legibility::lineRoom, less one gap).
inline ::testing::AssertionResult nameTakesTheRoomBesideIt(const lintel::platform::Label* label, int tail = 2) {
  if (auto r = nameReadsInItsRoom(label, tail); !r) return r;
  const QString name = label->text();
  if (label->drawnText() == name && label->fittedFont().pixelSize() >= label->font().pixelSize())
    return ::testing::AssertionSuccess();
  const legibility::LineRoom room = legibility::lineRoom(label);
  if (room.free > 0)
    return ::testing::AssertionFailure() << "\"" << label->drawnText().toStdString() << "\" shortened while " << room.free
                                         << " points beside it are free (" << room.left << " to its left, " << room.right
                                         << " to its right)";
  return ::testing::AssertionSuccess();
}

// `name`'s text, shortened, ends within one gap a row keeps and one more of its characters of
// what is drawn after it on its right: `neighbour`'s words (a label's text, a button's words or
// picture) or its frame (a switch). Room beyond that is room the name was denied.
inline ::testing::AssertionResult nameEndsByItsNeighbour(const lintel::platform::Label* name, const QWidget* neighbour) {
  const QString drawn = name->drawnText();
  if (!drawn.contains(QChar(0x2026)))
    return ::testing::AssertionFailure() << "\"" << drawn.toStdString() << "\" is not shortened: the case needs a longer name";
  const auto shown = legibility::shownText(name);
  const auto unused = legibility::unusedNameRoom(name->text(), drawn, name->contentsRect().width(), name->wordWrap(),
                                                 [&](int line) { return name->drawnLineFont(line); });
  if (!shown || !unused) return ::testing::AssertionFailure() << "\"" << drawn.toStdString() << "\" cannot be read";
  const QWidget* window = name->window();
  const int nameEnd = name->mapTo(window, QPoint(shown->rect.left() + QFontMetrics(name->drawnLineFont(0)).horizontalAdvance(unused->piece), 0)).x();
  QRect drawnNeighbour = neighbour->rect();
  if (auto* b = qobject_cast<const lintel::platform::Button*>(neighbour); b && !b->drawnContentRect().isEmpty())
    drawnNeighbour = b->drawnContentRect().toAlignedRect();
  else if (const auto words = legibility::shownText(neighbour); words && !qobject_cast<const lintel::platform::Button*>(neighbour))
    drawnNeighbour = words->rect;
  const int neighbourStart = neighbour->mapTo(window, drawnNeighbour.topLeft()).x();
  const int space = neighbourStart - nameEnd;
  if (space >= legibility::kGapToNeighbour + unused->next)
    return ::testing::AssertionFailure() << "\"" << drawn.toStdString() << "\" ends at x " << nameEnd << ", " << space
                                         << " points before " << neighbour->objectName().toStdString() << " (at x "
                                         << neighbourStart << "): one more of its characters takes " << unused->next
                                         << ", the gap " << legibility::kGapToNeighbour;
  return ::testing::AssertionSuccess() << "\"" << drawn.toStdString() << "\" ends " << space << " points before "
                                       << neighbour->objectName().toStdString();
}

}  // namespace lintel::testing
