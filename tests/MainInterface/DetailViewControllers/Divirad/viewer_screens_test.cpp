// What the viewer's screens draw: every back button shows its title beside a small arrow (not
// under an arrow stretched over the button), in a colour that reads on the bar; each screen's
// content starts right under the bar; list footers take no room and the "loading more" row
// shows inside the window.
#include <QFontMetricsF>
#include <QJsonArray>
#include <functional>

#include "Common/DiviradButton.h"
#include "MainInterface/DetailViewControllers/Divirad/AlarmInfoViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/DeviceManageViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/DiviradDetailViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/PicShowController.h"
#include "MainInterface/DetailViewControllers/Divirad/SnapshotViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/VideoPlayViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/VisitorlogViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKAddDeviceViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKVideoCallController.h"
#include "platform/ui/controls.h"
#include "support/screen_checks.h"
#include "support/ui_test.h"
#include "viewer_stage.h"

using namespace viewertest;
using lintel::platform::Button;
using lintel::platform::ViewController;
using lintel::testing::shownInside;

namespace {

class ViewerScreensTest : public ViewerStage {
 protected:
  template <class Screen>
  Screen* push(Screen* screen) {
    nav->pushViewController(screen, false);
    settle();
    return screen;
  }
  // Where the bar ends, in window coordinates.
  int barBottom() const { return nav->navigationBar()->mapTo(window.get(), QPoint(0, nav->navigationBar()->height())).y(); }
};

// The title of `b` is drawn whole in a readable size, beside its arrow and not under it, in a
// colour that reads against the bar behind it.
::testing::AssertionResult backButtonReads(Button* b) {
  if (!b) return ::testing::AssertionFailure() << "no back button";
  const std::string name = b->objectName().toStdString();
  if (!b->backgroundImage().isNull()) return ::testing::AssertionFailure() << name << " stretches a picture over its title";
  const QRectF content = b->contentRectForBounds(b->rect());
  const QRectF title = b->titleRectForContentRect(content), arrow = b->imageRectForContentRect(content);
  if (arrow.isEmpty()) return ::testing::AssertionFailure() << name << " has no arrow";
  if (title.intersects(arrow)) return ::testing::AssertionFailure() << name << ": the arrow covers the title";
  const QFont font = b->titleFont();
  if (QFontMetricsF(font).horizontalAdvance(b->currentTitle()) > title.width() + 1)
    return ::testing::AssertionFailure() << name << ": the title is cut";
  if (font.pixelSize() < 10) return ::testing::AssertionFailure() << name << ": the title is " << font.pixelSize() << " px";
  // The bar's colour behind the title: the grab's pixel just beside the button.
  QWidget* top = b->window();
  const QImage shot = top->grab().toImage();
  const QPoint beside = b->mapTo(top, QPoint(b->width() + 2, b->height() / 2));
  const QColor bar = shot.pixelColor(beside * shot.devicePixelRatio());
  const double ratio = lintel::testing::contrastRatio(b->titleColor(), bar);
  if (ratio < 3.0)
    return ::testing::AssertionFailure() << name << ": title " << b->titleColor().name().toStdString() << " on "
                                         << bar.name().toStdString() << " has contrast " << ratio;
  return ::testing::AssertionSuccess();
}

TEST_F(ViewerScreensTest, EveryBackButtonShowsItsTitleBesideTheArrow) {
  const struct {
    const char* button;
    std::function<ViewController*()> make;
  } screens[] = {
      {"detailBackButton",
       [] {
         auto* s = new DiviradDetailViewController;
         s->setBid(QStringLiteral("B1"));
         return s;
       }},
      {"addBackButton", [] { return new YKAddDeviceViewController; }},
      {"alarmBackButton",
       [] {
         auto* s = new AlarmInfoViewController;
         s->setDeviceBid(QStringLiteral("B1"));
         return s;
       }},
      {"settingsBackButton", [] { return new DeviceManageViewController; }},
      {"chooseBackButton", [] { return SettingChooseViewController::initWithRow(0, {QStringLiteral("1")}); }},
      {"visitorBackButton", [] { return new VisitorlogViewController; }},
      {"snapshotBackButton",
       [] {
         auto* s = new SnapshotViewController;
         s->setDeviceUid(QStringLiteral("D1"));
         return s;
       }},
      {"picBackButton", [] { return PicShowController::withPictures({}, 0, PicShowController::FileMode); }},
      {"videoBackButton", [] { return new VideoPlayViewController; }},
  };
  for (const auto& c : screens) {
    ViewController* screen = push(c.make());
    auto* back = qobject_cast<Button*>(screen->navigationItem()->leftBarButtonItem()->customView());
    ASSERT_NE(back, nullptr) << c.button;
    EXPECT_EQ(back->objectName(), c.button);
    EXPECT_TRUE(shownInside(back, window.get())) << c.button;
    EXPECT_TRUE(backButtonReads(back)) << c.button;
    // It still goes back.
    lintel::testing::windowClick(back);
    settle();
    advance(400);
    EXPECT_EQ(nav->viewControllers().size(), 1u) << c.button;
  }
  // The live view, shown here without a bar, is built with the same button: no picture
  // stretched over its title.
  YKVideoCallController live;
  auto* back = qobject_cast<Button*>(live.navigationItem()->leftBarButtonItem()->customView());
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->backgroundImage().isNull());
  const QRectF content = back->contentRectForBounds(back->rect());
  EXPECT_FALSE(back->titleRectForContentRect(content).intersects(back->imageRectForContentRect(content)));
}

TEST_F(ViewerScreensTest, ThePageAndTheBindingScreenStartRightUnderTheBar) {
  auto* page = new DiviradDetailViewController;
  page->setBid(QStringLiteral("B1"));
  push(page);
  EXPECT_EQ(page->detailView()->mapTo(window.get(), QPoint(0, 0)), QPoint(0, barBottom()));
  EXPECT_EQ(page->detailView()->nameLabel()->mapTo(window.get(), QPoint(0, 0)).y(), barBottom());
  EXPECT_TRUE(shownInside(page->detailView()->featureButton(102), window.get()));
  nav->popViewControllerAnimated(false);
  settle();

  auto* bind = push(new YKAddDeviceViewController);
  YKAddView* v = bind->addView();
  EXPECT_EQ(v->mapTo(window.get(), QPoint(0, 0)), QPoint(0, barBottom()));
  EXPECT_EQ(v->size(), bind->view()->size());  // its grey ground covers the screen
  EXPECT_EQ(v->introLabel()->mapTo(window.get(), QPoint(0, 0)).y(), barBottom() + 40);
  EXPECT_TRUE(shownInside(v->boundButton(), window.get()));
}

TEST_F(ViewerScreensTest, ListsEndAtTheirLastRowAndShowTheirLoadingRowInTheWindow) {
  const QJsonArray alarms{QJsonObject{{"aid", "A1"}, {"bid", "B1"}, {"uid", "D1"}, {"type", 1}, {"time", 1700000000000.0}},
                          QJsonObject{{"aid", "A2"}, {"bid", "B1"}, {"uid", "D1"}, {"type", 1}, {"time", 1699990000000.0}}};
  const QJsonArray rings{QJsonObject{{"fid", "R1"}, {"bid", "B1"}, {"ringtime", 1700000000000.0}},
                         QJsonObject{{"fid", "R2"}, {"bid", "B1"}, {"ringtime", 1699990000000.0}}};
  const struct {
    const char* name;
    std::function<lintel::platform::TableView*()> open;
  } lists[] = {
      {"alarm list",
       [&] {
         auto* s = new AlarmInfoViewController;
         s->setDeviceBid(QStringLiteral("B1"));
         push(s);
         model().alarmList(AlarmList::fromJson({{"method", "almlist"}, {"alarms", alarms}}));
         return s->tableView();
       }},
      {"visitor log",
       [&] {
         auto* s = push(new VisitorlogViewController);
         s->setDeviceBid(QStringLiteral("B1"));
         model().visitorBlock(DoorBellList::fromJson({{"method", "ringlist"}, {"rings", rings}}));
         return s->tableView();
       }},
      {"settings chooser",
       [&] { return push(SettingChooseViewController::initWithRow(0, {QStringLiteral("1"), QStringLiteral("2")}))->mTableView(); }},
  };
  for (const auto& c : lists) {
    lintel::platform::TableView* table = c.open();
    settle();
    ASSERT_NE(table, nullptr) << c.name;
    ASSERT_NE(table->tableFooterView(), nullptr) << c.name;
    EXPECT_EQ(table->tableFooterView()->height(), 0) << c.name;
    EXPECT_EQ(table->mapTo(window.get(), QPoint(0, 0)).y(), barBottom()) << c.name;
    EXPECT_TRUE(shownInside(table, window.get())) << c.name;
    if (lintel::platform::RefreshControl* more = table->refreshFooter()) {
      more->beginRefreshing();
      settle();
      EXPECT_TRUE(more->isRefreshing()) << c.name;
      EXPECT_TRUE(shownInside(more, window.get())) << c.name;
    }
    nav->popViewControllerAnimated(false);
    settle();
  }
}

}  // namespace
