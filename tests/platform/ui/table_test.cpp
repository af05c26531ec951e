// Table views (sections, heights, reuse, selection, swipe-to-delete) and collection views.
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

#include "platform/ui/collection_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/scroll_list.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "support/ui_test.h"

using namespace lintel::platform;
using lintel::testing::screenshot;
using lintel::testing::swipe;
using lintel::testing::tap;
using lintel::testing::UiTest;

namespace {

class Rooms : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  std::vector<std::vector<QString>> rows{{"客厅灯", "卧室灯", "走廊灯"}, {}};
  // The detail texts of the first section's rows ("开" for each when empty).
  std::vector<QString> details;
  int made = 0;
  std::vector<IndexPath> selected;
  bool deletes = true;
  // Rows with their own controls: a clear button over the whole row (it selects the row, as
  // many screens do), a switch and a slider on top of it.
  bool controls = false;
  // Rows that hold a strip of icons wider than the row, which scrolls sideways.
  bool strips = false;
  int coverTaps = 0, switchFlips = 0;

  void loadView() override {
    table = new TableView(TableViewStyle::Grouped);
    table->setDataSource(this);
    table->setDelegate(this);
    setView(table);
  }
  int numberOfSectionsInTableView(TableView*) override { return int(rows.size()); }
  int tableViewNumberOfRowsInSection(TableView*, int s) override { return int(rows[s].size()); }
  TableViewCell* tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) override {
    auto* cell = tv->dequeueReusableCellWithIdentifier("room");
    if (!cell) {
      cell = new TableViewCell(TableViewCell::StyleValue1, "room");
      ++made;
    }
    cell->textLabel()->setText(rows[ip.section][ip.row]);
    cell->detailTextLabel()->setText(ip.section != 0                        ? QString()
                                     : std::size_t(ip.row) < details.size() ? details[std::size_t(ip.row)]
                                                                             : QStringLiteral("开"));
    cell->setAccessoryType(TableViewCell::AccessoryDisclosureIndicator);
    if (controls && !cell->findChild<Button*>("cover")) {
      auto* cover = new Button(cell->contentView());
      cover->setObjectName("cover");
      cover->setGeometry(cell->contentView()->rect());
      QObject::connect(cover, &Button::touchUpInside, [this] { ++coverTaps; });
      auto* sw = new Switch(cell->contentView());
      sw->setObjectName("switch");
      sw->setGeometry(200, 6, 51, 31);
      QObject::connect(sw, &Switch::clicked, [this] { ++switchFlips; });
      auto* slider = new Slider(cell->contentView());
      slider->setObjectName("slider");
      slider->setGeometry(20, 6, 150, 31);
      slider->setMaximumValue(100);
      for (QWidget* w : cell->contentView()->findChildren<QWidget*>()) w->show();
    }
    if (strips && !cell->findChild<QScrollArea*>("strip")) {
      auto* strip = new QScrollArea(cell->contentView());
      strip->setObjectName("strip");
      setUpHorizontalStrip(strip);
      auto* icons = new QWidget;
      icons->resize(900, 36);
      strip->setWidget(icons);
      strip->setGeometry(0, 0, 300, 44);
      strip->show();
    }
    return cell;
  }
  QString tableViewTitleForHeaderInSection(TableView*, int s) override { return s == 0 ? "照明" : "传感器"; }
  QString tableViewTitleForFooterInSection(TableView*, int s) override { return s == 1 ? "左滑可删除设备" : ""; }
  double tableViewHeightForRowAtIndexPath(TableView*, IndexPath ip) override { return ip.section == 1 ? 60 : -1; }
  void tableViewDidSelectRowAtIndexPath(TableView*, IndexPath ip) override { selected.push_back(ip); }
  bool commitsEditingStyle() const override { return deletes; }
  void tableViewCommitEditingStyle(TableView* tv, EditingStyle, IndexPath ip) override {
    rows[ip.section].erase(rows[ip.section].begin() + ip.row);
    tv->deleteRowsAtIndexPaths({ip});
  }
  TableView* table = nullptr;
};

class TableTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window = std::make_unique<Window>();
    rooms = new Rooms;
    rooms->setTitle("房间");
    window->setRootViewController(new NavigationController(rooms));
    window->makeKeyAndVisible();
  }
  std::unique_ptr<Window> window;
  Rooms* rooms = nullptr;
};

}  // namespace

TEST_F(TableTest, SectionsHeadersFootersAndHeights) {
  rooms->rows[1] = {"前门门磁", "卧室温湿度"};
  rooms->table->reloadData();
  TableView* t = rooms->table;
  EXPECT_EQ(t->numberOfSections(), 2);
  EXPECT_EQ(t->rectForHeaderInSection(0), QRect(0, 0, t->viewport()->width(), 38));
  EXPECT_EQ(t->rectForRowAtIndexPath({0, 0}).top(), 38);
  EXPECT_EQ(t->rectForRowAtIndexPath({0, 2}).height(), 44);
  QRect footer0 = t->rectForFooterInSection(0);
  EXPECT_EQ(footer0.height(), 10);  // grouped, no title
  EXPECT_EQ(t->rectForRowAtIndexPath({1, 0}).height(), 60);
  EXPECT_EQ(t->rectForFooterInSection(1).height(), 30);
  ASSERT_NE(t->headerViewForSection(1), nullptr);
  EXPECT_EQ(t->cellForRowAtIndexPath({0, 1})->textLabel()->text(), "卧室灯");
  screenshot(window.get(), "table_grouped");
  // Turned, the rows take the new width.
  window->resize(667, 375);
  EXPECT_EQ(t->cellForRowAtIndexPath({0, 0})->width(), t->viewport()->width());
  EXPECT_EQ(t->viewport()->width(), 667);
  screenshot(window.get(), "table_grouped_landscape");
}

// A row filled again (a reload hands the cells out anew, another row's cell to each row) is laid
// out for what it holds now: its detail word keeps its full size beside a name, at every width
// the window takes; none keeps the frame its cell had for a shorter word, or for a narrower row.
TEST_F(TableTest, ARowFilledAgainKeepsItsWordsAtFullSizeAtEveryWidth) {
  rooms->rows[0] = {"Living room television", "Hall", "Bedroom air conditioner"};
  rooms->details = {"Television", "Fan", "Air conditioner"};
  rooms->table->reloadData();
  auto fullSize = [&](const char* when) {
    SCOPED_TRACE(when);
    for (int r = 0; r < 3; ++r) {
      TableViewCell* cell = rooms->table->cellForRowAtIndexPath({0, r});
      ASSERT_NE(cell, nullptr) << r;
      EXPECT_EQ(cell->detailTextLabel()->text(), rooms->details[std::size_t(r)]);
      EXPECT_EQ(cell->detailTextLabel()->fittedFont().pixelSize(), cell->detailTextLabel()->font().pixelSize())
          << r << " " << cell->detailTextLabel()->width() << " wide";
      EXPECT_EQ(cell->detailTextLabel()->drawnText(), rooms->details[std::size_t(r)]) << r;
    }
  };
  fullSize("first filled at 375");
  for (QSize size : {QSize(320, 568), QSize(667, 375), QSize(1280, 1024), QSize(375, 667)}) {
    window->resize(size);
    settle();
    rooms->table->reloadData();
    fullSize(QStringLiteral("filled again at %1").arg(size.width()).toUtf8().constData());
  }
  screenshot(window.get(), "table_rows_filled_again");
}

// A title without a detail takes its row up to the row's margin: no gap is kept for a detail
// that does not show. Beside a detail, the gap stands.
TEST_F(TableTest, ATitleAloneTakesItsRowToTheMargin) {
  rooms->rows[0] = {"Living room television", "Hall"};
  rooms->details = {"", "Fan"};
  rooms->table->reloadData();
  settle();
  TableViewCell* alone = rooms->table->cellForRowAtIndexPath({0, 0});
  TableViewCell* beside = rooms->table->cellForRowAtIndexPath({0, 1});
  ASSERT_NE(alone, nullptr);
  ASSERT_NE(beside, nullptr);
  EXPECT_FALSE(alone->detailTextLabel()->isVisible());
  EXPECT_EQ(alone->textLabel()->geometry().right() + 1, alone->contentView()->width() - 15);
  EXPECT_EQ(beside->textLabel()->geometry().right() + 1 + 8, beside->detailTextLabel()->geometry().left());
}

// A list left open over the window (a pop-up's list that covers it) lays its rows out again when
// the window is maximised and restored: every row as wide as the list, its words whole.
TEST_F(TableTest, AnOpenListLaysItsRowsOutAgainThroughAResize) {
  auto* list = new TableView(TableViewStyle::Plain);
  list->setObjectName("openList");
  Rooms source;
  source.rows = {{"Television", "Air conditioner", "Set-top box"}};
  list->setDataSource(&source);
  window->addSubview(list);
  list->setGeometry(window->rect());
  list->reloadData();
  for (QSize size : {QSize(1280, 1024), QSize(320, 568), QSize(375, 667)}) {
    window->resize(size);
    settle();
    EXPECT_EQ(list->width(), size.width());
    for (TableViewCell* cell : list->visibleCells()) {
      EXPECT_EQ(cell->width(), list->viewport()->width());
      EXPECT_EQ(cell->textLabel()->drawnText(), cell->textLabel()->text());
      EXPECT_GE(cell->textLabel()->geometry().right(), cell->width() / 2);
    }
  }
  delete list;
}

TEST_F(TableTest, CellsAreReusedWhileScrolling) {
  rooms->rows[0].clear();
  for (int i = 0; i < 100; ++i) rooms->rows[0].push_back(QString("设备 %1").arg(i));
  rooms->table->reloadData();
  int madeFirst = rooms->made;
  EXPECT_LT(madeFirst, 20);
  for (int y = 0; y < 3000; y += 200) rooms->table->verticalScrollBar()->setValue(y);
  EXPECT_LE(rooms->made, madeFirst + 2);
  auto cell = rooms->table->cellForRowAtIndexPath({0, 65});
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->textLabel()->text(), "设备 65");
  EXPECT_EQ(rooms->table->cellForRowAtIndexPath({0, 10}), nullptr);
}

TEST_F(TableTest, TapSelectsAndTellsTheDelegate) {
  TableViewCell* cell = rooms->table->cellForRowAtIndexPath({0, 2});
  tap(cell);
  EXPECT_EQ(rooms->selected, (std::vector<IndexPath>{{0, 2}}));
  EXPECT_TRUE(cell->isSelected());
  rooms->table->deselectRowAtIndexPath({0, 2}, true);
  EXPECT_FALSE(cell->isSelected());
  EXPECT_FALSE(rooms->table->indexPathForSelectedRow().has_value());
}

TEST_F(TableTest, SwipeShowsDeleteAndItsTapCommits) {
  TableViewCell* cell = rooms->table->cellForRowAtIndexPath({0, 1});
  swipe(cell, QPoint(300, 20), QPoint(150, 22));
  advance(200);
  ASSERT_TRUE(rooms->table->indexPathShowingDeleteButton().has_value());
  EXPECT_EQ(*rooms->table->indexPathShowingDeleteButton(), (IndexPath{0, 1}));
  EXPECT_TRUE(rooms->selected.empty());
  screenshot(window.get(), "table_swipe_delete");
  auto* del = cell->findChild<QWidget*>("deleteButton");
  ASSERT_NE(del, nullptr);
  EXPECT_EQ(del->geometry().right(), cell->width() - 1);
  tap(del);
  EXPECT_EQ(rooms->rows[0], (std::vector<QString>{"客厅灯", "走廊灯"}));
  EXPECT_EQ(rooms->table->numberOfRowsInSection(0), 2);
}

// A finger that lands on one of the row's controls: a tap is the control's, a drag that
// becomes a swipe is the row's (the control's touch is cancelled), a vertical drag scrolls.
TEST_F(TableTest, ADragFromARowsControlsIsTheRowsSwipeAndNoTap) {
  rooms->controls = true;
  rooms->rows[0].clear();
  for (int i = 0; i < 30; ++i) rooms->rows[0].push_back(QString("设备 %1").arg(i));
  rooms->table->reloadData();
  TableViewCell* cell = rooms->table->cellForRowAtIndexPath({0, 1});
  ASSERT_NE(cell, nullptr);
  auto* cover = cell->findChild<Button*>("cover");
  auto* sw = cell->findChild<Switch*>("switch");
  auto* slider = cell->findChild<Slider*>("slider");
  ASSERT_TRUE(cover && sw && slider);
  tap(cover, QPoint(290, 20));
  EXPECT_EQ(rooms->coverTaps, 1);
  tap(sw);
  EXPECT_EQ(rooms->switchFlips, 1);

  const QPoint fromCover = cell->contentView()->mapTo(cell, QPoint(290, 20));
  const QPoint fromSwitch = sw->mapTo(cell, sw->rect().center());
  for (QPoint from : {fromCover, fromSwitch}) {
    swipe(cell, from, from - QPoint(150, 0));
    advance(200);
    ASSERT_TRUE(rooms->table->indexPathShowingDeleteButton().has_value()) << from.x();
    EXPECT_EQ(*rooms->table->indexPathShowingDeleteButton(), (IndexPath{0, 1}));
    EXPECT_EQ(rooms->coverTaps, 1) << from.x();
    EXPECT_EQ(rooms->switchFlips, 1) << from.x();
    EXPECT_FALSE(cover->isTracking());
    EXPECT_FALSE(sw->isDown());
    // A swipe to the right from the control hides it again, and is no tap either.
    swipe(cell, from - QPoint(60, 0), from + QPoint(40, 0));
    advance(200);
    EXPECT_FALSE(rooms->table->indexPathShowingDeleteButton().has_value()) << from.x();
    EXPECT_EQ(rooms->coverTaps, 1);
    EXPECT_EQ(rooms->switchFlips, 1);
  }
  EXPECT_TRUE(rooms->selected.empty());

  // The slider keeps its drag.
  swipe(slider, QPoint(140, 15), QPoint(20, 15));
  advance(200);
  EXPECT_FALSE(rooms->table->indexPathShowingDeleteButton().has_value());
  EXPECT_LT(slider->value(), 10);

  // An upward drag from the covering button scrolls the table, and taps nothing.
  const int before = rooms->table->verticalScrollBar()->value();
  swipe(cover, QPoint(290, 20), QPoint(290, -100));
  EXPECT_GT(rooms->table->verticalScrollBar()->value(), before);
  EXPECT_EQ(rooms->coverTaps, 1);
}

TEST_F(TableTest, SwipeDoesNothingWithoutCommittingDataSourceAndTapHidesDelete) {
  rooms->deletes = false;
  TableViewCell* cell = rooms->table->cellForRowAtIndexPath({0, 0});
  swipe(cell, QPoint(300, 20), QPoint(150, 20));
  EXPECT_FALSE(rooms->table->indexPathShowingDeleteButton().has_value());
  rooms->deletes = true;
  swipe(cell, QPoint(300, 20), QPoint(150, 20));
  advance(200);
  ASSERT_TRUE(rooms->table->indexPathShowingDeleteButton().has_value());
  tap(rooms->table->cellForRowAtIndexPath({0, 2}));  // hides, does not select
  advance(200);
  EXPECT_FALSE(rooms->table->indexPathShowingDeleteButton().has_value());
  EXPECT_TRUE(rooms->selected.empty());
  EXPECT_EQ(rooms->rows[0].size(), 3u);
}

namespace {

class Tile : public CollectionViewCell {
 public:
  Tile() {
    label = new Label(contentView());
    label->setAlignment(Qt::AlignCenter);
    label->setFontSize(13);
    label->setTextColor(QColor(0x33, 0x33, 0x33));
    setBackgroundColor(QColor(0xF0, 0xF3, 0xF7));
    setCornerRadius(8);
  }
  void layoutSubviews() override { label->setGeometry(contentView()->rect()); }
  Label* label;
};

class Grid : public CollectionViewDataSource, public CollectionViewDelegate {
 public:
  int count = 10;
  std::vector<IndexPath> picked;
  int collectionViewNumberOfItemsInSection(CollectionView*, int) override { return count; }
  CollectionViewCell* collectionViewCellForItemAtIndexPath(CollectionView* cv, IndexPath ip) override {
    auto* c = static_cast<Tile*>(cv->dequeueReusableCellWithReuseIdentifier("tile", ip));
    c->label->setText(QString("键 %1").arg(ip.item() + 1));
    return c;
  }
  void collectionViewDidSelectItemAtIndexPath(CollectionView*, IndexPath ip) override { picked.push_back(ip); }
};

}  // namespace

TEST_F(TableTest, CollectionLaysOutAGridAndSelects) {
  CollectionView cv;
  Grid grid;
  cv.registerCellClass("tile", [] { return new Tile; });
  FlowLayout l;
  l.itemSize = QSize(100, 80);
  l.minimumInteritemSpacing = 10;
  l.minimumLineSpacing = 12;
  l.sectionInset = {15, 15, 15, 15};
  cv.setLayout(l);
  cv.setDataSource(&grid);
  cv.setDelegate(&grid);
  cv.resize(375, 600);
  cv.show();
  cv.reloadData();
  // Three to a line: 15 + 3 * 100 + 2 * 22.5 + 15 = 375.
  EXPECT_EQ(cv.frameForItemAtIndexPath(IndexPath::forItem(0, 0)), QRect(15, 15, 100, 80));
  EXPECT_EQ(cv.frameForItemAtIndexPath(IndexPath::forItem(2, 0)).right(), 375 - 15 - 1);
  EXPECT_EQ(cv.frameForItemAtIndexPath(IndexPath::forItem(3, 0)).topLeft(), QPoint(15, 15 + 80 + 12));
  // The last line keeps the minimum spacing.
  EXPECT_EQ(cv.frameForItemAtIndexPath(IndexPath::forItem(9, 0)).topLeft(), QPoint(15, 15 + 3 * 92));
  EXPECT_EQ(cv.contentSize().height(), 15 + 4 * 80 + 3 * 12 + 15);
  tap(cv.cellForItemAtIndexPath(IndexPath::forItem(4, 0)));
  EXPECT_EQ(grid.picked, (std::vector<IndexPath>{IndexPath::forItem(4, 0)}));
  screenshot(&cv, "collection_grid");

  // Many keys scroll; a drag moves the grid and is not a tap.
  grid.count = 60;
  cv.reloadData();
  QPoint from = cv.cellForItemAtIndexPath(IndexPath::forItem(12, 0))->mapTo(&cv, QPoint(50, 40));
  QTest::mousePress(cv.windowHandle(), Qt::LeftButton, {}, from);
  for (int i = 1; i <= 5; ++i) QTest::mouseMove(cv.windowHandle(), from - QPoint(0, 40 * i));
  QTest::mouseRelease(cv.windowHandle(), Qt::LeftButton, {}, from - QPoint(0, 200));
  EXPECT_EQ(cv.verticalScrollBar()->value(), 200);
  EXPECT_EQ(grid.picked.size(), 1u);
}

namespace {
// Presses the row at `ip` and moves the mouse by `dy` points, in steps, in the window's
// frame (the row moves away under the mouse as the table scrolls); releases when asked.
void dragRow(TableView* t, IndexPath ip, int dy, bool release = true) {
  TableViewCell* cell = t->cellForRowAtIndexPath(ip);
  ASSERT_NE(cell, nullptr);
  QWindow* w = cell->window()->windowHandle();
  ASSERT_NE(w, nullptr);
  QPoint from = cell->mapTo(cell->window(), QPoint(100, cell->height() / 2));
  QTest::mousePress(w, Qt::LeftButton, {}, from);
  for (int i = 1; i <= 6; ++i) QTest::mouseMove(w, from + QPoint(0, dy * i / 6));
  if (release) QTest::mouseRelease(w, Qt::LeftButton, {}, from + QPoint(0, dy));
}
}  // namespace

TEST_F(TableTest, DraggingScrollsLikeAFinger) {
  rooms->rows[0].clear();
  for (int i = 0; i < 60; ++i) rooms->rows[0].push_back(QString("设备 %1").arg(i));
  rooms->table->reloadData();
  dragRow(rooms->table, {0, 8}, -300);
  EXPECT_EQ(rooms->table->contentOffset().y(), 300);
  EXPECT_TRUE(rooms->selected.empty());  // a drag is not a tap
}

// An up-and-down wheel over a row's sideways strip, or over the strip's thin bar, is the list's:
// the strip does not swallow it.
TEST_F(TableTest, AnUpAndDownWheelOverASidewaysStripScrollsTheList) {
  rooms->strips = true;
  rooms->rows[0].clear();
  for (int i = 0; i < 30; ++i) rooms->rows[0].push_back(QString("设备 %1").arg(i));
  rooms->table->reloadData();
  settle();
  TableViewCell* cell = rooms->table->cellForRowAtIndexPath({0, 1});
  ASSERT_NE(cell, nullptr);
  auto* strip = cell->findChild<QScrollArea*>("strip");
  ASSERT_NE(strip, nullptr);
  ASSERT_TRUE(strip->horizontalScrollBar()->isVisible());
  for (QWidget* over : {static_cast<QWidget*>(strip->viewport()), static_cast<QWidget*>(strip->horizontalScrollBar())}) {
    SCOPED_TRACE(over->metaObject()->className());
    rooms->table->verticalScrollBar()->setValue(0);
    const QPoint at = over->mapTo(window.get(), over->rect().center());
    QWidget* under = window->childAt(at);
    ASSERT_TRUE(under == over || over->isAncestorOf(under));
    lintel::testing::detail::sendWheel(window.get(), at, -1);
    EXPECT_GT(rooms->table->contentOffset().y(), 0);
    EXPECT_EQ(strip->horizontalScrollBar()->value(), 0);
  }
}

TEST_F(TableTest, PullingPastTheTopRefreshesUntilEnded) {
  TableView* t = rooms->table;
  int refreshes = 0;
  RefreshControl* header = t->addHeaderRefresh([&] { ++refreshes; });
  header->setTexts("下拉刷新设备", "松开立即刷新", "正在刷新...");
  int firstRow = t->rectForRowAtIndexPath({0, 0}).top();

  dragRow(t, {0, 0}, 80);  // pulled 40: not far enough
  EXPECT_EQ(refreshes, 0);
  EXPECT_EQ(header->state(), RefreshControl::Idle);
  EXPECT_FALSE(header->isVisible());

  dragRow(t, {0, 0}, 150, false);  // pulled 75
  EXPECT_EQ(header->state(), RefreshControl::WillRefresh);
  EXPECT_EQ(header->text(), "松开立即刷新");
  QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, QPoint(100, 300));
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(header->isRefreshing());
  EXPECT_EQ(header->text(), "正在刷新...");
  EXPECT_EQ(t->rectForRowAtIndexPath({0, 0}).top(), firstRow + RefreshControl::kHeight);
  screenshot(window.get(), "table_refreshing");
  header->endRefreshing();
  EXPECT_EQ(t->rectForRowAtIndexPath({0, 0}).top(), firstRow);
  EXPECT_FALSE(header->isVisible());
}

TEST_F(TableTest, PullingUpPastTheEndLoadsMore) {
  TableView* t = rooms->table;
  int more = 0;
  RefreshControl* footer = t->addFooterRefresh([&] { ++more; });
  dragRow(t, {0, 2}, -150);
  EXPECT_EQ(more, 1);
  EXPECT_TRUE(footer->isRefreshing());
  footer->endRefreshing();
  EXPECT_EQ(footer->state(), RefreshControl::Idle);
  footer->beginRefreshing();  // a screen may start it in code
  EXPECT_EQ(more, 2);
}
