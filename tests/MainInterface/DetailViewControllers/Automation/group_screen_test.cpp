// The group screen and the group colour picker against the fake gateway, and the road from a
// group tile to the group screen.
#include <QSlider>
#include <QTest>

#include "MainInterface/DetailViewControllers/Automation/GroupColorPicker.h"
#include "MainInterface/DetailViewControllers/Automation/GroupShowViewController.h"
#include "MainInterface/DetailViewControllers/Automation/GroupViewController.h"
#include "Common/Helpers/DeviceControlRules.h"
#include "Common/Helpers/RGBTransHSV.h"
#include "MainInterface/DetailViewControllers/Device/EquipListCell.h"
#include "MainInterface/DetailViewControllers/Device/colour_marker.h"
#include "MainInterface/DetailViewControllers/Device/ModeCell.h"
#include "MainInterface/DetailViewControllers/Device/ModeItemView.h"
#include "MainInterface/DetailViewControllers/DoorLock/TheDoorLockViewController.h"
#include "MainInterface/HubAppBridge.h"
#include "app/ZqDefaultViewController.h"
#include "automation_fixture.h"
#include "platform/strings.h"

using namespace lintel::platform;
using namespace automation_test;
using hubtest::groupMembersRecord;
using hubtest::operator+;

namespace {

constexpr std::uint8_t kState = 0x82, kLevel = 0x83, kHueSat = 0x84, kTemperature = 0xA8;

// The group form of a command: address mode 1, the group id, the broadcast endpoint.
Bytes groupHead(std::uint8_t command, std::uint8_t length, std::uint16_t group) {
  return Bytes{command, length, 0x01, static_cast<std::uint8_t>(group), static_cast<std::uint8_t>(group >> 8),
               0, 0, 0, 0, 0, 0, 0xFF, 0, 0};
}
int u16(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

class GroupScreens : public AutomationTest {
 protected:
  void SetUp() override {
    AutomationTest::SetUp();
    root = new ZqDefaultViewController;
    show(root);
    group = addGroup(3, "Hall");
    lamp = addDevice(0x0101, 0x8001, 1, "Lamp");
    bulb = addDevice(0x0102, 0x8002, 1, "Bulb");
    group->deviceArray() = {lamp, bulb};
  }
  GroupColorPicker* openPicker() {
    auto* p = new GroupColorPicker;
    p->setCurrentGroupInfo(group);
    nav->pushViewController(p, false);
    settle();
    return p;
  }
  // Scrolls the picker's table so that section `s` (its header and its row, if any) shows in
  // the middle, as far as the table scrolls.
  void reveal(GroupColorPicker* p, int s) {
    TableView* t = p->tableView();
    QRect r = t->rectForHeaderInSection(s);
    if (t->numberOfRowsInSection(s) > 0) r = r.united(t->rectForRowAtIndexPath({s, 0}));
    t->setContentOffset(QPoint(0, std::max(0, r.center().y() - t->viewport()->height() / 2)), false);
    settle();
  }
  void pressAndRelease(QWidget* w, QPoint press, QPoint release) {
    lintel::testing::windowPress(w, press);
    lintel::testing::windowRelease(w, release);
  }

  ZqDefaultViewController* root = nullptr;
  std::shared_ptr<GroupInfo> group;
  std::shared_ptr<DeviceInfo> lamp, bulb;
};

}  // namespace

TEST_F(GroupScreens, AClickOnALocksRowOpensTheLockScreen) {
  const ModeItemView::Destinations before = ModeItemView::destinations();
  connectHubToApplication(hub);  // the application's lock screen hook
  auto lock = addDevice(0x000A, 0x8003, 1, "Front lock");
  group->deviceArray() = {lamp, lock};
  auto* s = new GroupShowViewController;
  s->setGroupInformation(group);
  nav->pushViewController(s, false);
  settle();
  auto* row = qobject_cast<EquipListCell*>(s->theTableView()->cellForRowAtIndexPath({0, 1}));
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->currentDeviceInfo(), lock);
  // On the row, right of its texts (a lock's row has no switch).
  ASSERT_FALSE(row->switchCtl()->isVisible());
  lintel::testing::windowClick(row, QPoint(row->width() - 40, row->height() / 2));
  settle();
  auto* screen = qobject_cast<TheDoorLockViewController*>(top());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->doorLock(), lock);
  EXPECT_EQ(nav->viewControllers().size(), 3u);
  nav->popToRootViewControllerAnimated(false);
  settle();
  ModeItemView::destinations() = before;
}

TEST_F(GroupScreens, AllOnAndAllOffAreOneGroupCommandAndMemberReportsReloadTheRows) {
  auto* s = new GroupShowViewController;
  s->setGroupInformation(group);
  nav->pushViewController(s, false);
  settle();
  EXPECT_EQ(s->title(), text("area") + ":Hall");
  EXPECT_EQ(s->theTableView()->numberOfRowsInSection(0), 2);
  EXPECT_EQ(hub->stateChangedDelegate(), s);
  screenshot(window.get(), "group_screen");

  stage.mark();
  tap(s->allOnBtn());
  ASSERT_TRUE(waitForSent(kState, 1));
  EXPECT_EQ(sent(kState)[0], (groupHead(0x82, 0x0E, 3) + Bytes{0x01, 0x00}));
  tap(s->allOffBtn());
  ASSERT_TRUE(waitForSent(kState, 2));
  EXPECT_EQ(sent(kState)[1], (groupHead(0x82, 0x0E, 3) + Bytes{0x00, 0x00}));
  flush();
  EXPECT_EQ(sent(kState).size(), 2u);

  int reloads = 0;
  QObject::connect(s, &GroupShowViewController::memberTableReloaded, [&] { ++reloads; });
  stage.reportValue(7, 0x8002, 1, 1);  // a member
  ASSERT_TRUE(loop.runUntil([&] { return reloads == 1; }));
  auto* row = qobject_cast<EquipListCell*>(s->theTableView()->cellForRowAtIndexPath({0, 1}));
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->switchCtl()->isOn());
  auto other = addDevice(0x0101, 0x8003, 1, "Other");
  stage.reportValue(7, 0x8003, 1, 1);  // not a member
  ASSERT_TRUE(loop.runUntil([&] { return other->deviceState() == 1; }));
  settle();
  EXPECT_EQ(reloads, 1);

  nav->popViewControllerAnimated(false);
  settle();
  EXPECT_EQ(hub->stateChangedDelegate(), nullptr);
}

TEST_F(GroupScreens, TheColourPickerSendsGroupCommandsWithTheDelayInTenths) {
  auto* p = openPicker();
  screenshot(window.get(), "group_colour_picker");
  stage.mark();

  // On/off: the first tap switches on whatever the group's state.
  reveal(p, 4);
  EXPECT_EQ(p->onOffPicture(), "icon_device_off");
  tap(p->onOffBtn());
  EXPECT_EQ(p->onOffPicture(), "icon_device_on");
  ASSERT_TRUE(waitForSent(kState, 1));
  EXPECT_EQ(sent(kState)[0][14], 1);
  tap(p->onOffBtn());
  ASSERT_TRUE(waitForSent(kState, 2));
  EXPECT_EQ(sent(kState)[1][14], 0);

  // Level 0.5 with 2.5 s, then 1.0.
  reveal(p, 3);
  p->delaySlider()->setValue(250);
  reveal(p, 2);
  LYUnitSlider* level = p->levelSlider();
  pressAndRelease(level, QPoint(level->width() / 4, 20), QPoint(level->width() / 2, 20));
  ASSERT_TRUE(waitForSent(kLevel, 1));
  EXPECT_EQ(sent(kLevel)[0], (groupHead(0x83, 0x0F, 3) + Bytes{0x7F, 0x19, 0x00}));
  pressAndRelease(level, QPoint(10, 20), QPoint(level->width(), 20));
  ASSERT_TRUE(waitForSent(kLevel, 2));
  EXPECT_EQ(sent(kLevel)[1][14], 255);

  // The bar in the middle with 60 s.
  reveal(p, 3);
  p->delaySlider()->setValue(6000);
  reveal(p, 0);
  LYImageColorPicker* bar = p->temperaturePicker();
  ASSERT_EQ(bar->width(), 300);
  pressAndRelease(bar, QPoint(150, 40), QPoint(150, 40));
  ASSERT_TRUE(waitForSent(kTemperature, 1));
  EXPECT_EQ(sent(kTemperature)[0], (groupHead(0xA8, 0x10, 3) + Bytes{0xF7, 0x11, 0x58, 0x02}));
  EXPECT_EQ(level->keyColor(), *bar->selectedColor());  // the slider takes the colour first

  // Kelvin by the place on the bar.
  const std::vector<std::pair<int, int>> places = {{30, 2700}, {75, 3016}, {225, 6183}, {240, 6499}, {270, 6500}};
  for (std::size_t i = 0; i < places.size(); ++i) {
    pressAndRelease(bar, QPoint(places[i].first, 40), QPoint(places[i].first, 40));
    ASSERT_TRUE(waitForSent(kTemperature, i + 2));
    EXPECT_EQ(u16(sent(kTemperature)[i + 1], 14), places[i].second) << "at x " << places[i].first;
  }

  // A grey pick (the chart's bottom row has no hue): hue 0, saturation 0.
  reveal(p, 1);
  LYImageColorPicker* colour = p->colorPicker();
  // The chart keeps its shape, centred in the picker: its bottom row is the drawn chart's.
  const QRect chart = colour->touchAvaliableRect();
  const QPoint white(chart.center().x(), chart.bottom());
  pressAndRelease(colour, white, white);
  ASSERT_TRUE(waitForSent(kHueSat, 1));
  EXPECT_EQ(sent(kHueSat)[0][14], 0);
  EXPECT_EQ(sent(kHueSat)[0][15], 0);
  EXPECT_EQ(u16(sent(kHueSat)[0], 16), 600);
  EXPECT_EQ(level->keyColor(), *colour->selectedColor());
}

// A colour picked and the window then resized (restored from maximised, maximised, turned):
// the marker stays on the colour that was sent. The colour under it is read from the chart as
// the window draws it and turned into the bytes the screen sends. A swatch picked then puts
// the marker where the new chart shows that colour.
TEST_F(GroupScreens, ThePickersMarkerStaysOnTheColourSentThroughAResize) {
  struct Case {
    QSize opened, shown;
  };
  stage.mark();  // the stage is shared: only this case's commands count
  int picks = 0;
  for (const Case& c : {Case{{1280, 1024}, {375, 667}}, Case{{375, 667}, {1280, 1024}}, Case{{375, 667}, {667, 375}},
                        Case{{667, 375}, {320, 568}}}) {
    const QString name = QString("group_colour_marker_%1x%2_then_%3x%4")
                             .arg(c.opened.width()).arg(c.opened.height()).arg(c.shown.width()).arg(c.shown.height());
    SCOPED_TRACE(name.toStdString());
    auto resize = [&](QSize size) {
      window->resize(size);
      settle();
      advance(500);  // a turn's animation has run
    };
    resize(c.opened);
    auto* p = openPicker();
    reveal(p, 1);
    LYImageColorPicker* colour = p->colorPicker();
    ASSERT_NE(colour, nullptr);
    // A saturated colour a third across the chart and two fifths down.
    const QRect chart = colour->touchAvaliableRect();
    const QPoint at(chart.left() + chart.width() / 3, chart.top() + chart.height() * 2 / 5);
    pressAndRelease(colour, at, at);
    ASSERT_TRUE(waitForSent(kHueSat, ++picks));
    const Bytes command = sent(kHueSat).back();
    const int hue = command[14], saturation = command[15];

    resize(c.shown);
    reveal(p, 1);
    ASSERT_EQ(p->colorPicker(), colour);
    EXPECT_TRUE(colour_test::markerPointsAt(colour, hue, saturation));
    screenshot(window.get(), name);

    // Another chart (the colour wheel, of another shape): the marker goes to the colour sent
    // on it, not to the place it had on the old one.
    p->selectedPhoto(QString::fromStdString(lintel::device::swatchName(2)));
    settle();
    EXPECT_TRUE(colour_test::markerPointsAt(colour, hue, saturation)) << "on the wheel";
    nav->popViewControllerAnimated(false);
    settle();
  }
}

// The palette button's title reads whole on a phone in both languages.
TEST_F(GroupScreens, ThePaletteButtonReadsWholeOnAPhoneInBothLanguages) {
  const std::string language = lintel::platform::currentLanguage();
  for (const char* lang : {"zh-Hans", "en"})
    for (QSize size : {QSize(320, 568), QSize(375, 667)}) {
      SCOPED_TRACE(std::string(lang) + " " + std::to_string(size.width()));
      lintel::platform::setLanguage(lang);
      window->resize(size);
      settle();
      auto* p = openPicker();
      reveal(p, 1);
      Button* palette = p->photoBtn();
      ASSERT_NE(palette, nullptr);
      EXPECT_EQ(palette->title(), text("resetPic"));
      EXPECT_EQ(palette->drawnTitle(), palette->title());
      EXPECT_LE(QFontMetrics(palette->titleFont()).horizontalAdvance(palette->title()), palette->width());
      nav->popViewControllerAnimated(false);
      settle();
    }
  lintel::platform::setLanguage(language);
}

TEST_F(GroupScreens, TheDelayLabelIsRedWhileTheSliderMovesAndBlackAFifthOfASecondAfter) {
  auto* p = openPicker();
  reveal(p, 3);
  QSlider* delay = p->delaySlider();
  ASSERT_NE(delay, nullptr);
  EXPECT_EQ(p->delayLabel()->text(), QString(text("groupDelaySeconds")).replace("%.1f", "0.0"));
  // Drag the handle from the left end.
  QTest::mousePress(delay, Qt::LeftButton, Qt::NoModifier, QPoint(3, delay->height() / 2));
  QTest::mouseMove(delay, QPoint(delay->width() / 3, delay->height() / 2));
  EXPECT_GT(delay->value(), 0);
  EXPECT_EQ(p->delayLabel()->textColor(), QColor(Qt::red));
  EXPECT_EQ(p->delayLabel()->text(),
            QString(text("groupDelaySeconds")).replace("%.1f", QString::number(p->delaySeconds(), 'f', 1)));
  QTest::mouseRelease(delay, Qt::LeftButton, Qt::NoModifier, QPoint(delay->width() / 3, delay->height() / 2));
  advance(199);
  EXPECT_EQ(p->delayLabel()->textColor(), QColor(Qt::red));
  advance(1);
  EXPECT_EQ(p->delayLabel()->textColor(), QColor(Qt::black));
}

TEST_F(GroupScreens, AClickOnTheDelayTrackMovesTheThumbThereAndTheLabelTurnsBack) {
  auto* p = openPicker();
  reveal(p, 3);
  QSlider* delay = p->delaySlider();
  ASSERT_NE(delay, nullptr);
  lintel::testing::windowClick(delay, QPoint(delay->width() * 3 / 4, delay->height() / 2));
  EXPECT_GT(delay->value(), delay->maximum() * 2 / 3);
  EXPECT_LT(delay->value(), delay->maximum() * 5 / 6);
  EXPECT_EQ(p->delayLabel()->textColor(), QColor(Qt::red));
  advance(200);
  EXPECT_EQ(p->delayLabel()->textColor(), QColor(Qt::black));
}

TEST_F(GroupScreens, ANormalTapOnAGroupTileOpensTheGroupScreenWithTheReportedMembers) {
  hub->allTheGroupsArray().clear();
  auto kitchen = addGroup(4, "Kitchen");
  auto* tab = new GroupViewController;
  show(tab);
  auto* cell = qobject_cast<ModeCell*>(tab->theTableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(cell, nullptr);
  stage.mark();
  tap(cell->itemArray().at(0)->butt(), QPoint(30, 30));
  ASSERT_TRUE(waitForSent(0x98, 1));
  EXPECT_EQ(sent(0x98)[0], (Bytes{0x98, 0x02, 0x04, 0x00}));
  answer(groupMembersRecord(4, {lamp->uId(), bulb->uId()}), [&] { return kitchen->deviceArray().size() == 2; });
  advance(1500);
  auto* s = dynamic_cast<GroupShowViewController*>(top());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->groupInformation(), kitchen);
  EXPECT_EQ(s->theTableView()->numberOfRowsInSection(0), 2);
  stage.reportValue(7, 0x8001, 1, 1);
  ASSERT_TRUE(loop.runUntil([&] {
    auto* row = qobject_cast<EquipListCell*>(s->theTableView()->cellForRowAtIndexPath({0, 0}));
    return row && row->switchCtl()->isOn();
  }));
}
