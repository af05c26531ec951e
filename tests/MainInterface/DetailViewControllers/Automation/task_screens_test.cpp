// The scene timers, the linkage editor and the linkage list against the fake gateway.
#include <QFontMetrics>
#include <QTest>
#include <algorithm>

#include "Common/LYHudView.h"
#include "MainInterface/DetailViewControllers/Automation/AddLinkedViewController.h"
#include "MainInterface/DetailViewControllers/Automation/LinkageRules.h"
#include "MainInterface/DetailViewControllers/Automation/SensorLindedTableViewCell.h"
#include "MainInterface/DetailViewControllers/Automation/ShowLinkedViewController.h"
#include "platform/table_texts.h"
#include "MainInterface/DetailViewControllers/Automation/SetDeviceTimerViewController.h"
#include "MainInterface/DetailViewControllers/Automation/ShowSceneTimerViewController.h"
#include "MainInterface/DetailViewControllers/Automation/TimerTableViewCell.h"
#include "MainInterface/DetailViewControllers/Device/ModeItemView.h"
#include "MainInterface/HubAppBridge.h"
#include "app/ZqDefaultViewController.h"
#include "automation_fixture.h"
#include "day_strip_checks.h"
#include "support/screen_checks.h"
#include "platform/ui/alert_view.h"
#include "support/drawn_parts.h"
#include "support/legibility.h"
#include "support/list_checks.h"
#include "support/name_room.h"

using namespace lintel::platform;
using namespace automation_test;
using hubtest::deviceTaskDetailRecordOf;
using hubtest::taskRecord;
using hubtest::timerTaskDetailRecordOf;

namespace {

constexpr std::uint8_t kAddTask = 0xA3, kDeleteTask = 0xA4, kGetTask = 0xA5, kGetTasks = 0xA6;

Bytes nameBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::shared_ptr<TaskTimerAction> timerTask(const std::string& name, std::uint16_t scene, int h, int m, int s = 0) {
  auto t = std::make_shared<TaskTimerAction>();
  t->setTaskName(lintel::testing::longName(name));
  t->setWorkMode(0x7F);
  t->setHour(std::uint8_t(h));
  t->setMinute(std::uint8_t(m));
  t->setSecond(std::uint8_t(s));
  t->setExecuteSceneID(scene);
  t->setTaskenable(true);
  return t;
}

std::shared_ptr<TaskInfo> taskInfo(const std::string& name) {
  auto t = std::make_shared<TaskInfo>();
  t->setTaskName(lintel::testing::longName(name));
  return t;
}

// The bar's title as drawn, in English, for a composed title's case; the language goes back after.
struct InEnglish {
  std::string was = currentLanguage();
  InEnglish() { setLanguage("en"); }
  ~InEnglish() { setLanguage(was); }
};

class TaskScreens : public AutomationTest {
 protected:
  void SetUp() override {
    AutomationTest::SetUp();
    hub->setTheCurrentLoginMode(1);
    root = new ZqDefaultViewController;
    show(root);
    // The hub's two built-in entries, then the gateway's scenes.
    for (auto [id, name] : std::vector<std::pair<int, const char*>>{{0, "sceneallon"}, {0, "scenealloff"},
                                                                      {5, "Morning"}, {7, "Night"}}) {
      auto s = std::make_shared<SenceInfo>();
      s->setSenceID(std::uint16_t(id));
      s->setSenceName(id == 0 ? std::string(name) : lintel::testing::longName(name));
      hub->allTheSencesArray().push_back(s);
    }
  }
  void TearDown() override {
    stage.relay().clearReplies();
    AutomationTest::TearDown();
  }
  std::shared_ptr<SenceInfo> scene(std::uint16_t id) {
    for (auto& s : hub->allTheSencesArray())
      if (s->senceID() == id) return s;
    return nullptr;
  }
  // Lets the background commands go out and their results come back.
  void finish() {
    lintel::platform::drainGlobalQueues();
    settle();
  }
  void clearToasts() { advance(3500); }

  ZqDefaultViewController* root = nullptr;
};

// ---- scene timers ------------------------------------------------------------------------------

class SceneTimers : public TaskScreens {
 protected:
  ShowSceneTimerViewController* open(std::uint16_t sceneId) {
    auto* screen = new ShowSceneTimerViewController;
    screen->setSceneInformation(scene(sceneId));
    nav->pushViewController(screen, false);
    settle();
    return screen;
  }
  void openPanel(ShowSceneTimerViewController* s) {
    tap(s->addTimerButton());
    advance(400);
    ASSERT_TRUE(s->isPanelOpen());
  }
  void confirm(ShowSceneTimerViewController* s) {
    tap(s->addTimerButton());
    finish();
  }
  // Picks `value` from the value list of the time button.
  void pick(ShowSceneTimerViewController* s, Button* button, int value) {
    tap(button);
    settle();
    ASSERT_TRUE(s->isValueListShown());
    s->selectTimeTableView()->scrollToRowAtIndexPath({0, value}, ScrollPosition::Middle, false);
    settle();
    tap(s->selectTimeTableView()->cellForRowAtIndexPath({0, value}));
    advance(100);
    EXPECT_FALSE(s->isValueListShown());
  }
  void typeName(ShowSceneTimerViewController* s, const QString& name) {
    s->titleField()->clear();
    typeText(s->titleField(), name);
  }
};

TEST_F(SceneTimers, APanelChecksItsNameAndDaysThenAddsTheTaskThatReplacesOneOfTheSameName) {
  auto* s = open(5);
  EXPECT_EQ(s->title(), text("sceneTiming") + ":Morning");
  EXPECT_EQ(s->addTimerButton()->title(), text("addtimer"));
  EXPECT_FALSE(s->cancelTimerButton()->isVisible());
  openPanel(s);
  EXPECT_EQ(s->addTimerButton()->title(), text("sureAdd"));
  EXPECT_TRUE(s->cancelTimerButton()->isVisible());
  EXPECT_TRUE(s->addTimerBackView()->isVisible());

  // No name; then no day.
  stage.mark();
  confirm(s);
  EXPECT_EQ(toasts(), QStringList{text("inputTaskName")});
  clearToasts();
  typeName(s, "Wake");
  for (int n = 1; n <= 7; ++n) tap(s->weekBtn(n));
  EXPECT_EQ(s->theWorkMode(), 0);
  EXPECT_EQ(s->weekPicture(3), "bg_button_gray");
  confirm(s);
  EXPECT_EQ(toasts(), QStringList{text("selectWorkmode")});
  EXPECT_TRUE(s->isPanelOpen());
  flush();
  EXPECT_TRUE(sent(kAddTask).empty());
  clearToasts();
  for (int n = 1; n <= 7; ++n) tap(s->weekBtn(n));
  EXPECT_EQ(s->theWorkMode(), 0x7F);
  EXPECT_EQ(s->weekPicture(3), "bg_button_normal");

  // "Wake", every day, 06:30:00.
  pick(s, s->hourBtn(), 6);
  pick(s, s->minuteBtn(), 30);
  EXPECT_EQ(s->hourBtn()->title(), "6");
  screenshot(window.get(), "scene_timers_panel");
  confirm(s);
  EXPECT_FALSE(s->isPanelOpen());
  ASSERT_TRUE(waitForSent(kAddTask, 1));
  const Bytes add = sent(kAddTask)[0];
  ASSERT_GE(add.size(), 50u);
  EXPECT_EQ(add[1], 0x34);
  EXPECT_EQ(add[3], 1);
  EXPECT_EQ(Bytes(add.begin() + 4, add.begin() + 8), (Bytes{0x7F, 0x06, 0x1E, 0x00}));
  EXPECT_EQ(Bytes(add.begin() + 24, add.begin() + 26), (Bytes{0x05, 0x00}));
  EXPECT_EQ(add[44], 1);
  EXPECT_EQ(Bytes(add.end() - 5, add.end()), (Bytes{0x04, 'W', 'a', 'k', 'e'}));
  EXPECT_EQ(toasts(), QStringList{text("addSceneTimerScu")});
  ASSERT_EQ(s->timerTableView()->numberOfRowsInSection(0), 1);
  auto* row = qobject_cast<TimerTableViewCell*>(s->timerTableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->hmsSegment()->segment(0)->title(), "06");
  EXPECT_EQ(row->hmsSegment()->segment(1)->title(), "30");
  EXPECT_EQ(row->hmsSegment()->segment(2)->title(), "00");
  EXPECT_EQ(row->titleLabel()->text(), "Wake");
  clearToasts();

  // Each opening starts afresh; the same name again leaves one row with the new time.
  openPanel(s);
  EXPECT_EQ(s->theWorkMode(), 0x7F);
  EXPECT_TRUE(s->titleField()->text().isEmpty());
  for (Button* b : {s->hourBtn(), s->minuteBtn(), s->secnodBtn()}) EXPECT_EQ(b->title(), "00");
  typeName(s, "Wake");
  pick(s, s->minuteBtn(), 5);
  EXPECT_EQ(s->minuteBtn()->title(), "5");
  confirm(s);
  ASSERT_EQ(scene(5)->sceneTimerTaskArray().size(), 1u);
  EXPECT_EQ(scene(5)->sceneTimerTaskArray()[0]->minute(), 5);
  row = qobject_cast<TimerTableViewCell*>(s->timerTableView()->cellForRowAtIndexPath({0, 0}));
  EXPECT_EQ(row->hmsSegment()->segment(1)->title(), "05");
}

// The rows at 320 points, in English, with times of two digits and task names of 18 bytes that
// differ only at their end: hours, minutes and seconds stand whole in their boxes with room
// between them (not "064500"), no text of the row is under 9 points, the days are drawn whole
// and no smaller than the time's figures (the strip's margins left "Mo" and "We" 10 points, a
// few pixels high, though 9 points passes for a size), and each name keeps both of its ends,
// so the two read apart.
// The add buttons of a scene's and a device's timer lists draw their words on a picture of a
// button: in either language and at either phone's width, the words keep 4 points inside it.
TEST_F(SceneTimers, TheAddButtonsWordsKeepInsideTheirPicture) {
  struct Restore {
    std::string language = lintel::platform::currentLanguage();
    ~Restore() { lintel::platform::setLanguage(language); }
  } restore;
  hub->setTheCurrentLoginMode(1);
  auto lamp = addDevice(0x0101, 0x3001, 1, "Lamp");
  for (const QSize size : {QSize(320, 568), QSize(375, 667)})
    for (const char* language : {"en", "zh-Hans"}) {
      SCOPED_TRACE(std::string(language) + " at " + std::to_string(size.width()));
      lintel::platform::setLanguage(language);
      window->resize(size);
      auto* s = open(5);
      auto* list = new SetDeviceTimerViewController(0, lamp, {});
      nav->pushViewController(list, false);
      settle();
      for (Button* b : {s->addTimerButton(), list->addButton()}) {
        ASSERT_NE(b, nullptr);
        const QRectF words = lintel::testing::parts::wordsOf(b);
        EXPECT_GE(words.left(), 4) << b->currentTitle().toStdString();
        EXPECT_LE(words.right(), b->width() - 4) << b->currentTitle().toStdString();
      }
      nav->popViewControllerAnimated(false);
      nav->popViewControllerAnimated(false);
      settle();
    }
}

TEST_F(SceneTimers, RowsWithTwoDigitTimesAndLongNamesReadAt320) {
  InEnglish english;
  const QStringList names = {QString(17, 'M') + "1", QString(17, 'M') + "2"};
  auto first = timerTask("Wake", 5, 6, 45, 0), second = timerTask("Sleep", 5, 23, 59, 58);
  first->setTaskName(names[0].toStdString());
  second->setTaskName(names[1].toStdString());
  scene(5)->sceneTimerTaskArray() = {first, second};
  auto* s = open(5);
  ASSERT_EQ(window->width(), 320);
  ASSERT_EQ(s->timerTableView()->numberOfRowsInSection(0), 2);
  const QStringList times[] = {{"06", "45", "00"}, {"23", "59", "58"}};
  QStringList drawn;
  for (int r = 0; r < 2; ++r) {
    SCOPED_TRACE(r);
    auto* row = qobject_cast<TimerTableViewCell*>(s->timerTableView()->cellForRowAtIndexPath({0, r}));
    ASSERT_NE(row, nullptr);
    for (int i = 0; i < 3; ++i) {
      Button* box = row->hmsSegment()->segment(i);
      EXPECT_EQ(box->title(), times[r][i]);
      EXPECT_EQ(box->drawnTitle(), times[r][i]);
      EXPECT_LE(QFontMetrics(box->titleFont()).horizontalAdvance(box->title()), box->width() - 4) << i;
      EXPECT_GE(QFontInfo(box->titleFont()).pixelSize(), 9) << i;
    }
    // The days shrink, all alike, down to the least size to keep 4 points from their dividers.
    expectDaysApartFromTheirDividersAtOneSize(row->workModeSegment());
    EXPECT_GE(QFontInfo(row->titleLabel()->fittedFont()).pixelSize(), 9);
    EXPECT_LE(row->titleLabel()->mapTo(window.get(), QPoint(row->titleLabel()->width(), 0)).x(), 320);
    drawn << row->titleLabel()->drawnText();
  }
  EXPECT_TRUE(lintel::testing::namesKeepTheirEndsAndReadApart(names, drawn));
  screenshot(window.get(), "scene_timers_two_digit_times_long_names");
}

// The name's place beside the days is narrow but as high as the row. A name of words that one
// line shows only at the least size (its capitals some 7 pixels high, "Mor…ine") takes two
// lines, broken between its words, whole and larger; a name of one long word, which two lines
// cannot hold whole, keeps one line and loses only its middle. At both phone widths, in both
// languages.
TEST_F(SceneTimers, ANameOfWordsTakesTwoLinesWhereOneShowsItOnlyAtTheLeastSize) {
  const std::string language = currentLanguage();
  const QString words = "Morning routine", oneWord = QString(17, 'M') + "1";
  auto first = timerTask("Wake", 5, 6, 45, 0), second = timerTask("Sleep", 5, 23, 0, 0);
  first->setTaskName(words.toStdString());
  second->setTaskName(oneWord.toStdString());
  scene(5)->sceneTimerTaskArray() = {first, second};
  struct Case {
    const char* language;
    QSize size;
    int leastPx;  // the size the two lines keep at least
  };
  for (const Case& c : {Case{"en", {320, 568}, 11}, Case{"en", {375, 667}, 12}, Case{"zh-Hans", {320, 568}, 11},
                        Case{"zh-Hans", {375, 667}, 12}}) {
    SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.size.width()));
    setLanguage(c.language);
    window->resize(c.size);
    settle();
    auto* s = open(5);
    auto* row = qobject_cast<TimerTableViewCell*>(s->timerTableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(row, nullptr);
    Label* name = row->titleLabel();
    EXPECT_EQ(name->text(), words);
    EXPECT_EQ(name->numberOfLines(), 2);
    EXPECT_GE(QFontInfo(name->fittedFont()).pixelSize(), c.leastPx);
    const QRect drawn = QFontMetrics(name->fittedFont()).boundingRect(name->contentsRect(), int(name->alignment()) | Qt::TextWordWrap, words);
    EXPECT_TRUE(name->contentsRect().contains(drawn)) << drawn.width() << " x " << drawn.height() << " in " << name->width();
    row = qobject_cast<TimerTableViewCell*>(s->timerTableView()->cellForRowAtIndexPath({0, 1}));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->titleLabel()->numberOfLines(), 1);
    const QString cut = row->titleLabel()->drawnText();
    EXPECT_TRUE(cut.startsWith("M") && cut.endsWith("M1")) << cut.toStdString();
    screenshot(window.get(), QStringLiteral("scene_timers_names_%1_%2").arg(c.language).arg(c.size.width()));
    nav->popToRootViewControllerAnimated(false);
    settle();
  }
  setLanguage(language);
}

// At every size the passes draw, each task's name ends 4 points or more from the window's edge
// (it lay 2 points from it), the time boxes of two rows stand apart (they were 2 points apart),
// and the panel's day buttons keep between them the 4 points its time buttons keep (they kept
// 2), inside the name field's inset from the panel's edges.
TEST_F(SceneTimers, NamesTimeBoxesAndDayButtonsKeepOffTheEdgeAndApartAtEverySize) {
  auto first = timerTask("Wake", 5, 6, 45, 0), second = timerTask("Sleep", 5, 23, 0, 0);
  first->setTaskName(std::string("Morning routine"));
  second->setTaskName(std::string(17, 'M') + "1");
  scene(5)->sceneTimerTaskArray() = {first, second};
  auto frameOf = [&](const QWidget* w) { return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()); };
  for (QSize size : {QSize(320, 568), QSize(375, 667), QSize(375, 900), QSize(667, 375), QSize(568, 320),
                     QSize(1280, 400)}) {
    SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
    window->resize(size);
    settle();
    auto* s = open(5);
    QRect boxes[2];
    for (int r = 0; r < 2; ++r) {
      auto* row = qobject_cast<TimerTableViewCell*>(s->timerTableView()->cellForRowAtIndexPath({0, r}));
      ASSERT_NE(row, nullptr) << r;
      EXPECT_GE(size.width() - (frameOf(row->titleLabel()).right() + 1), 4) << r;
      boxes[r] = frameOf(row->hmsSegment());
    }
    EXPECT_GE(boxes[1].top() - (boxes[0].bottom() + 1), 4);
    openPanel(s);
    // The name field's inset from the panel's edge, kept on either side.
    const QRect panel = frameOf(s->addTimerBackView());
    const int inset = frameOf(s->titleField()).left() - panel.left();
    for (int n = 1; n <= 7; ++n) {
      const QRect day = frameOf(s->weekBtn(n));
      EXPECT_GE(day.left() - panel.left(), inset) << n;
      EXPECT_GE(panel.right() - day.right(), inset) << n;
      if (n > 1) {
        EXPECT_GE(day.left() - (frameOf(s->weekBtn(n - 1)).right() + 1), 4) << n;
      }
    }
    screenshot(window.get(), QStringLiteral("scene_timers_apart_%1x%2").arg(size.width()).arg(size.height()));
    nav->popToRootViewControllerAnimated(false);
    settle();
  }
}

// Beside a task's name the days keep their share of the row, narrower than their titles need at
// full size in a phone's window: each title shrinks, all of a strip to one size, and keeps 4
// points from the dividers on both sides (at 320 "We" and "Su" touched theirs, "Mo" and "Su"
// a point smaller than the rest).
TEST_F(SceneTimers, TheDaysBesideATasksNameKeepFromTheirDividersAtOneSize) {
  const std::string language = currentLanguage();
  auto task = timerTask("Wake", 5, 6, 45, 0);
  task->setTaskName(std::string("Morning routine"));
  scene(5)->sceneTimerTaskArray() = {task};
  for (const char* lang : {"en", "zh-Hans"}) {
    setLanguage(lang);
    for (QSize size : {QSize(320, 568), QSize(375, 667), QSize(568, 280), QSize(1280, 400)}) {
      SCOPED_TRACE(std::string(lang) + " " + std::to_string(size.width()) + " x " + std::to_string(size.height()));
      window->resize(size);
      settle();
      auto* s = open(5);
      auto* row = qobject_cast<TimerTableViewCell*>(s->timerTableView()->cellForRowAtIndexPath({0, 0}));
      ASSERT_NE(row, nullptr);
      ASSERT_TRUE(row->titleLabel()->isVisible());
      expectDaysApartFromTheirDividersAtOneSize(row->workModeSegment());
      screenshot(window.get(), QStringLiteral("scene_timers_days_%1_%2x%3").arg(lang).arg(size.width()).arg(size.height()));
      nav->popToRootViewControllerAnimated(false);
      settle();
    }
  }
  setLanguage(language);
}

// Six tasks with long names that differ only at their end make the list scroll in a small
// window: each row lays out from its own width, beside the scroll bar, so every name keeps its
// last character out from under the bar and the names read apart; the list stops at its last
// row.
TEST_F(SceneTimers, SixLongNamesKeepTheirEndsBesideTheScrollBar) {
  InEnglish english;
  QStringList names;
  std::vector<std::shared_ptr<TaskTimerAction>> tasks;
  for (int i = 0; i < 6; ++i) {
    names << QString(17, 'M') + QString::number(i + 1);
    auto task = timerTask("Task", 5, 6 + i, 30, 0);
    task->setTaskName(names.back().toStdString());
    tasks.push_back(task);
  }
  scene(5)->sceneTimerTaskArray() = tasks;
  for (QSize size : {QSize(568, 320), QSize(480, 320)}) {
    SCOPED_TRACE(size.width());
    window->resize(size);
    settle();
    auto* s = open(5);
    TableView* list = s->timerTableView();
    QCoreApplication::sendPostedEvents();
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0) << "six rows scroll at this size";
    ASSERT_TRUE(list->verticalScrollBar()->isVisible()) << window->isVisible() << list->isVisible();
    const int barLeft = list->verticalScrollBar()->mapTo(window.get(), QPoint()).x();
    QStringList drawn;
    for (int r = 0; r < 6; ++r) {
      list->scrollToRowAtIndexPath({0, r}, ScrollPosition::None, false);
      settle();
      auto* row = qobject_cast<TimerTableViewCell*>(list->cellForRowAtIndexPath({0, r}));
      ASSERT_NE(row, nullptr) << r;
      EXPECT_LE(row->titleLabel()->mapTo(window.get(), QPoint(row->titleLabel()->width(), 0)).x(), barLeft) << r;
      drawn << row->titleLabel()->drawnText();
    }
    EXPECT_TRUE(lintel::testing::namesKeepTheirEndsAndReadApart(names, drawn));
    EXPECT_TRUE(lintel::testing::listsStopAtTheirRows(window.get(), "scene_timers_six", true));
    EXPECT_TRUE(lintel::testing::textsClearOfScrollBars(window.get(), "scene_timers_six"));
    screenshot(window.get(), QStringLiteral("scene_timers_six_long_names_%1").arg(size.width()));
    nav->popToRootViewControllerAnimated(false);
    settle();
  }
}

// In English at 320 points with a scene name of 18 bytes, the title keeps its words whole and
// both ends of the name (it read "Scene time…MMMMMMMMMM1").
TEST_F(SceneTimers, TheTitleKeepsItsWordsAndBothEndsOfALongSceneName) {
  InEnglish english;
  const QString name = "MMMMMMMMMMMMMMMMM1";
  scene(5)->setSenceName(name.toStdString());
  auto* s = open(5);
  ASSERT_EQ(window->width(), 320);
  auto* title = qobject_cast<Label*>(nav->navigationBar()->titleWidget());
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(s->title(), "Scene timers: " + name);
  const QString drawn = title->drawnText();
  EXPECT_TRUE(drawn.startsWith("Scene timers")) << drawn.toStdString();
  EXPECT_TRUE(drawn.endsWith("1")) << drawn.toStdString();
  EXPECT_TRUE(lintel::testing::composedTextReads(title->text(), drawn));
  EXPECT_TRUE(lintel::testing::legible(nav->navigationBar(), "scene timers' title"));
}

TEST_F(SceneTimers, TheSceneTilesMenuOpensThemOnceTheApplicationIsConnected) {
  const ModeItemView::Destinations before = ModeItemView::destinations();
  ModeItemView::destinations().sceneTimers = nullptr;
  connectHubToApplication(hub);
  ASSERT_TRUE(ModeItemView::destinations().sceneTimers);
  ModeItemView::destinations().sceneTimers(root, scene(7));
  settle();
  auto* s = dynamic_cast<ShowSceneTimerViewController*>(top());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->sceneInformation(), scene(7));
  ModeItemView::destinations() = before;
}

TEST_F(SceneTimers, NameLimitsInBytesAndALinkDownClosesThePanel) {
  auto* s = open(7);
  JNI_iOS_SDK offline{JNI_iOS_SDK::Config{}};
  setAutomationLink(&offline);
  const QString cjk = QString::fromUtf8("晚安晚安晚安");  // 18 bytes
  struct Case {
    QString name;
    bool passes;
  };
  for (const Case& c : std::vector<Case>{{QString(18, 'a'), true},
                                         {cjk, true},
                                         {QString(19, 'a'), false},
                                         {cjk + QString::fromUtf8("安"), false}}) {
    SCOPED_TRACE(c.name.toStdString());
    openPanel(s);
    typeName(s, c.name);
    confirm(s);
    if (c.passes) {
      // The checks passed; the link is down: the panel closes and the list stays empty.
      EXPECT_EQ(toasts(), QStringList{text("addSceneTimerFai")});
      EXPECT_FALSE(s->isPanelOpen());
      EXPECT_TRUE(scene(7)->sceneTimerTaskArray().empty());
    } else {
      EXPECT_EQ(toasts(), QStringList{text("taskNameLen").replace("%d", "18")});
      EXPECT_TRUE(s->isPanelOpen());
      tap(s->cancelTimerButton());
      advance(400);
      EXPECT_FALSE(s->isPanelOpen());
    }
    clearToasts();
  }
  setAutomationLink(nullptr);
}

TEST_F(SceneTimers, TheValueListSwitchesByButtonAndStaysForTheSameOne) {
  auto* s = open(5);
  openPanel(s);
  tap(s->hourBtn());
  settle();
  ASSERT_TRUE(s->isValueListShown());
  EXPECT_EQ(s->currentSelectTableType(), 0u);
  EXPECT_EQ(s->selectTimeTableView()->numberOfRowsInSection(0), 24);
  EXPECT_EQ(s->selectTimeTableView()->geometry().top(), s->hourBtn()->mapTo(s->view(), QPoint(0, s->hourBtn()->height())).y());
  tap(s->hourBtn());
  advance(200);
  EXPECT_TRUE(s->isValueListShown());
  tap(s->minuteBtn());
  settle();
  EXPECT_EQ(s->currentSelectTableType(), 1u);
  EXPECT_EQ(s->selectTimeTableView()->numberOfRowsInSection(0), 60);
  // A day button closes it.
  tap(s->weekBtn(1));
  advance(100);
  EXPECT_FALSE(s->isValueListShown());
}

// The value list left open while the window is maximised, restored, turned and narrowed:
// it stands under its button, as wide as it, and every row's picture (the grey, and the blue
// of the current value) covers the whole row, as the window draws it.
TEST_F(SceneTimers, AnOpenValueListFollowsTheWindow) {
  auto* s = open(5);
  openPanel(s);
  s->minuteBtn()->setTitle("3");
  tap(s->minuteBtn());
  settle();
  ASSERT_TRUE(s->isValueListShown());
  TableView* list = s->selectTimeTableView();
  for (const QSize size : {QSize(1280, 1024), QSize(375, 667), QSize(667, 375), QSize(320, 568)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    window->resize(size);
    settle();
    advance(500);  // a turn's animation has run
    ASSERT_TRUE(s->isValueListShown());
    EXPECT_EQ(list->width(), s->minuteBtn()->width());
    EXPECT_EQ(list->geometry().topLeft(), s->minuteBtn()->mapTo(s->view(), QPoint(0, s->minuteBtn()->height())));
    list->scrollToRowAtIndexPath({0, 3}, ScrollPosition::Middle, false);
    settle();
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double dpr = shot.devicePixelRatio();
    int rows = 0;
    for (int row : {2, 3, 4}) {
      TableViewCell* cell = list->cellForRowAtIndexPath({0, row});
      ASSERT_NE(cell, nullptr) << row;
      EXPECT_EQ(cell->width(), list->viewport()->width()) << row;
      // The row's colour (its picture) at a quarter and at three quarters of its width, away
      // from its number, and by its right edge: one colour across.
      const int y = cell->height() / 2;
      auto colourAt = [&](int x) {
        const QPoint p = cell->mapTo(window.get(), QPoint(x, y));
        return QColor(shot.pixel(QPoint(int(p.x() * dpr), int(p.y() * dpr))));
      };
      const QColor left = colourAt(cell->width() * 3 / 4 - 10), right = colourAt(cell->width() - 4);
      EXPECT_EQ(left, right) << "row " << row << " " << left.name().toStdString() << " / " << right.name().toStdString();
      EXPECT_NE(right, QColor(Qt::white)) << row;
      if (row == 3) {
        EXPECT_GT(right.blue(), right.red() + 40) << "the current row is blue";
      }
      ++rows;
    }
    EXPECT_EQ(rows, 3);
    screenshot(window.get(), QString("scene_timer_value_list_%1x%2").arg(size.width()).arg(size.height()));
  }
}

// The open value list closes on a tap anywhere but on a button or inside a row: the empty
// table, the header between its buttons, the panel between its controls, the name field
// (which keeps the keyboard for the name). A button closes it first and then acts: "sureAdd"
// with no name still closes it, then says so.
TEST_F(SceneTimers, TheValueListClosesOnATapBesideTheButtonsAndRows) {
  auto* s = open(5);
  openPanel(s);
  auto* header = s->timerTableView()->findChild<ImageView*>("sceneTimerHeader");
  ASSERT_NE(header, nullptr);
  QWidget* table = s->timerTableView();
  QWidget* panel = s->addTimerBackView();
  struct Case {
    const char* what;
    QWidget* where;
    QPoint at;
  } cases[] = {
      {"the empty table", table, QPoint(table->width() / 2, table->height() - 20)},
      {"the header", header, QPoint(header->width() / 2, header->height() / 2)},
      {"the panel", panel, QPoint(panel->width() / 2, s->weekBtn(1)->y() - 2)},
      {"the name field", s->titleField(), QPoint()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tap(s->hourBtn());
    settle();
    ASSERT_TRUE(s->isValueListShown());
    lintel::testing::windowClick(c.where, c.at);
    advance(100);
    EXPECT_FALSE(s->isValueListShown());
    EXPECT_TRUE(s->isPanelOpen());
  }
  EXPECT_TRUE(s->titleField()->hasFocus());

  // A day button: the list closes and the day goes off.
  tap(s->hourBtn());
  settle();
  tap(s->weekBtn(7));
  advance(100);
  EXPECT_FALSE(s->isValueListShown());
  EXPECT_EQ(s->theWorkMode(), 0x3F);
  // "sureAdd" without a name: the list closes, then the toast asks for the name.
  tap(s->hourBtn());
  settle();
  stage.mark();
  tap(s->addTimerButton());
  advance(100);
  EXPECT_FALSE(s->isValueListShown());
  EXPECT_EQ(toasts(), QStringList{text("inputTaskName")});
  EXPECT_TRUE(s->isPanelOpen());
  finish();
  EXPECT_TRUE(stage.allCommandsSinceMark().empty());
}

// A double click on "sureAdd": the first click adds the task; the second lands on the header's
// button while the panel closes and opens nothing. One task goes out, and the screen ends with
// its header ("addtimer", no "cancel") over the task list.
TEST_F(SceneTimers, ADoubleClickOnSureAddAddsOneTaskAndLeavesTheListShown) {
  auto* s = open(5);
  openPanel(s);
  typeName(s, "Wake");
  stage.mark();
  lintel::testing::windowDoubleClick(s->addTimerButton());
  finish();
  advance(400);
  std::size_t adds = 0;
  for (const Bytes& c : stage.allCommandsSinceMark()) adds += c[0] == kAddTask;
  EXPECT_EQ(adds, 1u);
  EXPECT_FALSE(s->isPanelOpen());
  EXPECT_FALSE(s->addTimerBackView()->isVisible());
  EXPECT_EQ(s->timerTableView()->geometry(), s->view()->rect());
  ASSERT_NE(s->addTimerButton(), nullptr);
  EXPECT_TRUE(s->addTimerButton()->isVisible());
  EXPECT_EQ(s->addTimerButton()->title(), text("addtimer"));
  EXPECT_FALSE(s->cancelTimerButton()->isVisible());
  ASSERT_EQ(s->timerTableView()->numberOfRowsInSection(0), 1);
  QWidget* row = s->timerTableView()->cellForRowAtIndexPath({0, 0});
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->isVisible());
  EXPECT_TRUE(s->view()->rect().contains(QRect(row->mapTo(s->view(), QPoint(0, 0)), row->size())));
  screenshot(window.get(), "scene_timers_after_double_click");

  // The header's button opens the panel again once the add is done.
  clearToasts();
  openPanel(s);
  EXPECT_TRUE(s->addTimerBackView()->isVisible());
}

TEST_F(SceneTimers, ASwipedTaskIsDeletedByNameFromTheSceneAndTheHub) {
  scene(5)->sceneTimerTaskArray() = {timerTask("Wake", 5, 6, 30), timerTask("Nap", 5, 13, 0)};
  hub->alltheTasksArray() = {taskInfo("Wake"), taskInfo("Other")};
  auto* s = open(5);
  auto swipeDelete = [&](int row) {
    auto* cell = s->timerTableView()->cellForRowAtIndexPath({0, row});
    lintel::testing::swipe(cell, QPoint(250, 20), QPoint(60, 20));
    advance(200);  // the delete button slides in
    tap(cell->findChild<QWidget*>("deleteButton"));
    settle();
    ASSERT_NE(s->deleteAlert(), nullptr);
  };
  // "cancel" keeps it.
  swipeDelete(0);
  s->deleteAlert()->clickButton(0);
  finish();
  advance(200);  // the alert fades out before the list can be touched again
  EXPECT_EQ(scene(5)->sceneTimerTaskArray().size(), 2u);

  // The swiped task is the one deleted, whatever the list does under the alert.
  swipeDelete(0);
  scene(5)->sceneTimerTaskArray().insert(scene(5)->sceneTimerTaskArray().begin(), timerTask("Early", 5, 5, 0));
  stage.mark();
  s->deleteAlert()->clickButton(1);
  ASSERT_TRUE(waitForSent(kDeleteTask, 1));
  EXPECT_EQ(sent(kDeleteTask)[0], (Bytes{0xA4, 0x05, 0x04, 0x57, 0x61, 0x6B, 0x65}));
  finish();
  EXPECT_EQ(toasts(), QStringList{text("deleteSuccess")});
  ASSERT_EQ(scene(5)->sceneTimerTaskArray().size(), 2u);
  EXPECT_EQ(*scene(5)->sceneTimerTaskArray()[0]->taskName(), "Early");
  EXPECT_EQ(*scene(5)->sceneTimerTaskArray()[1]->taskName(), "Nap");
  EXPECT_EQ(s->timerTableView()->numberOfRowsInSection(0), 2);
  ASSERT_EQ(hub->alltheTasksArray().size(), 1u);
  EXPECT_EQ(*hub->alltheTasksArray()[0]->taskName(), "Other");
  clearToasts();

  // The link down: "deleteFailed", the row stays.
  JNI_iOS_SDK offline{JNI_iOS_SDK::Config{}};
  setAutomationLink(&offline);
  swipeDelete(1);
  s->deleteAlert()->clickButton(1);
  finish();
  EXPECT_EQ(toasts(), QStringList{text("deleteFailed")});
  EXPECT_EQ(scene(5)->sceneTimerTaskArray().size(), 2u);
  setAutomationLink(nullptr);
}

// ---- the linkage editor ------------------------------------------------------------------------

class LinkageEditor : public TaskScreens {
 protected:
  AddLinkedViewController* open(const std::shared_ptr<DeviceInfo>& sensor) {
    auto* e = new AddLinkedViewController;
    e->setTheCurrentDeviceInfo(sensor);
    nav->pushViewController(e, false);
    settle();
    return e;
  }
  // Chooses row `row` of the drop-down of `button`.
  void choose(AddLinkedViewController* e, Button* button, int row) {
    tap(button);
    settle();
    ASSERT_TRUE(e->isDropDownShown());
    e->conditionTableView()->scrollToRowAtIndexPath({0, row}, ScrollPosition::Middle, false);
    settle();
    tap(e->conditionTableView()->cellForRowAtIndexPath({0, row}));
    settle();
    EXPECT_FALSE(e->isDropDownShown());
  }
  void chooseScene(AddLinkedViewController* e, int row) {
    tap(e->sceneTableView()->cellForRowAtIndexPath({0, row}));
    settle();
  }
  void name(AddLinkedViewController* e, const QString& n) {
    e->linkNameTextField()->clear();
    typeText(e->linkNameTextField(), n);
  }
  void save(AddLinkedViewController* e) {
    tap(e->saveButton());
    finish();
  }
  // The two comparison pairs of a sent add-task command.
  static lintel::linkage::Pairs pairsOf(const Bytes& add) {
    EXPECT_GE(add.size(), 19u) << "the add-task command is too short for its two pairs";
    if (add.size() < 19) return {};
    auto u32 = [&](std::size_t at) {
      return std::uint32_t(add[at]) | std::uint32_t(add[at + 1]) << 8 | std::uint32_t(add[at + 2]) << 16 |
             std::uint32_t(add[at + 3]) << 24;
    };
    return {add[9], u32(10), add[14], u32(15)};
  }
};

TEST_F(LinkageEditor, EachKindEncodesItsChoiceIntoTheTwoPairs) {
  struct Case {
    std::uint16_t deviceId, zone;
    int condition, value;  // rows chosen; -1 untouched
    lintel::linkage::Pairs pairs;
  };
  const std::vector<Case> cases = {
      {0x0302, 0, 0, 25, {3, 2500, 0, 0}},   // "temperMore" 25
      {0x0301, 0, 5, 60, {0, 0, 1, 60}},     // "humidityLess" 60
      {0x0302, 0, -1, -1, {3, 0, 0, 0}},     // untouched
      {0x0060, 0, -1, 1, {2, 0, 0, 0}},      // "theDoorHasClose"
      {0x0402, 42, -1, 1, {2, 1, 0, 0}},     // "haveWater"
      {0x0402, 0, -1, -1, {0, 0, 0, 0}},     // "CIE"
      {0x0402, 277, -1, -1, {0, 0, 0, 0}},   // a kind without lists
  };
  std::uint16_t address = 0x3000;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.deviceId << " zone " << std::dec << c.zone);
    auto sensor = addDevice(c.deviceId, ++address, 1, "S");
    sensor->setZoneType(c.zone);
    auto* e = open(sensor);
    if (c.deviceId == 0x0402 && c.zone == 0) {
      EXPECT_EQ(e->conditionArray(), QStringList{text("CIE")});  // both lists offer it
      EXPECT_EQ(e->conditionValueArray(), QStringList{text("CIE")});
    }
    if (c.zone == 277) {
      EXPECT_TRUE(e->conditionButton()->title().isEmpty());
    }
    if (c.condition >= 0) choose(e, e->conditionButton(), c.condition);
    if (c.value >= 0) choose(e, e->conditionValueButton(), c.value);
    chooseScene(e, 0);
    name(e, QString("T%1").arg(++n));
    stage.mark();
    save(e);
    ASSERT_TRUE(waitForSent(kAddTask, 1));
    EXPECT_EQ(pairsOf(sent(kAddTask)[0]), c.pairs);
    EXPECT_EQ(top(), root);
    clearToasts();
  }

  // "lightLess" after the value 300 keeps 300.
  auto light = addDevice(0x0106, 0x3100, 1, "Light");
  auto* e = open(light);
  choose(e, e->conditionValueButton(), 300);
  choose(e, e->conditionButton(), 2);
  EXPECT_EQ(e->conditionButton()->title(), text("lightLess"));
  EXPECT_EQ(e->conditionValueButton()->title(), "300");
  EXPECT_EQ(lintel::linkage::encode(lintel::linkage::listsFor(0x0106, 0), 2, 300, e->conditionValueButton()->title()),
            (lintel::linkage::Pairs{1, 300, 0, 0}));
}

TEST_F(LinkageEditor, ATemperatureAlarmTaskOnTheWireJoinsTheSensorAndTheHub) {
  auto sensor = addDevice(0x0302, 0x5678, 1, "Hall");
  auto* e = open(sensor);
  EXPECT_EQ(e->title(), text("addLinkTask") + ":Hall");
  EXPECT_EQ(e->sceneTableView()->numberOfRowsInSection(0), 2);  // without the built-in two
  choose(e, e->conditionButton(), 0);
  choose(e, e->conditionValueButton(), 25);
  tap(e->alertButton());
  EXPECT_TRUE(e->isAlert());
  chooseScene(e, 0);
  EXPECT_EQ(e->selectedSceneNameLabel()->text(), text("haveSeleScene") + ":Morning");
  name(e, "Hot");
  screenshot(window.get(), "linkage_editor");
  // A scene list refreshed after the choice keeps the chosen scene.
  auto extra = std::make_shared<SenceInfo>();
  extra->setSenceID(9);
  extra->setSenceName(std::string("Extra"));
  hub->allTheSencesArray().insert(hub->allTheSencesArray().begin() + 2, extra);
  e->loadTheData();
  stage.mark();
  save(e);
  ASSERT_TRUE(waitForSent(kAddTask, 1));
  const Bytes add = sent(kAddTask)[0];
  ASSERT_GE(add.size(), 45u);
  EXPECT_EQ(Bytes(add.begin() + 4, add.begin() + 9), (Bytes{0x78, 0x56, 0x02, 0x03, 0x01}));
  EXPECT_EQ(add[9], 0x03);
  EXPECT_EQ(Bytes(add.begin() + 10, add.begin() + 14), (Bytes{0xC4, 0x09, 0x00, 0x00}));
  EXPECT_EQ(Bytes(add.begin() + 24, add.begin() + 26), (Bytes{0x05, 0x00}));
  EXPECT_EQ(Bytes(add.begin() + 43, add.begin() + 45), (Bytes{0x01, 0x01}));
  EXPECT_EQ(toasts(), QStringList{text("addTaskSucc")});
  ASSERT_EQ(sensor->sensorLinkedTaskArray().size(), 1u);
  EXPECT_EQ(*sensor->sensorLinkedTaskArray()[0]->taskName(), "Hot");
  EXPECT_EQ(top(), root);
  clearToasts();

  // The name is known to the hub now: a second task of that name is refused.
  e = open(sensor);
  chooseScene(e, 0);
  name(e, "Hot");
  save(e);
  EXPECT_EQ(toasts(), QStringList{text("hasSameNameTask")});
  EXPECT_EQ(top(), e);
}

// In English at 320 points, the title keeps its words whole and takes the room between Back and
// Save: a sensor name that fits there reads whole under the words (it read "Front d…contact" with
// about 20 points free on each side, in a title given the bar less twice its wider side), and
// one of 18 bytes keeps both of its ends (it read "New linkag…MMMMMMMMM3").
TEST_F(LinkageEditor, TheTitleKeepsItsWordsAndTakesTheRoomBetweenBackAndSave) {
  InEnglish english;
  struct Case {
    const char* name;
    std::uint16_t address;
    bool whole;  // else both of its ends show
  };
  for (const Case& c : {Case{"Front door contact", 0x4401, true}, Case{"MMMMMMMMMMMMMMMMM3", 0x4400, false}}) {
    SCOPED_TRACE(c.name);
    auto sensor = addDevice(0x0060, c.address, 1, c.name);
    sensor->setDeviceName(std::string(c.name));
    auto* e = open(sensor);
    ASSERT_EQ(window->width(), 320);
    NavigationBar* bar = nav->navigationBar();
    auto* title = qobject_cast<Label*>(bar->titleWidget());
    ASSERT_NE(title, nullptr);
    ASSERT_NE(bar->backButton(), nullptr);
    EXPECT_EQ(e->title(), QString("New linkage: ") + c.name);
    const QString drawn = title->drawnText();
    EXPECT_TRUE(drawn.startsWith("New linkage")) << drawn.toStdString();
    if (c.whole)
      EXPECT_TRUE(drawn.endsWith(QString("\n") + c.name)) << drawn.toStdString();
    else
      EXPECT_TRUE(drawn.endsWith("3")) << drawn.toStdString();
    EXPECT_TRUE(lintel::testing::composedTextReads(title->text(), drawn));
    // Between what Back and Save draw, one gap from each (their tap frames may run on under it).
    auto* back = qobject_cast<Button*>(bar->backButton());
    ASSERT_NE(back, nullptr);
    EXPECT_GE(title->geometry().left(), back->x() + int(std::ceil(back->drawnContentRect().right())) + NavigationBar::kTitleGap);
    EXPECT_LE(title->geometry().right() + 1, e->saveButton()->mapTo(bar, QPoint(int(std::floor(e->saveButton()->drawnContentRect().left())), 0)).x() -
                                                 NavigationBar::kTitleGap);
    EXPECT_TRUE(lintel::testing::nameTakesTheRoomBesideIt(title));
    EXPECT_TRUE(lintel::testing::legible(bar, "linkage editor's title"));
    screenshot(window.get(), c.whole ? "linkage_editor_title_320" : "linkage_editor_title_320_long_name");
    nav->popViewControllerAnimated(false);
    settle();
  }
}

TEST_F(LinkageEditor, ChecksInOrderAndALinkDownClosesWithoutTheTask) {
  auto sensor = addDevice(0x0060, 0x4400, 1, "Door");
  hub->alltheTasksArray() = {taskInfo("Wake")};  // a scene's timer task
  auto* e = open(sensor);
  const auto conditions = e->conditionArray().size();
  const auto values = e->conditionValueArray().size();
  stage.mark();
  struct Case {
    QString name;
    bool scene;
    QString toast;
  };
  for (const Case& c : std::vector<Case>{{"", false, text("taskNameCantBeNull")},
                                         {QString(19, 'x'), true, text("taskNameLen").replace("%d", "18")},
                                         {QString::fromUtf8("门门门门门门门"), true, text("taskNameLen").replace("%d", "18")},
                                         {"Wake", true, text("hasSameNameTask")},
                                         {"Open", false, text("selectLinkScene")}}) {
    SCOPED_TRACE(c.name.toStdString());
    if (c.scene) chooseScene(e, 1);
    name(e, c.name);
    save(e);
    EXPECT_EQ(toasts(), QStringList{c.toast});
    EXPECT_EQ(top(), e);
    clearToasts();
    nav->popViewControllerAnimated(false);
    settle();
    e = open(sensor);
  }
  flush();
  EXPECT_TRUE(sent(kAddTask).empty());

  // A second appearance does not grow the lists.
  nav->pushViewController(new ZqDefaultViewController, false);
  settle();
  nav->popViewControllerAnimated(false);
  settle();
  EXPECT_EQ(e->conditionArray().size(), conditions);
  EXPECT_EQ(e->conditionValueArray().size(), values);

  // Only the built-in scenes: nothing to choose.
  auto kept = hub->allTheSencesArray();
  hub->allTheSencesArray().resize(2);
  nav->popViewControllerAnimated(false);
  e = open(sensor);
  EXPECT_EQ(e->sceneTableView()->numberOfRowsInSection(0), 0);
  name(e, "Open");
  save(e);
  EXPECT_EQ(toasts(), QStringList{text("selectLinkScene")});
  clearToasts();
  hub->allTheSencesArray() = kept;

  // The link down: "addTaskFail", the sensor's list unchanged, the screen closes.
  nav->popViewControllerAnimated(false);
  e = open(sensor);
  JNI_iOS_SDK offline{JNI_iOS_SDK::Config{}};
  setAutomationLink(&offline);
  chooseScene(e, 1);
  name(e, "Open");
  save(e);
  EXPECT_EQ(toasts(), QStringList{text("addTaskFail")});
  EXPECT_TRUE(sensor->sensorLinkedTaskArray().empty());
  EXPECT_EQ(hub->alltheTasksArray().size(), 1u);
  EXPECT_EQ(top(), root);
  setAutomationLink(nullptr);
}

// ---- the linkage list --------------------------------------------------------------------------

class LinkageList : public TaskScreens {
 protected:
  ShowLinkedViewController* open(const std::shared_ptr<DeviceInfo>& sensor) {
    auto* list = new ShowLinkedViewController;
    list->setTheCurrentDeviceInfo(sensor);
    nav->pushViewController(list, false);
    settle();
    return list;
  }
  static std::shared_ptr<TaskDeviceAction> linkTask(const std::shared_ptr<DeviceInfo>& sensor, const std::string& name,
                                                    std::uint8_t c1, std::uint32_t d1, std::uint8_t c2 = 0,
                                                    std::uint32_t d2 = 0, std::uint16_t scene = 5, bool alarm = false) {
    return std::make_shared<TaskDeviceAction>(sensor->uId(), sensor->deviceId(), c1, d1, c2, d2, scene, name, alarm);
  }
  static Bytes queryFor(const std::string& name) {
    Bytes q{kGetTask, std::uint8_t(name.size() + 1), std::uint8_t(name.size())};
    const Bytes n = nameBytes(name);
    q.insert(q.end(), n.begin(), n.end());
    return q;
  }
};

TEST_F(LinkageList, LoadingAsksForTheTasksAndTheirDetailsUnderTheHud) {
  auto sensor = addDevice(0x0302, 0x5678, 1, "Hall");
  auto other = addDevice(0x0060, 0x6000, 1, "Door");
  auto& relay = stage.relay();
  Bytes tasks = taskRecord(1, "Hot", 3);
  const Bytes second = taskRecord(2, "Shut", 3);
  tasks.insert(tasks.end(), second.begin(), second.end());
  relay.replyTo(kGetTasks, tasks);
  relay.replyToPrefix(queryFor("Hot"), deviceTaskDetailRecordOf(*linkTask(sensor, "Hot", 3, 2500)));
  relay.replyToPrefix(queryFor("Shut"), deviceTaskDetailRecordOf(*linkTask(other, "Shut", 2, 0)));
  stage.mark();
  auto* list = open(sensor);
  EXPECT_EQ(list->title(), text("smartLink") + ":Hall");
  EXPECT_EQ(list->imageString(), "icon_device_sensor_temperature_normal");
  EXPECT_EQ(hub->sensorDelegate(), static_cast<SensorDataComeDelegate*>(list));
  EXPECT_TRUE(LYHudView::defaultHudView()->isShowing());
  ASSERT_TRUE(waitForSent(kGetTasks, 1));
  EXPECT_EQ(sent(kGetTasks)[0], (Bytes{0xA6, 0x00}));
  ASSERT_TRUE(loop.runUntil([&] { return hub->alltheTasksArray().size() == 2; }));
  int reloads = 0;
  const auto counting = QObject::connect(list, &ShowLinkedViewController::taskListReloaded, [&] { ++reloads; });

  advance(2999);
  flush();
  EXPECT_TRUE(sent(kGetTask).empty());
  advance(1);
  ASSERT_TRUE(waitForSent(kGetTask, 1));
  EXPECT_EQ(sent(kGetTask)[0], queryFor("Hot"));
  // This sensor's detail reloads the list.
  ASSERT_TRUE(loop.runUntil([&] { return reloads == 1; }));
  EXPECT_EQ(list->theLinkedTaskTableView()->numberOfRowsInSection(0), 1);
  advance(100);
  ASSERT_TRUE(waitForSent(kGetTask, 2));
  EXPECT_EQ(sent(kGetTask)[1], queryFor("Shut"));
  // Another sensor's detail is filed there and does not reload this list.
  ASSERT_TRUE(loop.runUntil([&] { return other->sensorLinkedTaskArray().size() == 1; }));
  settle();
  EXPECT_EQ(reloads, 1);
  QObject::disconnect(counting);
  screenshot(window.get(), "linkage_list");

  // 5.5 s + 0.1 s per task after the start.
  advance(5500 + 200 - 3100 - 1);
  EXPECT_TRUE(LYHudView::defaultHudView()->isShowing());
  advance(1);
  EXPECT_FALSE(LYHudView::defaultHudView()->isShowing());
}

// In English the condition's words and its value keep a space between them ("Humidity below
// 60%"); the Chinese runs them together as it reads ("湿度低于60%"); in the linkage list's row too.
TEST_F(LinkageList, AConditionsWordsAndValueKeepASpaceInEnglish) {
  struct Restore {
    std::string language = lintel::platform::currentLanguage();
    ~Restore() { lintel::platform::setLanguage(language); }
  } restore;
  struct Case {
    std::uint16_t deviceId;
    std::uint8_t c1;
    std::uint32_t d1;
    std::uint8_t c2;
    std::uint32_t d2;
    const char *en, *zh;
  } cases[] = {
      {0x0302, 0, 0, 1, 60, "Humidity below 60%", "湿度低于60%"},
      {0x0301, 3, 2500, 0, 0, "Temperature above 25.00℃", "温度高于25.00℃"},
      {0x0302, 1, static_cast<std::uint32_t>(-550), 0, 0, "Temperature below -5.50℃", "温度低于-5.50℃"},
      {0x0106, 3, 120, 0, 0, "Light intensity stronger than 120", "光照强度强于120"},
      {0x0309, 2, 80, 0, 0, "PM2.5 equal to 80", "PM2.5等于80"},
      {0x0310, 1, 300, 0, 0, "Smoke below 300", "烟雾浓度低于300"},
  };
  for (const char* language : {"en", "zh-Hans"}) {
    lintel::platform::setLanguage(language);
    for (const Case& c : cases) {
      const QString expected = QString::fromUtf8(std::string(language) == "en" ? c.en : c.zh);
      SCOPED_TRACE(expected.toStdString());
      DeviceInfo d;
      d.setDeviceId(c.deviceId);
      TaskDeviceAction t(0, c.deviceId, c.c1, c.d1, c.c2, c.d2, 5, std::string("T"), false);
      EXPECT_EQ(lintel::linkage::conditionText(d, t), expected);
    }
  }
  // The row of the list, in English.
  lintel::platform::setLanguage("en");
  auto sensor = addDevice(0x0302, 0x5678, 1, "Hall");
  sensor->sensorLinkedTaskArray() = {linkTask(sensor, "Dry", 0, 0, 1, 60, 5)};
  auto* list = open(sensor);
  advance(6000);
  auto* row = qobject_cast<SensorLindedTableViewCell*>(list->theLinkedTaskTableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->conditionValueLabel()->text(), "Humidity below 60%");
  EXPECT_EQ(row->conditionValueLabel()->drawnText(), "Humidity below 60%");
  screenshot(window.get(), "linkage_list_en_humidity");
}

TEST_F(LinkageList, RowsReadTheConditionInWords) {
  struct Case {
    std::uint16_t deviceId, zone;
    std::uint8_t c1;
    std::uint32_t d1;
    std::uint8_t c2;
    std::uint32_t d2;
    QString expected;
  };
  const QString C = QString::fromUtf8("℃");
  const std::vector<Case> cases = {
      {0x0302, 0, 3, 2500, 0, 0, text("temper") + text("more") + "25.00" + C},
      {0x0301, 0, 1, 2550, 0, 0, text("temper") + text("less") + "25.50" + C},
      {0x0302, 0, 0, 0, 1, 60, text("humidi") + text("less") + "60%"},
      {0x0302, 0, 0, 0, 0, 0, text("humidi")},
      {0x0302, 0, 3, 2500, 1, 60, ""},
      {0x0060, 0, 3, 1, 0, 0, ""},
      {0x0060, 0, 2, 1, 0, 0, text("theDoorHasOpen")},
      {0x0402, 21, 2, 0, 0, 0, text("closeDoor")},
      {0x0107, 0, 3, 1, 0, 0, text("someone")},
      {0x0402, 13, 0, 0, 0, 0, text("noone")},
      {0x0402, 42, 2, 1, 0, 0, text("haveWater")},
      {0x0402, 0, 0, 0, 0, 0, text("CIE")},
      {0x0106, 0, 3, 120, 0, 0, text("lighrIntensity_C") + text("strongger") + "120"},
      {0x0309, 0, 7, 80, 0, 0, "PM2.5"},
      {0x0402, 277, 2, 1, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.toStdString());
    DeviceInfo d;
    d.setDeviceId(c.deviceId);
    d.setZoneType(c.zone);
    TaskDeviceAction t(0, c.deviceId, c.c1, c.d1, c.c2, c.d2, 5, std::string("T"), false);
    EXPECT_EQ(lintel::linkage::conditionText(d, t), c.expected);
  }

  // A row: name with " [alert]" on the alarm picture; the scene by id, empty without one.
  auto sensor = addDevice(0x0302, 0x5678, 1, "Hall");
  sensor->sensorLinkedTaskArray() = {linkTask(sensor, "Hot", 3, 2500, 0, 0, 5, true),
                                     linkTask(sensor, "Dry", 0, 0, 1, 30, 99)};
  auto* list = open(sensor);
  advance(6000);
  auto* hot = qobject_cast<SensorLindedTableViewCell*>(list->theLinkedTaskTableView()->cellForRowAtIndexPath({0, 0}));
  auto* dry = qobject_cast<SensorLindedTableViewCell*>(list->theLinkedTaskTableView()->cellForRowAtIndexPath({0, 1}));
  ASSERT_TRUE(hot && dry);
  EXPECT_EQ(hot->linkValueLabel()->text(), "Hot [" + text("alert") + "]");
  EXPECT_EQ(hot->backgroundPicture(), "bg_camera_alert");
  EXPECT_EQ(hot->deviceValueLabel()->text(), "Hall");
  EXPECT_EQ(hot->sceneValueLabel()->text(), "Morning");
  // The values beside the delete button reach up to it; those above and below it, to the
  // row's edge.
  const int rowEnd = hot->contentView()->width() - 10 - 1;
  EXPECT_EQ(hot->deleteBtn()->geometry().right(), rowEnd);
  EXPECT_EQ(hot->linkValueLabel()->geometry().right(), rowEnd);
  EXPECT_EQ(hot->deviceValueLabel()->geometry().right(), hot->deleteBtn()->x() - 8 - 1);
  EXPECT_EQ(hot->conditionValueLabel()->geometry().right(), hot->deleteBtn()->x() - 8 - 1);
  EXPECT_EQ(hot->sceneValueLabel()->geometry().right(), rowEnd);
  EXPECT_EQ(dry->linkValueLabel()->text(), "Dry");
  EXPECT_EQ(dry->backgroundPicture(), "bg_camera_bottom");
  EXPECT_TRUE(dry->sceneValueLabel()->text().isEmpty());
  // A refilled row shows only its new task.
  dry->fillWithTaskDeviceAction(sensor->sensorLinkedTaskArray()[0], sensor, list, true);
  EXPECT_EQ(dry->backgroundPicture(), "bg_camera_alert");
  EXPECT_EQ(dry->sceneValueLabel()->text(), "Morning");

  // Turned to landscape, the rows are filled again for it: wider values, the delete button
  // at the longer side's end.
  window->resize(568, 320);
  advance(600);
  EXPECT_FALSE(list->isGoingToPortrait());
  auto* turned = qobject_cast<SensorLindedTableViewCell*>(list->theLinkedTaskTableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(turned, nullptr);
  EXPECT_EQ(turned->deviceValueLabel()->width(), 568 - 10 - 60 - 8 - 85);
  EXPECT_EQ(turned->linkValueLabel()->width(), 568 - 10 - 85);
  EXPECT_EQ(turned->deleteBtn()->geometry().right(), 568 - 10 - 1);
}

// In English at 320 points, an alarm task's name of 18 bytes keeps both its ends and the table's
// word after it stays whole ("<name> [Notice]" lost its word to the row's width), in the room
// its line has up to the row's edge (it was shortened in 160 points with 59 free beside it).
TEST_F(LinkageList, AnAlarmRowKeepsItsWordAndBothEndsOfALongName) {
  InEnglish english;
  const std::string name = "MMMMMMMMMMMMMMMMM4";
  auto sensor = addDevice(0x0302, 0x5678, 1, "Hall");
  sensor->sensorLinkedTaskArray() = {linkTask(sensor, name, 3, 2500, 0, 0, 5, true)};
  auto* list = open(sensor);
  advance(6000);
  ASSERT_EQ(window->width(), 320);
  auto* row = qobject_cast<SensorLindedTableViewCell*>(list->theLinkedTaskTableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(row, nullptr);
  Label* value = row->linkValueLabel();
  const QString words = " [" + text("alert") + "]";
  EXPECT_EQ(value->text(), QString::fromStdString(name) + words);
  const QString drawn = value->drawnText();
  EXPECT_TRUE(drawn.startsWith("M")) << drawn.toStdString();
  EXPECT_TRUE(drawn.endsWith("4" + words)) << drawn.toStdString();
  // The kit knows it for the name and the table's words after it.
  const auto parts = lintel::platform::composedParts(value->text().toStdString());
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->value, name);
  EXPECT_EQ(QString::fromStdString(parts->after), words);
  screenshot(window.get(), "linkage_list_long_alarm_name");
}

// At 320 points, sensor names of 18 bytes that differ only at their start or only at their end:
// the name beside the picture cannot be edited, so it is read from its start and loses only its
// middle (a field showed its end and cut its start, "MMMMMMMMMMMMMMMMM1" for "AMMM...M1" and
// "BMMM...M1" alike), and the screen passes the legibility check.
TEST_F(LinkageList, TheSensorsNameReadsFromBothEndsAndTwoNamesReadApart) {
  window->resize(320, 568);
  settle();
  const QStringList names = {"A" + QString(16, 'M') + "1", "B" + QString(16, 'M') + "1", "A" + QString(16, 'M') + "2"};
  QStringList drawn;
  std::uint16_t address = 0x5700;
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    auto sensor = addDevice(0x0302, ++address, 1, "S");
    sensor->setDeviceName(name.toStdString());
    auto* list = open(sensor);
    advance(6000);
    const QString picture = "linkage_list_long_sensor_name_" + name.left(1) + name.right(1);
    screenshot(window.get(), picture);
    EXPECT_TRUE(lintel::testing::legible(window.get(), picture));
    Label* shown = list->nameValueLabel();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(list->textField()->isVisible());
    EXPECT_EQ(list->textField()->text(), name);
    EXPECT_EQ(shown->text(), name);
    drawn << shown->drawnText();
    EXPECT_NE(drawn.back(), name) << "the case needs a name that does not fit";
    // Beside the picture and left of the add button, within the window.
    const QRect box(shown->mapTo(window.get(), QPoint(0, 0)), shown->size());
    EXPECT_GE(box.left(), list->theIconImageView()->mapTo(window.get(), QPoint(list->theIconImageView()->width(), 0)).x());
    EXPECT_LT(box.right(), list->addButton()->mapTo(window.get(), QPoint(0, 0)).x());
    // The add button is only as wide as its word needs: the rest of the line is the name's.
    const Button* add = list->addButton();
    EXPECT_LE(add->width(), std::max(50, QFontMetrics(add->font()).horizontalAdvance(add->title()) + 24));
    nav->popViewControllerAnimated(false);
    settle();
  }
  EXPECT_TRUE(lintel::testing::namesKeepTheirEndsAndReadApart(names, drawn));
}

// The list's title on the bar, the list's words and the sensor's name, at 375 with a name of 18
// wide letters: the name reads whole, from what Back draws (its chevron and word) plus one gap
// to the bar's edge less one (Back's tap frame runs on some 20 points past its word and kept the
// name short beside that room).
TEST_F(LinkageList, TheTitleTakesTheRoomFromBacksWordToTheBarsEdge) {
  const std::string language = currentLanguage();
  window->resize(375, 667);
  settle();
  std::uint16_t address = 0x5800;
  for (const char* lang : {"en", "zh-Hans"}) {
    SCOPED_TRACE(lang);
    setLanguage(lang);
    const QString name = QString(17, 'W') + "1";
    auto sensor = addDevice(0x0302, ++address, 1, "S");
    sensor->setDeviceName(name.toStdString());
    open(sensor);
    advance(6000);
    NavigationBar* bar = nav->navigationBar();
    auto* title = qobject_cast<Label*>(bar->titleWidget());
    ASSERT_NE(title, nullptr);
    auto* back = qobject_cast<Button*>(bar->backButton());
    ASSERT_NE(back, nullptr);
    const QString drawn = title->drawnText();
    EXPECT_TRUE(lintel::testing::composedTextReads(title->text(), drawn));
    EXPECT_TRUE(drawn.endsWith(name)) << drawn.toStdString();
    EXPECT_TRUE(lintel::testing::nameTakesTheRoomBesideIt(title));
    // Clear of what Back draws; its tap frame is as it was, and a tap at its end goes Back.
    EXPECT_GE(title->x(), int(std::ceil(back->drawnContentRect().right())) + back->x() + NavigationBar::kTitleGap);
    EXPECT_EQ(back->width(), back->sizeHint().width() + 8);
    screenshot(window.get(), QString("linkage_list_title_long_name_%1").arg(lang));
    tap(back, QPoint(back->width() - 3, back->height() / 2));
    advance(400);
    settle();
    EXPECT_EQ(top(), root);
  }
  setLanguage(language);
}

TEST_F(LinkageList, DeleteAsksFirstThenDeletesByNameAndAsksForTheTasksAgain) {
  auto sensor = addDevice(0x0302, 0x5678, 1, "Hall");
  sensor->sensorLinkedTaskArray() = {linkTask(sensor, "Hot", 3, 2500), linkTask(sensor, "Cold", 1, 500)};
  auto* list = open(sensor);
  advance(6000);
  auto row = [&](int r) {
    return qobject_cast<SensorLindedTableViewCell*>(list->theLinkedTaskTableView()->cellForRowAtIndexPath({0, r}));
  };
  // "cancel" (button 1) does nothing.
  stage.mark();
  tap(row(0)->deleteBtn());
  ASSERT_NE(row(0)->alertView(), nullptr);
  EXPECT_EQ(row(0)->alertView()->buttonTitleAtIndex(0), text("sure"));
  row(0)->alertView()->clickButton(1);
  finish();
  flush();
  EXPECT_TRUE(sent(kDeleteTask).empty());
  advance(200);  // the alert fades out before the row can be touched again

  // "sure" (button 0).
  hub->alltheTasksArray() = {taskInfo("Hot")};
  tap(row(0)->deleteBtn());
  ASSERT_NE(row(0)->alertView(), nullptr);
  row(0)->alertView()->clickButton(0);
  const auto commands = [&] {
    finish();
    return stage.allCommandsSinceMark();
  }();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0], (Bytes{0xA4, 0x04, 0x03, 0x48, 0x6F, 0x74}));
  EXPECT_EQ(commands[1], (Bytes{0xA6, 0x00}));
  EXPECT_EQ(toasts(), QStringList{text("deleteSuccess")});
  ASSERT_EQ(sensor->sensorLinkedTaskArray().size(), 1u);
  EXPECT_EQ(*sensor->sensorLinkedTaskArray()[0]->taskName(), "Cold");
  EXPECT_EQ(list->theLinkedTaskTableView()->numberOfRowsInSection(0), 1);
  EXPECT_TRUE(hub->alltheTasksArray().empty());
  clearToasts();

  // The link down: "deleteFailed", the row stays.
  JNI_iOS_SDK offline{JNI_iOS_SDK::Config{}};
  setAutomationLink(&offline);
  tap(row(0)->deleteBtn());
  ASSERT_NE(row(0)->alertView(), nullptr);
  row(0)->alertView()->clickButton(0);
  finish();
  EXPECT_EQ(toasts(), QStringList{text("deleteFailed")});
  EXPECT_EQ(sensor->sensorLinkedTaskArray().size(), 1u);
  setAutomationLink(nullptr);
}

TEST_F(LinkageList, TheAddButtonOpensTheEditorAndTheSensorSlotIsLeftToItsLaterHolder) {
  auto sensor = addDevice(0x0402, 0x7000, 1, "Leak");
  sensor->setZoneType(42);
  auto* list = open(sensor);
  EXPECT_EQ(list->imageString(), "icon_device_sensor_hvac_water");
  advance(6000);  // the loading HUD's shade takes every touch until the list has loaded
  tap(list->addButton());
  settle();
  auto* editor = dynamic_cast<AddLinkedViewController*>(top());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->theCurrentDeviceInfo(), sensor);
  EXPECT_EQ(editor->conditionValueArray(), (QStringList{text("noWater"), text("haveWater")}));
  nav->popViewControllerAnimated(false);
  settle();
  EXPECT_EQ(hub->sensorDelegate(), static_cast<SensorDataComeDelegate*>(list));

  // Going away while holding the slot empties it.
  nav->popViewControllerAnimated(false);
  advance(6000);
  EXPECT_EQ(hub->sensorDelegate(), nullptr);

  // A delegate that took the slot after the list keeps it.
  list = open(sensor);
  struct Later : SensorDataComeDelegate {} later;
  hub->setSensorDelegate(&later);
  nav->popViewControllerAnimated(false);
  advance(6000);
  EXPECT_EQ(hub->sensorDelegate(), &later);
  hub->setSensorDelegate(nullptr);
}

}  // namespace
