// The rooms of a transponder and the room-type chooser.
#include <QTest>

#include "Common/ChangeNameView.h"
#include "MainInterface/DetailViewControllers/IR/IRAddAlertView.h"
#include "MainInterface/DetailViewControllers/IR/IRDeviceViewController.h"
#include "MainInterface/DetailViewControllers/IR/IRSceneViewController.h"
#include "ir_screens_fixture.h"

using namespace ir_test;
using lintel::testing::screenshot;
using lintel::testing::tap;

namespace {

// `screen` stays null until open() has run, so every test calls open() before tile() or menu().
// tile() asks the screen for its present tiles at each call, so no button pointer is kept across a
// rename or a deletion.
class Rooms : public IRScreensTest {
 protected:
  IRSceneViewController* open() {
    screen = new IRSceneViewController(theTransponder);
    show(screen);
    return screen;
  }
  ItemButton* tile(std::size_t k) { return screen->tiles().at(k); }
  // Answers the menu that a long press on the tile opens: in these tests button 1 leads to
  // renaming and button 2 deletes. A failed ASSERT returns from this helper only, and the test
  // body goes on.
  void menu(std::size_t k, int button) {
    longPress(tile(k));
    ASSERT_NE(screen->roomMenu(), nullptr);
    pressAlertButton(screen->roomMenu(), button);
  }
  IRSceneViewController* screen = nullptr;
};

}  // namespace

TEST_F(Rooms, WithoutAFileTheGridIsEmpty) {
  open();
  EXPECT_EQ(screen->title(), "红外转发器");
  EXPECT_TRUE(screen->tiles().empty());
  EXPECT_NE(barButton("editButton"), nullptr);
  EXPECT_EQ(app->theCurrentIRSceneVC(), screen);
}

// The limit is 18 characters, whatever their size in UTF-8: 18 Chinese characters take 54 bytes
// and are accepted, 19 Latin letters take 19 bytes and are refused. The second case therefore
// expects the store still to hold the first case's name.
TEST_F(Rooms, RenamingCountsCharactersAndDeletingTheOnlyRoomWritesAnEmptyList) {
  writeStore({room("卧室", 0, {device("电视", 6)})});
  open();
  ASSERT_EQ(screen->tiles().size(), 1u);
  EXPECT_EQ(tile(0)->geometry(), QRect(20, 20, 130, 100));
  struct Case {
    QString name;
    const char* toast;
    const char* stored;
  } cases[] = {
      {"六个汉字名称六个汉字名称六个汉字名称", "修改名称成功", "六个汉字名称六个汉字名称六个汉字名称(0)[电视(6)]"},  // 18 characters
      {"abcdefghijklmnopqrs", "场景名称不能超过18个字节", "六个汉字名称六个汉字名称六个汉字名称(0)[电视(6)]"},
  };
  for (const auto& c : cases) {
    menu(0, 1);
    // The rename pop-up allows 20 bytes: these 54 are beyond it, so it is fed directly.
    if (c.name.toUtf8().size() > 20) {
      screen->changeNameWithName(c.name);
      if (auto* p = openPopUp("changeNameView")) static_cast<ChangeNameView*>(p)->cancelBtnClick();
    } else {
      renameTo(c.name);
    }
    EXPECT_EQ(toasts().last(), c.toast);
    EXPECT_EQ(storeSummary(), c.stored);
    // Lets the toast run out in virtual time, so that the next case reads its own.
    advance(3500);
  }
  EXPECT_EQ(tile(0)->currentTitle(), "六个汉字名称六个汉字名称六个汉字名称");
  menu(0, 2);
  // Deleting the last room leaves a readable store with an empty list in it.
  EXPECT_EQ(storeSummary(), "[]");
  EXPECT_TRUE(screen->tiles().empty());
}

TEST_F(Rooms, ARoomAddedThroughTheChooserShowsLastAndIsWritten) {
  writeStore({room("卧室", 0), room("客厅", 1)});
  open();
  screenshot(window.get(), "rooms");
  tap(barButton("editButton"));
  settle();
  advance(400);  // the screen slides in
  auto* chooser = dynamic_cast<IRAddSceneViewController*>(nav->topViewController());
  ASSERT_NE(chooser, nullptr);
  // Compares the pointers, not the contents: the chooser works on the very list the room screen
  // holds, so the added room needs no copying back.
  EXPECT_EQ(chooser->sceneArray(), screen->iRsceneArray());
  ASSERT_EQ(chooser->tiles().size(), 8u);
  EXPECT_EQ(chooser->tiles()[6]->currentTitle(), "浴室");
  // The position in the chooser becomes the stored room type: tile 4 gives the 4 in "厨房(4)[]"
  // below.
  tap(chooser->tiles()[4]);
  nameInPopUp("厨房");
  advance(1000);
  EXPECT_EQ(toasts().last(), "添加成功");
  EXPECT_EQ(nav->topViewController(), screen);
  ASSERT_EQ(screen->tiles().size(), 3u);
  EXPECT_EQ(screen->tiles()[2]->currentTitle(), "厨房");
  EXPECT_EQ(storeSummary(), "卧室(0)[] 客厅(1)[] 厨房(4)[]");

  // A room opens its devices on a screen that shares the list: a device deleted there is
  // gone from the list here.
  writeStore({room("卧室", 0), room("客厅", 1, {device("电视", 6)}), room("厨房", 4)});
  tap(tile(1));
  settle();
  auto* devices = dynamic_cast<IRDeviceViewController*>(nav->topViewController());
  ASSERT_NE(devices, nullptr);
  EXPECT_EQ(devices->title(), "客厅");
  EXPECT_EQ(devices->iRSceneArray(), screen->iRsceneArray());
  // The device screen holds the same room object as the list, not one that merely looks like it.
  EXPECT_EQ(devices->iRSceneInfo(), screen->iRsceneArray()->at(1));
}

TEST_F(Rooms, AFailedWriteUndoesTheChange) {
  writeStore({room("卧室", 0), room("客厅", 1)});
  open();
  // A directory under the store's name makes the next writes fail, since a file cannot be written
  // over it.
  std::filesystem::remove(storePath);
  std::filesystem::create_directory(storePath);
  menu(0, 2);
  EXPECT_EQ(toasts().last(), "删除失败");
  // The room taken out comes back at its old place: "卧室" is again at index 0, so `menu(1, 1)`
  // still means "客厅".
  ASSERT_EQ(screen->iRsceneArray()->size(), 2u);
  EXPECT_EQ(screen->iRsceneArray()->at(0)->IRSceneName(), "卧室");
  menu(1, 1);
  renameTo("大客厅");
  EXPECT_EQ(toasts().last(), "修改名称失败");
  EXPECT_EQ(screen->iRsceneArray()->at(1)->IRSceneName(), "客厅");
  EXPECT_EQ(tile(1)->currentTitle(), "客厅");
}
