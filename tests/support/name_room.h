// Cases of names in the room their rows give them: a name's label drawn at the sizes a user
// meets (the narrowest phone, the usual one, maximised), read whole where its label holds it
// and otherwise with both its ends.
#pragma once

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QSize>
#include <array>

#include "platform/ui/controls.h"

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

}  // namespace lintel::testing
