// The timer editor and the timer list against the fake gateway.
#include <QScrollArea>
#include <QTest>

#include "MainInterface/DetailViewControllers/Automation/EditTimerViewController.h"
#include "MainInterface/DetailViewControllers/Automation/SetDeviceTimerViewController.h"
#include "MainInterface/DetailViewControllers/Automation/TimerTableViewCell.h"
#include "app/ZqDefaultViewController.h"
#include "automation_fixture.h"
#include "day_strip_checks.h"
#include "platform/strings.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/navigation_controller.h"
#include "support/drop_downs.h"
#include "support/name_room.h"
#include "support/window_wheel.h"

using namespace lintel::platform;
using namespace automation_test;
using hubtest::timerRecordOf;

namespace {

constexpr std::uint8_t kAddTimer = 0x9A, kGetTimers = 0x99, kDeleteTimer = 0x9B;
constexpr int kTimeListLeast = 88;  // two of the time list's rows

class TimerScreens : public AutomationTest {
 protected:
  void SetUp() override {
    AutomationTest::SetUp();
    hub->setTheCurrentLoginMode(1);
    root = new ZqDefaultViewController;
    show(root);
  }
  EditTimerViewController* editor(std::uint8_t kind, const std::shared_ptr<DeviceInfo>& d,
                                  const std::shared_ptr<GroupInfo>& g = nullptr) {
    auto* e = new EditTimerViewController(kind, d ? 2 : 1, 1, d, g, nullptr);
    nav->pushViewController(e, false);
    settle();
    return e;
  }
  void reveal(EditTimerViewController* e, EditTimerViewController::Section s) {
    const auto& list = e->sections();
    const int at = int(std::find(list.begin(), list.end(), s) - list.begin());
    e->tableView()->scrollToRowAtIndexPath({at, 0}, ScrollPosition::Middle, false);
    settle();
  }
  void save(EditTimerViewController* e) {
    reveal(e, EditTimerViewController::SaveSection);
    tap(e->sureBtn());
    lintel::platform::drainGlobalQueues();
    settle();
  }
  // Picks `value` for the time field (0 hour, 1 minute, 2 second) from the drop-down list.
  void pick(EditTimerViewController* e, int field, int value) {
    reveal(e, EditTimerViewController::TimeSection);
    tap(e->timeSegment()->segment(field));
    settle();
    ASSERT_TRUE(e->isTimeListShown());
    e->theTimeTableView()->scrollToRowAtIndexPath({0, value}, ScrollPosition::Middle, false);
    settle();
    tap(e->theTimeTableView()->cellForRowAtIndexPath({0, value}));
    advance(100);
    EXPECT_FALSE(e->isTimeListShown());
  }
  // Whether `w` shows whole inside the window.
  bool wholeInWindow(const QWidget* w) const {
    return w && w->isVisible() && window->rect().contains(QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()));
  }
  static std::shared_ptr<TimerInfo> timerAt(std::uint32_t target, int h, int m, int s = 0) {
    return std::make_shared<TimerInfo>(1, 2, target, 0x7F, h, m, s, 1, 0);
  }

  ZqDefaultViewController* root = nullptr;
};

}  // namespace

TEST_F(TimerScreens, ASocketTimerSavedUntouchedAndTheTimersAskedForAgain) {
  auto socket = addDevice(0x0009, 0x1234, 1, "Socket");
  auto* e = editor(1, socket);
  const QString space = currentLanguage() == "en" ? " " : "";  // English words apart
  EXPECT_EQ(e->title(), text("add") + space + text("switchs") + text("time") + ":Socket");
  stage.mark();
  save(e);
  ASSERT_TRUE(waitForSent(kGetTimers, 1));
  EXPECT_EQ(sent(kAddTimer)[0],
            (Bytes{0x9A, 0x13, 0x02, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0x7F, 0, 0, 0, 0x01, 0x01, 0x00}));
  EXPECT_EQ(sent(kGetTimers)[0], (Bytes{0x99, 0x00}));
  EXPECT_EQ(toasts(), QStringList{text("addTimeSuc")});
  advance(499);
  EXPECT_EQ(top(), e);
  advance(1);
  EXPECT_EQ(top(), root);
}

TEST_F(TimerScreens, ColourTemperatureByThePlaceOnTheBar) {
  auto light = addDevice(0x0110, 0x2001, 1, "Light");
  struct Case {
    int x;  // on a bar 300 wide; -1 untouched
    int data1, data2;
  };
  for (const Case& c : std::vector<Case>{{-1, 0, 0}, {30, 0x8C, 0x0A}, {150, 0xF7, 0x11}, {270, 0x64, 0x19}}) {
    SCOPED_TRACE(c.x);
    auto* e = editor(16, light);
    if (c.x >= 0) {
      LYImageColorPicker* bar = e->temperaturePicker();
      EXPECT_EQ(bar->width(), 300);  // at 320 (the picture is also taken at 375)
      QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(c.x, 40));
      QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(c.x, 40));
      if (c.x == 150) {
        EXPECT_EQ(e->sectionLabel(EditTimerViewController::TemperatureSection)->text(), text("colortemp") + ":4599");
        screenshot(window.get(), "timer_colour_temperature");
      }
    }
    stage.mark();
    save(e);
    ASSERT_TRUE(waitForSent(kAddTimer, 1));
    EXPECT_EQ(sent(kAddTimer)[0][19], c.data1);
    EXPECT_EQ(sent(kAddTimer)[0][20], c.data2);
    advance(3500);
  }
}

// A colour timer after a pick of blue, violet, yellow and white (pressed on the picture through
// the window): the "Colour" title takes the picked colour as its background and, on it, black
// or white by the colour's brightness, so that it reads on each (the blue title did not on blue
// or violet).
TEST_F(TimerScreens, TheColourTitleReadsOnEachPickedColour) {
  auto light = addDevice(0x0110, 0x2003, 1, "Light");
  struct Case {
    const char* name;
    double hue, saturation;
    QColor ink;
  };
  auto* e = editor(4, light);
  reveal(e, EditTimerViewController::ColourSection);
  LYImageColorPicker* picker = e->hueSatColorPicker();
  Label* title = e->sectionLabel(EditTimerViewController::ColourSection);
  for (const Case& c : {Case{"blue", 2.0 / 3, 1, Qt::white}, Case{"violet", 0.77, 1, Qt::white},
                        Case{"yellow", 1.0 / 6, 1, Qt::black}, Case{"white", 0, 0, Qt::black}}) {
    SCOPED_TRACE(c.name);
    const std::optional<QPointF> at = picker->pointOfHueSat(c.hue, c.saturation);
    ASSERT_TRUE(at.has_value());
    tap(picker, at->toPoint());
    settle();
    const std::optional<QColor> picked = picker->selectedColor();
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(title->palette().color(QPalette::Window), *picked);
    EXPECT_EQ(title->textColor(), c.ink);
    EXPECT_GE(lintel::testing::contrastRatio(title->textColor(), *picked), 4.5)
        << "text " << title->textColor().name().toStdString() << " on " << picked->name().toStdString();
    // The marker lies whole on the chart, on the colour picked: blue and violet at the chart's
    // top row, white at its foot (it hung over the chart's edge, the chart drawn smaller than
    // its picker).
    const QRect marker = picker->colorSelectView()->geometry();
    EXPECT_TRUE(picker->touchAvaliableRect().contains(marker));
    EXPECT_LE(std::abs(marker.center().y() - int(at->y())), marker.height() / 2);
    EXPECT_LE(std::abs(marker.center().x() - int(at->x())), marker.width() / 2);
    screenshot(window.get(), QString("timer_colour_picked_%1").arg(c.name));
  }
}

// The title on a phone's bar, in both languages: the kind's words whole (English words apart),
// the name below them, shortened in its middle when it is long; all of it beside the back
// button.
TEST_F(TimerScreens, TheTitleReadsWholeOnAPhoneInBothLanguages) {
  auto light = addDevice(0x0110, 0x2001, 1, "Bedroom ceiling light by the window");
  const std::string language = currentLanguage();
  struct Case {
    const char* language;
    QSize window;
  } cases[] = {{"zh-Hans", {320, 568}}, {"zh-Hans", {375, 667}}, {"en", {320, 568}}, {"en", {375, 667}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.window.width()));
    setLanguage(c.language);
    window->resize(c.window);
    settle();
    auto* e = editor(16, light);
    Label* head = e->titleHeadLabel();
    Label* name = e->titleNameLabel();
    ASSERT_NE(head, nullptr);
    const QString space = std::string(c.language) == "en" ? " " : "";
    EXPECT_EQ(head->text(), text("add") + space + text("colortemp") + space + text("time") + ":");
    EXPECT_EQ(e->title(), head->text() + space + light->deviceName()->c_str());  // "…Timer: Bedroom…"
    const QFontMetrics fm(head->font());
    const QRect needs = fm.boundingRect(QRect(0, 0, head->width(), 1000),
                                        Qt::AlignHCenter | (head->wordWrap() ? Qt::TextWordWrap : 0), head->text());
    EXPECT_LE(needs.width(), head->width());
    EXPECT_LE(needs.height(), head->height());
    EXPECT_GE(head->font().pixelSize(), 9);
    EXPECT_EQ(head->drawnText(), head->text());
    EXPECT_TRUE(name->drawnText().startsWith("Bed")) << name->drawnText().toStdString();
    EXPECT_TRUE(name->drawnText().endsWith("window")) << name->drawnText().toStdString();
    NavigationBar* bar = nav->navigationBar();
    QWidget* title = bar->titleWidget();
    ASSERT_EQ(title, head->parentWidget());
    EXPECT_TRUE(bar->rect().contains(title->geometry()));
    // Clear of what Back draws (its tap frame may run on under the title), the name with no
    // room free beside it where it is shortened.
    auto* back = qobject_cast<Button*>(bar->backButton());
    ASSERT_NE(back, nullptr);
    EXPECT_GE(title->x(), back->x() + int(std::ceil(back->drawnContentRect().right())) + NavigationBar::kTitleGap);
    EXPECT_TRUE(lintel::testing::nameTakesTheRoomBesideIt(name));
    screenshot(window.get(), QString("timer_title_%1_%2").arg(c.language).arg(c.window.width()));
    nav->popViewControllerAnimated(false);
    settle();
  }
  setLanguage(language);
}

// Each section's title starts where its row's contents do (the switch row's label, 15 points
// in), not at the window's edge, on a phone and maximised.
TEST_F(TimerScreens, SectionTitlesShareTheirRowsInset) {
  auto light = addDevice(0x0101, 0x2004, 1, "Light");
  for (QSize size : {QSize(320, 568), QSize(1280, 1024)}) {
    SCOPED_TRACE(size.width());
    window->resize(size);
    settle();
    auto* e = editor(3, light);
    reveal(e, EditTimerViewController::SwitchSection);
    const int rowInset = e->switchLable()->mapTo(window.get(), QPoint(0, 0)).x();
    EXPECT_EQ(rowInset, 15);
    for (auto s : {EditTimerViewController::SwitchSection, EditTimerViewController::LevelSection,
                   EditTimerViewController::WorkModeSection, EditTimerViewController::TimeSection}) {
      SCOPED_TRACE(int(s));
      reveal(e, s);
      Label* title = e->sectionLabel(s);
      ASSERT_TRUE(title->isVisible());
      ASSERT_FALSE(title->text().isEmpty());
      const QRect at(title->mapTo(window.get(), QPoint(0, 0)), title->size());
      EXPECT_EQ(at.x() + title->contentsRect().left(), rowInset);
      // Where its first letter's ink begins: the title's blue, from the left.
      const QImage shot = window->grab(at).toImage();
      int ink = -1;
      for (int x = 0; x < shot.width() && ink < 0; ++x)
        for (int y = 0; y < shot.height(); ++y) {
          const QColor c = shot.pixelColor(x, y);
          if (c.blue() - c.red() > 60) {
            ink = x;
            break;
          }
        }
      ASSERT_GE(ink, 0);
      EXPECT_GE(at.x() + ink, rowInset);
      EXPECT_LE(at.x() + ink, rowInset + 3);
    }
    if (size.width() == 320) screenshot(window.get(), "timer_section_titles_320");
    nav->popViewControllerAnimated(false);
    settle();
  }
}

// The list's title on the bar: its words over the device's name. Nothing stands on the bar's
// right, so the name has the room from what Back draws (its chevron and word) plus one gap to
// the bar's edge less one, centred in the bar where it fits there (a box mirrored around Back
// shortened the colour lamp's name at 320 in Chinese beside 89 empty points); where even that
// room is too small, it loses its middle with no room free beside it.
TEST_F(TimerScreens, TheListTitleTakesTheBarsRoomFromBacksWordToTheEdge) {
  const std::string language = currentLanguage();
  const QString wide = QString(17, 'W') + "1";
  struct Case {
    const char* language;
    QSize window;
    QString name;
    bool whole, centred;
  } cases[] = {
      {"zh-Hans", {320, 568}, "Living room colour light", true, false},
      {"en", {375, 667}, wide, true, false},
      {"en", {320, 568}, wide + wide, false, false},
      {"zh-Hans", {375, 667}, "Lamp", true, true},
  };
  std::uint16_t address = 0x2100;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.window.width()) + " " + c.name.toStdString());
    setLanguage(c.language);
    window->resize(c.window);
    settle();
    auto lamp = addDevice(0x0102, ++address, 1, c.name.toStdString().c_str());
    nav->pushViewController(new SetDeviceTimerViewController(0, lamp, {}), false);
    settle();
    NavigationBar* bar = nav->navigationBar();
    auto* name = bar->findChild<Label*>("timerListTitleName");
    ASSERT_NE(name, nullptr);
    ASSERT_EQ(name->text(), c.name);
    EXPECT_TRUE(lintel::testing::nameTakesTheRoomBesideIt(name));
    if (c.whole) {
      EXPECT_EQ(name->drawnText(), c.name);
    }
    auto* back = qobject_cast<Button*>(bar->backButton());
    ASSERT_NE(back, nullptr);
    const QWidget* title = bar->titleWidget();
    ASSERT_EQ(title, name->parentWidget());
    EXPECT_GE(title->x(), back->x() + int(std::ceil(back->drawnContentRect().right())) + NavigationBar::kTitleGap);
    EXPECT_LE(title->geometry().right() + 1, bar->width() - NavigationBar::kTitleGap);
    if (c.centred) {
      EXPECT_NEAR(title->geometry().center().x(), bar->width() / 2, 1);
    }
    screenshot(window.get(), QString("timer_list_title_%1_%2_%3").arg(c.language).arg(c.window.width()).arg(c.name.size()));
    nav->popViewControllerAnimated(false);
    settle();
  }
  setLanguage(language);
}

TEST_F(TimerScreens, AGroupTimerAtSevenThirtyWithTheTimeFromTheList) {
  auto group = addGroup(3, "Hall");
  auto* e = editor(3, nullptr, group);
  EXPECT_EQ(e->currentTimerMode(), 1);
  pick(e, 0, 7);
  EXPECT_EQ(e->timeSegment()->segment(0)->title(), "7");
  pick(e, 1, 30);
  reveal(e, EditTimerViewController::LevelSection);
  LYUnitSlider* level = e->levelSlider();
  stage.mark();
  QTest::mousePress(level, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
  QTest::mouseRelease(level, Qt::LeftButton, Qt::NoModifier, QPoint(level->width(), 20));
  ASSERT_TRUE(waitForSent(0x83, 1));  // the preview goes to the group
  EXPECT_EQ(sent(0x83)[0][2], 0x01);
  EXPECT_EQ(sent(0x83)[0][14], 0xFF);
  screenshot(window.get(), "timer_group");
  save(e);
  ASSERT_TRUE(waitForSent(kAddTimer, 1));
  EXPECT_EQ(sent(kAddTimer)[0],
            (Bytes{0x9A, 0x13, 0x01, 0x03, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0x7F, 0x07, 0x1E, 0x00, 0x03, 0x01, 0xFF}));
}

TEST_F(TimerScreens, CurtainOnSavesZeroWhileItsPreviewSendsOne) {
  auto curtain = addDevice(0x0202, 0x4001, 1, "Curtain");
  auto* e = editor(1, curtain);
  stage.mark();
  tap(e->onOffSwitch());  // off
  tap(e->onOffSwitch());  // on again
  ASSERT_TRUE(waitForSent(0x82, 2));
  EXPECT_EQ(sent(0x82)[1][14], 1);
  EXPECT_EQ(e->switchLable()->text(), text("timeOn"));
  EXPECT_EQ(e->timerToSave().data1(), 0);
  // A minute picked from the list reads "5" and is saved as 5.
  pick(e, 1, 5);
  EXPECT_EQ(e->timeSegment()->segment(1)->title(), "5");
  EXPECT_EQ(e->timerToSave().m(), 5);
}

TEST_F(TimerScreens, NoDayRefusesTheLinkDownKeepsTheLocalTimerAndAQueuedAddDropsTheSameTime) {
  auto socket = addDevice(0x0009, 0x5001, 1, "Socket");
  auto* e = editor(1, socket);
  reveal(e, EditTimerViewController::WorkModeSection);
  stage.mark();
  for (auto* item : e->workModeSegment()->itemViewArray()) QTest::mouseClick(item, Qt::LeftButton);
  EXPECT_EQ(e->workMode(), 0);
  save(e);
  EXPECT_EQ(toasts(), QStringList{text("selectWorkmode")});
  flush();
  EXPECT_TRUE(sent(kAddTimer).empty());
  EXPECT_EQ(top(), e);
  nav->popViewControllerAnimated(false);
  advance(3500);

  socket->timerArray() = {timerAt(socket->uId(), 7, 30, 12), timerAt(socket->uId(), 7, 31)};
  JNI_iOS_SDK offline{JNI_iOS_SDK::Config{}};
  setAutomationLink(&offline);
  e = editor(1, socket);
  pick(e, 0, 7);
  pick(e, 1, 30);
  save(e);
  EXPECT_EQ(toasts(), QStringList{text("addTimeFai")});
  EXPECT_EQ(socket->timerArray().size(), 2u);  // a failed add drops nothing
  advance(500);
  EXPECT_EQ(top(), root);
  advance(3000);
  setAutomationLink(nullptr);

  e = editor(1, socket);
  pick(e, 0, 7);
  pick(e, 1, 30);
  save(e);
  EXPECT_EQ(toasts(), QStringList{text("addTimeSuc")});
  ASSERT_EQ(socket->timerArray().size(), 1u);
  EXPECT_EQ(socket->timerArray()[0]->m(), 31);
}

TEST_F(TimerScreens, ADoubleClickOnSaveSendsOneTimer) {
  auto socket = addDevice(0x0009, 0x1235, 1, "Socket");
  auto* e = editor(1, socket);
  reveal(e, EditTimerViewController::SaveSection);
  stage.mark();
  // Two presses and releases on the window as a mouse makes them (the second a double click).
  QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, lintel::testing::windowPoint(e->sureBtn()));
  lintel::platform::drainGlobalQueues();
  settle();
  ASSERT_TRUE(waitForSent(kGetTimers, 1));
  flush();
  EXPECT_EQ(sent(kAddTimer).size(), 1u);
  EXPECT_EQ(sent(kGetTimers).size(), 1u);
  EXPECT_EQ(toasts(), QStringList{text("addTimeSuc")});
  advance(500);
  EXPECT_EQ(top(), root);
}

TEST_F(TimerScreens, ATapOnTheScreenClosesTheValueListButNotOnARowOrAButton) {
  using lintel::testing::windowClick;
  auto socket = addDevice(0x0009, 0x1236, 1, "Socket");
  auto* e = editor(1, socket);
  reveal(e, EditTimerViewController::TimeSection);
  windowClick(e->timeSegment()->segment(0));
  settle();
  ASSERT_TRUE(e->isTimeListShown());
  // The bare part of a row (left of the time fields) keeps its tap: the list stays.
  QWidget* timeRow = e->timeSegment()->parentWidget();
  windowClick(timeRow, QPoint(4, timeRow->height() / 2));
  advance(100);
  EXPECT_TRUE(e->isTimeListShown());
  // A button does too: another time field moves the list to that field.
  windowClick(e->timeSegment()->segment(2));
  advance(100);
  ASSERT_TRUE(e->isTimeListShown());
  EXPECT_EQ(e->theTimeTableView()->numberOfRowsInSection(0), 60);
  // A tap on a section title, outside the list, closes it.
  Label* title = e->sectionLabel(EditTimerViewController::WorkModeSection);
  ASSERT_TRUE(title->isVisible());
  windowClick(title, QPoint(10, title->height() / 2));
  advance(100);
  EXPECT_FALSE(e->isTimeListShown());
  // Opened again, a pick from its rows still sets the field.
  windowClick(e->timeSegment()->segment(1));
  settle();
  ASSERT_TRUE(e->isTimeListShown());
  TableViewCell* row = e->theTimeTableView()->cellForRowAtIndexPath({0, 2});
  ASSERT_NE(row, nullptr);
  windowClick(row);
  advance(100);
  EXPECT_FALSE(e->isTimeListShown());
  EXPECT_EQ(e->timeSegment()->segment(1)->title(), "2");
}

// The hour list opens beside its field and never over it, with its field in sight: opened in a
// low wide window, and opened upright and then turned to a low window (the field lay below the
// window's edge there) or maximised. A row picked through the window sets the hour.
TEST_F(TimerScreens, TheHourListLiesBesideItsFieldOpenedInALowWindowOrTurnedToIt) {
  using lintel::testing::dropDownBesideItsField;
  using lintel::testing::windowClick;
  auto group = addGroup(3, "Hall");  // a group timer: its time fields lie lowest
  struct Case {
    QSize opened, shown;
  } cases[] = {{{568, 320}, {568, 320}}, {{375, 667}, {568, 320}}, {{375, 667}, {568, 280}}, {{568, 320}, {1280, 1024}}};
  for (const Case& c : cases) {
    const QString sizes = QString("%1x%2_to_%3x%4").arg(c.opened.width()).arg(c.opened.height()).arg(c.shown.width()).arg(c.shown.height());
    SCOPED_TRACE(sizes.toStdString());
    window->resize(c.opened);
    settle();
    auto* e = editor(3, nullptr, group);
    reveal(e, EditTimerViewController::TimeSection);
    QWidget* hours = e->timeSegment()->segment(0);
    windowClick(hours);
    settle();
    ASSERT_TRUE(e->isTimeListShown());
    EXPECT_TRUE(dropDownBesideItsField(e->theTimeTableView(), hours, window.get(), "opened at " + sizes));
    window->resize(c.shown);
    settle();
    advance(400);
    ASSERT_TRUE(e->isTimeListShown());
    EXPECT_TRUE(dropDownBesideItsField(e->theTimeTableView(), hours, window.get(), "shown at " + sizes));
    EXPECT_GE(e->theTimeTableView()->height(), kTimeListLeast) << "too short to pick from";
    screenshot(window.get(), "timer_hour_list_" + sizes);
    TableView* list = e->theTimeTableView();
    list->scrollToRowAtIndexPath({0, 9}, ScrollPosition::Middle, false);
    settle();
    windowClick(list->cellForRowAtIndexPath({0, 9}));
    advance(100);
    EXPECT_FALSE(e->isTimeListShown());
    EXPECT_EQ(e->timeSegment()->segment(0)->title(), "9");
    nav->popViewControllerAnimated(false);
    settle();
  }
}

// A minute picked from the list and the list opened again: the row of that minute shows its
// mark (white on blue), not the kit's grey selection under its white figure; the hour list
// opened next shows its row 3 as every other row. At each window size.
TEST_F(TimerScreens, APickedRowReadsWhenItsListOpensAgain) {
  using lintel::testing::contrastRatio;
  using lintel::testing::windowClick;
  auto socket = addDevice(0x0009, 0x1238, 1, "Socket");
  const QColor mark(0x1F, 0x6F, 0xB8), plain(0xF7, 0xF8, 0xFA);
  // The colour a row is painted in beside its number, and its number's colour.
  auto ground = [](TableViewCell* row) { return row->grab().toImage().pixelColor(2, row->height() / 2); };
  const QSize sizes[] = {{320, 568}, {375, 667}, {568, 280}, {568, 320}, {667, 375}, {375, 900}, {1280, 400}};
  for (QSize size : sizes) {
    SCOPED_TRACE(::testing::PrintToString(size));
    window->resize(size);
    settle();
    auto* e = editor(1, socket);
    pick(e, 1, 3);
    ASSERT_EQ(e->timeSegment()->segment(1)->title(), "3");
    TableView* list = e->theTimeTableView();
    for (int field : {1, 0}) {
      SCOPED_TRACE(field == 1 ? "minutes" : "hours");
      reveal(e, EditTimerViewController::TimeSection);
      windowClick(e->timeSegment()->segment(field));
      advance(400);
      ASSERT_TRUE(e->isTimeListShown());
      list->scrollToRowAtIndexPath({0, 3}, ScrollPosition::Middle, false);
      settle();
      TableViewCell* row = list->cellForRowAtIndexPath({0, 3});
      ASSERT_NE(row, nullptr);
      EXPECT_FALSE(row->isSelected());
      const QColor figure = row->textLabel()->textColor();
      const QColor under = ground(row);
      EXPECT_EQ(under, field == 1 ? mark : plain) << under.name().toStdString();
      EXPECT_GE(contrastRatio(figure, under), 4.5) << figure.name().toStdString() << " on " << under.name().toStdString();
      // Held under a press it reads too.
      lintel::testing::windowPress(row);
      EXPECT_GE(contrastRatio(figure, ground(row)), 4.5) << "held";
      lintel::testing::windowRelease(row);
      advance(400);
      EXPECT_FALSE(e->isTimeListShown());
    }
    screenshot(window.get(), QString("timer_minute_picked_%1x%2").arg(size.width()).arg(size.height()));
    nav->popViewControllerAnimated(false);
    settle();
  }
}

// A device timer's row: the days take the row's room up to its end, each title whole and 4
// points from the dividers on either side of it, in both languages at every window size; no
// band is left empty after the last day.
TEST_F(TimerScreens, TheDaysOfATimerRowKeepFromTheirDividersAndTakeTheRowsRoom) {
  auto socket = addDevice(0x0009, 0x1239, 1, "Socket");
  socket->timerArray() = {timerAt(socket->uId(), 7, 30)};
  const std::string was = lintel::platform::currentLanguage();
  const QSize sizes[] = {{320, 568}, {375, 667}, {568, 280}, {568, 320}, {667, 375}, {375, 900}, {1280, 400}};
  for (const char* language : {"en", "zh-Hans"}) {
    lintel::platform::setLanguage(language);
    for (QSize size : sizes) {
      SCOPED_TRACE(std::string(language) + " " + ::testing::PrintToString(size));
      window->resize(size);
      settle();
      auto* list = new SetDeviceTimerViewController(0, socket, {});
      nav->pushViewController(list, false);
      settle();
      advance(400);
      auto* row = qobject_cast<TimerTableViewCell*>(list->timerTableView()->cellForRowAtIndexPath({0, 0}));
      ASSERT_NE(row, nullptr);
      LYSegmentView* strip = row->workModeSegment();
      const QRect back(strip->backView()->mapTo(row->contentView(), QPoint(0, 0)), strip->backView()->size());
      // Nothing but the strip's own margin after Sunday, to the row's end.
      EXPECT_EQ(strip->geometry().right(), row->contentView()->width() - 5);
      EXPECT_LE(row->contentView()->width() - 1 - back.right(), 4 + strip->sideInset());
      // Each title whole, 4 points from its dividers, all of one size; the row's room holds
      // them at a size that reads.
      EXPECT_GE(expectDaysApartFromTheirDividersAtOneSize(strip), 12);
      screenshot(window.get(), QString("timer_row_days_%1_%2x%3").arg(language).arg(size.width()).arg(size.height()));
      nav->popToRootViewControllerAnimated(false);
      settle();
    }
  }
  lintel::platform::setLanguage(was);
}

TEST_F(TimerScreens, AnExistingTimerIsShownReadOnly) {
  auto lamp = addDevice(0x0101, 0x6001, 1, "Lamp");
  auto stored = std::make_shared<TimerInfo>(2, 2, lamp->uId(), 0x05, 6, 45, 0, 255, 0);
  auto* e = new EditTimerViewController(2, 2, 0, lamp, nullptr, stored);
  nav->pushViewController(e, false);
  settle();
  EXPECT_EQ(e->title(), text("brightness") + text("time") + ":Lamp");
  EXPECT_EQ(e->sections().back(), EditTimerViewController::TimeSection);  // no save
  EXPECT_DOUBLE_EQ(e->levelSlider()->value(), 255 / 256.0);
  EXPECT_EQ(e->workModeSegment()->getTheMode(), 0x05u);
  EXPECT_EQ(e->timeSegment()->segment(1)->title(), "45");
  stage.mark();
  QTest::mousePress(e->levelSlider(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
  QTest::mouseRelease(e->levelSlider(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 20));
  reveal(e, EditTimerViewController::TimeSection);
  tap(e->timeSegment()->segment(0));
  settle();
  EXPECT_FALSE(e->isTimeListShown());
  flush();
  EXPECT_TRUE(sent(0x83).empty());
}

TEST_F(TimerScreens, TheAddButtonOffersTheKindsThatSuitTheDevice) {
  struct Case {
    std::uint16_t deviceId;
    int kinds;  // 0: the editor at once; -1: "sensorNotTime"
  };
  const std::vector<Case> cases = {{0x0000, 0}, {0x0002, 0}, {0x0009, 0}, {0x0202, 0}, {0x0101, 2}, {0x0110, 3},
                                   {0x0220, 3}, {0x0102, 4}, {0x0105, 4}, {0x0210, 4}, {0x0004, -1}, {0x0402, -1},
                                   {0x000A, -1}};
  std::uint16_t address = 0x7000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deviceId);
    auto d = addDevice(c.deviceId, ++address, 1, "D");
    auto* list = new SetDeviceTimerViewController(0, d, {});
    nav->pushViewController(list, false);
    settle();
    ASSERT_NE(list->addButton(), nullptr);
    tap(list->addButton());
    settle();
    if (c.kinds == 0) {
      auto* e = dynamic_cast<EditTimerViewController*>(top());
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->currentTimerType(), 1);
      nav->popViewControllerAnimated(false);
    } else if (c.kinds < 0) {
      EXPECT_EQ(toasts(), QStringList{text("sensorNotTime")});
      EXPECT_EQ(top(), list);
    } else {
      ASSERT_NE(list->timerAlertView(), nullptr);
      EXPECT_EQ(list->timerAlertView()->numberOfButtons(), c.kinds + 1);
      list->timerAlertView()->clickButton(c.kinds);  // the last kind
      settle();
      auto* e = dynamic_cast<EditTimerViewController*>(top());
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->currentTimerType(), c.kinds == 2 ? 2 : c.kinds == 3 ? 16 : 4);
      nav->popViewControllerAnimated(false);
    }
    settle();
    nav->popViewControllerAnimated(false);
    advance(3500);
  }
  // A group list opens the group kind at once.
  auto group = addGroup(3, "Hall");
  auto* list = new SetDeviceTimerViewController(1, {}, group);
  nav->pushViewController(list, false);
  settle();
  tap(list->addButton());
  settle();
  auto* e = dynamic_cast<EditTimerViewController*>(top());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->currentTimerType(), 3);
  EXPECT_EQ(e->currentTimerMode(), 1);
}

// The kind alert of a colour lamp (four kinds and "cancel") lies below the status bar inside the
// window in a window as low as 280 points, opened there or made that low while it shows; its
// last kind, brought into sight by the wheel, opens the editor for that kind on a click.
TEST_F(TimerScreens, TheKindAlertLiesBelowTheStatusBarInALowWindow) {
  auto lamp = addDevice(0x0102, 0x7101, 1, "Lamp");
  for (const QSize opened : {QSize(568, 280), QSize(320, 568)}) {
    SCOPED_TRACE(opened.width());
    window->resize(opened);
    settle();
    auto* list = new SetDeviceTimerViewController(0, lamp, {});
    nav->pushViewController(list, false);
    settle();
    lintel::testing::windowClick(list->addButton());
    settle();
    QPointer<AlertView> kinds = list->timerAlertView();
    ASSERT_FALSE(kinds.isNull());
    advance(250);
    window->resize(568, 280);
    settle();
    if (opened == QSize(568, 280)) screenshot(window.get(), QStringLiteral("timer_kind_alert_568x280"));
    QWidget* box = kinds->findChild<QWidget*>(QStringLiteral("alertBox"));
    auto* area = kinds->findChild<QScrollArea*>(QStringLiteral("alertButtons"));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(area, nullptr);
    const QRect boxAt(box->mapTo(window.get(), QPoint()), box->size());
    EXPECT_GE(boxAt.top(), window->statusBar()->height() + 10);
    EXPECT_LE(boxAt.bottom(), 280 - 11);
    QWidget* last = kinds->findChild<QWidget*>(QStringLiteral("alertButton4"));  // "colorTime"
    ASSERT_NE(last, nullptr);
    QWidget* view = area->viewport();
    for (int step = 0; step < 20 && !view->rect().contains(QRect(last->mapTo(view, QPoint()), last->size())); ++step) {
      lintel::testing::windowWheel(view, -1);
      settle();
    }
    ASSERT_TRUE(view->rect().contains(QRect(last->mapTo(view, QPoint()), last->size())));
    lintel::testing::windowClick(last);
    advance(300);
    settle();
    auto* e = dynamic_cast<EditTimerViewController*>(top());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->currentTimerType(), 4);
    nav->popViewControllerAnimated(false);
    settle();
    nav->popViewControllerAnimated(false);
    settle();
    advance(3500);
  }
  window->resize(320, 568);
  settle();
}

TEST_F(TimerScreens, TheListShowsDeletesAndReloadsOnReports) {
  auto socket = addDevice(0x0009, 0x1234, 1, "Socket");
  socket->timerArray() = {timerAt(socket->uId(), 7, 30), timerAt(socket->uId(), 8, 0)};
  socket->timerArray()[0]->setTimerID(1);
  socket->timerArray()[1]->setTimerID(2);

  // Normal mode: the "timeInfo" header, no delete, a tap shows the timer read-only.
  hub->setTheCurrentLoginMode(0);
  auto* list = new SetDeviceTimerViewController(0, socket, {});
  nav->pushViewController(list, false);
  settle();
  EXPECT_EQ(list->title(), text("deviceTime") + ":Socket");
  ASSERT_NE(list->headerLabel(), nullptr);
  EXPECT_EQ(list->headerLabel()->text(), text("timeInfo"));
  EXPECT_EQ(list->addButton(), nullptr);
  EXPECT_FALSE(list->tableViewCanEditRowAtIndexPath(list->timerTableView(), {0, 0}));
  screenshot(window.get(), "timer_list_device");
  tap(list->timerTableView()->cellForRowAtIndexPath({0, 1}));
  settle();
  auto* shown = dynamic_cast<EditTimerViewController*>(top());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->currentEditMode(), 0u);
  EXPECT_EQ(shown->currentTimerInfo(), socket->timerArray()[1]);
  nav->popViewControllerAnimated(false);
  settle();

  // Manager mode: swipe row 0, a report arrives under the open alert, "sure" deletes the
  // timer that was swiped.
  hub->setTheCurrentLoginMode(1);
  list->reloadTheTableView();
  settle();
  auto swiped = socket->timerArray()[0];
  auto* row = list->timerTableView()->cellForRowAtIndexPath({0, 0});
  lintel::testing::swipe(row, QPoint(250, 20), QPoint(60, 20));
  advance(200);  // the delete button slides in
  tap(row->findChild<QWidget*>("deleteButton"));
  settle();
  ASSERT_NE(list->deleteAlertView(), nullptr);
  auto early = std::make_shared<TimerInfo>(1, 2, socket->uId(), 0x7F, 6, 0, 0, 1, 0);
  answer(timerRecordOf(9, *early), [&] { return socket->timerArray().size() == 3; });
  std::rotate(socket->timerArray().begin(), socket->timerArray().end() - 1, socket->timerArray().end());
  stage.mark();
  list->deleteAlertView()->clickButton(1);  // "sure"
  ASSERT_TRUE(waitForSent(kDeleteTimer, 1));
  EXPECT_EQ(sent(kDeleteTimer)[0][0], 0x9B);
  EXPECT_EQ(sent(kDeleteTimer)[0][1], 0x13);
  lintel::platform::drainGlobalQueues();
  settle();
  EXPECT_EQ(toasts(), QStringList{text("deleteSuccess")});
  EXPECT_EQ(std::count(socket->timerArray().begin(), socket->timerArray().end(), swiped), 0);
  EXPECT_EQ(socket->timerArray().size(), 2u);
  EXPECT_EQ(list->timerTableView()->numberOfRowsInSection(0), 2);
  advance(3500);

  // The link down: "deleteFailed", the row stays.
  JNI_iOS_SDK offline{JNI_iOS_SDK::Config{}};
  setAutomationLink(&offline);
  row = list->timerTableView()->cellForRowAtIndexPath({0, 0});
  lintel::testing::swipe(row, QPoint(250, 20), QPoint(60, 20));
  advance(200);  // the delete button slides in
  tap(row->findChild<QWidget*>("deleteButton"));
  settle();
  list->deleteAlertView()->clickButton(1);
  lintel::platform::drainGlobalQueues();
  settle();
  EXPECT_EQ(toasts(), QStringList{text("deleteFailed")});
  EXPECT_EQ(list->timerTableView()->numberOfRowsInSection(0), 2);
  setAutomationLink(nullptr);

  // A swipe that starts on a row's picture, its time or its days offers delete as well, and
  // opens no timer.
  advance(200);
  auto* timerRow = qobject_cast<TimerTableViewCell*>(list->timerTableView()->cellForRowAtIndexPath({0, 1}));
  ASSERT_NE(timerRow, nullptr);
  for (QWidget* part : std::initializer_list<QWidget*>{timerRow->iconImageView(), timerRow->hmsSegment(),
                                                       timerRow->workModeSegment()}) {
    ASSERT_NE(part, nullptr);
    const QPoint from = part->mapTo(timerRow, part->rect().center());
    lintel::testing::swipe(timerRow, from, from - QPoint(60, 0));
    advance(200);
    ASSERT_TRUE(list->timerTableView()->indexPathShowingDeleteButton().has_value()) << part->objectName().toStdString();
    EXPECT_EQ(top(), list);
    list->timerTableView()->hideDeleteButton();
    advance(200);
  }

  // A timer report reloads the shown list 1.5 s later.
  int reloads = 0;
  QObject::connect(list, &SetDeviceTimerViewController::timerTableReloaded, [&] { ++reloads; });
  auto late = std::make_shared<TimerInfo>(1, 2, socket->uId(), 0x7F, 22, 0, 0, 0, 0);
  answer(timerRecordOf(12, *late), [&] { return socket->timerArray().size() == 3; });
  advance(1499);
  EXPECT_EQ(reloads, 0);
  advance(1);
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(list->timerTableView()->numberOfRowsInSection(0), 3);
}

// The window sizes a desktop user opens a screen at and then shows it at: restored from a
// maximised window, turned upright or wide, maximised, narrowed.
struct OpenedElsewhere {
  QSize opened, shown;
};
const OpenedElsewhere kOpenedElsewhere[] = {{{1280, 1024}, {375, 667}},
                                            {{667, 375}, {375, 667}},
                                            {{375, 667}, {667, 375}},
                                            {{375, 667}, {1280, 1024}},
                                            {{375, 667}, {320, 568}}};
std::string tracedSizes(const OpenedElsewhere& c) {
  return std::to_string(c.opened.width()) + "x" + std::to_string(c.opened.height()) + " to " +
         std::to_string(c.shown.width()) + "x" + std::to_string(c.shown.height());
}

// A group timer's editor opened at one window size and shown at another lays its rows out for
// the window it is shown in: the switch at the right end, the slider across, all seven days of
// the strip, the three time fields in the middle, an open value list under its field; and
// every control pressed through the window still makes the timer that is saved.
TEST_F(TimerScreens, TheEditorOpenedAtOneSizeIsWholeAtAnother) {
  auto group = addGroup(3, "Hall");
  for (const OpenedElsewhere& c : kOpenedElsewhere) {
    SCOPED_TRACE(tracedSizes(c));
    window->resize(c.opened);
    settle();
    auto* e = editor(3, nullptr, group);
    // The value list opened at the first size goes with its field to the second.
    reveal(e, EditTimerViewController::TimeSection);
    tap(e->timeSegment()->segment(1));
    settle();
    ASSERT_TRUE(e->isTimeListShown());
    window->resize(c.shown);
    settle();
    advance(400);
    const int W = c.shown.width();
    ASSERT_TRUE(e->isTimeListShown());
    QWidget* minutes = e->timeSegment()->segment(1);
    EXPECT_EQ(e->theTimeTableView()->x(), minutes->mapTo(e->view(), QPoint(0, 0)).x());
    EXPECT_EQ(e->theTimeTableView()->width(), minutes->width());
    e->hideTheTableViwe();
    advance(100);

    reveal(e, EditTimerViewController::SwitchSection);
    EXPECT_TRUE(wholeInWindow(e->switchLable()));
    EXPECT_TRUE(wholeInWindow(e->onOffSwitch()));
    EXPECT_GT(e->onOffSwitch()->mapTo(window.get(), QPoint(0, 0)).x(), W / 2);
    reveal(e, EditTimerViewController::LevelSection);
    EXPECT_EQ(e->levelSlider()->width(), W - 20);
    EXPECT_TRUE(wholeInWindow(e->levelSlider()));
    reveal(e, EditTimerViewController::WorkModeSection);
    EXPECT_EQ(e->workModeSegment()->width(), W);
    const auto days = e->workModeSegment()->itemViewArray();
    ASSERT_EQ(days.size(), 7u);
    for (auto* day : days) EXPECT_TRUE(wholeInWindow(day)) << day->index();
    EXPECT_GE(days.back()->mapTo(window.get(), QPoint(days.back()->width(), 0)).x(), W - 20);
    screenshot(window.get(), QString("timer_editor_shown_at_%1x%2").arg(W).arg(c.shown.height()));
    reveal(e, EditTimerViewController::TimeSection);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(wholeInWindow(e->timeSegment()->segment(i))) << i;
    const QPoint middle = e->timeSegment()->mapTo(window.get(), e->timeSegment()->rect().center());
    EXPECT_LE(std::abs(middle.x() - W / 2), 1);

    // Through the window: the switch off, the seventh day off, 7 o'clock from the list, save.
    reveal(e, EditTimerViewController::SwitchSection);
    tap(e->onOffSwitch());
    EXPECT_FALSE(e->onOffSwitch()->isOn());
    reveal(e, EditTimerViewController::WorkModeSection);
    tap(days.back());
    EXPECT_EQ(e->workMode(), 0x3F);
    pick(e, 0, 7);
    EXPECT_EQ(e->timeSegment()->segment(0)->title(), "7");
    stage.mark();
    save(e);
    ASSERT_TRUE(waitForSent(kAddTimer, 1));
    const Bytes add = sent(kAddTimer)[0];
    ASSERT_GE(add.size(), 21u);
    EXPECT_EQ(add[2], 0x01);   // the group's address mode
    EXPECT_EQ(add[14], 0x3F);  // the days
    EXPECT_EQ(add[15], 7);     // the hour
    EXPECT_EQ(add[19], 0);     // off
    advance(3500);
    ASSERT_EQ(top(), root);
  }
}

// The timer list opened at one window size and shown at another builds its rows for the window
// it is shown in (the time fields up to 120 points and wide enough for their figures, the days
// 0.48125 of the row's width, all inside the window), and a row pressed through the window opens
// its timer.
TEST_F(TimerScreens, TheListOpenedAtOneSizeBuildsItsRowsForTheWindowItIsShownIn) {
  auto socket = addDevice(0x0009, 0x1237, 1, "Socket");
  socket->timerArray() = {timerAt(socket->uId(), 7, 30), timerAt(socket->uId(), 8, 0)};
  for (const OpenedElsewhere& c : kOpenedElsewhere) {
    SCOPED_TRACE(tracedSizes(c));
    window->resize(c.opened);
    settle();
    auto* list = new SetDeviceTimerViewController(0, socket, {});
    nav->pushViewController(list, false);
    settle();
    window->resize(c.shown);
    settle();
    advance(400);
    const int W = c.shown.width();
    for (int i = 0; i < 2; ++i) {
      auto* row = qobject_cast<TimerTableViewCell*>(list->timerTableView()->cellForRowAtIndexPath({0, i}));
      ASSERT_NE(row, nullptr) << i;
      // From the row's own width (the list's, less its scroll bar where one shows): 0.18125 of
      // it up to 120, or what the figures need where that is less (a phone upright).
      const int R = row->contentView()->width();
      EXPECT_EQ(R, list->timerTableView()->viewport()->width()) << i;
      EXPECT_GE(row->hmsSegment()->width(), std::min(int(R * 0.18125), 120)) << i;
      if (R >= 560) {
        EXPECT_EQ(row->hmsSegment()->width(), std::min(int(R * 0.18125), 120)) << i;
      }
      for (int b = 0; b < 3; ++b)
        EXPECT_EQ(row->hmsSegment()->segment(b)->drawnTitle(), row->hmsSegment()->segment(b)->title()) << i;
      EXPECT_EQ(row->workModeSegment()->geometry().right(), R - 5) << i;  // the days to the row's end
      EXPECT_TRUE(wholeInWindow(row->hmsSegment())) << i;
      for (auto* day : row->workModeSegment()->itemViewArray()) EXPECT_TRUE(wholeInWindow(day)) << i;
      EXPECT_LE(row->titleLabel()->mapTo(window.get(), QPoint(row->titleLabel()->width(), 0)).x(), W) << i;
    }
    screenshot(window.get(), QString("timer_list_shown_at_%1x%2").arg(W).arg(c.shown.height()));
    tap(list->timerTableView()->cellForRowAtIndexPath({0, 1}));
    settle();
    auto* shown = dynamic_cast<EditTimerViewController*>(top());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->currentTimerInfo(), socket->timerArray()[1]);
    nav->popToRootViewControllerAnimated(false);
    settle();
  }
}
