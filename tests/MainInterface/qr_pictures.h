// QR pictures for the scanner tests, drawn with libqrencode: black modules on white, a quiet
// zone of four modules, `scale` pixels a module.
#pragma once

#include <qrencode.h>

#include <QImage>
#include <QString>
#include <string>

namespace lintel::testing {

inline QImage qrPicture(const std::string& bytes, int scale = 6) {
  QRcode* code = QRcode_encodeData(static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.data()),
                                   0, QR_ECLEVEL_M);
  if (!code) return {};
  const int quiet = 4;
  const int side = (code->width + 2 * quiet) * scale;
  QImage image(side, side, QImage::Format_Grayscale8);
  image.fill(255);
  for (int y = 0; y < code->width; ++y)
    for (int x = 0; x < code->width; ++x)
      if (code->data[y * code->width + x] & 1)
        for (int dy = 0; dy < scale; ++dy)
          for (int dx = 0; dx < scale; ++dx) image.setPixel((x + quiet) * scale + dx, (y + quiet) * scale + dy, qRgb(0, 0, 0));
  QRcode_free(code);
  return image;
}

// Saves the picture as a PNG file at `path`; returns the path.
inline QString qrPictureFile(const std::string& bytes, const QString& path) {
  qrPicture(bytes).save(path, "PNG");
  return path;
}

}  // namespace lintel::testing
