// The sensor page: its rows by kind, the refresh time of reports, the rename on the gateway
// and the manager's controls.
#define LINTEL_UI_TEST_MAIN
#include <QDateTime>
#include <QRegularExpression>
#include <QTest>

#include "MainInterface/DetailViewControllers/Automation/ShowLinkedViewController.h"
#include "MainInterface/DetailViewControllers/Device/DeviceHistoryViewController.h"
#include "MainInterface/DetailViewControllers/Device/ModeItemView.h"
#include "MainInterface/DetailViewControllers/Sensor/Screens/SensorInformationViewController.h"
#include "MainInterface/DetailViewControllers/Sensor/Screens/SensorPageRules.h"
#include "MainInterface/HubAppBridge.h"
#include "sensor_screens_fixture.h"
#include "support/click_burst.h"
#include "support/screen_checks.h"
#include "support/scroll_checks.h"
#include "support/window_wheel.h"

using namespace lintel::platform;
using namespace sensor_screens_test;
using lintel::testing::screenshot;
using lintel::testing::tap;

namespace {

class SensorPage : public SensorScreensTest {
 protected:
  SensorInformationViewController* open(const std::shared_ptr<DeviceInfo>& d) {
    auto* page = new SensorInformationViewController;
    page->setTheCurrentDevice(d);
    nav->pushViewController(page, false);
    settle();
    return page;
  }
  // A door contact's page in manager mode, in a small window turned wide (568 x 320): lower than
  // the page's content.
  SensorInformationViewController* openContactLowAndWide(std::uint16_t address) {
    hub->setTheCurrentLoginMode(1);
    auto d = addDevice(0x0402, address, 1, "Gate");
    d->setZoneType(21);
    window->resize(568, 320);
    settle();
    return open(d);
  }
  static QString shown(lintel::platform::Label* l) { return l->isVisible() ? l->text() : QString("-"); }
};

TEST_F(SensorPage, RowsReadTheLastReadingByKind) {
  struct Case {
    std::uint16_t deviceId, zone;
    std::uint32_t data;
    QString row1, row2, row3;  // values of rows 1 and 2, title of row 3; "-" hidden
    bool smartLink;
  };
  const QString C = QString::fromUtf8("℃");
  const std::vector<Case> cases = {
      {0x0301, 0, 0x002D0866, "21.5" + C, "45.0%", "-", true},
      {0x0301, 0, 0x0000FE0C, "-5.0" + C, "0.0%", "-", true},
      {0x0302, 0, 4550u << 16, "0.0" + C, "45.5%", "-", true},
      {0x0060, 0, 2, text("theDoorHasOpen"), text("tamperNormal"), text("battery"), true},
      {0x0402, 21, 2, text("theDoorHasClose"), text("normal"), text("battery"), true},
      {0x0402, 21, 4, text("theDoorHasClose"), text("deviceTampered"), text("battery"), true},
      {0x0402, 43, 1, text("normal"), text("tamperNormal"), text("battery"), true},
      {0x0402, 43, 2, text("gasLeakage"), text("tamperNormal"), text("battery"), true},
      {0x0402, 45, 1, text("haveShake"), "-", "-", true},
      {0x0402, 271, 1, "-", "-", "-", false},
      {0x0402, 277, 1, "-", "-", "-", false},
      {0x0402, 541, 1, "-", "-", "-", false},
  };
  hub->setTheCurrentLoginMode(1);
  std::uint16_t address = 0x2000;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.deviceId << " zone " << std::dec << c.zone << " data " << c.data);
    auto d = addDevice(c.deviceId, ++address, 1, "S");
    d->setZoneType(c.zone);
    d->setSensordata(c.data);
    auto* page = open(d);
    EXPECT_EQ(shown(page->valueLabel1()), c.row1);
    EXPECT_EQ(shown(page->valueLabel2()), c.row2);
    EXPECT_EQ(shown(page->titleLabel3()), c.row3);
    EXPECT_EQ(page->smartLinkedCtl()->isVisible(), c.smartLink);
    if (c.deviceId == 0x0301 && c.data == 0x002D0866) screenshot(window.get(), "sensor_page_humiture");
    if (c.zone == 21 && c.data == 2) screenshot(window.get(), "sensor_page_contact");
    nav->popViewControllerAnimated(false);
    settle();
  }
}

// A light sensor's reading follows its words after a space in English ("Light intensity:
// 120"), directly in Chinese ("光照强度:120").
TEST_F(SensorPage, ALightReadingStandsApartFromItsWordsInEnglish) {
  struct Restore {
    std::string language = lintel::platform::currentLanguage();
    ~Restore() { lintel::platform::setLanguage(language); }
  } restore;
  hub->setTheCurrentLoginMode(1);
  std::uint16_t address = 0x2100;
  for (const auto& [language, expected] : {std::pair{"en", "Light intensity: 120"}, std::pair{"zh-Hans", "光照强度:120"}}) {
    SCOPED_TRACE(language);
    lintel::platform::setLanguage(language);
    auto d = addDevice(0x0106, ++address, 1, "S");
    d->setSensordata(120);
    auto* page = open(d);
    EXPECT_EQ(shown(page->valueLabel1()), QString::fromUtf8(expected));
    nav->popViewControllerAnimated(false);
    settle();
  }
}

TEST_F(SensorPage, AReportOfThisSensorShowsTheRefreshTimeEvenAfterTheLinkageList) {
  auto contact = addDevice(0x0402, 0x5678, 1, "Gate");
  contact->setZoneType(21);
  auto other = addDevice(0x0402, 0x5679, 1, "Other");
  other->setZoneType(21);
  hub->setTheCurrentLoginMode(1);
  auto* page = open(contact);
  EXPECT_EQ(hub->sensorDelegate(), static_cast<SensorDataComeDelegate*>(page));
  EXPECT_FALSE(page->refreshLabel()->isVisible());
  zoneStatus(other, 1);
  EXPECT_FALSE(page->refreshLabel()->isVisible());
  EXPECT_EQ(page->valueLabel1()->text(), text("theDoorHasClose"));

  const QTime before = QTime::currentTime();
  zoneStatus(contact, 1);
  const QTime after = QTime::currentTime();
  ASSERT_TRUE(page->refreshLabel()->isVisible());
  EXPECT_EQ(page->refreshLabel()->text(), text("refreshTime"));
  const QTime shownAt = QTime::fromString(page->refreshValue()->text(), "hh:mm:ss");
  ASSERT_TRUE(shownAt.isValid()) << page->refreshValue()->text().toStdString();
  EXPECT_GE(shownAt, QTime(before.hour(), before.minute(), before.second()));
  EXPECT_LE(shownAt, after);
  EXPECT_EQ(page->valueLabel1()->text(), text("theDoorHasOpen"));

  // The linkage list takes the slot; back on the page, reports arrive again.
  tap(page->smartLinkedCtl());
  settle();
  auto* list = dynamic_cast<ShowLinkedViewController*>(top());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->theCurrentDeviceInfo(), contact);
  nav->popViewControllerAnimated(false);
  advance(6000);
  EXPECT_EQ(hub->sensorDelegate(), static_cast<SensorDataComeDelegate*>(page));
  EXPECT_FALSE(page->refreshLabel()->isVisible());  // a new appearance starts without one
  zoneStatus(contact, 0);
  EXPECT_TRUE(page->refreshLabel()->isVisible());
  EXPECT_EQ(page->valueLabel1()->text(), text("theDoorHasClose"));

  // The history button opens the sensor's history.
  tap(page->historyBtn());
  settle();
  EXPECT_NE(dynamic_cast<DeviceHistoryViewController*>(top()), nullptr);
  nav->popViewControllerAnimated(false);
  settle();
  nav->popViewControllerAnimated(false);
  settle();
  EXPECT_EQ(hub->sensorDelegate(), nullptr);
}

TEST_F(SensorPage, ADoubleClickOnChangeNameRenamesOnce) {
  auto d = addDevice(0x0302, 0x5679, 1, "Lounge");
  hub->setTheCurrentLoginMode(1);
  auto* page = open(d);
  page->textField()->clear();
  typeText(page->textField(), "Den");
  stage.mark();
  QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, lintel::testing::windowPoint(page->changeNameBtn()));
  finish();
  ASSERT_TRUE(waitForSent(0x94, 1));
  flush();
  EXPECT_EQ(sent(0x94).size(), 1u);
  EXPECT_EQ(d->deviceName().value_or(""), "Den");
}

// A hurried double or triple click whose first click's answer has already come (the gateway
// answers within the burst): what the answer shows ends the burst, the later clicks rename
// nothing.
TEST_F(SensorPage, ClicksOfABurstAfterTheAnswerShowedRenameNothing) {
  for (int clicks : {2, 3}) {
    SCOPED_TRACE(clicks);
    auto d = addDevice(0x0302, std::uint16_t(0x5680 + clicks), 1, "Lounge");
    hub->setTheCurrentLoginMode(1);
    auto* page = open(d);
    page->textField()->clear();
    typeText(page->textField(), "Den");
    stage.mark();
    bool answered = false;
    lintel::testing::windowClicks(page->changeNameBtn(), clicks, 40, [&] {
      if (!answered) answered = waitForSent(0x94, 1) && (finish(), toasts().size() == 1);
    });
    EXPECT_TRUE(answered) << "the first click's answer did not show";
    finish();
    flush();
    EXPECT_EQ(sent(0x94).size(), 1u);
    EXPECT_EQ(toasts(), QStringList{text("changeNameSuccess")});
    advance(3500);
    nav->popViewControllerAnimated(false);
    settle();
  }
}

TEST_F(SensorPage, RenameOnTheGatewayWithItsChecks) {
  auto d = addDevice(0x0302, 0x5678, 1, "Lounge");
  hub->setTheCurrentLoginMode(1);
  auto* page = open(d);
  EXPECT_EQ(page->textField()->text(), "Lounge");
  auto rename = [&](const QString& name) {
    page->textField()->clear();
    typeText(page->textField(), name);
    tap(page->changeNameBtn());
    finish();
  };
  stage.mark();
  rename("Hall");
  ASSERT_TRUE(waitForSent(0x94, 1));
  EXPECT_EQ(sent(0x94)[0], (Bytes{0x94, 0x08, 0x78, 0x56, 0x01, 0x04, 0x48, 0x61, 0x6C, 0x6C}));
  EXPECT_EQ(toasts(), QStringList{text("changeNameSuccess")});
  EXPECT_EQ(d->deviceName().value_or(""), "Hall");
  advance(3500);

  struct Case {
    QString name;
    QString toast;
  };
  const QString tooLong = text("deviceNameLen").replace("%d", "18");
  stage.mark();
  for (const Case& c : std::vector<Case>{{QString(19, 'a'), tooLong},
                                         {QString::fromUtf8("客厅客厅客厅客"), tooLong},
                                         {QString(), text("inputNewDeviceName")}}) {
    SCOPED_TRACE(c.name.toStdString());
    rename(c.name);
    EXPECT_EQ(toasts(), QStringList{c.toast});
    advance(3500);
  }
  flush();
  EXPECT_TRUE(sent(0x94).empty());

  // The link down: "changeNameFailed", the name kept.
  JNI_iOS_SDK offline{JNI_iOS_SDK::Config{}};
  setSensorScreensLink(&offline);
  rename("Den");
  EXPECT_EQ(toasts(), QStringList{text("changeNameFailed")});
  EXPECT_EQ(d->deviceName().value_or(""), "Hall");
  advance(3500);

  // Normal mode: no rename, no linkages, the name read-only; the push switch on and idle.
  hub->setTheCurrentLoginMode(0);
  nav->popViewControllerAnimated(false);
  page = open(d);
  EXPECT_FALSE(page->changeNameBtn()->isVisible());
  EXPECT_FALSE(page->smartLinkedCtl()->isVisible());
  EXPECT_TRUE(page->textField()->isReadOnly());
  EXPECT_TRUE(page->pushInfoSwitch()->isOn());
  EXPECT_FALSE(page->pushInfoSwitch()->isEnabled());
}

// Opened with the window at one size and shown at another (turned wide, maximised to a
// desktop's 1280 x 1024, restored, narrowed): the page takes the window's width, and where the
// window is lower than the page its last row, "Alarm settings", is scrolled into sight and the
// history button under it is pressed there.
TEST_F(SensorPage, ThePageFollowsTheWindowAndScrollsToItsLastRow) {
  struct Case {
    QSize opened, shown;
  };
  hub->setTheCurrentLoginMode(1);
  auto d = addDevice(0x0402, 0x2100, 1, "Gate");
  d->setZoneType(21);
  d->setSensordata(2);
  for (const Case& c : {Case{{375, 667}, {667, 375}}, Case{{1280, 1024}, {375, 667}}, Case{{375, 667}, {320, 568}},
                        Case{{375, 667}, {1280, 1024}}}) {
    const QString name = QString("sensor_page_opened_%1x%2_shown_%3x%4")
                             .arg(c.opened.width()).arg(c.opened.height()).arg(c.shown.width()).arg(c.shown.height());
    SCOPED_TRACE(name.toStdString());
    window->resize(c.opened);
    settle();
    auto* page = open(d);
    window->resize(c.shown);
    settle();
    advance(500);
    QWidget* view = page->view();
    ASSERT_NE(page->scrollView(), nullptr);
    EXPECT_EQ(page->scrollView()->geometry(), view->rect());
    auto* panel = page->historyBtn()->parentWidget();
    EXPECT_EQ(panel->width(), page->scrollView()->viewport()->width() - 20);  // beside the scroll bar, if any
    QWidget* rowLabel = panel->findChild<QWidget*>("pushInfoLabel");
    ASSERT_NE(rowLabel, nullptr);
    auto inSight = [&](QWidget* w) {
      return view->rect().contains(QRect(w->mapTo(view, QPoint(0, 0)), w->size()));
    };
    const bool lower = panel->geometry().bottom() > view->height();
    EXPECT_EQ(inSight(page->pushInfoSwitch()), !lower);
    for (int turn = 0; turn < 20 && !inSight(page->pushInfoSwitch()); ++turn) {
      lintel::testing::windowWheel(view, -1);
      settle();
    }
    EXPECT_TRUE(inSight(page->pushInfoSwitch()));
    EXPECT_TRUE(inSight(rowLabel));
    screenshot(window.get(), name);
    tap(page->historyBtn());
    settle();
    EXPECT_NE(dynamic_cast<DeviceHistoryViewController*>(top()), nullptr);
    nav->popViewControllerAnimated(false);
    settle();
    nav->popViewControllerAnimated(false);
    settle();
    advance(3500);  // the history's toast has gone
  }
}

// Two names of 18 bytes that differ only at their start, at 320 points: where the name cannot
// be edited (normal mode) it is drawn from its start and loses only its middle, so the two read
// apart; the manager's field shows it from its start too (not scrolled to its end).
TEST_F(SensorPage, ANameReadsFromItsStartAndTwoThatDifferThereReadApart) {
  window->resize(320, 568);
  settle();
  const QStringList names = {"A" + QString(17, 'M'), "B" + QString(17, 'M')};
  QStringList drawn;
  std::uint16_t address = 0x2400;
  for (const QString& name : names) {
    auto d = addDevice(0x0402, ++address, 1, "S");
    d->setZoneType(21);
    d->setDeviceName(name.toStdString());
    hub->setTheCurrentLoginMode(0);
    auto* page = open(d);
    EXPECT_FALSE(page->textField()->isVisible());
    ASSERT_TRUE(page->nameValueLabel()->isVisible());
    EXPECT_EQ(page->nameValueLabel()->text(), name);
    drawn << page->nameValueLabel()->drawnText();
    EXPECT_NE(drawn.back(), name) << "the case needs a name that does not fit";
    screenshot(window.get(), "sensor_page_long_name_" + name.left(1));
    nav->popViewControllerAnimated(false);
    settle();

    hub->setTheCurrentLoginMode(1);
    page = open(d);
    QLineEdit* field = page->textField();
    ASSERT_TRUE(field->isVisible());
    EXPECT_FALSE(page->nameValueLabel()->isVisible());
    EXPECT_EQ(field->text(), name);
    EXPECT_EQ(field->cursorPosition(), 0);
    nav->popViewControllerAnimated(false);
    settle();
  }
  EXPECT_TRUE(lintel::testing::namesKeepTheirEndsAndReadApart(names, drawn));
}

// In a small window turned wide (568 x 320) the page is lower than its content: a scroll bar
// shows where the page is, and a drag of the page, as a finger drags it, brings the history
// button and the push switch ("Alarm settings") into sight, where the button is pressed.
TEST_F(SensorPage, ALowWideWindowScrollsThePageByADragToItsLastRows) {
  auto* page = openContactLowAndWide(0x2500);
  QWidget* view = page->view();
  QScrollBar* bar = page->scrollView()->verticalScrollBar();
  auto inSight = [&](QWidget* w) { return view->rect().contains(QRect(w->mapTo(view, QPoint(0, 0)), w->size())); };
  ASSERT_FALSE(inSight(page->pushInfoSwitch()));
  ASSERT_TRUE(bar->isVisible());
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_TRUE(lintel::testing::thumbShowsWhereThePageIs(bar));
  EXPECT_TRUE(lintel::testing::thumbStandsOut(bar));
  // The page takes the width beside its bar: nothing sticks out under it.
  EXPECT_LE(page->historyBtn()->parentWidget()->mapTo(view, QPoint(page->historyBtn()->parentWidget()->width(), 0)).x(),
            bar->mapTo(view, QPoint(0, 0)).x());

  // A drag upwards on the panel, beside its controls.
  QWidget* panel = page->historyBtn()->parentWidget();
  const QPoint from = panel->mapFrom(view, QPoint(view->width() / 2, view->height() - 20));
  lintel::testing::swipe(panel, from, from - QPoint(0, 200));
  settle();
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_TRUE(inSight(page->pushInfoSwitch()));
  EXPECT_TRUE(inSight(page->historyBtn()));
  EXPECT_TRUE(lintel::testing::thumbShowsWhereThePageIs(bar));
  screenshot(window.get(), "sensor_page_568x320_dragged");
  tap(page->historyBtn());
  settle();
  EXPECT_NE(dynamic_cast<DeviceHistoryViewController*>(top()), nullptr);
  nav->popViewControllerAnimated(false);
  settle();

  // And back down by a drag on the page's ground.
  const QPoint ground = page->historyBtn()->parentWidget()->parentWidget()->mapFrom(view, QPoint(4, 40));
  lintel::testing::swipe(page->historyBtn()->parentWidget()->parentWidget(), ground, ground + QPoint(0, 200));
  settle();
  EXPECT_EQ(bar->value(), 0);
  nav->popViewControllerAnimated(false);
  settle();
  advance(3500);  // the history's toast has gone
}

// With the keyboard up (the manager's name field being edited) in a window lower than the page,
// a tap or a long press on the ground beside the controls puts the keyboard away; a drag of the
// page, on its ground or begun on the rename button, only scrolls the page: it is no tap, no long
// press when the finger stays down past its time, and the button renames nothing. A drag begun
// in the name field is the field's.
TEST_F(SensorPage, ATouchBesideTheControlsPutsTheKeyboardAwayAndADragOnlyScrolls) {
  auto* page = openContactLowAndWide(0x2501);
  // The scroll view takes the focus on any press in it (Qt's click focus), which hides what the
  // touches themselves do: taken off here, as a phone's scroll view takes no focus.
  page->scrollView()->setFocusPolicy(Qt::NoFocus);
  QLineEdit* field = page->textField();
  QWidget* ground = field->parentWidget();
  Button* rename = page->changeNameBtn();
  QScrollBar* bar = page->scrollView()->verticalScrollBar();
  ASSERT_GE(bar->maximum(), 20);
  const QPoint beside(ground->width() / 2, 12);  // above the name row
  const QPoint low(4, 160);                       // left of the panel, low on the page
  // A touch at `from` (in `w`), moved up by `dy` in a few steps, held for `holdMs`, released.
  auto touch = [&](QWidget* w, QPoint from, int dy, int holdMs) {
    lintel::testing::windowPress(w, from);
    for (int i = 1; i <= 4; ++i) lintel::testing::windowMove(w, from - QPoint(0, dy * i / 4));
    advance(holdMs);
    lintel::testing::windowRelease(w, from - QPoint(0, dy));
    settle();
  };
  enum Keyboard { Away, Up, TakenByTheButton };
  struct Case {
    const char* what;
    QWidget* w;
    QPoint from;
    int dy, holdMs;
    Keyboard keyboard;
    bool scrolls;
  };
  const QPoint middle = rename->rect().center();
  for (const Case& c : std::vector<Case>{
           {"tap on the ground", ground, beside, 0, 0, Away, false},
           {"long press on the ground", ground, beside, 0, 700, Away, false},
           {"drag on the ground", ground, low, 150, 0, Up, true},
           {"drag on the ground, held", ground, low, 150, 1000, Up, true},
           {"drag begun on the rename button", rename, middle, 150, 0, TakenByTheButton, true},
           {"drag begun on the rename button, held", rename, middle, 150, 1000, TakenByTheButton, true},
           {"drag begun in the name field", field, field->rect().center(), 150, 0, Up, false},
       }) {
    SCOPED_TRACE(c.what);
    bar->setValue(0);
    settle();
    tap(field);
    settle();
    ASSERT_TRUE(field->hasFocus());
    touch(c.w, c.from, c.dy, c.holdMs);
    auto keyboardAsExpected = [&] {
      switch (c.keyboard) {
        case Away: return !field->hasFocus();
        case Up: return field->hasFocus();
        case TakenByTheButton: return rename->hasFocus();  // a press on a button takes the focus
      }
      return false;
    };
    EXPECT_TRUE(keyboardAsExpected());
    EXPECT_EQ(bar->value() > 0, c.scrolls);
    EXPECT_FALSE(rename->isDown());
    EXPECT_TRUE(toasts().isEmpty());  // the rename button was not pressed
    advance(1000);                    // a long press that should not begin has had its time
    EXPECT_TRUE(keyboardAsExpected());
  }
  EXPECT_EQ(page->theCurrentDevice()->deviceName().value_or(""), "Gate");
}

TEST_F(SensorPage, ASensorTileOpensThePageOnceTheApplicationIsConnected) {
  const ModeItemView::Destinations before = ModeItemView::destinations();
  ModeItemView::destinations().sensor = nullptr;
  connectHubToApplication(hub);
  ASSERT_TRUE(ModeItemView::destinations().sensor);
  auto d = addDevice(0x0060, 0x1111, 1, "Door");
  ModeItemView::destinations().sensor(root, d);
  settle();
  auto* page = dynamic_cast<SensorInformationViewController*>(top());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->theCurrentDevice(), d);
  EXPECT_EQ(page->imageString(), "icon_device_sensor_generic_door_normal");
  ModeItemView::destinations() = before;
}

}  // namespace
