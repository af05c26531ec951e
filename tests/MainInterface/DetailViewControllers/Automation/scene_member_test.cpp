// A scene member's action (preview and save) and the bindings of a scene switch, against the
// fake gateway.
#include <QTest>
#include <array>

#include "MainInterface/DetailViewControllers/Automation/AddDeviceToSceneViewController.h"
#include "MainInterface/DetailViewControllers/Automation/BindSceneSwitchDeviceViewController.h"
#include "MainInterface/DetailViewControllers/Device/EquipListCell.h"
#include "MainInterface/DetailViewControllers/Device/SingleDeviceColorPicker.h"
#include "MainInterface/DetailViewControllers/Device/LYImageColorPicker.h"
#include "Common/Helpers/DeviceControlRules.h"
#include "app/ZqDefaultViewController.h"
#include "automation_fixture.h"
#include "support/drop_downs.h"
#include "support/window_wheel.h"

using namespace lintel::platform;
using namespace automation_test;

namespace {

constexpr std::uint8_t kAddMember = 0x91;

class SceneMember : public AutomationTest {
 protected:
  void SetUp() override {
    AutomationTest::SetUp();
    hub->setTheCurrentLoginMode(1);
    root = new ZqDefaultViewController;
    show(root);
    scene = std::make_shared<SenceInfo>();
    scene->setSenceID(5);
    scene->setSenceName(std::string("Evening"));
  }
  AddDeviceToSceneViewController* add(const std::shared_ptr<DeviceInfo>& d) {
    auto* s = new AddDeviceToSceneViewController(scene, d, 2);
    nav->pushViewController(s, false);
    settle();
    return s;
  }
  void pressAndRelease(QWidget* w, QPoint at) {
    lintel::testing::windowPress(w, at);
    lintel::testing::windowRelease(w, at);
  }
  // Whether all of `w` lies in sight on the screen `s`.
  static bool inSight(AddDeviceToSceneViewController* s, QWidget* w) {
    return s->view()->rect().contains(QRect(w->mapTo(s->view(), QPoint(0, 0)), w->size()));
  }

  ZqDefaultViewController* root = nullptr;
  std::shared_ptr<SenceInfo> scene;
};

}  // namespace

TEST_F(SceneMember, AColourTemperatureLightPreviewsAndSavesItsAction) {
  auto light = addDevice(0x0110, 0x2001, 0x0B, "Light", 0);
  auto* s = add(light);
  EXPECT_EQ(s->theDevToSceneType(), AddDeviceToSceneViewController::ColourTemperature);
  EXPECT_NE(s->temperaturePicker(), nullptr);
  EXPECT_EQ(s->colorPicker(), nullptr);
  // Untouched: 2700 K, level 0.
  EXPECT_EQ(s->sceneDataToSave().color(), 0x8C);
  EXPECT_EQ(s->sceneDataToSave().huesat(), 0x0A);

  stage.mark();
  LYImageColorPicker* bar = s->temperaturePicker();
  EXPECT_EQ(bar->width(), 300);  // at 320 (the picture is also taken at 375)
  pressAndRelease(bar, QPoint(150, 30));
  ASSERT_TRUE(waitForSent(0xA8, 1));
  EXPECT_EQ(sent(0xA8)[0], (Bytes{0xA8, 0x10, 0x02, 0x01, 0x20, 0, 0, 0, 0, 0, 0, 0x0B, 0, 0, 0xF7, 0x11, 0x01, 0x00}));
  tap(s->onBtn());
  ASSERT_TRUE(waitForSent(0x82, 1));
  EXPECT_EQ(light->deviceState(), 1);
  EXPECT_TRUE(s->isMarked(0));
  LYUnitSlider* level = s->levelSlider();
  QTest::mousePress(level, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
  QTest::mouseRelease(level, Qt::LeftButton, Qt::NoModifier, QPoint(level->width() / 2, 20));
  ASSERT_TRUE(waitForSent(0x83, 1));
  EXPECT_EQ(sent(0x83)[0][14], 0x7F);
  // The delay list: 0 to 55 in steps of 5.
  tap(s->delaySecondsBtn());
  settle();
  ASSERT_TRUE(s->timeTableView()->isVisible());
  EXPECT_EQ(s->timeTableView()->numberOfRowsInSection(0), 12);
  s->timeTableView()->scrollToRowAtIndexPath({0, 1}, ScrollPosition::Middle, false);
  settle();
  tap(s->timeTableView()->cellForRowAtIndexPath({0, 1}));
  settle();
  EXPECT_EQ(s->delaySecondsBtn()->title(), "5");
  EXPECT_FALSE(s->timeTableView()->isVisible());
  screenshot(window.get(), "scene_member_colour_temperature");

  tap(s->saveButton());
  ASSERT_TRUE(waitForSent(kAddMember, 1));
  EXPECT_EQ(sent(kAddMember)[0], (Bytes{0x91, 0x1C, 0x02, 0x01, 0x20, 0, 0, 0, 0, 0, 0, 0x0B, 0, 0, 0x10, 0x01, 0x01,
                                        0x7F, 0xF7, 0x11, 0x07, 0x45, 0x76, 0x65, 0x6E, 0x69, 0x6E, 0x67, 0x00, 0x05}));
  lintel::platform::drainGlobalQueues();
  settle();
  EXPECT_TRUE(toasts().contains(text("addSucces")));
  ASSERT_EQ(scene->senceDatas().size(), 1u);  // appended on the main thread
  EXPECT_EQ(scene->senceDatas()[0]->uID(), light->uId());
  EXPECT_EQ(top(), root);
}

TEST_F(SceneMember, UntouchedControlsAndGreyPicksSaveZeroes) {
  auto dimmable = addDevice(0x0101, 0x3001, 1, "Dim", 1);
  auto colour = addDevice(0x0102, 0x3002, 1, "Colour", 1);
  auto* s = add(dimmable);
  EXPECT_EQ(s->sceneDataToSave().state(), 1);
  EXPECT_EQ(s->sceneDataToSave().level(), 0);  // the slider untouched
  nav->popViewControllerAnimated(false);
  settle();
  s = add(colour);
  LYImageColorPicker* picture = s->colorPicker();
  ASSERT_NE(picture, nullptr);
  stage.mark();
  pressAndRelease(picture, QPoint(picture->width() / 2, picture->height() - 1));  // the white bottom row
  ASSERT_TRUE(waitForSent(0x84, 1));
  EXPECT_EQ(sent(0x84)[0][14], 0);
  EXPECT_EQ(sent(0x84)[0][15], 0);
  EXPECT_EQ(s->sceneDataToSave().color(), 0);  // hue 0 for a colour without hue
  EXPECT_EQ(s->sceneDataToSave().huesat(), 0);
  screenshot(window.get(), "scene_member_colour_light");

  // The link down: "addFailed", the screen stays, no member is added.
  JNI_iOS_SDK offline{JNI_iOS_SDK::Config{}};
  setAutomationLink(&offline);
  tap(s->saveButton());
  lintel::platform::drainGlobalQueues();
  settle();
  EXPECT_EQ(toasts(), QStringList{text("addFailed")});
  EXPECT_EQ(top(), s);
  EXPECT_TRUE(scene->senceDatas().empty());
}

// A colour light has the most controls. On a phone's portrait screen they all fit, closer
// together; in landscape they scroll, and the user reaches the delay with the wheel. The colour
// picture keeps its height (its white row stays within reach) and the delay list opens in sight
// above its button.
TEST_F(SceneMember, AColourLightsControlsFitTheScreenOrScrollIntoSight) {
  auto colour = addDevice(0x0102, 0x3002, 1, "Colour", 1);
  auto* s = add(colour);
  struct Case {
    QSize window;
    bool fits;
    int row;
    const char* picture;
  } cases[] = {{{320, 568}, true, 1, nullptr}, {{568, 320}, false, 3, "scene_member_colour_light_landscape"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window.width());
    window->resize(c.window);
    advance(1000);
    EXPECT_EQ(s->colorPicker()->height(), 200);
    EXPECT_TRUE(inSight(s, s->temperaturePicker()));
    EXPECT_EQ(inSight(s, s->delaySecondsBtn()), c.fits);
    for (int turn = 0; turn < 20 && !inSight(s, s->delaySecondsBtn()); ++turn) {
      lintel::testing::windowWheel(s->colorPicker(), -1);
      settle();
    }
    ASSERT_TRUE(inSight(s, s->delaySecondsBtn()));
    tap(s->delaySecondsBtn());
    settle();
    ASSERT_TRUE(s->timeTableView()->isVisible());
    EXPECT_TRUE(inSight(s, s->timeTableView()));
    tap(s->timeTableView()->cellForRowAtIndexPath({0, c.row}));
    settle();
    EXPECT_EQ(s->delaySecondsBtn()->title(), QString::number(5 * c.row));
    EXPECT_FALSE(s->timeTableView()->isVisible());
    if (c.picture) screenshot(window.get(), c.picture);
  }
}

// The delay list of a colour light, opened at one window size and shown at another (the window
// lowered while it shows) or opened where it shows: it lies beside its button by the kit's rule,
// whole in sight and 4 points inside the window's edges, its button in sight, and its last row
// ("55") is picked through the window.
TEST_F(SceneMember, TheDelayListStaysBesideItsButtonWhenTheWindowChangesSize) {
  using lintel::testing::dropDownBesideItsField;
  auto colour = addDevice(0x0102, 0x3004, 1, "Colour", 1);
  const QSize sizes[] = {{320, 568}, {375, 667}, {568, 280}, {568, 320}, {667, 375}, {375, 900}, {1280, 400}};
  struct Case {
    QSize opened, shown;
  };
  std::vector<Case> cases;
  for (QSize size : sizes) cases.push_back({{375, 667}, size});
  for (QSize size : sizes)
    if (size != QSize(375, 667)) cases.push_back({size, size});
  for (const Case& c : cases) {
    const QString sizes = QString("%1x%2_to_%3x%4").arg(c.opened.width()).arg(c.opened.height()).arg(c.shown.width()).arg(c.shown.height());
    SCOPED_TRACE(sizes.toStdString());
    window->resize(c.opened);
    settle();
    auto* s = add(colour);
    advance(400);
    for (int turn = 0; turn < 80 && !inSight(s, s->delaySecondsBtn()); ++turn) {
      lintel::testing::windowWheel(s->scrollView()->viewport(), -1);
      settle();
    }
    ASSERT_TRUE(inSight(s, s->delaySecondsBtn()));
    lintel::testing::windowClick(s->delaySecondsBtn());
    settle();
    TableView* list = s->timeTableView();
    ASSERT_TRUE(list->isVisible());
    window->resize(c.shown);
    settle();
    advance(400);
    settle();
    ASSERT_TRUE(list->isVisible());
    EXPECT_TRUE(dropDownBesideItsField(list, s->delaySecondsBtn(), window.get(), sizes));
    // Whole in sight: not cut by the controls' scroll view, not under the navigation bar.
    EXPECT_EQ(shownPartOf(list), list->rect()) << "of " << ::testing::PrintToString(list->geometry());
    const QRect inWindow(list->mapTo(window.get(), QPoint(0, 0)), list->size());
    EXPECT_TRUE(window->rect().adjusted(4, 4, -4, -4).contains(inWindow)) << ::testing::PrintToString(inWindow);
    EXPECT_GE(list->height(), 2 * 40) << "too short to pick from";
    screenshot(window.get(), "scene_delay_list_" + sizes);
    list->scrollToRowAtIndexPath({0, 11}, ScrollPosition::None, false);
    settle();
    lintel::testing::windowClick(list->cellForRowAtIndexPath({0, 11}));
    settle();
    EXPECT_EQ(s->delaySecondsBtn()->title(), "55");
    EXPECT_FALSE(list->isVisible());
    nav->popViewControllerAnimated(false);
    settle();
  }
}

TEST_F(SceneMember, ADoubleClickOnSaveAddsTheMemberOnce) {
  auto lamp = addDevice(0x0101, 0x3101, 1, "Lamp", 1);
  auto* s = add(lamp);
  stage.mark();
  QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, lintel::testing::windowPoint(s->saveButton()));
  lintel::platform::drainGlobalQueues();
  settle();
  ASSERT_TRUE(waitForSent(kAddMember, 1));
  flush();
  lintel::platform::drainGlobalQueues();
  settle();
  EXPECT_EQ(sent(kAddMember).size(), 1u);
  EXPECT_EQ(scene->senceDatas().size(), 1u);
  EXPECT_EQ(top(), root);
}

// A stored member is read, not changed: its controls keep their own colours (the legibility
// check reads the titles and the delay) and no touch reaches them.
TEST_F(SceneMember, AStoredMemberShowsItsActionAndSendsNothing) {
  struct Case {
    std::uint16_t deviceId;
    std::uint8_t state, delay;
    std::array<bool, 3> marks;
    const char* picture;
  } cases[] = {
      // A curtain stored with 2: "close" and "stop".
      {0x0202, 2, 15, {false, true, true}, "scene_member_stored_curtain"},
      {0x0102, 1, 30, {true, false, false}, "scene_member_stored_colour_light"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    auto device = addDevice(c.deviceId, std::uint16_t(0x4001 + c.deviceId), 1, "Stored");
    auto stored = std::make_shared<SenceData>();
    stored->setSenceDataByUID(device->uId(), c.deviceId, c.state, 0x80, 0x20, 0x40, 0, c.delay);
    scene->senceDatas().push_back(stored);
    auto* s = new AddDeviceToSceneViewController(scene, stored, 1);
    nav->pushViewController(s, false);
    settle();
    advance(600);  // the slider moves to the stored level
    EXPECT_EQ(s->saveButton(), nullptr);
    EXPECT_EQ(s->delaySecondsBtn()->title(), QString::number(c.delay));
    for (int tag = 0; tag < 3; ++tag) EXPECT_EQ(s->isMarked(tag), c.marks[tag]) << tag;
    std::vector<QWidget*> controls{s->onBtn(), s->offBtn(), s->delaySecondsBtn()};
    for (QWidget* w : std::initializer_list<QWidget*>{s->stopBtn(), s->levelSlider(), s->temperaturePicker(),
                                                      s->colorPicker()})
      if (w) controls.push_back(w);
    for (QWidget* w : controls) EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    screenshot(window.get(), c.picture);

    stage.mark();
    for (QWidget* w : controls) tap(w);
    lintel::platform::drainGlobalQueues();
    settle();
    EXPECT_TRUE(stage.allCommandsSinceMark().empty());
    EXPECT_FALSE(s->timeTableView()->isVisible());
    for (int tag = 0; tag < 3; ++tag) EXPECT_EQ(s->isMarked(tag), c.marks[tag]) << tag;
    nav->popViewControllerAnimated(false);
    settle();
  }
}

TEST_F(SceneMember, TheChosenStateStandsOutOnEveryStateButtonAndTheScreenNamesItsDevice) {
  // The chosen state is filled with the chosen curtain segment's blue under a bold white title;
  // the others show the dark ground inside a thin outline, under a light grey title.
  const QColor blue(0x1F, 0x6B, 0xB8), ground = QColor::fromRgbF(0.2109375f, 0.234375f, 0.30078125f);
  struct Case {
    const char* what;
    std::uint16_t deviceId;
    std::uint8_t state;
    bool stored;  // a stored member (else a device being added)
    std::array<bool, 3> chosen;
  } cases[] = {
      {"a light being added, on", 0x0101, 1, false, {true, false, false}},
      {"a light being added, off", 0x0101, 0, false, {false, true, false}},
      {"a stored socket, on", 0x0009, 1, true, {true, false, false}},
      {"a stored curtain, stopped", 0x0202, 2, true, {false, true, true}},
      {"a curtain being added, open", 0x0202, 0, false, {true, false, false}},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "Member " + std::to_string(++k);
    auto device = addDevice(c.deviceId, std::uint16_t(0x5000 + k), 1, name.c_str(), c.state);
    AddDeviceToSceneViewController* s = nullptr;
    if (c.stored) {
      auto stored = std::make_shared<SenceData>();
      stored->setSenceDataByUID(device->uId(), c.deviceId, c.state, 0, 0, 0, 0, 0);
      s = new AddDeviceToSceneViewController(scene, stored, 1);
      nav->pushViewController(s, false);
      settle();
    } else {
      s = add(device);
    }
    EXPECT_EQ(s->title(), QString::fromStdString(name));
    const QImage drawn = window->grab().toImage();
    Button* buttons[3] = {s->onBtn(), s->offBtn(), s->stopBtn()};
    for (int tag = 0; tag < 3; ++tag) {
      Button* b = buttons[tag];
      if (!b) continue;
      SCOPED_TRACE(tag);
      EXPECT_EQ(s->isMarked(tag), c.chosen[tag]);
      // Inside the button, beside its title.
      const QPoint inside = b->mapTo(window.get(), QPoint(6, b->height() / 2));
      EXPECT_EQ(QColor(drawn.pixel(inside)).name(), (c.chosen[tag] ? blue : ground).name());
      EXPECT_EQ(b->drawnTitleColor(), c.chosen[tag] ? QColor(Qt::white) : QColor(0xC9, 0xCE, 0xD6));
      EXPECT_EQ(b->titleFont().bold(), c.chosen[tag]);
    }
    if (k == 4) screenshot(window.get(), "scene_member_chosen_states");
    nav->popViewControllerAnimated(false);
    settle();
  }
}

TEST_F(SceneMember, TheSwitchBindsToAScenesOrADeviceAndTheMarkFollowsTheLastCommand) {
  auto sw = addDevice(0x0004, 0x3001, 1, "SceneSwitch");
  sw->setIEEE({1, 2, 3, 4, 5, 6, 7, 8});
  addDevice(0x0004, 0x3002, 1, "OtherSwitch");
  addDevice(0x000A, 0x3003, 1, "Lock");
  addDevice(0x0402, 0x3004, 1, "Door");
  auto lamp = addDevice(0x0101, 0x3005, 2, "Lamp");
  lamp->setIEEE({9, 10, 11, 12, 13, 14, 15, 16});

  auto* b = new BindSceneSwitchDeviceViewController(sw);
  nav->pushViewController(b, false);
  settle();
  EXPECT_EQ(b->title(), text("bindDeviceScene"));
  EXPECT_TRUE(b->scenes().empty());
  EXPECT_EQ(b->devices(), (std::vector<std::shared_ptr<DeviceInfo>>{lamp}));
  nav->popViewControllerAnimated(false);
  settle();

  auto s5 = std::make_shared<SenceInfo>();
  s5->setSenceID(5);
  s5->setSenceName(std::string("Evening"));
  hub->iOSSDK_GetASence(s5);  // the built-ins come first
  b = new BindSceneSwitchDeviceViewController(sw);
  nav->pushViewController(b, false);
  settle();
  ASSERT_EQ(b->scenes().size(), 1u);
  auto rowAt = [&](int section) {
    return qobject_cast<EquipListCell*>(b->tableview()->cellForRowAtIndexPath({section, 0}));
  };
  stage.mark();
  tap(rowAt(0)->clickButton());
  ASSERT_TRUE(waitForSent(0x8D, 1));
  EXPECT_EQ(sent(0x8D)[0], (Bytes{0x8D, 0x0E, 0x02, 0x01, 0x30, 0x01, 0x05, 0x00, 0x01, 0x00, 0x10, 0x04, 0x04, 0xF0,
                                  0xF0, 0x05}));
  lintel::platform::drainGlobalQueues();
  settle();
  EXPECT_EQ(toasts(), QStringList{text("bindSenSuccess")});
  EXPECT_EQ(b->selectedIndexPath(), (IndexPath{0, 0}));
  EXPECT_EQ(rowAt(0)->accessoryType(), TableViewCell::AccessoryCheckmark);
  screenshot(window.get(), "scene_switch_bindings");

  tap(rowAt(1)->clickButton());
  ASSERT_TRUE(waitForSent(0x89, 1));
  const Bytes bind = sent(0x89)[0];
  EXPECT_EQ(bind.size(), 31u);
  EXPECT_EQ(bind[1], 0x16);
  auto has = [&](const Bytes& part) { return std::search(bind.begin(), bind.end(), part.begin(), part.end()) != bind.end(); };
  EXPECT_TRUE(has({1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(has({9, 10, 11, 12, 13, 14, 15, 16}));
  lintel::platform::drainGlobalQueues();
  settle();
  EXPECT_EQ(b->selectedIndexPath(), (IndexPath{1, 0}));
  advance(3100);

  // The link down: the failure toast, and the mark moves all the same.
  JNI_iOS_SDK offline{JNI_iOS_SDK::Config{}};
  setAutomationLink(&offline);
  tap(rowAt(0)->clickButton());
  lintel::platform::drainGlobalQueues();
  settle();
  EXPECT_EQ(toasts(), QStringList{text("bindSenFailed")});
  EXPECT_EQ(b->selectedIndexPath(), (IndexPath{0, 0}));
  advance(3100);
  tap(rowAt(1)->clickButton());
  lintel::platform::drainGlobalQueues();
  settle();
  EXPECT_EQ(toasts(), QStringList{text("bindDevFailed")});
  EXPECT_EQ(b->selectedIndexPath(), (IndexPath{1, 0}));
}

// The binding screen's rows have neither switch nor check box: a scene's or a device's name
// takes the row up to 10 points before its end (or before the mark of the row chosen), and
// reads whole at its size, at 375 and maximised.
TEST_F(SceneMember, ABindingRowsNameTakesTheWholeRow) {
  auto sw = addDevice(0x0004, 0x3201, 1, "SceneSwitch");
  sw->setIEEE({1, 2, 3, 4, 5, 6, 7, 8});
  auto s5 = std::make_shared<SenceInfo>();
  s5->setSenceID(5);
  s5->setSenceName(lintel::testing::longName("Living room colour scene"));
  hub->iOSSDK_GetASence(s5);
  addDevice(0x0102, 0x3202, 1, "Living room colour light")->setIEEE({9, 10, 11, 12, 13, 14, 15, 16});
  auto* b = new BindSceneSwitchDeviceViewController(sw);
  nav->pushViewController(b, false);
  settle();
  for (QSize size : {QSize(375, 667), QSize(1280, 1024)}) {
    window->resize(size);
    settle();
    for (int section = 0; section < 2; ++section) {
      SCOPED_TRACE(testing::Message() << size.width() << " section " << section);
      auto* cell = qobject_cast<EquipListCell*>(b->tableview()->cellForRowAtIndexPath({section, 0}));
      ASSERT_NE(cell, nullptr);
      Label* name = cell->nameState();
      EXPECT_TRUE(cell->switchCtl()->isHidden());
      EXPECT_EQ(name->geometry().right() + 1, cell->contentView()->width() - 10);
      EXPECT_EQ(cell->type()->geometry().right() + 1, cell->contentView()->width() - 10);
      // The longest name the gateway takes fits the row from 375 on.
      EXPECT_EQ(name->drawnText(), name->text());
      EXPECT_EQ(name->fittedFont().pixelSize(), 16);
    }
    screenshot(window.get(), QString("scene_switch_bindings_%1").arg(size.width()));
  }
  if (!lintel::testing::longNamesPass()) {
    window->resize(375, 667);
    settle();
    auto* cell = qobject_cast<EquipListCell*>(b->tableview()->cellForRowAtIndexPath({1, 0}));
    EXPECT_EQ(cell->nameState()->drawnText(), "Living room colour light");
  }
}

// The rows drawn with the check mark, read from a picture of the table: the mark's blue in the
// accessory strip at the right end of each row shown.
std::vector<IndexPath> rowsDrawnMarked(TableView* table) {
  const QImage picture = table->grab().toImage();
  std::vector<IndexPath> marked;
  for (int s = 0; s < table->numberOfSections(); ++s)
    for (int r = 0; r < table->numberOfRowsInSection(s); ++r) {
      const QRect row = table->rectForRowAtIndexPath({s, r}).translated(0, -table->contentOffset().y());
      const QRect strip = QRect(table->viewport()->mapTo(table, row.topLeft()), row.size())
                              .adjusted(row.width() - 40, 0, 0, 0)
                              .intersected(picture.rect());
      int blue = 0;
      for (int y = strip.top(); y <= strip.bottom(); ++y)
        for (int x = strip.left(); x <= strip.right(); ++x) {
          const QColor c = picture.pixelColor(x, y);
          if (c.blue() > 200 && c.red() < 90 && c.green() > 80 && c.green() < 170) ++blue;
        }
      if (blue > 4) marked.push_back({s, r});
    }
  return marked;
}

// A tap chooses a row without moving the list, and only the row chosen last is drawn marked,
// also after a scene and then a device, with the list at its top.
TEST_F(SceneMember, ATapMarksOneRowAndDoesNotMoveTheList) {
  auto sw = addDevice(0x0004, 0x3101, 1, "SceneSwitch");
  sw->setIEEE({1, 2, 3, 4, 5, 6, 7, 8});
  int id = 5;
  for (const char* name : {"Movie night", "Reading"}) {
    auto scene = std::make_shared<SenceInfo>();
    scene->setSenceID(std::uint8_t(id++));
    scene->setSenceName(std::string(name));
    hub->iOSSDK_GetASence(scene);
  }
  std::uint16_t shortAdr = 0x3110;
  for (const char* name : {"Desk lamp", "Hall lamp", "Porch lamp", "Kitchen lamp", "Bed lamp", "Sofa lamp", "Attic lamp",
                           "Garden lamp"})
    addDevice(0x0101, shortAdr++, 1, name)->setIEEE({9, 10, 11, 12, 13, 14, 15, std::uint8_t(shortAdr)});
  auto* b = new BindSceneSwitchDeviceViewController(sw);
  nav->pushViewController(b, false);
  settle();
  TableView* table = b->tableview();
  ASSERT_EQ(table->numberOfRowsInSection(0), 2);
  ASSERT_EQ(table->numberOfRowsInSection(1), 8);
  ASSERT_GT(table->contentSize().height(), table->viewport()->height());  // the list can scroll
  ASSERT_EQ(table->contentOffset().y(), 0);
  EXPECT_TRUE(rowsDrawnMarked(table).empty());

  struct Step {
    IndexPath row;
    std::uint8_t command;  // what the tap sends
  };
  const Step steps[] = {{{0, 0}, 0x8D}, {{1, 0}, 0x89}, {{0, 1}, 0x8D}, {{0, 1}, 0x8D}};
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "row " << step.row.section << "/" << step.row.row);
    auto* cell = qobject_cast<EquipListCell*>(table->cellForRowAtIndexPath(step.row));
    ASSERT_NE(cell, nullptr);
    stage.mark();
    tap(cell->clickButton());
    ASSERT_TRUE(waitForSent(step.command, 1));
    lintel::platform::drainGlobalQueues();
    settle();
    EXPECT_EQ(b->selectedIndexPath(), step.row);
    EXPECT_EQ(table->contentOffset().y(), 0);
    EXPECT_EQ(rowsDrawnMarked(table), std::vector<IndexPath>{step.row});
    // One cell per row shown: none left over from before the reload.
    int shown = 0;
    for (auto* c : table->findChildren<TableViewCell*>())
      if (c->isVisible()) ++shown;
    EXPECT_EQ(shown, int(table->visibleCells().size()));
    advance(3100);  // the toast goes
  }
  screenshot(window.get(), "scene_switch_binding_one_mark");
}

// A pick on a scene member's colour picture that is not saved previews on its lamp, and the
// lamp keeps that colour (nothing is undone on leaving). The lamp's own colour screen, open
// under the member's screen, moves its marker to the colour the gateway reports for the lamp;
// another lamp's screen shows that lamp's own colour, never the pick.
TEST_F(SceneMember, EachLampsColourScreenShowsItsOwnLampsColourAfterAnUnsavedPick) {
  auto a = addDevice(0x0102, 0x3101, 1, "Lamp A", 1);
  auto b = addDevice(0x0102, 0x3102, 1, "Lamp B", 1);
  a->setHuesat(0x2AFF);  // yellow
  a->setColorTemprtature(2700);
  b->setHuesat(0xAAFF);  // blue
  auto markerHue = [](SingleDeviceColorPicker* screen) {
    LYImageColorPicker* chart = screen->colorPicker();
    return chart && chart->selectedColor() ? chart->selectedColor()->hsvHueF() : -1.0f;
  };
  auto* own = new SingleDeviceColorPicker;
  own->setCurrentDeviceInfo(a);
  nav->pushViewController(own, false);
  settle();
  EXPECT_NEAR(markerHue(own), 1.0 / 6, 0.02);

  auto* s = add(a);
  LYImageColorPicker* picture = s->colorPicker();
  ASSERT_NE(picture, nullptr);
  const std::optional<QPointF> green = picture->pointOfHueSat(1.0 / 3, 1.0);
  ASSERT_TRUE(green);
  stage.mark();
  pressAndRelease(picture, green->toPoint());
  ASSERT_TRUE(waitForSent(0x84, 1));
  const Bytes preview = sent(0x84)[0];
  // The lamp takes the preview and reports it.
  hub->iOSSDK_GetDeviceHue(preview[14], a->uId());
  hub->iOSSDK_GetDeviceSat(preview[15], a->uId());
  // A pick on the warm-to-cold bar too: three quarters across, 6183 K.
  LYImageColorPicker* bar = s->temperaturePicker();
  ASSERT_NE(bar, nullptr);
  pressAndRelease(bar, QPoint(bar->width() * 3 / 4, bar->height() / 2));
  ASSERT_TRUE(waitForSent(0xA8, 1));
  hub->iOSSDK_GetDeviceColorTemperature(6183, a->uId());
  settle();
  nav->popViewControllerAnimated(false);  // back without saving
  settle();
  ASSERT_EQ(top(), own);
  EXPECT_EQ(a->huesat(), std::uint16_t(preview[14] << 8 | preview[15]));
  EXPECT_NEAR(markerHue(own), 1.0 / 3, 0.02);
  const auto shown = lintel::device::hueSatBytes(RGBTransHSV::colorToHsv(colorComponents(own->colorPicker()->selectedColor())));
  EXPECT_NEAR(shown.hue, preview[14], 3);
  EXPECT_NEAR(shown.saturation, preview[15], 3);
  EXPECT_NEAR(own->temperaturePicker()->persentOfTouchPointInView(), 0.75, 0.02);
  // Tinted as the lamp was last set: the warm-to-cold bar's colour.
  ASSERT_TRUE(own->temperaturePicker()->selectedColor());
  EXPECT_EQ(own->levelSlider()->keyColor(), *own->temperaturePicker()->selectedColor());
  screenshot(window.get(), "lamp_colour_after_unsaved_member_pick");
  nav->popViewControllerAnimated(false);
  settle();

  auto* other = new SingleDeviceColorPicker;
  other->setCurrentDeviceInfo(b);
  nav->pushViewController(other, false);
  settle();
  EXPECT_NEAR(markerHue(other), 2.0 / 3, 0.02);
  EXPECT_EQ(b->huesat(), 0xAAFF);
}
