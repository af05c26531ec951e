// A viewer's visitor log against the fake kit cloud (paging from the last 48 hours, the
// visitor picture, swipe delete and delete-all) and its snapshot gallery on the phone (the
// grid, editing, deleting files, opening the pager). "Now" is fixed at 1700000000 s; delays
// run in virtual time.
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QTest>
#include <time.h>

#include <algorithm>
#include <cmath>

#include "Common/MessageTips.h"
#include "MainInterface/DetailViewControllers/Divirad/PicShowController.h"
#include "MainInterface/DetailViewControllers/Divirad/SnapshotViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/VisitorlogViewController.h"
#include "platform/folders.h"
#include "platform/ui/alert_view.h"
#include "support/ui_test.h"
#include "support/window_wheel.h"
#include "viewer_stage.h"

using namespace viewertest;
using lintel::testing::screenshot;
using lintel::testing::windowClick;
using lintel::platform::CollectionView;
using lintel::platform::IndexPath;

namespace {

constexpr std::int64_t kNow = 1700000000;
constexpr std::int64_t kNewestRing = 1700000000456;

QByteArray jpeg(QColor colour) {
  QImage image(640, 480, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 85);
  return out;
}

QJsonObject ring(int i) {
  return {{"fid", QStringLiteral("R%1").arg(i)},
          {"bid", QStringLiteral("RB%1").arg(i)},  // the record's own bid
          {"ringtime", double(kNewestRing - std::int64_t(i - 1) * 3600000)}};
}

class ViewerLogsTest : public ViewerStage {
 protected:
  void SetUp() override {
    ViewerStage::SetUp();
    ::setenv("TZ", "Asia/Shanghai", 1);
    ::tzset();
    login();
    model().setClockForTests([] { return QDateTime::fromSecsSinceEpoch(kNow); });
  }
  // Rings one an hour back from the newest, answered by time window.
  void serveRings(int count) {
    cloud.setReply(QStringLiteral("ringlist"), [count](const QJsonObject& r) {
      const std::int64_t start = r.value("start").toString().toLongLong(), end = r.value("end").toString().toLongLong();
      QJsonArray out;
      for (int i = 1; i <= count && out.size() < r.value("limit").toInt(); ++i) {
        const std::int64_t t = std::int64_t(ring(i).value("ringtime").toDouble());
        if (t >= start && (end == 0 || t <= end)) out.append(ring(i));
      }
      return QList<QJsonObject>{{{"method", "ringlist"}, {"rings", out}}};
    });
  }
  VisitorlogViewController* openLog() {
    auto* log = new VisitorlogViewController;
    log->setDeviceBid(QStringLiteral("B1"));
    log->setDeviceName(QStringLiteral("Front door"));
    nav->pushViewController(log, false);
    settle();
    return log;
  }
  void waitRows(VisitorlogViewController* log, int n) {
    ASSERT_TRUE(pump([&] { return log->mDataArray().size() == n; })) << log->mDataArray().size();
  }
  // A finger's pull on the table through the window: down (refresh) or up (load more).
  void pull(lintel::platform::TableView* table, bool down) {
    QWindow* w = table->window()->windowHandle();
    const QPoint from = table->mapTo(table->window(), QPoint(150, down ? 100 : 400));
    const QPoint by(0, down ? 200 : -200);
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 6; ++i) QTest::mouseMove(w, from + by * i / 6);
    QTest::mouseRelease(w, Qt::LeftButton, {}, from + by);
    settle();
  }
  lintel::platform::ViewController* top() const { return nav->viewControllers().back(); }
};

TEST_F(ViewerLogsTest, TheVisitorLogStartsFromTheLast48HoursAndPagesBack) {
  serveRings(25);
  VisitorlogViewController* log = openLog();
  advance(199);
  EXPECT_EQ(requests("ringlist"), 0);
  advance(1);
  ASSERT_TRUE(pump([&] { return requests("ringlist") == 1; }));
  EXPECT_TRUE(cloud.received().contains(
      R"({"method":"ringlist","devid":"B1","start":"1699827200000","end":"0","offset":0,"limit":20})"));
  waitRows(log, 20);

  // Rows: the fixed picture, the viewer's name, the ring's time in the phone's zone.
  auto* cell = qobject_cast<VisitorlogCell*>(log->tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->imgView()->imageName(), "call_0");
  EXPECT_FALSE(cell->imgView()->image().isNull());
  EXPECT_EQ(cell->txtLabel()->text(), "Front door");
  EXPECT_EQ(cell->detailLabel()->text(), "2023-11-15 06:13:20");
  screenshot(window.get(), QStringLiteral("visitor_log"));

  // Pulled up: 48 hours before the oldest shown, up to a millisecond before it.
  const std::int64_t t = log->mDataArray().last()->ringtime();
  auto* table = log->tableView();
  table->setContentOffset(QPoint(0, table->contentSize().height() - table->viewport()->height()));
  settle();
  pull(table, false);
  waitRows(log, 25);
  const QJsonObject more = cloud.receivedWithMethod("ringlist").last();
  EXPECT_EQ(more.value("start").toString(), QString::number(t - 172800000));
  EXPECT_EQ(more.value("end").toString(), QString::number(t - 1));
  EXPECT_EQ(log->tableView()->refreshFooter()->isRefreshing(), false);
  // Nothing older: said so, rows kept.
  log->loadMoreData();
  ASSERT_TRUE(pump([&] { return tips(log->view()).contains(tableText("noMoreData")); }));
  EXPECT_TRUE(tipReads(log->view(), tableText("noMoreData")));
  EXPECT_EQ(log->mDataArray().size(), 25);
  // Pulled down: the first page again, in place of the list.
  advance(3000);  // the tip goes
  table->setContentOffset(QPoint(0, 0));
  settle();
  pull(table, true);
  waitRows(log, 20);
  EXPECT_EQ(cloud.receivedWithMethod("ringlist").last().value("start").toString(), "1699827200000");
  // A refresh with nothing in it empties the list, without a tip.
  serveRings(0);
  pull(table, true);
  waitRows(log, 0);
  EXPECT_TRUE(tips(log->view()).isEmpty());
}

// A viewer named as long as a name may be, in a window 320 points wide with rows enough to
// scroll: each row's name keeps both of its ends and as many characters as its label holds,
// less than one more character's width short of its end (the label runs to the scroll bar's gap).
TEST_F(ViewerLogsTest, ALongNameInTheLogTakesItsRoomToTheLetter) {
  window->resize(320, 568);
  settle();
  serveRings(25);
  auto* log = new VisitorlogViewController;
  log->setDeviceBid(QStringLiteral("B1"));
  const QString name = QStringLiteral("WWWWWWWWWWWWWWWWW1");
  log->setDeviceName(name);
  nav->pushViewController(log, false);
  settle();
  advance(200);
  waitRows(log, 20);
  settle();
  auto* cell = qobject_cast<VisitorlogCell*>(log->tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(cell, nullptr);
  lintel::platform::Label* label = cell->txtLabel();
  const QString drawn = label->drawnText();
  EXPECT_TRUE(drawn.startsWith("WW") && drawn.endsWith("W1") && drawn.contains(QChar(0x2026))) << drawn.toStdString();
  const auto unused = lintel::testing::legibility::unusedNameRoom(name, drawn, label->contentsRect().width(), false,
                                                                  [&](int line) { return label->drawnLineFont(line); });
  ASSERT_TRUE(unused) << drawn.toStdString();
  EXPECT_LT(unused->unused, unused->next) << "\"" << drawn.toStdString() << "\" leaves " << unused->unused << " of "
                                          << label->contentsRect().width() << " points";
  screenshot(window.get(), QStringLiteral("visitor_log_long_name_320"));
}

TEST_F(ViewerLogsTest, ARingOpensItsPictureAndAnEmptyLogSendsNothingMore) {
  // The fake's own reply: R1 of B1; its picture comes from the file download.
  cloud.addFile("R1", jpeg(Qt::darkCyan));
  VisitorlogViewController* log = openLog();
  advance(200);
  waitRows(log, 1);
  windowClick(log->tableView()->cellForRowAtIndexPath({0, 0}));
  settle();
  auto* pager = qobject_cast<PicShowController*>(top());
  ASSERT_NE(pager, nullptr);
  EXPECT_EQ(pager->mType(), PicShowController::UrlMode);
  EXPECT_EQ(pager->counterText(), "1/1");
  EXPECT_TRUE(pager->imageUrlArray().value(0).contains("file-down")) << pager->imageUrlArray().value(0).toStdString();
  ASSERT_TRUE(pump([&] { return pager->page(0) && !pager->page(0)->pictureView()->image().isNull(); }));
  nav->popViewControllerAnimated(false);
  settle();
  nav->popViewControllerAnimated(false);
  settle();

  // No ring in the last 48 hours: an empty list, and pulling up sends nothing.
  serveRings(0);
  const int before = requests("ringlist");
  log = openLog();
  advance(200);
  ASSERT_TRUE(pump([&] { return requests("ringlist") == before + 1; }));
  roundTripToTheCloud();
  EXPECT_TRUE(log->mDataArray().isEmpty());
  pull(log->tableView(), false);
  roundTripToTheCloud();
  EXPECT_EQ(requests("ringlist"), before + 1);
  EXPECT_TRUE(tips(log->view()).isEmpty());
}

TEST_F(ViewerLogsTest, VisitorsAreDeletedOneBySwipeOrAllAfterAsking) {
  serveRings(3);
  VisitorlogViewController* log = openLog();
  advance(200);
  waitRows(log, 3);
  // A swipe on R1, then its delete button: the record's own bid, its picture id, code 0.
  auto* first = log->tableView()->cellForRowAtIndexPath({0, 0});
  lintel::testing::swipe(first, QPoint(300, 25), QPoint(60, 25));
  settle();
  advance(250);  // the button slides in
  ASSERT_TRUE(log->tableView()->indexPathShowingDeleteButton().has_value());
  auto* del = qobject_cast<lintel::platform::Button*>(first->findChild<QWidget*>("deleteButton"));
  ASSERT_NE(del, nullptr);
  EXPECT_EQ(del->title(), "删除");
  windowClick(del);
  settle();
  ASSERT_TRUE(pump([&] { return requests("delring") == 1; }));
  const QJsonObject one = cloud.receivedWithMethod("delring").first();
  EXPECT_EQ(one.value("bid").toString(), "RB1");
  EXPECT_EQ(one.value("fid").toArray(), QJsonArray{"R1"});
  EXPECT_EQ(one.value("delall").toInt(), 0);
  ASSERT_EQ(log->mDataArray().size(), 2);
  EXPECT_EQ(log->mDataArray().first()->fid(), "R2");

  // The trash asks first; "cancel" leaves everything.
  windowClick(log->trashButton());
  advance(300);  // the alert fades in
  auto* ask = window->findChild<lintel::platform::AlertView*>("deleteAllAlert");
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(ask->title(), "确定要全部删除吗？");
  windowClick(ask->findChild<QWidget*>("alertButton0"));
  settle();
  advance(300);  // the alert fades out
  roundTripToTheCloud();
  EXPECT_EQ(requests("delring"), 1);
  EXPECT_EQ(log->mDataArray().size(), 2);
  // "sure": the list is empty before any reply, then code 2 without ids goes out.
  windowClick(log->trashButton());
  advance(300);
  const auto alerts = window->findChildren<lintel::platform::AlertView*>("deleteAllAlert");
  ASSERT_FALSE(alerts.isEmpty());
  auto* again = alerts.last();
  windowClick(again->findChild<QWidget*>("alertButton1"));
  EXPECT_TRUE(log->mDataArray().isEmpty());
  EXPECT_EQ(log->tableView()->numberOfRowsInSection(0), 0);
  ASSERT_TRUE(pump([&] { return requests("delring") == 2; }));
  const QJsonObject all = cloud.receivedWithMethod("delring").last();
  EXPECT_EQ(all.value("bid").toString(), "B1");
  EXPECT_EQ(all.value("delall").toInt(), 2);
  EXPECT_FALSE(all.contains("fid") && !all.value("fid").toArray().isEmpty());
}

// ---- the gallery --------------------------------------------------------------------------------

class GalleryTest : public ViewerLogsTest {
 protected:
  void SetUp() override {
    ViewerLogsTest::SetUp();
    folder_ = QDir(model().getPhotoDirectryPath()).filePath("D1");
    QDir(folder_).removeRecursively();
  }
  // Five snapshots named as the live view names them; written newest first, so that the
  // folder's own order is not the names' order.
  QStringList writeSnapshots(int n) {
    QDir().mkpath(folder_);
    QStringList names;
    for (int i = n - 1; i >= 0; --i) {
      const QString name = QStringLiteral("2023-11-15 06:1%1:00.jpg").arg(i);
      QFile f(QDir(folder_).filePath(name));
      EXPECT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(jpeg(QColor::fromHsv(i * 60, 200, 220)));
      names.prepend(name);
    }
    return names;
  }
  SnapshotViewController* openGallery() {
    auto* gallery = new SnapshotViewController;
    gallery->setDeviceUid(QStringLiteral("D1"));
    nav->pushViewController(gallery, false);
    settle();
    return gallery;
  }
  void tapItem(SnapshotViewController* g, int i) {
    auto* cell = g->collectionView()->cellForItemAtIndexPath(lintel::platform::IndexPath::forItem(i, 0));
    ASSERT_NE(cell, nullptr) << i;
    windowClick(cell);
    settle();
  }
  QString folder_;
};

TEST_F(GalleryTest, WithoutSnapshotsTheGridIsEmptyAndDeleteIsDisabledInEditing) {
  SnapshotViewController* g = openGallery();
  EXPECT_EQ(g->collectionView()->numberOfItemsInSection(0), 0);
  windowClick(g->editBtn());
  EXPECT_TRUE(g->isEditing());
  ASSERT_TRUE(g->bottomView()->isVisible());
  EXPECT_FALSE(g->deleteBtn()->isEnabled());
  EXPECT_EQ(g->bottomView()->geometry(), QRect(0, g->view()->height() - 50, g->view()->width(), 50));
  EXPECT_EQ(g->collectionView()->height(), g->view()->height() - 50);
  windowClick(g->editBtn());
  EXPECT_FALSE(g->isEditing());
  EXPECT_FALSE(g->bottomView()->isVisible());
  EXPECT_EQ(g->collectionView()->height(), g->view()->height());
}

TEST_F(GalleryTest, SnapshotsAreSelectedDeletedAndOpened) {
  const QStringList names = writeSnapshots(5);
  SnapshotViewController* g = openGallery();
  // Four 87.5-point squares to a line, inset 10/5/10/5, 5 apart; oldest first.
  ASSERT_EQ(g->collectionView()->numberOfItemsInSection(0), 5);
  using lintel::platform::IndexPath;
  EXPECT_EQ(g->collectionView()->exactFrameForItemAtIndexPath(IndexPath::forItem(0, 0)), QRectF(5, 10, 87.5, 87.5));
  EXPECT_EQ(g->collectionView()->exactFrameForItemAtIndexPath(IndexPath::forItem(3, 0)), QRectF(282.5, 10, 87.5, 87.5));
  EXPECT_EQ(g->collectionView()->exactFrameForItemAtIndexPath(IndexPath::forItem(4, 0)), QRectF(5, 102.5, 87.5, 87.5));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(QFileInfo(g->mDataArray()[i]->picStr).fileName(), names[i]);
  auto* firstCell = qobject_cast<SnapshotCell*>(g->collectionView()->cellForItemAtIndexPath(IndexPath::forItem(0, 0)));
  ASSERT_NE(firstCell, nullptr);
  EXPECT_FALSE(firstCell->imgView()->image().isNull());
  // Decoded at the cell's size, at the snapshot's own shape (4:3).
  EXPECT_EQ(firstCell->imgView()->image().size(), QSize(88, 66));
  screenshot(window.get(), QStringLiteral("snapshot_gallery"));

  // Editing: choosing each one by one turns select-all on, letting one go turns it off.
  windowClick(g->editBtn());
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(g->allSelectBtn()->isSelected()) << i;
    tapItem(g, i);
  }
  EXPECT_TRUE(g->allSelectBtn()->isSelected());
  EXPECT_TRUE(g->deleteBtn()->isEnabled());
  auto* chosen = qobject_cast<SnapshotCell*>(g->collectionView()->cellForItemAtIndexPath(IndexPath::forItem(2, 0)));
  EXPECT_TRUE(chosen->selectImg()->isVisible());
  EXPECT_DOUBLE_EQ(chosen->imgView()->alpha(), 0.7);
  screenshot(window.get(), QStringLiteral("snapshot_gallery_editing"));
  tapItem(g, 4);
  EXPECT_FALSE(g->allSelectBtn()->isSelected());
  // Keep only the first two chosen, and delete them: their files go, editing ends.
  for (int i : {2, 3}) tapItem(g, i);
  windowClick(g->deleteBtn());
  settle();
  EXPECT_FALSE(g->isEditing());
  EXPECT_FALSE(g->bottomView()->isVisible());
  EXPECT_FALSE(g->editBtn()->isSelected());
  EXPECT_EQ(g->mDataArray().size(), 3);
  EXPECT_EQ(QDir(folder_).entryList(QDir::Files), (QStringList{names[2], names[3], names[4]}));
  nav->popViewControllerAnimated(false);
  settle();
  g = openGallery();
  ASSERT_EQ(g->mDataArray().size(), 3);

  // Chosen and let go again (n back at 0): delete stays enabled, deletes nothing, ends editing.
  windowClick(g->editBtn());
  tapItem(g, 0);
  tapItem(g, 0);
  EXPECT_TRUE(g->deleteBtn()->isEnabled());
  EXPECT_FALSE(g->deleteBtn()->isSelected());
  windowClick(g->deleteBtn());
  settle();
  EXPECT_FALSE(g->isEditing());
  EXPECT_EQ(QDir(folder_).entryList(QDir::Files).size(), 3);

  // Outside editing, the third opens the pager on all of them at page 3.
  tapItem(g, 2);
  auto* pager = qobject_cast<PicShowController*>(top());
  ASSERT_NE(pager, nullptr);
  EXPECT_EQ(pager->mType(), PicShowController::FileMode);
  EXPECT_EQ(pager->counterText(), "3/3");
  nav->popViewControllerAnimated(false);
  settle();
  nav->popViewControllerAnimated(false);
  settle();

  // Five again: the third of five is page "3/5".
  QDir(folder_).removeRecursively();
  writeSnapshots(5);
  g = openGallery();
  tapItem(g, 2);
  pager = qobject_cast<PicShowController*>(top());
  ASSERT_NE(pager, nullptr);
  EXPECT_EQ(pager->counterText(), "3/5");
}

// Each thumbnail is decoded once, at the cell's size, and kept: the gallery opened again decodes
// nothing; a file written again under its name is decoded anew; the cache keeps to its budget,
// the least recently used going first.
TEST_F(GalleryTest, ThumbnailsAreDecodedOnceAtCellSizeAndKeptWithinABudget) {
  ThumbnailCache& cache = ThumbnailCache::shared();
  cache.clear();
  const QStringList names = writeSnapshots(5);
  const int decodes = cache.decodes();
  SnapshotViewController* g = openGallery();
  EXPECT_EQ(cache.decodes() - decodes, 5);
  EXPECT_EQ(cache.count(), 5);
  EXPECT_EQ(cache.bytes(), 5 * 88 * 66 * 4);
  using lintel::platform::IndexPath;
  auto firstColour = [&] {
    auto* cell = qobject_cast<SnapshotCell*>(g->collectionView()->cellForItemAtIndexPath(IndexPath::forItem(0, 0)));
    return cell ? cell->imgView()->image().toImage().pixelColor(44, 33) : QColor();
  };
  EXPECT_NEAR(firstColour().hsvHue(), 0, 4);
  nav->popViewControllerAnimated(false);
  settle();
  g = openGallery();
  EXPECT_EQ(cache.decodes() - decodes, 5);
  EXPECT_NEAR(firstColour().hsvHue(), 0, 4);
  nav->popViewControllerAnimated(false);
  settle();

  // Another picture under the first one's name.
  const QString first = QDir(folder_).filePath(names[0]);
  {
    QFile f(first);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(jpeg(QColor::fromHsv(240, 200, 220)));
    f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
  }
  g = openGallery();
  EXPECT_EQ(cache.decodes() - decodes, 6);
  EXPECT_NEAR(firstColour().hsvHue(), 240, 4);

  // Two thumbnails of 17 MB (2400 x 1800) do not fit the budget together: the older goes.
  const QSize huge(2400, 2400);
  const QString second = QDir(folder_).filePath(names[1]);
  ASSERT_FALSE(cache.thumbnail(first, huge).isNull());
  ASSERT_FALSE(cache.thumbnail(second, huge).isNull());
  EXPECT_LE(cache.bytes(), ThumbnailCache::kBudgetBytes);
  const int now = cache.decodes();
  cache.thumbnail(second, huge);
  EXPECT_EQ(cache.decodes(), now);
  cache.thumbnail(first, huge);
  EXPECT_EQ(cache.decodes(), now + 1);
  cache.clear();
}

TEST_F(GalleryTest, SelectAllChoosesEveryPictureAndTakesThemBack) {
  writeSnapshots(5);
  SnapshotViewController* g = openGallery();
  windowClick(g->editBtn());
  windowClick(g->allSelectBtn());
  EXPECT_EQ(g->allSelectBtn()->currentTitle(), "取消");
  for (const auto& m : g->mDataArray()) EXPECT_TRUE(m->isSelect);
  EXPECT_TRUE(g->deleteBtn()->isEnabled());
  windowClick(g->allSelectBtn());
  for (const auto& m : g->mDataArray()) EXPECT_FALSE(m->isSelect);
  EXPECT_FALSE(g->deleteBtn()->isEnabled());
  // Leaving editing by the edit button clears every choice.
  windowClick(g->allSelectBtn());
  windowClick(g->editBtn());
  for (const auto& m : g->mDataArray()) EXPECT_FALSE(m->isSelect);
}

// A snapshot saved while the gallery is open (a call over it) joins the grid as it lands: last,
// its name being the latest time, and only once whole (the engine writes it beside its name
// first). One saved while another screen covers the gallery is listed when the gallery shows
// again. Either way the pictures listed keep their choices and the grid the place the user
// scrolled to; a gallery opened before the viewer's first snapshot lists it too.
TEST_F(GalleryTest, ASnapshotSavedWhileTheGalleryIsOpenJoinsItWithoutMovingTheGrid) {
  struct Case {
    const char* what;
    int before;        // snapshots when the gallery opens (0: no folder yet)
    bool covered;      // saved while the picture pager covers the gallery
  };
  const Case cases[] = {{"shown", 40, false}, {"covered", 40, true}, {"first of the viewer", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(folder_).removeRecursively();
    if (c.before > 0) QDir().mkpath(folder_);
    for (int i = 0; i < c.before; ++i) {
      // Taken before the test's clock (06:13:20).
      QFile f(QDir(folder_).filePath(QStringLiteral("2023-11-15 05:%1:00.jpg").arg(i, 2, 10, QChar('0'))));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(jpeg(QColor::fromHsv(i * 9, 200, 220)));
    }
    SnapshotViewController* g = openGallery();
    CollectionView* grid = g->collectionView();
    ASSERT_EQ(grid->numberOfItemsInSection(0), c.before);
    int offset = 0;
    if (c.before > 0) {
      // Scrolled down a few lines; shown, one picture chosen there; covered, one opened there.
      lintel::testing::windowWheel(grid->viewport(), -3);
      settle();
      offset = grid->verticalScrollBar()->value();
      ASSERT_GT(offset, 0);
      if (!c.covered) {
        windowClick(g->editBtn());
        tapItem(g, 20);
        ASSERT_TRUE(g->mDataArray()[20]->isSelect);
      } else {
        tapItem(g, 20);
        advance(400);
        ASSERT_NE(qobject_cast<PicShowController*>(top()), nullptr);
      }
    }
    // The live view names it by the time of the moment, and the engine writes it beside that
    // name and renames it when whole.
    const std::optional<QString> path = model().getPhotoPathWithUid(QStringLiteral("D1"));
    ASSERT_TRUE(path);
    {
      QFile part(*path + QStringLiteral(".part"));
      ASSERT_TRUE(part.open(QIODevice::WriteOnly));
      part.write(jpeg(Qt::darkMagenta));
    }
    ASSERT_TRUE(QFile::rename(*path + QStringLiteral(".part"), *path));
    if (c.covered) {
      nav->popViewControllerAnimated(false);
      settle();
    }
    ASSERT_TRUE(pump([&] { return grid->numberOfItemsInSection(0) == c.before + 1; }))
        << grid->numberOfItemsInSection(0);
    settle();
    ASSERT_EQ(g->mDataArray().size(), c.before + 1);
    EXPECT_EQ(g->mDataArray().last()->picStr, *path);
    EXPECT_FALSE(g->mDataArray().last()->isSelect);
    for (const auto& m : g->mDataArray()) EXPECT_FALSE(m->picStr.endsWith(".part"));
    EXPECT_EQ(grid->verticalScrollBar()->value(), offset);
    if (c.before > 0 && !c.covered) {
      EXPECT_TRUE(g->isEditing());
      EXPECT_TRUE(g->mDataArray()[20]->isSelect);
      EXPECT_TRUE(g->deleteBtn()->isEnabled());
      EXPECT_FALSE(g->allSelectBtn()->isSelected());
    }
    // The new picture's thumbnail shows once the grid is scrolled to it.
    lintel::testing::windowWheel(grid->viewport(), -100);
    settle();
    auto* cell = qobject_cast<SnapshotCell*>(grid->cellForItemAtIndexPath(IndexPath::forItem(c.before, 0)));
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->imgView()->image().isNull());
    if (&c == &cases[0]) screenshot(window.get(), QStringLiteral("snapshot_gallery_new_snapshot"));
    nav->popViewControllerAnimated(false);
    settle();
  }
}

// A thumbnail keeps its snapshot's shape, whatever that is: fitted into its square, its longer
// side filling it, and drawn at that shape.
TEST_F(GalleryTest, ThumbnailsKeepTheirSnapshotsShape) {
  QDir().mkpath(folder_);
  struct Case {
    QSize picture, thumbnail;
  };
  const Case cases[] = {{{640, 480}, {88, 66}}, {{480, 640}, {66, 88}}, {{1920, 1080}, {88, 49}}, {{300, 300}, {88, 88}}};
  int minute = 0;
  for (const Case& c : cases) {
    QImage image(c.picture, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(QDir(folder_).filePath(QStringLiteral("2023-11-15 06:1%1:00.jpg").arg(minute++)), "JPEG");
  }
  SnapshotViewController* g = openGallery();
  ASSERT_EQ(g->collectionView()->numberOfItemsInSection(0), 4);
  for (int i = 0; i < 4; ++i) {
    auto* cell = qobject_cast<SnapshotCell*>(g->collectionView()->cellForItemAtIndexPath(IndexPath::forItem(i, 0)));
    ASSERT_NE(cell, nullptr);
    const QSize own = QImageReader(g->mDataArray()[i]->picStr).size();
    const Case& c = *std::find_if(std::begin(cases), std::end(cases), [&](const Case& k) { return k.picture == own; });
    EXPECT_EQ(cell->imgView()->image().size(), c.thumbnail) << own.width() << " x " << own.height();
    // Drawn fitted into the square at that shape.
    (void)cell->grab();
    const auto drawn = lintel::platform::drawnPictures(cell->imgView());
    ASSERT_FALSE(drawn.empty());
    EXPECT_NEAR(drawn.back().rect.width() / drawn.back().rect.height(), double(own.width()) / own.height(), 0.03);
  }
  screenshot(window.get(), QStringLiteral("snapshot_gallery_shapes"));
  // Chosen, each picture carries its mark on itself, 5 points in from its lower right corner,
  // whatever its shape (a wide one leaves empty square below it).
  windowClick(g->editBtn());
  windowClick(g->allSelectBtn());
  for (int i = 0; i < 4; ++i) {
    auto* cell = qobject_cast<SnapshotCell*>(g->collectionView()->cellForItemAtIndexPath(IndexPath::forItem(i, 0)));
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->selectImg()->isVisible()) << i;
    (void)cell->grab();
    const auto drawn = lintel::platform::drawnPictures(cell->imgView());
    ASSERT_FALSE(drawn.empty());
    const QRectF picture = drawn.back().rect.translated(cell->imgView()->pos());
    const QRectF mark(cell->selectImg()->geometry());
    EXPECT_TRUE(picture.contains(mark)) << i << ": picture " << picture.width() << " x " << picture.height();
    EXPECT_NEAR(picture.right() - mark.right(), 5, 1) << i;
    EXPECT_NEAR(picture.bottom() - mark.bottom(), 5, 1) << i;
  }
  screenshot(window.get(), QStringLiteral("snapshot_gallery_shapes_chosen"));
}

// The squares are sized from the window of the moment: four fill each line at every size the
// gallery is shown at after it opened at another, and nothing is left beside them wider than
// one of them.
TEST_F(GalleryTest, TheGridFollowsTheWindowItIsShownIn) {
  writeSnapshots(6);
  struct Case {
    QSize opened, shown;
  };
  const Case cases[] = {{{1280, 1024}, {375, 667}}, {{1280, 1024}, {320, 568}}, {{1280, 1024}, {667, 375}},
                        {{375, 667}, {1280, 1024}}};
  for (const Case& c : cases) {
    window->resize(c.opened);
    settle();
    SnapshotViewController* g = openGallery();
    window->resize(c.shown);
    settle();
    CollectionView* grid = g->collectionView();
    const double width = grid->width();
    const QRectF first = grid->exactFrameForItemAtIndexPath(IndexPath::forItem(0, 0));
    const QRectF fourth = grid->exactFrameForItemAtIndexPath(IndexPath::forItem(3, 0));
    const std::string at = std::to_string(c.shown.width()) + " x " + std::to_string(c.shown.height());
    EXPECT_DOUBLE_EQ(first.width(), (width - 25) / 4) << at;
    EXPECT_DOUBLE_EQ(first.width(), first.height()) << at;
    EXPECT_DOUBLE_EQ(fourth.top(), first.top()) << at;  // four on the first line
    EXPECT_LE(width - fourth.right(), first.width()) << at;
    EXPECT_NEAR(width - fourth.right(), 5, 0.01) << at;
    auto* cell = qobject_cast<SnapshotCell*>(grid->cellForItemAtIndexPath(IndexPath::forItem(0, 0)));
    ASSERT_NE(cell, nullptr);
    // The thumbnail was decoded again for the new squares.
    EXPECT_EQ(cell->imgView()->image().width(), int(std::ceil(first.width() * grid->devicePixelRatioF()))) << at;
    if (&c == &cases[0]) screenshot(window.get(), QStringLiteral("snapshot_gallery_opened_maximised_restored"));
    nav->popViewControllerAnimated(false);
    settle();
  }
  window->resize(375, 667);
  settle();
}

}  // namespace
