// The kit's text colours and least text size: dark enough to read on white and on the grouped
// tables' grey (contrast 4.5:1 at least), large enough to read.
#pragma once

#include <QColor>

namespace lintel::platform {

// The tint of titles and links, secondary texts, the grouped tables' headers and footers, and
// destructive actions (white text on it).
inline const QColor kTintTextColor(0x00, 0x66, 0xCC);
inline const QColor kSecondaryTextColor(0x6C, 0x6C, 0x70);
inline const QColor kGroupedTextColor(0x5E, 0x5E, 0x63);
inline const QColor kDestructiveColor(0xD7, 0x00, 0x15);

// The least size a shrinking text (a label or a button title that adjusts its font to its
// width) goes down to; what still does not fit on one line is elided.
inline constexpr int kLeastFontSize = 9;

}  // namespace lintel::platform
