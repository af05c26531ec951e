/*
 * Turns text into a QR picture: the text is encoded as UTF-8 through a libqrencode loaded on first
 * use, then drawQRCode paints the dark modules as one path onto a transparent square. Refused
 * input or a failed encoding ends in a null picture before any painting.
 */
#include "viewer/Call/transportapi/QRCodeGenerator.h"

#include <qrencode.h>

#include <QPainter>
#include <QPainterPath>
#include <memory>

#include "platform/lazy_library.h"

namespace {
// libqrencode loads with the first code drawn, not with the program.
lintel::platform::LazyLibrary& qrencodeLibrary() {
  static lintel::platform::LazyLibrary library("libqrencode.so.4");
  return library;
}
}  // namespace
#define QRENCODE(name) LINTEL_LAZY_CALL(qrencodeLibrary(), name)

QImage QRCodeGenerator::qrImageForString(const QString& text, double imageSize) {
  if (text.isEmpty()) return QImage();
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(imageSize >= 1.0 && imageSize <= 8192.0)) return QImage();
  const QByteArray utf8 = text.toUtf8();
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRENCODE(QRcode_encodeString)(utf8.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1), QRENCODE(QRcode_free));
  if (!code) return QImage();
  const int side = static_cast<int>(static_cast<unsigned>(imageSize));
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return QImage();
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  drawQRCode(code.get(), painter, imageSize);
  painter.end();
  return image;
}

void QRCodeGenerator::drawQRCode(const QRcode* code, QPainter& context, double size) {
  const int width = code->width;
  // Six extra modules leave three on each side: width 21 at size 270 gives modules of 10 pixels,
  // the first at 30.
  const float module = static_cast<float>(size / (width + 6));
  QPainterPath path;
  const unsigned char* data = code->data;
  for (int i = 0; i < width; ++i) {
    for (int j = 0; j < width; ++j, ++data) {
      // Bit 0 is the module's colour; the higher bits tell which part of the symbol it belongs to.
      if (*data & 1) {
        const float x = static_cast<float>(j + 3) * module;
        const float y = static_cast<float>(i + 3) * module;
        path.addRect(QRectF(x, y, module, module));
      }
    }
  }
  path.setFillRule(Qt::WindingFill);
  context.fillPath(path, QColor(0, 0, 0, 255));
}
