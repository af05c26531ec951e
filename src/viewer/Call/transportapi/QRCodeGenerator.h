// Any text as a QR picture (libqrencode, 8-bit mode, level L, smallest version): black modules
// on a transparent square with a quiet zone of three modules.
#pragma once

#include <QImage>
#include <QString>

class QPainter;
#include <qrencode.h>

class QRCodeGenerator {
 public:
  // A picture of size by size pixels, or a null picture when the text is empty, cannot be
  // encoded, or the size is below 1 or above 8192 pixels.
  static QImage qrImageForString(const QString& text, double imageSize);
  // Paints the symbol's dark modules, module side size / (width + 6), from the top left.
  static void drawQRCode(const QRcode* code, QPainter& context, double size);
};
