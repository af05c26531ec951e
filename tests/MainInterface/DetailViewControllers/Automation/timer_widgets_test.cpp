// The week-day strip and the timer row as widgets.
#include <QTest>
#include <algorithm>
#include <stdexcept>

#include "MainInterface/DetailViewControllers/Automation/LYSegmentView.h"
#include "MainInterface/DetailViewControllers/Automation/TimerTableViewCell.h"
#include "automation_fixture.h"
#include "day_strip_checks.h"

using namespace automation_test;

namespace {

struct ModeLog : LYSegmentControlDelegate {
  std::vector<std::uint64_t> modes;
  void LYSegmentControlModeChanged(std::uint64_t mode) override { modes.push_back(mode); }
};

struct InEnglishForWidgets {
  std::string was = lintel::platform::currentLanguage();
  InEnglishForWidgets() { lintel::platform::setLanguage("en"); }
  ~InEnglishForWidgets() { lintel::platform::setLanguage(was); }
};

class TimerWidgets : public AutomationTest {
 protected:
  LYSegmentView* strip() {
    auto* s = new LYSegmentView(QRect(0, 0, 320, 40), TimerTableViewCell::dayTitles(), true, window.get());
    s->setDelegate(&log);
    window->show();
    return s;
  }
  // A touch through the window, pressed and released: a press left held would make the next
  // case's first press the second of a double click, which the button under it then ignores.
  void touch(LYSegmentView* s, int item) { lintel::testing::tap(s->itemViewArray()[item]); }

  ModeLog log;
};

}  // namespace

TEST_F(TimerWidgets, TheStripSetsAndClearsOneBitPerTouch) {
  LYSegmentView* s = strip();
  s->setTheMode(0x7F);
  EXPECT_TRUE(log.modes.empty());  // showing a mask tells no one
  for (std::size_t i = 0; i + 1 < 7; ++i) EXPECT_EQ(s->lineColor(i), QColor(250, 250, 250)) << i;
  touch(s, 2);
  EXPECT_EQ(s->getTheMode(), 0x7Bu);
  EXPECT_EQ(log.modes, (std::vector<std::uint64_t>{0x7B}));
  EXPECT_FALSE(s->itemViewArray()[2]->isSelected());
  EXPECT_EQ(s->itemViewArray()[2]->backgroundColor(), QColor(250, 250, 250));
  // Between items of unlike state the dividers keep their colour.
  EXPECT_EQ(s->lineColor(1), QColor(250, 250, 250));
  EXPECT_EQ(s->lineColor(2), QColor(250, 250, 250));

  s->setTheMode(0);
  for (std::size_t i = 0; i + 1 < 7; ++i) EXPECT_EQ(s->lineColor(i), LYOneItemView::kSelectedColor) << i;
  touch(s, 0);
  EXPECT_EQ(s->getTheMode(), 0x01u);

  // A bit above the last item stays and comes with the next touch.
  s->setTheMode(0x80);
  for (auto* item : s->itemViewArray()) EXPECT_FALSE(item->isSelected());
  touch(s, 0);
  EXPECT_EQ(log.modes.back(), 0x81u);
  screenshot(s, "week_day_strip");
}

TEST_F(TimerWidgets, TheStripsOutlineLiesOverItsItemsSoADayOffAtItsEndShowsItsEdge) {
  // Monday to Friday on: Saturday and Sunday, off, are drawn near-white on the white ground;
  // the outline (in the chosen days' blue) closes the strip over them.
  LYSegmentView* s = strip();
  s->setTheMode(0x1F);
  settle();
  const QImage drawn = s->grab().toImage();
  const QRect back = s->backView()->geometry();
  auto outlined = [](QColor c) { return c.red() < 225 && c.blue() > c.red() + 20; };
  struct Edge {
    const char* what;
    QPoint at;
  } edges[] = {
      {"right end, beside Sunday", {back.right(), back.center().y()}},
      {"top, over Saturday", {back.left() + back.width() * 11 / 14, back.top()}},
      {"bottom, over Sunday", {back.left() + back.width() * 13 / 14, back.bottom()}},
      {"left end, beside Monday", {back.left(), back.center().y()}},
  };
  for (const Edge& e : edges) EXPECT_TRUE(outlined(drawn.pixelColor(e.at))) << e.what << ": " << drawn.pixelColor(e.at).name().toStdString();
  // Inside Sunday, the item's own near-white.
  EXPECT_EQ(drawn.pixelColor(back.left() + back.width() * 6 / 7 + 4, back.center().y()), QColor(250, 250, 250));
  screenshot(s, "week_day_strip_weekend_off");
}

// The back view keeps 15 points at each side where the days have their room at full size, each
// 4 points from its dividers (the editor's strip, the width of the window; a device timer row's
// at 375, 257 points); a timer row's strip at 320 (207 points) gives its margins to the days, so
// that they are not shrunk to a few pixels, in both languages.
TEST_F(TimerWidgets, TheStripsMarginsGiveWayToItsDaysWhereItIsNarrow) {
  struct Case {
    const char* language;
    int width;
    bool narrow;  // the margins give way (less than 15 points, at least 2)
    int leastPx;  // the day titles' size at least (they keep 4 points from their dividers)
  };
  const Case cases[] = {{"en", 320, false, 14}, {"en", 257, false, 14}, {"en", 207, true, 12},
                        {"zh-Hans", 207, false, 14}, {"zh-Hans", 154, true, 12}, {"zh-Hans", 320, false, 14}};
  const std::string was = lintel::platform::currentLanguage();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.width));
    lintel::platform::setLanguage(c.language);
    auto* s = new LYSegmentView(QRect(0, 0, c.width, 40), TimerTableViewCell::dayTitles(), true, window.get());
    s->show();
    window->show();
    settle();
    const QRect back = s->backView()->geometry();
    if (!c.narrow) {
      EXPECT_EQ(back.left(), 15);
    } else {
      EXPECT_LT(back.left(), 15);
      EXPECT_GE(back.left(), 2);
    }
    EXPECT_EQ(back.right(), c.width - 1 - back.left());
    EXPECT_GE(expectDaysApartFromTheirDividersAtOneSize(s), c.leastPx);
    delete s;
  }
  lintel::platform::setLanguage(was);
}

// Where the days need more than an equal share at the least size ("We" beside "Fr"), each takes
// its title's room and keeps its inset; a strip narrower than all of them need there keeps its
// days equal and its titles whole, at the least size, nearer their dividers.
TEST_F(TimerWidgets, NarrowDaysTakeTheirTitlesRoomAndNarrowerOnesKeepTheirTitlesWhole) {
  InEnglishForWidgets english;
  auto* s = new LYSegmentView(QRect(0, 0, 154, 40), TimerTableViewCell::dayTitles(), true, window.get());
  s->show();
  window->show();
  settle();
  const auto& days = s->itemViewArray();
  EXPECT_GT(days[2]->width(), days[4]->width());  // "We" wider than "Fr"
  EXPECT_EQ(days.back()->geometry().right(), s->backView()->width() - 1);
  EXPECT_EQ(expectDaysApartFromTheirDividersAtOneSize(s), lintel::platform::kLeastFontSize);
  s->resetSelfFrame(QRect(0, 0, 120, 40));
  settle();
  int narrowest = days[0]->width(), widest = narrowest;
  for (auto* day : days) {
    lintel::platform::Label* title = day->titleLabel();
    SCOPED_TRACE(title->text().toStdString());
    narrowest = std::min(narrowest, day->width());
    widest = std::max(widest, day->width());
    EXPECT_EQ(title->drawnText(), title->text());
    EXPECT_EQ(QFontInfo(title->fittedFont()).pixelSize(), lintel::platform::kLeastFontSize);
  }
  EXPECT_LE(widest - narrowest, 1);  // equal but for rounding
  delete s;
}

TEST_F(TimerWidgets, AStripOfOneTitleThrows) {
  EXPECT_THROW(LYSegmentView(QRect(0, 0, 100, 40), QStringList{"yi"}, false), std::invalid_argument);
  try {
    LYSegmentView(QRect(0, 0, 100, 40), QStringList{}, false);
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("items count error"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("items count at least 2"), std::string::npos);
  }
}

TEST_F(TimerWidgets, TheRowShowsTimeDaysAndThePictureOfItsKindForTheWidth) {
  window->resize(320, 568);
  window->show();
  auto device = makeDevice(0x0009, 0x1234, 1, "Socket");
  auto timer = std::make_shared<TimerInfo>(1, 2, device->uId(), 0x7F, 7, 5, 9, 1, 0);
  TimerTableViewCell row;
  row.resize(320, 42);
  row.fillCellWithTimerInfo(timer, true, nullptr, device);
  settle();
  EXPECT_EQ(row.hmsSegment()->segment(0)->title(), "07");
  EXPECT_EQ(row.hmsSegment()->segment(1)->title(), "05");
  EXPECT_EQ(row.hmsSegment()->segment(2)->title(), "09");
  for (auto* item : row.workModeSegment()->itemViewArray()) EXPECT_TRUE(item->isSelected());
  // At 320 the time boxes take more than 0.18125 of the width (58): what their figures need,
  // with room on either side; the days take the rest of the row, to 4 points from its end (a
  // device's timer shows no name).
  EXPECT_GT(row.hmsSegment()->width(), 58);
  // The boxes keep 3 points of the row above and below them, apart from the next row's.
  EXPECT_EQ(row.hmsSegment()->geometry().topLeft(), QPoint(44, 3));
  EXPECT_EQ(row.hmsSegment()->height(), 36);
  for (int i = 0; i < 3; ++i) {
    lintel::platform::Button* box = row.hmsSegment()->segment(i);
    EXPECT_LE(QFontMetrics(box->titleFont()).horizontalAdvance(box->title()), box->width() - 4) << i;
    EXPECT_EQ(box->drawnTitle(), box->title()) << i;
  }
  const int daysX = row.hmsSegment()->geometry().right() + 3;
  EXPECT_EQ(row.workModeSegment()->geometry(), QRect(daysX, 1, 316 - daysX, 40));  // 4 points from the row's end
  EXPECT_EQ(row.titleLabel()->width(), 0);
  EXPECT_EQ(row.iconName(), "icon_device_plug_online");
  EXPECT_TRUE(row.titleLabel()->text().isEmpty());
  screenshot(&row, "timer_row");
  // Hours, minutes and seconds read apart: the grey edge of each segment shows over its
  // picture where two segments meet.
  {
    const QImage picture = row.grab().toImage();
    auto at = [&](QWidget* w, int x, int y) { return picture.pixelColor(w->mapTo(&row, QPoint(x, y))); };
    for (int i = 1; i < 3; ++i) {
      SCOPED_TRACE(i);
      QWidget* left = row.hmsSegment()->segment(i - 1);
      QWidget* right = row.hmsSegment()->segment(i);
      const QColor fill = at(right, right->width() / 2, 6);
      EXPECT_GE(lintel::testing::contrastRatio(at(left, left->width() - 1, 6), fill), 1.5);
      EXPECT_GE(lintel::testing::contrastRatio(at(right, 0, 6), fill), 1.5);
    }
  }

  // A device timer of type 3: the unknown picture; a group timer not of type 3: none.
  row.fillCellWithTimerInfo(std::make_shared<TimerInfo>(3, 2, device->uId(), 0, 0, 0, 0, 0, 0), true, nullptr, device);
  EXPECT_EQ(row.iconName(), "icon_device_unkown");
  for (auto* item : row.workModeSegment()->itemViewArray()) EXPECT_FALSE(item->isSelected());
  auto group = std::make_shared<GroupInfo>();
  row.fillCellWithTimerInfo(std::make_shared<TimerInfo>(1, 1, 3, 0x7F, 0, 0, 0, 0, 0), true, nullptr, group);
  EXPECT_EQ(row.iconName(), "");

  // A scene task, reusing the row: only the new record shows.
  auto task = std::make_shared<TaskTimerAction>();
  task->setTaskName(std::string("Wake"));
  task->setHour(6);
  task->setMinute(30);
  task->setWorkMode(0x01);
  row.fillCellWithTaskTimerAction(task, true, nullptr, nullptr);
  settle();
  EXPECT_EQ(row.titleLabel()->text(), "Wake");
  EXPECT_EQ(row.iconName(), "icon_scene");
  EXPECT_EQ(row.findChildren<TimerTableViewCell*>().size(), 0u);
  EXPECT_EQ(row.contentView()->findChildren<LYSegmentView*>(QString(), Qt::FindDirectChildrenOnly).size(), 1u);

  // A row of 667 (a wide window): the time segments stop at 120, the days run to the row's end.
  row.resize(667, 42);
  row.fillCellWithTimerInfo(timer, false, nullptr, device);
  settle();
  EXPECT_EQ(row.hmsSegment()->width(), 120);
  EXPECT_EQ(row.workModeSegment()->geometry().right(), 662);
}

// The name takes the room after the days up to the row's end, at any width: in a wide row a
// long name reads at the row's own size instead of being shrunk into the last 120 points.
TEST_F(TimerWidgets, ARowsNameHasAllTheRoomAfterItsDays) {
  auto task = std::make_shared<TaskTimerAction>();
  task->setTaskName(std::string("MMMMMMMMMMMMMMMMM1"));
  task->setHour(6);
  task->setMinute(45);
  task->setWorkMode(0x1F);
  // The row's width is its own: the window's, or less beside a list's scroll bar (568 - 4).
  const struct {
    QSize window;
    bool portrait;
    int row;
  } cases[] = {{{320, 568}, true, 320}, {{375, 667}, true, 375}, {{1280, 1024}, false, 1280}, {{568, 320}, false, 564}};
  for (const auto& c : cases) {
    window->resize(c.window);
    settle();
    const int W = c.row;
    SCOPED_TRACE(W);
    TimerTableViewCell row;
    row.resize(W, 42);
    row.fillCellWithTaskTimerAction(task, c.portrait, nullptr, nullptr);
    settle();
    EXPECT_EQ(row.titleLabel()->geometry().x(), row.workModeSegment()->geometry().right() + 3);
    EXPECT_EQ(row.titleLabel()->geometry().right(), W - 5);
    if (W >= 1000) {
      // Room for the whole name at the row's own size.
      EXPECT_EQ(row.titleLabel()->drawnText(), row.titleLabel()->text());
      EXPECT_EQ(QFontInfo(row.titleLabel()->fittedFont()).pixelSize(), QFontInfo(row.titleLabel()->font()).pixelSize());
    }
    screenshot(&row, QString("timer_row_long_name_at_%1").arg(W));
  }
}
