/*
 * Checks the way from Chinese characters to sortable Latin text. A table gives the first letter of
 * a single UTF-16 unit, a string function applies it unit by unit, and the phonetic functions give
 * whole syllables. The sort builds on these: Latin names come first, then Chinese names grouped by
 * the pinyin of their first character and ordered by first letters inside a group.
 */
#include "Common/Helpers/pinyin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Common/Helpers/unicode_text.h"

using namespace NSStringExtension;
using NSArrayExtension::sortArrayByLettersAndPinyin;
using lintel::helpers::utf8;

TEST(PinyinFirstLetters, TableHasTheKnownRowsAndOnlyTheTwentyThreeLetters) {
  const std::vector<std::pair<char16_t, char>> rows = {
      {0x4E00, 'y'}, {0x4E01, 'd'}, {0x4E03, 'q'}, {0x4E2D, 'z'}, {0x56FD, 'g'},
      {0x738B, 'w'}, {0x674E, 'l'}, {0x7231, 'a'}, {0x6B27, 'o'}, {0x9FA6, 0}};
  for (auto [unit, letter] : rows) EXPECT_EQ(chineseFirstLetter(unit), letter) << std::hex << int(unit);

  // The letters i, u and v are absent because no pinyin syllable begins with them.
  const std::string letters = "abcdefghjklmnopqrstwxyz";
  std::string seen;
  // The loop stops before U+9FA6, whose entry is 0 and would fail the letter check.
  for (char16_t unit = 0x4E00; unit < 0x9FA6; ++unit) {
    signed char letter = chineseFirstLetter(unit);
    // An assertion ends the test at the first bad row instead of reporting thousands of them.
    ASSERT_NE(letters.find(static_cast<char>(letter)), std::string::npos) << std::hex << int(unit);
    if (seen.find(static_cast<char>(letter)) == std::string::npos) seen.push_back(static_cast<char>(letter));
  }
  // Letters were collected in order of first appearance, so they are sorted before the comparison.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, letters);
}

// The low byte is returned as a signed char, so 0x4DFF gives -1, not 255. Callers that widen the
// result must expect negative numbers.
TEST(PinyinFirstLetters, OutsideTheTableAUnitIsItsLowByte) {
  EXPECT_EQ(chineseFirstLetter(u'A'), 'A');
  EXPECT_EQ(chineseFirstLetter(0x4DFF), static_cast<signed char>(0xFF));
  EXPECT_EQ(chineseFirstLetter(0x9FA7), static_cast<signed char>(0xA7));
}

TEST(PinyinFirstLetters, OneUpperCaseLetterPerUnit) {
  EXPECT_EQ(getFirstLettersForChineseString(u"中国"), u"ZG");
  EXPECT_EQ(getFirstLettersForChineseString(u"Ab"), u"AB");
  EXPECT_EQ(getFirstLettersForChineseString(u"李a1"), u"LA1");
  EXPECT_EQ(getFirstLettersForChineseString(u""), u"");
  // The table's 0 still produces one unit, which keeps the output as long as the input. The
  // expected text is built with a count because a literal holding just a null would be read as
  // empty.
  EXPECT_EQ(getFirstLettersForChineseString(u"\u9FA6"), std::u16string(1, u'\0'));
  EXPECT_EQ(getFirstLettersForChineseString(u"\u00E9"), u"\u00C9");  // a Latin-1 byte stays one unit
}

// Tones are dropped, syllables are separated by one blank, and ü is written as a plain u.
TEST(Pinyin, PhoneticTextsAreLowerCasePinyin) {
  EXPECT_EQ(getPhoneticForChineseString(u"张三"), u"zhang san");
  EXPECT_EQ(getPhoneticForChineseString(u"安"), u"an");
  EXPECT_EQ(phonetic(u"中国"), u"zhong guo");
  EXPECT_EQ(phonetic(u"绿"), u"lu");
  EXPECT_EQ(phonetic(u""), u"");
}

TEST(Pinyin, SortsLatinFirstThenChineseGroupedByFirstCharacter) {
  struct Case {
    std::vector<std::u16string> in;
    std::vector<std::u16string> out;
  };
  // Latin names compare without regard to case, so Banana falls between apple and cherry although
  // capitals have lower code units.
  const std::vector<Case> cases = {
      {{u"张三", u"安", u"Bob", u"apple"}, {u"apple", u"Bob", u"安", u"张三"}},
      {{u"cherry", u"Banana", u"apple", u"Apple"}, {u"apple", u"Apple", u"Banana", u"cherry"}},
      // groups by the pinyin of the first character; inside 张 by first letters ZS < ZY
      {{u"张一", u"王五", u"张三", u"李四", u"安"}, {u"安", u"李四", u"王五", u"张三", u"张一"}},
      // 格力 (ge) and 国 (guo) share the letter G: the groups follow pinyin, not the letter
      {{u"国美", u"格力", u"海尔"}, {u"格力", u"国美", u"海尔"}},
      // U+9FA6 is still Chinese-initial; an empty name goes with the Latin names
      {{u"\u9FA6x", u"zoo", u""}, {u"", u"zoo", u"\u9FA6x"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> sorted = sortArrayByLettersAndPinyin(c.in);
    // Both sides are turned into UTF-8 so that a failure prints readable names.
    std::vector<std::string> got;
    for (const auto& s : sorted) got.push_back(utf8(s));
    std::vector<std::string> want;
    for (const auto& s : c.out) want.push_back(utf8(s));
    EXPECT_EQ(got, want);
  }
}

// The list holds 海尔 twice, so a sort that merged equal names or lost one during grouping would
// fail.
TEST(Pinyin, EveryNameComesBackOnce) {
  std::vector<std::u16string> names = {u"美的", u"格力", u"海尔", u"TCL", u"Sony", u"长虹", u"海信",
                                       u"美菱", u"志高", u"sharp", u"奥克斯", u"海尔", u"LG"};
  std::mt19937 random(3);
  for (int round = 0; round < 5; ++round) {
    std::shuffle(names.begin(), names.end(), random);
    std::vector<std::u16string> sorted = sortArrayByLettersAndPinyin(names);
    std::vector<std::u16string> a = names;
    std::vector<std::u16string> b = sorted;
    // Ordering both copies by plain code units compares the contents alone, whatever order the
    // tested sort chose.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
    EXPECT_EQ(utf8(sorted.front()), "LG");
    // Four names are Latin, so index 4 is the first Chinese one, and its syllable ao precedes the
    // others.
    EXPECT_EQ(utf8(sorted[4]), "奥克斯");
  }
}

TEST(Pinyin, ChineseStringHoldsItsTexts) {
  ChineseString s;
  s.setString(u"张三");
  s.setPinYin(u"zhang san");
  EXPECT_EQ(s.string(), u"张三");
  EXPECT_EQ(s.pinYin(), u"zhang san");
}
