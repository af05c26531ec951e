/*
 * Checks text helpers that work on UTF-16 strings: emoji detection, weighted and byte lengths,
 * trimming, number and hex reading, and the patterns for phone numbers and email addresses. Nearly
 * all tests are tables of inputs with the exact result, including results that look odd but are
 * relied on here. The functions are called independently and share no state. Texts are converted
 * to UTF-8 just for the failure messages, and a last test feeds random units to the functions that
 * walk over characters.
 */
#include "Common/Helpers/string_helpers.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Common/Helpers/unicode_text.h"

using namespace NSStringZqLY;
using lintel::helpers::utf8;

namespace {

// Lone surrogates cannot be written as universal character names in a literal, so such texts are
// built from raw units.
std::u16string units(std::initializer_list<char16_t> list) { return std::u16string(list); }

}  // namespace

TEST(StringHelpers, EmojiByTheHelpersRanges) {
  struct Case {
    std::u16string text;
    bool emoji;
  };
  const std::vector<Case> cases = {
      {u"©", true},                      // U+00A9 alone
      {u"1\u20E3", true},                // keycap: second unit U+20E3
      {u"1\uFE0F\u20E3", false},         // the second unit is the variation selector
      {u"中文名字", false},
      {u"abc", false},
      {u"", false},
      {u"ok \U0001F600", true},          // supplementary plane, inside U+1D000-1F77F
      {u"\U0001D000", true},
      {u"\U0001F780", false},            // just above the range
      {u"\u2600", true},                 // U+2100-27FF
      {u"\u2B50", true},
      {u"\u2B51", false},
      {u"\u3299", true},
      {u"\u3296", false},
      {u"\u2122\u0301", false},          // in range but not alone: two units, no keycap
      {units({0xD83D}), false},          // a lone high surrogate
      {units({u'a', 0xDE00}), false},    // a lone low surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(stringContainsEmoji(c.text), c.emoji) << utf8(c.text);
}

// The count is a budget of weight, while the result is a number of UTF-16 units. With a budget of
// 5, ab中c weighs 1 + 1 + 2 + 1 and all 4 units fit. The walk stops at the first character that
// does not fit, so a lighter one after it is not taken. A surrogate pair is kept or left out as a
// whole, so cutting at the result cannot split it.
TEST(StringHelpers, EmojiAwareLengthKeepsWholeCharactersWithinTheWeight) {
  struct Case {
    std::u16string text;
    std::int64_t count;
    std::int64_t units;
  };
  const std::vector<Case> cases = {
      {u"ab中c", 3, 2},   // a 1, b 1, 中 brings 4 > 3, c comes after it
      {u"ab中c", 4, 3},
      {u"ab中c", 5, 4},
      {u"", 5, 0},
      {u"abc", 0, 0},
      {u"abc", -1, 0},
      {u"\U0001F600a", 2, 2},  // the emoji weighs 2 and keeps both its units
      {u"\U0001F600a", 1, 0},
      {u"a\u0301b", 2, 2},     // a with a combining accent is one character of weight 2
  };
  for (const Case& c : cases) {
    EXPECT_EQ(emojiStringLengthWithCharacterCount(c.text, c.count), c.units) << utf8(c.text) << " " << c.count;
  }
}

// Each unit is measured by itself: a, é and 中 give 1 + 2 + 3 = 6. Half of a surrogate pair has no
// UTF-8 form alone and adds 0, so an emoji is missing from the total.
TEST(StringHelpers, Utf8LengthCountsUnitsAloneSoSurrogatesCountNothing) {
  EXPECT_EQ(lengthOfBytesUsingUTF8StringEncoding(u"中"), 3);
  EXPECT_EQ(lengthOfBytesUsingUTF8StringEncoding(u"\U0001F600"), 0);
  EXPECT_EQ(lengthOfBytesUsingUTF8StringEncoding(u"aé中"), 6);
  EXPECT_EQ(lengthOfBytesUsingUTF8StringEncoding(u""), 0);
  // The real encoding, which name limits must use, counts the emoji.
  EXPECT_EQ(utf8(u"a\U0001F600").size(), 5u);
}

TEST(StringHelpers, BlanksAreTrimmedOrRemovedButOnlyU0020) {
  EXPECT_EQ(stringWithoutSpaceCharactersAtBeginingOrEnding(u"  a b  "), u"a b");
  EXPECT_EQ(stringWithoutSpaceCharactersAtBeginingOrEnding(u"   "), u"");
  // The blank before the newline is not at the end of the text, so it stays, as do the tab and the
  // newline.
  EXPECT_EQ(stringWithoutSpaceCharactersAtBeginingOrEnding(u"\ta \n"), u"\ta \n");
  EXPECT_EQ(stringWithoutSpaceCharacter(u" a b\tc "), u"ab\tc");
}

TEST(StringHelpers, PinyinIsCapitalisedPerWord) {
  EXPECT_EQ(pinyinStringForChinese(u"中国"), u"Zhong Guo");
  EXPECT_EQ(pinyinStringForChinese(u"张三"), u"Zhang San");
  // The rest of each word is lowered too, not just its first letter raised.
  EXPECT_EQ(pinyinStringForChinese(u"hello WORLD"), u"Hello World");
  EXPECT_EQ(pinyinStringForChinese(u""), u"");
}

// A number must take up the whole text apart from blanks around it. An exponent needs digits after
// it, a point needs a digit on at least one side, and a blank inside makes two numbers. Each text
// accepted as an integer here is also accepted as a float.
TEST(StringHelpers, PureIntegerAndFloatAsAScannerReadsThem) {
  struct Case {
    std::u16string text;
    bool isInt;
    bool isFloat;
  };
  const std::vector<Case> cases = {
      {u"12", true, true},   {u" -12 ", true, true}, {u"+7", true, true},
      {u"1.5", false, true}, {u"-.5", false, true},  {u"5.", false, true},
      {u"1e3", false, true}, {u"2E-2", false, true}, {u"1e", false, false},
      {u".", false, false},  {u"12a", false, false}, {u"", false, false},
      {u"-", false, false},  {u"  ", false, false},  {u"1 2", false, false},
      {u"99999999999999999999", true, true},  // out of range still reads as one number
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isPureInt(c.text), c.isInt) << utf8(c.text);
    EXPECT_EQ(isPureFloat(c.text), c.isFloat) << utf8(c.text);
  }
}

TEST(StringHelpers, HexTextsAndTheirValues) {
  struct Case {
    std::u16string text;
    std::int64_t value;
  };
  // The value is the 64-bit pattern read as signed, so sixteen F digits give -1, the same number
  // that reports an invalid text. 0x10000000000000000 is 2 to the power of 64 and leaves 0.
  const std::vector<Case> cases = {
      {u"1F", 31}, {u"10", 16}, {u"ff", 255}, {u"0", 0}, {u"1G", -1}, {u"", -1}, {u" 1", -1},
      {u"中", -1}, {u"FFFFFFFFFFFFFFFF", -1},
      {u"10000000000000000", 0},  // 17 digits wrap around 64 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hexValue(c.text), c.value) << utf8(c.text);
    // Because -1 is ambiguous, the sixteen F digits are named separately: they are valid although
    // their value is negative.
    EXPECT_EQ(isValidHex(c.text), c.text == u"FFFFFFFFFFFFFFFF" || c.value >= 0) << utf8(c.text);
  }
  // A character that is no hex digit gives 0, just like '0', so the text has to be validated
  // before single digits are converted.
  const std::vector<std::pair<char16_t, int>> digits = {
      {u'0', 0}, {u'1', 1}, {u'9', 9}, {u'a', 10}, {u'F', 15}, {u'g', 0}, {u'中', 0}};
  for (auto [c, n] : digits) EXPECT_EQ(characterToNumber(c), n) << int(c);
}

// No message means the number is accepted. The empty text and the ten digits get the length
// message, but twelve digits get the general one. The text ending in a letter has eleven units, so
// it gets past the length check and fails on the patterns.
TEST(StringHelpers, MobileNumbersByTheCarriersPatterns) {
  const std::u16string length = u"手机号长度只能是11位";
  const std::u16string wrong = u"请输入正确的*****号码";
  struct Case {
    std::u16string text;
    std::optional<std::u16string> message;
  };
  const std::vector<Case> cases = {
      {u"1341234567", length},      // ten digits
      {u"", length},
      {u"13412345678", std::nullopt},  // first pattern
      {u"17051234567", std::nullopt},  // first pattern, 1705 branch
      {u"13012345678", std::nullopt},  // second
      {u"18612345678", std::nullopt},
      {u"13312345678", std::nullopt},  // third
      {u"18912345678", std::nullopt},
      {u"15,12345678", std::nullopt},  // the patterns are kept as written: ',' is in the class
      {u"12012345678", wrong},
      {u"134123456789", wrong},        // twelve digits
      {u"1341234567a", wrong},
  };
  for (const Case& c : cases) EXPECT_EQ(valiMobile(c.text), c.message) << utf8(c.text);
}

// The whole address must match, so one leading blank fails it. The last label is limited in
// length: com and INFO pass, while the single c and the eight letters of commerce do not.
TEST(StringHelpers, EmailAddresses) {
  const std::vector<std::pair<std::u16string, bool>> cases = {
      {u"a.b@c.com", true},      {u"x+y_z%1@mail.example.cn", true}, {u"A@B.INFO", true},
      {u"a@b.c", false},         {u"a@b.commerce", false},           {u"no-at.com", false},
      {u"a@@b.com", false},      {u"", false},                       {u"张@b.com", false},
      {u" a@b.com", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(isValidateEmail(text), valid) << utf8(text);
}

// Each byte is written without padding: 01, 0A and FF become 1, a and ff. The text cannot be
// turned back into bytes, since 1A FF gives 1aff as well.
TEST(StringHelpers, BytesAsHexWithoutLeadingZeros) {
  const std::vector<std::uint8_t> bytes = {0x01, 0x0A, 0xFF};
  EXPECT_EQ(convertToHexadecimalStringWithData(bytes), u"1aff");
  const std::vector<std::uint8_t> zeros = {0x00, 0x00};
  EXPECT_EQ(convertToHexadecimalStringWithData(zeros), u"00");
  EXPECT_EQ(convertToHexadecimalStringWithData({}), u"");
}

TEST(StringHelpers, RandomUnitsNeverBreakTheCharacterWalk) {
  std::mt19937 random(7);
  // The pool mixes both surrogate halves, a joiner, a combining accent and a variation selector,
  // so the random texts hold broken pairs as well as valid ones.
  const char16_t pool[] = {u'a', u'1', 0x20E3, 0x0301, 0xFE0F, 0x4E2D, 0xD83D, 0xDE00, 0x00A9, 0x200D};
  for (int round = 0; round < 500; ++round) {
    std::u16string text;
    for (size_t n = random() % 12; n > 0; --n) text.push_back(pool[random() % std::size(pool)]);
    // The answer is ignored; the call just has to return on malformed text.
    stringContainsEmoji(text);
    auto units = emojiStringLengthWithCharacterCount(text, static_cast<std::int64_t>(random() % 30));
    EXPECT_LE(units, static_cast<std::int64_t>(text.size()));
    // One UTF-16 unit needs at most three bytes in UTF-8, which bounds the sum.
    EXPECT_LE(lengthOfBytesUsingUTF8StringEncoding(text), static_cast<std::int64_t>(3 * text.size()));
  }
}
