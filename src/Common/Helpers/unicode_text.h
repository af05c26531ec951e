// Text conversions shared by the helpers. The helpers whose rules count UTF-16 code units
// (emoji, lengths, first letters) take and return std::u16string, as a QString holds it
// (QString::toStdU16String / fromStdU16String); Qt-free callers convert from UTF-8 here.
#pragma once

#include <string>
#include <string_view>

namespace lintel::helpers {

// Malformed input becomes U+FFFD, never a read past the end.
std::u16string utf16(std::string_view utf8);
std::string utf8(std::u16string_view utf16);

// Mandarin to Latin letters without tone marks ("中国" -> "zhong guo"), ICU's
// "Han-Latin; Latin-ASCII"; other text passes through (Latin letters lose their diacritics).
// Thread-safe.
std::u16string mandarinToLatin(std::u16string_view text);

}  // namespace lintel::helpers
