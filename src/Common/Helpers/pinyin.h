// Pinyin ordering of names that mix Chinese and Latin text, and the first letters of Chinese
// characters.
//
// The first letters come from a built-in table of the CJK Unified Ideographs U+4E00 to U+9FA6
// (pinyin_first_letters.inc, made from ICU by tools/make_first_letter_table.cpp): one
// lower-case letter per character, only the 23 letters that begin a pinyin syllable (no i, u,
// v), and 0 for U+9FA6. Texts are UTF-16 (see unicode_text.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The table's letter for a unit from U+4E00 to U+9FA6; for any other unit its low 8 bits as a
// signed byte (a Latin letter stays itself).
signed char chineseFirstLetter(char16_t unit);

namespace NSStringExtension {

// One upper-cased first letter per unit ("中国" -> "ZG", "Ab" -> "AB"). A unit outside the
// table stands as the character of its low byte (U+0000-00FF) and the table's 0 as U+0000, so
// the result always has as many units as the text.
std::u16string getFirstLettersForChineseString(std::u16string_view text);

// The text's pinyin, lower case, syllables separated by blanks ("张三" -> "zhang san").
std::u16string getPhoneticForChineseString(std::u16string_view text);

// The text transliterated: Mandarin to Latin letters without diacritics, no capitalisation;
// the empty text stays empty.
std::u16string phonetic(std::u16string_view text);

}  // namespace NSStringExtension

namespace NSArrayExtension {

// Latin-initial (all non-Chinese-initial) names first, case-insensitively sorted; then the
// Chinese-initial names grouped by their first character, the groups in pinyin order of that
// character, and within a group by their first-letter strings. Every name comes back once.
// ["张三", "安", "Bob", "apple"] -> ["apple", "Bob", "安", "张三"]. Only the distinct first
// characters go through the transliteration; whole names go through the table.
std::vector<std::u16string> sortArrayByLettersAndPinyin(const std::vector<std::u16string>& list);

}  // namespace NSArrayExtension

// A name with its pinyin.
class ChineseString {
 public:
  const std::u16string& string() const { return string_; }
  void setString(std::u16string value) { string_ = std::move(value); }
  const std::u16string& pinYin() const { return pinYin_; }
  void setPinYin(std::u16string value) { pinYin_ = std::move(value); }

 private:
  std::u16string string_;
  std::u16string pinYin_;
};
