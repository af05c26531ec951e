/*
 * Gives Chinese text its first letters and its Latin reading, and sorts name lists with both.
 * First letters come from a table compiled into the program, indexed by UTF-16 unit; readings come
 * from mandarinToLatin. The sort places names that do not begin with a table character first, then
 * the Chinese ones grouped by first character, with the letters ordering names inside a group and
 * the readings ordering the groups.
 */
#include "Common/Helpers/pinyin.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <map>

#include "Common/Helpers/unicode_text.h"

namespace {

constexpr char16_t kTableFirst = 0x4E00;
constexpr char16_t kTableLast = 0x9FA6;

constexpr char kFirstLetters[] =
#include "Common/Helpers/pinyin_first_letters.inc"
    ;
// The table holds one letter for each unit from 0x4E00 to 0x9FA5, 20902 in all, and the string's
// terminator takes the place of kTableLast. Looking that unit up therefore gives 0 and stays
// inside the array.
static_assert(sizeof kFirstLetters == kTableLast - kTableFirst + 1);
// Spot checks at the start, inside and at the end, which stop the build if the included letters
// are shifted.
static_assert(kFirstLetters[0] == 'y' && kFirstLetters[0x4E2D - kTableFirst] == 'z' &&
              kFirstLetters[kTableLast - kTableFirst] == 0);

bool isChineseInitial(const std::u16string& text) {
  return !text.empty() && text[0] >= kTableFirst && text[0] <= kTableLast;
}

}  // namespace

signed char chineseFirstLetter(char16_t unit) {
  if (unit >= kTableFirst && unit <= kTableLast) {
    return static_cast<signed char>(kFirstLetters[unit - kTableFirst]);
  }
  // Outside the table just the low byte survives: 'A' stays 'A', but U+3042 becomes 0x42, 'B'.
  // Bytes from 0x80 up are negative in the result.
  return static_cast<signed char>(static_cast<std::uint8_t>(unit & 0xFF));
}

namespace NSStringExtension {

std::u16string getFirstLettersForChineseString(std::u16string_view text) {
  std::u16string letters;
  letters.reserve(text.size());
  for (char16_t unit : text) {
    // Back to unsigned first, since a negative value would reach u_toupper as an invalid code
    // point.
    auto byte = static_cast<std::uint8_t>(chineseFirstLetter(unit));
    letters.push_back(static_cast<char16_t>(u_toupper(byte)));  // simple mapping: one unit each
  }
  return letters;
}

std::u16string getPhoneticForChineseString(std::u16string_view text) {
  std::u16string latin = lintel::helpers::mandarinToLatin(text);
  icu::UnicodeString value(latin.data(), static_cast<int32_t>(latin.size()));
  // The root locale keeps the result independent of the user's language; Turkish rules, for
  // example, would lower "I" to a dotless i and change the sort order.
  value.toLower(icu::Locale::getRoot());
  // Copied with its length, as the buffer need not be terminated.
  return std::u16string(value.getBuffer(), static_cast<size_t>(value.length()));
}

std::u16string phonetic(std::u16string_view text) {
  if (text.empty()) return std::u16string();
  return lintel::helpers::mandarinToLatin(text);
}

}  // namespace NSStringExtension

namespace NSArrayExtension {

// Bob, 张三, 李四 comes back as Bob, 李四, 张三. Duplicates are kept, so the result has as many names as
// the list.
std::vector<std::u16string> sortArrayByLettersAndPinyin(const std::vector<std::u16string>& list) {
  // Empty names cannot be placed by a first character: they go with the Latin names.
  std::vector<std::u16string> others;
  std::vector<std::u16string> chinese;
  for (const std::u16string& name : list) (isChineseInitial(name) ? chinese : others).push_back(name);

  std::stable_sort(others.begin(), others.end(), [](const std::u16string& a, const std::u16string& b) {
    // These strings borrow the names' memory instead of copying it; false says that the text is
    // not promised to be terminated. They must not outlive the comparison.
    icu::UnicodeString ua(false, a.data(), static_cast<int32_t>(a.size()));
    icu::UnicodeString ub(false, b.data(), static_cast<int32_t>(b.size()));
    // Ignores case, so "bob" and "Bob" are equal and the stable sort leaves them in their input
    // order.
    return ua.caseCompare(ub, U_FOLD_CASE_DEFAULT) < 0;
  });

  // The Chinese names by their first-letter strings, then gathered under their first character.
  std::vector<std::pair<std::u16string, const std::u16string*>> keyed;
  keyed.reserve(chinese.size());
  for (const std::u16string& name : chinese) {
    // Keeps a pointer into chinese, which must not be changed from here until the result has been
    // built.
    keyed.emplace_back(NSStringExtension::getFirstLettersForChineseString(name), &name);
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::map<char16_t, std::vector<const std::u16string*>> groups;
  // Names arrive in key order, so each group is already sorted. Reading character 0 is valid
  // because isChineseInitial let no empty name in.
  for (const auto& [key, name] : keyed) groups[(*name)[0]].push_back(name);

  // The distinct first characters in the order of their pinyin (equal readings by code).
  std::vector<std::pair<std::u16string, char16_t>> heads;
  heads.reserve(groups.size());
  // The map runs by character code, and the stable sort below relies on that to order characters
  // with equal readings.
  for (const auto& group : groups) {
    heads.emplace_back(NSStringExtension::getPhoneticForChineseString(std::u16string(1, group.first)),
                       group.first);
  }
  std::stable_sort(heads.begin(), heads.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  std::vector<std::u16string> sorted = std::move(others);
  sorted.reserve(list.size());
  for (const auto& head : heads) {
    for (const std::u16string* name : groups.at(head.second)) sorted.push_back(*name);
  }
  return sorted;
}

}  // namespace NSArrayExtension
