// Reading QR codes from pictures with zbar: camera frames and picture files alike.
//
// The code's bytes are taken as they are stored (zbar's binary mode, no guess of a legacy
// character set) and must be valid UTF-8; a code whose bytes are not gives no text.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

namespace QRCodeReader {

// The text of the first QR code found in an 8-bit grey picture of `width` x `height` with
// rows `stride` bytes apart; nullopt when there is none (or its bytes are not UTF-8).
std::optional<std::string> decodeGrey(const std::uint8_t* pixels, int width, int height, int stride);
// The same for any picture (converted to grey first).
std::optional<std::string> decodeImage(const QImage& image);
// The same for a picture file; nullopt also when the file cannot be read as a picture.
std::optional<std::string> decodeFile(const QString& path);

}  // namespace QRCodeReader
