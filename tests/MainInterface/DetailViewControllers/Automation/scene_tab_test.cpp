// The scene tab against the fake gateway: the reload and its loading state, what the
// tiles send by user mode, and the road from a scene tile to the scene editor.
#include <QPointer>
#include <QTest>
#include <algorithm>

#include "Common/Toast.h"

#include "MainInterface/DetailViewControllers/Automation/SceneEditViewController.h"
#include "MainInterface/DetailViewControllers/Automation/SceneViewController.h"
#include "MainInterface/DetailViewControllers/Device/ModeCell.h"
#include "automation_fixture.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/fading.h"
#include "platform/ui/ui_types.h"
#include "support/click_burst.h"
#include "support/shown_as_drawn.h"

using namespace lintel::platform;
using namespace automation_test;
using hubtest::sceneMembersRecord;
using hubtest::sceneRecord;

namespace {

constexpr std::uint8_t kScenes = 0x90;

class SceneTab : public AutomationTest {
 protected:
  void SetUp() override {
    AutomationTest::SetUp();
    stage.mark();
  }
  void open() {
    tab = new SceneViewController;
    show(tab);
  }
  std::shared_ptr<SenceInfo> report(std::uint16_t id, const char* name) {
    auto s = std::make_shared<SenceInfo>();
    s->setSenceID(id);
    s->setSenceName(lintel::testing::longName(name));
    hub->iOSSDK_GetASence(s);
    return s;
  }
  // The tile of the index'th scene, in the rows as the tab lays them out for its width (two
  // a row at 320 wide, more in a wider window); null when its row is not shown.
  ModeItemView* tile(int index) {
    auto* first = qobject_cast<ModeCell*>(tab->theTableView()->cellForRowAtIndexPath({0, 0}));
    const int perRow = first ? std::max(1, first->maxItemNum()) : 2;
    auto* cell = qobject_cast<ModeCell*>(tab->theTableView()->cellForRowAtIndexPath({0, index / perRow}));
    return cell ? cell->itemArray().at(index % perRow).data() : nullptr;
  }
  void tapTile(int index) {
    ModeItemView* t = tile(index);
    ASSERT_NE(t, nullptr) << "no tile " << index;
    tap(t->butt(), QPoint(30, 30));
  }
  void setMode(qint64 mode) {
    hub->setTheCurrentLoginMode(mode);
    tab->reloadSceneManagerType();
    settle();
  }

  QPointer<SceneViewController> tab;
};

}  // namespace

// The first showing asks the gateway for its scenes again, as a refresh does: the gateway's
// scenes leave the list (the built-in entries stay in the hub's list) and the tab shows that
// it loads, no tile, until the reports come.
TEST_F(SceneTab, TheFirstShowingReloadsTheScenesAndShowsItsLoadingState) {
  report(3, "Morning");
  report(5, "Evening");
  ASSERT_EQ(hub->allTheSencesArray().size(), 4u);
  open();
  EXPECT_EQ(tab->tabBarItem()->title(), text("scnen"));
  ASSERT_EQ(hub->allTheSencesArray().size(), 2u);  // the built-in entries stay
  EXPECT_EQ(*hub->allTheSencesArray()[0]->senceName(), text("sceneallon").toStdString());
  EXPECT_TRUE(tab->isLoadingScenes());
  EXPECT_EQ(tab->theTableView()->numberOfRowsInSection(0), 0);
  EXPECT_TRUE(tab->loadingLabel()->isVisible());
  advance(1999);
  flush();
  EXPECT_TRUE(sent(kScenes).empty());
  advance(1);
  ASSERT_TRUE(waitForSent(kScenes, 1));
  EXPECT_EQ(sent(kScenes)[0], (Bytes{0x90, 0x00}));
  screenshot(window.get(), "scene_tab_normal");
}

// A refresh (the menu's, or a first showing before the hub knows any scene) shows that it
// loads and no tile, never the built-in tiles alone, until the hub's reload after the reports
// brings the whole list; when no report comes, the built-in tiles 3 s after the request.
TEST_F(SceneTab, ARefreshShowsItsLoadingStateUntilTheWholeListComes) {
  report(3, "Morning");
  report(5, "Evening");
  // The hub's tab, which the hub reloads after the reports.
  hub->initTabBarWithViewControllers();
  show(hub);
  hub->setSelectedIndex(1);
  settle();
  tab = qobject_cast<SceneViewController*>(hub->selectedViewController());
  ASSERT_NE(tab, nullptr);
  advance(2000);  // the first showing's request
  ASSERT_TRUE(waitForSent(kScenes, 1));
  stage.mark();
  tab->editButtonClidk();
  ASSERT_NE(tab->settingMenu(), nullptr);
  lintel::testing::tap(tab->settingMenu()->buttonAt(0));  // "refreshingTheScene"
  settle();
  EXPECT_EQ(hub->allTheSencesArray().size(), 2u);  // the built-in entries stay in the hub's list
  EXPECT_TRUE(tab->isLoadingScenes());
  EXPECT_EQ(tab->theTableView()->numberOfRowsInSection(0), 0);
  EXPECT_TRUE(tab->loadingLabel()->isVisible());
  EXPECT_EQ(tab->loadingLabel()->text(), text("isRefreshing"));
  advance(2000);
  ASSERT_TRUE(waitForSent(kScenes, 1));
  report(3, "Morning");
  report(5, "Evening");
  advance(1499);
  EXPECT_EQ(tab->theTableView()->numberOfRowsInSection(0), 0) << "a list shown before the last report's reload";
  advance(1);
  settle();
  EXPECT_FALSE(tab->isLoadingScenes());
  EXPECT_FALSE(tab->loadingLabel()->isVisible());
  EXPECT_EQ(tab->theTableView()->numberOfRowsInSection(0), 2);

  // No report this time: the built-in tiles once the wait is over.
  stage.mark();
  tab->editButtonClidk();
  lintel::testing::tap(tab->settingMenu()->buttonAt(0));
  settle();
  advance(2000);
  ASSERT_TRUE(waitForSent(kScenes, 1));
  advance(2999);
  EXPECT_TRUE(tab->isLoadingScenes());
  advance(1);
  settle();
  EXPECT_FALSE(tab->isLoadingScenes());
  EXPECT_EQ(tab->theTableView()->numberOfRowsInSection(0), 1);
}

TEST_F(SceneTab, NormalTilesSwitchEverythingOrRunTheSceneAndManagerTilesZeroAndOneAreQuiet) {
  open();
  advance(2000);
  report(5, "Evening");
  tab->reloadSceneTableView();
  settle();
  stage.mark();
  ASSERT_NO_FATAL_FAILURE(tapTile(0));
  ASSERT_TRUE(waitForSent(0x82, 1));
  ASSERT_NO_FATAL_FAILURE(tapTile(1));
  ASSERT_TRUE(waitForSent(0x82, 2));
  ASSERT_NO_FATAL_FAILURE(tapTile(2));
  ASSERT_TRUE(waitForSent(0x92, 1));
  const Bytes allOn{0x82, 0x0D, 0x02, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0x01};
  EXPECT_EQ(sent(0x82)[0], allOn);
  Bytes allOff = allOn;
  allOff.back() = 0x00;
  EXPECT_EQ(sent(0x82)[1], allOff);
  EXPECT_EQ(sent(0x92)[0], (Bytes{0x92, 0x02, 0x05, 0x00}));

  setMode(1);
  screenshot(window.get(), "scene_tab_manager");
  stage.mark();
  ASSERT_NO_FATAL_FAILURE(tapTile(0));
  ASSERT_NO_FATAL_FAILURE(tapTile(1));
  advance(3000);
  flush();
  EXPECT_TRUE(sent(0x82).empty());
  EXPECT_TRUE(sent(0x8A).empty());
  EXPECT_EQ(top(), tab.data());
}

TEST_F(SceneTab, AddOpensTheEditorCreatingOnlyInManagerMode) {
  open();
  tap(tab->editButton());
  settle();
  ASSERT_NE(tab->settingMenu(), nullptr);  // normal mode: the menu
  EXPECT_EQ(top(), tab.data());
  tab->settingMenu()->hide();
  advance(1000);  // the menu fades and goes
  setMode(1);
  EXPECT_EQ(tab->editButton()->title(), text("add"));
  tap(tab->editButton());
  settle();
  EXPECT_EQ(tab->settingMenu(), nullptr);
  auto* editor = dynamic_cast<SceneEditViewController*>(top());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->sceneInformation(), nullptr);
  EXPECT_TRUE(editor->isCreateNewScene());
}

TEST_F(SceneTab, AManagerTapOnASceneTileFetchesItsMembersAndTheEditorListsThem) {
  auto light = addDevice(0x0110, 0x2001, 0x0B, "Light");
  auto socket = addDevice(0x0009, 0x2002, 1, "Socket");
  addDevice(0x0101, 0x2003, 1, "Spare");
  open();
  advance(2000);
  auto evening = report(5, "Evening");
  evening = hub->allTheSencesArray().back();
  tab->reloadSceneTableView();
  setMode(1);
  stage.mark();
  ASSERT_NO_FATAL_FAILURE(tapTile(2));
  ASSERT_TRUE(waitForSent(0x8A, 1));
  SenceData a, b;
  a.setSenceDataByUID(light->uId(), 0x0110, 1, 0x7F, 0x8C, 0x0A, 0, 0);
  b.setSenceDataByUID(socket->uId(), 0x0009, 0, 0, 0, 0, 0, 5);
  answer(sceneMembersRecord(5, {a, b}), [&] { return evening->senceDatas().size() == 2; });
  lintel::platform::drainGlobalQueues();  // the tile's request has returned its result
  advance(2500);
  auto* editor = dynamic_cast<SceneEditViewController*>(top());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->sceneInformation(), evening);
  EXPECT_EQ(editor->sceneDatasDeviceArray(), (std::vector<std::shared_ptr<DeviceInfo>>{light, socket}));
  EXPECT_EQ(editor->canBeAddedDeviceArray().size(), 1u);
  EXPECT_EQ(editor->selectAndAllCountLabel()->text(), "2/3");
  EXPECT_EQ(editor->textField()->text(), QString::fromStdString(evening->senceName().value_or("")));
  advance(1000);  // the push and the loading hud's fade
  // The tile that held the focus hid at the end of the push: the name shows, not selected.
  EXPECT_FALSE(editor->textField()->hasSelectedText());
  EXPECT_FALSE(editor->textField()->hasFocus());
  screenshot(window.get(), "scene_editor_opened_by_its_tile");
}

// A scene tile's menu opened as a toast starts to fade out (the toast still holds when the
// finger lands) shows whole: while the toast fades beneath it and once the fade has ended, the
// window shows what it draws (no grey bar where the toast was, no pale menu or veil over it),
// the menu's box is at full strength and every text of the menu reads. In the phone window and
// maximised.
TEST_F(SceneTab, ATileMenuOpenedWhileAToastFadesShowsWholeOnceTheFadeEnds) {
  open();
  advance(2000);
  report(5, "Evening");
  tab->reloadSceneTableView();
  setMode(1);
  for (const QSize size : {QSize(320, 568), lintel::testing::detail::kDesktopSize}) {
    SCOPED_TRACE(size.width());
    window->resize(size);
    settle();
    QCoreApplication::processEvents();
    Toast::alertWithDefaultColorMSG(text("sure"));
    settle();
    const auto shownToasts = window->findChildren<QLabel*>("toastLabel");
    ASSERT_EQ(shownToasts.size(), 1);
    QPointer<QLabel> toast = shownToasts.front();
    ModeItemView* t = tile(2);
    ASSERT_NE(t, nullptr);
    advance(2000);  // the toast holds until 2.8 s, then fades for 0.2 s
    // Held 0.8 s, the press opens the menu as the toast starts to fade; the finger lifts 50 ms on.
    longPress(t->butt(), 850, QPoint(30, 30));
    const auto menus = window->findChildren<AlertView*>("tileMenu");
    ASSERT_EQ(menus.size(), 1);
    AlertView* menu = menus.front();
    ASSERT_FALSE(toast.isNull());
    EXPECT_TRUE(toast->isVisible());
    QWidget* box = menu->findChild<QWidget*>("alertBox");
    ASSERT_NE(box, nullptr);
    for (int step = 0; step < 4; ++step) {  // through the toast's fade and a little after
      SCOPED_TRACE(step);
      advance(60);
      if (step == 0 && toast) {
        EXPECT_LT(alpha(toast), 0.9) << "the toast fades";
      }
      EXPECT_TRUE(lintel::testing::showsWhatItDraws(window.get(), "tile menu over a fading toast"));
    }
    EXPECT_TRUE(toast.isNull() || !toast->isVisible());
    EXPECT_FALSE(lintel::platform::isFading(box));
    EXPECT_EQ(menu->graphicsEffect(), nullptr);
    const QImage shot = window->grab().toImage();
    EXPECT_GT(QColor(shot.pixel(box->mapTo(window.get(), QPoint(3, 3 + box->height() / 8)))).lightness(), 240)
        << "a pale box";
    screenshot(window.get(), "scene_tile_menu_after_a_toasts_fade");
    tap(menu->findChild<QWidget*>("alertButton0"));  // cancel
    advance(300);
    settle();
    EXPECT_TRUE(window->findChildren<AlertView*>("tileMenu").isEmpty());
    EXPECT_TRUE(lintel::testing::showsWhatItDraws(window.get(), "scene tab after the tile menu"));
  }
  window->resize(320, 568);
  settle();
}

// "Change icon" in a scene tile's menu, clicked twice or three times as a hurried user does:
// the icon sheet opens once and stays. The later clicks of the burst reach nothing: not the
// sheet's backdrop, which lies where the menu's button was and would close it, nor a row of the
// sheet. After a pause, a touch beside it closes it.
TEST_F(SceneTab, ChangeIconClickedTwiceOrThreeTimesOpensTheIconSheetOnceAndItStays) {
  open();
  advance(2000);
  report(5, "Evening");
  tab->reloadSceneTableView();
  setMode(1);
  const auto sheetsShown = [&] {
    int n = 0;
    for (ActionSheet* s : window->findChildren<ActionSheet*>("tileIconSheet")) n += s->isVisible();
    return n;
  };
  for (const int clicks : {2, 3}) {
    SCOPED_TRACE(std::to_string(clicks) + " clicks");
    ModeItemView* t = tile(2);
    ASSERT_NE(t, nullptr);
    longPress(t->butt(), 1000, QPoint(30, 30));
    const auto menus = window->findChildren<AlertView*>("tileMenu");
    ASSERT_EQ(menus.size(), 1);
    advance(400);
    auto* changeIcon = menus.front()->findChild<Button*>("alertButton3");
    ASSERT_NE(changeIcon, nullptr);
    EXPECT_EQ(changeIcon->title(), text("changeBackIcon"));
    lintel::testing::windowClicks(changeIcon, clicks, 100, [this] {
      advance(100);
      settle();
    });
    advance(500);
    settle();
    EXPECT_EQ(sheetsShown(), 1) << "the icon sheet closed (or a second one opened)";
    EXPECT_TRUE(window->findChildren<AlertView*>("tileMenu").isEmpty());
    ASSERT_NE(t->changePhotoActionSheet(), nullptr) << "a row of the sheet was chosen";
    screenshot(window.get(), "scene_tile_icon_sheet_after_a_burst");
    lintel::testing::windowClick(window.get(), QPoint(6, 120));
    advance(500);
    settle();
    EXPECT_EQ(sheetsShown(), 0) << "the sheet stays after a touch beside it";
  }
}
