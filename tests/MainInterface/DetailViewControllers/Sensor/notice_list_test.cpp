// The alarm notice list on the offscreen platform: rows newest first and red for alarms, a
// row tap or the close button clearing every notice, the icon badge, the fade, the reloads
// only while shown, and the layout on a turn.
#define LINTEL_UI_TEST_MAIN
#include <QEvent>
#include <QGraphicsEffect>

#include "MainInterface/DetailViewControllers/Sensor/LocalNotificationAlertView.h"
#include "platform/notification_center.h"
#include "platform/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "platform/ui/text_style.h"
#include "support/legibility.h"
#include "support/long_names.h"
#include "support/screen_checks.h"
#include "support/status_strip.h"
#include "platform/ui/ui_types.h"
#include "support/ui_test.h"

using lintel::platform::Application;
using lintel::platform::Array;
using lintel::platform::Dictionary;
using lintel::platform::Value;

namespace {

// Records the window titles, which carry the icon badge.
class TitleRecorder : public QObject {
 public:
  std::vector<QString> titles;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::WindowTitleChange) titles.push_back(static_cast<QWidget*>(o)->windowTitle());
    return false;
  }
};

class NoticeListTest : public lintel::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window = std::make_unique<lintel::platform::Window>();
    window->makeKeyAndVisible();
    LocalNotificationAlertView::resetForTests();
    LocalNotificationAlertView::setNoticeSource([this] { return notices; }, [this] { notices.clear(); ++clears; });
    list = LocalNotificationAlertView::instanceLocalNotificationAlertView();
  }
  void TearDown() override {
    LocalNotificationAlertView::resetForTests();
    LocalNotificationAlertView::setNoticeSource({}, {});
    window.reset();
    UiTest::TearDown();
  }
  void add(const std::string& body, int type) {
    notices.push_back(Value(Dictionary{{"localNotiBody", Value(body)},
                                       {"localNotiTime", Value("2026-12-12 10:00:0" + std::to_string(notices.size()))},
                                       {"localNotiUserInfo", Value(Dictionary{})},
                                       {"localNotiType", Value(type)}}));
    if (!list->isNowHidden()) list->reloadNotifications();
  }
  // A device's notice as the hub words it, "[<device name>] <words>" (an alarm after a warning
  // sign); the names at their longest in the long-names pass.
  static std::string deviceNotice(const std::string& device, const char* key, bool alarm = false) {
    return (alarm ? "\xE2\x9A\xA0\xEF\xB8\x8F[" : "[") + lintel::testing::longName(device) + "] " +
           lintel::platform::localizedString(key);
  }
  std::vector<NotiCell*> rows() const {
    std::vector<NotiCell*> out;
    for (int i = 0; i < list->tableView()->numberOfRowsInSection(0); ++i)
      out.push_back(qobject_cast<NotiCell*>(list->tableView()->cellForRowAtIndexPath({0, i})));
    return out;
  }

  std::unique_ptr<lintel::platform::Window> window;
  LocalNotificationAlertView* list = nullptr;
  Array notices;
  int clears = 0;
};

TEST_F(NoticeListTest, ListsNewestFirstAndATapOnARowClearsAll) {
  const std::string a = deviceNotice("Hall door", "theDoorHasOpen"), b = deviceNotice("Front lock", "deviceAlarmRep", true),
                    c = deviceNotice("Smoke", "sensorTamper");
  add(a, 0);
  add(b, 5);
  add(c, 4);
  list->show();
  EXPECT_FALSE(list->isNowHidden());
  EXPECT_TRUE(rows().empty());  // the list fills half a second later
  advance(500);
  const auto r = rows();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0]->textLabel()->text().toStdString(), c);
  EXPECT_EQ(r[1]->textLabel()->text().toStdString(), b);
  EXPECT_EQ(r[2]->textLabel()->text().toStdString(), a);
  EXPECT_EQ(r[2]->typeLabel()->text(), "2026-12-12 10:00:00");
  EXPECT_EQ(r[0]->reuseIdentifier(), "localAlertNotificationCell");
  // Alarms in the deep red that reads on the white rows.
  EXPECT_EQ(r[1]->textLabel()->palette().color(QPalette::WindowText), lintel::platform::kDestructiveColor);
  EXPECT_EQ(r[1]->typeLabel()->palette().color(QPalette::WindowText), lintel::platform::kDestructiveColor);
  EXPECT_EQ(r[0]->textLabel()->palette().color(QPalette::WindowText), QColor(Qt::black));
  // The header as laid out for the window (in the window's coordinates), below the status strip.
  const int w = window->width();
  auto inWindow = [&](QWidget* v) { return QRect(v->mapTo(window.get(), QPoint(0, 0)), v->size()); };
  EXPECT_EQ(list->modelView()->geometry(), window->rect());
  EXPECT_EQ(inWindow(list), QRect(0, 20, w, window->height() - 20));
  EXPECT_EQ(inWindow(list->iconView()), QRect(5, 20, 40, 40));
  EXPECT_EQ(inWindow(list->closeBtn()), QRect(w - 45, 20, 40, 40));
  EXPECT_EQ(list->titleLabel()->text(), QString::fromStdString(lintel::platform::localizedString("alertList")));
  EXPECT_EQ(inWindow(list->tableView()).top(), 65);
  lintel::testing::screenshot(window.get(), "notice_list");

  TitleRecorder titles;
  window->installEventFilter(&titles);
  // A real tap on the middle row.
  lintel::testing::tap(r[1]);
  settle();
  EXPECT_EQ(clears, 1);
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(titles.titles, (std::vector<QString>{"Lintel (1)", "Lintel"}));
  EXPECT_TRUE(list->isNowHidden());
  EXPECT_TRUE(list->modelView()->isVisible());  // fading
  advance(400);
  EXPECT_FALSE(list->modelView()->isVisible());
  window->removeEventFilter(&titles);
}

TEST_F(NoticeListTest, HiddenItIsNotReloadedAndItFollowsTurns) {
  add("A", 0);
  EXPECT_TRUE(rows().empty());
  list->show();
  advance(500);
  EXPECT_EQ(rows().size(), 1u);
  // The close button: an empty list closes just the same.
  lintel::testing::tap(list->closeBtn());
  advance(400);
  add("B", 1);
  EXPECT_TRUE(list->isNowHidden());
  ASSERT_EQ(rows().size(), 1u);  // the table as it was shown: not reloaded
  EXPECT_EQ(rows()[0]->textLabel()->text(), "A");

  list->show();
  advance(500);
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0]->textLabel()->text(), "B");
  // Face up (5) changes nothing; a turn to landscape lays it out wide.
  const QRect before = list->geometry();
  list->resetTheContent(5);
  EXPECT_EQ(list->geometry(), before);
  list->resetTheContent(lintel::platform::OrientationLandscapeLeft);
  EXPECT_FALSE(list->isPortrait());
  EXPECT_GT(list->width(), list->height());
  EXPECT_EQ(list->closeBtn()->geometry().left(), list->width() - 45);
}

// At 320 points in English, two notices of devices whose names (18 bytes) differ only at their
// end: a row keeps the words whole and both ends of the name ("[MMMMM…MM1] The door opened"),
// so the two read apart; nothing under the least size.
TEST_F(NoticeListTest, TwoDevicesWhoseNamesDifferAtTheirEndReadApartAt320InEnglish) {
  struct InEnglish {
    std::string was = lintel::platform::currentLanguage();
    InEnglish() { lintel::platform::setLanguage("en"); }
    ~InEnglish() { lintel::platform::setLanguage(was); }
  } english;
  // The pop-up made again in English (the fixture made it in the run's language).
  LocalNotificationAlertView::resetForTests();
  list = LocalNotificationAlertView::instanceLocalNotificationAlertView();
  window->resize(320, 568);
  settle();
  const QString words = QString::fromStdString(lintel::platform::localizedString("theDoorHasOpen"));
  const QStringList names = {QString(17, 'M') + "1", QString(17, 'M') + "2"};
  for (const QString& n : names) add("[" + n.toStdString() + "] " + words.toStdString(), 0);
  list->show();
  advance(500);
  const auto r = rows();
  ASSERT_EQ(r.size(), 2u);
  QStringList shown;  // the names as drawn, newest first as the rows are
  for (NotiCell* row : r) {
    const QString drawn = row->textLabel()->drawnText();
    EXPECT_NE(drawn, row->textLabel()->text()) << "the case needs a row too narrow for the whole";
    EXPECT_TRUE(drawn.endsWith("] " + words)) << drawn.toStdString();
    EXPECT_TRUE(drawn.startsWith("[")) << drawn.toStdString();
    EXPECT_GE(QFontInfo(row->textLabel()->fittedFont()).pixelSize(), 9);
    shown << drawn.mid(1, drawn.lastIndexOf(']') - 1);
  }
  EXPECT_TRUE(lintel::testing::namesKeepTheirEndsAndReadApart({names[1], names[0]}, shown));
  lintel::testing::screenshot(window.get(), "notice_list_two_long_names");
}

// A lock's notice names the lock and its user ("[<lock>]<user>-- <words>", as the application
// delegate writes it): at 320 and 375, in both languages, with an 18-byte lock name and a
// nickname of 18 and of 40 characters, the row keeps every word whole and both ends of each name
// on one line; what gives way comes out of the names' middles, shared between them.
TEST_F(NoticeListTest, ALockNoticeKeepsBothNamesEndsAndAllItsWords) {
  struct Language {
    std::string was = lintel::platform::currentLanguage();
    ~Language() { lintel::platform::setLanguage(was); }
  } restore;
  struct Case {
    const char* language;
    int width;
    QString lock, user;
  };
  const QString lockEn = "Front door lock 01", lockZh = QString::fromUtf8("前门智能门锁");  // 18 bytes each
  const QString user18 = "A" + QString(16, 'N') + "1", user40 = "A" + QString(38, 'N') + "1";
  const QString userZh40 = QString::fromUtf8("甲") + QString(38, QChar(0x9F98)) + QString::fromUtf8("乙");
  const Case cases[] = {{"en", 375, lockEn, user18},   {"en", 320, lockEn, user18},     {"en", 375, lockEn, user40},
                        {"en", 320, lockEn, user40},   {"zh-Hans", 375, lockZh, user18}, {"zh-Hans", 320, lockZh, user18},
                        {"zh-Hans", 375, lockZh, userZh40}, {"zh-Hans", 320, lockZh, userZh40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " at " + std::to_string(c.width) + ", a nickname of " +
                 std::to_string(c.user.size()));
    lintel::platform::setLanguage(c.language);
    // The pop-up made again in this language, for the window of this width.
    LocalNotificationAlertView::resetForTests();
    list = LocalNotificationAlertView::instanceLocalNotificationAlertView();
    window->resize(c.width, 568);
    settle();
    notices.clear();
    const QString words = QString::fromStdString(lintel::platform::localizedString("remoteControl"));
    add(("[" + c.lock + "]" + c.user + "-- " + words).toStdString(), 4);
    list->show();
    advance(500);
    const auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    const lintel::platform::Label* label = r[0]->textLabel();
    const QString drawn = label->drawnText();
    if (c.user.size() == 40) {
      EXPECT_NE(drawn, label->text()) << "the case needs a row too narrow for the whole";
    }
    namespace legibility = lintel::testing::legibility;
    const std::vector<legibility::Segment> segments = {
        {"[", true}, {c.lock, false}, {"]", true}, {c.user, false}, {"-- " + words, true}};
    EXPECT_EQ(legibility::composedFault(segments, drawn), "");
    EXPECT_FALSE(drawn.contains('\n')) << drawn.toStdString();
    EXPECT_GE(QFontInfo(label->fittedFont()).pixelSize(), 9);
    // Where both names give way, they share the room: about as wide as each other.
    const QFontMetrics fm(label->fittedFont());
    const qsizetype close = drawn.indexOf(']');
    const QString lockShown = drawn.mid(1, close - 1), userShown = drawn.mid(close + 1, drawn.lastIndexOf("--") - close - 1);
    if (lockShown != c.lock && userShown != c.user) {
      EXPECT_LE(std::abs(fm.horizontalAdvance(lockShown) - fm.horizontalAdvance(userShown)), 2 * fm.height())
          << drawn.toStdString();
    }
    lintel::testing::screenshot(window.get(),
                                QString("notice_list_lock_user_%1_%2_%3").arg(c.language).arg(c.width).arg(c.user.size()));
    list->hide();
    advance(400);
  }
}

// A new alarm while the list fades out shows it again at full strength: the fade that was
// under way does not go on over it, so nothing behind reads through its white box.
TEST_F(NoticeListTest, ShownAgainWhileItFadesOutItStaysAtFullStrength) {
  add("A", 5);
  list->show();
  advance(500);
  lintel::testing::tap(list->closeBtn());
  advance(100);  // fading out
  EXPECT_LT(lintel::platform::alpha(list->modelView()), 1.0);
  add("B", 5);
  list->show();
  advance(1000);
  EXPECT_FALSE(list->isNowHidden());
  EXPECT_TRUE(list->modelView()->isVisible());
  EXPECT_DOUBLE_EQ(lintel::platform::alpha(list->modelView()), 1.0);
  EXPECT_EQ(list->modelView()->graphicsEffect(), nullptr);
  const QImage shot = window->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(list->mapTo(window.get(), QPoint(list->width() / 2, 3)))), QColor(Qt::white));
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0]->textLabel()->text(), "B");
  lintel::testing::screenshot(window.get(), "notice_list_shown_again");
}

// Up at 375 x 667, maximised and at 568 x 320, opened there or while the window changes under
// it: the list lies in the room below the status strip, the status bar stays over the dimmed
// window with its clock, name and battery readable, and the close button and the rows take a
// click through the window.
TEST_F(NoticeListTest, TheListLeavesTheStatusStripShowing) {
  // Over a screen with a dark bar under the status bar, which draws in white there (the hub's).
  auto* screen = new lintel::platform::ViewController;
  window->setRootViewController(screen);
  auto* band = new lintel::platform::View(screen->view());
  band->setBackgroundColor(QColor(0x1E, 0x2A, 0x3A));
  band->setGeometry(0, 0, 2000, 64);
  band->show();
  Application::sharedApplication().setStatusBarStyle(lintel::platform::StatusBarStyleLightContent);
  for (const auto& [opened, shown] : {std::pair{QSize(375, 667), QSize(375, 667)}, std::pair{QSize(1280, 1024), QSize(1280, 1024)},
                                      std::pair{QSize(375, 667), QSize(1280, 1024)}, std::pair{QSize(1280, 1024), QSize(568, 320)},
                                      std::pair{QSize(568, 320), QSize(375, 667)}}) {
    const std::string size = std::to_string(shown.width()) + "x" + std::to_string(shown.height());
    SCOPED_TRACE("opened at " + std::to_string(opened.width()) + " x " + std::to_string(opened.height()) + ", shown at " + size);
    window->resize(opened);
    settle();
    add("A", 0);
    add("B", 5);
    list->show();
    advance(500);
    window->resize(shown);
    settle();
    ASSERT_EQ(rows().size(), 2u);
    const QRect sheet(list->mapTo(window.get(), QPoint(0, 0)), list->size());
    EXPECT_EQ(sheet, QRect(0, 20, shown.width(), shown.height() - 20));
    EXPECT_EQ(QRect(list->tableView()->mapTo(window.get(), QPoint(0, 0)), list->tableView()->size()).bottom(),
              shown.height() - 1);
    // The status bar over the dimmed window, not under the list.
    const QObjectList& layers = window->children();
    EXPECT_GT(layers.indexOf(window->statusBar()), layers.indexOf(list->modelView()));
    EXPECT_GE(lintel::testing::strip::statusBarContrast(window.get()), 4.5);
    EXPECT_TRUE(lintel::testing::popUpsLieBelowTheStatusBar(window.get(), QString::fromStdString(size)));
    lintel::testing::screenshot(window.get(), QString::fromStdString("notice_list_strip_" + size));
    // A click on a row reaches it (and closes the list, as every row does).
    const int before = clears;
    lintel::testing::tap(rows()[1]);
    advance(400);
    EXPECT_EQ(clears, before + 1);
    EXPECT_TRUE(list->isNowHidden());
    EXPECT_FALSE(list->modelView()->isVisible());
  }
  // And the close button.
  add("C", 1);
  list->show();
  advance(500);
  lintel::testing::tap(list->closeBtn());
  advance(400);
  EXPECT_TRUE(list->isNowHidden());
  Application::sharedApplication().setStatusBarStyle(lintel::platform::StatusBarStyleDefault);
}

TEST(NoticeTypes, TextKeys) {
  const char* keys[] = {"deviceStateChangeRep", "deviceTamperRep", "deviceLowEnergyRep",
                        "deviceLinkRep",        "deviceStateRep",  "deviceAlarmRep"};
  for (int t = 0; t < 6; ++t) EXPECT_EQ(LocalNotificationAlertView::typeStringWithType(t), QString(keys[t]));
  EXPECT_EQ(LocalNotificationAlertView::typeStringWithType(6), std::nullopt);
  EXPECT_EQ(LocalNotificationAlertView::typeStringWithType(-1), std::nullopt);
}

}  // namespace
