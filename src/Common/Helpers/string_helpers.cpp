/*
 * Tests and converts UTF-16 texts without changing its arguments; what it keeps between calls is a
 * break iterator for each thread and regular expressions compiled on first use. The emoji
 * functions walk the text through one shared visitor and end the walk from their callback once the
 * answer is known. The number tests are small scanners: a skip helper takes an index and returns
 * the next one, and a text passes when the last index is its end. The mobile and e-mail checks
 * share one whole-text match, for which a pattern that did not compile matches nothing.
 */
#include "Common/Helpers/string_helpers.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <memory>

#include "Common/Helpers/unicode_text.h"
#include "platform/log.h"

namespace NSStringZqLY {

namespace {

// The result borrows the characters of `text` instead of copying them, so it must not outlive
// them. The `false` tells ICU that no terminating zero follows.
icu::UnicodeString alias(std::u16string_view text) {
  if (text.empty()) return icu::UnicodeString();
  return icu::UnicodeString(false, text.data(), static_cast<int32_t>(text.size()));
}

// Calls `visit(start, length)` for each sequence in order until it returns false.
template <typename Visit>
void forEachSequence(std::u16string_view text, Visit visit) {
  if (text.empty()) return;
  // A break iterator holds its text and position, so each thread has its own, and `visit` must not
  // call forEachSequence again on that thread. Opening is costly and done once; after a failure
  // the next call tries again.
  thread_local std::unique_ptr<icu::BreakIterator> characters;
  if (!characters) {
    UErrorCode status = U_ZERO_ERROR;
    characters.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) characters.reset();
  }
  if (!characters) {
    // Without ICU's break data every unit (a surrogate pair kept whole) is a sequence.
    for (size_t i = 0; i < text.size();) {
      // A lead surrogate without a trail after it, or at the very end, counts as one unit, so `i`
      // never passes the end.
      size_t n = (i + 1 < text.size() && U16_IS_LEAD(text[i]) && U16_IS_TRAIL(text[i + 1])) ? 2 : 1;
      if (!visit(i, n)) return;
      i += n;
    }
    return;
  }
  icu::UnicodeString value = alias(text);
  characters->setText(value);
  int32_t start = characters->first();
  for (int32_t end = characters->next(); end != icu::BreakIterator::DONE;
       start = end, end = characters->next()) {
    // Leaves the loop but not the function: the iterator must still let go of `value` below.
    if (!visit(static_cast<size_t>(start), static_cast<size_t>(end - start))) break;
  }
  static const icu::UnicodeString kNothing;
  characters->setText(kNothing);  // the iterator refers to its text: drop `value` before it goes
}

// Judges a sequence by its first two units. `s` must not be empty.
bool isEmojiSequence(std::u16string_view s) {
  char16_t h = s[0];
  if (h >= 0xD800 && h <= 0xDBFF) {
    if (s.size() < 2) return false;
    char16_t l = s[1];
    if (l < 0xDC00 || l > 0xDFFF) return false;
    // Joins the pair: D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600, which is inside
    // the range below.
    char32_t code = 0x10000 + (char32_t(h) - 0xD800) * 0x400 + (char32_t(l) - 0xDC00);
    return code >= 0x1D000 && code <= 0x1F77F;
  }
  if (h >= 0xDC00 && h <= 0xDFFF) return false;
  if (s.size() == 1) {
    return (h >= 0x2100 && h <= 0x27FF) || (h >= 0x2B05 && h <= 0x2B07) ||
           (h >= 0x2934 && h <= 0x2935) || (h >= 0x3297 && h <= 0x3299) || h == 0x00A9 ||
           h == 0x00AE || h == 0x2B1B || h == 0x2B1C || h == 0x2B50 || h == 0x2B55 ||
           h == 0x3030 || h == 0x303D;
  }
  return s[1] == 0x20E3;
}

// The white space a scanner skips: categories Zs, Zl, Zp, tab, U+000A-000D and U+0085.
bool isScannerSpace(char16_t c) {
  if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
  int8_t type = u_charType(c);
  return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

size_t skipSpace(std::u16string_view text, size_t i) {
  while (i < text.size() && isScannerSpace(text[i])) ++i;
  return i;
}

size_t skipDigits(std::u16string_view text, size_t i) {
  while (i < text.size() && isDigit(text[i])) ++i;
  return i;
}

bool wholeTextMatches(const icu::RegexPattern* pattern, std::u16string_view text) {
  if (!pattern) return false;
  icu::UnicodeString value = alias(text);
  UErrorCode status = U_ZERO_ERROR;
  // The matcher reads `value` in place, so `value` is declared first and destroyed after it.
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(value, status));
  if (U_FAILURE(status)) return false;
  bool whole = matcher->matches(status);
  // Matching can fail as well as compiling, for instance when backtracking exhausts ICU's stack;
  // that counts as no match.
  return U_SUCCESS(status) && whole;
}

// The caller owns the pattern; the callers here keep theirs in statics for the life of the
// process. A null result is accepted by wholeTextMatches.
const icu::RegexPattern* compile(const char16_t* source) {
  UParseError where;
  UErrorCode status = U_ZERO_ERROR;
  icu::RegexPattern* pattern = icu::RegexPattern::compile(icu::UnicodeString(source), 0, where, status);
  if (U_FAILURE(status)) {
    LINTEL_LOGE("strings", "bad pattern (%s)", u_errorName(status));
    delete pattern;
    return nullptr;
  }
  return pattern;
}

}  // namespace

bool stringContainsEmoji(std::u16string_view text) {
  bool found = false;
  forEachSequence(text, [&](size_t start, size_t length) {
    // Holds the answer for the latest sequence. The walk ends at the first hit, so a later
    // sequence cannot overwrite it.
    found = isEmojiSequence(text.substr(start, length));
    return !found;
  });
  return found;
}

std::int64_t emojiStringLengthWithCharacterCount(std::u16string_view text, std::int64_t count) {
  std::int64_t total = 0;
  std::int64_t units = 0;
  forEachSequence(text, [&](size_t start, size_t length) {
    // "ab中c" with a count of 4 weighs 1, 2, 4 and then 5: the walk ends at "c" and 3 units are
    // returned. A count of 0 or less ends it at the first sequence, with 0.
    total += (length == 1 && text[start] < 128) ? 1 : 2;
    if (count < total) return false;  // the run has ended; later sequences weigh no less
    units += static_cast<std::int64_t>(length);
    return true;
  });
  return units;
}

std::int64_t lengthOfBytesUsingUTF8StringEncoding(std::u16string_view text) {
  std::int64_t bytes = 0;
  for (char16_t unit : text) {
    if (unit < 0x80) bytes += 1;
    else if (unit < 0x800) bytes += 2;
    else if (unit < 0xD800 || unit > 0xDFFF) bytes += 3;
  }
  return bytes;
}

// Trims the view and copies once at the end. A text of blanks alone is emptied by the first loop.
std::u16string stringWithoutSpaceCharactersAtBeginingOrEnding(std::u16string_view text) {
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  return std::u16string(text);
}

std::u16string stringWithoutSpaceCharacter(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c != u' ') out.push_back(c);
  }
  return out;
}

std::u16string pinyinStringForChinese(std::u16string_view text) {
  std::u16string latin = lintel::helpers::mandarinToLatin(text);
  icu::UnicodeString value(latin.data(), static_cast<int32_t>(latin.size()));
  // The null iterator selects ICU's own word breaks, and the root locale keeps the capitals
  // independent of the user's language. Without a transliterator the text arrives unchanged and is
  // still title-cased.
  value.toTitle(nullptr, icu::Locale::getRoot());
  return std::u16string(value.getBuffer(), static_cast<size_t>(value.length()));
}

bool isPureInt(std::u16string_view text) {
  size_t i = skipSpace(text, 0);
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
  size_t digits = skipDigits(text, i);
  // No digit was read, as in "", " " or "+". The number of digits has no upper limit, since no
  // value is computed.
  if (digits == i) return false;
  return skipSpace(text, digits) == text.size();
}

bool isPureFloat(std::u16string_view text) {
  size_t i = skipSpace(text, 0);
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
  size_t end = skipDigits(text, i);
  size_t mantissaDigits = end - i;
  if (end < text.size() && text[end] == u'.') {
    size_t fraction = skipDigits(text, end + 1);
    // `end` is still at the point. In "1.25" it is 1 and `fraction` is 4, so two digits join the
    // one before the point. "5." and ".5" therefore pass, and "." fails below.
    mantissaDigits += fraction - end - 1;
    end = fraction;
  }
  if (mantissaDigits == 0) return false;
  if (end < text.size() && (text[end] == u'e' || text[end] == u'E')) {
    size_t e = end + 1;
    if (e < text.size() && (text[e] == u'+' || text[e] == u'-')) ++e;
    size_t exponent = skipDigits(text, e);
    // In "1e+" `end` stays behind the 1, so the last test finds the "e" unread and returns false.
    if (exponent > e) end = exponent;  // else the 'e' is not part of the number
  }
  return skipSpace(text, end) == text.size();
}

bool isValidHex(std::u16string_view text) {
  if (text.empty()) return false;
  for (char16_t c : text) {
    if (c >= 0x80) return false;  // the unit count would differ from the UTF-8 byte count
    char16_t lower = (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
    if (!isDigit(lower) && !(lower >= u'a' && lower <= u'f')) return false;
  }
  return true;
}

std::int64_t hexValue(std::u16string_view text) {
  if (!isValidHex(text)) return -1;
  std::uint64_t value = 0;
  // "1aF" runs through 1, 26 and 431. The validity test must come first, because characterToNumber
  // gives 0 for a foreign character.
  for (char16_t c : text) value = value * 16 + static_cast<std::uint64_t>(characterToNumber(c));
  return static_cast<std::int64_t>(value);
}

int characterToNumber(char16_t c) {
  if (c >= u'1' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return 0;
}

std::optional<std::u16string> valiMobile(std::u16string_view text) {
  if (text.size() <= 10) return std::u16string(u"手机号长度只能是11位");
  // The carriers' number ranges, kept as written (the comma inside the classes included).
  static const icu::RegexPattern* const kPatterns[] = {
      compile(u"^((13[4-9])|(147)|(15[0-2,7-9])|(178)|(18[2-4,7-8]))\\d{8}|(1705)\\d{7}$"),
      compile(u"^((13[0-2])|(145)|(15[5-6])|(176)|(18[5,6]))\\d{8}|(1709)\\d{7}$"),
      compile(u"^((133)|(153)|(177)|(18[0,1,9]))\\d{8}$"),
  };
  // In the first two patterns `^` belongs to the first alternative and `$` to the last; the
  // whole-text match is what holds both ends for each. Every alternative takes exactly 11 units,
  // so longer texts are refused here.
  for (const icu::RegexPattern* pattern : kPatterns) {
    if (wholeTextMatches(pattern, text)) return std::nullopt;
  }
  return std::u16string(u"请输入正确的*****号码");
}

bool isValidateEmail(std::u16string_view text) {
  // Needs no anchors, since wholeTextMatches demands the whole text. The part after the last point
  // has two to four letters.
  static const icu::RegexPattern* const kPattern =
      compile(u"[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}");
  return wholeTextMatches(kPattern, text);
}

std::u16string convertToHexadecimalStringWithData(std::span<const std::uint8_t> data) {
  static const char16_t kDigits[] = u"0123456789abcdef";
  std::u16string out;
  out.reserve(data.size() * 2);
  for (std::uint8_t byte : data) {
    // A byte below 16 gives a single digit, so the reserved size is an upper bound.
    if (byte >= 16) out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 15]);
  }
  return out;
}

}  // namespace NSStringZqLY
