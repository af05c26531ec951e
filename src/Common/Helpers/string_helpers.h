// Small tests and conversions of texts: emoji detection and an emoji-aware length, a
// per-unit UTF-8 byte count, trimming of blanks, pinyin, integer, float and hexadecimal tests,
// and the checks of a Chinese mobile number and of an e-mail address.
//
// A text is a sequence of UTF-16 code units (std::u16string, as a QString holds it); a
// "sequence" is one user-perceived character as ICU's character break iterator finds it (a
// base character with its combining marks, a surrogate pair, an emoji with its modifiers).
// Every function is pure and thread-safe.
//
// The pixel measures of texts (width and height in a font, fitting a font size) need fonts and
// live with the screens' Qt code.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace NSStringZqLY {

// YES when one sequence is an emoji by the ranges of this helper: a supplementary-plane code
// point from U+1D000 to U+1F77F; a lone basic-plane character in U+2100-27FF, U+2B05-2B07,
// U+2934-2935, U+3297-3299 or one of U+00A9 U+00AE U+2B1B U+2B1C U+2B50 U+2B55 U+3030 U+303D;
// or a sequence whose second unit is the combining keycap U+20E3.
bool stringContainsEmoji(std::u16string_view text);

// Units of the longest leading run of whole sequences whose weight is at most `count`: a
// one-unit sequence below 128 weighs 1, any other sequence 2 ("ab中c", 3 -> 2).
std::int64_t emojiStringLengthWithCharacterCount(std::u16string_view text, std::int64_t count);

// The sum of the UTF-8 byte counts of the units taken one at a time: each half of a surrogate
// pair counts 0, so characters outside the basic plane (most emoji) count 0 bytes. Kept for the
// callers that rely on this count. It is NOT the length of the text's UTF-8 encoding: limits
// on what the gateway stores (names are sent as a byte count and the bytes) must count the real
// encoding, lintel::helpers::utf8(text).size() or QString::toUtf8().size().
std::int64_t lengthOfBytesUsingUTF8StringEncoding(std::u16string_view text);

// Removes U+0020 blanks at the end, then at the start (tabs and line ends stay).
std::u16string stringWithoutSpaceCharactersAtBeginingOrEnding(std::u16string_view text);
// Removes every U+0020 blank.
std::u16string stringWithoutSpaceCharacter(std::u16string_view text);

// Pinyin without tone marks, each word capitalised ("中国" -> "Zhong Guo").
std::u16string pinyinStringForChinese(std::u16string_view text);

// YES when the whole text is one integer (resp. one decimal floating-point number), as a
// scanner reads it: leading and trailing white space and a sign are accepted, nothing else.
bool isPureInt(std::u16string_view text);
bool isPureFloat(std::u16string_view text);

// YES for a non-empty, all-ASCII text of the digits 0-9, a-f and A-F.
bool isValidHex(std::u16string_view text);
// The text's hexadecimal value, -1 when it is not valid hex. More than 16 digits wrap around
// 64 bits (defined behaviour: the value is computed unsigned).
std::int64_t hexValue(std::u16string_view text);
// '1'-'9' -> 1-9, 'A'-'F' and 'a'-'f' -> 10-15, anything else ('0' included) -> 0.
int characterToNumber(char16_t character);

// nullopt for an accepted Chinese mobile number, else the message to show:
// "手机号长度只能是11位" for 10 units or fewer, "请输入正确的*****号码" otherwise.
std::optional<std::u16string> valiMobile(std::u16string_view text);
// YES when the whole text has the form of an e-mail address.
bool isValidateEmail(std::u16string_view text);

// Each byte as lower-case hex without a leading zero ({0x01, 0x0A, 0xFF} -> "1aff").
std::u16string convertToHexadecimalStringWithData(std::span<const std::uint8_t> data);

}  // namespace NSStringZqLY
