// The per-device control screen against the fake gateway: which sections a device gets, the
// commands its controls send (in the user's order), and the reports it shows.
#include <QPointer>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <cstdlib>
#include <functional>

#include "MainInterface/DetailViewControllers/Automation/SetDeviceTimerViewController.h"
#include "MainInterface/DetailViewControllers/Device/SingleDeviceColorPicker.h"
#include "device_fixture.h"
#include "MainInterface/DetailViewControllers/Device/colour_marker.h"
#include "device_gateway_stage.h"
#include "support/screen_checks.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "support/click_burst.h"
#include "support/patience.h"

using namespace lintel::platform;
using device_test::Bytes;
using device_test::makeDevice;
using lintel::testing::screenshot;
using lintel::testing::tap;

namespace {

int u16(const Bytes& p, std::size_t i) { return p.at(i) | p.at(i + 1) << 8; }
QString text(const char* key) { return QString::fromStdString(localizedString(key)); }

class ControlScreenTest : public device_test::GatewayUiTest {
 protected:
  // Opens the screen for a device the hub lists.
  SingleDeviceColorPicker* open(std::shared_ptr<DeviceInfo> device) {
    hub->allTheDevicesArray().push_back(device);
    auto* s = new SingleDeviceColorPicker;
    s->setCurrentDeviceInfo(device);
    nav->pushViewController(s, false);
    settle();
    stage.mark();
    return s;
  }
};

}  // namespace

TEST_F(ControlScreenTest, SectionsFollowTheDeviceId) {
  struct Case {
    std::uint16_t id;
    int sections;
    int thirdRowHeight;
  } cases[] = {{0x0004, 1, 0}, {0x0202, 1, 0}, {0x0101, 3, 50}, {0x0220, 4, 90}, {0x0105, 5, 90}, {0x0103, 0, 0}};
  for (const Case& c : cases) {
    auto* s = open(makeDevice(c.id, 0x1000 + c.id, 1, "灯"));
    SCOPED_TRACE(c.id);
    EXPECT_EQ(s->tableView()->numberOfSections(), c.sections);
    if (c.sections > 0) {
      EXPECT_EQ(s->tableView()->rectForHeaderInSection(0).height(), 34);
    }
    if (c.sections > 2) {
      EXPECT_EQ(s->tableView()->rectForRowAtIndexPath({2, 0}).height(), c.thirdRowHeight);
    }
    if (c.sections == 5) {
      EXPECT_EQ(s->tableView()->rectForRowAtIndexPath({3, 0}).height(), 310);
    }
    EXPECT_EQ(s->title(), "灯");
    nav->popViewControllerAnimated(false);
    settle();
  }
}

namespace {

// The state line as the tables word it: the line's key with the device's name and the state
// word in its places.
QString stateLine(const char* key, const std::shared_ptr<DeviceInfo>& device, const QString& word = {}) {
  QString line = text(key);
  line.replace(line.indexOf("%@"), 2, QString::fromStdString(device->deviceName().value_or("")));
  return line.replace("%@", word);
}

}  // namespace

TEST_F(ControlScreenTest, TheSwitchSendsTheStateAndWritesTheModel) {
  auto light = makeDevice(0x0102, 0x1234, 0x0B, "客厅灯", 0);
  auto* s = open(light);
  ASSERT_NE(s->onOffSwitch(), nullptr);
  EXPECT_FALSE(s->onOffSwitch()->isOn());
  EXPECT_EQ(s->stateLabel()->text(), stateLine("deviceStateOff", light));
  EXPECT_EQ(s->addTimerBtn()->title(), text("checkTime"));
  tap(s->onOffSwitch());
  EXPECT_EQ(light->deviceState(), 1);
  EXPECT_EQ(s->stateLabel()->text(), stateLine("deviceStateOn", light));
  const auto cmds = sent(1);
  EXPECT_EQ(cmds[0], (Bytes{0x82, 0x0D, 0x02, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0x0B, 0, 0, 0x01}));
}

TEST_F(ControlScreenTest, CurtainSegmentsSendTheirCommandValuesAndReportsSelectByTheirOwnMapping) {
  auto curtain = makeDevice(0x0202, 0x2222, 1, "窗帘");
  auto* s = open(curtain);
  SegmentedControl* seg = s->curtainSegment();
  ASSERT_NE(seg, nullptr);
  EXPECT_EQ(seg->selectedSegmentIndex(), 2);
  EXPECT_EQ(s->stateLabel()->text(), stateLine("curtainState", curtain, text("stop")));
  tap(seg->segment(0));  // open
  EXPECT_EQ(curtain->deviceState(), 2);
  tap(seg->segment(1));  // close
  tap(seg->segment(2));  // stop
  const auto cmds = sent(3);
  ASSERT_EQ(cmds.size(), 3u);
  EXPECT_EQ(cmds[0][14], 1);
  EXPECT_EQ(cmds[1][14], 0);
  EXPECT_EQ(cmds[2][14], 2);

  // Reports: 0 is open, 1 is close; an unknown state leaves the segment and ends the text.
  stage.reportValue(7, 0x2222, 1, 0);
  ASSERT_TRUE(loop.runUntil([&] { return seg->selectedSegmentIndex() == 0; }, lintel::testing::kPatience));
  EXPECT_EQ(s->stateLabel()->text(), stateLine("curtainState", curtain, text("open")));
  stage.reportValue(7, 0x2222, 1, 1);
  ASSERT_TRUE(loop.runUntil([&] { return seg->selectedSegmentIndex() == 1; }, lintel::testing::kPatience));
  stage.reportValue(7, 0x2222, 1, 9);
  ASSERT_TRUE(loop.runUntil([&] { return s->stateLabel()->text() == stateLine("curtainState", curtain); }, lintel::testing::kPatience));
  EXPECT_EQ(seg->selectedSegmentIndex(), 1);
}

// The state line is a text of the tables with the name in it ("设备[%@]:关闭", "%@ is off"):
// the table's words are drawn whole, and a name too long for the line loses its middle (both
// its ends stay).
TEST_F(ControlScreenTest, TheStateLineKeepsItsStateWholeAndShortensALongNameInTheMiddle) {
  struct Case {
    std::uint16_t id;
    QString name;
    const char* key;
    bool shortened;
  } cases[] = {
      {0x0202, "Balcony curtain by the south window", "curtainState", true},
      {0x0202, "阳台窗帘", "curtainState", false},
      {0x0101, "Living room ceiling light over the sofa and the big table", "deviceStateOff", true},
  };
  // The state may go on a line of its own: compared without the spaces and breaks.
  const auto bare = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("\\s"))); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const std::string name = c.name.toStdString();
    auto* s = open(makeDevice(c.id, 0x0A00 + c.id, 1, name.c_str()));
    QString word;
    if (c.id == 0x0202) {
      tap(s->curtainSegment()->segment(0));  // open
      word = text("open");
    }
    const QString format = text(c.key);
    const qsizetype at = format.indexOf("%@");
    ASSERT_GE(at, 0);
    const QString head = bare(format.left(at)), rest = bare(format.mid(at + 2).replace("%@", word));
    const QString given = bare(QString::fromStdString(lintel::testing::longName(name)));
    Label* line = s->stateLabel();
    const QString shown = bare(line->text());
    EXPECT_TRUE(shown.startsWith(head + given.left(3))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(given.right(3) + rest)) << shown.toStdString();
    EXPECT_EQ(shown.contains(given), !c.shortened) << shown.toStdString();
    // Drawn as it is, inside the label, at a size that reads.
    EXPECT_EQ(line->drawnText(), line->text());
    const QFont font = line->fittedFont();
    EXPECT_GE(QFontInfo(font).pixelSize(), 12);
    const int flags = int(line->alignment()) | (line->wordWrap() ? Qt::TextWordWrap : 0);
    const QRect drawn = QFontMetrics(font).boundingRect(line->contentsRect(), flags, line->text());
    EXPECT_TRUE(line->contentsRect().contains(drawn)) << drawn.width() << " x " << drawn.height();
    EXPECT_TRUE(lintel::testing::shownInside(line, window.get()));
    if (c.id == 0x0202 && c.shortened) screenshot(window.get(), "control_curtain_long_name");
    nav->popViewControllerAnimated(false);
    settle();
  }
}

// A click on the delay slider's track takes the thumb to the place clicked (not one page of
// 0.10 s), and the label turns back from red a fifth of a second after the click, as after a drag.
TEST_F(ControlScreenTest, AClickOnTheDelayTrackMovesTheThumbThereAndTheLabelTurnsBack) {
  auto light = makeDevice(0x0105, 0x0301, 2, "彩灯", 1);
  auto* s = open(light);
  s->tableView()->scrollToRowAtIndexPath({4, 0}, ScrollPosition::Bottom, false);
  settle();
  QSlider* delay = s->delaySlider();
  ASSERT_NE(delay, nullptr);
  lintel::testing::windowClick(delay, QPoint(delay->width() * 3 / 4, delay->height() / 2));
  EXPECT_GT(delay->value(), 4000);
  EXPECT_LT(delay->value(), 5000);
  EXPECT_DOUBLE_EQ(s->delayTime(), delay->value() / 100.0);
  EXPECT_EQ(s->delayLabel()->textColor(), QColor(Qt::red));
  advance(200);
  EXPECT_EQ(s->delayLabel()->textColor(), lintel::device::kPanelTitleBlue);
}

// The delay's words and its value stand apart in English ("Transition:0.00s" had no space).
TEST_F(ControlScreenTest, TheDelayReadsAsWordsAndValueInEnglish) {
  struct LanguageBack {
    std::string was = lintel::platform::currentLanguage();
    ~LanguageBack() { lintel::platform::setLanguage(was); }
  } back;
  lintel::platform::setLanguage("en");
  auto* s = open(makeDevice(0x0105, 0x0301, 2, "Lamp", 1));
  s->tableView()->scrollToRowAtIndexPath({4, 0}, ScrollPosition::Bottom, false);
  settle();
  ASSERT_NE(s->delayLabel(), nullptr);
  EXPECT_EQ(s->delayLabel()->text(), "Transition: 0.00s");
  s->delaySlider()->setValue(150);
  EXPECT_EQ(s->delayLabel()->text(), "Transition: 1.50s");
}

TEST_F(ControlScreenTest, DimmingCommandsCarryTheDelayInTenthsAndCommandsKeepTheUsersOrder) {
  auto light = makeDevice(0x0105, 0x0301, 2, "彩灯", 1);
  auto* s = open(light);
  // The delay section is the last: its row is made once the table shows it.
  s->tableView()->scrollToRowAtIndexPath({4, 0}, ScrollPosition::Bottom, false);
  settle();
  QSlider* delay = s->delaySlider();
  ASSERT_NE(delay, nullptr);
  delay->setValue(150);  // 1.5 s
  EXPECT_DOUBLE_EQ(s->delayTime(), 1.5);
  EXPECT_EQ(s->delayLabel()->text(), text("delay") + ":1.50s");
  EXPECT_EQ(s->delayLabel()->textColor(), QColor(Qt::red));
  s->delaySliderEnded();
  advance(200);
  EXPECT_NE(s->delayLabel()->textColor(), QColor(Qt::red));
  s->tableView()->setContentOffset(QPoint(0, 0));
  settle();

  // Level at a half, then the switch, a colour temperature at the middle, pure red, all
  // quickly: they arrive in that order.
  LYUnitSlider* level = s->levelSlider();
  QTest::mousePress(level, Qt::LeftButton, Qt::NoModifier, QPoint(level->width() / 4, 20));
  QTest::mouseRelease(level, Qt::LeftButton, Qt::NoModifier, QPoint(level->width() / 2, 20));
  tap(s->onOffSwitch());
  LYImageColorPicker* warm = s->temperaturePicker();
  QTest::mouseRelease(warm, Qt::LeftButton, Qt::NoModifier, QPoint(warm->width() / 2, 40));  // no press: nothing
  QTest::mousePress(warm, Qt::LeftButton, Qt::NoModifier, QPoint(warm->width() / 2, 40));
  QTest::mouseRelease(warm, Qt::LeftButton, Qt::NoModifier, QPoint(warm->width() / 2, 40));
  LYImageColorPicker* colour = s->colorPicker();
  // The chart's top left corner, and the middle of its bottom row.
  const QRect chart = colour->touchAvaliableRect();
  QTest::mouseClick(colour, Qt::LeftButton, Qt::NoModifier, chart.topLeft() + QPoint(1, 0));
  delay->setValue(6000);  // 60 s for the last one
  QTest::mouseClick(colour, Qt::LeftButton, Qt::NoModifier, QPoint(chart.center().x(), chart.bottom()));

  const auto cmds = stage.allCommandsSinceMark();
  ASSERT_EQ(cmds.size(), 5u);
  std::vector<int> order;
  for (const Bytes& c : cmds) order.push_back(c[0]);
  EXPECT_EQ(order, (std::vector<int>{0x83, 0x82, 0xA8, 0x84, 0x84}));
  EXPECT_EQ(cmds[0][14], 127);  // level 0.5
  EXPECT_EQ(u16(cmds[0], 15), 15);
  EXPECT_EQ(cmds[1].size(), 15u);  // on/off carries no delay
  EXPECT_EQ(cmds[1][14], 0);
  // A pick sends once, on touch down, with the place touched.
  EXPECT_EQ(u16(cmds[2], 14), 4599);  // the middle of the bar
  EXPECT_EQ(u16(cmds[2], 16), 15);
  EXPECT_EQ(cmds[3][14], 0);  // red: hue 0, saturation 255
  EXPECT_EQ(cmds[3][15], 255);
  // The bottom row of the chart is white: a colour without hue sends hue 0, saturation 0.
  EXPECT_EQ(cmds[4][14], 0);
  EXPECT_EQ(cmds[4][15], 0);
  EXPECT_EQ(u16(cmds[4], 16), 600);
  // The picked colour becomes the level slider's key colour.
  EXPECT_EQ(level->keyColor(), *colour->selectedColor());
}

// With the mouse on the window, as a person picks: one command per pick, carrying the place
// touched; a drag sends again where the finger lifts.
TEST_F(ControlScreenTest, EachPickSendsOneCommandWithThePlaceTouched) {
  auto* s = open(makeDevice(0x0105, 0x0311, 1, "彩灯", 1));
  LYImageColorPicker* colour = s->colorPicker();
  LYImageColorPicker* warm = s->temperaturePicker();
  ASSERT_NE(colour, nullptr);
  ASSERT_NE(warm, nullptr);
  ASSERT_EQ(colour->width(), 300);
  // The pigment chart is 360 x 300: hue across, saturation falling downwards; the picker is
  // 300 x 300 and shows it at its own shape, 300 x 250 from y 25, so the picture is read at 1.2
  // times the place in it.
  ASSERT_EQ(colour->touchAvaliableRect(), QRect(0, 25, 300, 250));
  const QPoint pick(75, 65);  // picture (90, 48): hue 0.25, saturation 1 - 48/299
  ASSERT_TRUE(window->rect().contains(lintel::testing::windowPoint(colour, pick)));
  lintel::testing::windowClick(colour, pick);
  auto cmds = stage.allCommandsSinceMark();
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0][0], 0x84);
  EXPECT_NEAR(cmds[0][14], 0.25 * 255, 1.5);
  EXPECT_NEAR(cmds[0][15], (1 - 48 / 299.0) * 255, 1.5);
  // Above the picture nothing is picked.
  stage.mark();
  lintel::testing::windowClick(colour, QPoint(75, 10));
  EXPECT_TRUE(stage.allCommandsSinceMark().empty());

  stage.mark();
  const QPoint warmPick(warm->width() / 2, 40);
  lintel::testing::windowClick(warm, warmPick);
  cmds = stage.allCommandsSinceMark();
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0][0], 0xA8);
  EXPECT_EQ(u16(cmds[0], 14), 4599);

  // A drag: the place touched first, then the place left.
  stage.mark();
  lintel::testing::windowPress(warm, QPoint(warm->width() / 4, 40));
  lintel::testing::windowMove(warm, QPoint(warm->width() / 2, 40));
  lintel::testing::windowMove(warm, QPoint(warm->width() * 3 / 4, 40));
  lintel::testing::windowRelease(warm, QPoint(warm->width() * 3 / 4, 40));
  cmds = stage.allCommandsSinceMark();
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(u16(cmds[0], 14), 3016);
  EXPECT_EQ(u16(cmds[1], 14), 6183);
}

// A lamp that reported its state: the screen opens showing it.
TEST_F(ControlScreenTest, TheScreenOpensAtTheLampsReportedState) {
  auto lamp = makeDevice(0x0102, 0x0421, 1, "台灯", 1);
  hub->allTheDevicesArray().push_back(lamp);
  hub->model().addOrUpdateDevice(lamp, [](const DeviceInfo&) { return std::string("light"); });
  stage.reportValue(8, 0x0421, 1, 128);   // level
  stage.reportValue(9, 0x0421, 1, 0x80);  // hue
  stage.reportValue(10, 0x0421, 1, 0xFE); // saturation
  stage.report(39, {0x21, 0x04, 1, 2700 & 0xFF, 2700 >> 8});
  ASSERT_TRUE(loop.runUntil(
      [&] { return lamp->colorTemprtature() == 2700 && lamp->huesat() == 0x80FE && lamp->deviceLevel() == 128; },
      lintel::testing::kPatience));
  hub->allTheDevicesArray().pop_back();
  auto* s = open(lamp);
  EXPECT_EQ(s->levelSlider()->value(), 0.5);
  const HSVTriple hsv = RGBTransHSV::colorToHsv(colorComponents(s->colorPicker()->selectedColor()));
  EXPECT_NEAR(hsv.hue, 0x80 / 255.0, 0.01);
  EXPECT_NEAR(hsv.saturation, 0xFE / 255.0, 0.01);
  EXPECT_NEAR(lintel::device::colourTemperatureForFraction(s->temperaturePicker()->persentOfTouchPointInView()), 2700,
              2);
  // The marks are whole circles inside their pictures, the thumb inside its bar.
  for (LYImageColorPicker* p : {s->colorPicker(), s->temperaturePicker()})
    EXPECT_TRUE(p->rect().contains(p->colorSelectView()->geometry())) << p->objectName().toStdString();
  EXPECT_NEAR(center(s->colorPicker()->colorSelectView()).x(), s->colorPicker()->selectedPoint().x(), 1);
  LYUnitSlider* level = s->levelSlider();
  for (double v : {0.0, 1.0}) {
    level->setValue(v);
    EXPECT_TRUE(level->rect().contains(level->thumbView()->geometry())) << v;
  }
  screenshot(window.get(), "control_opens_at_reported_state");
}

TEST_F(ControlScreenTest, ReportedLevelAndColourMoveTheSliderForThisDeviceOnly) {
  auto light = makeDevice(0x0102, 0x0401, 1, "灯带", 1);
  auto* s = open(light);
  hub->allTheDevicesArray().push_back(makeDevice(0x0102, 0x0402, 1, "别的灯", 1));
  stage.reportValue(9, 0x0401, 1, 0x80);   // hue
  stage.reportValue(10, 0x0401, 1, 0xFF);  // saturation
  stage.reportValue(8, 0x0401, 1, 128);    // level
  ASSERT_TRUE(loop.runUntil([&] { return s->levelSlider()->value() == 0.5; }, lintel::testing::kPatience));
  const QColor key = s->levelSlider()->keyColor().toHsv();
  EXPECT_NEAR(key.hsvHueF(), 0.5, 1e-3);
  EXPECT_NEAR(key.hsvSaturationF(), 255 / 256.0, 1e-3);
  EXPECT_NEAR(key.valueF(), 0.5, 1e-3);
  // Another device's reports change nothing here.
  stage.reportValue(8, 0x0402, 1, 255);
  stage.reportValue(7, 0x0402, 1, 0);
  auto other = hub->model().deviceByUid(deviceUid(0x0402, 1));
  ASSERT_TRUE(loop.runUntil([&] { return other->deviceLevel() == 255 && other->deviceState() == 0; },
                            lintel::testing::kPatience));
  loop.runUntilIdle();
  EXPECT_EQ(s->levelSlider()->value(), 0.5);
  EXPECT_TRUE(s->onOffSwitch()->isOn());
  // Once the screen is covered it no longer follows reports.
  nav->popViewControllerAnimated(false);
  settle();
  EXPECT_EQ(hub->stateChangedDelegate(), nullptr);
}

TEST_F(ControlScreenTest, TheTimerButtonAsksForTimersAndOpensTheListAfterItsWaits) {
  auto plug = makeDevice(0x0009, 0x0501, 1, "插座", 1);
  plug->timerArray().push_back(std::make_shared<TimerInfo>());
  hub->setTheCurrentLoginMode(1);
  auto* s = open(plug);
  ASSERT_NE(s->addTimerBtn(), nullptr);
  EXPECT_EQ(s->addTimerBtn()->title(), text("setTime"));
  tap(s->addTimerBtn());
  EXPECT_TRUE(plug->timerArray().empty());
  EXPECT_TRUE(LYHudView::defaultHudView()->isShowing());
  advance(1500);
  ASSERT_TRUE(stage.waitForCommands(1));
  drainGlobalQueues();
  advance(2500);
  settle();
  EXPECT_NE(dynamic_cast<SetDeviceTimerViewController*>(nav->topViewController()), nullptr);
  hub->setTheCurrentLoginMode(0);
}

// A colour lamp sent a saturated blue, and another a saturated red, then each chart of the
// palette in turn: the swatch becomes the picker's chart, and the marker goes where that chart
// shows the colour sent (read under the marker as the window draws the chart), in its light on
// the chart that fades to black; a chart without that colour shows no marker. On the wheel at
// last, a report of another colour moves the marker to it.
TEST_F(ControlScreenTest, ASwatchBecomesTheColourPickersChartAndTheMarkerShowsTheColourSentOnIt) {
  struct Sent {
    const char* name;
    std::uint16_t shortAdr;
    QPoint touched;  // on the first chart, in the picker
    int hue;         // the hue byte sent, about
    bool held[6];    // by swatch 01 .. 06
  } sends[] = {
      // Picture (243, 2): hue 243/360, nearly full saturation. 04 runs from red to yellow, 06
      // holds pale colours only.
      {"blue", 0x0601, {203, 27}, 172, {true, true, true, false, true, false}},
      // Picture (358, 2): a red a few steps short of the hue's end, where it meets hue 0. 05 runs
      // from cyan to purple.
      {"red", 0x0602, {298, 27}, 253, {true, true, true, true, false, false}},
  };
  for (const Sent& sent : sends) {
    SCOPED_TRACE(sent.name);
    auto lamp = makeDevice(0x0210, sent.shortAdr, 1, "彩色灯泡", 1);
    auto* s = open(lamp);
    LYImageColorPicker* colour = s->colorPicker();
    ASSERT_EQ(colour->touchAvaliableRect(), QRect(0, 25, 300, 250));  // the 360 x 300 chart at 1.2
    lintel::testing::windowClick(colour, sent.touched);
    const auto cmds = stage.allCommandsSinceMark();
    ASSERT_EQ(cmds.size(), 1u);
    ASSERT_EQ(cmds[0][0], 0x84);
    const int hue = cmds[0][14], saturation = cmds[0][15];
    ASSERT_NEAR(hue, sent.hue, 2);
    ASSERT_GE(saturation, 250);
    ASSERT_TRUE(colour_test::markerPointsAt(colour, hue, saturation));
    stage.mark();

    for (int swatch : {1, 2, 3, 4, 5, 6, 2}) {
      SCOPED_TRACE("swatch " + std::to_string(swatch));
      tap(s->changePhotoBtn());
      QPointer<ImagePickerView> palette = window->findChild<ImagePickerView*>();
      ASSERT_FALSE(palette.isNull());
      tap(palette->swatch(swatch));
      advance(400);
      settle();
      ASSERT_TRUE(palette.isNull());
      EXPECT_EQ(colour->theCurrentImage(), imageNamed(QString("img_pigment%1").arg(swatch, 2, 10, QChar('0'))).toImage());
      if (sent.held[swatch - 1]) {
        EXPECT_TRUE(colour_test::markerPointsAt(colour, hue, saturation));
      } else {
        EXPECT_FALSE(colour->markerShown()) << "a marker on a colour that was not sent";
      }
      screenshot(window.get(), QString("control_marker_%1_on_swatch%2").arg(sent.name).arg(swatch));
    }
    EXPECT_TRUE(stage.allCommandsSinceMark().empty()) << "a change of chart sends nothing";

    // A report of a green while the wheel shows: the marker goes to the green.
    stage.reportValue(9, sent.shortAdr, 1, 0x55);
    stage.reportValue(10, sent.shortAdr, 1, 0xC0);
    ASSERT_TRUE(loop.runUntil([&] { return lamp->huesat() == 0x55C0; }, lintel::testing::kPatience));
    loop.runUntilIdle();
    EXPECT_TRUE(colour_test::markerPointsAt(colour, 0x55, 0xC0));
    nav->popViewControllerAnimated(false);
    settle();
    stage.mark();
  }
}

// The palette's button clicked twice or three times as a hurried user does: one palette opens
// and stays; the later clicks of the burst reach neither its backdrop (which would close it) nor
// a swatch. After a pause, a swatch is picked and closes it.
TEST_F(ControlScreenTest, ThePalettesButtonClickedTwiceOrThreeTimesOpensOnePaletteThatStays) {
  auto* s = open(makeDevice(0x0210, 0x0611, 1, "彩色灯泡", 1));
  for (const int clicks : {2, 3}) {
    SCOPED_TRACE(std::to_string(clicks) + " clicks");
    lintel::testing::windowClicks(s->changePhotoBtn(), clicks, 100, [this] {
      advance(100);
      settle();
    });
    advance(400);
    settle();
    const auto palettes = window->findChildren<ImagePickerView*>();
    ASSERT_EQ(palettes.size(), 1) << "no palette stays, or two opened";
    QPointer<ImagePickerView> palette = palettes.front();
    EXPECT_TRUE(palette->isVisible());
    tap(palette->swatch(clicks));
    advance(400);
    settle();
    EXPECT_TRUE(palette.isNull());
    EXPECT_EQ(s->colorPicker()->theCurrentImage(),
              imageNamed(QString("img_pigment%1").arg(clicks, 2, 10, QChar('0'))).toImage());
  }
}

// The palette opened at one window size and shown at another (narrowed, restored from a
// maximised window, turned, maximised): it takes its frames from the window of the moment, 0.9
// of its width and centred, and a swatch pressed through the window still becomes the chart.
TEST_F(ControlScreenTest, ThePaletteOpenedAtOneSizeIsWholeAtAnother) {
  struct Case {
    QSize opened, shown;
    bool picture = true;
  } cases[] = {{{375, 667}, {320, 568}},
               {{1280, 1024}, {375, 667}},
               {{375, 667}, {667, 375}},
               {{375, 667}, {1280, 1024}},
               // So wide for its height that the height decides (no phone size: the screen
               // beneath is not checked at it).
               {{375, 667}, {1280, 400}, false}};
  int swatch = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("%1x%2 to %3x%4")
                     .arg(c.opened.width())
                     .arg(c.opened.height())
                     .arg(c.shown.width())
                     .arg(c.shown.height())
                     .toStdString());
    window->resize(c.opened);
    settle();
    auto* s = open(makeDevice(0x0210, 0x0601, 1, "彩色灯泡", 1));
    tap(s->changePhotoBtn());
    QPointer<ImagePickerView> palette = window->findChild<ImagePickerView*>();
    ASSERT_FALSE(palette.isNull());
    window->resize(c.shown);
    settle();
    advance(400);
    const QRect area = window->rect();
    EXPECT_EQ(palette->backView()->geometry(), area);
    EXPECT_TRUE(area.contains(palette->geometry())) << ::testing::PrintToString(palette->geometry());
    EXPECT_LE(std::abs(palette->geometry().center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(palette->geometry().center().y() - area.center().y()), 1);
    if (c.shown.height() >= 568) {
      EXPECT_NEAR(palette->width(), 0.9 * c.shown.width(), 1);
    } else {
      EXPECT_LE(palette->height(), 0.9 * c.shown.height() + 1);
    }
    for (int k = 1; k <= 6; ++k) EXPECT_TRUE(palette->rect().contains(palette->swatch(k)->geometry())) << k;
    if (c.picture)
      screenshot(window.get(), QString("swatch_palette_shown_at_%1x%2").arg(c.shown.width()).arg(c.shown.height()));
    // The swatch under the finger, through the window, becomes the colour picker's chart.
    tap(palette->swatch(swatch));
    const QString name = QString("img_pigment%1").arg(swatch, 2, 10, QChar('0'));
    EXPECT_EQ(s->colorPicker()->theCurrentImage(), imageNamed(name).toImage());
    advance(400);
    settle();
    EXPECT_TRUE(palette.isNull());
    nav->popViewControllerAnimated(false);
    settle();
    swatch = swatch % 6 + 1;
  }
}

// The colour chart and a chosen swatch keep their shape in the picker, whatever the picker's
// shape (upright at 375, flat in a maximised window), and a touch reads the pixel under it.
TEST_F(ControlScreenTest, TheColourChartKeepsItsShapeAndATouchReadsThePixelUnderIt) {
  struct Case {
    QSize window;
    const char* name;
  } cases[] = {{{375, 667}, "control_colour_chart_375"}, {{1280, 760}, "control_colour_chart_maximised"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window->resize(c.window);
    settle();
    auto* s = open(makeDevice(0x0210, 0x0601, 1, "彩色灯泡", 1));
    advance(500);
    LYImageColorPicker* colour = s->colorPicker();
    ASSERT_NE(colour, nullptr);
    for (int swatch : {0, 2}) {
      if (swatch) {
        tap(s->changePhotoBtn());
        auto* palette = window->findChild<ImagePickerView*>();
        ASSERT_NE(palette, nullptr);
        tap(palette->swatch(swatch));
        advance(400);
      }
      const QImage chart = colour->theCurrentImage();
      (void)colour->grab();
      const auto drawn = drawnPictures(colour->imageView());
      ASSERT_EQ(drawn.size(), 1u);
      EXPECT_FALSE(drawn[0].stretched);
      EXPECT_NEAR(drawn[0].rect.width() / drawn[0].rect.height(), double(chart.width()) / chart.height(), 0.01);
      // Centred in the picker, as wide or as high as it.
      const QRect area = colour->touchAvaliableRect();
      EXPECT_TRUE(area.width() == colour->width() || area.height() == colour->height());
      EXPECT_NEAR(area.center().x(), colour->rect().center().x(), 1);
      EXPECT_NEAR(area.center().y(), colour->rect().center().y(), 1);
      // A touch at a quarter of the picture's width and height reads the pixel there.
      s->tableView()->setContentOffset(QPoint(0, std::max(0, colour->mapTo(s->tableView(), QPoint(0, 0)).y() - 100)));
      settle();
      const QPoint at = area.topLeft() + QPoint(area.width() / 4, area.height() / 4);
      lintel::testing::windowClick(colour, at);
      ASSERT_TRUE(colour->selectedColor());
      const QColor expected = chart.pixelColor(int(std::lround(area.width() / 4 * colour->scaleX())),
                                               int(std::lround(area.height() / 4 * colour->scaleY())));
      EXPECT_NEAR(colour->selectedColor()->redF(), expected.redF(), 0.02);
      EXPECT_NEAR(colour->selectedColor()->greenF(), expected.greenF(), 0.02);
      EXPECT_NEAR(colour->selectedColor()->blueF(), expected.blueF(), 0.02);
      screenshot(window.get(), QStringLiteral("%1_swatch%2").arg(c.name).arg(swatch));
    }
    nav->popViewControllerAnimated(false);
    settle();
  }
}

TEST_F(ControlScreenTest, ARotationLaysTheSectionsOutForTheNewWidth) {
  auto* s = open(makeDevice(0x0110, 0x0801, 1, "色温灯", 1));
  EXPECT_EQ(s->onOffSwitch()->geometry(), QRect(320 - 65, 10, 55, 34));
  EXPECT_EQ(s->levelSlider()->geometry(), QRect(10, 10, 300, 40));
  window->resize(568, 320);
  settle();
  advance(500);
  EXPECT_EQ(s->onOffSwitch()->geometry(), QRect(568 - 65, 10, 55, 34));
  EXPECT_EQ(s->levelSlider()->geometry(), QRect(10, 10, 548, 40));
  EXPECT_EQ(s->temperaturePicker()->geometry(), QRect(10, 10, 548, 80));
  EXPECT_EQ(s->tableView()->width(), 568);
  screenshot(window.get(), "control_landscape");
}

// A section's heading starts where its row's control does, and the heading's button, the
// switch and a curtain's control end where those controls end: 10 points in from the window's
// edges, in both languages, opened at 375 x 667 and made each size the window takes.
TEST_F(ControlScreenTest, HeadingsAndTheirButtonsKeepTheirRowsInset) {
  struct LanguageBack {
    std::string was = currentLanguage();
    ~LanguageBack() { setLanguage(was); }
  } back;
  auto left = [&](const QWidget* v) { return v->mapTo(window.get(), QPoint(0, 0)).x(); };
  auto right = [&](const QWidget* v) { return left(v) + v->width(); };
  auto named = [&](const char* name) { return window->findChild<Label*>(name); };
  for (const char* lang : {"zh-Hans", "en"}) {
    setLanguage(lang);
    window->resize(375, 667);
    settle();
    auto* light = open(makeDevice(0x0105, 0x0701, 1, "卧室彩灯", 1));
    for (const QSize size : {QSize(375, 667), QSize(320, 568), QSize(375, 900), QSize(320, 900), QSize(667, 375),
                             QSize(568, 320), QSize(900, 500), QSize(1280, 400), QSize(1280, 1024)}) {
      SCOPED_TRACE(testing::Message() << lang << " " << size.width() << " x " << size.height());
      window->resize(size);
      settle();
      advance(500);
      // Each section's heading and row in sight in turn (a row's control is made as it shows):
      // the state line and the switch make the first row.
      const struct {
        int section;
        const char* heading;
        std::function<QWidget*()> first, last;
      } rows[] = {{0, "onOffLabel", [&] { return light->stateLabel(); }, [&] { return light->onOffSwitch(); }},
                  {1, "levelLabel", [&] { return light->levelSlider(); }, [&] { return light->levelSlider(); }},
                  {2, "temperatureLabel", [&] { return light->temperaturePicker(); }, [&] { return light->temperaturePicker(); }},
                  {3, "colorLabel", [&] { return light->colorPicker(); }, [&] { return light->colorPicker(); }},
                  {4, "delayLabel", [&] { return light->delaySlider(); }, [&] { return light->delaySlider(); }}};
      for (const auto& row : rows) {
        SCOPED_TRACE(row.heading);
        light->tableView()->setContentOffset(QPoint(0, light->tableView()->rectForHeaderInSection(row.section).top()));
        settle();
        const Label* heading = named(row.heading);
        ASSERT_TRUE(heading && row.first() && row.last());
        EXPECT_EQ(left(heading), 10);
        EXPECT_EQ(left(row.first()), 10);
        EXPECT_EQ(right(row.last()), size.width() - 10);
        if (row.section == 0) {
          EXPECT_EQ(right(light->addTimerBtn()), size.width() - 10);
        }
        if (row.section == 3) {
          EXPECT_EQ(right(light->changePhotoBtn()), size.width() - 10);
        }
      }
      light->tableView()->setContentOffset(QPoint(0, 0));
      settle();
      screenshot(window.get(), QStringLiteral("control_headings_inset_%1x%2").arg(size.width()).arg(size.height()));
    }
    nav->popViewControllerAnimated(false);
    settle();
    // A curtain's heading, state line and three-way control keep the same inset.
    for (const QSize size : {QSize(320, 568), QSize(375, 900), QSize(1280, 400)}) {
      SCOPED_TRACE(testing::Message() << lang << " curtain " << size.width() << " x " << size.height());
      window->resize(size);
      settle();
      auto* curtain = open(makeDevice(0x0202, 0x0702, 1, "阳台窗帘"));
      ASSERT_TRUE(named("onOffLabel") && curtain->curtainSegment());
      EXPECT_EQ(left(named("onOffLabel")), 10);
      EXPECT_EQ(left(curtain->stateLabel()), 10);
      EXPECT_EQ(right(curtain->curtainSegment()), size.width() - 10);
      EXPECT_EQ(right(curtain->addTimerBtn()), size.width() - 10);
      screenshot(window.get(), QStringLiteral("control_curtain_inset_%1x%2").arg(size.width()).arg(size.height()));
      nav->popViewControllerAnimated(false);
      settle();
    }
  }
}

TEST_F(ControlScreenTest, Screenshots) {
  using lintel::testing::notBlank;
  using lintel::testing::shownInside;
  QWidget* w = window.get();
  auto* s = open(makeDevice(0x0105, 0x0701, 1, "卧室彩灯", 1));
  s->levelSlider()->setValue(0.6);
  QTest::mouseClick(s->colorPicker(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 60));
  settle();
  // The top of a colour light's screen: its state, switch and level, and the colour wheel
  // beginning at the bottom.
  EXPECT_TRUE(shownInside(s->stateLabel(), w));
  EXPECT_TRUE(shownInside(s->onOffSwitch(), w));
  EXPECT_TRUE(shownInside(s->levelSlider(), w));
  EXPECT_GT(lintel::testing::shownRect(s->colorPicker(), w).height(), 100);
  EXPECT_TRUE(notBlank(QImage(screenshot(w, "control_colour_light"))));
  s->tableView()->setContentOffset(QPoint(0, 260));
  settle();
  // Scrolled down: the whole colour wheel and the delay come into sight.
  EXPECT_TRUE(shownInside(s->colorPicker(), w));
  EXPECT_TRUE(shownInside(s->delaySlider(), w));
  EXPECT_TRUE(shownInside(s->delayLabel(), w));
  EXPECT_TRUE(notBlank(QImage(screenshot(w, "control_colour_light_scrolled"))));
  nav->popViewControllerAnimated(false);
  auto* curtain = open(makeDevice(0x0202, 0x0702, 1, "阳台窗帘"));
  // A curtain has its three-way control and no colour.
  EXPECT_TRUE(shownInside(curtain->curtainSegment(), w));
  EXPECT_TRUE(curtain->colorPicker() == nullptr || !curtain->colorPicker()->isVisible());
  EXPECT_TRUE(notBlank(QImage(screenshot(w, "control_curtain"))));
}

TEST_F(ControlScreenTest, TheScreensBackButtonTakesThePlaceOfTheBarsAndPops) {
  open(makeDevice(0x0101, 0x0F01, 1, "灯"));
  auto* back = window->findChild<Button*>("comeBackButton");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->geometry().topLeft(), QPoint(8, 20 + 7));
  EXPECT_EQ(window->findChild<QWidget*>("backButton"), nullptr);
  tap(back);
  advance(400);
  EXPECT_EQ(nav->topViewController(), screen);
}
