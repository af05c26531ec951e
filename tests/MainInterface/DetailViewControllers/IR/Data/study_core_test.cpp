// Learning infrared keys without screens, in virtual time: the working key list, one key's
// learning from the gateway's chunks, and the family's completeness rules.
#include <gtest/gtest.h>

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
  EXPECT_EQ(seen.record.size(), 112u);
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
