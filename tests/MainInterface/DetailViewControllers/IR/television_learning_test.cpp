// Learning a television's key through the fake cloud relay, the process's link and hub, in
// virtual time: the learn request, the code's two chunks, the result screen's test send, the
// kept key and the saved device read back with plistlib.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/gateway_stage.h"
#include "MainInterface/DetailViewControllers/IR/IRDeviceViewController.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyTelevisionViewController.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudySuccessViewController.h"
#include "MainInterface/DetailViewControllers/IR/Data/learned_code_fixture.h"
#include "ir_screens_fixture.h"

using namespace ir_test;
using lintel::testing::screenshot;
using lintel::testing::tap;
using Bytes = std::vector<std::uint8_t>;

namespace {

class TelevisionLearning : public LearningRemotesTest {
 protected:
  std::vector<Bytes> sent(std::size_t count) {
    EXPECT_TRUE(stage.waitForCommands(count)) << "only " << stage.commandsSinceMark().size();
    return stage.commandsSinceMark();
  }
  // The key with `tag` is learned (in create mode a tap starts it; in use mode a long press and
  // "restudy") and kept on the result screen.
  void learnAndKeep(IRStudyTelevisionViewController* tv, int tag) {
    if (tv->isNowCreate()) {
      tap(tv->keyWithTag(tag));
    } else {
      longPress(tv->keyWithTag(tag));
      ASSERT_NE(tv->keyAlert(), nullptr);
      pressAlertButton(tv->keyAlert(), 1);  // restudy
    }
    settle();
    ASSERT_TRUE(tv->learning().isLearning());
    reportLearnedCode();
    IRStudySuccessViewController* result = nullptr;
    ASSERT_TRUE(waitForResultScreen(result));
    tap(result->studyNext());
    advance(500);
    ASSERT_EQ(nav->topViewController(), tv);
    ASSERT_TRUE(tv->hasUnsavedKeys());
  }
  // The stored devices' names with the byte counts of their keys' codes by tag.
  std::string storedCodes() {
    const auto json = QJsonDocument::fromJson(QByteArray::fromStdString(lintel::testing::plistAsJsonByPython(storePath)));
    std::string out;
    for (const auto& r : json.object()["array"].toArray())
      for (const auto& v : r.toObject()["dict"].toObject()["IRSceneDev"].toObject()["array"].toArray()) {
        const auto d = v.toObject()["dict"].toObject();
        out += (out.empty() ? "" : " ") + d["deviceName"].toObject()["string"].toString().toStdString() + "{";
        bool first = true;
        for (const auto& k : d["btnAndKeys"].toObject()["array"].toArray()) {
          const auto kd = k.toObject()["dict"].toObject();
          out += (first ? "" : " ") + std::to_string(kd["irbtnTag"].toObject()["int"].toInt()) + ":" +
                 std::to_string(QByteArray::fromBase64(kd["irbtnCMDData"].toObject()["data"].toString().toUtf8()).size());
          first = false;
        }
        out += "}";
      }
    return out;
  }
};

}  // namespace

TEST_F(TelevisionLearning, AKeyIsLearnedTestedKeptAndTheDeviceSaved) {
  auto* devices = new IRDeviceViewController(theTransponder);
  app->setTheCurrentIRSceneVC(devices);
  show(devices);
  auto* tv = new IRStudyTelevisionViewController(devices->iRSceneInfo(), theTransponder, true);
  push(tv);
  advance(400);
  EXPECT_EQ(tv->title(), "学习电视遥控器");
  ASSERT_NE(tv->keyWithTag(30), nullptr);
  screenshot(window.get(), "television_create");

  // "volUp" (tag 5) asks the transponder to learn, behind the prompt.
  stage.mark();
  tap(tv->keyWithTag(5));
  settle();
  ASSERT_NE(tv->theMSGView(), nullptr);
  EXPECT_TRUE(tv->learning().isLearning());
  auto frames = sent(1);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0], (Bytes{0xA7, 0x09, 0x34, 0x12, 0x01, 0x02, 0x03, 0x00, 0x30, 0x10, 0x40}));
  screenshot(window.get(), "learning_prompt");

  // The code comes back in two chunks: the result screen opens.
  reportLearnedCode();
  IRStudySuccessViewController* result = nullptr;
  ASSERT_TRUE(waitForResultScreen(result));
  EXPECT_FALSE(tv->learning().isLearning());
  EXPECT_EQ(app->IRStudyDelegate(), nullptr);  // the window has ended
  advance(400);
  screenshot(window.get(), "learning_result");

  // "test" sends the 112-byte record in two messages.
  stage.mark();
  tap(result->testBtn());
  frames = sent(2);
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(Bytes(frames[0].begin(), frames[0].begin() + 8), (Bytes{0xA7, 0x47, 0x34, 0x12, 0x01, 0x03, 0x70, 0x00}));
  EXPECT_EQ(frames[0].size(), 8u + 64 + 1);
  EXPECT_EQ(Bytes(frames[1].begin(), frames[1].begin() + 8), (Bytes{0xA7, 0x47, 0x34, 0x12, 0x01, 0x03, 0x70, 0x01}));

  // "studyNext" keeps it for the key.
  tap(result->studyNext());
  advance(500);
  EXPECT_EQ(nav->topViewController(), tv);
  ASSERT_TRUE(tv->theNewCreateArray().hasCode(5));
  EXPECT_EQ(tv->theNewCreateArray().entryWithTag(5)->operator[]("irbtnCMDData").data().size(), 112u);

  // "complete" names the device and saves it through the device screen.
  tap(tv->keyWithTag(30));
  nameInPopUp("客厅电视");
  EXPECT_EQ(toasts().last(), "添加成功");
  const auto json = QJsonDocument::fromJson(QByteArray::fromStdString(lintel::testing::plistAsJsonByPython(storePath)));
  const auto room0 = json.object()["array"].toArray()[0].toObject()["dict"].toObject();
  const auto dev = room0["IRSceneDev"].toObject()["array"].toArray()[0].toObject()["dict"].toObject();
  EXPECT_EQ(dev["deviceName"].toObject()["string"].toString(), "客厅电视");
  EXPECT_EQ(dev["deviceType"].toObject()["int"].toInt(), 6);
  EXPECT_TRUE(dev["isStudy"].toObject()["bool"].toBool());
  EXPECT_FALSE(dev["success"].toObject()["bool"].toBool());
  const auto keys = dev["btnAndKeys"].toObject()["array"].toArray();
  ASSERT_EQ(keys.size(), 1);
  const auto key = keys[0].toObject()["dict"].toObject();
  EXPECT_EQ(key["irbtnTag"].toObject()["int"].toInt(), 5);
  EXPECT_TRUE(key["irbtnStudied"].toObject()["bool"].toBool());
  EXPECT_EQ(QByteArray::fromBase64(key["irbtnCMDData"].toObject()["data"].toString().toUtf8()).size(), 112);
}

TEST_F(TelevisionLearning, WithoutAnAnswerTheWindowEndsAfterFifteenSeconds) {
  auto* devices = new IRDeviceViewController(theTransponder);
  show(devices);
  auto* tv = new IRStudyTelevisionViewController(devices->iRSceneInfo(), theTransponder, true);
  push(tv);
  tap(tv->keyWithTag(6));
  settle();
  EXPECT_TRUE(tv->learning().isLearning());
  advance(15000);
  EXPECT_FALSE(tv->learning().isLearning());
  EXPECT_EQ(toasts().last(), "学习超时");
  EXPECT_EQ(nav->topViewController(), tv);
  EXPECT_EQ(app->IRStudyDelegate(), nullptr);
}

TEST_F(TelevisionLearning, InUseModeKeysSendTheirCodesAndOnlyALearnedDeviceRelearns) {
  lintel::platform::Data frame{0x30, 0x00, 0x01, 0xA0, 0x5F, 0x00, 0x26, 0x02, 0x58, 0xB0};
  auto matched = device<IRTelevision>("电视", 6);
  matched->setIsStudySuccess(true);
  matched->setIRButtonsAndKeys({lintel::platform::Value(lintel::platform::Dictionary{
      {"irbtnTag", lintel::platform::Value(6)},
      {"irbtnCMDData", lintel::platform::Value(frame)},
      {"irbtnStudied", lintel::platform::Value(true)}})});
  auto learnedTv = device<IRTelevision>("卧室电视", 6);
  learnedTv->setIsCreatedByStudy(true);
  writeStore({room("卧室", 0, {matched, learnedTv})});
  auto* devices = new IRDeviceViewController(theTransponder);
  app->setTheCurrentIRSceneVC(devices);
  show(devices);
  lintel::testing::tap(devices->tiles()[0]);
  settle();
  advance(400);  // the remote slides in
  auto* tv = dynamic_cast<IRStudyTelevisionViewController*>(nav->topViewController());
  ASSERT_NE(tv, nullptr);
  EXPECT_EQ(tv->title(), "智能电视:电视");
  EXPECT_EQ(tv->keyWithTag(30), nullptr);  // no complete key in use mode
  // Row 0 lies one row gap (H / 45) below the bars: 64 + 11.2 from the screen's top.
  EXPECT_NEAR(tv->keyFrame(IRStudyTelevisionViewController::keyTable()[0], 320, 504).y(), 11.2, 0.001);
  EXPECT_NEAR(tv->keyFrame(IRStudyTelevisionViewController::keyTable()[0], 320, 504).height(), 50.4, 0.001);

  stage.mark();
  tap(tv->keyWithTag(6));   // power: the matched frame
  tap(tv->keyWithTag(7));   // mute: no code, nothing
  auto frames = sent(1);
  ASSERT_FALSE(frames.empty());
  Bytes expected{0xA7, 0x10, 0x34, 0x12, 0x01, 0x03, 0x0A, 0x00};
  for (auto b : frame) expected.push_back(b);
  EXPECT_EQ(frames[0], expected);
  stage.mark();
  EXPECT_TRUE(stage.commandsSinceMark().empty());
  // A matched device offers no re-learning.
  longPress(tv->keyWithTag(6));
  EXPECT_EQ(tv->keyAlert(), nullptr);
  nav->popViewControllerAnimated(false);
  settle();

  // A learned one does: long press, "restudy", and the save button shows.
  lintel::testing::tap(devices->tiles()[1]);
  settle();
  advance(400);  // the remote slides in
  tv = dynamic_cast<IRStudyTelevisionViewController*>(nav->topViewController());
  ASSERT_NE(tv, nullptr);
  ASSERT_NE(tv->saveBtn(), nullptr);
  EXPECT_FALSE(tv->saveBtn()->isVisible());
  longPress(tv->keyWithTag(6));
  ASSERT_NE(tv->keyAlert(), nullptr);
  pressAlertButton(tv->keyAlert(), 1);
  EXPECT_TRUE(tv->learning().isLearning());
  EXPECT_TRUE(tv->saveBtn()->isVisible());
  advance(15000);
}

TEST_F(TelevisionLearning, TheResultScreenAsksOnLeavingAndHandsTheCodeOnce) {
  struct Keeper : QObject, IRStudyOneButtonSuccessAndSaveDataDelegate {
    void studyOneIRButtonSuccessAndSaveDataWithBtnName(const QString&, std::int64_t tag) override { kept.push_back(tag); }
    std::vector<std::int64_t> kept;
  } keeper;
  auto* root = new ZqDefaultViewController;
  show(root);
  struct Case {
    const char* how;
    int answer;  // alert answer, or -1: the restudy key
    std::size_t kept;
  } cases[] = {{"noSave", 0, 0}, {"save", 1, 1}, {"restudy", -1, 0}};
  for (const auto& c : cases) {
    keeper.kept.clear();
    auto* result = new IRStudySuccessViewController(lintel::platform::Data(112, 1), 112, theTransponder, "", 9);
    result->setIRStudyButtonSuccessSaveDataDelegate(&keeper);
    push(result);
    EXPECT_EQ(result->testBtn()->geometry(), QRect(32, 5, 64, 40)) << c.how;
    EXPECT_EQ(result->reStudy()->geometry().x(), 128);
    EXPECT_EQ(result->studyNext()->geometry().x(), 224);
    if (c.answer >= 0) {
      EXPECT_FALSE(result->navigationShouldPopOnBackButton());
      ASSERT_NE(result->leaveAlert(), nullptr);
      pressAlertButton(result->leaveAlert(), c.answer);
    } else {
      tap(result->reStudy());
      advance(500);
    }
    EXPECT_EQ(nav->topViewController(), root) << c.how;
    EXPECT_EQ(keeper.kept.size(), c.kept) << c.how;
  }
}

// A long press ends the key's own touch. In use mode, a learned television's "power" is
// long-pressed, "restudy" chosen and the new code arrives: the first "test" on the result
// screen (which covers the remote) sends the new code, once, and never the old stored one.
TEST_F(TelevisionLearning, AfterALongPressAndARelearnTheFirstTestSendsTheNewCodeOnce) {
  lintel::platform::Data old{0x30, 0x00, 0x01, 0xA0, 0x5F, 0x00, 0x26, 0x02, 0x58, 0xB0};
  auto learnedTv = device<IRTelevision>("卧室电视", 6);
  learnedTv->setIsCreatedByStudy(true);
  learnedTv->setIRButtonsAndKeys({lintel::platform::Value(lintel::platform::Dictionary{
      {"irbtnTag", lintel::platform::Value(6)},
      {"irbtnCMDData", lintel::platform::Value(old)},
      {"irbtnStudied", lintel::platform::Value(true)}})});
  writeStore({room("卧室", 0, {learnedTv})});
  auto* devices = deviceScreen();
  tap(devices->tiles()[0]);
  settle();
  advance(400);  // the remote slides in
  auto* tv = dynamic_cast<IRStudyTelevisionViewController*>(nav->topViewController());
  ASSERT_NE(tv, nullptr);
  longPress(tv->keyWithTag(6));
  EXPECT_FALSE(tv->keyWithTag(6)->isTracking());
  ASSERT_NE(tv->keyAlert(), nullptr);
  pressAlertButton(tv->keyAlert(), 1);  // restudy
  ASSERT_TRUE(tv->learning().isLearning());
  reportLearnedCode();
  IRStudySuccessViewController* result = nullptr;
  ASSERT_TRUE(waitForResultScreen(result));
  advance(400);

  stage.mark();
  tap(result->testBtn());
  auto frames = sent(2);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(Bytes(frames[0].begin(), frames[0].begin() + 8), (Bytes{0xA7, 0x47, 0x34, 0x12, 0x01, 0x03, 0x70, 0x00}));
  EXPECT_EQ(Bytes(frames[1].begin(), frames[1].begin() + 8), (Bytes{0xA7, 0x47, 0x34, 0x12, 0x01, 0x03, 0x70, 0x01}));
  lintel::platform::drainGlobalQueues();
  settle();
  EXPECT_EQ(stage.commandsSinceMark().size(), 2u);  // nothing more: not the old code
  EXPECT_FALSE(tv->learning().isLearning());
}

// In create mode a long press opens nothing, but it still ends the key's touch: after
// long presses on the keys and a key learned, the first "test" sends the code and starts
// no new learning.
TEST_F(TelevisionLearning, InCreateModeLongPressedKeysTakeNoLaterClick) {
  auto* devices = deviceScreen();
  auto* tv = new IRStudyTelevisionViewController(devices->iRSceneInfo(), theTransponder, true);
  push(tv);
  advance(400);
  for (const auto& key : IRStudyTelevisionViewController::keyTable()) {
    if (key.isLabel || key.tag == 5) continue;
    if (auto* b = tv->keyWithTag(key.tag); b && b->isVisible()) longPress(b);
  }
  EXPECT_EQ(tv->keyAlert(), nullptr);
  EXPECT_FALSE(tv->learning().isLearning());
  tap(tv->keyWithTag(5));
  settle();
  ASSERT_TRUE(tv->learning().isLearning());
  reportLearnedCode();
  IRStudySuccessViewController* result = nullptr;
  ASSERT_TRUE(waitForResultScreen(result));
  advance(400);

  stage.mark();
  tap(result->testBtn());
  auto frames = sent(2);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0][1], 0x47);
  EXPECT_EQ(frames[1][1], 0x47);
  lintel::platform::drainGlobalQueues();
  settle();
  EXPECT_EQ(stage.commandsSinceMark().size(), 2u);  // no learn request
  EXPECT_FALSE(tv->learning().isLearning());
  EXPECT_EQ(nav->topViewController(), result);
}

// Learned work is dropped only by the user's word. In use mode a key re-learned and kept but not
// saved: the back button asks; "noSave" leaves the stored code as it was, "save" writes the new
// one; either way the screen goes. With nothing new the back button leaves at once.
TEST_F(TelevisionLearning, LeavingWithARelearnedKeyUnsavedAsksFirst) {
  struct Case {
    const char* how;
    int answer;
    const char* stored;
  } cases[] = {{"noSave", 0, "卧室电视{6:10}"}, {"save", 1, "卧室电视{6:112}"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    auto learnedTv = device<IRTelevision>("卧室电视", 6);
    learnedTv->setIsCreatedByStudy(true);
    learnedTv->setIRButtonsAndKeys({lintel::platform::Value(lintel::platform::Dictionary{
        {"irbtnTag", lintel::platform::Value(6)},
        {"irbtnCMDData", lintel::platform::Value(lintel::platform::Data(10, 7))},
        {"irbtnStudied", lintel::platform::Value(true)}})});
    writeStore({room("卧室", 0, {learnedTv})});
    auto* devices = deviceScreen();
    auto open = [&] {
      tap(devices->tiles()[0]);
      settle();
      advance(400);  // the remote slides in
      return dynamic_cast<IRStudyTelevisionViewController*>(nav->topViewController());
    };
    auto* tv = open();
    ASSERT_NE(tv, nullptr);
    tap(tv->leftBarButton());  // nothing new: out at once
    advance(500);
    ASSERT_EQ(nav->topViewController(), devices);

    tv = open();
    ASSERT_NE(tv, nullptr);
    learnAndKeep(tv, 6);
    tap(tv->leftBarButton());
    ASSERT_EQ(nav->topViewController(), tv);
    ASSERT_NE(tv->leaveAlert(), nullptr);
    EXPECT_EQ(tv->leaveAlert()->title(), "保存学习到的红外码?");
    pressAlertButton(tv->leaveAlert(), c.answer);
    EXPECT_EQ(nav->topViewController(), devices);
    EXPECT_EQ(storedCodes(), c.stored);
    advance(3500);
  }
}

// A double click on "complete": its first click opens the naming pop-up, its second lands on
// the pop-up's backdrop and must not close it. The pop-up stays to be filled in.
TEST_F(TelevisionLearning, ADoubleClickOnCompleteLeavesTheNamingPopUpOpen) {
  auto* devices = deviceScreen();
  auto* tv = new IRStudyTelevisionViewController(devices->iRSceneInfo(), theTransponder, true);
  push(tv);
  advance(400);
  learnAndKeep(tv, 5);
  lintel::testing::windowDoubleClick(tv->keyWithTag(30));
  advance(500);
  ASSERT_NE(openPopUp("IRAddAlertView"), nullptr);
  nameInPopUp("客厅电视");
  EXPECT_EQ(toasts().last(), "添加成功");
  EXPECT_EQ(storedCodes(), "客厅电视{5:112}");
}

// Create mode: "complete" names the device once. Pressed again with nothing new it does nothing;
// with a key learned since, it writes the keys to the same device, under the same name, without
// a pop-up. Leaving a new device with learned keys asks; "save" names it first, then leaves.
TEST_F(TelevisionLearning, CompleteNamesOnceAndLeavingAskedSavesTheNewDevice) {
  auto* devices = deviceScreen();
  auto* tv = new IRStudyTelevisionViewController(devices->iRSceneInfo(), theTransponder, true);
  push(tv);
  advance(400);
  learnAndKeep(tv, 5);
  tap(tv->keyWithTag(30));
  nameInPopUp("客厅电视");
  EXPECT_EQ(toasts().last(), "添加成功");
  EXPECT_FALSE(tv->hasUnsavedKeys());
  advance(3500);
  tap(tv->keyWithTag(30));
  EXPECT_EQ(openPopUp("IRAddAlertView"), nullptr);
  EXPECT_TRUE(toasts().isEmpty());
  learnAndKeep(tv, 6);
  tap(tv->keyWithTag(30));
  EXPECT_EQ(openPopUp("IRAddAlertView"), nullptr);
  EXPECT_EQ(toasts().last(), "添加成功");
  EXPECT_EQ(storedCodes(), "客厅电视{5:112 6:112}");
  EXPECT_EQ(devices->iRDeviceArray().size(), 1u);
  EXPECT_EQ(tv->navigationShouldPopOnBackButton(), true);  // all saved: no question

  // A second new device, left through the bar's back button with a key learned.
  nav->popViewControllerAnimated(false);
  settle();
  tv = new IRStudyTelevisionViewController(devices->iRSceneInfo(), theTransponder, true);
  push(tv);
  advance(400);
  learnAndKeep(tv, 7);
  tap(barButton("backButton"));
  advance(500);
  ASSERT_EQ(nav->topViewController(), tv);
  ASSERT_NE(tv->leaveAlert(), nullptr);
  pressAlertButton(tv->leaveAlert(), 1);  // save: the naming pop-up first
  ASSERT_EQ(nav->topViewController(), tv);
  nameInPopUp("卧室电视");
  advance(500);
  EXPECT_EQ(nav->topViewController(), devices);
  EXPECT_EQ(storedCodes(), "客厅电视{5:112 6:112} 卧室电视{7:112}");
}
