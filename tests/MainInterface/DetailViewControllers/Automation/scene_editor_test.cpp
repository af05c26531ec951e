// The scene editor against the fake gateway: creating a scene by its name, the name checks,
// the rename, the rows it opens and the swipe that deletes a member.
#include <QTest>

#include "MainInterface/DetailViewControllers/Automation/AddDeviceToSceneViewController.h"
#include "MainInterface/DetailViewControllers/Automation/SceneEditViewController.h"
#include "MainInterface/DetailViewControllers/Device/EquipListCell.h"
#include "MainInterface/DetailViewControllers/IR/EditSceneIRDeviceBtnViewController.h"
#include "app/ZqDefaultViewController.h"
#include "automation_fixture.h"

using namespace lintel::platform;
using namespace automation_test;
using hubtest::sceneRecord;

namespace {

class SceneEditor : public AutomationTest {
 protected:
  void SetUp() override {
    AutomationTest::SetUp();
    hub->setTheCurrentLoginMode(1);
    root = new ZqDefaultViewController;
    show(root);
  }
  SceneEditViewController* open(std::shared_ptr<SenceInfo> scene) {
    auto* e = new SceneEditViewController(scene, !scene);
    nav->pushViewController(e, false);
    settle();
    return e;
  }
  // The built-in entries and a scene of the gateway, as the hub files them.
  std::shared_ptr<SenceInfo> evening() {
    auto s = std::make_shared<SenceInfo>();
    s->setSenceID(5);
    s->setSenceName(std::string("Evening"));
    hub->iOSSDK_GetASence(s);
    return hub->allTheSencesArray().back();
  }
  // A member of a scene: the device of `uid` and `deviceId` (for a transponder, its infrared
  // step `irid`).
  static std::shared_ptr<SenceData> member(std::uint32_t uid, std::uint16_t deviceId, std::uint16_t irid = 0) {
    auto m = std::make_shared<SenceData>();
    m->setSenceDataByUID(uid, deviceId, 1, 0, 0, 0, irid, 0);
    return m;
  }
  // The editor open on Evening with `device` its one member.
  SceneEditViewController* openWithOneMember(const std::shared_ptr<DeviceInfo>& device, std::uint16_t irid = 0) {
    auto scene = evening();
    scene->senceDatas() = {member(device->uId(), device->deviceId(), irid)};
    return open(scene);
  }
  EquipListCell* row(SceneEditViewController* e, int section, int r) {
    e->theTableView()->scrollToRowAtIndexPath({section, r}, ScrollPosition::Middle, false);
    settle();
    return qobject_cast<EquipListCell*>(e->theTableView()->cellForRowAtIndexPath({section, r}));
  }
  void rename(SceneEditViewController* e, const QString& name) {
    e->textField()->clear();
    e->textField()->setFocus();
    typeText(e->textField(), name);
    tap(e->changeNameBtn());
    settle();
  }
  // Goes past the toasts on the window.
  void clearToasts() {
    lintel::platform::drainGlobalQueues();
    settle();
    advance(3100);
  }

  ZqDefaultViewController* root = nullptr;
};

}  // namespace

TEST_F(SceneEditor, CreatingSendsTheNameAndTakesTheSceneTheGatewayReports) {
  addDevice(0x0009, 0x1001, 1, "Socket");
  auto* e = open(nullptr);
  EXPECT_EQ(e->title(), text("createScene"));
  EXPECT_EQ(e->selectAndAllCountLabel()->text(), "0/1");
  screenshot(window.get(), "scene_editor_creating");
  tap(row(e, 1, 0)->clickButton());  // rows do not open before the scene exists
  settle();
  EXPECT_EQ(toasts(), QStringList{text("createSceneFirst")});
  EXPECT_EQ(top(), e);
  clearToasts();

  stage.mark();
  rename(e, "Evening");
  ASSERT_TRUE(waitForSent(0x91, 1));
  EXPECT_EQ(sent(0x91)[0], (Bytes{0x91, 0x1C, 0x02, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0,
                                  0x07, 0x45, 0x76, 0x65, 0x6E, 0x69, 0x6E, 0x67, 0x00, 0x00}));
  lintel::platform::drainGlobalQueues();
  settle();
  answer(sceneRecord(5, "Evening"), [&] { return hub->allTheSencesArray().size() == 3; });
  advance(1500);
  ASSERT_NE(e->sceneInformation(), nullptr);
  EXPECT_EQ(e->sceneInformation(), hub->allTheSencesArray().back());
  EXPECT_EQ(e->title(), text("sceneInfo") + ":Evening");
  EXPECT_EQ(e->changeNameBtn()->title(), text("changeSceneName"));
  EXPECT_TRUE(toasts().contains(text("addSucces")));
}

TEST_F(SceneEditor, ASceneTheGatewayDoesNotReportInTimeFailsAndItsNameIsTakenLater) {
  auto* e = open(nullptr);
  rename(e, "Evening");
  lintel::platform::drainGlobalQueues();
  settle();
  advance(1500);
  EXPECT_TRUE(toasts().contains(text("addFailed")));
  EXPECT_EQ(e->sceneInformation(), nullptr);  // still creating
  clearToasts();
  answer(sceneRecord(6, "Evening"), [&] { return hub->allTheSencesArray().size() == 3; });
  tap(e->changeNameBtn());
  settle();
  EXPECT_EQ(toasts(), QStringList{text("hasSameNameScene")});
}

TEST_F(SceneEditor, NameChecksComeInOrderAndARenameChangesTheHubsEntry) {
  auto scene = evening();
  auto* e = open(scene);
  EXPECT_EQ(e->textField()->text(), "Evening");
  struct Case {
    QString name;
    QString refusal;
  };
  const std::vector<Case> cases = {
      {"Evening", text("cantBeSameFormerly")},
      {text("sceneallon"), text("hasSameNameScene")},
      {"", text("inputSceneName")},
      {QString(19, 'n'), text("sceneNameLen").replace("%d", "18")},
      {QString::fromUtf8("晚上好的时光啊"), text("sceneNameLen").replace("%d", "18")},  // 21 bytes
  };
  stage.mark();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    rename(e, c.name);
    EXPECT_EQ(toasts(), QStringList{c.refusal});
    clearToasts();
  }
  flush();
  EXPECT_TRUE(sent(0x8C).empty());

  rename(e, QString(18, 'n'));  // 18 bytes pass
  ASSERT_TRUE(waitForSent(0x8C, 1));
  lintel::platform::drainGlobalQueues();
  settle();
  clearToasts();
  rename(e, "Night");
  ASSERT_TRUE(waitForSent(0x8C, 2));
  EXPECT_EQ(sent(0x8C)[1], (Bytes{0x8C, 0x08, 0x05, 0x00, 0x05, 0x4E, 0x69, 0x67, 0x68, 0x74}));
  lintel::platform::drainGlobalQueues();
  settle();
  EXPECT_EQ(*scene->senceName(), "Night");
  EXPECT_EQ(e->title(), text("sceneInfo") + ":Night");
  EXPECT_TRUE(toasts().contains(text("changeNameSuccess")));
  clearToasts();

  JNI_iOS_SDK offline{JNI_iOS_SDK::Config{}};
  setAutomationLink(&offline);
  rename(e, "Late");
  lintel::platform::drainGlobalQueues();
  settle();
  EXPECT_EQ(toasts(), QStringList{text("changeNameFailed")});
  EXPECT_EQ(*scene->senceName(), "Night");
}

TEST_F(SceneEditor, RowsOpenTheMemberActionOrTheInfraredStepsAndASwipeDeletesAMember) {
  auto light = addDevice(0x0110, 0x2001, 0x0B, "Light");
  auto ir = addDevice(0x0161, 0x2002, 1, "Transponder");
  auto sw = addDevice(0x0004, 0x2003, 1, "SceneSwitch");
  auto plug = addDevice(0x0009, 0x2004, 1, "Plug");
  auto sensing = addDevice(0x0009, 0x2005, 1, "Sensing");
  sensing->setHasSensor(1);
  auto scene = evening();
  scene->senceDatas() = {member(light->uId(), 0x0110), member(ir->uId(), 0x0161, 3), member(ir->uId(), 0x0161, 4),
                         member(0x00FF9999, 0x0101)};  // the last one's device has left
  auto* e = open(scene);
  EXPECT_EQ(e->sceneDatasDeviceArray(), (std::vector<std::shared_ptr<DeviceInfo>>{light, ir}));
  EXPECT_EQ(e->canBeAddedDeviceArray(), (std::vector<std::shared_ptr<DeviceInfo>>{sw, plug}));
  EXPECT_EQ(e->selectAndAllCountLabel()->text(), "2/4");
  screenshot(window.get(), "scene_editor_editing");

  // The transponder opens its infrared steps from section 0, and cannot be swiped away.
  EXPECT_FALSE(e->tableViewCanEditRowAtIndexPath(e->theTableView(), {0, 1}));
  tap(row(e, 0, 1)->clickButton());
  settle();
  auto* irScreen = dynamic_cast<EditSceneIRDeviceBtnViewController*>(top());
  ASSERT_NE(irScreen, nullptr);
  EXPECT_EQ(irScreen->deviceInfo(), ir);
  nav->popViewControllerAnimated(false);
  settle();
  // The scene switch opens nothing; a device to add opens the action in add mode; a member
  // its stored action.
  tap(row(e, 1, 0)->clickButton());
  settle();
  EXPECT_EQ(top(), e);
  tap(row(e, 1, 1)->clickButton());
  settle();
  auto* action = dynamic_cast<AddDeviceToSceneViewController*>(top());
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->theCurrentType(), 2);
  nav->popViewControllerAnimated(false);
  settle();
  tap(row(e, 0, 0)->clickButton());
  settle();
  action = dynamic_cast<AddDeviceToSceneViewController*>(top());
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->theCurrentType(), 1);
  nav->popViewControllerAnimated(false);
  settle();

  // The link down: the delete fails and nothing moves.
  JNI_iOS_SDK offline{JNI_iOS_SDK::Config{}};
  setAutomationLink(&offline);
  EquipListCell* lightRow = row(e, 0, 0);
  lintel::testing::swipe(lightRow, QPoint(250, 30), QPoint(60, 30));
  advance(200);  // the delete button slides in
  ASSERT_TRUE(e->theTableView()->indexPathShowingDeleteButton().has_value());
  tap(lightRow->findChild<QWidget*>("deleteButton"));
  lintel::platform::drainGlobalQueues();
  settle();
  EXPECT_EQ(toasts(), QStringList{text("deleteFailed")});
  EXPECT_EQ(e->sceneDatasDeviceArray().size(), 2u);
  EXPECT_EQ(scene->senceDatas().size(), 4u);
  clearToasts();
  setAutomationLink(nullptr);

  stage.mark();
  lightRow = row(e, 0, 0);
  lintel::testing::swipe(lightRow, QPoint(250, 30), QPoint(60, 30));
  advance(200);  // the delete button slides in
  tap(lightRow->findChild<QWidget*>("deleteButton"));
  ASSERT_TRUE(waitForSent(0x8B, 1));
  EXPECT_EQ(sent(0x8B)[0], (Bytes{0x8B, 0x14, 0x02, 0x01, 0x20, 0, 0, 0, 0, 0, 0, 0x0B, 0, 0, 0x07, 0x45, 0x76, 0x65,
                                  0x6E, 0x69, 0x6E, 0x67}));
  lintel::platform::drainGlobalQueues();
  settle();
  EXPECT_EQ(toasts(), QStringList{text("deleteSuccess")});
  EXPECT_EQ(e->sceneDatasDeviceArray(), (std::vector<std::shared_ptr<DeviceInfo>>{ir}));
  EXPECT_EQ(e->canBeAddedDeviceArray().back(), light);
  EXPECT_EQ(e->selectAndAllCountLabel()->text(), "1/4");
  EXPECT_EQ(scene->senceDatas().size(), 3u);
}

// In manager mode at 320 the device rows have no check box: a name runs up to the switch (up
// to the row's end where a transponder has none) and reads whole, and the type line keeps its
// size. The demo household's longest name does not fit there even at 13 points: the row hands
// its label the whole name with its state, so that the kit shortens it (only in its middle,
// the state whole) where the checks of the pictures see how and beside what room (the row
// cut it itself and the label showed the checks an already shortened text).
TEST_F(SceneEditor, ADeviceRowsNameTakesTheRoomTheHiddenCheckBoxLeaves) {
  const std::string language = currentLanguage();
  setLanguage("en");
  window->resize(320, 568);
  auto curtain = addDevice(0x0202, 0x2101, 1, "Balcony curtain");
  auto ir = addDevice(0x0161, 0x2102, 1, "Balcony remote");
  auto plug = addDevice(0x0009, 0x2103, 1, "Balcony plug");
  auto colour = addDevice(0x0102, 0x2104, 1, "Living room colour light");
  auto* e = openWithOneMember(ir, 3);
  const QString online = "-" + QString::fromStdString(localizedString("onLine"));
  struct Case {
    int section, row;
    std::shared_ptr<DeviceInfo> device;
    bool whole;  // outside the long-names pass
  };
  for (const Case& c : {Case{0, 0, ir, true}, Case{1, 0, curtain, true}, Case{1, 1, plug, true}, Case{1, 2, colour, false}}) {
    EquipListCell* cell = row(e, c.section, c.row);
    ASSERT_NE(cell, nullptr);
    SCOPED_TRACE(cell->nameState()->text().toStdString());
    EXPECT_EQ(cell->currentDeviceInfo(), c.device);
    EXPECT_FALSE(cell->selectBtn()->isVisible());
    const bool switchShows = c.device != ir;
    const int right = switchShows ? cell->switchCtl()->x() - 8 : cell->contentView()->width() - 10;
    EXPECT_EQ(cell->nameState()->geometry().right() + 1, right);
    EXPECT_EQ(cell->type()->geometry().right() + 1, right);
    EXPECT_EQ(cell->type()->drawnText(), cell->type()->text());
    EXPECT_EQ(cell->type()->fittedFont().pixelSize(), 13);
    // The label holds the whole name and its state; what it draws keeps both ends and the state.
    const QString name = QString::fromStdString(c.device->deviceName().value_or(""));
    EXPECT_EQ(cell->nameState()->text(), name + online);
    const QString drawn = cell->nameState()->drawnText();
    EXPECT_TRUE(drawn.startsWith(name.left(3)) && drawn.endsWith(name.right(2) + online)) << drawn.toStdString();
    EXPECT_GE(cell->nameState()->fittedFont().pixelSize(), 13);
    if (c.whole && !lintel::testing::longNamesPass()) {
      EXPECT_EQ(drawn, cell->nameState()->text());  // at 16 points or down to 13
    }
  }
  screenshot(window.get(), "scene_editor_rows_320");
  setLanguage(language);
}

// A member's row is swiped from wherever the finger lands: its blank part (the row's
// covering button), its picture, its text or its switch. Delete is offered every time, and
// the drag neither opens the member action nor flips the switch.
TEST_F(SceneEditor, AMembersRowIsSwipedFromAnyPointAndTheDragIsNoTap) {
  auto light = addDevice(0x0110, 0x2001, 0x0B, "Light");
  auto* e = openWithOneMember(light);
  EquipListCell* r = row(e, 0, 0);
  ASSERT_NE(r, nullptr);
  const int y = r->height() / 2;
  const bool switchWas = r->switchCtl()->isOn();
  const QPoint onSwitch = r->switchCtl()->mapTo(r, r->switchCtl()->rect().center());
  const std::vector<QPoint> starts{{r->width() - 8, y}, {onSwitch.x(), y}, {230, y}, {120, y}, {30, y}};
  for (QPoint from : starts) {
    SCOPED_TRACE(from.x());
    lintel::testing::swipe(r, from, from - QPoint(std::min(150, from.x() + 20), 0));
    advance(200);
    ASSERT_TRUE(e->theTableView()->indexPathShowingDeleteButton().has_value());
    EXPECT_EQ(*e->theTableView()->indexPathShowingDeleteButton(), (IndexPath{0, 0}));
    EXPECT_EQ(top(), e);
    EXPECT_EQ(r->switchCtl()->isOn(), switchWas);
    e->theTableView()->hideDeleteButton();
    advance(200);
  }
  settle();
  EXPECT_EQ(top(), e);
  // A tap on the blank part still opens the member action.
  tap(r->clickButton(), QPoint(230, y));
  settle();
  EXPECT_NE(dynamic_cast<AddDeviceToSceneViewController*>(top()), nullptr);
}

// A transponder that is not yet a member lies among the devices to add; its row opens the
// infrared steps of the scene too, never the member action.
TEST_F(SceneEditor, ATransponderToAddOpensTheInfraredSteps) {
  auto ir = addDevice(0x0161, 0x2102, 1, "Transponder");
  auto scene = evening();
  auto* e = open(scene);
  ASSERT_EQ(e->canBeAddedDeviceArray(), (std::vector<std::shared_ptr<DeviceInfo>>{ir}));
  tap(row(e, 1, 0)->clickButton());
  settle();
  auto* irScreen = dynamic_cast<EditSceneIRDeviceBtnViewController*>(top());
  ASSERT_NE(irScreen, nullptr);
  EXPECT_EQ(irScreen->deviceInfo(), ir);
  EXPECT_TRUE(scene->senceDatas().empty());
}
