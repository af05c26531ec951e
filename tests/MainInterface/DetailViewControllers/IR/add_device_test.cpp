// Adding an infrared device: the nine types and the way their codes are obtained.
#include <QScrollBar>
#include <QTest>
#include <optional>

#include "MainInterface/DetailViewControllers/IR/IRAddDeviceViewController.h"
#include "MainInterface/DetailViewControllers/IR/IRDeviceViewController.h"
#include "MainInterface/DetailViewControllers/IR/Match/IRMatchTrademarkViewController.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyViewControllers.h"
#include "ir_screens_fixture.h"
#include "support/scroll_checks.h"

using namespace ir_test;
using lintel::testing::screenshot;
using lintel::testing::tap;

namespace {

class AddDevice : public IRScreensTest {
 protected:
  void SetUp() override {
    IRScreensTest::SetUp();
    screen = new IRDeviceViewController(theTransponder);
    app->setTheCurrentIRSceneVC(screen);
    show(screen);
    openAdder();
    ASSERT_NE(adder, nullptr);
  }
  // Back to the device screen, the window made `size` (left as it is without one), and the add
  // screen opened from there.
  void openAdder(std::optional<QSize> size = std::nullopt) {
    nav->popToRootViewControllerAnimated(false);
    settle();
    if (size) {
      window->resize(*size);
      settle();
    }
    tap(barButton("editButton"));
    settle();
    advance(400);  // the screen slides in before it can be touched
    adder = dynamic_cast<IRAddDeviceViewController*>(nav->topViewController());
  }
  ItemButton* tile(int k) { return reveal(adder->tiles().at(std::size_t(k))); }
  void back() {
    nav->popToViewController(adder, false);
    settle();
  }
  IRDeviceViewController* screen = nullptr;
  IRAddDeviceViewController* adder = nullptr;
};

}  // namespace

TEST_F(AddDevice, LampCustomAndAirConditionerOpenTheirOnlyWayAtOnce) {
  EXPECT_EQ(adder->title(), "添加红外设备");
  ASSERT_EQ(adder->tiles().size(), 9u);
  EXPECT_EQ(tile(3)->currentTitle(), "网络机顶盒");
  EXPECT_EQ(adder->theIRSceneInfo(), screen->iRSceneInfo());
  advance(500);
  screenshot(window.get(), "add_device");

  for (int type : {7, 8}) {
    tap(tile(type));
    settle();
    auto* study = dynamic_cast<IRStudyScreen*>(nav->topViewController());
    ASSERT_NE(study, nullptr) << type;
    EXPECT_TRUE(type == 7 ? dynamic_cast<IRStudyELampViewController*>(study) != nullptr
                          : dynamic_cast<IRStudyTheCustomViewController*>(study) != nullptr);
    EXPECT_TRUE(study->isCreate());
    EXPECT_EQ(study->theIRSceneInfo(), screen->iRSceneInfo());
    EXPECT_EQ(study->theDeviceInfo(), theTransponder);
    back();
  }
  tap(tile(0));
  settle();
  auto* brands = dynamic_cast<IRMatchTrademarkViewController*>(nav->topViewController());
  ASSERT_NE(brands, nullptr);
  EXPECT_EQ(brands->deviceType(), 0);
  EXPECT_EQ(brands->theIRSceneInfo(), screen->iRSceneInfo());
  EXPECT_EQ(adder->wayAlert(), nullptr);
}

TEST_F(AddDevice, OtherTypesAskForTheWay) {
  tap(tile(1));
  settle();
  ASSERT_NE(adder->wayAlert(), nullptr);
  EXPECT_EQ(adder->wayAlert()->title(), "添加影碟机");
  EXPECT_TRUE(adder->wayAlert()->message().contains("影碟机"));
  advance(400);
  screenshot(window.get(), "add_device_way");
  pressAlertButton(adder->wayAlert(), 1);
  EXPECT_NE(dynamic_cast<IRStudyDVDViewController*>(nav->topViewController()), nullptr);
  back();

  tap(tile(1));
  settle();
  pressAlertButton(adder->wayAlert(), 2);
  auto* brands = dynamic_cast<IRMatchTrademarkViewController*>(nav->topViewController());
  ASSERT_NE(brands, nullptr);
  EXPECT_EQ(brands->deviceType(), 1);
  back();

  // Cancel does nothing; the next tile uses its own type (the IP set-top box learns on the
  // set-top box screen).
  tap(tile(6));
  settle();
  pressAlertButton(adder->wayAlert(), 0);
  EXPECT_EQ(nav->topViewController(), adder);
  tap(tile(3));
  settle();
  pressAlertButton(adder->wayAlert(), 1);
  EXPECT_NE(dynamic_cast<IRStudySetTopBoxViewController*>(nav->topViewController()), nullptr);
}

TEST_F(AddDevice, ATileDraggedAwayTurnsClearAndOpensNothing) {
  ItemButton* t = tile(8);
  const QPoint inside = t->rect().center();
  QTest::mousePress(t, Qt::LeftButton, Qt::NoModifier, inside);
  EXPECT_EQ(t->backgroundColor(), QColor(Qt::yellow));
  QTest::mouseMove(t, inside + QPoint(0, 300));
  QTest::mouseRelease(t, Qt::LeftButton, Qt::NoModifier, inside + QPoint(0, 300));
  advance(200);
  EXPECT_EQ(t->backgroundColor(), QColor(Qt::yellow));
  advance(150);
  EXPECT_EQ(t->backgroundColor(), QColor(Qt::transparent));
  EXPECT_EQ(nav->topViewController(), adder);
  // The back button returns to the device screen.
  tap(barButton("leftBarButton"));
  settle();
  EXPECT_EQ(nav->topViewController(), screen);
}

// Back to the add screen after the window changed while the brand list lay over it: its grid is
// laid out for the window of that moment at either width: the scroll view and its page as wide
// as the window (no white band beside or below the tiles), every tile and caption whole.
TEST_F(AddDevice, TheGridFollowsTheWindowWhileTheBrandListCoversIt) {
  struct Case {
    const char* what;
    QSize opened, resized;
  };
  for (const Case& c : {Case{"opened at 375, narrowed to 320", {375, 667}, {320, 568}},
                        Case{"opened at 320, shown at 375", {320, 568}, {375, 667}}}) {
    SCOPED_TRACE(c.what);
    openAdder(c.opened);
    ASSERT_NE(adder, nullptr);
    tap(tile(0));  // the air conditioner: the brand list
    settle();
    advance(400);
    ASSERT_NE(dynamic_cast<IRMatchTrademarkViewController*>(nav->topViewController()), nullptr);
    window->resize(c.resized);
    settle();
    advance(500);
    tap(barButton("leftBarButton"));
    settle();
    advance(500);
    ASSERT_EQ(nav->topViewController(), adder);
    const int width = window->width();
    QScrollArea* scroll = adder->backScrollView();
    EXPECT_EQ(scroll->width(), width);
    EXPECT_EQ(scroll->mapTo(window.get(), QPoint(0, scroll->height())).y(), window->height());
    // The nine tiles are higher than the window at both widths: the page scrolls, as wide as
    // the window less its scroll bar.
    ASSERT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_EQ(scroll->widget()->width(), width - scroll->verticalScrollBar()->width());
    EXPECT_GE(scroll->widget()->height(), scroll->height());
    const auto grid = ir_screens::gridForWidth(scroll->widget()->width());
    for (std::size_t k = 0; k < adder->tiles().size(); ++k)
      EXPECT_EQ(adder->tiles()[k]->geometry(), grid.tileFrame(int(k)).toRect()) << k;
    EXPECT_LE(adder->tiles().at(3)->geometry().right(), width);
    EXPECT_TRUE(lintel::testing::detail::ResizedForPicture::whole(window.get(), "add_device_after_back"));
    EXPECT_TRUE(lintel::testing::legible(window.get(), "add_device_after_back"));
  }
  screenshot(window.get(), "add_device_after_back");
}

// Where the nine tiles are higher than the window (320 x 568, 375 x 667, 568 x 320) the
// "Custom" tile lies below it: a scroll bar shows where the page is, the grid takes the width
// beside it, and a drag of the page, begun on a tile as a finger would, brings the "Custom"
// tile into sight; the tile the drag began on opens nothing, and a tap on "Custom" opens its
// learning screen.
TEST_F(AddDevice, ALowWindowScrollsTheGridByADragToTheCustomTile) {
  for (const QSize size : {QSize(320, 568), QSize(375, 667), QSize(568, 320)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    openAdder(size);
    ASSERT_NE(adder, nullptr);
    QWidget* view = adder->view();
    QScrollBar* bar = adder->backScrollView()->verticalScrollBar();
    auto inSight = [&](QWidget* w) { return view->rect().contains(QRect(w->mapTo(view, QPoint(0, 0)), w->size())); };
    ItemButton* custom = adder->tiles().at(8);
    EXPECT_EQ(custom->currentTitle(), ir_screens::text("IRCustomDev"));
    ASSERT_FALSE(inSight(custom));
    ASSERT_TRUE(bar->isVisible());
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_TRUE(lintel::testing::thumbShowsWhereThePageIs(bar));
    EXPECT_TRUE(lintel::testing::thumbStandsOut(bar));
    for (ItemButton* t : adder->tiles()) EXPECT_LE(t->mapTo(view, QPoint(t->width(), 0)).x(), bar->mapTo(view, QPoint(0, 0)).x());

    // A drag upwards that begins on the fifth tile.
    ItemButton* fifth = adder->tiles().at(4);
    const QPoint from = fifth->rect().center();
    lintel::testing::swipe(fifth, from, from - QPoint(0, bar->maximum() + 30));
    settle();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(nav->topViewController(), adder);
    EXPECT_EQ(adder->wayAlert(), nullptr);
    advance(350);
    EXPECT_EQ(fifth->backgroundColor(), QColor(Qt::transparent));
    EXPECT_TRUE(inSight(custom));
    EXPECT_TRUE(lintel::testing::thumbShowsWhereThePageIs(bar));
    screenshot(window.get(), QString("add_device_%1x%2_dragged").arg(size.width()).arg(size.height()));
    tap(custom);
    settle();
    auto* study = dynamic_cast<IRStudyTheCustomViewController*>(nav->topViewController());
    ASSERT_NE(study, nullptr);
    EXPECT_TRUE(study->isCreate());
    EXPECT_EQ(study->theIRSceneInfo(), screen->iRSceneInfo());
  }
}
