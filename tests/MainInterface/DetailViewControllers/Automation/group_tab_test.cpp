// The group tab against the fake gateway: its button by user mode, the reload from the
// gateway, and the member fetch before the group editor.
#define LINTEL_UI_TEST_MAIN
#include <QScrollBar>
#include <QTest>

#include "MainInterface/DetailViewControllers/Automation/EditTimerViewController.h"
#include "MainInterface/DetailViewControllers/Automation/GroupEditViewController.h"
#include "MainInterface/DetailViewControllers/Automation/SetDeviceTimerViewController.h"
#include "MainInterface/DetailViewControllers/Automation/GroupViewController.h"
#include "MainInterface/DetailViewControllers/Device/ModeCell.h"
#include "automation_fixture.h"

using namespace lintel::platform;
using namespace automation_test;
using hubtest::groupMembersRecord;

namespace {

constexpr std::uint8_t kMembers = 0x98;
constexpr std::uint8_t kGroups = 0x8E;

class GroupTab : public AutomationTest {
 protected:
  void SetUp() override {
    AutomationTest::SetUp();
    tab = new GroupViewController;
    show(tab);
  }
  void setMode(qint64 mode) {
    hub->setTheCurrentLoginMode(mode);
    tab->reloadGroupManagerType();
    settle();
  }
  ModeItemView* tile(int row, int i) {
    auto* cell = qobject_cast<ModeCell*>(tab->theTableView()->cellForRowAtIndexPath({0, row}));
    return cell ? cell->itemArray().at(i).data() : nullptr;
  }
  GroupEditViewController* editor() const { return dynamic_cast<GroupEditViewController*>(top()); }

  QPointer<GroupViewController> tab;
};

}  // namespace

TEST_F(GroupTab, TheButtonOpensTheMenuInNormalModeAndCreatesWithoutRequestsWhenThereIsNoGroup) {
  EXPECT_EQ(tab->tabBarItem()->title(), text("area"));
  EXPECT_EQ(tab->navigationItem()->title(), text("areaList"));
  EXPECT_EQ(tab->editButton()->title(), text("config"));
  tap(tab->editButton());
  settle();
  ASSERT_NE(tab->settingMenu(), nullptr);
  EXPECT_EQ(tab->settingMenu()->count(), 2);
  EXPECT_EQ(top(), tab.data());
  tab->settingMenu()->hide();
  advance(400);  // the menu fades out before it leaves
  settle();

  setMode(1);
  EXPECT_EQ(tab->editButton()->title(), text("add"));
  stage.mark();
  tap(tab->editButton());
  settle();
  EXPECT_EQ(tab->settingMenu(), nullptr);  // manager mode never shows the menu
  EXPECT_TRUE(LYHudView::defaultHudView()->isShowing());
  advance(499);
  EXPECT_EQ(top(), tab.data());
  advance(1);
  ASSERT_NE(editor(), nullptr);
  EXPECT_TRUE(editor()->isCreateNewGroup());
  EXPECT_FALSE(LYHudView::defaultHudView()->isShowing());
  flush();
  EXPECT_TRUE(sent(kMembers).empty());
}

TEST_F(GroupTab, MembersThatNeverComeTimeOutAfterTenSecondsAndTheEditorOpensAllTheSame) {
  for (std::uint16_t id : {1, 2, 3}) addGroup(id, "g");
  setMode(1);
  stage.mark();
  tap(tab->editButton());
  for (std::size_t i = 1; i <= 3; ++i) {
    settle();
    ASSERT_TRUE(waitForSent(kMembers, i));
    EXPECT_EQ(sent(kMembers).size(), i);  // 0.1 s apart
    EXPECT_EQ(sent(kMembers).back(), (Bytes{0x98, 0x02, static_cast<std::uint8_t>(i), 0x00}));
    if (i < 3) advance(100);
  }
  advance(10099);  // 0.3 s of requests and 200 looks 0.05 s apart
  EXPECT_FALSE(toasts().contains(text("getGpMemberOutTime")));
  advance(1);
  EXPECT_TRUE(toasts().contains(text("getGpMemberOutTime")));
  advance(499);
  EXPECT_EQ(top(), tab.data());
  advance(1);
  ASSERT_NE(editor(), nullptr);
}

TEST_F(GroupTab, WithEveryAnswerTheEditorOpensHalfASecondAfterTheLookThatSeesTheLast) {
  auto lamp = addDevice(0x0101, 0x1001, 1, "Lamp");
  auto socket = addDevice(0x0009, 0x1002, 1, "Socket");
  auto free = addDevice(0x0009, 0x1003, 1, "Free");
  for (std::uint16_t id : {1, 2, 3}) addGroup(id, "g");
  setMode(1);
  screenshot(window.get(), "group_tab_manager");
  stage.mark();
  tap(tab->editButton());
  settle();
  advance(200);
  ASSERT_TRUE(waitForSent(kMembers, 3));
  answer(groupMembersRecord(1, {lamp->uId()}), [&] { return hub->groupMemberCallBackCount() == 1; });
  answer(groupMembersRecord(2, {}), [&] { return hub->groupMemberCallBackCount() == 2; });
  answer(groupMembersRecord(3, {socket->uId()}), [&] { return hub->groupMemberCallBackCount() == 3; });
  advance(100);  // the first look sees all three
  advance(499);
  EXPECT_EQ(top(), tab.data());
  advance(1);
  ASSERT_NE(editor(), nullptr);
  EXPECT_TRUE(toasts().isEmpty());
  settle();
  // Only the device in no group is offered.
  ASSERT_EQ(editor()->canEditArray().size(), 1u);
  EXPECT_EQ(editor()->canEditArray()[0], free);
}

TEST_F(GroupTab, ARefreshEmptiesTheTabAtOnceAndAsksTheGatewayTwoSecondsLater) {
  for (std::uint16_t id : {1, 2, 3, 4, 5, 6, 7}) addGroup(id, "g");
  tab->reloadGroupTableView();
  settle();
  EXPECT_EQ(tab->theTableView()->numberOfRowsInSection(0), 4);  // 2 tiles a row at 320
  screenshot(window.get(), "group_tab_normal");
  stage.mark();
  tap(tab->editButton());
  settle();
  ASSERT_NE(tab->settingMenu(), nullptr);
  tap(tab->settingMenu()->buttonAt(0));  // "refreshTheArea"
  settle();
  EXPECT_TRUE(hub->allTheGroupsArray().empty());
  EXPECT_EQ(tab->theTableView()->numberOfRowsInSection(0), 0);
  advance(1999);
  flush();
  EXPECT_TRUE(sent(kGroups).empty());
  advance(1);
  ASSERT_TRUE(waitForSent(kGroups, 1));
  EXPECT_EQ(sent(kGroups)[0], (Bytes{0x8E, 0x00}));

  // The link down: nothing goes out, the tab stays empty.
  JNI_iOS_SDK offline{JNI_iOS_SDK::Config{}};
  setAutomationLink(&offline);
  stage.mark();
  tab->theTableView()->refreshHeader()->beginRefreshing();
  advance(2000);
  flush();
  EXPECT_TRUE(sent(kGroups).empty());
  EXPECT_TRUE(hub->allTheGroupsArray().empty());
  setAutomationLink(nullptr);
}

// At every size the passes draw, the tiles of two rows keep between them the margin the first
// row keeps below the bar (they stood 2 points apart), and at least the grid's least gap beside
// each other and the window's edges.
TEST_F(GroupTab, TilesKeepTheGridsMarginBetweenRowsAtEverySize) {
  for (std::uint16_t id = 1; id <= 20; ++id) addGroup(id, "g");
  tab->reloadGroupTableView();
  settle();
  const int margin = int(lintel::device::kTilesTopMargin), least = int(lintel::device::kTileLeastGap);
  auto frameOf = [&](const QWidget* w) { return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()); };
  for (QSize size : {QSize(320, 568), QSize(375, 667), QSize(375, 900), QSize(667, 375), QSize(568, 320),
                     QSize(1280, 400)}) {
    SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
    window->resize(size);
    settle();
    advance(500);  // a turn's animation has run
    tab->theTableView()->verticalScrollBar()->setValue(0);  // the list at its top
    settle();
    const QRect list = frameOf(tab->theTableView());
    ModeItemView* first = tile(0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(frameOf(first).top() - list.top(), margin);
    auto* cell = qobject_cast<ModeCell*>(tab->theTableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(cell, nullptr);
    const int perRow = int(cell->itemArray().size());
    ASSERT_GE(perRow, 2);
    for (int i = 0; i < perRow; ++i) {
      const QRect a = frameOf(tile(0, i));
      EXPECT_GE(a.left() - (i ? frameOf(tile(0, i - 1)).right() + 1 : 0), least) << i;
      if (i == perRow - 1) {
        EXPECT_GE(size.width() - (a.right() + 1), least);
      }
    }
    // Row 1 lies below row 0 (the list scrolls to it where the window is low).
    tab->theTableView()->scrollToRowAtIndexPath({0, 1}, ScrollPosition::Bottom, false);
    settle();
    ModeItemView* above = tile(0, 0);
    ModeItemView* below = tile(1, 0);
    ASSERT_NE(above, nullptr);
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(frameOf(below).top() - (frameOf(above).bottom() + 1), margin);
    screenshot(window.get(), QStringLiteral("group_tab_tiles_%1x%2").arg(size.width()).arg(size.height()));
  }
}

TEST_F(GroupTab, AManagerTapOnATileFetchesEveryGroupAndEditsThatGroup) {
  auto lamp = addDevice(0x0101, 0x2001, 1, "Lamp");
  addGroup(1, "Hall");
  auto kitchen = addGroup(2, "Kitchen");
  setMode(1);
  stage.mark();
  ModeItemView* t = tile(0, 1);
  ASSERT_NE(t, nullptr);
  tap(t->butt(), QPoint(30, 30));
  settle();
  advance(100);
  ASSERT_TRUE(waitForSent(kMembers, 2));
  answer(groupMembersRecord(1, {}), [&] { return hub->groupMemberCallBackCount() == 1; });
  answer(groupMembersRecord(2, {lamp->uId()}), [&] { return hub->groupMemberCallBackCount() == 2; });
  advance(100);
  advance(199);
  EXPECT_EQ(top(), tab.data());
  advance(1);  // the tile waits 0.2 s, the tab's "add" 0.5 s
  ASSERT_NE(editor(), nullptr);
  EXPECT_FALSE(editor()->isCreateNewGroup());
  EXPECT_EQ(editor()->groupInformation(), kitchen);
  settle();
  ASSERT_EQ(editor()->currentSelectedIndexPaths().size(), 1u);
  EXPECT_EQ(editor()->canEditArray()[0], lamp);
}

// A long press on a group's tile opens its menu, and "addGroupTimer" the group's timers. That
// press has ended for the tile: one click on the timer list's "addtimer" opens the editor, and
// back on the tab one click on its bar's "add" opens the group editor.
TEST_F(GroupTab, AfterATilesLongPressOneClickOnEachBarButtonOpensItsScreen) {
  addGroup(1, "Hall");
  setMode(1);
  ModeItemView* t = tile(0, 0);
  ASSERT_NE(t, nullptr);
  longPress(t->butt(), 1000, QPoint(30, 30));
  ASSERT_NE(t->longPressAlert(), nullptr);
  EXPECT_EQ(t->longPressAlert()->buttonTitleAtIndex(1), text("addGroupTimer"));
  tap(t->longPressAlert()->findChild<QWidget*>("alertButton1"));
  advance(4000);
  advance(400);
  auto* timers = dynamic_cast<SetDeviceTimerViewController*>(top());
  ASSERT_NE(timers, nullptr);
  ASSERT_NE(timers->addButton(), nullptr);
  tap(timers->addButton());
  settle();
  advance(400);
  EXPECT_NE(dynamic_cast<EditTimerViewController*>(top()), nullptr);

  nav->popToRootViewControllerAnimated(false);
  settle();
  advance(400);
  tap(tab->editButton());
  settle();
  advance(11000);
  ASSERT_NE(editor(), nullptr);
  EXPECT_TRUE(editor()->isCreateNewGroup());
}
