// A viewer's alarms against the fake kit cloud: the list (paging, read marks in a property
// list read back by plistlib, editing, delete and delete-all), the picture pager in its three
// modes (pictures by URL, zip archives made by Python's zipfile, files on the phone) and the
// alarm video (an MP4 made by ffmpeg, played by our player into the file audio backend).
// Fixtures come from real tools; delays run in virtual time.
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>
#include <time.h>

#include <algorithm>

#include "Common/MessageTips.h"
#include "MainInterface/DetailViewControllers/Divirad/AlarmInfoViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/ImageDownloadCache.h"
#include "MainInterface/DetailViewControllers/Divirad/PicShowController.h"
#include "MainInterface/DetailViewControllers/Divirad/VideoPlayViewController.h"
#include "platform/folders.h"
#include "platform/queues.h"
#include "platform/strings.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/tip_room.h"
#include "support/long_names.h"
#include "support/plist_reader.h"
#include "support/screen_checks.h"
#include "support/stun_server.h"
#include "support/temp_dir.h"
#include "support/ui_test.h"
#include "viewer/Call/call_e2e_media.h"
#include "viewer/audio/audio_device.h"
#include "viewer_stage.h"

using namespace viewertest;
using lintel::testing::screenshot;
using lintel::testing::tap;

namespace {

constexpr std::int64_t kNewest = 1700000000123;

// Fixtures made once per run by ffmpeg and Python.
struct Fixtures {
  lintel::testing::TempDir dir;
  QByteArray jpeg, threeZip, slipZip, folderZip, damagedZip, emptyZip, longNameZip, mp4;
  int mp4Frames = 0;
  bool ok = false;
};

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

Fixtures& fixtures() {
  static Fixtures* made = nullptr;
  if (made) return *made;
  made = new Fixtures;  // kept for the run
  {
    Fixtures& x = *made;
    const QString d = QString::fromStdString(x.dir.path());
    auto run = [](const QString& cmd) { return lintel::testing::runQuiet(cmd.toStdString()); };
    bool ok = run("ffmpeg -nostdin -y -f lavfi -i testsrc=size=640x480 -frames:v 1 '" + d + "/a.jpg'") &&
              run("ffmpeg -nostdin -y -f lavfi -i color=red:size=640x480 -frames:v 1 '" + d + "/b.jpg'") &&
              run("ffmpeg -nostdin -y -f lavfi -i color=blue:size=640x480 -frames:v 1 '" + d + "/c.jpg'");
    const QString py = QStringLiteral(
        "import zipfile,sys\n"
        "d=sys.argv[1]\n"
        "with zipfile.ZipFile(d+'/three.zip','w') as z:\n"
        "  [z.write(d+'/'+n, n) for n in ('a.jpg','b.jpg','c.jpg')]\n"
        "with zipfile.ZipFile(d+'/slip.zip','w') as z:\n"
        "  z.write(d+'/a.jpg','a.jpg')\n"
        "  z.writestr(zipfile.ZipInfo('../escape.jpg'), open(d+'/b.jpg','rb').read())\n"
        "  z.writestr(zipfile.ZipInfo('/tmp/lintel_absolute.jpg'), open(d+'/c.jpg','rb').read())\n"
        "with zipfile.ZipFile(d+'/folder.zip','w') as z:\n"
        "  z.writestr(zipfile.ZipInfo('pics/'), ''); z.write(d+'/a.jpg','pics/a.jpg')\n"
        "with zipfile.ZipFile(d+'/longname.zip','w') as z:\n"
        "  z.write(d+'/a.jpg','a.jpg')\n"
        "  z.writestr(zipfile.ZipInfo('/'.join(['p'*150]*10)+'/b.jpg'), open(d+'/b.jpg','rb').read())\n"
        "  z.writestr(zipfile.ZipInfo('q'*200+'.jpg'), open(d+'/c.jpg','rb').read())\n"
        "zipfile.ZipFile(d+'/empty.zip','w').close()\n"
        "b=open(d+'/three.zip','rb').read()\n"
        "open(d+'/damaged.zip','wb').write(b[:len(b)//2])\n");
    QFile script(d + "/make.py");
    ok = ok && script.open(QIODevice::WriteOnly) && script.write(py.toUtf8()) > 0;
    script.close();
    ok = ok && run("python3 '" + d + "/make.py' '" + d + "'");
    ok = ok && run("ffmpeg -nostdin -y -f lavfi -i testsrc=size=320x240:rate=15 -f lavfi -i sine=frequency=440:sample_rate=16000 "
                   "-t 1.5 -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest '" + d + "/clip.mp4'");
    x.jpeg = readAll(d + "/a.jpg");
    x.threeZip = readAll(d + "/three.zip");
    x.slipZip = readAll(d + "/slip.zip");
    x.folderZip = readAll(d + "/folder.zip");
    x.damagedZip = readAll(d + "/damaged.zip");
    x.emptyZip = readAll(d + "/empty.zip");
    x.longNameZip = readAll(d + "/longname.zip");
    x.mp4 = readAll(d + "/clip.mp4");
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                            "stream=nb_read_frames", "-of", "csv=p=0", d + "/clip.mp4"});
    probe.waitForFinished(180000);  // a busy machine may take long; a finished probe returns at once
    x.mp4Frames = QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toInt();
    x.ok = ok && !x.jpeg.isEmpty() && !x.threeZip.isEmpty() && !x.mp4.isEmpty() && x.mp4Frames > 0;
  }
  return *made;
}

QJsonObject alarm(int i, int type = 1) {
  return {{"aid", QStringLiteral("A%1").arg(i)}, {"fid", QJsonArray{QStringLiteral("F%1").arg(i)}}, {"bid", "B1"},
          {"uid", "D1"},    {"type", type}, {"pvid", QJsonArray{QStringLiteral("P%1").arg(i)}},
          {"time", double(kNewest - std::int64_t(i - 1) * 3600000)}};
}

class AlarmsTest : public ViewerStage {
 protected:
  void SetUp() override {
    ViewerStage::SetUp();
    if (!lintel::testing::have_program("ffmpeg") || !lintel::testing::have_program("python3"))
      GTEST_SKIP() << "ffmpeg and python3 are needed";
    ASSERT_TRUE(fixtures().ok);
    // Times show in the phone's zone: here China's.
    ::setenv("TZ", "Asia/Shanghai", 1);
    ::tzset();
    QFile::remove(QString::fromStdString(lintel::platform::documentsDirectory()) + "/B1");
    login();
  }
  // The cloud's 25 alarms of B1, one an hour from the newest down, by time window.
  void serveAlarms(int count = 25) {
    cloud.setReply(QStringLiteral("almlist"), [count](const QJsonObject& r) {
      const std::int64_t start = r.value("start").toString().toLongLong(), end = r.value("end").toString().toLongLong();
      QJsonArray out;
      for (int i = 1; i <= count && out.size() < r.value("limit").toInt(); ++i) {
        const std::int64_t t = std::int64_t(alarm(i).value("time").toDouble());
        if ((start == 0 || t >= start) && (end == 0 || t <= end)) out.append(alarm(i));
      }
      return QList<QJsonObject>{{{"method", "almlist"}, {"alarms", out}}};
    });
  }
  // The viewer's name: as long as the application takes it in the long-names pass.
  static QString viewerName() { return QString::fromStdString(lintel::testing::longName("Front door")); }
  AlarmInfoViewController* openList(const QString& name = viewerName()) {
    auto* list = new AlarmInfoViewController;
    list->setDeviceBid(QStringLiteral("B1"));
    list->setDeviceName(name);
    nav->pushViewController(list, false);
    settle();
    return list;
  }
  void waitRows(AlarmInfoViewController* list, int n) {
    ASSERT_TRUE(pump([&] { return list->mDataArray().size() == n; })) << list->mDataArray().size();
  }
  // The read-mark file as plistlib reads it (none: empty).
  QStringList readMarks() {
    const std::string path = lintel::platform::documentsDirectory() + "/B1";
    if (!QFile::exists(QString::fromStdString(path))) return {};
    const QJsonObject typed = QJsonDocument::fromJson(QByteArray::fromStdString(lintel::testing::plistAsJsonByPython(path))).object();
    QStringList out;
    for (const auto& v : typed.value("array").toArray()) out << v.toObject().value("string").toString();
    return out;
  }
};

TEST_F(AlarmsTest, TheListPagesBackInTimeAndOpensAnAlarm) {
  serveAlarms();
  QPointer<AlarmInfoViewController> list = openList();
  advance(499);
  EXPECT_EQ(requests("almlist"), 0);
  advance(1);
  ASSERT_TRUE(pump([&] { return requests("almlist") == 1; }));
  EXPECT_TRUE(cloud.received().contains(R"({"method":"almlist","devid":"B1","start":"0","end":"0","offset":0,"limit":20})"));
  waitRows(list, 20);
  // Load more: 48 hours back from the oldest shown.
  const std::int64_t t = list->mDataArray().last()->time();
  list->loadMoreData();
  waitRows(list, 25);
  const QJsonObject more = cloud.receivedWithMethod("almlist").last();
  EXPECT_EQ(more.value("start").toString(), QString::number(t - 172800000));
  EXPECT_EQ(more.value("end").toString(), QString::number(t - 1));
  // An empty load-more with rows says so.
  list->loadMoreData();
  ASSERT_TRUE(pump([&] { return tips(list->view()).contains(tableText("noMoreData")); }));
  EXPECT_TRUE(tipReads(list->view(), tableText("noMoreData")));

  // Rows: the event with the name, the time in the phone's zone.
  auto* cell = qobject_cast<AlarmInfoCell*>(list->tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->eventLabel()->text(), "Front door发生人体感应事件");
  EXPECT_EQ(cell->timeLabel()->text(), "2023-11-15 06:13:20");
  EXPECT_TRUE(cell->unreadImg()->isVisible());
  screenshot(window.get(), QStringLiteral("alarm_list"));

  // Opening A1 (once the tip is tapped away) marks it read in the file before the picture
  // screen shows.
  ASSERT_TRUE(tapTipsAway(list->view()));
  tap(cell);
  EXPECT_EQ(readMarks(), QStringList{"A1"});
  settle();
  advance(400);
  ASSERT_NE(qobject_cast<PicShowController*>(nav->viewControllers().back()), nullptr);
  nav->popViewControllerAnimated(false);
  settle();
  ASSERT_TRUE(list);
  cell = qobject_cast<AlarmInfoCell*>(list->tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_FALSE(cell->unreadImg()->isVisible());

  // A refresh whose reply is empty empties the list, without a tip.
  cloud.setReply(QStringLiteral("almlist"), [](const QJsonObject&) {
    return QList<QJsonObject>{{{"method", "almlist"}, {"alarms", QJsonArray{}}}};
  });
  const int tipsBefore = int(tips(list->view()).size());
  list->updateData();
  waitRows(list, 0);
  EXPECT_EQ(tips(list->view()).size(), tipsBefore);
  // Load more on an empty list sends nothing.
  const int sent = requests("almlist");
  list->loadMoreData();
  roundTripToTheCloud();
  EXPECT_EQ(requests("almlist"), sent);
}

TEST_F(AlarmsTest, ABidThatCannotNameAFileKeepsNoReadMarks) {
  const QString docs = QString::fromStdString(lintel::platform::documentsDirectory());
  const QStringList before = QDir(docs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  for (const char* bid : {"..", "a/b", ""}) {
    auto* list = new AlarmInfoViewController;
    list->setDeviceBid(QString::fromLatin1(bid));
    nav->pushViewController(list, false);
    settle();
    advance(500);
    waitRows(list, 1);  // the fake's A1
    tap(list->tableView()->cellForRowAtIndexPath({0, 0}));
    settle();
    advance(400);
    EXPECT_NE(qobject_cast<PicShowController*>(nav->viewControllers().back()), nullptr) << bid;
    EXPECT_TRUE(list->readReadArrPlist().isEmpty()) << bid;
    nav->popViewControllerAnimated(false);
    settle();
    nav->popViewControllerAnimated(false);
    settle();
  }
  EXPECT_EQ(QDir(docs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

TEST_F(AlarmsTest, WithoutANameRowsSayTheViewerAndAVideoAlarmOpensTheVideo) {
  cloud.setReply(QStringLiteral("almlist"), [](const QJsonObject&) {
    return QList<QJsonObject>{{{"method", "almlist"}, {"alarms", QJsonArray{alarm(1, 5)}}}};
  });
  AlarmInfoViewController* list = openList(QString());
  advance(500);
  waitRows(list, 1);
  auto* cell = qobject_cast<AlarmInfoCell*>(list->tableView()->cellForRowAtIndexPath({0, 0}));
  EXPECT_EQ(cell->eventLabel()->text(), "猫眼发生人体感应事件");
  tap(cell);
  settle();
  advance(400);
  auto* video = qobject_cast<VideoPlayViewController*>(nav->viewControllers().back());
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->list()->aid(), "A1");
}

TEST_F(AlarmsTest, EditingSelectsMarksAndDeletesThenDeletesAllAfterAsking) {
  serveAlarms();
  AlarmInfoViewController* list = openList();
  advance(500);
  waitRows(list, 20);
  tap(list->editBtn());
  ASSERT_TRUE(list->isEditing());
  EXPECT_TRUE(list->bottomView()->isVisible());
  // The bar's buttons sit at the left, middle and right of the screen's width.
  EXPECT_EQ(list->allSelectBtn()->geometry(), QRect(8, 10, 80, 30));
  EXPECT_EQ(list->markBtn()->geometry(), QRect(375 / 2 - 60, 10, 100, 30));
  EXPECT_EQ(list->deleteBtn()->geometry(), QRect(375 - 100, 10, 80, 30));
  // Select-all, then a page more arrives selected.
  tap(list->allSelectBtn());
  list->loadMoreData();
  waitRows(list, 25);
  for (const auto& a : list->mDataArray()) EXPECT_TRUE(a->isSelceted()) << a->aid().toStdString();
  EXPECT_EQ(list->deleteBtn()->title(lintel::platform::StateSelected), "删除(25)");
  // Select none, then A1 and A2, and delete them.
  tap(list->allSelectBtn());
  for (int row : {0, 1}) tap(list->tableView()->cellForRowAtIndexPath({0, row}));
  EXPECT_EQ(list->deleteBtn()->title(lintel::platform::StateSelected), "删除(2)");
  tap(list->deleteBtn());
  ASSERT_TRUE(pump([&] { return requests("delalm") == 1; }));
  const QJsonObject del = cloud.receivedWithMethod("delalm").first();
  EXPECT_EQ(del.value("aid").toArray(), (QJsonArray{"A1", "A2"}));
  EXPECT_EQ(del.value("delall").toInt(), 0);
  EXPECT_EQ(list->mDataArray().size(), 23);
  EXPECT_TRUE(readMarks().isEmpty());
  // Mark the rest read: the file holds them, editing ends.
  tap(list->editBtn());
  tap(list->editBtn());
  tap(list->allSelectBtn());
  tap(list->markBtn());
  EXPECT_FALSE(list->isEditing());
  EXPECT_EQ(readMarks().size(), 23);
  // Delete them all, then delete on the empty list asks first.
  tap(list->editBtn());
  tap(list->allSelectBtn());
  tap(list->deleteBtn());
  ASSERT_TRUE(pump([&] { return requests("delalm") == 2; }));
  EXPECT_TRUE(list->mDataArray().isEmpty());
  EXPECT_TRUE(list->isEditing());
  EXPECT_TRUE(list->deleteBtn()->isEnabled());
  tap(list->deleteBtn());
  auto* ask = window->findChild<lintel::platform::AlertView*>("deleteAllAlert");
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(ask->title(), "确定要全部删除吗？");
  QPointer<lintel::platform::AlertView> asked = ask;
  ask->clickButton(0);  // cancel
  roundTripToTheCloud();
  EXPECT_EQ(requests("delalm"), 2);
  advance(200);  // the alert fades out: until then it covers the screen
  settle();
  EXPECT_FALSE(asked);
  tap(list->deleteBtn());
  auto* again = window->findChild<lintel::platform::AlertView*>("deleteAllAlert");
  ASSERT_NE(again, nullptr);
  again->clickButton(1);  // sure
  ASSERT_TRUE(pump([&] { return requests("delalm") == 3; }));
  const QJsonObject all = cloud.receivedWithMethod("delalm").last();
  EXPECT_EQ(all.value("delall").toInt(), 2);
  EXPECT_TRUE(all.value("aid").toArray().isEmpty());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(lintel::platform::documentsDirectory()) + "/B1"));
}

TEST_F(AlarmsTest, EditingShowsEachSelectedRowsMarkBesideItsThumbnail) {
  serveAlarms(4);
  for (int i = 1; i <= 4; ++i) cloud.addFile(QStringLiteral("P%1").arg(i), fixtures().jpeg);
  ImageDownloadCache::shared().clear();
  AlarmInfoViewController* list = openList();
  advance(500);
  waitRows(list, 4);
  auto cell = [&](int row) { return qobject_cast<AlarmInfoCell*>(list->tableView()->cellForRowAtIndexPath({0, row})); };
  ASSERT_TRUE(pump([&] {
    for (int row = 0; row < 4; ++row)
      if (!cell(row) || cell(row)->picImgView()->image().isNull()) return false;
    return true;
  }));
  tap(list->editBtn());
  for (int row : {0, 2}) tap(cell(row));
  settle();
  EXPECT_EQ(list->deleteBtn()->title(lintel::platform::StateSelected), tableText("delete") + "(2)");
  screenshot(window.get(), QStringLiteral("alarm_list_editing"));
  // The orange of the selected mark, as the window shows it where the mark is.
  auto orangeShare = [&](QWidget* mark) {
    const QImage shot = window->grab(QRect(mark->mapTo(window.get(), QPoint()), mark->size())).toImage();
    int orange = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        orange += c.red() > 220 && c.green() > 100 && c.green() < 160 && c.blue() < 60;
      }
    return double(orange) / (shot.width() * shot.height());
  };
  for (int row = 0; row < 4; ++row) {
    AlarmInfoCell* c = cell(row);
    ASSERT_NE(c, nullptr);
    QWidget* mark = c->deleImgView();
    EXPECT_TRUE(mark->isVisible()) << row;
    // Nothing lies on the mark: the thumbnail and the texts sit beside it.
    for (QWidget* other : std::initializer_list<QWidget*>{c->picImgView(), c->eventLabel(), c->timeLabel(), c->unreadImg()})
      EXPECT_FALSE(other->geometry().intersects(mark->geometry())) << row << " " << other->objectName().toStdString();
    if (row == 0 || row == 2)
      EXPECT_GT(orangeShare(mark), 0.3) << row;
    else
      EXPECT_LT(orangeShare(mark), 0.01) << row;
  }
  // Leaving editing mode gives the thumbnail its place back.
  tap(list->editBtn());
  settle();
  EXPECT_FALSE(cell(0)->deleImgView()->isVisible());
  EXPECT_EQ(cell(0)->picImgView()->x(), 10);
}

// In editing mode at 320 points the event label is 160 points wide: a long viewer name keeps
// both its ends (shortened in its middle) and the sentence's words stay whole, in either
// language, on two lines.
TEST_F(AlarmsTest, ALongViewerNameKeepsItsEndsInEditingModeAt320) {
  serveAlarms(3);
  const std::string before = lintel::platform::currentLanguage();
  const struct {
    const char* language;
    QString name, words;
  } cases[] = {{"en", "MMMMMMMMMMMMMMMMM1", "motion detected"}, {"zh-Hans", "前龙龙龙龙后", "发生人体感应事件"}};
  window->resize(320, 568);
  settle();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    lintel::platform::setLanguage(c.language);
    AlarmInfoViewController* list = openList(c.name);
    advance(500);
    waitRows(list, 3);
    tap(list->editBtn());
    settle();
    ASSERT_TRUE(list->isEditing());
    for (int row = 0; row < 3; ++row) {
      auto* cell = qobject_cast<AlarmInfoCell*>(list->tableView()->cellForRowAtIndexPath({0, row}));
      ASSERT_NE(cell, nullptr);
      lintel::platform::Label* event = cell->eventLabel();
      const QStringList lines = event->drawnText().split('\n');
      ASSERT_EQ(lines.size(), 2) << event->drawnText().toStdString();
      EXPECT_TRUE(lintel::testing::namesKeepTheirEndsAndReadApart({c.name}, {lines[0].trimmed()}));
      EXPECT_TRUE(lines[1].contains(c.words)) << lines[1].toStdString();
      const QFontMetrics fm(event->fittedFont());
      for (const QString& line : lines) EXPECT_LE(fm.horizontalAdvance(line), event->contentsRect().width()) << line.toStdString();
      EXPECT_GE(QFontInfo(event->fittedFont()).pixelSize(), 9);
    }
    screenshot(window.get(), QStringLiteral("alarm_list_editing_long_name_320_%1").arg(c.language));
    nav->popViewControllerAnimated(false);
    settle();
  }
  lintel::platform::setLanguage(before);
  window->resize(375, 667);
  settle();
}

// The demo's viewer name in the rows of the editing mode, unread, at every window shape and in
// both languages: where the sentence takes two lines, the name that fits whole at its words'
// size is drawn at that size, not shrunk beside the room its line leaves (at 320 "Front door"
// stood alone on its line at 12 points over 15-point words).
TEST_F(AlarmsTest, AShortViewerNameIsNotShrunkBesideRoomInEditingMode) {
  serveAlarms(3);
  const std::string before = lintel::platform::currentLanguage();
  const QString name = QStringLiteral("Front door");
  const QSize sizes[] = {{320, 568}, {375, 667}, {568, 280}, {568, 320}, {667, 375}, {375, 900}, {1280, 400}};
  int twoLines = 0;
  for (const char* language : {"zh-Hans", "en"}) {
    lintel::platform::setLanguage(language);
    window->resize(375, 667);
    settle();
    AlarmInfoViewController* list = openList(name);
    advance(500);
    waitRows(list, 3);
    tap(list->editBtn());
    settle();
    ASSERT_TRUE(list->isEditing());
    for (QSize size : sizes) {
      SCOPED_TRACE(std::string(language) + ", " + std::to_string(size.width()) + " x " + std::to_string(size.height()));
      window->resize(size);
      settle();
      auto* cell = qobject_cast<AlarmInfoCell*>(list->tableView()->cellForRowAtIndexPath({0, 0}));
      ASSERT_NE(cell, nullptr);
      ASSERT_TRUE(cell->unreadImg()->isVisible());
      lintel::platform::Label* event = cell->eventLabel();
      const QStringList lines = event->drawnText().split('\n');
      if (lines.size() != 2) continue;
      ++twoLines;
      const int nameLine = lines[0].contains(name) ? 0 : 1;
      ASSERT_TRUE(lines[nameLine].contains(name)) << event->drawnText().toStdString();
      const int nameSize = event->drawnLineFont(nameLine).pixelSize(), wordsSize = event->drawnLineFont(1 - nameLine).pixelSize();
      QFont atWords = event->font();
      atWords.setPixelSize(wordsSize);
      if (QFontMetrics(atWords).horizontalAdvance(lines[nameLine].trimmed()) <= event->contentsRect().width()) {
        EXPECT_EQ(nameSize, wordsSize) << "\"" << lines[nameLine].toStdString() << "\" at " << nameSize << " points over \""
                                       << lines[1 - nameLine].toStdString() << "\" at " << wordsSize;
      }
      if (size.width() == 320) screenshot(window.get(), QStringLiteral("alarm_list_editing_short_name_320_%1").arg(language));
    }
    nav->popViewControllerAnimated(false);
    settle();
  }
  EXPECT_GT(twoLines, 0) << "no row took two lines: the case shows nothing";
  lintel::platform::setLanguage(before);
  window->resize(375, 667);
  settle();
}

// An alarm whose picture is still on its way shows the loading tip over the picture screen: the
// tip covers that screen's view (which takes its size only once pushed, after the tip was
// added), its box lies whole in the room between the bars, centred on the screen, with its text
// whole; so with the window at each size when the row is pressed, and resized to it while the
// tip shows, in both languages.
TEST_F(AlarmsTest, TheLoadingTipOfAFetchedPictureCoversItsScreenAtEverySize) {
  serveAlarms(3);
  cloud.holdFile(QStringLiteral("F1"));
  const std::string before = lintel::platform::currentLanguage();
  const QSize sizes[] = {{320, 568}, {375, 667}, {568, 280}, {1280, 400}};
  for (const char* language : {"zh-Hans", "en"}) {
    lintel::platform::setLanguage(language);
    window->resize(375, 667);
    settle();
    QPointer<AlarmInfoViewController> list = openList(QStringLiteral("Front door"));
    advance(500);
    waitRows(list, 3);
    ASSERT_TRUE(tapTipsAway(list->view()));
    for (QSize size : sizes)
      for (const bool resizedWhileShown : {false, true}) {
        const QSize pressedAt = resizedWhileShown ? QSize(375, 667) : size;
        const std::string how = std::string(language) + (resizedWhileShown ? ", resized to " : ", pressed at ") +
                                std::to_string(size.width()) + " x " + std::to_string(size.height());
        SCOPED_TRACE(how);
        window->resize(pressedAt);
        settle();
        // (A list that fits a taller window asks for more and says there is none: that tip
        // takes the first touch.)
        ASSERT_TRUE(tapTipsAway(list->view()));
        auto* cell = qobject_cast<AlarmInfoCell*>(list->tableView()->cellForRowAtIndexPath({0, 0}));
        ASSERT_NE(cell, nullptr);
        // The user's next press, after a pause: not the rest of the press that closed the
        // last picture screen (click_burst.h).
        QTest::mouseClick(lintel::testing::windowOf(cell), Qt::LeftButton, {}, lintel::testing::windowPoint(cell), 1000);
        settle();
        advance(400);  // the push's slide
        settle();
        auto* pager = qobject_cast<PicShowController*>(nav->viewControllers().back());
        ASSERT_NE(pager, nullptr) << "tips over the list: " << tips(list->view()).join(", ").toStdString();
        if (resizedWhileShown) {
          window->resize(size);
          settle();
        }
        LoadMessageView* tip = pager->view()->findChild<LoadMessageView*>();
        ASSERT_NE(tip, nullptr);
        ASSERT_TRUE(tip->isVisible());
        EXPECT_EQ(tip->message(), tableText("getAlarmImage"));
        // It covers the screen's view as that view is now.
        EXPECT_EQ(tip->geometry(), pager->view()->rect());
        // Its box lies whole in the room between the bars, centred on the screen.
        const QRect box(tip->tipView()->mapTo(window.get(), QPoint()), tip->tipView()->size());
        const QRect screen(pager->view()->mapTo(window.get(), QPoint()), pager->view()->size());
        const QRect room = lintel::platform::tipRoomInWindow(tip);
        EXPECT_TRUE(room.contains(box)) << lintel::testing::detail::describe(box) << " outside the room "
                                        << lintel::testing::detail::describe(room);
        EXPECT_LE(std::abs(box.center().x() - screen.center().x()), 1)
            << lintel::testing::detail::describe(box) << " on a screen at " << lintel::testing::detail::describe(screen);
        EXPECT_LE(std::abs(box.center().y() - screen.center().y()), 1)
            << lintel::testing::detail::describe(box) << " on a screen at " << lintel::testing::detail::describe(screen);
        // Its text is whole in its label (wrapped within it), the label whole in the window.
        lintel::platform::Label* label = tip->tipLabel();
        const QRect needs = QFontMetrics(label->font()).boundingRect(QRect(0, 0, label->width(), 1 << 20), Qt::TextWordWrap,
                                                                     label->text());
        EXPECT_LE(needs.width(), label->width());
        EXPECT_LE(needs.height(), label->height());
        EXPECT_TRUE(lintel::testing::shownInside(label, window.get()));
        screenshot(window.get(), QStringLiteral("alarm_picture_loading_%1_%2x%3_%4")
                                     .arg(resizedWhileShown ? "resized" : "pressed")
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(language));
        nav->popViewControllerAnimated(false);
        settle();
        ASSERT_TRUE(list);
      }
    nav->popViewControllerAnimated(false);
    settle();
  }
  lintel::platform::setLanguage(before);
  window->resize(375, 667);
  settle();
  cloud.releaseFile(QStringLiteral("F1"));
  settle();
}

// ---- the pager ----------------------------------------------------------------------------------

class PagerTest : public AlarmsTest {
 protected:
  PicShowController* show(PicShowController* pager) {
    nav->pushViewController(pager, false);
    settle();
    return pager;
  }
  std::shared_ptr<Alarms> alarmWith(int type, const QString& fid) {
    QJsonObject a = alarm(1, type);
    a["fid"] = QJsonArray{fid};
    return Alarms::fromJson(a);
  }
  QString unzipFolder() const { return QString::fromStdString(lintel::platform::temporaryDirectory()) + "/alarmunzip"; }
  // Waits for the page to be built and to hold its picture.
  bool pictureLands(PicShowController* pager, int index) {
    return pump([&] {
      ZoomPage* page = pager->page(index);
      return page && !page->pictureView()->image().isNull();
    });
  }
  // The marker that every picture asked for so far has been decoded and handed to its page: the
  // workers have finished and the main queue has run dry after them.
  void decodesHandled() {
    lintel::platform::drainGlobalQueues();
    settle();
  }
  // The pages holding a picture, built or let go and not yet deleted, by index.
  static QList<int> pagesWithPictures(PicShowController* pager) {
    QList<int> out;
    for (auto* page : pager->scrollView()->widget()->findChildren<ZoomPage*>())
      if (!page->pictureView()->image().isNull()) out << page->objectName().mid(4).toInt();
    std::sort(out.begin(), out.end());
    return out;
  }
  // Swipes from the page on show to the next one, through the window.
  void swipeOn(PicShowController* pager) {
    lintel::testing::swipe(pager->page(int(pager->mPage())), QPoint(300, 300), QPoint(100, 300));
  }
};

TEST_F(PagerTest, AnAlarmShowsItsPictureOrItsArchivesPictures) {
  cloud.addFile("PIC", fixtures().jpeg);
  PicShowController* single = show(PicShowController::withAlarm(alarmWith(3, "PIC")));
  EXPECT_EQ(single->counterText(), "1/1");
  EXPECT_EQ(single->mType(), 1003);
  ASSERT_TRUE(pictureLands(single, 0));
  nav->popViewControllerAnimated(false);
  settle();

  cloud.addFile("ZIP3", fixtures().threeZip);
  PicShowController* three = show(PicShowController::withAlarm(alarmWith(1, "ZIP3")));
  ASSERT_TRUE(pump([&] {
    advance(100);
    return three->pageCount() == 3;
  }));
  EXPECT_EQ(three->counterText(), "1/3");
  EXPECT_EQ(readAll(three->archivePath()), fixtures().threeZip);
  EXPECT_TRUE(three->archivePath().startsWith(unzipFolder().replace("alarmunzip", "alarmzip") + "/"));
  EXPECT_TRUE(three->unzipFolder().startsWith(unzipFolder() + "/"));
  EXPECT_EQ(QDir(three->unzipFolder()).entryList(QDir::Files).size(), 3);
  ASSERT_TRUE(pictureLands(three, 0));
  screenshot(window.get(), QStringLiteral("alarm_pictures"));
  // The third picture, two swipes on.
  swipeOn(three);
  swipeOn(three);
  EXPECT_EQ(three->counterText(), "3/3");
  ASSERT_TRUE(pictureLands(three, 2));
  const QColor third = three->page(2)->pictureView()->image().toImage().pixelColor(320, 240);
  EXPECT_TRUE(third.blue() > 200 && third.red() < 60 && third.green() < 60) << third.name().toStdString();
  nav->popViewControllerAnimated(false);
  settle();

  // Entries that would leave the folder land nowhere; the rest shows.
  QFile::remove(QStringLiteral("/tmp/lintel_absolute.jpg"));
  cloud.addFile("SLIP", fixtures().slipZip);
  PicShowController* slip = show(PicShowController::withAlarm(alarmWith(1, "SLIP")));
  ASSERT_TRUE(pump([&] {
    advance(100);
    return slip->pageCount() == 1;
  }));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(lintel::platform::temporaryDirectory()) + "/escape.jpg"));
  EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/lintel_absolute.jpg")));
  nav->popViewControllerAnimated(false);
  settle();

  // A folder entry keeps its empty page.
  cloud.addFile("FOLDER", fixtures().folderZip);
  PicShowController* folder = show(PicShowController::withAlarm(alarmWith(1, "FOLDER")));
  ASSERT_TRUE(pump([&] {
    advance(100);
    return folder->pageCount() == 2;
  }));
}

// An entry whose name does not fit the name buffer is refused whole (never written under a cut
// or unended name); the other entries still land.
TEST_F(PagerTest, AnArchiveEntryWithAnOverlongNameIsRefusedAndTheRestUnpacked) {
  ASSERT_TRUE(fixtures().ok);
  lintel::testing::TempDir dir;
  const QString zipPath = QString::fromStdString(dir.path()) + "/longname.zip";
  QFile zip(zipPath);
  ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
  zip.write(fixtures().longNameZip);
  zip.close();
  const std::optional<QString> folder = PicShowController::unZipWithPath(zipPath, QString());
  ASSERT_TRUE(folder.has_value());
  QStringList landed;
  QDirIterator it(*folder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) landed << QDir(*folder).relativeFilePath(it.next());
  landed.sort();
  EXPECT_EQ(landed, (QStringList{"a.jpg", QString(200, 'q') + ".jpg"}));
  EXPECT_TRUE(QDir(*folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

// An archive that arrives after its screen was left is neither written nor unpacked, and the
// folder of the screen shown now stays as it was; a screen that goes takes its folders along.
TEST_F(PagerTest, ALateArchiveUnpacksNothingAndLeavesTheNewerScreensFolder) {
  cloud.addFile("LATE", fixtures().folderZip);
  cloud.holdFile("LATE");
  QPointer<PicShowController> late = show(PicShowController::withAlarm(alarmWith(1, "LATE")));
  ASSERT_TRUE(pump([&] { return cloud.heldRequests("LATE") == 1; }));
  const QString lateArchive = late->archivePath();
  const QString lateFolder = late->unzipFolder();
  nav->popViewControllerAnimated(false);
  settle();
  ASSERT_FALSE(late);

  cloud.addFile("ZIP3", fixtures().threeZip);
  PicShowController* three = show(PicShowController::withAlarm(alarmWith(1, "ZIP3")));
  ASSERT_TRUE(pump([&] {
    advance(100);
    return three->pageCount() == 3;
  }));
  const auto listing = [](const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      out << QDir(folder).relativeFilePath(path) + ":" + QString::number(QFileInfo(path).size());
    }
    out.sort();
    return out;
  };
  const QStringList before = listing(three->unzipFolder());
  ASSERT_EQ(before.size(), 3);
  const QStringList everythingBefore = listing(unzipFolder());

  const int ended = ImageDownloadCache::shared().fileDownloadsEnded();
  cloud.releaseFile("LATE");
  ASSERT_TRUE(pump([&] { return ImageDownloadCache::shared().fileDownloadsEnded() > ended; }));
  lintel::platform::drainGlobalQueues();
  advance(400);
  EXPECT_EQ(listing(three->unzipFolder()), before);
  EXPECT_EQ(three->pageCount(), 3);
  EXPECT_FALSE(QFile::exists(lateArchive));
  EXPECT_FALSE(QFileInfo::exists(lateFolder));
  // Nothing else landed under the shared folder either.
  EXPECT_EQ(listing(unzipFolder()), everythingBefore);

  // Left, the screen's archive and pictures go with it.
  const QString archive = three->archivePath();
  const QString folder = three->unzipFolder();
  nav->popViewControllerAnimated(false);
  settle();
  lintel::platform::drainGlobalQueues();
  EXPECT_FALSE(QFile::exists(archive));
  EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(PagerTest, WhatCannotBeShownSaysSoAndCloses) {
  cloud.addFile("DAMAGED", fixtures().damagedZip);
  cloud.addFile("EMPTYZIP", fixtures().emptyZip);
  cloud.addFile("NOTHING", QByteArray());
  const struct {
    const char* name;
    int type;
    const char* fid;  // null: the alarm has no file ids
  } cases[] = {{"picture missing twice", 3, "NOPE"}, {"archive missing", 1, "NOZIP"},
               {"damaged archive", 1, "DAMAGED"},    {"archive without entries", 1, "EMPTYZIP"},
               {"empty download", 1, "NOTHING"},     {"no file ids", 1, nullptr}};
  for (const auto& c : cases) {
    std::shared_ptr<Alarms> a = alarmWith(c.type, QString::fromLatin1(c.fid));
    if (!c.fid) a->setFid(QStringList{});
    PicShowController* pager = show(PicShowController::withAlarm(a));
    ASSERT_TRUE(pump([&] {
      advance(50);
      return tips(window.get()).contains("该图片无法展示");
    })) << c.name;
    EXPECT_TRUE(tipReads(window.get(), tableText("pictureCannotShow"))) << c.name;
    advance(3000);
    settle();
    advance(400);
    EXPECT_NE(nav->viewControllers().back(), pager) << c.name;
    for (auto* t : window->findChildren<MessageTipView*>()) delete t;
  }
  // The missing picture was asked for twice, no more.
  int asked = 0;
  for (const QUrl& url : cloud.httpRequests()) asked += url.query().contains("fid=NOPE");
  EXPECT_EQ(asked, 2);
}

TEST_F(PagerTest, FilesPageFromTheStartIndexAndZoomResetsWhenPagedAway) {
  QStringList files;
  for (int i = 0; i < 5; ++i) {
    const QString path = QString::fromStdString(fixtures().dir.file("f" + std::to_string(i) + ".jpg"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(fixtures().jpeg);
    files << path;
  }
  PicShowController* pager = show(PicShowController::withPictures(files, 2, 1002));
  EXPECT_EQ(pager->counterText(), "3/5");
  EXPECT_EQ(pager->contentOffset(), 750);
  EXPECT_EQ(pager->page(2)->pictureFrame(), QRectF(0, 224.875, 375, 281.25));
  pager->page(2)->setZoomScale(2.0);
  pager->scrollToPage(3);
  EXPECT_EQ(pager->counterText(), "4/5");
  pager->scrollToPage(2);
  EXPECT_EQ(pager->page(2)->zoomScale(), 1.0);
  // A swipe to the left pages on.
  lintel::testing::swipe(pager->page(2), QPoint(300, 300), QPoint(100, 300));
  EXPECT_EQ(pager->counterText(), "4/5");
  EXPECT_EQ(pager->mPage(), 3);
}

TEST_F(PagerTest, AZoomedPictureMovesUnderTheDragWithinItsEdgesAndAtZoomOneTheDragPages) {
  using lintel::testing::windowMove;
  using lintel::testing::windowPress;
  using lintel::testing::windowRelease;
  QStringList files;
  for (int i = 0; i < 3; ++i) {
    const QString path = QString::fromStdString(fixtures().dir.file("z" + std::to_string(i) + ".jpg"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(fixtures().jpeg);
    files << path;
  }
  PicShowController* pager = show(PicShowController::withPictures(files, 0, 1002));
  ZoomPage* page = pager->page(0);
  page->setZoomScale(2.5);
  const QRect zoomed = page->pictureView()->geometry();
  EXPECT_NEAR(zoomed.width(), 2.5 * page->pictureFrame().width(), 1);
  // A drag over the zoomed picture moves the picture, not the pager.
  auto drag = [&](QPoint from, QPoint to) {
    windowPress(page, from);
    for (int i = 1; i <= 4; ++i) windowMove(page, from + (to - from) * i / 4);
    windowRelease(page, to);
  };
  drag(QPoint(300, 300), QPoint(200, 280));
  EXPECT_EQ(page->pictureView()->geometry(), zoomed.translated(-100, -20));
  EXPECT_EQ(pager->contentOffset(), 0);
  EXPECT_EQ(pager->counterText(), "1/3");
  EXPECT_EQ(page->zoomScale(), 2.5);
  // No further than its edges: the picture keeps the page covered.
  drag(QPoint(50, 100), QPoint(350, 600));
  drag(QPoint(50, 100), QPoint(350, 600));
  EXPECT_EQ(page->pictureView()->geometry().topLeft(), QPoint(0, 0));
  drag(QPoint(350, 600), QPoint(20, 100));
  drag(QPoint(350, 600), QPoint(20, 100));
  EXPECT_EQ(page->pictureView()->geometry().right() + 1, page->width());
  EXPECT_EQ(page->pictureView()->geometry().bottom() + 1, page->height());
  EXPECT_EQ(pager->contentOffset(), 0);
  // At zoom 1 the same drag pages on.
  page->setZoomScale(1.0);
  EXPECT_EQ(page->pictureView()->geometry(), page->pictureFrame().toRect());
  drag(QPoint(300, 300), QPoint(100, 300));
  EXPECT_EQ(pager->counterText(), "2/3");
  EXPECT_EQ(pager->mPage(), 1);
}

// Opened at one size and shown at another, the page on show keeps its 4:3 picture whole in the
// window and the counter lies beside it, never on it, where it reads; swiping still pages.
TEST_F(PagerTest, ThePictureKeepsItsShapeAndTheCounterLiesOffItAtEverySize) {
  QStringList files;
  for (int i = 0; i < 3; ++i) {
    const QString path = QString::fromStdString(fixtures().dir.file("s" + std::to_string(i) + ".jpg"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(fixtures().jpeg);
    files << path;
  }
  const struct {
    const char* name;
    QSize openedAt, shownAt;
  } cases[] = {{"wide", {375, 667}, {667, 375}},
               {"maximised", {375, 667}, {1280, 1024}},
               {"restored", {1280, 1024}, {375, 667}},
               {"narrowed", {375, 667}, {320, 568}},
               {"opened_wide", {667, 375}, {667, 375}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window->resize(c.openedAt);
    settle();
    PicShowController* pager = show(PicShowController::withPictures(files, 1, 1002));
    window->resize(c.shownAt);
    settle();
    advance(400);
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(pictureLands(pager, 1));
    ZoomPage* page = pager->page(1);
    auto* counter = window->findChild<lintel::platform::Label*>(QStringLiteral("acountLabel"));
    ASSERT_NE(counter, nullptr);
    const QRect picture(page->pictureView()->mapTo(window.get(), QPoint()), page->pictureView()->size());
    const QRect count(counter->mapTo(window.get(), QPoint()), counter->size());
    EXPECT_EQ(pager->counterText(), "2/3");
    EXPECT_TRUE(lintel::testing::shownInside(counter, window.get()));
    EXPECT_TRUE(window->rect().contains(picture)) << picture.y() << " + " << picture.height();
    EXPECT_FALSE(picture.intersects(count)) << "the counter at " << count.y() << " on a picture from " << picture.y()
                                            << " to " << picture.bottom();
    EXPECT_NEAR(double(picture.width()) / picture.height(), 4.0 / 3, 0.02);
    EXPECT_TRUE(readsOnScreen(counter));
    lintel::testing::screenshot(window.get(), QStringLiteral("pictures_%1").arg(c.name));
    // A swipe across most of the page pages on (the page of now: a pass that resizes the
    // window for the picture has the pager build its pages again).
    page = pager->page(1);
    ASSERT_NE(page, nullptr);
    lintel::testing::swipe(page, QPoint(page->width() * 4 / 5, page->height() / 2),
                           QPoint(page->width() / 5, page->height() / 2));
    EXPECT_EQ(pager->counterText(), "3/3");
    nav->popViewControllerAnimated(false);
    settle();
  }
}

// Picture files of distinct hues (page i: hue 17 i), 640 x 480 unless given.
QStringList hueFiles(const lintel::testing::TempDir& dir, int count, QSize size = QSize(640, 480)) {
  QStringList files;
  for (int i = 0; i < count; ++i) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i * 17, 255, 255));
    const QString path = QString::fromStdString(dir.file("h" + std::to_string(i) + ".jpg"));
    EXPECT_TRUE(image.save(path, "JPEG", 90));
    files << path;
  }
  return files;
}

int hueOf(ZoomPage* page) {
  const QImage picture = page->pictureView()->image().toImage();
  return picture.pixelColor(picture.width() / 2, picture.height() / 2).hsvHue();
}

// Of twenty pictures only the page on show and its neighbours are built and hold a picture (each
// its own); pages that move further away are let go with their pictures, and come back when
// paged to again.
TEST_F(PagerTest, OnlyThePageOnShowAndItsNeighboursHoldPictures) {
  lintel::testing::TempDir dir;
  const QStringList files = hueFiles(dir, 20);
  PicShowController* pager = show(PicShowController::withPictures(files, 10, 1002));
  EXPECT_EQ(pager->pageCount(), 20);
  EXPECT_EQ(pager->counterText(), "11/20");
  const struct {
    const char* how;
    std::function<void()> go;
    int shown;
  } steps[] = {
      {"opened", [] {}, 10},
      {"a swipe on", [&] { swipeOn(pager); }, 11},
      {"another", [&] { swipeOn(pager); }, 12},
      {"to the first", [&] { pager->scrollToPage(0); }, 0},
      {"to the last", [&] { pager->scrollToPage(19); }, 19},
  };
  for (const auto& step : steps) {
    step.go();
    EXPECT_EQ(pager->mPage(), step.shown) << step.how;
    QList<int> around;
    for (int i = std::max(0, step.shown - 1); i <= std::min(19, step.shown + 1); ++i) {
      ASSERT_TRUE(pictureLands(pager, i)) << step.how << " page " << i;
      EXPECT_NEAR(hueOf(pager->page(i)), i * 17, 4) << step.how << " page " << i;
      around << i;
    }
    decodesHandled();  // nothing else comes
    EXPECT_EQ(pagesWithPictures(pager), around) << step.how;
    EXPECT_EQ(pager->builtPages().size(), around.size()) << step.how;
  }
  // A page holds no more pixels than it shows at its highest zoom.
  lintel::testing::TempDir large;
  PicShowController* big = show(PicShowController::withPictures(hueFiles(large, 1, QSize(3200, 2400)), 0, 1002));
  ASSERT_TRUE(pictureLands(big, 0));
  const QSize most = (big->page(0)->pictureFrame().size() * ZoomPage::kMaxZoom).toSize();
  EXPECT_LE(big->page(0)->pictureView()->image().width(), most.width() + 1);
  EXPECT_LE(big->page(0)->pictureView()->image().height(), most.height() + 1);
  EXPECT_GE(big->page(0)->pictureView()->image().width(), most.width() - 1);
}

// Pictures decoded for pages that were let go, or for a pager that has gone, arrive late and
// change nothing (under AddressSanitizer: touch nothing that has gone).
TEST_F(PagerTest, ALateDecodeForAPageLetGoOrAGonePagerIsDropped) {
  lintel::testing::TempDir dir;
  const QStringList files = hueFiles(dir, 10);
  QPointer<PicShowController> pager = PicShowController::withPictures(files, 0, 1002);
  nav->pushViewController(pager, false);
  lintel::platform::drainGlobalQueues();  // pages 0 and 1 decoded, their answers waiting
  pager->scrollToPage(9);                 // ... and let go before they land
  EXPECT_EQ(pager->page(0), nullptr);
  ASSERT_TRUE(pictureLands(pager, 9));
  ASSERT_TRUE(pictureLands(pager, 8));
  decodesHandled();
  EXPECT_EQ(pagesWithPictures(pager), (QList<int>{8, 9}));
  EXPECT_EQ(pager->page(0), nullptr);
  EXPECT_EQ(pager->page(1), nullptr);

  // Back to the first page, then the pager goes while its pictures are on their way.
  pager->scrollToPage(0);
  lintel::platform::drainGlobalQueues();
  nav->popViewControllerAnimated(false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(pager);
  settle();  // the late answers find nobody
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// ---- the video ----------------------------------------------------------------------------------

class VideoTest : public PagerTest {
 protected:
  void SetUp() override {
    PagerTest::SetUp();
    heard_ = dir_.file("heard.raw");
    audio_backend_config_t audio{AUDIO_BACKEND_FILE, nullptr, heard_.c_str()};
    audio_device_configure(&audio);
    QFile::remove(VideoPlayViewController::videoPath());
  }
  void TearDown() override {
    audio_device_configure(nullptr);
    PagerTest::TearDown();
  }
  VideoPlayViewController* open(const QJsonArray& fids) {
    QJsonObject a = alarm(1, 5);
    a["fid"] = fids;
    auto* video = new VideoPlayViewController;
    video->setList(Alarms::fromJson(a));
    nav->pushViewController(video, false);
    settle();
    return video;
  }
  lintel::testing::TempDir dir_;
  std::string heard_;
};

TEST_F(VideoTest, TheClipIsFetchedAndPlayedOnceWithItsSound) {
  cloud.addFile("CLIP", fixtures().mp4);
  VideoPlayViewController* video = open(QJsonArray{"CLIP"});
  EXPECT_TRUE(tips(video->view()).isEmpty() || tips(video->view()) == QStringList{"视频资源加载中..."});
  ASSERT_NE(window->findChild<LoadMessageView*>(), nullptr);
  EXPECT_EQ(window->findChild<LoadMessageView*>()->message(), "视频资源加载中...");
  ASSERT_TRUE(pump([&] { return video->moviePlayer() != nullptr; }));
  EXPECT_EQ(readAll(VideoPlayViewController::videoPath()), fixtures().mp4);
  EXPECT_TRUE(video->moviePlayer()->isFullscreen());
  ASSERT_TRUE(pump([&] {
    advance(20);
    return video->moviePlayer()->hasFinished();
  }, 15000));
  EXPECT_EQ(video->moviePlayer()->framesShown(), fixtures().mp4Frames);
  screenshot(window.get(), QStringLiteral("alarm_video"));
  EXPECT_TRUE(tips(video->view()).contains("播放完成"));
  EXPECT_TRUE(tipReads(video->view(), tableText("videoFinished")));
  // 1.5 s of 16 kHz mono sound reached the loudspeaker.
  const qint64 heard = QFileInfo(QString::fromStdString(heard_)).size();
  EXPECT_NEAR(heard, 48000, 3200);
}

// A user who missed the short clip presses ▶ after its end: it plays again from its start, from
// the file already fetched.
TEST_F(VideoTest, AfterItsEndPlayShowsTheClipAgainFromItsStart) {
  cloud.addFile("CLIP", fixtures().mp4);
  VideoPlayViewController* video = open(QJsonArray{"CLIP"});
  ASSERT_TRUE(pump([&] { return video->moviePlayer() != nullptr; }));
  MoviePlayerView* player = video->moviePlayer();
  ASSERT_TRUE(pump([&] {
    advance(20);
    return player->hasFinished();
  }, 15000));
  ASSERT_EQ(player->framesShown(), fixtures().mp4Frames);
  const auto fetched = cloud.httpRequests().size();
  const qint64 sound = player->audioBytesQueued();
  // The message of the end goes by itself; then the player's ▶ is what the finger meets.
  advance(3000);
  settle();
  tap(player->playButton());
  EXPECT_FALSE(player->hasFinished());
  EXPECT_TRUE(player->isPlaying());
  ASSERT_TRUE(pump([&] {
    advance(20);
    return player->hasFinished();
  }, 15000));
  EXPECT_EQ(player->framesShown(), 2 * fixtures().mp4Frames);
  EXPECT_NEAR(player->audioBytesQueued(), 2 * sound, 3200);
  EXPECT_EQ(cloud.httpRequests().size(), fetched);
  EXPECT_TRUE(tips(video->view()).contains("播放完成"));
}

// The player left from its full window, and the window resized while the clip plays in its
// small frame: the player is laid out from the page of the moment (as wide as the page, inside
// it), and its ▶ and ⤢ are whole in the window and take a finger.
TEST_F(VideoTest, TheSmallPlayerFollowsThePageAtEverySize) {
  cloud.addFile("CLIP", fixtures().mp4);
  VideoPlayViewController* video = open(QJsonArray{"CLIP"});
  ASSERT_TRUE(pump([&] { return video->moviePlayer() != nullptr; }));
  MoviePlayerView* player = video->moviePlayer();
  ASSERT_TRUE(player->isFullscreen());
  auto holds = [&](const std::string& how) {
    SCOPED_TRACE(how);
    const QWidget* page = video->view();
    EXPECT_FALSE(player->isFullscreen());
    EXPECT_TRUE(page->rect().contains(player->geometry())) << player->geometry().x() << "," << player->geometry().y()
                                                           << " " << player->width() << " x " << player->height();
    EXPECT_EQ(player->width(), page->width());
    EXPECT_EQ(player->height(), std::min(260, page->height()));
    EXPECT_LE(player->y(), 150);
    for (lintel::platform::Button* b : {player->playButton(), player->fullscreenButton()}) {
      const QRect r(b->mapTo(window.get(), QPoint(0, 0)), b->size());
      EXPECT_TRUE(window->rect().contains(r)) << b->objectName().toStdString();
      EXPECT_EQ(window->childAt(r.center()), b) << b->objectName().toStdString();
    }
  };
  struct Case {
    QSize leftAt;
    QRect frame;  // where the page is tall enough: the place the clip is shown at
  };
  for (const Case& c : {Case{{320, 568}, {0, 150, 320, 260}}, Case{{568, 320}, {}},
                        Case{{1280, 1024}, {0, 150, 1280, 260}}}) {
    window->resize(c.leftAt);
    settle();
    tap(player->fullscreenButton());
    settle();
    const std::string at = std::to_string(window->width()) + " x " + std::to_string(window->height());
    holds("left full screen at " + at);
    if (c.frame.isValid() && window->size() == c.leftAt) {
      EXPECT_EQ(player->geometry(), c.frame);
    }
    if (c.leftAt == QSize(568, 320)) screenshot(window.get(), QStringLiteral("alarm_video_small_568x320"));
    // Resized while it plays small: narrowed, turned wide, the height alone changed.
    for (QSize size : {QSize(320, 568), QSize(667, 375), QSize(375, 667), QSize(375, 900)}) {
      window->resize(size);
      settle();
      holds("left full screen at " + at + ", then resized to " + std::to_string(size.width()) + " x " +
            std::to_string(size.height()));
    }
    tap(player->fullscreenButton());
    settle();
    EXPECT_TRUE(player->isFullscreen());
    EXPECT_EQ(player->geometry(), video->view()->rect());
  }
}

TEST_F(VideoTest, NoClipSaysSoAndALateDownloadStillWritesTheFile) {
  VideoPlayViewController* none = open(QJsonArray{});
  EXPECT_TRUE(tips(none->view()).contains("视频资源不存在"));
  EXPECT_TRUE(tipReads(none->view(), tableText("videoMissing")));
  advance(3000);
  settle();
  advance(400);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_TRUE(cloud.httpRequests().isEmpty() || !cloud.httpRequests().last().toString().contains("fid="));

  // A clip held by the cloud, released after the screen was left: the file, no player.
  cloud.addFile("HELD", fixtures().mp4);
  cloud.holdFile("HELD");
  QPointer<VideoPlayViewController> held = open(QJsonArray{"HELD"});
  ASSERT_TRUE(pump([&] { return cloud.heldRequests("HELD") == 1; }));
  nav->popViewControllerAnimated(false);
  settle();
  ASSERT_FALSE(held);
  cloud.releaseFile("HELD");
  ASSERT_TRUE(pump([&] { return readAll(VideoPlayViewController::videoPath()) == fixtures().mp4; }));
  EXPECT_EQ(window->findChild<MoviePlayerView*>(), nullptr);

  // A clip the player cannot open says so too.
  cloud.addFile("JUNK", QByteArray("not a movie at all"));
  VideoPlayViewController* junk = open(QJsonArray{"JUNK"});
  ASSERT_TRUE(pump([&] { return tips(junk->view()).contains("视频资源不存在"); }));
}

}  // namespace
