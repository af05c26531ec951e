// Pixel measures of texts for the screens (the measuring part of the string helpers of
// Common/Helpers/string_helpers.h, which need fonts): the width of a text in a font within a
// height, its height within a width, and the font size at which it fits a box.
// One point of the phone platform is one pixel; sizes are pixel sizes.
#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

namespace NSStringZqLY {

enum class LineBreakMode {
  ByWordWrapping = 0,
  ByCharWrapping = 1,
  ByClipping = 2,
  ByTruncatingHead = 3,
  ByTruncatingTail = 4,
  ByTruncatingMiddle = 5,
};

// The width the text takes, wrapped within the main screen's shorter side and cut at
// `height`; 1 for the empty text and never below 1.
double widthWithFont(const QString& text, const QFont& font, double height);
// The height the text takes within `width` (wrapping modes wrap; the others keep each
// paragraph on one line).
double heightWithFont(const QString& text, const QFont& font, double width, LineBreakMode mode);
// The size, from the box height less 4 (4 for boxes 4 to 8 high, the height below that) down
// to 1, at which the text in the named font fits the box width on one line.
double fontSizeWithSize(const QString& text, QSizeF size, const QString& fontName);

}  // namespace NSStringZqLY
