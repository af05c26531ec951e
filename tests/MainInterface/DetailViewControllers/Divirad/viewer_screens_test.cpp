// What the viewer's screens draw: every back button shows its title beside a small arrow (not
// under an arrow stretched over the button), in a colour that reads on the bar; each screen's
// content starts right under the bar; list footers take no room and the "loading more" row
// shows inside the window.
#include <QFontMetricsF>
#include <QJsonArray>
#include <QLineEdit>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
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
#include "support/scroll_checks.h"
#include "support/stun_server.h"
#include "support/temp_dir.h"
#include "support/ui_test.h"
#include "support/window_wheel.h"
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


// ---- opened at one size, shown at another ----------------------------------------------------------

// The sizes a desktop user gives the window while a screen shows: narrowed from the larger phone
// to the smaller, restored from maximised (a desktop of 1280 x 1024), turned wide and maximised.
struct OpenedElsewhere {
  const char* name;
  QSize openedAt, shownAt;
};
constexpr OpenedElsewhere kOpenedElsewhere[] = {{"narrowed", {375, 667}, {320, 568}},
                                                {"restored", {1280, 1024}, {375, 667}},
                                                {"turned", {375, 667}, {667, 375}},
                                                {"maximised", {375, 667}, {1280, 1024}},
                                                {"lowered", {375, 667}, {568, 280}}};

class OpenedElsewhereTest : public ViewerScreensTest {
 protected:
  void TearDown() override {
    YKDiviradModel::setFetchSSIDHookForTests({});
    ViewerScreensTest::TearDown();
  }
  // The window resized as by the user, and settled: what the resize animates has ended and Qt's
  // queued work (a scroll view shows or hides its scroll bars) has run.
  void resizeWindow(QSize size) {
    window->resize(size);
    settle();
    advance(400);
    QCoreApplication::sendPostedEvents();
    settle();
  }
  // Where `w` lies in the window.
  QRect inWindow(const QWidget* w) const { return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()); }
  // Turns the wheel over the scroll view's sight (`sight`, its viewport) until `w` shows whole,
  // as a person scrolls to it: up first (a page may have been scrolled), then down.
  ::testing::AssertionResult scrollIntoSight(QWidget* sight, QWidget* w) {
    for (int notch = 0; notch < 20 && !shownInside(w, window.get()); ++notch) {
      lintel::testing::windowWheel(sight, inWindow(w).top() < inWindow(sight).top() ? 1 : -1);
      settle();
    }
    return shownInside(w, window.get());
  }
  // The QR code that a scanner reads off the window's picture now (empty when none).
  QString codeReadOffTheWindow(const QString& name) {
    const QString png = QString::fromStdString(dir.file(name.toStdString() + ".png"));
    if (!window->grab().save(png, "PNG")) return {};
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"), png});
    if (!zbar.waitForFinished(lintel::testing::kPatienceMs)) return {};
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
  }
  lintel::testing::TempDir dir;
};

// The viewer's page follows the window: its column is built at the shorter side of the moment,
// every part of it lies inside the window sideways and comes into sight by scrolling, and the
// alarm button opens the alarm list (not the call of a picture left at an old size).
TEST_F(OpenedElsewhereTest, TheViewersPageFollowsTheWindowAndItsButtonsDoWhatTheySay) {
  for (const auto& c : kOpenedElsewhere) {
    SCOPED_TRACE(c.name);
    resizeWindow(c.openedAt);
    auto* page = new DiviradDetailViewController;
    page->setUid(QStringLiteral("D1"));
    page->setBid(QStringLiteral("B1"));
    page->setDeviceName(QStringLiteral("Front door"));
    push(page);
    DiviradDetailView* v = page->detailView();
    v->setDeviceName(QStringLiteral("Front door of the garden house"));
    resizeWindow(c.shownAt);

    const int shorter = std::min(c.shownAt.width(), c.shownAt.height());
    QWidget* sight = v->parentWidget();  // the scroll view's viewport
    ASSERT_NE(sight, nullptr);
    EXPECT_TRUE(shownInside(sight, window.get()));
    // As wide as the shorter side, or narrower by the scroll bar beside it; never wider than the sight.
    EXPECT_LE(v->width(), std::min(shorter, sight->width()));
    EXPECT_GE(v->width(), shorter - 20);
    EXPECT_EQ(v->nameLabel()->width(), v->width());
    // The three buttons with equal outer margins.
    EXPECT_NEAR(v->width() - (v->featureButton(102)->geometry().right() + 1), v->featureButton(100)->x(), 1);
    std::vector<QWidget*> parts{v->nameLabel(), v->stateLabel(), v->remindButton(), v->bgImageView()};
    for (int tag : {100, 101, 102}) parts.push_back(v->featureButton(tag));
    for (QWidget* w : parts) {
      const QRect r = inWindow(w);
      EXPECT_GE(r.left(), inWindow(sight).left()) << w->objectName().toStdString();
      EXPECT_LE(r.right(), inWindow(sight).right()) << w->objectName().toStdString();
      EXPECT_TRUE(scrollIntoSight(sight, w)) << w->objectName().toStdString();
    }
    ASSERT_TRUE(scrollIntoSight(sight, v->nameLabel()));
    lintel::testing::screenshot(window.get(), QStringLiteral("viewer_page_%1").arg(c.name));
    // Where the page scrolls, its scroll bar shows where it is and a drag of the thumb takes it
    // the same way.
    auto* scroller = qobject_cast<QScrollArea*>(sight->parentWidget());
    ASSERT_NE(scroller, nullptr);
    QScrollBar* bar = scroller->verticalScrollBar();
    EXPECT_EQ(bar->isVisible(), v->height() > sight->height());
    if (bar->isVisible()) {
      EXPECT_EQ(bar->value(), 0);
      EXPECT_TRUE(lintel::testing::thumbShowsWhereThePageIs(bar));
      EXPECT_TRUE(lintel::testing::thumbStandsOut(bar));
      const int nameY = inWindow(v->nameLabel()).y();
      lintel::testing::dragThumbToTheFoot(bar);
      settle();
      EXPECT_EQ(bar->value(), bar->maximum());
      EXPECT_TRUE(lintel::testing::thumbShowsWhereThePageIs(bar));
      EXPECT_TRUE(lintel::testing::thumbStandsOut(bar));
      EXPECT_EQ(inWindow(v->nameLabel()).y(), nameY - bar->maximum());
    }

    ASSERT_TRUE(scrollIntoSight(sight, v->featureButton(100)));
    lintel::testing::tap(v->featureButton(100));
    settle();
    advance(400);
    EXPECT_EQ(window->presentedViewControllers().size(), 0u) << "a call was presented";
    EXPECT_NE(qobject_cast<AlarmInfoViewController*>(nav->viewControllers().back()), nullptr);
    for (auto* presented : window->presentedViewControllers()) presented->dismissViewControllerAnimated(false);
    while (nav->viewControllers().size() > 1) nav->popViewControllerAnimated(false);
    settle();
  }
}

// The binding screen follows the window too: its instruction and Bind button show whole after a
// restore from maximised, and the code made at one size is read off the window at the other and
// at every size a desktop user gives it, without a scroll: the window shows it whole.
TEST_F(OpenedElsewhereTest, TheBindingScreenFollowsTheWindowAndItsCodeReadsBack) {
  if (!lintel::testing::have_program("zbarimg")) GTEST_SKIP() << "zbarimg is needed";
  YKDiviradModel::setFetchSSIDHookForTests([] { return std::optional<QString>(QStringLiteral("Home")); });
  const QString payload = model().userName() + QStringLiteral(";Home;pw;7d91b3e40c58f2a6");
  const QSize kWalked[] = {{320, 568}, {375, 667}, {667, 375}, {568, 320}, {900, 500}, {1280, 400}, {1280, 1024}};
  for (const auto& c : kOpenedElsewhere) {
    SCOPED_TRACE(c.name);
    resizeWindow(c.openedAt);
    auto* bind = push(new YKAddDeviceViewController);
    YKAddView* v = bind->addView();
    resizeWindow(c.shownAt);
    const int shorter = std::min(c.shownAt.width(), c.shownAt.height());
    QWidget* sight = v->parentWidget();
    ASSERT_NE(sight, nullptr);
    EXPECT_LE(v->width(), std::min(shorter, sight->width()));
    EXPECT_GE(v->width(), shorter - 20);
    // The grey ground covers the sight: no blank band beside or under the column.
    EXPECT_GE(v->height(), sight->height());
    EXPECT_EQ(v->width(), sight->width() < shorter ? sight->width() : shorter);
    EXPECT_EQ(v->introLabel()->geometry(), QRect(8, 40, v->width() - 16, 40));
    ASSERT_TRUE(scrollIntoSight(sight, v->introLabel()));
    ASSERT_TRUE(scrollIntoSight(sight, v->boundButton()));
    lintel::testing::screenshot(window.get(), QStringLiteral("binding_%1").arg(c.name));

    lintel::testing::tap(v->boundButton());
    lintel::platform::AlertView* prompt = nullptr;
    for (auto* a : window->findChildren<lintel::platform::AlertView*>())
      if (a->objectName() == "wifiPasswordPrompt" && a->isVisible()) prompt = a;
    ASSERT_NE(prompt, nullptr);
    prompt->textFieldAtIndex(1)->setText(QStringLiteral("pw"));
    prompt->clickButton(1);
    settle();
    advance(400);  // the prompt has faded out
    // The panel takes the button's place under the instruction; the code is a centred square,
    // the caption under it across the panel, 8 points in from its sides and 4 below the code.
    const QRect code = v->qrCodeImageView()->geometry();
    EXPECT_EQ(v->qrView()->geometry().topLeft(), QPoint(20, v->introLabel()->geometry().bottom() + 11));
    EXPECT_EQ(v->qrView()->width(), v->width() - 40);
    EXPECT_EQ(code.width(), code.height());
    EXPECT_NEAR(code.center().x(), v->qrView()->rect().center().x(), 1);
    EXPECT_EQ(v->qrIntroduce()->geometry(), QRect(8, code.bottom() + 1 + 4, v->width() - 40 - 16, 30));
    // At the back and at every size a user gives the window, the code shows whole in it
    // without a scroll and reads off the window's picture; where the window is tall enough,
    // at its full size (the column's width less 80).
    std::vector<QSize> sizes(std::begin(kWalked), std::end(kWalked));
    sizes.push_back(c.openedAt);
    for (QSize size : sizes) {
      SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
      resizeWindow(size);
      EXPECT_TRUE(shownInside(v->qrCodeImageView(), window.get()));
      EXPECT_TRUE(shownInside(v->qrIntroduce(), window.get()));
      const int full = v->width() - 80;
      if (v->qrView()->y() + 5 + full + 35 + 20 <= sight->height()) {
        EXPECT_EQ(v->qrCodeImageView()->width(), full);
      }
      EXPECT_EQ(codeReadOffTheWindow(QStringLiteral("%1_%2x%3").arg(c.name).arg(size.width()).arg(size.height())), payload);
    }
    nav->popViewControllerAnimated(false);
    settle();
  }
}

// Where the window is tall enough for the code at its least size, the binding page fits its
// sight before Bind and after: no scroll bar, and the wheel does not move it.
TEST_F(OpenedElsewhereTest, TheBindingPageThatFitsDoesNotScroll) {
  YKDiviradModel::setFetchSSIDHookForTests([] { return std::optional<QString>(QStringLiteral("Home")); });
  const QSize sizes[] = {{900, 500}, {1280, 400}, {1280, 1024}, {375, 667}};
  for (QSize size : sizes) {
    SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
    resizeWindow(size);
    auto* bind = push(new YKAddDeviceViewController);
    YKAddView* v = bind->addView();
    auto* scroller = qobject_cast<QScrollArea*>(v->parentWidget()->parentWidget());
    ASSERT_NE(scroller, nullptr);
    auto stays = [&](const char* when) {
      SCOPED_TRACE(when);
      EXPECT_EQ(scroller->verticalScrollBar()->maximum(), 0);
      EXPECT_FALSE(scroller->verticalScrollBar()->isVisible());
      lintel::testing::windowWheel(v->parentWidget(), -1);
      settle();
      EXPECT_EQ(v->y(), 0);  // the column has not moved in its sight
    };
    stays("before Bind");
    lintel::testing::tap(v->boundButton());
    lintel::platform::AlertView* prompt = nullptr;
    for (auto* a : window->findChildren<lintel::platform::AlertView*>())
      if (a->objectName() == "wifiPasswordPrompt" && a->isVisible()) prompt = a;
    ASSERT_NE(prompt, nullptr);
    prompt->clickButton(1);
    settle();
    advance(400);  // the prompt has faded out
    ASSERT_TRUE(v->qrView()->isVisible());
    stays("with the code");
    nav->popViewControllerAnimated(false);
    settle();
  }
}

// Where the binding column is taller than the window (a low wide window), a drag of the page
// scrolls it as the wheel does, begun on its ground or on the Bind button (which is then not
// pressed); a drag back brings the top into sight again.
TEST_F(OpenedElsewhereTest, TheBindingPageScrollsByADrag) {
  resizeWindow({568, 320});
  auto* bind = push(new YKAddDeviceViewController);
  YKAddView* v = bind->addView();
  auto* scroller = qobject_cast<QScrollArea*>(v->parentWidget()->parentWidget());
  ASSERT_NE(scroller, nullptr);
  QScrollBar* bar = scroller->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the page fits: nothing to drag";
  const struct {
    const char* from;
    QWidget* on;
  } starts[] = {{"the ground", v->introLabel()}, {"the Bind button", v->boundButton()}};
  for (const auto& s : starts) {
    SCOPED_TRACE(s.from);
    ASSERT_TRUE(scrollIntoSight(v->parentWidget(), s.on));
    const int before = bar->value();
    const QPoint from = s.on->rect().center();
    lintel::testing::swipe(s.on, from, from - QPoint(0, 60));
    settle();
    EXPECT_GT(bar->value(), before);
    EXPECT_TRUE(window->findChildren<lintel::platform::AlertView*>().isEmpty()) << "the drag pressed Bind";
    lintel::testing::swipe(v->introLabel(), v->introLabel()->rect().center(), v->introLabel()->rect().center() + QPoint(0, 200));
    settle();
    EXPECT_EQ(bar->value(), 0);
  }
}

}  // namespace
