// The alarm permissions and the main sensor choice.
#include <QTest>
#include <bitset>

#include "MainInterface/DetailViewControllers/Device/DeviceViewController.h"
#include "MainInterface/DetailViewControllers/Sensor/Screens/PermitSensorAlertCell.h"
#include "MainInterface/DetailViewControllers/Sensor/Screens/SelectMainItemViewController.h"
#include "MainInterface/DetailViewControllers/Sensor/Screens/SensorAlertViewController.h"
#include "MainInterface/HubAppBridge.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/wrapped_text.h"
#include "sensor_screens_fixture.h"
#include "support/legibility.h"
#include "support/name_room.h"

using namespace lintel::platform;
using namespace sensor_screens_test;
using lintel::testing::screenshot;
using lintel::testing::tap;
using lintel::testing::windowClick;
using lintel::testing::windowMove;
using lintel::testing::windowPress;
using lintel::testing::windowRelease;

namespace {

class SensorAlarms : public SensorScreensTest {
 protected:
  SensorAlertViewController* open() {
    auto* screen = new SensorAlertViewController(hub->allTheDevicesArray());
    nav->pushViewController(screen, false);
    settle();
    return screen;
  }
  PermitSensorAlertCell* row(SensorAlertViewController* s, int r) {
    return qobject_cast<PermitSensorAlertCell*>(s->tableview()->cellForRowAtIndexPath({0, r}));
  }
  std::shared_ptr<DeviceInfo> zone(std::uint16_t shortAdr, std::uint16_t zoneType, const char* name,
                                   std::uint16_t deviceId = 0x0402) {
    auto d = addDevice(deviceId, shortAdr, 1, name);
    d->setZoneType(zoneType);
    return d;
  }
};

TEST_F(SensorAlarms, OnlyAlarmCapableSensorsAreListedWithTheSwitchesOfTheirKind) {
  addDevice(0x0009, 0x1000, 1, "Socket");
  zone(0x1001, 0, "CIE");
  addDevice(0x0301, 0x1002, 1, "Old climate");
  auto contact = zone(0x1003, 21, "Gate");
  auto gas = zone(0x1004, 43, "Kitchen");
  auto climate = addDevice(0x0302, 0x1005, 1, "Climate");
  auto siren = zone(0x1006, 549, "Siren", 0x0403);
  auto panic = zone(0x1007, 44, "Panic");
  auto fire = zone(0x1008, 0x8000, "Fire");
  auto* s = open();
  ASSERT_EQ(s->datasource(), (std::vector<std::shared_ptr<DeviceInfo>>{contact, gas, climate, siren, panic, fire}));
  EXPECT_EQ(s->title(), text("sensorAlertCtl"));

  struct Case {
    int row;
    double height;
    std::vector<int> items;
    std::vector<int> ys;  // of the switches, in item order
  };
  const std::vector<Case> cases = {
      {0, 154, {0, 1, 4, 5, 6}, {41, 41, 82, 82, 123}},  // contact
      {1, 113, {2, 3, 4, 6}, {41, 41, 82, 82}},          // gas: no low battery
      {2, 72, {5, 6}, {41, 41}},                         // temperature-humidity
      {3, 113, {4, 5, 6}, {41, 41, 82}},                 // warning device of zone 549
      {4, 154, {2, 3, 4, 5, 6}, {41, 41, 82, 82, 123}},  // emergency: alarm 2, as the reports read it
      {5, 154, {0, 1, 4, 5, 6}, {41, 41, 82, 82, 123}},  // zone 0x8000 as a fire zone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    s->tableview()->scrollToRowAtIndexPath({0, c.row}, ScrollPosition::Top, false);
    settle();
    EXPECT_EQ(s->tableViewHeightForRowAtIndexPath(s->tableview(), {0, c.row}), c.height);
    PermitSensorAlertCell* cell = row(s, c.row);
    ASSERT_NE(cell, nullptr);
    std::vector<int> items, ys;
    for (int n = 0; n < 7; ++n)
      if (Switch* sw = cell->itemSwitch(n)) {
        items.push_back(n);
        ys.push_back(sw->y());
      }
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(ys, c.ys);
  }
  EXPECT_EQ(row(s, 4)->title(2), text("emergencyAl"));
  EXPECT_EQ(row(s, 4)->title(3), text("noEmergencyAl"));
  s->tableview()->scrollToRowAtIndexPath({0, 0}, ScrollPosition::Top, false);
  settle();
  screenshot(window.get(), "sensor_alarm_permissions");
  // A reused row keeps nothing of its former sensor.
  PermitSensorAlertCell* reused = row(s, 0);
  reused->fillWithDeviceInfo(climate, 72);
  settle();
  EXPECT_EQ(reused->switches().size(), 2u);
  EXPECT_EQ(reused->itemSwitch(0), nullptr);
}

// Scrolling the list, turning the window and coming back from the main sensor chooser refill
// and lay out the rows again: a refill removes only the views it added, and the base cell's
// picture and labels stay in place for its layout (under AddressSanitizer: no use after free).
TEST_F(SensorAlarms, RowsStayWholeWhenTheListScrollsTheWindowTurnsAndTheChooserIsLeft) {
  // A mixed list, taller than the window: rows of three heights, reused while scrolling.
  zone(0x4001, 21, "Gate");
  zone(0x4002, 43, "Kitchen");
  addDevice(0x0302, 0x4003, 1, "Climate");
  zone(0x4004, 549, "Siren", 0x0403);
  zone(0x4005, 44, "Panic");
  zone(0x4006, 40, "Smoke");
  zone(0x4007, 277, "Remote");
  zone(0x4008, 42, "Bath");
  zone(0x4009, 13, "Hall");
  zone(0x400A, 45, "Safe");
  auto* s = open();
  ASSERT_EQ(s->datasource().size(), 10u);
  TableView* table = s->tableview();
  // Every visible row holds the base cell's picture and labels and the switches of its kind.
  auto rowsWhole = [&]() -> ::testing::AssertionResult {
    settle();
    if (table->visibleCells().empty()) return ::testing::AssertionFailure() << "no row is visible";
    for (IndexPath ip : table->indexPathsForVisibleRows()) {
      auto* cell = qobject_cast<PermitSensorAlertCell*>(table->cellForRowAtIndexPath(ip));
      if (!cell) return ::testing::AssertionFailure() << "row " << ip.row << " is not a permissions row";
      QWidget* content = cell->contentView();
      if (content->findChild<QWidget*>("imageView", Qt::FindDirectChildrenOnly) != cell->imageView() ||
          content->findChild<QWidget*>("textLabel", Qt::FindDirectChildrenOnly) != cell->textLabel() ||
          content->findChild<QWidget*>("detailTextLabel", Qt::FindDirectChildrenOnly) != cell->detailTextLabel())
        return ::testing::AssertionFailure() << "row " << ip.row << " lost a view of the base cell";
      const auto& d = s->datasource()[ip.row];
      const std::size_t items = std::bitset<7>(cell->typeWithDeviceID(d->deviceId(), d->zoneType())).count();
      if (cell->currentDeviceInfo() != d || cell->switches().size() != items)
        return ::testing::AssertionFailure() << "row " << ip.row << " shows " << cell->switches().size()
                                             << " switches of " << items;
    }
    return ::testing::AssertionSuccess();
  };
  ASSERT_TRUE(rowsWhole());

  // Scrolled down to the end and back by dragging through the window.
  auto drag = [&](int fromY, int toY) {
    windowPress(table, QPoint(160, fromY));
    for (int i = 1; i <= 6; ++i) windowMove(table, QPoint(160, fromY + (toY - fromY) * i / 6));
    windowRelease(table, QPoint(160, toY));
    advance(2000);
  };
  for (int i = 0; i < 4; ++i) drag(450, 50);
  EXPECT_GT(table->contentOffset().y(), 0);
  EXPECT_EQ(table->indexPathsForVisibleRows().back().row, 9);
  EXPECT_TRUE(rowsWhole());
  for (int i = 0; i < 4; ++i) drag(50, 450);
  EXPECT_EQ(table->indexPathsForVisibleRows().front().row, 0);
  EXPECT_TRUE(rowsWhole());

  // Turned to landscape and back.
  window->resize(568, 320);
  advance(600);
  EXPECT_FALSE(isPortrait(s->interfaceOrientation()));
  EXPECT_TRUE(rowsWhole());
  drag(250, 50);
  EXPECT_TRUE(rowsWhole());
  window->resize(320, 568);
  advance(600);
  EXPECT_TRUE(isPortrait(s->interfaceOrientation()));
  EXPECT_TRUE(rowsWhole());

  // The main sensor chooser (the hub pushes it on this navigation) opened and left by its
  // back button.
  nav->pushViewController(new SelectMainItemViewController(2), false);
  settle();
  QWidget* back = nullptr;
  for (auto* b : nav->navigationBar()->findChildren<QWidget*>("backButton"))
    if (b->isVisible()) back = b;
  ASSERT_NE(back, nullptr);
  windowClick(back);
  settle();
  advance(600);
  ASSERT_EQ(top(), s);
  EXPECT_TRUE(rowsWhole());
  drag(450, 50);
  EXPECT_TRUE(rowsWhole());
}

TEST_F(SensorAlarms, ASwitchTurnedOffSilencesTheRepeatedReport) {
  auto contact = zone(0x5678, 21, "Gate");
  std::vector<unsigned> types;
  hub->neighbours().addLocalNotification = [&](const QString&, unsigned type, const std::shared_ptr<DeviceInfo>&) {
    types.push_back(type);
  };
  zoneStatus(contact, 1);  // opened: a state change
  zoneStatus(contact, 0);
  zoneStatus(contact, 1);
  types.clear();
  auto* s = open();
  PermitSensorAlertCell* cell = row(s, 0);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->getLabel(0)->text(), text("permit") + text("doorOpenAl"));
  tap(cell->itemSwitch(0));
  settle();
  EXPECT_EQ(cell->getLabel(0)->text(), text("forbid") + text("doorOpenAl"));
  EXPECT_FALSE(contact->permitAlert1_H());
  EXPECT_TRUE(contact->permitAlert1_L());
  // The door stays open: the repeated report raises no state-report notice now.
  zoneStatus(contact, 1 | 0x10);
  EXPECT_EQ(std::count(types.begin(), types.end(), 4u), 0);
  tap(cell->itemSwitch(0));
  zoneStatus(contact, 1 | 0x20);
  EXPECT_EQ(std::count(types.begin(), types.end(), 4u), 1);
}

TEST_F(SensorAlarms, TheDeviceTabMenuOpensItAndTheMainSensorAlertGoesToTheHub) {
  const auto before = DeviceViewController::destinations();
  DeviceViewController::destinations().sensorAlarms = nullptr;
  connectHubToApplication(hub);
  ASSERT_TRUE(DeviceViewController::destinations().sensorAlarms);
  zone(0x2001, 21, "Gate");
  const auto devices = hub->allTheDevicesArray();  // the tab reloads the hub's list when shown
  auto* tab = new DeviceViewController(hub);
  nav->pushViewController(tab, false);
  settle();
  DeviceViewController::destinations().sensorAlarms(tab, devices);
  settle();
  auto* s = dynamic_cast<SensorAlertViewController*>(top());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->datasource().size(), 1u);
  DeviceViewController::destinations() = before;

  tap(s->selectMainItemButton());
  settle();
  AlertView* alert = s->mainItemAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->delegate(), static_cast<AlertViewDelegate*>(hub));
  ASSERT_EQ(alert->numberOfButtons(), 4);
  EXPECT_EQ(alert->buttonTitleAtIndex(0), text("cancel"));
  EXPECT_EQ(alert->buttonTitleAtIndex(1), text("pm2.5"));
  EXPECT_EQ(alert->buttonTitleAtIndex(2), text("humiture"));
  EXPECT_EQ(alert->buttonTitleAtIndex(3), text("magnetometer"));
  alert->clickButton(0);
  settle();
}

// At 320 points, in both languages and with each switch on and off, every item's label reads on
// at most two lines, with no character of a word alone on a line, at a legible size inside its
// box: the label takes the room its row gives before it wraps or shrinks.
TEST_F(SensorAlarms, EachLabelTakesTwoLinesAtMostWithNoCharacterAlone) {
  struct LanguageBack {
    std::string was = currentLanguage();
    ~LanguageBack() { setLanguage(was); }
  } back;
  ASSERT_EQ(window->width(), 320);
  zone(0x5001, 21, "Gate");
  zone(0x5002, 43, "Kitchen");
  addDevice(0x0302, 0x5003, 1, "Climate");
  zone(0x5004, 45, "Safe");
  zone(0x5005, 42, "Bath");
  zone(0x5006, 13, "Hall");
  // The lines a label draws, as the kit wraps them.
  auto linesOf = [](Label* l) {
    const QFont f = l->fittedFont();
    return wrappedLines(l->text(), f, wrapWidthWithoutLoneCharacter(l->text(), f, l->contentsRect().width()));
  };
  for (const char* language : {"zh-Hans", "en"}) {
    setLanguage(language);
    auto* s = open();
    for (int r = 0; r < int(s->datasource().size()); ++r) {
      s->tableview()->scrollToRowAtIndexPath({0, r}, ScrollPosition::Top, false);
      settle();
      PermitSensorAlertCell* cell = row(s, r);
      ASSERT_NE(cell, nullptr);
      for (int pass = 0; pass < 2; ++pass) {  // on, then off
        for (Switch* sw : cell->switches()) {
          Label* l = cell->getLabel(sw->property("tag").toInt());
          ASSERT_NE(l, nullptr);
          SCOPED_TRACE(testing::Message() << language << " row " << r << ": " << l->text().toStdString());
          const QStringList lines = linesOf(l);
          EXPECT_LE(lines.size(), 2) << lines.join(" / ").toStdString();
          EXPECT_FALSE(hasLoneCharacter(lines)) << lines.join(" / ").toStdString();
          const QFontMetrics fm(l->fittedFont());
          EXPECT_GE(QFontInfo(l->fittedFont()).pixelSize(), 9);
          EXPECT_LE(fm.height() * lines.size(), l->height());
          for (const QString& line : lines) EXPECT_LE(fm.horizontalAdvance(line.trimmed()), l->width()) << line.toStdString();
          // The label lies beside its switch, inside the row, and clear of the next switch.
          EXPECT_GE(l->x(), sw->geometry().right() + 1);
          EXPECT_LE(l->geometry().right(), cell->contentView()->width() - 1);
          for (Switch* other : cell->switches()) {
            if (other != sw) {
              EXPECT_FALSE(l->geometry().intersects(other->geometry()));
            }
          }
        }
        if (pass == 0) {
          for (Switch* sw : cell->switches()) windowClick(sw);
        }
        settle();
      }
      if (r == 0) screenshot(window.get(), QStringLiteral("sensor_alarm_labels_320_%1").arg(language));
    }
    nav->popViewControllerAnimated(false);
    settle();
  }
}

// The chooser's title is two texts of the tables, both whole in English at 320 points, the
// kind under the words (it read "Main sensor: … and humidity").
TEST_F(SensorAlarms, TheChoosersTitleKeepsBothOfItsTextsWhole) {
  struct LanguageBack {
    std::string was = currentLanguage();
    ~LanguageBack() { setLanguage(was); }
  } back;
  setLanguage("en");
  auto* chooser = new SelectMainItemViewController(1);
  nav->pushViewController(chooser, false);
  settle();
  ASSERT_EQ(window->width(), 320);
  auto* title = qobject_cast<Label*>(nav->navigationBar()->titleWidget());
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(chooser->title(), "Main sensor: Temperature and humidity");
  const QString drawn = title->drawnText();
  EXPECT_TRUE(drawn.startsWith("Main sensor")) << drawn.toStdString();
  EXPECT_TRUE(drawn.endsWith("Temperature and humidity")) << drawn.toStdString();
  EXPECT_TRUE(lintel::testing::composedTextReads(title->text(), drawn));
  EXPECT_TRUE(lintel::testing::legible(nav->navigationBar(), "main sensor chooser's title"));
}

TEST_F(SensorAlarms, TheHubsAlertButtonsOpenTheChooserOfEachKind) {
  JNI_iOS_SDK offline{JNI_iOS_SDK::Config{}};
  auto* own = new DetailTabBarViewController(offline);
  std::vector<int> kinds;
  own->neighbours().makeMainItemChooser = [&](std::uint8_t kind) -> ViewController* {
    kinds.push_back(kind);
    return new SelectMainItemViewController(kind);
  };
  auto* ownNav = new NavigationController(own);
  // A window of its own, which takes the hub with it before the link goes.
  lintel::platform::Window ownWindow;
  ownWindow.resize(320, 568);
  ownWindow.setRootViewController(ownNav);
  ownWindow.makeKeyAndVisible();
  settle();
  for (int button : {0, 1, 2, 3}) {
    own->alertViewClickedButtonAtIndex(nullptr, button);
    settle();
    if (button == 0) {
      EXPECT_EQ(ownNav->topViewController(), own);
      continue;
    }
    auto* chooser = dynamic_cast<SelectMainItemViewController*>(ownNav->topViewController());
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->currentType(), button - 1);
    ownNav->popViewControllerAnimated(false);
    settle();
  }
  EXPECT_EQ(kinds, (std::vector<int>{0, 1, 2}));
  window->makeKeyAndVisible();
  settle();
}

// A sensor's name takes its row up to 7 points before the tick (15 before the row's end where
// there is none), at 320, 375 and maximised: whole where that holds it, else with both ends.
TEST_F(SensorAlarms, TheChoosersNamesRunUpToTheirTick) {
  auto front = addDevice(0x0060, 0x3101, 1, "Front door contact WW1");
  addDevice(0x0060, 0x3102, 1, "Front door contact WW2");
  hub->setTheMagnetic(front);
  auto* chooser = new SelectMainItemViewController(2);
  nav->pushViewController(chooser, false);
  settle();
  for (QSize size : lintel::testing::kNameRoomSizes) {
    window->resize(size);
    settle();
    QStringList drawn;
    for (int r = 0; r < 2; ++r) {
      TableViewCell* cell = chooser->tableview()->cellForRowAtIndexPath({0, r});
      ASSERT_NE(cell, nullptr);
      SCOPED_TRACE(testing::Message() << size.width() << " row " << r);
      EXPECT_EQ(cell->accessoryType() == TableViewCell::AccessoryCheckmark, r == 0);
      Label* name = cell->textLabel();
      const int tickLeft = cell->width() - 15 - 4 - 7;  // the tick's leftmost point
      EXPECT_EQ(name->geometry().right() + 1, r == 0 ? tickLeft - 7 : cell->contentView()->width() - 15);
      EXPECT_TRUE(lintel::testing::nameReadsInItsRoom(name, 3));
      drawn << name->drawnText();
    }
    EXPECT_NE(drawn[0], drawn[1]);
    screenshot(window.get(), QString("main_sensor_chooser_long_names_%1").arg(size.width()));
  }
  // Maximised, the whole name reads beside its tick.
  const Label* first = chooser->tableview()->cellForRowAtIndexPath({0, 0})->textLabel();
  EXPECT_EQ(first->drawnText(), first->text());
  hub->setTheMagnetic(nullptr);
}

TEST_F(SensorAlarms, TheMainContactIsChosenClearedAndMoved) {
  auto door = addDevice(0x0060, 0x3001, 1, "Door");
  auto gate = zone(0x3002, 21, "Gate");
  zone(0x3003, 40, "Smoke");
  addDevice(0x0302, 0x3004, 1, "Climate");
  hub->setTheMagnetic(nullptr);
  auto* chooser = new SelectMainItemViewController(2);
  nav->pushViewController(chooser, false);
  settle();
  EXPECT_EQ(chooser->title(), text("selectMainItem") + ":" + text("magnetometer"));
  ASSERT_EQ(chooser->datasource(), (std::vector<std::shared_ptr<DeviceInfo>>{door, gate}));
  auto ticked = [&] {
    std::vector<int> rows;
    for (int r = 0; r < 2; ++r)
      if (chooser->tableview()->cellForRowAtIndexPath({0, r})->accessoryType() == TableViewCell::AccessoryCheckmark)
        rows.push_back(r);
    return rows;
  };
  EXPECT_TRUE(ticked().empty());
  tap(chooser->tableview()->cellForRowAtIndexPath({0, 1}));
  settle();
  EXPECT_EQ(hub->theMagnetic(), gate);
  EXPECT_EQ(ticked(), std::vector<int>{1});
  screenshot(window.get(), "main_sensor_chooser");
  tap(chooser->tableview()->cellForRowAtIndexPath({0, 1}));
  settle();
  EXPECT_EQ(hub->theMagnetic(), nullptr);
  EXPECT_TRUE(ticked().empty());
  tap(chooser->tableview()->cellForRowAtIndexPath({0, 1}));
  tap(chooser->tableview()->cellForRowAtIndexPath({0, 0}));
  settle();
  EXPECT_EQ(hub->theMagnetic(), door);
  EXPECT_EQ(ticked(), std::vector<int>{0});
  hub->setTheMagnetic(nullptr);
}

}  // namespace
