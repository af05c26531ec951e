// The icon chooser on a phone window, offscreen, in virtual time.
#include <gtest/gtest.h>

#include <QScrollArea>

#include <cmath>
#include <memory>

#include "MainInterface/DetailViewControllers/Device/LYChooseIconView.h"
#include "platform/qt/pictures.h"
#include "platform/ui/window.h"
#include "support/ui_test.h"

using namespace lintel::platform;
using lintel::testing::tap;

namespace {

class RecordingIconDelegate : public SelectItemIconDelegate {
 public:
  void selectOneIconImage(const QPixmap& image) override { chosen.push_back(image.toImage()); }
  std::vector<QImage> chosen;
};

class IconChooserTest : public lintel::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window = std::make_unique<Window>();
    window->resize(320, 568);
    window->makeKeyAndVisible();
    settle();
  }
  void TearDown() override {
    LYChooseIconView::defaultChooseIconView()->hide();
    advance(500);
    window.reset();
    UiTest::TearDown();
  }
  LYChooseIconTableViewCell* row(int r) {
    auto* cell = LYChooseIconView::defaultChooseIconView()->theIconsTableView()->cellForRowAtIndexPath({0, r});
    return qobject_cast<LYChooseIconTableViewCell*>(cell);
  }
  std::unique_ptr<Window> window;
};

}  // namespace

TEST_F(IconChooserTest, ScenesTakeTwoRowsAndGroupsThreeFullRows) {
  LYChooseIconView* chooser = LYChooseIconView::defaultChooseIconView();
  chooser->showWithType(0);
  settle();
  ASSERT_TRUE(chooser->isVisible());
  EXPECT_EQ(chooser->theCurrentType(), 100);
  // The panel: (W/8, H/4, 3W/4, H/2) on a backdrop over the window.
  EXPECT_EQ(chooser->geometry(), QRect(40, 142, 240, 284));
  EXPECT_EQ(chooser->modelView()->parentWidget(), window.get());
  ASSERT_EQ(chooser->theIconsTableView()->numberOfRowsInSection(0), 2);
  ASSERT_NE(row(0), nullptr);
  EXPECT_EQ(row(0)->iconButtons().size(), 6u);
  ASSERT_NE(row(1), nullptr);
  EXPECT_EQ(row(1)->iconButtons().size(), 2u);
  EXPECT_EQ(row(1)->iconButtons()[1]->geometry(), QRect(130, 5, 120, 90));
  auto* header = chooser->findChild<Label*>("chooseIconHeaderLabel");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->text(), "Icons:场景");
  lintel::testing::screenshot(window.get(), "icon_chooser_scenes");

  // The same rows, shown again for groups, hold the group icons of their new row.
  chooser->showWithType(1);
  settle();
  EXPECT_EQ(chooser->theCurrentType(), 101);
  ASSERT_EQ(chooser->theIconsTableView()->numberOfRowsInSection(0), 3);
  for (int r = 0; r < 3; ++r) {
    ASSERT_NE(row(r), nullptr);
    EXPECT_EQ(row(r)->iconButtons().size(), 6u) << r;
  }
  QWidget* groupsHeader = chooser->theIconsTableView()->headerViewForSection(0);
  ASSERT_NE(groupsHeader, nullptr);
  EXPECT_EQ(groupsHeader->findChild<Label*>("chooseIconHeaderLabel")->text(), "Icons:区域");
  lintel::testing::screenshot(window.get(), "icon_chooser_groups");
}

TEST_F(IconChooserTest, TheThirdButtonOfTheSecondGroupRowPassesGroupIcon9AndCloses) {
  LYChooseIconView* chooser = LYChooseIconView::defaultChooseIconView();
  auto delegate = std::make_unique<RecordingIconDelegate>();
  chooser->setDelegate(delegate.get());
  chooser->showWithType(1);
  settle();
  ASSERT_NE(row(1), nullptr);
  // The row scrolls sideways: the third icon is brought into view first, as a finger would.
  Button* third = row(1)->iconButtons().at(2);
  ASSERT_NE(third->parentWidget(), nullptr);
  for (QWidget* p = third->parentWidget(); p; p = p->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(p)) {
      area->ensureWidgetVisible(third, 0, 0);
      break;
    }
  tap(third);
  ASSERT_EQ(delegate->chosen.size(), 1u);
  EXPECT_EQ(delegate->chosen[0], imageNamed("group_icons_9").toImage());
  EXPECT_NE(delegate->chosen[0], imageNamed("group_icons_8").toImage());
  EXPECT_EQ(chooser->delegate(), nullptr);
  QPointer<View> backdrop = chooser->modelView();
  advance(450);
  EXPECT_TRUE(backdrop.isNull());
  EXPECT_FALSE(chooser->isVisible());
}

TEST_F(IconChooserTest, ATapOnTheBackdropClosesWithoutAChoice) {
  LYChooseIconView* chooser = LYChooseIconView::defaultChooseIconView();
  auto delegate = std::make_unique<RecordingIconDelegate>();
  chooser->setDelegate(delegate.get());
  chooser->showWithType(0);
  settle();
  QPointer<View> backdrop = chooser->modelView();
  // A tap on the panel itself does nothing.
  tap(chooser, QPoint(5, 5));
  EXPECT_TRUE(chooser->isShown());
  tap(backdrop, QPoint(10, 10));
  EXPECT_FALSE(chooser->isShown());
  advance(450);
  EXPECT_TRUE(backdrop.isNull());
  EXPECT_TRUE(delegate->chosen.empty());
  // A choice with no delegate only closes.
  chooser->showWithType(0);
  settle();
  tap(row(0)->iconButtons().at(0));
  EXPECT_FALSE(chooser->isShown());
  EXPECT_TRUE(delegate->chosen.empty());
}

// Shown at one window size and the window then grown within its orientation, maximised or
// restored: the panel takes its frame from the window as it is now, its rows no wider than the
// panel, and an icon pressed through the window is chosen.
TEST_F(IconChooserTest, FollowsEveryChangeOfTheWindowsSize) {
  LYChooseIconView* chooser = LYChooseIconView::defaultChooseIconView();
  auto delegate = std::make_unique<RecordingIconDelegate>();
  struct Case {
    QSize opened, shown;
  } cases[] = {{{320, 568}, {375, 667}}, {{1280, 1024}, {375, 667}}, {{375, 667}, {1280, 1024}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.opened.width() << " x " << c.opened.height() << " to " << c.shown.width()
                                    << " x " << c.shown.height());
    window->resize(c.opened);
    settle();
    chooser->setDelegate(delegate.get());
    chooser->showWithType(0);
    settle();
    window->resize(c.shown);
    settle();
    const double W = c.shown.width(), H = c.shown.height();
    EXPECT_EQ(chooser->modelView()->size(), c.shown);
    EXPECT_EQ(chooser->geometry(), QRect(int(std::lround(W / 8)), int(std::lround(H / 4)), int(std::lround(3 * W / 4)),
                                         int(std::lround(H / 2))));
    for (int r = 0; r < 2; ++r) {
      ASSERT_NE(row(r), nullptr);
      EXPECT_LE(row(r)->width(), chooser->width()) << r;
    }
    // The header's band spans the panel: its picture is drawn over the whole header.
    QWidget* header = chooser->theIconsTableView()->headerViewForSection(0);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->width(), chooser->theIconsTableView()->viewport()->width());
    header->grab();  // paints it: it notes what it drew
    const auto band = lintel::platform::drawnPictures(header);
    ASSERT_EQ(band.size(), 1u);
    EXPECT_EQ(band[0].rect.toAlignedRect(), header->rect());
    const std::size_t before = delegate->chosen.size();
    lintel::testing::windowClick(row(0)->iconButtons().at(0));
    EXPECT_EQ(delegate->chosen.size(), before + 1);
    EXPECT_FALSE(chooser->isShown());
    advance(450);
  }
}

TEST_F(IconChooserTest, FollowsARotation) {
  LYChooseIconView* chooser = LYChooseIconView::defaultChooseIconView();
  chooser->showWithType(1);
  settle();
  window->resize(568, 320);
  settle();
  EXPECT_FALSE(chooser->isPortrait());
  EXPECT_EQ(chooser->modelView()->size(), QSize(568, 320));
  EXPECT_EQ(chooser->geometry(), QRect(71, 80, 426, 160));
  lintel::testing::screenshot(window.get(), "icon_chooser_landscape");
}
