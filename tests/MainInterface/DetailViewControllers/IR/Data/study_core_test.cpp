// Learning infrared keys without screens, in virtual time: the working key list, one key's
// learning from the gateway's chunks, and the family's completeness rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "MainInterface/DetailViewControllers/IR/Data/IRDataConvert.h"
#include "MainInterface/DetailViewControllers/IR/Data/IRStudyCore.h"
#include "learned_code_fixture.h"
#include "platform/manual_loop.h"

using lintel::ir::IRKeyLearning;
using lintel::ir::IRKeyList;
using lintel::platform::Data;
using lintel::platform::Millis;

namespace {

struct Recorder {
  std::vector<std::string> events;
  Data record;
  std::int32_t count = -1;
  std::int64_t tag = -1;
  IRKeyLearning::Hooks hooks() {
    return {[this] { events.push_back("begin"); }, [this] { events.push_back("end"); },
            [this](const Data& r, std::int32_t n, std::int64_t t) {
              events.push_back("succeeded");
              record = r;
              count = n;
              tag = t;
            },
            [this] { events.push_back("studyOutTime"); }, [this] { events.push_back("studyFailed"); }};
  }
};

class StudyCore : public ::testing::Test {
 protected:
  void SetUp() override {
    loop.install();
    lintel::ir::resetConversionToggle();
  }
  // The worked example as the gateway returns it: 64 bytes, then 48, each announcing 112.
  static Data code() {
    const auto r = learned_code::workedExample();
    return Data(r.begin(), r.end());
  }
  lintel::platform::ManualLoop loop;
};

}  // namespace

TEST_F(StudyCore, TwoChunksGiveOneSuccessWithTheNormalisedRecord) {
  Recorder seen;
  IRKeyLearning learning(seen.hooks());
  learning.startStudy(5);
  EXPECT_TRUE(learning.isLearning());
  const Data all = code();
  learning.studySuccessWithDelaultLen(112, 64, Data(all.begin(), all.begin() + 64));
  EXPECT_EQ(seen.events, (std::vector<std::string>{"begin"}));
  learning.studySuccessWithDelaultLen(112, 48, Data(all.begin() + 64, all.end()));
  EXPECT_EQ(seen.events, (std::vector<std::string>{"begin", "end", "succeeded"}));
  EXPECT_EQ(seen.count, 112);
  EXPECT_EQ(seen.tag, 5);
  auto expected = learned_code::workedExample();
  lintel::ir::resetConversionToggle();
  ASSERT_EQ(IRDataConvert::convertStuidedIRData(expected), 1);
  EXPECT_EQ(seen.record, Data(expected.begin(), expected.end()));
  // The window's end finds nothing more to do.
  loop.advance(Millis(16000));
  EXPECT_EQ(seen.events.size(), 3u);
}

TEST_F(StudyCore, AFirstChunkThatReachesItsTotalSucceedsAlone) {
  Recorder seen;
  IRKeyLearning learning(seen.hooks());
  learning.startStudy(2);
  Data first = code();
  first.resize(64);
  learning.studySuccessWithDelaultLen(64, 64, first);
  ASSERT_EQ(seen.events.back(), "succeeded");
  EXPECT_EQ(seen.count, 64);
  // The record was built from the 64 bytes received, zero-filled: bytes 64 to 111 were zero
  // before the conversion (which then normalised what it could).
  std::array<std::uint8_t, kIRRecordSize> expected{};
  std::copy(first.begin(), first.end(), expected.begin());
  lintel::ir::resetConversionToggle();
  ASSERT_EQ(IRDataConvert::convertStuidedIRData(expected), 1);
  EXPECT_EQ(seen.record, Data(expected.begin(), expected.end()));
}

TEST_F(StudyCore, TheWindowEndsInFifteenSecondsAndLateBytesOpenNothing) {
  Recorder seen;
  IRKeyLearning learning(seen.hooks());
  learning.startStudy(3);
  const Data all = code();
  learning.studySuccessWithDelaultLen(112, 64, Data(all.begin(), all.begin() + 64));
  loop.advance(Millis(14999));
  EXPECT_TRUE(learning.isLearning());
  loop.advance(Millis(1));
  EXPECT_EQ(seen.events, (std::vector<std::string>{"begin", "end", "studyOutTime"}));
  learning.studySuccessWithDelaultLen(112, 48, Data(all.begin() + 64, all.end()));
  EXPECT_EQ(seen.events.size(), 3u);

  // A new learning starts counting afresh: its first chunk replaces what was kept.
  learning.startStudy(4);
  learning.studySuccessWithDelaultLen(112, 64, Data(all.begin(), all.begin() + 64));
  learning.studySuccessWithDelaultLen(112, 48, Data(all.begin() + 64, all.end()));
  EXPECT_EQ(seen.events.back(), "succeeded");
  EXPECT_EQ(seen.tag, 4);
}

TEST_F(StudyCore, ACodeTheConversionRejectsIsNeverKept) {
  Recorder seen;
  IRKeyLearning learning(seen.hooks());
  learning.startStudy(1);
  learning.studySuccessWithDelaultLen(112, 112, Data(112, 0));  // nothing decodable
  EXPECT_EQ(seen.events, (std::vector<std::string>{"begin", "end", "studyFailed"}));
  EXPECT_TRUE(seen.record.empty());
  // A chunk claiming more bytes than it holds counts only what it holds.
  learning.startStudy(1);
  learning.studySuccessWithDelaultLen(112, 100, Data(10, 1));
  EXPECT_EQ(learning.getDataLength(), 10u);
  EXPECT_TRUE(learning.isLearning());
}

TEST_F(StudyCore, TheKeyListKeepsOneEntryPerTagInTagOrder) {
  IRKeyList list;
  list.keep(8, Data{1});
  list.keep(6, Data{2});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.keys()[0]["irbtnTag"].toInteger(), 6);
  EXPECT_EQ(list.keys()[1]["irbtnTag"].toInteger(), 8);
  // Learned again: the same place, the new code, the same length.
  list.keep(8, Data{3, 3});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.keys()[1]["irbtnCMDData"].data(), (Data{3, 3}));
  EXPECT_TRUE(list.keys()[1]["irbtnStudied"].toBool());
  EXPECT_TRUE(list.hasCode(6));
  EXPECT_FALSE(list.hasCode(7));
  // A re-learned key of a list that was never sorted keeps its place too.
  IRKeyList unsorted(lintel::platform::Array{
      lintel::platform::Value(lintel::platform::Dictionary{{"irbtnTag", lintel::platform::Value(9)}}),
      lintel::platform::Value(lintel::platform::Dictionary{{"irbtnTag", lintel::platform::Value(2)}})});
  unsorted.keep(2, Data{5});
  EXPECT_EQ(unsorted.keys()[1]["irbtnTag"].toInteger(), 2);
  // Custom keys: added unlearned with a name and no code, appended as they come; learning one
  // replaces its record with the name kept.
  IRKeyList custom;
  custom.addOneCustomBtnInfoWithTag(1, "开关");
  custom.addOneCustomBtnInfoWithTag(2, "开关");
  EXPECT_FALSE(custom.keys()[0]["irbtnStudied"].toBool());
  EXPECT_FALSE(custom.keys()[0]["irbtnCMDData"].isData());
  custom.keep(2, Data{9}, "开关");
  ASSERT_EQ(custom.size(), 2u);
  EXPECT_EQ(custom.keys()[1]["irbtnName"].toString(), "开关");
  EXPECT_TRUE(custom.keys()[1]["irbtnStudied"].toBool());
  EXPECT_EQ(custom.studiedCount(), 1u);
}

TEST_F(StudyCore, EachMemberKnowsItsTypeTagsAndWhenADeviceIsComplete) {
  struct Case {
    std::int64_t type;
    const char* member;
    std::int64_t lastTag, completeTag;
    std::size_t incomplete, complete;  // key counts saved NO and YES (0: none reaches YES)
  } cases[] = {
      {6, "IRStudyTelevisionViewController", 25, 30, 17, 18},
      {1, "IRStudyDVDViewController", 19, 30, 19, 0},
      {2, "IRStudyFanViewController", 22, 30, 21, 22},
      {4, "IRStudyProjectorViewController", 22, 30, 17, 18},
      {5, "IRStudySetTopBoxViewController", 23, 30, 17, 18},
      {3, "IRStudySetTopBoxViewController", 23, 30, 17, 18},
      {7, "IRStudyELampViewController", 23, 24, 22, 23},
  };
  for (const auto& c : cases) {
    const auto* m = lintel::ir::studyMemberForType(c.type);
    ASSERT_NE(m, nullptr) << c.type;
    EXPECT_STREQ(m->className, c.member);
    EXPECT_EQ(m->deviceType, c.type == 3 ? 5 : c.type);  // learned IP set-top boxes are set-top boxes
    EXPECT_EQ(m->firstTag, 1);
    EXPECT_EQ(m->lastTag, c.lastTag);
    EXPECT_EQ(m->completeTag, c.completeTag);
    auto keys = [](std::size_t n) {
      IRKeyList l;
      for (std::size_t t = 1; t <= n; ++t) l.keep(std::int64_t(t), Data{1});
      return l;
    };
    EXPECT_FALSE(lintel::ir::isStudyComplete(*m, keys(c.incomplete))) << c.member;
    if (c.complete) {
      EXPECT_TRUE(lintel::ir::isStudyComplete(*m, keys(c.complete))) << c.member;
    }
  }
  EXPECT_EQ(lintel::ir::studyMemberForType(0), nullptr);
  // A custom device is complete when every key it has is learned.
  const auto* custom = lintel::ir::studyMemberForType(8);
  ASSERT_NE(custom, nullptr);
  IRKeyList l;
  l.keep(1, Data{1});
  EXPECT_TRUE(lintel::ir::isStudyComplete(*custom, l));
  IRKeyList withUnlearned(lintel::platform::Array{
      l.keys()[0], lintel::platform::Value(lintel::platform::Dictionary{{"irbtnTag", lintel::platform::Value(2)},
                                                                        {"irbtnStudied", lintel::platform::Value(false)}})});
  EXPECT_FALSE(lintel::ir::isStudyComplete(*custom, withUnlearned));
}

TEST_F(StudyCore, EachKeyTableHoldsItsTagsOnceAndOnePlacePerKey) {
  struct Case {
    std::int64_t type;
    std::size_t labels;
  } cases[] = {{6, 2}, {1, 0}, {2, 0}, {4, 1}, {5, 2}, {7, 0}};
  for (const auto& c : cases) {
    const auto* m = lintel::ir::studyMemberForType(c.type);
    ASSERT_NE(m, nullptr);
    std::vector<std::int64_t> tags;
    std::set<std::pair<int, int>> places;
    std::set<std::string> properties;
    std::size_t labels = 0;
    for (const auto& k : m->keys) {
      EXPECT_TRUE(places.insert({k.row, k.column}).second) << m->className << " " << k.property;
      EXPECT_TRUE(properties.insert(k.property).second) << m->className << " " << k.property;
      if (k.isLabel) ++labels;
      else tags.push_back(k.tag);
    }
    std::sort(tags.begin(), tags.end());
    std::vector<std::int64_t> expected;
    for (std::int64_t t = m->firstTag; t <= m->lastTag; ++t) expected.push_back(t);
    EXPECT_EQ(tags, expected) << m->className;
    EXPECT_EQ(labels, c.labels) << m->className;
    EXPECT_TRUE(properties.count(m->fontKey)) << m->className;
  }
  // Tags 1-25, 1-19, 1-22, 1-22, 1-23 in that order, each with "complete" at 30.
  const std::pair<std::int64_t, std::int64_t> ranges[] = {{6, 25}, {1, 19}, {2, 22}, {4, 22}, {5, 23}};
  for (auto [type, last] : ranges) {
    EXPECT_EQ(lintel::ir::studyMemberForType(type)->lastTag, last);
    EXPECT_EQ(lintel::ir::studyMemberForType(type)->completeTag, 30);
  }
  // A few places the tables name: the projector's label sits between its volume keys, the
  // set-top box's row 4 holds only 0 and back, the DVD's arrows stand around "sure".
  auto find = [](std::int64_t type, const char* property) {
    for (const auto& k : lintel::ir::studyMemberForType(type)->keys)
      if (std::string(k.property) == property) return k;
    ADD_FAILURE() << property;
    return lintel::ir::IRRemoteKey{};
  };
  using K = lintel::ir::IRRemoteKey;
  EXPECT_EQ(find(4, "volumeLael").column, 1);
  EXPECT_EQ(find(4, "volumeLael").row, 4);
  EXPECT_EQ(find(5, "zeroBtn").column, 1);
  EXPECT_EQ(find(5, "backBtn").tag, 13);
  EXPECT_EQ(find(5, "volumeDowmBtn").tag, 20);
  EXPECT_EQ(find(1, "leftBtn").column, K::kLeftOfCentre);
  EXPECT_EQ(find(1, "rightBtn").column, K::kRightOfCentre);
  EXPECT_EQ(find(1, "sureBtn").column, K::kCentre);
  EXPECT_TRUE(find(2, "oneBtn").literal);
  EXPECT_FALSE(find(2, "coldBtn").literal);
}

TEST_F(StudyCore, GridsFollowEachMembersProportions) {
  using lintel::ir::IRRemoteKey;
  const auto& fan = *lintel::ir::studyMemberForType(2);
  auto row = [](const lintel::ir::IRStudyMember&, int r, int column = 0) {
    return IRRemoteKey{"", 1, "", true, r, column};
  };
  // y measured from the top of the key area: the screen's 92.8 is 28.8 here.
  struct Case {
    const char* what;
    const lintel::ir::IRStudyMember* member;
    bool create;
    double W, H;
    int r, column;
    double x, y, w, h;
  } cases[] = {
      {"fan use row 0", &fan, false, 320, 504, 0, 0, 16, 92.8 - 64, 60, 50.4},
      {"fan use row 5", &fan, false, 320, 504, 5, 3, 244, 488.8 - 64, 60, 50.4},
      {"fan create row 0", &fan, true, 320, 504, 0, 0, 16, 82.9 - 64, 60, 50.4},
      {"fan create row 5", &fan, true, 320, 504, 5, 0, 16, 429.4 - 64, 60, 50.4},
      {"fan landscape", &fan, false, 568, 256, 0, 1, 28.4 * 2 + 106.5, 256 * 0.4 / 7, 106.5, 25.6},
      {"television row 0", lintel::ir::studyMemberForType(6), false, 320, 504, 0, 0, 16, 75.2 - 64, 60, 50.4},
      {"television landscape", lintel::ir::studyMemberForType(6), false, 568, 256, 0, 0, 16, 256.0 / 45, 122,
       25.6},
      {"dvd use row 4 centred", lintel::ir::studyMemberForType(1), false, 320, 504, 4, IRRemoteKey::kCentre, 130,
       18.9 + 4 * 69.3, 60, 50.4},
      {"dvd create left of centre", lintel::ir::studyMemberForType(1), true, 320, 504, 5,
       IRRemoteKey::kLeftOfCentre, 54, 11.2 + 5 * 61.6, 60, 50.4},
      {"projector create right of centre", lintel::ir::studyMemberForType(4), true, 320, 504, 6,
       IRRemoteKey::kRightOfCentre, 206, 14.112 + 6 * 54.432, 60, 40.32},
      // (Its rows of 10 % would end 0.08 points above the complete key: they shrink to end one
      // row gap above it.)
      {"set-top box create", lintel::ir::studyMemberForType(5), true, 320, 504, 7, 0, 16,
       5.04 + 7 * ((443.6 - 9 * 5.04) / 8 + 5.04), 60, (443.6 - 9 * 5.04) / 8},
  };
  for (const auto& c : cases) {
    const auto f = lintel::ir::keyFrame(*c.member, row(*c.member, c.r, c.column), c.create, c.W, c.H, 320);
    EXPECT_NEAR(f.x, c.x, 1e-9) << c.what;
    EXPECT_NEAR(f.y, c.y, 1e-9) << c.what;
    EXPECT_NEAR(f.width, c.w, 1e-9) << c.what;
    EXPECT_NEAR(f.height, c.h, 1e-9) << c.what;
  }
  const auto complete = lintel::ir::completeKeyFrame(fan, 320, 504, 320);
  EXPECT_NEAR(complete.x, 130, 1e-9);
  EXPECT_NEAR(complete.y, 507.6 - 64, 1e-9);

  // The complete key lies below the last row in create mode, in both orientations, at least one
  // row gap (and 4 points) below it: every member's rows shrink where they would come nearer.
  for (std::int64_t type : {6, 1, 2, 4, 5, 7}) {
    const auto& m = *lintel::ir::studyMemberForType(type);
    for (auto [W, H] : {std::pair{320.0, 504.0}, std::pair{568.0, 256.0}, std::pair{667.0, 311.0},
                        std::pair{375.0, 603.0}, std::pair{1280.0, 960.0}}) {
      double lastBottom = 0;
      for (const auto& k : m.keys) lastBottom = std::max(lastBottom, lintel::ir::keyFrame(m, k, true, W, H, 320).bottom());
      const double rowGap = lintel::ir::keyFrame(m, m.keys.front(), true, W, H, 320).y;  // row 0 starts one gap down
      EXPECT_GE(rowGap, 4 - 1e-9) << m.className << " " << W;  // rows at least 4 points apart
      EXPECT_GE(lintel::ir::completeKeyFrame(m, W, H, 320).y - lastBottom, rowGap - 1e-9) << m.className << " " << W;
    }
  }
  // The set-top box in a small wide window: rows 4 points apart (its 1 % of H would be 2.56),
  // the last 4 points above the complete key, which keeps its height.
  const auto& stb = *lintel::ir::studyMemberForType(5);
  const auto last = lintel::ir::keyFrame(stb, row(stb, 7), true, 568, 256, 320);
  EXPECT_NEAR(lintel::ir::completeKeyFrame(stb, 568, 256, 320).y - last.bottom(), 4, 1e-9);
  EXPECT_NEAR(lintel::ir::completeKeyFrame(stb, 568, 256, 320).height, 25.6, 1e-9);
  // The DVD player's rows keep their height where they clear the complete key (320 x 504) and
  // shrink where they would not (568 x 256, where they ended 1.4 points above it).
  const auto& dvd = *lintel::ir::studyMemberForType(1);
  EXPECT_NEAR(lintel::ir::keyFrame(dvd, row(dvd, 6), true, 320, 504, 320).height, 50.4, 1e-9);
  EXPECT_LT(lintel::ir::keyFrame(dvd, row(dvd, 6), true, 568, 256, 320).height, 25.6);
}
