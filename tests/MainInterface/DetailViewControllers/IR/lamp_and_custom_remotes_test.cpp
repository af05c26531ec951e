// The lamp remote and the custom device remote, offscreen against the fake cloud relay: the
// lamp's keys, titles, bar buttons and grid; the custom remote's keys added and named by the
// user on its grid of 50, the add button that lives on the bar only while the screen shows, and
// keys learned, saved with their names and used from the device screen.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/gateway_stage.h"
#include "MainInterface/DetailViewControllers/IR/Data/learned_code_fixture.h"
#include "MainInterface/DetailViewControllers/IR/IRAddAlertView.h"
#include "MainInterface/DetailViewControllers/IR/IRDeviceViewController.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudySuccessViewController.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyViewControllers.h"
#include "ir_screens_fixture.h"
#include "platform/strings.h"
#include "support/screen_checks.h"

using namespace ir_test;
using lintel::platform::Button;
using lintel::testing::screenshot;
using lintel::testing::tap;
using Bytes = std::vector<std::uint8_t>;

namespace {

class LampAndCustom : public LearningRemotesTest {
 protected:
  void TearDown() override {
    lintel::platform::setLanguage("zh-Hans");
    LearningRemotesTest::TearDown();
  }
  // Learns the key `tag` of `remote` through the fake gateway: the learn request, the code's two
  // chunks, the result screen; its "test" sends the 112 bytes in two payloads.
  IRStudySuccessViewController* learn(IRStudyRemoteViewController* remote, int tag) {
    stage.mark();
    tap(remote->keyWithTag(tag));
    settle();
    EXPECT_TRUE(remote->learning().isLearning());
    EXPECT_TRUE(stage.waitForCommands(1));
    const auto request = stage.commandsSinceMark();
    EXPECT_FALSE(request.empty());
    if (!request.empty()) {
      EXPECT_EQ(request[0], (Bytes{0xA7, 0x09, 0x34, 0x12, 0x01, 0x02, 0x03, 0x00, 0x30, 0x10, 0x40}));
    }
    reportLearnedCode();
    IRStudySuccessViewController* result = nullptr;
    EXPECT_TRUE(waitForResultScreen(result));
    if (!result) return nullptr;
    advance(400);
    stage.mark();
    tap(result->testBtn());
    const auto sent = stage.allCommandsSinceMark();
    EXPECT_EQ(sent.size(), 2u);
    if (sent.size() == 2) {
      EXPECT_EQ(Bytes(sent[0].begin(), sent[0].begin() + 8), (Bytes{0xA7, 0x47, 0x34, 0x12, 0x01, 0x03, 0x70, 0x00}));
      EXPECT_EQ(sent[0].size(), 8u + 64 + 1);
      EXPECT_EQ(Bytes(sent[1].begin(), sent[1].begin() + 8), (Bytes{0xA7, 0x47, 0x34, 0x12, 0x01, 0x03, 0x70, 0x01}));
      EXPECT_EQ(sent[1].size(), 8u + 48 + 1);
    }
    return result;
  }
  void keep(IRStudySuccessViewController* result) {
    ASSERT_NE(result, nullptr);
    tap(result->studyNext());
    advance(500);
  }
  // The devices of the store's first room, as plistlib reads them.
  QJsonArray storedDevices() const {
    const auto json = QJsonDocument::fromJson(QByteArray::fromStdString(lintel::testing::plistAsJsonByPython(storePath)));
    const auto room0 = json.object()["array"].toArray()[0].toObject()["dict"].toObject();
    return room0["IRSceneDev"].toObject()["array"].toArray();
  }
  IRStudyTheCustomViewController* openCustom(IRDeviceViewController* devices) {
    auto* custom = new IRStudyTheCustomViewController(devices->iRSceneInfo(), theTransponder, true);
    push(custom);
    advance(400);
    return custom;
  }
  void addKey(IRStudyTheCustomViewController* custom, const QString& name) {
    ASSERT_NE(custom->theAddBtn(), nullptr);
    tap(custom->theAddBtn());
    nameInPopUp(name);
  }
  QWidget* addButtonOnTheBar() {
    settle();
    return nav->navigationBar()->findChild<QWidget*>("theAddBtn");
  }
};

}  // namespace

TEST_F(LampAndCustom, TheLampsKeysTitlesGridAndBarButtons) {
  auto* devices = deviceScreen();
  // "1" to "6" and "A" to "D" stand as they are in either language; the others follow it.
  for (const char* language : {"en", "zh-Hans"}) {
    lintel::platform::setLanguage(language);
    auto* lamp = new IRStudyELampViewController(devices->iRSceneInfo(), theTransponder, true);
    push(lamp);
    std::vector<int> tags;
    for (const auto& k : lamp->member().keys) {
      tags.push_back(k.tag);
      Button* b = lamp->keyWithTag(k.tag);
      ASSERT_NE(b, nullptr) << k.property;
      EXPECT_EQ(b->objectName(), k.property);
      if (k.literal) {
        EXPECT_EQ(b->currentTitle(), QString::fromUtf8(k.label)) << language;
      } else {
        EXPECT_EQ(b->currentTitle().toStdString(), lintel::platform::localizedString(k.label)) << language;
      }
    }
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(tags.front(), 1);
    EXPECT_EQ(tags.back(), 23);
    EXPECT_EQ(tags.size(), 23u);
    EXPECT_EQ(lamp->keyWithTag(10)->currentTitle().toStdString(), lintel::platform::localizedString("study"));
    ASSERT_NE(lamp->keyWithTag(24), nullptr);  // complete
    nav->popViewControllerAnimated(false);
    settle();
  }
  EXPECT_EQ(lintel::platform::localizedString("allOn"), "全开");

  // Create mode: the back button "goback", no save button; keys 40.32 high, the complete key's
  // top at 517.68 from the screen's top.
  auto* lamp = new IRStudyELampViewController(devices->iRSceneInfo(), theTransponder, true);
  push(lamp);
  advance(400);
  ASSERT_NE(barButton("leftBarButton"), nullptr);
  EXPECT_EQ(lamp->leftBarButton()->currentTitle(), "返回");
  EXPECT_EQ(barButton("saveBtn"), nullptr);
  expectPlaced(lamp->keyWithTag(1), QRectF(16, 0.028 * 504, 60, 40.32), "allOn");
  expectPlaced(lamp->keyWithTag(24), QRectF(130, 517.68 - 64, 60, 40.32), "complete");
  screenshot(window.get(), "lamp_create");
  window->resize(568, 320);
  advance(600);
  EXPECT_LE(lamp->keyWithTag(23)->geometry().bottom(), lamp->keyWithTag(24)->geometry().top());
  EXPECT_LE(lamp->keyWithTag(24)->geometry().bottom(), 256);
  window->resize(320, 568);
  advance(600);
  tap(lamp->leftBarButton());
  advance(500);
  EXPECT_EQ(nav->topViewController(), devices);

  // Use mode, a learned lamp: keys 60 x 50.4, row 1 at 75.2, row 8 at 506.4; the save button
  // shows after a long press and "restudy", and hides when tapped.
  auto saved = device<IRELamp>("台灯", 7);
  saved->setIsCreatedByStudy(true);
  writeStore({room("卧室", 0, {saved})});
  devices = deviceScreen();
  tap(devices->tiles()[0]);
  settle();
  auto* inUse = dynamic_cast<IRStudyELampViewController*>(nav->topViewController());
  ASSERT_NE(inUse, nullptr);
  advance(400);
  EXPECT_EQ(inUse->title(), "智能电灯:台灯");
  EXPECT_EQ(inUse->keyWithTag(24), nullptr);
  expectPlaced(inUse->keyWithTag(2), QRectF(244, 75.2 - 64, 60, 50.4), "allOff");
  expectPlaced(inUse->keyWithTag(23), QRectF(130, 506.4 - 64, 60, 50.4), "setting");
  expectPlaced(inUse->keyWithTag(20), QRectF(54, 506.4 - 64 - 61.6, 60, 50.4), "time2");
  EXPECT_EQ(barButton("saveBtn"), nullptr);
  screenshot(window.get(), "lamp_use");
  longPress(inUse->keyWithTag(5));
  ASSERT_NE(inUse->keyAlert(), nullptr);
  pressAlertButton(inUse->keyAlert(), 1);  // restudy
  ASSERT_NE(barButton("saveBtn"), nullptr);
  advance(15000);  // the learning runs out
  tap(barButton("saveBtn"));
  EXPECT_EQ(barButton("saveBtn"), nullptr);
  EXPECT_EQ(toasts().last(), "添加成功");
}

TEST_F(LampAndCustom, ALampKeyIsLearnedAndTheLampSavedAsType7) {
  auto* devices = deviceScreen();
  auto* lamp = new IRStudyELampViewController(devices->iRSceneInfo(), theTransponder, true);
  push(lamp);
  keep(learn(lamp, 10));  // the lamp's own "study" key is an ordinary key
  ASSERT_EQ(nav->topViewController(), lamp);
  EXPECT_TRUE(lamp->theNewCreateArray().hasCode(10));
  tap(lamp->keyWithTag(24));
  auto* popUp = qobject_cast<IRAddAlertView*>(openPopUp("IRAddAlertView"));
  ASSERT_NE(popUp, nullptr);
  EXPECT_TRUE(popUp->titleLabel()->text().endsWith(":电灯"));
  nameInPopUp("台灯");
  EXPECT_EQ(toasts().last(), "添加成功");
  const auto dev = storedDevices()[0].toObject()["dict"].toObject();
  EXPECT_EQ(dev["deviceType"].toObject()["int"].toInt(), 7);
  EXPECT_TRUE(dev["isStudy"].toObject()["bool"].toBool());
  EXPECT_FALSE(dev["success"].toObject()["bool"].toBool());
  EXPECT_EQ(dev["btnAndKeys"].toObject()["array"].toArray().size(), 1);
}

TEST_F(LampAndCustom, CustomKeysFillTheGridOfFiftyAndTheAddButtonLivesOnlyWhileTheScreenShows) {
  auto* devices = deviceScreen();
  auto* custom = openCustom(devices);
  EXPECT_EQ(custom->title(), "学习自定义遥控器");
  ASSERT_NE(addButtonOnTheBar(), nullptr);
  EXPECT_TRUE(addButtonOnTheBar()->isVisible());
  EXPECT_EQ(addButtonOnTheBar()->geometry(), nav->navigationBar()->fromBarRect(QRect(320 - 85, 7, 30, 30)));
  ASSERT_NE(barButton("completeBtn"), nullptr);
  // "complete" without keys is refused.
  tap(barButton("completeBtn"));
  EXPECT_EQ(toasts().last(), "请先添加按键");
  EXPECT_EQ(openPopUp("IRAddAlertView"), nullptr);

  // Fifty keys, two with one name: each keeps its own record and tag.
  for (int n = 1; n <= 50; ++n) addKey(custom, n <= 2 ? QStringLiteral("开关") : QStringLiteral("键%1").arg(n));
  ASSERT_EQ(custom->buttonsArray().size(), 50u);
  EXPECT_EQ(custom->keyWithTag(1)->currentTitle(), "开关");
  EXPECT_EQ(custom->keyWithTag(2)->currentTitle(), "开关");
  ASSERT_EQ(custom->theNewCreateArray().size(), 50u);
  EXPECT_EQ(custom->theNewCreateArray().keys()[1]["irbtnTag"].toInteger(), 2);
  EXPECT_EQ(custom->theNewCreateArray().keys()[1]["irbtnName"].toString(), "开关");
  EXPECT_FALSE(custom->theNewCreateArray().keys()[1]["irbtnStudied"].toBool());
  // Keys 54.4 x 39.312: key 1 at (8, 74.08), key 50 at (257.6, 518.608) ending at 557.92.
  expectPlaced(custom->keyWithTag(1), QRectF(8, 74.08 - 64, 54.4, 39.312), "key 1");
  expectPlaced(custom->keyWithTag(50), QRectF(257.6, 518.608 - 64, 54.4, 39.312), "key 50");
  EXPECT_NEAR(custom->keyWithTag(50)->geometry().y() + custom->keyWithTag(50)->geometry().height(), 557.92 - 64, 1.0);
  // A 51st is refused with the number 50.
  tap(custom->theAddBtn());
  EXPECT_EQ(toasts().last(), "最多只能添加50个按键");
  EXPECT_EQ(openPopUp("IRAddAlertView"), nullptr);

  // Rotating, and leaving and coming back, put every key back in place; the add button leaves
  // the bar with the screen and comes back with it.
  auto place = [&](int n, double W, double H) {
    const auto f = lintel::ir::customKeyFrame(std::size_t(n - 1), W, H);
    return QRectF(f.x, f.y, f.width, f.height);
  };
  window->resize(568, 320);
  advance(600);
  expectPlaced(custom->keyWithTag(50), place(50, 568, 256), "landscape key 50");
  EXPECT_EQ(addButtonOnTheBar()->geometry(), nav->navigationBar()->fromBarRect(QRect(568 - 85, 7, 30, 30)));
  window->resize(320, 568);
  advance(600);
  push(new ZqDefaultViewController);
  EXPECT_EQ(addButtonOnTheBar(), nullptr);
  nav->popViewControllerAnimated(false);
  settle();
  ASSERT_NE(addButtonOnTheBar(), nullptr);
  for (int n : {1, 7, 50}) expectPlaced(custom->keyWithTag(n), place(n, 320, 504), "back: key " + std::to_string(n));
  nav->popViewControllerAnimated(false);
  settle();
  EXPECT_EQ(addButtonOnTheBar(), nullptr);
}

TEST_F(LampAndCustom, CustomKeysAreLearnedWithTheirNamesSavedAndUsed) {
  auto* devices = deviceScreen();
  auto* custom = openCustom(devices);
  // (The long-names pass names the keys at their longest: the result's title then composes the
  // longest name.)
  QStringList names;
  for (const char* name : {"电源", "音量", "静音"}) names << QString::fromStdString(lintel::testing::longName(name));
  for (const QString& name : names) addKey(custom, name);
  // The last key added is learned: its name titles the result screen, and no add button is
  // left on the bar over it.
  auto* result = learn(custom, 3);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->title(), "学习结果：" + names[2]);  // the result word, then the key's name
  screenshot(window.get(), "custom_key_learned");
  EXPECT_EQ(addButtonOnTheBar(), nullptr);
  keep(result);
  ASSERT_EQ(nav->topViewController(), custom);
  ASSERT_NE(addButtonOnTheBar(), nullptr);
  // A learned key offers a test or learning again; a key only added starts learning at once.
  tap(custom->keyWithTag(3));
  ASSERT_NE(custom->keyAlert(), nullptr);
  pressAlertButton(custom->keyAlert(), 0);  // test
  tap(custom->keyWithTag(1));
  EXPECT_TRUE(custom->learning().isLearning());
  advance(15000);

  tap(barButton("completeBtn"));
  auto* popUp = qobject_cast<IRAddAlertView*>(openPopUp("IRAddAlertView"));
  ASSERT_NE(popUp, nullptr);
  EXPECT_TRUE(popUp->titleLabel()->text().endsWith(":自定义"));
  nameInPopUp("空调扇");
  EXPECT_EQ(toasts().last(), "添加成功");
  // Read back: the records in tag order, the code only on the learned one.
  const auto dev = storedDevices()[0].toObject()["dict"].toObject();
  EXPECT_EQ(dev["deviceType"].toObject()["int"].toInt(), 8);
  EXPECT_TRUE(dev["isStudy"].toObject()["bool"].toBool());
  EXPECT_FALSE(dev["success"].toObject()["bool"].toBool());
  const auto keys = dev["btnAndKeys"].toObject()["array"].toArray();
  ASSERT_EQ(keys.size(), 3);
  for (int i = 0; i < 3; ++i) {
    const auto k = keys[i].toObject()["dict"].toObject();
    EXPECT_EQ(k["irbtnTag"].toObject()["int"].toInt(), i + 1);
    EXPECT_EQ(k["irbtnName"].toObject()["string"].toString(), names[i]);
    EXPECT_EQ(k["irbtnStudied"].toObject()["bool"].toBool(), i == 2);
    EXPECT_EQ(k.contains("irbtnCMDData"), i == 2);
  }
  EXPECT_EQ(QByteArray::fromBase64(keys[2].toObject()["dict"].toObject()["irbtnCMDData"].toObject()["data"].toString().toUtf8()).size(), 112);
  // Saved: a second press of the complete button names nothing, renames nothing, says nothing.
  advance(3500);
  tap(barButton("completeBtn"));
  EXPECT_EQ(openPopUp("IRAddAlertView"), nullptr);
  EXPECT_TRUE(toasts().isEmpty());
  EXPECT_EQ(storeSummary(), "SceneName(0)[空调扇(8)]");

  // Use mode from the device screen: the keys come back once, neither bar button shows before a
  // long press; an unlearned key sends nothing, the learned one its 112 bytes.
  nav->popViewControllerAnimated(false);
  settle();
  EXPECT_EQ(addButtonOnTheBar(), nullptr);
  devices = deviceScreen();
  tap(devices->tiles()[0]);
  settle();
  auto* inUse = dynamic_cast<IRStudyTheCustomViewController*>(nav->topViewController());
  ASSERT_NE(inUse, nullptr);
  advance(400);
  EXPECT_EQ(inUse->title(), "自定义设备:空调扇");
  ASSERT_EQ(inUse->buttonsArray().size(), 3u);
  EXPECT_TRUE(inUse->buttonsAdded());
  EXPECT_EQ(inUse->keyWithTag(2)->currentTitle(), "音量");
  EXPECT_EQ(barButton("theAddBtn"), nullptr);
  EXPECT_EQ(barButton("completeBtn"), nullptr);
  stage.mark();
  tap(inUse->keyWithTag(1));
  EXPECT_TRUE(stage.allCommandsSinceMark().empty());
  tap(inUse->keyWithTag(3));
  const auto sent = stage.allCommandsSinceMark();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].size() + sent[1].size(), 2u * 9 + 112);
  // Leaving and coming back keeps the three keys (loaded once).
  push(new ZqDefaultViewController);
  nav->popViewControllerAnimated(false);
  settle();
  EXPECT_EQ(inUse->buttonsArray().size(), 3u);
  longPress(inUse->keyWithTag(2));
  ASSERT_NE(inUse->keyAlert(), nullptr);
  pressAlertButton(inUse->keyAlert(), 1);  // restudy
  EXPECT_NE(barButton("theAddBtn"), nullptr);
  EXPECT_NE(barButton("completeBtn"), nullptr);
  advance(15000);
  tap(barButton("completeBtn"));  // saves the whole list
  EXPECT_EQ(toasts().last(), "添加成功");
  EXPECT_EQ(barButton("theAddBtn"), nullptr);
  EXPECT_EQ(barButton("completeBtn"), nullptr);
}

// In use mode the add and complete buttons are hidden until a re-learning: the bar's title then
// takes their room (a long device name is not shortened beside an empty bar), and gives it back
// while they show, at every window shape.
TEST_F(LampAndCustom, TheCustomRemotesTitleTakesTheRoomOfHiddenBarButtons) {
  auto* devices = deviceScreen();
  auto* custom = openCustom(devices);
  addKey(custom, "开关");
  advance(15000);
  tap(barButton("completeBtn"));
  const QString name = QStringLiteral("WWWWWWWWWWWWWWWWW1");  // 18 characters
  nameInPopUp(name);
  ASSERT_EQ(toasts().last(), "添加成功");
  nav->popViewControllerAnimated(false);
  settle();
  const QSize sizes[] = {{320, 568}, {375, 667}, {568, 280}, {568, 320}, {667, 375}, {375, 900}, {1280, 400}};
  for (const char* language : {"zh-Hans", "en"}) {
    lintel::platform::setLanguage(language);
    for (const QSize& size : sizes) {
      SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()) + " x " + std::to_string(size.height()));
      window->resize(size);
      advance(600);
      devices = deviceScreen();
      tap(devices->tiles()[0]);
      settle();
      auto* inUse = dynamic_cast<IRStudyTheCustomViewController*>(nav->topViewController());
      ASSERT_NE(inUse, nullptr);
      advance(400);
      ASSERT_TRUE(inUse->title().endsWith(name));
      lintel::platform::NavigationBar* bar = nav->navigationBar();
      auto* title = bar->findChild<lintel::platform::Label*>("navigationTitle");
      ASSERT_NE(title, nullptr);
      // Nothing on the right bounds the title's room; the title shows whole where the room holds it.
      EXPECT_EQ(bar->titleRoom().right() + 1, bar->width() - lintel::platform::NavigationBar::kTitleGap);
      const int needs = QFontMetrics(title->font()).horizontalAdvance(inUse->title());
      if (needs <= bar->titleRoom().width()) {
        EXPECT_EQ(title->drawnText(), inUse->title());
      }
      if (size == QSize(320, 568)) screenshot(window.get(), QStringLiteral("custom_in_use_title_%1").arg(language));
      // A re-learning shows the two buttons: the title keeps clear of them.
      longPress(inUse->keyWithTag(1));
      ASSERT_NE(inUse->keyAlert(), nullptr);
      pressAlertButton(inUse->keyAlert(), 1);  // restudy
      settle();
      QWidget* add = barButton("theAddBtn");
      ASSERT_NE(add, nullptr);
      EXPECT_LE(bar->titleRoom().right(), add->geometry().left() - lintel::platform::NavigationBar::kTitleGap);
      advance(15000);
      tap(barButton("completeBtn"));
      settle();
      EXPECT_EQ(bar->titleRoom().right() + 1, bar->width() - lintel::platform::NavigationBar::kTitleGap);
      nav->popViewControllerAnimated(false);
      settle();
    }
  }
}

TEST_F(LampAndCustom, TwelveCustomKeysInBothOrientations) {
  auto* devices = deviceScreen();
  auto* custom = openCustom(devices);
  for (int n = 1; n <= 12; ++n)
    addKey(custom, QString::fromStdString(lintel::testing::longName(QStringLiteral("按键%1").arg(n).toStdString())));
  advance(400);
  screenshot(window.get(), "custom_12_portrait");
  window->resize(568, 320);
  advance(600);
  const auto f = lintel::ir::customKeyFrame(11, 568, 256);
  expectPlaced(custom->keyWithTag(12), QRectF(f.x, f.y, f.width, f.height), "key 12");
  screenshot(window.get(), "custom_12_landscape");
}

// The keys' names are the user's: drawn at a readable size in both orientations, and two long
// names that differ only at their end read differently as drawn.
TEST_F(LampAndCustom, CustomKeyNamesAreReadableAndKeepTheirEnds) {
  auto* devices = deviceScreen();
  auto* custom = openCustom(devices);
  // (The long-names pass gives each its longest form: Han characters in Chinese.)
  QString names[] = {"开关", "Night light 1", "Night light 2", "Living room lamp A", "Living room lamp B"};
  for (QString& name : names) name = QString::fromStdString(lintel::testing::longName(name.toStdString()));
  for (const QString& name : names) addKey(custom, name);
  for (const QSize size : {QSize(320, 568), QSize(568, 320)}) {
    SCOPED_TRACE(size.width());
    window->resize(size);
    advance(600);
    QStringList drawn;
    for (int tag = 1; tag <= 5; ++tag) {
      const auto* key = custom->keyWithTag(tag);
      ASSERT_NE(key, nullptr);
      EXPECT_GE(key->titleFont().pixelSize(), 9) << tag;  // 9 points at least
      drawn << key->drawnTitle();
      // Inside its key, clear of its edges.
      const int advance = QFontMetrics(key->titleFont()).horizontalAdvance(key->drawnTitle());
      EXPECT_LE(advance, key->width() - 4) << tag << " " << key->drawnTitle().toStdString();
    }
    EXPECT_TRUE(lintel::testing::namesKeepTheirEndsAndReadApart(QStringList(std::begin(names), std::end(names)), drawn));
    EXPECT_GE(custom->keyWithTag(1)->titleFont().pixelSize(), 11);  // a short name is not shrunk
  }
  window->resize(320, 568);
  advance(600);
  screenshot(window.get(), "custom_key_names");
}
