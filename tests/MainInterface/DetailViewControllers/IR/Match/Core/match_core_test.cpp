#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "MainInterface/DetailViewControllers/IR/Match/Core/IRMatchCore.h"
#include "platform/manual_loop.h"

using namespace lintel::ir;
namespace pf = lintel::platform;

namespace {

// A code set of `n` bytes whose byte i is i, with c[0], the test bytes and the tail of the
// worked example where they fit.
CodeSet codeSet(std::size_t n) {
  CodeSet c(n);
  for (std::size_t i = 0; i < n; ++i) c[i] = static_cast<std::uint8_t>(i);
  return c;
}

pf::Value brand(const char* en, const char* ch, pf::Array data = {pf::Value(1), pf::Value(0)}) {
  pf::Dictionary d{{"data", pf::Value(std::move(data))}};
  if (en) d["en"] = pf::Value(en);
  if (ch) d["ch"] = pf::Value(ch);
  return pf::Value(std::move(d));
}

std::vector<std::string> names(const pf::Array& list, const char* key) {
  std::vector<std::string> out;
  for (const auto& v : list) out.push_back(v[key].toString());
  return out;
}

}  // namespace

TEST(KeyFrame, TheWorkedExample) {
  CodeSet c(15, 0x11);
  c[0] = 0x01;
  c[9] = 0xA0;
  c[10] = 0x5F;
  c[11] = 0x00, c[12] = 0x26, c[13] = 0x02, c[14] = 0x58;
  EXPECT_EQ(keyFrame(c, 5), (KeyFrame{0x30, 0x00, 0x01, 0xA0, 0x5F, 0x00, 0x26, 0x02, 0x58, 0xB0}));
}

TEST(KeyFrame, EachMembersTestKeyTakesItsBytes) {
  const CodeSet c = codeSet(60);
  struct Case {
    std::int64_t type;
    std::uint8_t b3, b4;
  } cases[] = {{6, 9, 10}, {1, 33, 34}, {5, 37, 38}, {3, 37, 38}, {2, 1, 2}, {4, 3, 4}};
  for (const auto& t : cases) {
    const IRMatchMember* m = matchMemberForType(t.type);
    ASSERT_NE(m, nullptr) << t.type;
    auto f = keyFrame(c, m->testKey);
    ASSERT_TRUE(f) << m->className;
    EXPECT_EQ((*f)[3], t.b3) << m->className;
    EXPECT_EQ((*f)[4], t.b4) << m->className;
    EXPECT_EQ((*f)[2], 0);
    EXPECT_EQ((*f)[5], 56);
    EXPECT_EQ((*f)[8], 59);
    unsigned sum = 0;
    for (int i = 0; i < 9; ++i) sum += (*f)[i];
    EXPECT_EQ((*f)[9], sum & 0xFF);
  }
  EXPECT_EQ(matchMemberForType(0), nullptr);  // the air conditioner sends its own frame
  EXPECT_EQ(matchMemberForType(7), nullptr);
}

TEST(KeyFrame, BytesOutsideTheCodeSetGiveNoFrame) {
  // A 50-byte television set lacks c[50]: every key but 25.
  const CodeSet fifty = codeSet(50);
  EXPECT_TRUE(keyFrame(fifty, 24));
  EXPECT_FALSE(keyFrame(fifty, 25));
  EXPECT_FALSE(givesAllKeyFrames(fifty, 25));
  EXPECT_TRUE(givesAllKeyFrames(codeSet(51), 25));
  EXPECT_TRUE(keyFrame(codeSet(51), 25));
  // Short sets: the tail needs four bytes; key 0 and negative keys have none.
  struct Case {
    std::size_t n;
    std::int64_t k;
    bool built;
  } cases[] = {{0, 1, false}, {3, 1, false}, {4, 1, true}, {5, 2, true}, {5, 3, false}, {60, 0, false}, {60, -1, false},
               // Key numbers whose double does not fit: no frame, no overflow.
               {60, std::numeric_limits<std::int64_t>::max(), false},
               {60, std::numeric_limits<std::int64_t>::max() / 2 + 1, false},
               {60, std::numeric_limits<std::int64_t>::min(), false}};
  for (const auto& t : cases) EXPECT_EQ(keyFrame(codeSet(t.n), t.k).has_value(), t.built) << t.n << " " << t.k;
}

TEST(KeyFrame, RandomSetsAndKeysStayInsideTheCodeSet) {
  // Under AddressSanitizer a read past the set would stop the test.
  std::mt19937 random(44);
  for (int i = 0; i < 2000; ++i) {
    const std::size_t n = random() % 64;
    const std::int64_t k = static_cast<std::int64_t>(random() % 40) - 4;
    CodeSet c(n);
    for (auto& b : c) b = static_cast<std::uint8_t>(random());
    const auto f = keyFrame(c, k);
    ASSERT_EQ(f.has_value(), k >= 1 && n >= 4 && n >= std::size_t(2 * k + 1)) << n << " " << k;
    if (f) {
      EXPECT_EQ((*f)[4], c[std::size_t(2 * k)]);
    }
  }
}

TEST(CodeSets, AnIndexOutsideTheListOrWithoutBytesGivesNothing) {
  pf::Array list{pf::Value(pf::Dictionary{{"cmd", pf::Value(pf::Data{1, 2, 3})}}),
                 pf::Value(pf::Dictionary{{"cmd", pf::Value("not bytes")}})};
  EXPECT_EQ(codeSetAt(list, 0), (CodeSet{1, 2, 3}));
  EXPECT_FALSE(codeSetAt(list, 1));
  EXPECT_FALSE(codeSetAt(list, 2));
  EXPECT_FALSE(codeSetAt(list, -1));
}

TEST(Candidates, StepsWrapAroundAndNIsClampedToTheList) {
  CandidateList three({pf::Value(3), pf::Value(7), pf::Value(8), pf::Value(9)});
  EXPECT_EQ(three.count(), 3);
  EXPECT_EQ(three.next(0), 1);  // the first step after opening
  EXPECT_EQ(three.next(1), 2);
  EXPECT_EQ(three.next(3), 1);
  EXPECT_EQ(three.previous(1), 3);
  EXPECT_EQ(three.previous(0), 3);
  EXPECT_EQ(three.previous(3), 2);
  EXPECT_EQ(three.indexAt(1), 7);
  EXPECT_EQ(three.indexAt(3), 9);
  EXPECT_FALSE(three.indexAt(4));
  EXPECT_EQ(three.titleTotal(), 3);

  // [5, 2, 4] announces five and lists two: two candidates, stepping over both.
  CandidateList clamped({pf::Value(5), pf::Value(2), pf::Value(4)});
  EXPECT_EQ(clamped.count(), 2);
  EXPECT_EQ(clamped.titleTotal(), 2);
  std::vector<std::int64_t> seen;
  for (std::int64_t p = 0, i = 0; i < 4; ++i) seen.push_back(*clamped.indexAt(p = clamped.next(p)));
  EXPECT_EQ(seen, (std::vector<std::int64_t>{2, 4, 2, 4}));

  // Nothing, or a negative N: no candidates, stepping stays harmless.
  for (const pf::Array& data : {pf::Array{}, pf::Array{pf::Value(-2), pf::Value(1)}}) {
    CandidateList none(data);
    EXPECT_EQ(none.count(), 0);
    EXPECT_FALSE(none.indexAt(none.next(0)));
    EXPECT_FALSE(none.indexAt(none.previous(1)));
  }
}

class Hold : public ::testing::Test {
 protected:
  void SetUp() override { loop.install(); }
  // Presses at 0 and releases (inside) at `releaseMs`; the steps taken, in ms from the press.
  std::vector<long> pressFor(long releaseMs) {
    std::vector<long> steps;
    const auto start = loop.now();
    HoldToRepeat hold([&] {
      steps.push_back(static_cast<long>(std::chrono::duration_cast<pf::Millis>(loop.now() - start).count()));
    });
    hold.touchDown();
    loop.advance(pf::Millis(releaseMs));
    hold.touchUpInside();
    loop.advance(pf::Millis(5000));  // nothing more after the release
    return steps;
  }
  pf::ManualLoop loop;
};

TEST_F(Hold, TapStepsOnceAndAHoldRepeatsUntilTheRelease) {
  struct Case {
    long release;
    std::vector<long> steps;
  } cases[] = {
      {300, {300}},         // a tap steps at its release
      {1200, {}},           // held past the check, released before the first repeat
      {4000, {2000, 3500}}, // two repeats, the release steps nothing
  };
  for (const auto& c : cases) EXPECT_EQ(pressFor(c.release), c.steps) << c.release;
}

TEST_F(Hold, LeavingTheKeyOrStoppingEndsTheRepeat) {
  int steps = 0;
  HoldToRepeat hold([&] { ++steps; });
  // Dragged out after the first repeat: no more.
  hold.touchDown();
  loop.advance(pf::Millis(2100));
  EXPECT_EQ(steps, 1);
  hold.touchDragExit();
  loop.advance(pf::Millis(5000));
  EXPECT_EQ(steps, 1);
  // Dragged out before the check: the check finds the key let go.
  hold.touchDown();
  loop.advance(pf::Millis(200));
  hold.touchDragExit();
  loop.advance(pf::Millis(5000));
  EXPECT_FALSE(hold.isRepeating());
  hold.touchEnded();
  EXPECT_EQ(steps, 1);
  // The screen goes while the key is held: the check and the repeat stop.
  hold.touchDown();
  loop.advance(pf::Millis(100));
  hold.stop();
  loop.advance(pf::Millis(5000));
  EXPECT_EQ(steps, 1);
  hold.touchDown();
  loop.advance(pf::Millis(2100));
  EXPECT_TRUE(hold.isRepeating());
  hold.stop();
  loop.advance(pf::Millis(5000));
  EXPECT_EQ(steps, 2);
  // A second press shortly after a tap does not inherit the first press's check.
  steps = 0;
  hold.touchDown();
  loop.advance(pf::Millis(100));
  hold.touchUpInside();
  loop.advance(pf::Millis(300));
  hold.touchDown();
  loop.advance(pf::Millis(1000));  // 1.4 s after the first press, 1 s into the second
  hold.touchUpInside();
  EXPECT_EQ(steps, 1);  // the tap only; the second press became a hold, its release steps nothing
}

TEST(Brands, SortedByDisplayNameWithEntriesOfOneNameInListOrder) {
  pf::Array brands{brand("Xiaomi", "小米", {pf::Value(1), pf::Value(1)}),
                   brand("Acer", "宏碁"),
                   brand("Haier", "海尔", {pf::Value(1), pf::Value(2)}),
                   brand("NoChinese", nullptr),
                   brand("Haier", "海尔", {pf::Value(1), pf::Value(3)}),
                   brand("apex", "Apex"),
                   brand(nullptr, "创维")};
  const auto chinese = sortedBrands(brands, "ch");
  EXPECT_EQ(names(chinese, "ch"), (std::vector<std::string>{"Apex", "创维", "海尔", "海尔", "宏碁", "小米"}));
  EXPECT_EQ(chinese[2]["data"].array()[1].toInteger(), 2);  // the two 海尔 in list order
  EXPECT_EQ(chinese[3]["data"].array()[1].toInteger(), 3);
  const auto english = sortedBrands(brands, "en");
  EXPECT_EQ(names(english, "en"), (std::vector<std::string>{"Acer", "apex", "Haier", "Haier", "NoChinese", "Xiaomi"}));
  EXPECT_TRUE(sortedBrands({}, "ch").empty());
}

TEST(Models, TheFirstIndexEntryOfTheBrandSortedByTypeLiterally) {
  auto model = [](const char* type, int number) {
    return pf::Value(pf::Dictionary{{"type", pf::Value(type)}, {"number", pf::Value(number)}});
  };
  auto entry = [](const char* en, const char* ch, pf::Array info) {
    pf::Dictionary d{{"information", pf::Value(std::move(info))}};
    if (en) d["en"] = pf::Value(en);
    if (ch) d["ch"] = pf::Value(ch);
    return pf::Value(std::move(d));
  };
  pf::Array index{entry("Sony", "索尼", {model("b-20", 4), model("B-10", 3), model("a-30", 5)}),
                  entry("Haier", "海尔", {model("first", 1)}),
                  entry("Other", "海尔", {model("second", 2)}),
                  entry(nullptr, nullptr, {model("nameless", 9)})};
  EXPECT_EQ(names(modelsOfBrand(index, brand("Sony", "x")), "type"), (std::vector<std::string>{"B-10", "a-30", "b-20"}));
  EXPECT_EQ(names(modelsOfBrand(index, brand("y", "索尼")), "type"), (std::vector<std::string>{"B-10", "a-30", "b-20"}));
  EXPECT_EQ(names(modelsOfBrand(index, brand("Other", "海尔")), "type"), (std::vector<std::string>{"first"}));
  EXPECT_TRUE(modelsOfBrand(index, brand("Nobody", "无")).empty());
  EXPECT_TRUE(modelsOfBrand(index, brand(nullptr, nullptr)).empty());  // missing names match nothing
}
