// The group editor against the fake gateway: what it offers, the name and selection checks,
// and the membership commands of a creation and an edit.
#include <QTest>

#include "MainInterface/DetailViewControllers/Automation/GroupEditViewController.h"
#include "MainInterface/DetailViewControllers/Device/EquipListCell.h"
#include "app/ZqDefaultViewController.h"
#include "automation_fixture.h"
#include "support/name_room.h"

using namespace lintel::platform;
using namespace automation_test;

namespace {

// The byte a membership command starts with: the frame expected for a creation below opens with
// 0x8F. The tests pass these values to sent() and waitForSent() to pick out adds and removals.
constexpr std::uint8_t kAdd = 0x8F;
constexpr std::uint8_t kRemove = 0x97;

// Puts a plain root screen at the bottom of the navigation stack and pushes editors over it
// without animation. A test then drives the editor through its own controls: row() finds a cell,
// toggle() taps its check box, save() taps the save button. An accepted save shows as top() being
// root again once the clock has been advanced, a refused one as the editor still on top with a
// toast.
class GroupEditor : public AutomationTest {
 protected:
  void SetUp() override {
    AutomationTest::SetUp();
    root = new ZqDefaultViewController;
    show(root);
  }
  // A null group means a creation, any other an edit of that group. Both settings are made before
  // the push, so they are in place when the editor first appears.
  GroupEditViewController* open(std::shared_ptr<GroupInfo> group) {
    auto* e = new GroupEditViewController;
    e->setGroupInformation(group);
    e->setIsCreateNewGroup(!group);
    nav->pushViewController(e, false);
    settle();
    return e;
  }
  // Scrolls first, because a table may have no cell for a row that is out of view. The result is
  // null if there is still no cell or it is of another class, so callers check it.
  EquipListCell* row(GroupEditViewController* e, int section, int r) {
    e->theTableView()->scrollToRowAtIndexPath({section, r}, ScrollPosition::Middle, false);
    settle();
    return qobject_cast<EquipListCell*>(e->theTableView()->cellForRowAtIndexPath({section, r}));
  }
  void toggle(GroupEditViewController* e, int r) {
    EquipListCell* cell = row(e, 0, r);
    // A fatal assertion in a helper leaves only the helper: the test that called toggle() is
    // marked failed but runs on.
    ASSERT_NE(cell, nullptr);
    tap(cell->selectBtn());
    settle();
  }
  void save(GroupEditViewController* e) {
    tap(e->saveButton());
    settle();
  }
  // The last n bytes of a frame, where the group's name sits. A frame shorter than n gives an
  // empty string, so the comparison fails instead of reading before the frame's start.
  static std::string tail(const Bytes& frame, std::size_t n) {
    return n <= frame.size() ? std::string(frame.end() - static_cast<long>(n), frame.end()) : std::string();
  }

  ZqDefaultViewController* root = nullptr;
};

}  // namespace

TEST_F(GroupEditor, OnlyFreeSwitchableDevicesAreOfferedAndOtherGroupsShowReadOnly) {
  hub->setTheCurrentLoginMode(1);
  auto lamp = addDevice(0x0101, 0x3001, 1, "Lamp");
  addDevice(0x0202, 0x3002, 1, "Curtain");
  addDevice(0x0004, 0x3003, 1, "SceneSwitch");
  auto sensing = addDevice(0x0009, 0x3004, 1, "SensingSocket");
  // The sensor is what rules this one out: other tests here are offered 0x0009 devices that have
  // none.
  sensing->setHasSensor(1);
  auto taken = addDevice(0x0101, 0x3005, 1, "Taken");
  auto lock = addDevice(0x000A, 0x3006, 1, "Lock");  // offered, as the gateway allows
  auto own = addDevice(0x0220, 0x3007, 1, "Own");
  auto bedroom = addGroup(5, "Bedroom");
  bedroom->deviceArray().push_back(taken);
  auto study = addGroup(6, "Study");
  study->deviceArray().push_back(own);

  auto* creating = open(nullptr);
  // Compares pointers and order. Curtain, SceneSwitch and SensingSocket are left out by kind,
  // Taken and Own because Bedroom and Study already hold them.
  EXPECT_EQ(creating->canEditArray(), (std::vector<std::shared_ptr<DeviceInfo>>{lamp, lock}));
  // Section 0 holds the offered devices, then comes one section for each of the two groups.
  EXPECT_EQ(creating->theTableView()->numberOfSections(), 3);
  EXPECT_EQ(creating->groupOfSection(1), bedroom);
  EXPECT_EQ(creating->groupOfSection(2), study);
  EXPECT_EQ(creating->selectAndAllCountLabel()->text(), "0/2");
  EquipListCell* readOnly = row(creating, 1, 0);
  ASSERT_NE(readOnly, nullptr);
  EXPECT_EQ(readOnly->currentDeviceInfo(), taken);
  EXPECT_FALSE(readOnly->selectBtn()->isVisible());
  screenshot(window.get(), "group_editor_creating");
  nav->popViewControllerAnimated(false);
  settle();

  // Editing Study: its member is offered and selected; Study has no section of its own.
  auto* editing = open(study);
  // The title may be set on the navigation item or on the controller; the item's wins when it has
  // one.
  EXPECT_EQ(editing->navigationItem()->title().isEmpty() ? editing->title() : editing->navigationItem()->title(),
            text("areaDetail") + ":Study");
  EXPECT_TRUE(editing->textField()->isReadOnly());
  // Own comes back because the group that holds it is the one being edited. It is third in the
  // list, hence the selected path {0, 2} and the count 1/3.
  EXPECT_EQ(editing->canEditArray(), (std::vector<std::shared_ptr<DeviceInfo>>{lamp, lock, own}));
  EXPECT_EQ(editing->currentSelectedIndexPaths(), (std::vector<IndexPath>{{0, 2}}));
  EXPECT_EQ(editing->theTableView()->numberOfSections(), 2);
  EXPECT_EQ(editing->groupOfSection(1), bedroom);
  EXPECT_EQ(editing->selectAndAllCountLabel()->text(), "1/3");
}

// A new area's editor at 375 points with two devices named as long as a name may be, differing
// only at their end: in either language each row's "name-state" keeps both ends of the name
// and its state's words whole, and ends within one gap and one more of the name's characters
// of the check box beside it.
TEST_F(GroupEditor, ALongDeviceNameTakesItsRowsRoomToTheLetter) {
  // Puts the language back from its destructor, so a fatal assertion that leaves the test early
  // can't pass the last language on to later tests.
  struct Restore {
    std::string language = lintel::platform::currentLanguage();
    ~Restore() { lintel::platform::setLanguage(language); }
  } restore;
  hub->setTheCurrentLoginMode(1);
  addDevice(0x0101, 0x3001, 1, "WWWWWWWWWWWWWWWWW1");
  addDevice(0x0101, 0x3002, 1, "WWWWWWWWWWWWWWWWW2");
  window->resize(375, 667);
  for (const char* language : {"en", "zh-Hans"}) {
    SCOPED_TRACE(language);
    // Set before the editor is made, so that its rows are built with this language's words.
    lintel::platform::setLanguage(language);
    auto* creating = open(nullptr);
    QStringList drawn;
    for (int r = 0; r < 2; ++r) {
      EquipListCell* cell = row(creating, 0, r);
      ASSERT_NE(cell, nullptr);
      ASSERT_TRUE(cell->selectBtn()->isVisible());
      EXPECT_TRUE(lintel::testing::nameEndsByItsNeighbour(cell->nameState(), cell->selectBtn()));
      drawn << cell->nameState()->drawnText();
    }
    // The names differ in their last character alone, so equal drawn texts would mean that the end
    // was cut off.
    EXPECT_NE(drawn[0], drawn[1]);
    screenshot(window.get(), QStringLiteral("group_editor_long_names_%1").arg(QString::fromLatin1(language)));
    nav->popViewControllerAnimated(false);
    settle();
  }
}

// Editing an area, at each window size and in both languages: its name shows in its field
// from its start, read-only, legible (the field's own text, no placeholder), and typing there
// changes nothing.
TEST_F(GroupEditor, AnEditedAreasNameReadsInItsFieldAtEverySize) {
  struct Restore {
    std::string language = lintel::platform::currentLanguage();
    ~Restore() { lintel::platform::setLanguage(language); }
  } restore;
  hub->setTheCurrentLoginMode(1);
  addDevice(0x0101, 0x3001, 1, "Lamp");
  auto living = addGroup(4, "Living room");
  for (const char* language : {"en", "zh-Hans"}) {
    lintel::platform::setLanguage(language);
    for (const QSize size : {QSize(320, 568), QSize(375, 667), QSize(568, 280), QSize(375, 900), QSize(1280, 400)}) {
      SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
      window->resize(size);
      settle();
      auto* e = open(living);
      QLineEdit* field = e->textField();
      ASSERT_TRUE(field->isVisible());
      EXPECT_EQ(field->text(), "Living room");
      // A line edit scrolls to keep its cursor in view, so position 0 is what shows a long name
      // from its start.
      EXPECT_EQ(field->cursorPosition(), 0);
      EXPECT_TRUE(field->isReadOnly());
      EXPECT_TRUE(lintel::testing::legible(window.get(), QStringLiteral("group_editor_editing_%1_%2x%3")
                                                             .arg(QString::fromLatin1(language))
                                                             .arg(size.width())
                                                             .arg(size.height())));
      tap(field);
      QTest::keyClicks(field, "x");
      settle();
      EXPECT_EQ(field->text(), "Living room");
      nav->popViewControllerAnimated(false);
      settle();
    }
  }
}

TEST_F(GroupEditor, NameAndSelectionChecksComeInOrder) {
  hub->setTheCurrentLoginMode(1);
  addDevice(0x0009, 0x4001, 1, "Socket");
  addGroup(9, "Kitchen");
  struct Case {
    QString name;
    bool selectOne;
    QString refusal;  // empty: the save goes ahead
  };
  const QString tooLong = text("areaNameLen").replace("%d", "18");
  // The limit counts UTF-8 bytes, not characters: six Chinese characters make 6 x 3 = 18 and pass,
  // one more "a" makes 19 and is refused. The first row breaks both rules and expects the name's
  // refusal, so the name is checked before the selection.
  const std::vector<Case> cases = {
      {"", false, text("areaNameCantBeNull")},
      {"", true, text("areaNameCantBeNull")},
      {QString(18, 'a'), true, ""},
      {QString::fromUtf8("客厅卧室厨房"), true, ""},  // six three-byte characters: 18 bytes
      {QString(19, 'a'), true, tooLong},
      {QString::fromUtf8("客厅卧室厨房a"), true, tooLong},
      {"Kitchen", true, text("hasSameNameArea")},
      {"kitchen", true, ""},  // letter case counts
      {"Den", false, text("pleaseSelectOne")},
  };
  JNI_iOS_SDK offline{JNI_iOS_SDK::Config{}};
  setAutomationLink(&offline);  // the passing saves send nothing anywhere
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    auto* e = open(nullptr);
    e->textField()->setFocus();
    typeText(e->textField(), c.name);
    // The field takes an overlong name whole; the length is judged only on saving.
    EXPECT_EQ(e->textField()->text(), c.name);
    if (c.selectOne) toggle(e, 0);
    save(e);
    if (c.refusal.isEmpty()) {
      EXPECT_TRUE(LYHudView::defaultHudView()->isShowing());
      advance(2000);
      EXPECT_EQ(top(), root);
    } else {
      // Exactly one toast: a refused save stops at the first check that fails.
      EXPECT_EQ(toasts(), QStringList{c.refusal});
      EXPECT_EQ(top(), e);
      nav->popViewControllerAnimated(false);
    }
    advance(3100);  // the toasts go
    // A save that passed has a job failing on the offline link, which can raise a toast of its
    // own. Draining brings that toast out and the second wait clears it, so the next case counts
    // only its own.
    lintel::platform::drainGlobalQueues();
    settle();
    advance(3100);
  }
}

TEST_F(GroupEditor, CreatingSendsOneAddPerDeviceUnderTheNewNameAndClosesAfterTwoSeconds) {
  hub->setTheCurrentLoginMode(1);
  addDevice(0x0009, 0x1234, 1, "Socket");
  auto* e = open(nullptr);
  e->textField()->setFocus();
  typeText(e->textField(), "Kitchen");
  toggle(e, 0);
  EXPECT_EQ(e->selectAndAllCountLabel()->text(), "1/1");
  stage.mark();
  save(e);
  ASSERT_TRUE(waitForSent(kAdd, 1));
  // 0x14 is the 20 bytes that follow it. The short address 0x1234 goes low byte first (34 12),
  // 0x01 at index 11 is the number given to addDevice after the address, and 0x07 is the length of
  // "Kitchen", whose bytes end the frame.
  EXPECT_EQ(sent(kAdd)[0], (Bytes{0x8F, 0x14, 0x02, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0x07, 0x4B, 0x69, 0x74,
                                  0x63, 0x68, 0x65, 0x6E}));
  // One millisecond short of two seconds, then the last one: this pins the closing time from both
  // sides.
  advance(1999);
  EXPECT_EQ(top(), e);
  advance(1);
  EXPECT_EQ(top(), root);
  EXPECT_TRUE(hub->allTheGroupsArray().empty());  // the gateway's report brings the group
}

TEST_F(GroupEditor, ADoubleClickOnSaveAddsTheMembersOnce) {
  hub->setTheCurrentLoginMode(1);
  addDevice(0x0009, 0x1234, 1, "Socket");
  auto* e = open(nullptr);
  e->textField()->setFocus();
  typeText(e->textField(), "Hall");
  toggle(e, 0);
  stage.mark();
  // Sent to the window and not straight to the button, so the second click lands on whatever
  // covers the button by then, as a real one would.
  QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, lintel::testing::windowPoint(e->saveButton()));
  settle();
  ASSERT_TRUE(waitForSent(kAdd, 1));
  advance(2000);
  // Gives a second add every chance to arrive; counting straight after the first would pass even
  // if another were on its way.
  lintel::platform::drainGlobalQueues();
  settle();
  flush();
  EXPECT_EQ(sent(kAdd).size(), 1u);
  EXPECT_EQ(top(), root);
}

TEST_F(GroupEditor, AnEditRemovesAndAddsUnderTheGroupsNameAndNoChangeSendsNothing) {
  hub->setTheCurrentLoginMode(1);
  auto a = addDevice(0x0101, 0x5001, 1, "A");
  auto b = addDevice(0x0101, 0x5002, 1, "B");
  addDevice(0x0101, 0x5003, 2, "C");
  auto bedroom = addGroup(5, "Bedroom");
  bedroom->deviceArray() = {a, b};

  auto* e = open(bedroom);
  // A and B start out selected as members, so this tap deselects A, while the tap on row 2 selects
  // C. B is left alone and must cause no command.
  toggle(e, 0);  // A out
  toggle(e, 2);  // C in
  stage.mark();
  save(e);
  ASSERT_TRUE(waitForSent(kRemove, 1));
  ASSERT_TRUE(waitForSent(kAdd, 1));
  flush();
  ASSERT_EQ(sent(kRemove).size(), 1u);
  ASSERT_EQ(sent(kAdd).size(), 1u);
  EXPECT_EQ(sent(kRemove)[0][3], 0x01);  // A's short address
  EXPECT_EQ(sent(kRemove)[0][4], 0x50);
  // Eight bytes: the length 7 and the seven letters. The literal is split because B, e and d are
  // hex digits and would otherwise be read as part of the \x07 escape.
  EXPECT_EQ(tail(sent(kRemove)[0], 8), "\x07" "Bedroom");
  EXPECT_EQ(sent(kAdd)[0][3], 0x03);  // C
  EXPECT_EQ(sent(kAdd)[0][11], 0x02);
  EXPECT_EQ(tail(sent(kAdd)[0], 8), "\x07" "Bedroom");
  EXPECT_EQ(bedroom->deviceArray(), (std::vector<std::shared_ptr<DeviceInfo>>{a, b}));  // until the gateway reports
  advance(2000);
  EXPECT_EQ(top(), root);
  advance(150);  // the HUD's shade, which takes every touch, fades out first

  // No change: nothing goes out, and the editor closes all the same.
  e = open(bedroom);
  // Marks again, so the commands of the first save don't count against this one.
  stage.mark();
  save(e);
  EXPECT_TRUE(LYHudView::defaultHudView()->isShowing());
  advance(2000);
  flush();
  EXPECT_TRUE(sent(kAdd).empty());
  EXPECT_TRUE(sent(kRemove).empty());
  EXPECT_EQ(top(), root);
  advance(150);  // the HUD's shade fades out

  // Every member taken out: refused, the last member stays.
  e = open(bedroom);
  // The group still holds A and B, as no report has come since the first save, so these two taps
  // empty the selection.
  toggle(e, 0);
  toggle(e, 1);
  save(e);
  EXPECT_EQ(toasts(), QStringList{text("pleaseSelectOne")});
  EXPECT_EQ(top(), e);
}

TEST_F(GroupEditor, WithTheLinkDownTheUserHearsLostConnectOnceAndTheEditorStillCloses) {
  hub->setTheCurrentLoginMode(1);
  addDevice(0x0009, 0x6001, 1, "S1");
  // Two devices are needed here: with one, a job that carried on after a failure would look the
  // same.
  addDevice(0x0009, 0x6002, 1, "S2");
  JNI_iOS_SDK offline{JNI_iOS_SDK::Config{}};
  setAutomationLink(&offline);
  auto* e = open(nullptr);
  e->textField()->setFocus();
  typeText(e->textField(), "Den");
  toggle(e, 0);
  toggle(e, 1);
  save(e);
  lintel::platform::drainGlobalQueues();
  // Leaves room for a second failure to show before the toasts are counted. With the 1900 below it
  // adds up to the two seconds after which the editor closes.
  advance(100);
  lintel::platform::drainGlobalQueues();
  settle();
  EXPECT_EQ(toasts(), QStringList{text("lostConnect")});  // the job stops at its first failure
  advance(1900);
  EXPECT_EQ(top(), root);
}

TEST_F(GroupEditor, TheSelectionSurvivesAScreenPushedOverTheEditor) {
  hub->setTheCurrentLoginMode(1);
  addDevice(0x0009, 0x7001, 1, "S1");
  addDevice(0x0009, 0x7002, 1, "S2");
  auto* e = open(nullptr);
  // The second row, not the first, so a selection that was lost or fell back to the top would be
  // noticed.
  toggle(e, 1);
  nav->pushViewController(new ZqDefaultViewController, false);
  settle();
  nav->popViewControllerAnimated(false);
  settle();
  EXPECT_EQ(e->currentSelectedIndexPaths(), (std::vector<IndexPath>{{0, 1}}));
  // Checks the cells as well as the stored paths, since the rows could be redrawn without their
  // marks while the selection itself is kept.
  EXPECT_TRUE(row(e, 0, 1)->isNowSelected());
  EXPECT_FALSE(row(e, 0, 0)->isNowSelected());
  EXPECT_EQ(e->selectAndAllCountLabel()->text(), "1/2");
}
