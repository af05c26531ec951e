/*
 * Checks the conversion that rewrites a learned infrared record in place into its normalised form.
 * The helpers work backwards from wanted durations to raw bytes, so a test can name durations,
 * convert the record and compare it with one built separately by normalised(). A refused record
 * comes back as result 0 and zeros throughout. The conversion keeps a toggle between calls that
 * shows in the output flags and can retime a reference bit, so tests that compare whole records
 * against fixed values reset it first and depend on the number of calls since.
 */
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <random>
#include <vector>

#include "MainInterface/DetailViewControllers/IR/Data/IRDataConvert.h"
#include "learned_code_fixture.h"

using lintel::ir::ConvertTrace;
using lintel::ir::normalizeStudiedIRData;
using lintel::ir::resetConversionToggle;
using Record = std::array<std::uint8_t, kIRRecordSize>;
using Durations = std::vector<std::uint32_t>;
using learned_code::kBits;
using learned_code::learned;
using learned_code::pack;
using learned_code::workedExample;

namespace {

// A learned record of the first scheme (flag bit 7) whose durations decode to exactly `d`:
// marks are learned 7 units long, spaces 3 short, and the first two durations are trimmed.
Record schemeA(const Durations& d, std::uint8_t flags = 0x80, std::uint8_t carried = 38) {
  std::vector<std::uint8_t> raw;
  // Undoes corrections that depend on position: raw 27 decodes to 20 as a later mark but to 22 as
  // the first duration, so a wanted 22 is packed as 27. Spaces must be at least 3, since v - 3 is
  // unsigned and would wrap.
  for (std::size_t i = 0; i < d.size(); ++i) {
    std::uint32_t v = d[i];
    if (i == 0) {
      pack(raw, v <= 127 ? v + 5 : v + 4);
    } else if (i == 1) {
      pack(raw, v <= 127 ? v - 3 : v - 2);
    } else {
      pack(raw, i % 2 == 0 ? v + 7 : v - 3);
    }
  }
  return learned(flags, d.size(), raw, carried);
}

// The same for the second scheme: raw values are periods (mark plus space) in 1/16 units, and
// the first two durations are trimmed the other way.
// Its flags must not be 0 (an empty record): bit 3 is set, and carried through.
Record schemeB(const Durations& d, std::uint8_t carried = 38) {
  std::vector<std::uint8_t> raw;
  std::uint32_t mark = 0;
  for (std::size_t i = 0; i < d.size(); ++i) {
    std::uint32_t v = d[i], r;
    if (i % 2 == 0) {
      // The mark is kept for the space after it, whose raw value covers both. For a wanted 22 and
      // 249, mark 25 gives 16 * 25 - 2 = 398, then space 245 gives 16 * (245 + 2 + 25) - 2 = 4350.
      mark = i == 0 ? v + 3 : v;
      r = 16 * mark - 2;
    } else {
      std::uint32_t space = i == 1 ? (v <= 126 ? v - 3 : v - 4) : v;
      r = 16 * (space + 2 + mark) - 2;
    }
    if (r < 0x80) {
      raw.push_back(static_cast<std::uint8_t>(r));
    } else if (r < 0x7000) {
      pack(raw, r);
    } else {
      // The low half of the lead byte holds the bits above 16, so r must stay below 0x100000. A
      // space of 3000 after a mark of 20 gives 48350, stored as F0 BC DE.
      raw.push_back(static_cast<std::uint8_t>(0xF0 | (r >> 16)));
      raw.push_back(static_cast<std::uint8_t>(r >> 8));
      raw.push_back(static_cast<std::uint8_t>(r));
    }
  }
  return learned(0x08, d.size(), raw, carried);
}

Durations repeat(std::uint32_t v, std::size_t n) { return Durations(n, v); }
Durations operator+(Durations a, const Durations& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The normalised record: header, flags, counts, carried byte, packed durations, checksum.
Record normalised(std::uint8_t flags, std::uint8_t e, std::uint8_t r, std::uint8_t carried, const Durations& d) {
  Record out{};
  out[0] = 0x30;
  out[1] = 0x02;
  out[2] = flags;
  out[3] = e;
  out[4] = r;
  out[5] = carried;
  std::vector<std::uint8_t> bytes;
  for (auto v : d) pack(bytes, v);
  // The durations may pack to at most 105 bytes, places 6 to 110, or they would run into the
  // checksum. Places not used stay zero and add nothing to the sum.
  std::copy(bytes.begin(), bytes.end(), out.begin() + 6);
  out[111] = static_cast<std::uint8_t>(std::accumulate(out.begin(), out.end() - 1, 0u) & 0xFF);
  return out;
}

// What it decodes to, with the second bit's space (the reference) given.
Durations workedDurations(std::uint32_t reference) {
  Durations d;
  for (int frame = 0; frame < 2; ++frame) {
    for (int b : kBits) {
      d.push_back(20);
      d.push_back(b ? 450 : 250);
    }
    d.push_back(20);
    d.push_back(3000);
  }
  // Only the start of the record is trimmed, and only the first frame's second bit is the
  // reference, so the second frame keeps its plain values.
  d[0] = 22;
  d[1] = 249;
  d[3] = reference;
  return d;
}

// Bits of a pulse-distance code: marks of `mark`, spaces `zero` or `one`, bit i set when i % 3 == 1.
Durations bits(int n, std::uint32_t mark, std::uint32_t zero, std::uint32_t one) {
  Durations d;
  for (int i = 0; i < n; ++i) {
    d.push_back(mark);
    d.push_back(i % 3 == 1 ? one : zero);
  }
  return d;
}

struct Converted {
  std::int64_t result;
  Record record;
  ConvertTrace trace;
};

// Taken by value because the conversion overwrites its argument; the caller's record stays as it
// was. The trace adds which layout row matched, -1 for none.
Converted convert(Record r) {
  ConvertTrace trace;
  std::int64_t result = normalizeStudiedIRData(r, &trace);
  return {result, r, trace};
}

bool allZero(const Record& r) {
  return std::all_of(r.begin(), r.end(), [](std::uint8_t b) { return b == 0; });
}

}  // namespace

TEST(IRDataConvert, WorkedExampleAlternatesTheReferenceBit) {
  resetConversionToggle();
  Record first = workedExample();
  // The flag byte reads 0x81 with the toggle clear and 0x91 with it set. Two calls complete the
  // cycle, so the third result equals the first.
  EXPECT_EQ(IRDataConvert::convertStuidedIRData(first), 1);
  EXPECT_EQ(first, normalised(0x81, 24, 24, 38, workedDurations(250)));  // the space made short

  Record second = workedExample();
  EXPECT_EQ(IRDataConvert::convertStuidedIRData(second), 1);
  EXPECT_EQ(second, normalised(0x91, 24, 24, 38, workedDurations(450)));

  Record third = workedExample();
  EXPECT_EQ(IRDataConvert::convertStuidedIRData(third), 1);
  EXPECT_EQ(third, first);
}

TEST(IRDataConvert, EmptyFlagsGiveZerosAndLeaveTheAlternationAlone) {
  resetConversionToggle();
  Record r = workedExample();
  r[1] = 0;
  EXPECT_EQ(IRDataConvert::convertStuidedIRData(r), 0);
  EXPECT_TRUE(allZero(r));
  // 0x81 and not 0x91: an empty record does not move the toggle, unlike the undecodable ones in
  // the next test.
  EXPECT_EQ(convert(workedExample()).record[2], 0x81);
}

TEST(IRDataConvert, UndecodableRecordGivesTheFailureResult) {
  Record notLearned = workedExample();
  notLearned[0] = 1;
  // schemeB adds 3 to the first duration, so 129 - 3 puts a mark of exactly 129 units into the raw
  // period.
  Record markTooLong = schemeB({129 - 3, 100, 20, 100, 20, 3000, 20});
  for (Record r : {notLearned, markTooLong}) {
    resetConversionToggle();
    Converted c = convert(r);
    EXPECT_EQ(c.result, 0);
    EXPECT_FALSE(c.trace.decoded);
    EXPECT_TRUE(allZero(c.record));
    // The failed conversion still counted: the next one carries the toggle.
    EXPECT_EQ(convert(workedExample()).record[2], 0x91);
  }
}

// The raw form of this record is longer than the decoded one; the raw bytes left behind must
// not be taken for durations (they would make the first frame 60 long).
TEST(IRDataConvert, SecondSchemeDecodesPeriodsToTheSameDurations) {
  resetConversionToggle();
  // The reference space goes in as 450 and comes out as 250, because the first call after a reset
  // makes it short. Flag bit 3 passes through, so 0x08 with repeat mode 1 gives 0x09.
  Converted c = convert(schemeB(workedDurations(450)));
  EXPECT_EQ(c.result, 1);
  EXPECT_EQ(c.trace.templateRow, 1);
  EXPECT_EQ(c.record, normalised(0x09, 24, 24, 38, workedDurations(250)));
}

TEST(IRDataConvert, CarriedByteMustLieFrom16To128) {
  const std::pair<std::uint8_t, std::int64_t> cases[] = {{15, 0}, {16, 1}, {128, 1}, {129, 0}, {0, 0}, {255, 0}};
  for (auto [carried, valid] : cases) {
    Converted c = convert(workedExample(carried));
    EXPECT_EQ(c.result, valid) << int(carried);
    if (valid) {
      EXPECT_EQ(c.record[5], carried);
    } else {
      EXPECT_TRUE(allZero(c.record));
    }
  }
}

TEST(IRDataConvert, FirstFrameShorterThanFiveDurationsIsInvalid) {
  Converted c = convert(schemeA({20, 250, 20, 3000, 20, 250, 20, 3000}));
  EXPECT_EQ(c.result, 0);
  EXPECT_TRUE(allZero(c.record));
  // Also when a layout matched: one frame without a gap takes its first long space (ordinal 3)
  // for the gap, so the first frame counts 4.
  Converted matched = convert(schemeA(bits(11, 20, 250, 450) + Durations{20}));
  EXPECT_EQ(matched.trace.templateRow, 1);
  EXPECT_EQ(matched.result, 0);
  EXPECT_TRUE(allZero(matched.record));
}

TEST(IRDataConvert, SpaceGrowingIntoTwoBytesLeavesTheLaterDurationsWhole) {
  resetConversionToggle();
  std::vector<std::uint8_t> raw;
  // Raw 125 becomes 128, the first value that needs two packed bytes, so what follows moves by
  // one. With 22 at byte 6, 249 at 7 and 8 and 20 at 9, the grown space lands at bytes 10 and 11.
  for (std::uint32_t v : {27u, 247u, 27u, 125u, 27u, 247u, 27u, 2997u, 27u}) pack(raw, v);
  Converted c = convert(learned(0x80, 9, raw));
  ASSERT_EQ(c.result, 1);
  EXPECT_EQ(c.trace.templateRow, -1);
  EXPECT_EQ(c.record, normalised(0x81, 8, 8, 38, {22, 249, 20, 128, 20, 250, 20, 3000, 20}));
  EXPECT_EQ(c.record[10], 0x80);
  EXPECT_EQ(c.record[11], 0x80);
}

TEST(IRDataConvert, ShortSpaceIsMergedWithTheMarksAroundIt) {
  resetConversionToggle();
  // Raw space 1 becomes 4 units: no real gap, so 20 + 4 + 20 is one mark.
  std::vector<std::uint8_t> raw;
  for (std::uint32_t v : {27u, 247u, 27u, 1u, 27u, 247u, 27u, 247u, 27u, 2997u, 27u}) pack(raw, v);
  Converted c = convert(learned(0x80, 11, raw));
  ASSERT_EQ(c.result, 1);
  EXPECT_EQ(c.record, normalised(0x81, 8, 8, 38, {22, 249, 44, 250, 20, 250, 20, 3000, 20}));
}

TEST(IRDataConvert, RepeatStructureIsFound) {
  const Durations a = {20, 250, 20, 450, 20, 250, 20, 450, 20, 250};
  const Durations b = {20, 450, 20, 250, 20, 450, 20, 250, 20, 450};
  const Durations c = {20, 250, 20, 450, 20, 250};
  struct Case {
    const char* name;
    std::uint8_t flags;
    Durations d;
    std::uint8_t mode, e, r;
  };
  // e is the first frame's 10. r equals it when that frame simply repeats, and otherwise reaches
  // the end of the second frame's gap: 10 + 1 + 6 + 1 = 18 for the shorter one. With flag bit 6
  // set and gaps of 1000, both are the full 22 durations.
  const Case cases[] = {
      {"same frame again", 0x80, a + Durations{3000} + a + Durations{3000}, 1, 10, 10},
      {"other frame, then the first again", 0x80, a + Durations{3000} + b + Durations{3000} + a, 3, 10, 22},
      {"other frame repeated", 0x80, a + Durations{3000} + b + Durations{3000} + b, 2, 10, 22},
      {"shorter repeat frame", 0x80, a + Durations{3000} + c + Durations{3000}, 2, 10, 18},
      {"raw count kept", 0xC0, a + Durations{1000} + a + Durations{1000}, 0, 22, 22},
      {"raw count refused for a long gap", 0xC0, a + Durations{3000} + a + Durations{3000}, 1, 10, 10},
      {"no gap at all", 0x80, repeat(500, 10), 1, 10, 10},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    resetConversionToggle();
    Converted out = convert(schemeA(k.d, k.flags));
    ASSERT_EQ(out.result, 1);
    EXPECT_EQ(out.trace.templateRow, -1);
    // Of the input flags only bits 7 and 3 are expected back; bit 6 of 0xC0 is dropped. The reset
    // before each case keeps the toggle's 0x10 out of this comparison.
    EXPECT_EQ(out.record[2], k.mode | (k.flags & 0x88));
    EXPECT_EQ(out.record[3], k.e);
    EXPECT_EQ(out.record[4], k.r);
  }
}

TEST(IRDataConvert, EachCodeLayoutIsRecognised) {
  const Durations fill8 = repeat(27, 8);
  // A layout's position here is the row number expected for it, so the order matters. Rows 4 and 5
  // differ only in the run of 27s after the second 54, 54: 64 against 32 before the closing mark.
  const Durations layouts[] = {
      Durations{10, 200, 10, 200} + bits(10, 20, 300, 450) + Durations{20},
      bits(11, 20, 250, 450) + Durations{20},
      bits(12, 30, 100, 300) + Durations{30},
      Durations{40, 200, 40, 200} + bits(10, 40, 300, 450) + Durations{40},
      Durations{160, 54} + fill8 + Durations{54, 54} + repeat(27, 64) + Durations{27},
      Durations{160, 54} + fill8 + Durations{54, 54} + repeat(27, 32) + Durations{27},
      repeat(52, 26) + Durations{52},
      Durations{30, 150, 30, 70, 70, 30} + repeat(30, 26) + Durations{30, 1000, 30, 150, 30},
  };
  for (int row = 0; row < 8; ++row) {
    SCOPED_TRACE(row);
    Converted c = convert(schemeA(layouts[row]));
    // The result is not asserted, as a matching layout does not make a record valid: row 1's
    // record is the same one that the short-frame test expects to be refused.
    EXPECT_TRUE(c.trace.decoded);
    EXPECT_EQ(c.trace.templateRow, row);
  }
  EXPECT_EQ(convert(schemeA(repeat(500, 10))).trace.templateRow, -1);
}

TEST(IRDataConvert, RecordOfNoKnownLayoutDiffersOnlyInTheToggleAndChecksum) {
  resetConversionToggle();
  Converted a = convert(schemeA(repeat(500, 10)));
  Converted b = convert(schemeA(repeat(500, 10)));
  ASSERT_EQ(a.result, 1);
  ASSERT_EQ(b.result, 1);
  EXPECT_EQ(a.record[2] ^ b.record[2], 0x10);
  // The bytes are subtracted as int, so this relies on the first checksum being below 0xF0; other
  // durations could make the second one wrap and the difference negative.
  EXPECT_EQ(b.record[111] - a.record[111], 0x10);
  for (std::size_t i = 3; i < 111; ++i) EXPECT_EQ(a.record[i], b.record[i]) << i;
}

TEST(IRDataConvert, BiphaseReferenceBitIsRetimedOnItsPhase) {
  // Row 6: the reference is the second bit, whose durations come third. With the toggle clear
  // the two durations from there each absorb the next: 52, 52 | 52, 52, 52, 52 -> 104, 104.
  resetConversionToggle();
  const Durations d = repeat(52, 27);
  Converted first = convert(schemeA(d));
  ASSERT_EQ(first.result, 1);
  EXPECT_EQ(first.trace.templateRow, 6);
  EXPECT_TRUE(first.trace.retimed);
  // Durations 2 and 3 merge, then 4 and 5, which turns 27 into 25. An odd number is counted one
  // up: 26 here, 28 for the untouched record below.
  EXPECT_EQ(first.record, normalised(0x81, 26, 26, 38, Durations{52, 52, 104, 104} + repeat(52, 21)));

  Converted second = convert(schemeA(d));
  EXPECT_FALSE(second.trace.retimed);
  EXPECT_EQ(second.record, normalised(0x91, 28, 28, 38, d));
}

TEST(IRDataConvert, ChecksumIsTheSumOfTheRecord) {
  Record r = normalised(0, 0, 0, 0, {});
  r[2] = r[3] = r[4] = r[5] = 0;
  r[111] = static_cast<std::uint8_t>(std::accumulate(r.begin(), r.end() - 1, 0u) & 0xFF);
  EXPECT_EQ(r[111], 0x32);
  // Four calls pass through both toggle states twice, and the sum must hold in either, so no reset
  // is needed.
  for (int i = 0; i < 4; ++i) {
    Converted c = convert(workedExample());
    EXPECT_EQ(c.record[111], std::accumulate(c.record.begin(), c.record.end() - 1, 0u) & 0xFF);
  }
}

TEST(IRDataConvert, LearnedRecordTakesAtMost110BytesAndZeroFillsTheRest) {
  std::vector<std::uint8_t> bytes(300, 0xAB);
  Record r;
  lintel::ir::learnedRecordFromBytes(bytes.data(), bytes.size(), r);
  EXPECT_EQ(r[109], 0xAB);
  EXPECT_EQ(r[110], 0);
  EXPECT_EQ(r[111], 0);
  // r still holds the 0xAB bytes of the first call, so the zero at index 3 shows that a short
  // input also clears old contents.
  lintel::ir::learnedRecordFromBytes(bytes.data(), 3, r);
  EXPECT_EQ(r[2], 0xAB);
  EXPECT_EQ(r[3], 0);
  // A null source gives zeros even though the size says 5.
  lintel::ir::learnedRecordFromBytes(nullptr, 5, r);
  EXPECT_TRUE(allZero(r));
}

// Random and mutated records: the conversion never leaves its buffer (AddressSanitizer watches)
// and always answers either a well-formed record or zeros.
TEST(IRDataConvert, RandomRecordsGiveAWellFormedRecordOrZeros) {
  std::mt19937 rng(1234);
  std::vector<Record> seeds = {workedExample(), schemeB(workedDurations(450)), schemeA(repeat(52, 27)),
                               schemeA(Durations{160, 54} + repeat(27, 8) + Durations{54, 54} + repeat(27, 64))};
  // A failed ASSERT leaves only this lambda, so the loops below go on with the next record.
  auto check = [](const Record& in) {
    Record r = in;
    std::int64_t result = IRDataConvert::convertStuidedIRData(r);
    if (result == 0) {
      ASSERT_TRUE(allZero(r));
      return;
    }
    ASSERT_EQ(result, 1);
    ASSERT_EQ(r[0], 0x30);
    ASSERT_EQ(r[1], 0x02);
    ASSERT_GE(r[3], 5);
    ASSERT_GE(r[5], 16);
    ASSERT_LE(r[5], 128);
    ASSERT_EQ(r[111], std::accumulate(r.begin(), r.end() - 1, 0u) & 0xFF);
  };
  for (int i = 0; i < 20000; ++i) {
    Record r;
    for (auto& b : r) b = static_cast<std::uint8_t>(rng());
    // Pure noise would seldom get far, since a nonzero first byte is refused. Three records in
    // four get a zero there, and one in three gets 16 + 0 to 112, that is 16 to 128, in byte 4.
    if (i % 4) r[0] = 0;
    if (i % 3 == 0) r[4] = static_cast<std::uint8_t>(16 + rng() % 113);
    check(r);
  }
  for (const Record& seed : seeds) {
    for (int i = 0; i < 5000; ++i) {
      Record r = seed;
      // Changes one to three bytes at places 5 to 109, within the 110 a learned record can fill.
      // The first bytes are left to the two lines below, which disturb them more rarely, so that
      // many mutants still decode.
      for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) r[5 + rng() % 105] = static_cast<std::uint8_t>(rng());
      if (i % 5 == 0) r[2] = static_cast<std::uint8_t>(rng());
      if (i % 7 == 0) r[1] = static_cast<std::uint8_t>(rng());
      check(r);
    }
  }
}
