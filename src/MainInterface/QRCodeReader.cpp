/*
 * Turns a picture into the text of a QR code with zbar. The entry points form a chain: a file is
 * read into an image, the image is converted to 8-bit grey, and the grey pixels are scanned.
 * Failure at a stage gives nullopt, and the bytes found must pass a UTF-8 check. A scan creates
 * and destroys its own scanner and image.
 */
#include "MainInterface/QRCodeReader.h"

#include <zbar.h>

#include <QImageReader>
#include <vector>

#include "platform/lazy_library.h"
#include "platform/log.h"

namespace QRCodeReader {

namespace {

constexpr char kTag[] = "qrcode";

// zbar (with the camera and picture libraries it pulls in) loads at the first code read.
lintel::platform::LazyLibrary& zbarLibrary() {
  static lintel::platform::LazyLibrary library("libzbar.so.0");
  return library;
}
#define ZBAR(name) LINTEL_LAZY_CALL(zbarLibrary(), name)

// The lead byte sets n, the number of continuation bytes to come, and the first bits of cp, which
// gathers the code point.
bool isUtf8(const std::string& s) {
  std::size_t i = 0;
  const auto* b = reinterpret_cast<const unsigned char*>(s.data());
  while (i < s.size()) {
    const unsigned c = b[i];
    std::size_t n;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // Here i is below the size, so the subtraction cannot wrap. With n = 2 and only 2 bytes left,
    // lead byte included, the sequence is cut short.
    if (s.size() - i <= n) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      if ((b[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // For example, C0 80 gives cp = 0, below kMin[1] = 0x80, so this two-byte form of zero is
    // refused.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

}  // namespace

std::optional<std::string> decodeGrey(const std::uint8_t* pixels, int width, int height, int stride) {
  using namespace zbar;
  if (!pixels || width <= 0 || height <= 0 || stride < width) return std::nullopt;
  // zbar wants packed rows of its own.
  std::vector<std::uint8_t> packed(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    std::copy_n(pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride), width,
                packed.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width));

  zbar_image_scanner_t* scanner = ZBAR(zbar_image_scanner_create)();
  // ZBAR_NONE addresses every symbology, so this must come before QR is switched on again.
  ZBAR(zbar_image_scanner_set_config)(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  ZBAR(zbar_image_scanner_set_config)(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
  ZBAR(zbar_image_scanner_set_config)(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
  zbar_image_t* image = ZBAR(zbar_image_create)();
  ZBAR(zbar_image_set_format)(image, zbar_fourcc('Y', '8', '0', '0'));
  ZBAR(zbar_image_set_size)(image, static_cast<unsigned>(width), static_cast<unsigned>(height));
  // With a null cleanup handler zbar does not free the pixels: packed keeps them and must outlive
  // the image.
  ZBAR(zbar_image_set_data)(image, packed.data(), packed.size(), nullptr);

  std::optional<std::string> text;
  if (ZBAR(zbar_scan_image)(scanner, image) > 0) {
    for (const zbar_symbol_t* sym = ZBAR(zbar_image_first_symbol)(image); sym; sym = ZBAR(zbar_symbol_next)(sym)) {
      if (ZBAR(zbar_symbol_get_type)(sym) != ZBAR_QRCODE) continue;
      std::string bytes(ZBAR(zbar_symbol_get_data)(sym), ZBAR(zbar_symbol_get_data_length)(sym));
      if (isUtf8(bytes)) {
        text = std::move(bytes);
      } else {
        LINTEL_LOGW(kTag, "QR code of %zu bytes that are not UTF-8 ignored", bytes.size());
      }
      // Only the first QR symbol counts, even when its bytes were refused.
      break;
    }
  }
  ZBAR(zbar_image_destroy)(image);
  ZBAR(zbar_image_scanner_destroy)(scanner);
  return text;
}

std::optional<std::string> decodeImage(const QImage& image) {
  if (image.isNull()) return std::nullopt;
  QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  // The stride is passed on because QImage pads its rows to 4 bytes: a row 5 pixels wide takes 8.
  return decodeGrey(grey.constBits(), grey.width(), grey.height(), static_cast<int>(grey.bytesPerLine()));
}

std::optional<std::string> decodeFile(const QString& path) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull()) {
    LINTEL_LOGW(kTag, "picture %s not read: %s", path.toUtf8().constData(), reader.errorString().toUtf8().constData());
    return std::nullopt;
  }
  return decodeImage(image);
}

}  // namespace QRCodeReader
