/*
 * Fits texts to buttons and labels, and prepares pictures and colours for them. Both fitting
 * functions take a starting size from the widget's height, lower it until the text fits the width,
 * then apply the scale, so the widget needs its size, font and text beforehand. The picture
 * helpers share no state.
 */
#include "app/ViewExtensions.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/qt/pictures.h"
#include "platform/ui/text_style.h"

// Heights of 30, 6 and 3 give 26, 4 and 3; zero gives 1, as a font's pixel size must be positive.
double startingFontSizeForHeight(double h) {
  double s = h > 8 ? h - 4 : h > 4 ? 4 : h;
  return std::max(1.0, s);
}

// Tries whole pixel sizes downwards from the floor of `start` and checks the width only; 1 is
// returned unmeasured when nothing larger fits.
double fittedFontSize(const QFont& font, const QString& text, double start, double width) {
  QFont f = font;
  for (int size = int(std::floor(start)); size > 1; --size) {
    f.setPixelSize(size);
    if (QFontMetricsF(f).horizontalAdvance(text) <= width) return size;
  }
  return 1;
}

void autoFitFontSizeToFitTheButtonWithscale(lintel::platform::Button* button, double scale) {
  double start = startingFontSizeForHeight(button->height());
  double size = fittedFontSize(button->font(), button->currentTitle(), start, button->width());
  QFont f = button->font();
  // Never below the least readable size: a longer title (in English) shrinks or elides there.
  f.setPixelSize(std::max(lintel::platform::kLeastFontSize, int(std::lround(size * scale))));
  button->setFont(f);
}

void keepBarButtonTitleReadable(lintel::platform::Button* button) {
  constexpr int kReadableSize = 14;
  // pixelSize() is -1 for a font set in points, so such a font is also changed to 14 pixels.
  if (button->font().pixelSize() >= kReadableSize) return;
  QFont f = button->font();
  f.setPixelSize(kReadableSize);
  button->setFont(f);
  // The button only ever widens here, to the title's width plus 12.
  button->resize(std::max(button->width(), QFontMetrics(f).horizontalAdvance(button->currentTitle()) + 12),
                 button->height());
}

lintel::platform::Button* barButtonOnPicture(const char* objectName, const char* normal, const char* pressed,
                                             const QString& title, QSize size) {
  using namespace lintel::platform;
  auto* b = new Button;
  b->setObjectName(objectName);
  b->resize(size);
  b->setBackgroundImage(imageNamed(normal, size), StateNormal);
  b->setBackgroundImage(imageNamed(pressed, size), StateHighlighted);
  b->setTitle(title);
  b->setTitleColor(Qt::white);
  b->setFontSize(15);
  b->setTitleAdjustsFontSizeToFitWidth(true);
  b->setContentEdgeInsets({0, 4, 0, 4});
  b->setBorder(0.5, Qt::transparent);
  b->setCornerRadius(5);
  return b;
}

void autoSetFontSizeToFitTheLabelWithScale(QLabel* label, double scale) {
  double start = startingFontSizeForHeight(label->height());
  double size = fittedFontSize(label->font(), label->text(), start, label->width());
  QFont f = label->font();
  f.setPixelSize(std::max(lintel::platform::kLeastFontSize, int(std::lround(size * scale))));
  label->setFont(f);
}

QPixmap imageWithName(const QString& name) {
  if (lintel::platform::hasImageNamed(name + "_os7")) return lintel::platform::imageNamed(name + "_os7");
  return lintel::platform::imageNamed(name);
}

QMargins stretchCaps(const QPixmap& image) {
  QSize s = image.deviceIndependentSize().toSize();
  // Leaves a single middle pixel to stretch: a width of 100 gives 50 left and 49 right. The clamp
  // keeps an empty picture's margins from going negative.
  int left = s.width() / 2, top = s.height() / 2;
  return QMargins(left, top, std::max(0, s.width() - left - 1), std::max(0, s.height() - top - 1));
}

StretchableImage resizedImageWithName(const QString& name) {
  QPixmap p = imageWithName(name);
  return {p, stretchCaps(p)};
}

QPixmap imageWithColor(const QColor& color) {
  QPixmap p(100, 100);
  p.fill(color);
  return lintel::platform::stretchablePicture(p);  // a plain colour takes any shape
}

QColor inkOnPickedColour(const QColor& picked) {
  // Relative luminance as the contrast of texts is reckoned; black and white stand out equally
  // from a colour of about 0.18.
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  const QColor c = picked.toRgb();
  const double l = 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  // Contrast ratios against black and white: mid-grey 128 has l of about 0.216, giving 5.3 against
  // 3.9, so black is chosen. A tie also goes to black.
  const double onBlack = (l + 0.05) / 0.05, onWhite = 1.05 / (l + 0.05);
  return onBlack >= onWhite ? QColor(Qt::black) : QColor(Qt::white);
}

QPixmap scaleToSize(const QPixmap& image, QSize size) {
  // An empty size returns a null picture, since QPainter cannot paint on a pixmap without area.
  // Otherwise the image fills `size` exactly, without keeping its proportions.
  if (size.isEmpty()) return {};
  QPixmap out(size);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawPixmap(QRect(QPoint(0, 0), size), image);
  return out;
}
