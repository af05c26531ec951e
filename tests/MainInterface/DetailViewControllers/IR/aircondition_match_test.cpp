// Matching an air conditioner by brand and by model against the fake cloud relay, with a small
// air-conditioner library written by the test over the loader's copies: the frames at the
// gateway (test frames, state frames, frames in two payloads), the panel's keys in order,
// saving through the naming pop-up or on leaving, the store read back with plistlib.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "MainInterface/DetailViewControllers/IR/Data/IRGetDataInfo.h"
#include "MainInterface/DetailViewControllers/IR/IRDeviceViewController.h"
#include "MainInterface/DetailViewControllers/IR/Match/IRMatchAirConditionViewController.h"
#include "MainInterface/DetailViewControllers/IR/Match/IRMatchTrademarkViewController.h"
#include "aircondition_fixture.h"
#include "platform/plist_file.h"
#include "support/screen_checks.h"

using namespace ir_test;
using lintel::ir::kAirKeyMode;
using lintel::ir::kAirKeyPower;
using lintel::ir::kAirKeyWindSpeed;
using lintel::testing::screenshot;
using lintel::testing::windowClick;
using lintel::testing::windowDoubleClick;
namespace pf = lintel::platform;

namespace {

// Code sets: 0 two bytes, 1 fifty-two bytes, 2 one byte FF, 3 empty, 4 a hundred bytes.
pf::Data set0() { return {0x10, 0x20}; }
pf::Data set1() {
  pf::Data d(52);
  for (std::size_t i = 0; i < d.size(); ++i) d[i] = std::uint8_t(0x40 + i);
  return d;
}

class AirConditionMatch : public AirConditionScreensTest {
 protected:
  void SetUp() override {
    AirConditionScreensTest::SetUp();
    writeList("BasicAirCondition", {set0(), set1(), pf::Data{0xFF}, pf::Data{}, pf::Data(100, 0x33)});
    writeList("SMLAirCondition",
              pf::Value(pf::Array{pf::Value(pf::Dictionary{{"en", pf::Value("Kelvin")},
                                                           {"ch", pf::Value("开尔文")},
                                                           {"data", pf::Value(pf::Array{pf::Value(2), pf::Value(0),
                                                                                        pf::Value(1)})}})}));
    writeList("AirCondition", pf::Value(pf::Array{pf::Value(pf::Dictionary{
                                  {"en", pf::Value("Kelvin")},
                                  {"ch", pf::Value("开尔文")},
                                  {"information", pf::Value(pf::Array{model("KF-26", 0), model("KF-72", 1)})}})}));
    devices = new IRDeviceViewController(theTransponder);
    app->setTheCurrentIRSceneVC(devices);
    show(devices);
  }
  static pf::Value model(const char* type, int number) {
    return pf::Value(pf::Dictionary{{"type", pf::Value(type)}, {"number", pf::Value(number)}});
  }
  void writeList(const char* name, std::vector<pf::Data> sets) {
    pf::Array list;
    for (auto& s : sets) list.push_back(pf::Value(pf::Dictionary{{"cmd", pf::Value(std::move(s))}}));
    writeList(name, pf::Value(std::move(list)));
  }
  void writeList(const char* name, const pf::Value& list) {
    ASSERT_TRUE(pf::writePlistFile(IRGetDataInfo::defaultObject().pathOfSource(name), list)) << name;
  }
  // The air conditioner's brand and model choice on the device screen.
  IRMatchTrademarkViewController* openBrands() {
    auto* brands = new IRMatchTrademarkViewController(kIRDeviceAirCondition, devices->iRSceneInfo(), theTransponder);
    push(brands);
    advance(400);
    return brands;
  }
  // The matching screen on the model path for `models`' row.
  IRMatchAirConditionViewController* openModel(const char* type, int number,
                                               std::shared_ptr<DeviceInfo> through = nullptr) {
    auto* screen = new IRMatchAirConditionViewController(IRMatchByModel{}, pf::Array{model(type, number)}, 0,
                                                         devices->iRSceneInfo(), through ? through : theTransponder);
    push(screen);
    advance(400);
    return screen;
  }
  IRMatchAirConditionViewController* top() {
    advance(500);
    return dynamic_cast<IRMatchAirConditionViewController*>(nav->topViewController());
  }
  void leaveByTheBar() {
    nav->navigationBarShouldPopItem();
    advance(500);
  }
  QJsonArray storedDevices() const {
    const auto json =
        QJsonDocument::fromJson(QByteArray::fromStdString(lintel::testing::plistAsJsonByPython(storePath)));
    return json.object()["array"].toArray()[0].toObject()["dict"].toObject()["IRSceneDev"].toObject()["array"].toArray();
  }
  static Bytes storedCode(const QJsonObject& dev) {
    const auto keys = dev["btnAndKeys"].toObject()["array"].toArray();
    if (keys.size() != 1) return {0xEE, std::uint8_t(keys.size())};
    const auto data = QByteArray::fromBase64(keys[0].toObject()["data"].toString().toUtf8());
    return Bytes(data.begin(), data.end());
  }
  IRDeviceViewController* devices = nullptr;
};

}  // namespace

TEST_F(AirConditionMatch, ByModelTheFirstStateGoesOutAndTheSaveKeepsOneCode) {
  auto* brands = openBrands();
  // The model table of the only brand: "KF-26" (code set 0), confirmed.
  auto* cell = brands->theTypeTableView()->cellForRowAtIndexPath(pf::IndexPath{1, 0});
  ASSERT_NE(cell, nullptr);
  windowClick(cell);
  settle();
  pressAlertButton(brands->confirmAlert(), 1);
  auto* screen = top();
  ASSERT_NE(screen, nullptr);
  EXPECT_FALSE(screen->isBrandPath());
  EXPECT_EQ(screen->title(), "空调 KF-26");
  EXPECT_EQ(screen->helpView()->isVisible(), false);

  // One state frame: tag 0, power 0; 15 bytes in one payload; no vibration.
  auto payloads = payloadsSent();
  ASSERT_EQ(payloads.size(), 1u);
  EXPECT_EQ(Bytes(payloads[0].begin(), payloads[0].begin() + 8), (Bytes{0xA7, 0x15, 0x34, 0x12, 0x01, 0x03, 0x0F, 0x00}));
  EXPECT_EQ(irFrames(payloads)[0], (Bytes{0x30, 0x01, 0x00, 0x00, 25, 1, 2, 1, 0, 0, 1, 0x11, 0x20, 0xFF, 0x7F}));
  EXPECT_EQ(vibrations(), 0);

  // The save key names it through the pop-up (type 0): one byte string, the first byte + 1.
  windowClick(barButton("saveBtn"));
  nameInPopUp("客厅空调");
  EXPECT_EQ(toasts().last(), "添加成功");
  EXPECT_TRUE(screen->theDeviceSaved());
  auto stored = storedDevices();
  ASSERT_EQ(stored.size(), 1);
  auto dev = stored[0].toObject()["dict"].toObject();
  EXPECT_EQ(dev["deviceName"].toObject()["string"].toString(), "客厅空调");
  EXPECT_EQ(dev["deviceType"].toObject()["int"].toInt(), 0);
  EXPECT_EQ(dev["cmdNumber"].toObject()["int"].toInt(), 0);
  EXPECT_FALSE(dev["isStudy"].toObject()["bool"].toBool());
  EXPECT_TRUE(dev["success"].toObject()["bool"].toBool());
  EXPECT_EQ(storedCode(dev), (Bytes{0x11, 0x20}));

  // The save key is spent: tapped again (once the pop-up has gone, and as a double click) it
  // asks for no name and says nothing; the device keeps the name it was saved under.
  advance(1000);
  const auto said = toasts().size();
  EXPECT_FALSE(barButton("saveBtn")->isEnabled());
  windowClick(barButton("saveBtn"));
  windowDoubleClick(barButton("saveBtn"));
  advance(500);
  EXPECT_EQ(openPopUp("IRAddAlertView"), nullptr);
  EXPECT_EQ(toasts().size(), said);
  stored = storedDevices();
  ASSERT_EQ(stored.size(), 1);
  EXPECT_EQ(stored[0].toObject()["dict"].toObject()["deviceName"].toObject()["string"].toString(), "客厅空调");

  // Leaving after the save stores nothing more.
  leaveByTheBar();
  EXPECT_EQ(storedDevices().size(), 1);
  EXPECT_EQ(devices->iRDeviceArray().size(), 1u);
}

TEST_F(AirConditionMatch, ByBrandTestFramesStepAndPanelKeysArriveInOrder) {
  auto* brands = openBrands();
  windowClick(brands->autoMatchBtn());
  settle();
  pressAlertButton(brands->confirmAlert(), 1);
  auto* screen = top();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->isBrandPath());
  EXPECT_EQ(screen->title(), "开尔文空调 1/2");

  // Candidate 1's test frame (logged, one vibration), then the state frame of the loaded view:
  // power on, key tag 0.
  auto frames = framesSent();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], (Bytes{0x30, 0x01, 0x00, 0x00, 0x19, 0x01, 0x02, 0x01, 0x01, 0x01, 0x01, 0x11, 0x20, 0xFF, 0x81}));
  EXPECT_EQ(stateBytes(frames[1]), (Bytes{25, 1, 2, 1, 1, 0, 1}));
  EXPECT_EQ(vibrations(), 1);
  EXPECT_EQ(screen->panel()->modePicture(), "ic_air_mode_auto");
  EXPECT_TRUE(lintel::testing::shownInside(screen->panel()->keyWithTag(7), window.get()));
  EXPECT_TRUE(lintel::testing::shownInside(screen->tapOrLongPressBtn(), window.get()));
  EXPECT_TRUE(lintel::testing::shownInside(barButton("leftBarButton"), window.get()));
  screenshot(window.get(), "aircondition_match_by_brand");

  // A step to candidate 2 (code set 1, 52 bytes): a 65-byte test frame in two payloads.
  windowClick(screen->tapOrLongPressBtn());
  settle();
  EXPECT_EQ(screen->title(), "开尔文空调 2/2");
  EXPECT_EQ(vibrations(), 2);
  const auto payloads = payloadsSent();
  ASSERT_EQ(payloads.size(), 2u);
  EXPECT_EQ(Bytes(payloads[0].begin(), payloads[0].begin() + 8), (Bytes{0xA7, 0x47, 0x34, 0x12, 0x01, 0x03, 0x41, 0x00}));
  EXPECT_EQ(payloads[0].size(), 8u + 64 + 1);
  EXPECT_EQ(payloads[0].back(), 0x00);
  EXPECT_EQ(Bytes(payloads[1].begin(), payloads[1].begin() + 8), (Bytes{0xA7, 0x47, 0x34, 0x12, 0x01, 0x03, 0x41, 0x01}));
  EXPECT_TRUE(std::all_of(payloads[1].begin() + 9, payloads[1].end(), [](std::uint8_t b) { return b == 0; }));
  const auto test = irFrames(payloads);
  ASSERT_EQ(test.size(), 1u);
  ASSERT_EQ(test[0].size(), 65u);
  EXPECT_EQ(test[0][3], 0x01);  // code set 1
  pf::Data raised = set1();
  raised[0] = std::uint8_t(raised[0] + 1);
  EXPECT_EQ(Bytes(test[0].begin() + 11, test[0].begin() + 63), raised);

  // Quick presses of mode, speed and power reach the gateway in that order, each with the
  // panel's state and the new code set; no vibration.
  press(screen->panel(), kAirKeyMode);
  press(screen->panel(), kAirKeyWindSpeed);
  press(screen->panel(), kAirKeyPower);
  frames = framesSent();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(stateBytes(frames[0]), (Bytes{25, 1, 2, 1, 1, 2, 2}));
  EXPECT_EQ(stateBytes(frames[1]), (Bytes{25, 2, 2, 1, 1, 3, 2}));
  EXPECT_EQ(stateBytes(frames[2]), (Bytes{25, 2, 2, 1, 0, 1, 2}));
  for (const auto& f : frames) EXPECT_EQ(f.size(), 65u);
  EXPECT_EQ(vibrations(), 2);
  EXPECT_EQ(screen->panel()->modePicture(), "");

  // Leaving the brand path stores nothing.
  leaveByTheBar();
  EXPECT_EQ(devices->iRDeviceArray().size(), 0u);
  EXPECT_EQ(storeSummary(), "no file");
}

TEST_F(AirConditionMatch, LeavingAnUnsavedModelStoresItUnderTheModelsName) {
  // Code set 2 is one byte FF: saved as 00.
  auto* screen = openModel("KF-FF", 2);
  auto frames = framesSent();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].size(), 14u);
  EXPECT_EQ(frames[0][11], 0x00);
  ASSERT_NE(screen, nullptr);
  leaveByTheBar();
  EXPECT_EQ(toasts().last(), "添加成功");
  const auto stored = storedDevices();
  ASSERT_EQ(stored.size(), 1);
  const auto dev = stored[0].toObject()["dict"].toObject();
  EXPECT_EQ(dev["deviceName"].toObject()["string"].toString(), "KF-FF");
  EXPECT_EQ(dev["cmdNumber"].toObject()["int"].toInt(), 2);
  EXPECT_TRUE(dev["success"].toObject()["bool"].toBool());
  EXPECT_EQ(storedCode(dev), (Bytes{0x00}));

  // The same model matched again: the name is taken, nothing more is stored.
  openModel("KF-FF", 2);
  leaveByTheBar();
  EXPECT_EQ(toasts().last(), "已有同名的设备");
  EXPECT_EQ(storedDevices().size(), 1);
  EXPECT_EQ(devices->iRDeviceArray().size(), 1u);
}

TEST_F(AirConditionMatch, ACodeSetThatGivesNoFrameIsNeitherSentNorSaved) {
  // Code set 3 is empty, code set 4 too long for the link.
  for (int number : {3, 4}) {
    SCOPED_TRACE(number);
    auto* screen = openModel("KF-X", number);
    ASSERT_NE(screen, nullptr);
    press(screen->panel(), kAirKeyPower);
    EXPECT_EQ(screen->panel()->modePicture(), "ic_air_mode_auto");  // the panel still works
    EXPECT_TRUE(framesSent().empty());
    windowClick(barButton("saveBtn"));
    EXPECT_EQ(toasts().last(), "添加失败");
    EXPECT_EQ(openPopUp("IRAddAlertView"), nullptr);
    leaveByTheBar();
    EXPECT_EQ(devices->iRDeviceArray().size(), 0u);
  }
  EXPECT_EQ(storeSummary(), "no file");
}

TEST_F(AirConditionMatch, AfterTheTransponderHasGoneNothingIsSent) {
  auto transponder = ir_test::transponder();
  auto* screen = openModel("KF-26", 0, transponder);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(framesSent().size(), 1u);
  transponder.reset();
  press(screen->panel(), kAirKeyPower);
  EXPECT_EQ(screen->panel()->modePicture(), "ic_air_mode_auto");
  EXPECT_TRUE(framesSent().empty());
}

// The matching screen's panel below its help: Power and Mode pressed, the number and the
// pictures keep apart at every shape of the window, the tall narrow ones included, in both
// languages.
TEST_F(AirConditionMatch, ThePanelsNumberAndPicturesKeepApartAtEveryShape) {
  struct Restore {
    std::string language = lintel::platform::currentLanguage();
    ~Restore() { pf::setLanguage(language); }
  } restore;
  for (const char* language : {"zh-Hans", "en"}) {
    pf::setLanguage(language);
    window->resize(375, 900);
    settle();
    auto* screen = openModel("KF-26", 0);
    ASSERT_NE(screen, nullptr);
    IRAirConditionPanel* panel = screen->panel();
    ASSERT_NE(panel, nullptr);
    press(panel, kAirKeyPower);
    press(panel, kAirKeyMode);
    ASSERT_FALSE(panel->temperatureNumberLabel()->text().isEmpty());
    for (QSize size : panelSizes()) {
      SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()) + " x " + std::to_string(size.height()));
      window->resize(size);
      settle();
      advance(1000);
      EXPECT_TRUE(panelPartsApart(panel));
      if (size == QSize(375, 900)) screenshot(window.get(), QStringLiteral("aircondition_match_375x900_%1").arg(language));
    }
    screen->setTheDeviceSaved(true);  // nothing to store on leaving
    nav->popViewControllerAnimated(false);
    settle();
  }
}
