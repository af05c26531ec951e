// The remote of a saved air conditioner, opened from the infrared device screen, against the
// fake cloud relay: the first state on opening, the keys' frames and the panel, the temperature
// that lasts as long as the device screen's rooms, and codes of every length.
#include <QFontMetricsF>
#include <QTest>

#include "MainInterface/DetailViewControllers/IR/IRDeviceViewController.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyAirConditionViewController.h"
#include "aircondition_fixture.h"
#include "support/screen_checks.h"

using namespace ir_test;
using lintel::ir::kAirKeyManualWindDir;
using lintel::ir::kAirKeyMode;
using lintel::ir::kAirKeyPower;
using lintel::ir::kAirKeyTemperatureDown;
using lintel::ir::kAirKeyTemperatureUp;
using lintel::ir::kAirKeyWindSpeed;
using lintel::platform::Data;
using lintel::testing::screenshot;

namespace {

class AirConditionRemote : public AirConditionScreensTest {
 protected:
  // A room with one matched air conditioner at code-set `index` whose key list holds `code`
  // (nothing: an empty key list).
  void saveAirCondition(const std::optional<Data>& code, std::uint64_t index = 5, const char* name = "客厅空调") {
    auto ac = std::make_shared<IRAirCondition>();
    ac->setIRDevName(name);
    ac->setIRCMDNumber(index);
    ac->setIsStudySuccess(true);
    if (code) ac->setIRButtonsAndKeys({lintel::platform::Value(*code)});
    writeStore({room("客厅", 1, {ac})});
  }
  // Makes the device screen (reading the store) and shows it.
  void openDevices() {
    devices = new IRDeviceViewController(theTransponder);
    app->setTheCurrentIRSceneVC(devices);
    show(devices);
  }
  // Taps the air conditioner's tile and returns its remote.
  IRStudyAirConditionViewController* openRemote() {
    lintel::testing::windowClick(devices->tiles().at(0));
    settle();
    advance(400);
    return dynamic_cast<IRStudyAirConditionViewController*>(nav->topViewController());
  }
  void closeRemote() {
    nav->popViewControllerAnimated(false);
    settle();
  }
  IRDeviceViewController* devices = nullptr;
};

}  // namespace

TEST_F(AirConditionRemote, OpeningSendsTheFirstStateAndPowerTogglesThePanel) {
  const Data code{0x11, 0x20};
  saveAirCondition(code);
  openDevices();
  auto* remote = openRemote();
  ASSERT_NE(remote, nullptr);
  EXPECT_EQ(remote->title(), "智能空调:客厅空调");
  // The family's background shows in the bottom right corner, where no key lies.
  QWidget* view = remote->view();
  EXPECT_EQ(view->grab().toImage().pixelColor(view->width() - 2, view->height() - 2).rgb(),
            QColor::fromHsvF(0.575f, 0.12f, 0.75f).rgb());
  IRAirConditionPanel* panel = remote->panel();

  // One frame before any key: 25 degrees, speed 1, direction 2, automatic on, power 0, tag 0,
  // mode 1; the saved code copied as it is.
  auto frames = framesSent();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], (Bytes{0x30, 0x01, 0x00, 0x05, 25, 1, 2, 1, 0, 0, 1, 0x11, 0x20, 0xFF, 0x84}));
  EXPECT_EQ(vibrations(), 0);
  EXPECT_EQ(panel->modePicture(), "");
  EXPECT_EQ(panel->temperatureNumberLabel()->text(), "");

  // Power: power 1, tag 1, and the pictures show.
  press(panel, kAirKeyPower);
  frames = framesSent();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(stateBytes(frames[0]), (Bytes{25, 1, 2, 1, 1, 1, 1}));
  EXPECT_EQ(panel->modePicture(), "ic_air_mode_auto");
  EXPECT_EQ(panel->windSpeedPicture(), "ic_air_mode_auto");
  EXPECT_EQ(panel->windDirectionPicture(), "ic_air_mode_auto");
  EXPECT_EQ(panel->temperatureNumberLabel()->text(), "");  // automatic mode shows no number

  // Again: power 0, tag 1, and the panel is cleared.
  press(panel, kAirKeyPower);
  frames = framesSent();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(stateBytes(frames[0]), (Bytes{25, 1, 2, 1, 0, 1, 1}));
  EXPECT_EQ(panel->modePicture(), "");
  EXPECT_EQ(panel->windSpeedPicture(), "");
  EXPECT_EQ(panel->windDirectionPicture(), "");

  // With the power off every key still sends (power 0), the temperature keys in mode 1 with
  // the temperature unchanged.
  press(panel, kAirKeyWindSpeed);
  press(panel, kAirKeyTemperatureUp);
  frames = framesSent();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(stateBytes(frames[0]), (Bytes{25, 2, 2, 1, 0, 3, 1}));
  EXPECT_EQ(stateBytes(frames[1]), (Bytes{25, 2, 2, 1, 0, 6, 1}));
  EXPECT_EQ(panel->windSpeedPicture(), "");
}

TEST_F(AirConditionRemote, ATemperatureLastsAsLongAsTheDeviceScreensRooms) {
  saveAirCondition(Data{0x42});
  openDevices();
  auto* remote = openRemote();
  ASSERT_NE(remote, nullptr);
  IRAirConditionPanel* panel = remote->panel();
  press(panel, kAirKeyPower);
  press(panel, kAirKeyMode);  // cooling
  for (int i = 0; i < 3; ++i) press(panel, kAirKeyTemperatureUp);
  EXPECT_EQ(panel->temperatureNumberLabel()->text(), "28");
  EXPECT_EQ(stateBytes(framesSent().back()), (Bytes{28, 1, 2, 1, 1, 6, 2}));
  // Portrait and landscape pictures of cooling at 28 degrees.
  EXPECT_TRUE(lintel::testing::shownInside(panel->temperatureNumberLabel(), window.get()));
  EXPECT_TRUE(lintel::testing::shownInside(panel->keyWithTag(kAirKeyTemperatureDown), window.get()));
  EXPECT_TRUE(lintel::testing::notBlank(window->grab().toImage()));
  screenshot(window.get(), "aircondition_remote_mode2_portrait");
  window->resize(568, 320);
  advance(1000);
  EXPECT_TRUE(lintel::testing::shownInside(panel->keyWithTag(kAirKeyTemperatureDown), window.get()));
  EXPECT_EQ(panel->width(), 568);
  screenshot(window.get(), "aircondition_remote_mode2_landscape");
  window->resize(320, 568);
  advance(1000);
  framesSent();

  // Closed and opened again from the same device screen: the state starts again, 28 stays.
  closeRemote();
  remote = openRemote();
  ASSERT_NE(remote, nullptr);
  auto frames = framesSent();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(stateBytes(frames[0]), (Bytes{28, 1, 2, 1, 0, 0, 1}));
  closeRemote();

  // A device screen made anew reads the device from the store: 25 again.
  nav->popViewControllerAnimated(false);
  settle();
  openDevices();
  remote = openRemote();
  ASSERT_NE(remote, nullptr);
  frames = framesSent();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(stateBytes(frames[0]), (Bytes{25, 1, 2, 1, 0, 0, 1}));
}

TEST_F(AirConditionRemote, ASavedCodeOfLBytesGivesFramesOfLPlus13) {
  struct Case {
    std::size_t length;
    std::size_t payloads;  // gateway messages per frame
  } cases[] = {{1, 1}, {51, 1}, {52, 2}, {99, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    Data code(c.length);
    for (std::size_t i = 0; i < c.length; ++i) code[i] = std::uint8_t(i * 7 + 3);
    saveAirCondition(code, 0x0321);
    openDevices();
    auto* remote = openRemote();
    ASSERT_NE(remote, nullptr);
    press(remote->panel(), kAirKeyManualWindDir);
    const auto payloads = payloadsSent();
    const auto frames = irFrames(payloads);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(payloads.size(), 2 * c.payloads);
    for (const auto& f : frames) {
      ASSERT_EQ(f.size(), c.length + 13);
      EXPECT_EQ(Bytes(f.begin() + 11, f.begin() + 11 + long(c.length)), code);
      EXPECT_EQ(f[2], 0x03);
      EXPECT_EQ(f[3], 0x21);
    }
    EXPECT_EQ(stateBytes(frames[1]), (Bytes{25, 1, 3, 0, 0, 4, 1}));
    closeRemote();
    nav->popViewControllerAnimated(false);
    settle();
  }
}

TEST_F(AirConditionRemote, WithoutASendableCodeThePanelWorksAndNothingIsSent) {
  // A device without a saved code, and one whose code the link cannot carry.
  for (const std::optional<Data>& code : {std::optional<Data>(), std::optional<Data>(Data(100, 0x01))}) {
    SCOPED_TRACE(code ? code->size() : 0);
    saveAirCondition(code);
    openDevices();
    auto* remote = openRemote();
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->theIRCMDData().has_value(), code.has_value());
    press(remote->panel(), kAirKeyPower);
    EXPECT_EQ(remote->panel()->modePicture(), "ic_air_mode_auto");
    EXPECT_TRUE(framesSent().empty());
    closeRemote();
    nav->popViewControllerAnimated(false);
    settle();
  }
}

TEST_F(AirConditionRemote, AnEmptySavedCodeStillGivesAThirteenByteFrame) {
  saveAirCondition(Data{}, 7);
  openDevices();
  auto* remote = openRemote();
  ASSERT_NE(remote, nullptr);
  const auto frames = framesSent();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], (Bytes{0x30, 0x01, 0x00, 0x07, 25, 1, 2, 1, 0, 0, 1, 0xFF, 0x55}));
}

// On the panel picture, the rows' names, their pictures and the number lie inside the picture's
// inner frame line (not on its bevel), each name's words within its frame; "temper" between
// the temperature keys keeps to its own frame, its words 4 points clear of the keys above and
// below it (low windows too, where its row is lower than a line at the least size and the
// gaps); at every size a user gives the window, in both languages.
TEST_F(AirConditionRemote, ThePanelsTextsStayInsideThePicturesFrameAndTheirOwn) {
  saveAirCondition(Data{0x11, 0x20});
  // The language the program runs in comes back however the case ends.
  struct Restore {
    std::string language = lintel::platform::currentLanguage();
    ~Restore() { lintel::platform::setLanguage(language); }
  } restore;
  for (const char* language : {"zh-Hans", "en"}) {
    lintel::platform::setLanguage(language);
    window->resize(375, 667);
    openDevices();
    auto* remote = openRemote();
    ASSERT_NE(remote, nullptr);
    IRAirConditionPanel* panel = remote->panel();
    press(panel, kAirKeyPower);  // the pictures and the number show
    press(panel, kAirKeyMode);
    for (QSize size : {QSize(568, 320), QSize(667, 375), QSize(320, 568), QSize(1280, 1024), QSize(568, 280),
                       QSize(1280, 400), QSize(375, 900), QSize(375, 667)}) {
      SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()) + " x " + std::to_string(size.height()));
      window->resize(size);
      settle();
      advance(1000);
      lintel::platform::ImageView* picture = panel->showDetailView();
      const QRectF area = IRAirConditionPanel::pictureInnerArea(picture->size());
      EXPECT_GT(area.left(), 8.0 * picture->width() / 300);  // past the inner frame line
      for (const char* name : {"modeLabel", "windSpeedLabel", "windDirectionLabel", "modeImageView", "windSpeedImageView",
                               "windDirectionImageView", "temperatureNumberLabel"}) {
        auto* w = picture->findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name;
        // (Frames lie on whole pixels.)
        EXPECT_TRUE(area.adjusted(-0.5, -0.5, 0.5, 0.5).contains(QRectF(w->geometry())))
            << name << " at " << w->x() << "," << w->y() << " " << w->width() << " x " << w->height()
            << " on a picture " << picture->width() << " x " << picture->height();
      }
      for (const char* name : {"modeLabel", "windSpeedLabel", "windDirectionLabel", "temL"}) {
        auto* l = panel->findChild<lintel::platform::Label*>(name);
        ASSERT_NE(l, nullptr) << name;
        const QFontMetricsF m(l->font());
        EXPECT_LE(m.horizontalAdvance(l->text()), l->width() + 0.5) << name;
        EXPECT_LE(m.ascent() + m.descent(), l->height() + 0.5) << name << ": its words run out of its frame";
        EXPECT_GE(l->font().pixelSize(), 9) << name;
      }
      auto* temL = panel->findChild<lintel::platform::Label*>("temL");
      EXPECT_LE(temL->geometry().bottom(), panel->keyWithTag(kAirKeyTemperatureDown)->y() - 1);
      EXPECT_GE(temL->y(), panel->keyWithTag(kAirKeyTemperatureUp)->geometry().bottom() + 1);
      EXPECT_TRUE(lintel::testing::drawnPartsApart(window.get(), "aircondition_panel_texts",
                                                   lintel::testing::parts::kAllRules));
      if (size == QSize(568, 320)) screenshot(window.get(), QStringLiteral("aircondition_panel_inside_its_frame_%1").arg(language));
    }
    closeRemote();
  }
}

// Power and Mode pressed (cooling: the number and the three pictures show), the panel's number
// and pictures keep apart at every shape of the window, the tall narrow ones included (the
// number's square grows with the height), resized to it or opened there, in both languages.
TEST_F(AirConditionRemote, TheNumberAndThePicturesKeepApartAtEveryShape) {
  saveAirCondition(Data{0x11, 0x20});
  struct Restore {
    std::string language = lintel::platform::currentLanguage();
    ~Restore() { lintel::platform::setLanguage(language); }
  } restore;
  for (const char* language : {"zh-Hans", "en"}) {
    lintel::platform::setLanguage(language);
    for (const QSize opened : {QSize(375, 667), QSize(375, 900)}) {
      window->resize(opened);
      settle();
      openDevices();
      auto* remote = openRemote();
      ASSERT_NE(remote, nullptr);
      IRAirConditionPanel* panel = remote->panel();
      press(panel, kAirKeyPower);
      press(panel, kAirKeyMode);
      ASSERT_EQ(panel->temperatureNumberLabel()->text(), "25");
      for (QSize size : panelSizes()) {
        SCOPED_TRACE(std::string(language) + " opened at " + std::to_string(opened.height()) + ", shown at " +
                     std::to_string(size.width()) + " x " + std::to_string(size.height()));
        window->resize(size);
        settle();
        advance(1000);
        EXPECT_TRUE(panelPartsApart(panel));
        EXPECT_TRUE(lintel::testing::shownInside(panel->showDetailView(), window.get()));
        if (size == QSize(375, 900) && opened == size)
          screenshot(window.get(), QStringLiteral("aircondition_remote_375x900_%1").arg(language));
      }
      closeRemote();
      nav->popViewControllerAnimated(false);
      settle();
    }
  }
}
