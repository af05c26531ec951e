// Alert views and action sheets: indexes, delegates, dismissal, their place in the room below
// the status bar and their buttons scrolling where that room is too low.
#include <QGraphicsEffect>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <functional>

#include "platform/strings.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/animation.h"
#include "platform/ui/backdrop.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui_types.h"
#include "platform/ui/window.h"
#include "support/alert_reach.h"
#include "support/click_burst.h"
#include "support/shown_as_drawn.h"
#include "support/ui_test.h"
#include "support/window_wheel.h"

using namespace lintel::platform;
using lintel::testing::screenshot;
using lintel::testing::showsWhatItDraws;
using lintel::testing::tap;
using lintel::testing::UiTest;

namespace {

// The application's texts by key: the pictures read in the table's language.
QString t(const char* key) { return QString::fromStdString(localizedString(key)); }

struct Recorder : AlertViewDelegate, ActionSheetDelegate {
  std::vector<std::string> calls;
  void alertViewClickedButtonAtIndex(AlertView*, int i) override { calls.push_back("clicked" + std::to_string(i)); }
  void alertViewWillDismissWithButtonIndex(AlertView*, int i) override { calls.push_back("will" + std::to_string(i)); }
  void alertViewDidDismissWithButtonIndex(AlertView*, int i) override { calls.push_back("did" + std::to_string(i)); }
  void actionSheetClickedButtonAtIndex(ActionSheet*, int i) override { calls.push_back("sheet" + std::to_string(i)); }
  void actionSheetDidDismissWithButtonIndex(ActionSheet*, int i) override {
    calls.push_back("sheetDid" + std::to_string(i));
  }
};

class AlertTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window = std::make_unique<Window>();
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    window.reset();
    UiTest::TearDown();
  }
  std::unique_ptr<Window> window;
  Recorder rec;
};

}  // namespace

TEST_F(AlertTest, ButtonsCarryIndexesAndTellTheDelegate) {
  QPointer<AlertView> alert = new AlertView(t("alert"), t("sureToDelete"), &rec, t("cancel"), {t("sure")});
  EXPECT_EQ(alert->cancelButtonIndex(), 0);
  EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
  alert->show();
  advance(200);
  EXPECT_EQ(alert->parentWidget(), window.get());
  EXPECT_EQ(alert->geometry(), window->rect());
  screenshot(window.get(), "alert_two_buttons");
  tap(alert->findChild<QWidget*>("alertButton1"));
  advance(200);
  settle();
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"clicked1", "will1", "did1"}));
  EXPECT_TRUE(alert.isNull());
}

TEST_F(AlertTest, TapOutsideDismissesOnlyWhenAsked) {
  auto* alert = new AlertView("", "名称不能为空", &rec, "确定");
  alert->show();
  advance(200);
  tap(alert, QPoint(5, 5));
  advance(200);
  EXPECT_TRUE(rec.calls.empty());
  alert->setDismissOnTapOutside(true);
  tap(alert, QPoint(5, 5));
  advance(200);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"will0", "did0"}));
}

TEST_F(AlertTest, TextInputStylesGiveFields) {
  auto* alert = new AlertView(t("inputName"), "", &rec, t("cancel"), {t("sure"), t("other")});
  alert->setAlertViewStyle(AlertView::SecureTextInput);
  ASSERT_NE(alert->textFieldAtIndex(0), nullptr);
  EXPECT_EQ(alert->textFieldAtIndex(0)->echoMode(), QLineEdit::Password);
  EXPECT_EQ(alert->textFieldAtIndex(1), nullptr);
  alert->show();
  advance(200);
  screenshot(window.get(), "alert_text_input_three_buttons");
  alert->dismissWithClickedButtonIndex(2, false);
  settle();
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"will2", "did2"}));
}

TEST_F(AlertTest, ActionSheetOrdersDestructiveOthersCancel) {
  auto* sheet = new ActionSheet(t("modifyName"), &rec, t("cancel"), t("delete"), {t("changeName"), t("changeBackIcon")});
  EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
  EXPECT_EQ(sheet->buttonTitleAtIndex(1), t("changeName"));
  EXPECT_EQ(sheet->cancelButtonIndex(), 3);
  sheet->showInView();
  advance(300);
  screenshot(window.get(), "action_sheet");
  tap(sheet->findChild<QWidget*>("actionSheetButton2"));
  advance(300);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"sheet2", "sheetDid2"}));

  auto* again = new ActionSheet("", &rec, "取消", "", {"拍照"});
  again->showInView();
  advance(300);
  rec.calls.clear();
  tap(again, QPoint(10, 10));  // outside the buttons
  advance(300);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"sheet1", "sheetDid1"}));
}

// A pop-up that comes in while another view fades (a toast going) is drawn at full strength from
// the start: only its backdrop darkens in; its box hides what lies beneath it and its title reads
// on it.
TEST_F(AlertTest, APopUpComesInAtFullStrengthWhileAnotherViewFades) {
  // The screen beneath, laid out by the window at every size it is shown at.
  auto* screen = new ViewController;
  window->setRootViewController(screen);
  auto* under = qobject_cast<View*>(screen->view());
  ASSERT_NE(under, nullptr);
  under->setBackgroundColor(Qt::black);  // what a pale box would let through
  for (const bool sheet : {false, true}) {
    SCOPED_TRACE(sheet ? "action sheet" : "alert");
    auto* fading = new Label(t("sure"), window.get());
    fading->setTextColor(Qt::white);
    fading->setGeometry(40, 500, 200, 40);
    window->addSubview(fading);
    animate(0.6, {animateAlpha(fading, 0)});
    advance(60);
    QWidget* popUp = nullptr;
    QWidget* box = nullptr;
    QWidget* title = nullptr;
    if (sheet) {
      auto* s = new ActionSheet(t("modifyName"), &rec, t("cancel"), QString(), {t("changeName")});
      s->showInView();
      popUp = s;
      box = s->findChild<QWidget*>("actionSheetGroup");
      title = s->findChild<QWidget*>("actionSheetTitle");
    } else {
      auto* a = new AlertView(t("alert"), t("sureToDelete"), &rec, t("cancel"), {t("sure")});
      a->show();
      popUp = a;
      box = a->findChild<QWidget*>("alertBox");
      title = a->findChild<QWidget*>("alertTitle");
    }
    ASSERT_NE(box, nullptr);
    ASSERT_NE(title, nullptr);
    advance(sheet ? 300 : 60);  // the sheet has slid in; the other view still fades
    EXPECT_GT(alpha(fading), 0.0);
    EXPECT_DOUBLE_EQ(alpha(popUp), 1.0);
    EXPECT_EQ(popUp->graphicsEffect(), nullptr);
    const QImage shot = window->grab().toImage();
    // Beside the title, inside the box: the box's own white, not the black beneath.
    const QPoint inBox = box->mapTo(window.get(), QPoint(4, box->height() / 2));
    EXPECT_GT(QColor(shot.pixel(inBox)).lightness(), 240);
    // The title's darkest ink against the box.
    const QRect r(title->mapTo(window.get(), QPoint()), title->size());
    QColor darkest = Qt::white;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (QColor(shot.pixel(x, y)).lightness() < darkest.lightness()) darkest = QColor(shot.pixel(x, y));
    EXPECT_GE(lintel::testing::contrastRatio(darkest, QColor(shot.pixel(inBox))), 4.5);
    screenshot(window.get(), sheet ? "action_sheet_over_a_fade" : "alert_over_a_fade");
    advance(700);
    rec.calls.clear();
    if (sheet)
      qobject_cast<ActionSheet*>(popUp)->dismissWithClickedButtonIndex(1, false);
    else
      qobject_cast<AlertView*>(popUp)->dismissWithClickedButtonIndex(0, false);
    settle();
    delete fading;
  }
}

// A prompt opened right after the window was maximised (at once, before the window has drawn
// itself at its new size, after a maximise, a restore and a maximise again) shows whole on the
// window as the window draws it: its box at full strength as its backdrop darkens and after,
// and nothing of it left on the window once it has gone. The window's own picture (its backing
// store, painted piece by piece) is compared with a fresh drawing at each step.
TEST_F(AlertTest, APromptOpenedRightAfterAMaximiseShowsWhole) {
  const QSize phone(375, 667);
  const QSize maximised = lintel::testing::detail::kDesktopSize;
  auto* under = new View(window.get());
  under->setBackgroundColor(Qt::black);  // what a pale box would let through
  under->setGeometry(QRect(QPoint(), maximised));
  under->show();
  for (const QSize size : {maximised, phone}) {
    window->resize(size);
    QCoreApplication::processEvents();
  }
  window->resize(maximised);  // not drawn yet
  auto* prompt = new AlertView(QString(), t("sureToDelete"), &rec, t("cancel"), {t("sure")});
  prompt->setAlertViewStyle(AlertView::LoginAndPasswordInput);
  prompt->show();
  QPointer<AlertView> shown(prompt);
  QWidget* box = prompt->findChild<QWidget*>("alertBox");
  ASSERT_NE(box, nullptr);
  // As it comes in (the backdrop darkening for 0.2 s), and once it has come.
  for (const int ms : {0, 250}) {
    SCOPED_TRACE(ms);
    advance(ms);
    EXPECT_EQ(prompt->geometry(), window->rect());
    EXPECT_TRUE(showsWhatItDraws(window.get(), "prompt after a maximise"));
    const QImage shot = window->grab().toImage();
    EXPECT_GT(QColor(shot.pixel(box->mapTo(window.get(), QPoint(4, 8)))).lightness(), 240) << "a pale box";
  }
  screenshot(window.get(), "prompt_after_a_maximise");
  prompt->dismissWithClickedButtonIndex(0, true);
  advance(100);  // half gone
  EXPECT_TRUE(showsWhatItDraws(window.get(), "prompt going after a maximise"));
  advance(150);
  settle();
  EXPECT_TRUE(shown.isNull());
  EXPECT_TRUE(showsWhatItDraws(window.get(), "prompt gone after a maximise"));
  delete under;
  window->resize(phone);
}

// The check itself: a view that changed without asking to be drawn again leaves its old picture
// on the window, and the window then shows otherwise than it draws; once drawn again it does not.
TEST_F(AlertTest, AnOldPictureLeftOnTheWindowIsToldApart) {
  struct Swatch : QWidget {
    using QWidget::QWidget;
    QColor colour = Qt::white;
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour); }
  };
  auto* swatch = new Swatch(window.get());
  swatch->setGeometry(40, 300, 120, 40);
  swatch->show();
  EXPECT_TRUE(showsWhatItDraws(window.get(), "fresh"));
  swatch->colour = Qt::black;  // no update()
  const ::testing::AssertionResult stale = showsWhatItDraws(window.get(), "stale");
  EXPECT_FALSE(stale);
  EXPECT_NE(std::string(stale.message()).find("4800 pixels"), std::string::npos) << stale.message();
  swatch->update();
  EXPECT_TRUE(showsWhatItDraws(window.get(), "drawn again"));
  delete swatch;
}

namespace {

// The sizes a window with many buttons' alert is tried at: a small window turned wide, one lower
// still, and a wide low desktop window.
const QSize kLowSizes[] = {{568, 320}, {568, 280}, {1280, 400}};

std::string sizeName(QSize s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }

// Brings `button` whole into sight in `area`, by the wheel over the area or by a drag that starts
// on a button of it, as a user does; false when it cannot be.
bool bringIntoSight(const std::function<void()>& settle, QAbstractScrollArea* area, QWidget* button, bool byDrag) {
  QWidget* view = area->viewport();
  auto seen = [&] {
    const QRect at(button->mapTo(view, QPoint(0, 0)), button->size());
    return view->rect().contains(at);
  };
  for (int step = 0; step < 40 && !seen(); ++step) {
    const int below = button->mapTo(view, QPoint(0, button->height())).y() - view->height();
    const int above = -button->mapTo(view, QPoint(0, 0)).y();
    if (byDrag) {
      // From the middle of the view, by what is needed (at most the view's height less a little).
      // A drag moves the page once past 10 points.
      const int by = std::clamp(below > 0 ? -std::max(below + 2, 30) : std::max(above + 2, 30), -(view->height() - 24),
                                view->height() - 24);
      const QPoint from(view->width() / 2, by < 0 ? view->height() - 12 : 12);
      lintel::testing::swipe(view, from, from + QPoint(0, by));
    } else {
      lintel::testing::windowWheel(view, below > 0 ? -1 : 1);
    }
    settle();
  }
  return seen();
}

}  // namespace

// An alert of many buttons lies in the room below the status bar, 10 points inside the window,
// opened at a low size or made low while it shows; its buttons scroll under its title, the wheel
// and a drag bring each into sight (a drag that starts on a button does not press it) and a click
// on it chooses it.
TEST_F(AlertTest, ManyButtonsLieBelowTheStatusBarAndScrollIntoReach) {
  QStringList names;
  for (int i = 1; i <= 8; ++i) names << QStringLiteral("gateway%1").arg(i);
  struct Case {
    QSize opened, shown;
  };
  std::vector<Case> cases;
  for (QSize s : kLowSizes) cases.push_back({s, s});
  cases.push_back({{375, 667}, {568, 280}});
  cases.push_back({{375, 667}, {1280, 400}});
  for (const Case& c : cases) {
    SCOPED_TRACE("opened at " + sizeName(c.opened) + ", shown at " + sizeName(c.shown));
    for (int index = 0; index < 9; ++index) {
      SCOPED_TRACE(index);
      window->resize(c.opened);
      settle();
      QPointer<AlertView> alert = new AlertView(t("aboutChooseGateway"), QString(), &rec, t("cancel"), names);
      alert->show();
      advance(200);
      window->resize(c.shown);
      settle();
      if (index == 0) screenshot(window.get(), QString::fromStdString("alert_nine_buttons_" + sizeName(c.shown)));
      QWidget* box = alert->findChild<QWidget*>("alertBox");
      QWidget* title = alert->findChild<QWidget*>("alertTitle");
      auto* area = alert->findChild<QScrollArea*>("alertButtons");
      ASSERT_NE(box, nullptr);
      ASSERT_NE(title, nullptr);
      ASSERT_NE(area, nullptr);
      const QRect boxAt(box->mapTo(window.get(), QPoint()), box->size());
      EXPECT_EQ(boxAt.top(), Window::kStatusBarHeight + 10);
      EXPECT_EQ(boxAt.bottom(), c.shown.height() - 11);
      EXPECT_EQ(boxAt.left(), c.shown.width() - 1 - boxAt.right()) << "in the middle";
      EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
      EXPECT_TRUE(area->verticalScrollBar()->isVisible());
      const QPoint titleAt = title->mapTo(window.get(), QPoint());
      QWidget* button = alert->findChild<QWidget*>(QStringLiteral("alertButton%1").arg(index));
      ASSERT_NE(button, nullptr);
      rec.calls.clear();
      ASSERT_TRUE(bringIntoSight([this] { settle(); }, area, button, index % 2 == 1));
      EXPECT_TRUE(rec.calls.empty()) << "a drag pressed a button";
      EXPECT_EQ(title->mapTo(window.get(), QPoint()), titleAt) << "the title stays";
      if (index == 0) {
        // Cancel, the last row, shows at the box's foot once scrolled to.
        EXPECT_EQ(button->mapTo(window.get(), QPoint(0, button->height())).y(), boxAt.bottom() + 1);
        screenshot(window.get(), QString::fromStdString("alert_nine_buttons_scrolled_" + sizeName(c.shown)));
      }
      lintel::testing::windowClick(button);
      advance(250);
      settle();
      EXPECT_EQ(rec.calls, (std::vector<std::string>{"clicked" + std::to_string(index), "will" + std::to_string(index),
                                                     "did" + std::to_string(index)}));
      EXPECT_TRUE(alert.isNull());
    }
  }
  window->resize(375, 667);
}

// Few buttons need no scrolling: the box is as tall as what it holds, in the middle of the room
// below the status bar, and its buttons do not scroll.
TEST_F(AlertTest, AFewButtonsFitWithoutScrolling) {
  for (QSize size : {QSize(568, 320), QSize(568, 280), QSize(375, 667)}) {
    SCOPED_TRACE(sizeName(size));
    window->resize(size);
    settle();
    auto* alert = new AlertView(t("alert"), t("sureToDelete"), &rec, t("cancel"), {t("sure")});
    alert->show();
    advance(200);
    QWidget* box = alert->findChild<QWidget*>("alertBox");
    auto* area = alert->findChild<QScrollArea*>("alertButtons");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
    const QRect boxAt(box->mapTo(window.get(), QPoint()), box->size());
    EXPECT_EQ(boxAt.width(), 270);
    EXPECT_LE(std::abs((boxAt.top() - 20) - (size.height() - 1 - boxAt.bottom())), 1) << "in the middle of the room";
    EXPECT_GE(boxAt.top(), 30);
    alert->dismissWithClickedButtonIndex(0, false);
    settle();
  }
  window->resize(375, 667);
}

// An action sheet of many rows rises to the room below the status bar and no further; its rows
// scroll under its title, the cancel button stays at its foot, and every row is reached and
// chosen.
TEST_F(AlertTest, AnActionSheetOfManyRowsScrollsBelowTheStatusBar) {
  QStringList names;
  for (int i = 1; i <= 10; ++i) names << QStringLiteral("choice %1").arg(i);
  for (QSize size : {QSize(568, 280), QSize(1280, 400)}) {
    SCOPED_TRACE(sizeName(size));
    window->resize(size);
    settle();
    for (int index : {0, 5, 10, 11}) {  // the destructive row, one in the middle, the last, cancel
      SCOPED_TRACE(index);
      auto* sheet = new ActionSheet(t("modifyName"), &rec, t("cancel"), t("delete"), names);
      sheet->showInView();
      advance(300);
      if (index == 0) screenshot(window.get(), QString::fromStdString("action_sheet_many_rows_" + sizeName(size)));
      QWidget* group = sheet->findChild<QWidget*>("actionSheetGroup");
      auto* area = sheet->findChild<QScrollArea*>("actionSheetButtons");
      ASSERT_NE(group, nullptr);
      ASSERT_NE(area, nullptr);
      QWidget* panel = group->parentWidget();
      const QRect panelAt(panel->mapTo(window.get(), QPoint()), panel->size());
      EXPECT_EQ(panelAt.top(), Window::kStatusBarHeight + 8);
      EXPECT_EQ(panelAt.bottom(), size.height() - 9);
      QWidget* button = sheet->findChild<QWidget*>(QStringLiteral("actionSheetButton%1").arg(index));
      ASSERT_NE(button, nullptr);
      rec.calls.clear();
      if (area->isAncestorOf(button)) {
        ASSERT_TRUE(bringIntoSight([this] { settle(); }, area, button, index == 5));
      }
      EXPECT_TRUE(rec.calls.empty());
      lintel::testing::windowClick(button);
      advance(300);
      settle();
      EXPECT_EQ(rec.calls, (std::vector<std::string>{"sheet" + std::to_string(index), "sheetDid" + std::to_string(index)}));
    }
  }
  window->resize(375, 667);
}

// Buttons titled with names too long for a line: in an alert and an action sheet, whether their
// buttons scroll (low windows) or not, each button's words lie 4 points or more inside the box's
// sides and off the scroll bar.
TEST_F(AlertTest, LongButtonTitlesKeepInsideTheBoxWhetherItScrollsOrNot) {
  QStringList names;
  for (int i = 1; i <= 8; ++i) names << QString(17, 'W') + QString::number(i);
  names << QString(14, 'W');
  const QSize sizes[] = {{320, 568}, {375, 667}, {568, 280}, {568, 320}, {667, 375}, {375, 900}, {1280, 400}};
  for (const bool sheet : {false, true}) {
    for (const QSize& size : sizes) {
      SCOPED_TRACE((sheet ? "sheet " : "alert ") + sizeName(size));
      window->resize(size);
      settle();
      QWidget* popUp = nullptr;
      if (sheet) {
        auto* s = new ActionSheet(QString(), &rec, t("cancel"), QString(), names);
        s->showInView();
        popUp = s;
      } else {
        auto* a = new AlertView(t("modifyName"), QString(), &rec, t("cancel"), names);
        a->show();
        popUp = a;
      }
      advance(300);
      auto* area = popUp->findChild<QScrollArea*>(sheet ? "actionSheetButtons" : "alertButtons");
      ASSERT_NE(area, nullptr);
      const bool scrolls = area->verticalScrollBar()->isVisible();
      for (int index = 0; index <= names.size(); ++index) {
        auto* b = popUp->findChild<Button*>(QStringLiteral("%1%2").arg(sheet ? "actionSheetButton" : "alertButton").arg(index));
        ASSERT_NE(b, nullptr);
        if (area->isAncestorOf(b)) area->ensureWidgetVisible(b, 0, 0);
        settle();
        QWidget* holder = area->isAncestorOf(b) ? area->viewport() : b->parentWidget();
        const QRectF words = b->drawnContentRect().translated(b->mapTo(holder, QPoint()));
        const std::string seen = b->drawnTitle().toStdString() + (scrolls ? " (scrolls)" : "");
        EXPECT_GE(words.left(), 4) << seen;
        EXPECT_LE(words.right(), holder->width() - 4) << seen;
      }
      if (sheet) static_cast<ActionSheet*>(popUp)->dismissWithClickedButtonIndex(names.size(), false);
      else static_cast<AlertView*>(popUp)->dismissWithClickedButtonIndex(0, false);
      advance(300);
    }
  }
  window->resize(375, 667);
}

// The check of every screenshot fails an alert or an action sheet that reaches into the status
// bar's strip or past the window's edge, and one whose buttons no scrolling brings into sight.
TEST_F(AlertTest, TheCheckFailsAnAlertOutOfReach) {
  enum Fault { None, IntoTheStrip, PastTheFoot, PastTheSide, PageCut, SheetIntoTheStrip, SheetPageCut };
  const struct {
    const char* what;
    Fault fault;
    const char* told;  // a part of the message
  } cases[] = {
      {"as laid out", None, ""},
      {"its top 6 points into the status bar", IntoTheStrip, "6 points into the status bar"},
      {"its foot below the window", PastTheFoot, "below the window's foot"},
      {"past the right edge", PastTheSide, "past the window's right edge"},
      {"its last buttons past what scrolls", PageCut, "no scrolling brings it whole into sight"},
      {"an action sheet into the status bar", SheetIntoTheStrip, "points into the status bar"},
      {"an action sheet's rows past what scrolls", SheetPageCut, "no scrolling brings it whole into sight"},
  };
  QStringList names;
  for (int i = 1; i <= 8; ++i) names << QStringLiteral("gateway%1").arg(i);
  window->resize(568, 320);
  settle();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool sheet = c.fault == SheetIntoTheStrip || c.fault == SheetPageCut;
    QPointer<QWidget> popUp;
    if (sheet) {
      auto* s = new ActionSheet(t("modifyName"), &rec, t("cancel"), QString(), names);
      s->showInView();
      popUp = s;
    } else {
      auto* a = new AlertView(t("aboutChooseGateway"), QString(), &rec, t("cancel"), names);
      a->show();
      popUp = a;
    }
    advance(300);
    QWidget* box = sheet ? popUp->findChild<QWidget*>("actionSheetGroup")->parentWidget() : popUp->findChild<QWidget*>("alertBox");
    QWidget* page = popUp->findChild<QWidget*>(sheet ? "actionSheetButtonsPage" : "alertButtonsPage");
    ASSERT_NE(box, nullptr);
    if (c.fault == PageCut || c.fault == SheetPageCut) {
      ASSERT_NE(page, nullptr);
    }
    switch (c.fault) {
      case None: break;
      case IntoTheStrip: box->move(box->x(), 14); break;
      case SheetIntoTheStrip: box->move(box->x(), 10); break;
      case PastTheFoot: box->move(box->x(), 320 - box->height() / 2); break;
      case PastTheSide: box->move(568 - box->width() / 2, box->y()); break;
      case PageCut:
      case SheetPageCut: page->resize(page->width(), page->height() - 60); break;
    }
    const ::testing::AssertionResult r = lintel::testing::alertsWithinReach(window.get(), QString::fromLatin1(c.what));
    EXPECT_EQ(bool(r), c.fault == None) << r.message();
    if (!r) {
      EXPECT_NE(std::string(r.message()).find(c.told), std::string::npos) << r.message();
    }
    if (sheet)
      qobject_cast<ActionSheet*>(popUp)->dismissWithClickedButtonIndex(0, false);
    else
      qobject_cast<AlertView*>(popUp)->dismissWithClickedButtonIndex(0, false);
    settle();
  }
  window->resize(375, 667);
}

namespace {

// A screen whose one button, as large as the screen, opens a pop-up: an alert (a choice of two,
// closed by a touch beside it as well), an action sheet without a cancel button (closed by a
// touch beside it, as a tile's icon sheet) or a bare kit backdrop that a touch closes (as the
// backdrops of the keypads and the naming pop-ups).
enum class PopUp { Alert, Sheet, Backdrop };

struct PopUpOpener {
  PopUpOpener(Window* window, Recorder* rec, PopUp kind) : kind(kind), window(window), rec(rec) {
    auto* screen = new ViewController;
    window->setRootViewController(screen);
    button = new Button(screen->view());
    button->setObjectName("opener");
    button->setGeometry(screen->view()->rect());
    button->show();
    QObject::connect(button, &Button::clicked, button, [this] { open(); });
  }
  void open() {
    ++opened;
    switch (kind) {
      case PopUp::Sheet: {
        auto* s = new ActionSheet(QString(), rec, QString(), QString(), {t("openCamera"), t("openPhoto")});
        s->showInView();
        popUp = s;
        break;
      }
      case PopUp::Alert: {
        auto* a = new AlertView(t("alert"), t("sureToDelete"), rec, t("cancel"), {t("sure")});
        a->setDismissOnTapOutside(true);
        a->show();
        popUp = a;
        break;
      }
      case PopUp::Backdrop: {
        auto* b = new Backdrop(button);
        b->setObjectName("testBackdrop");
        Recorder* r = rec;
        QObject::connect(b, &View::tapped, b, [b, r] {
          r->calls.push_back("backdropTapped");
          b->hide();
          b->deleteLater();
        });
        popUp = b;
        break;
      }
    }
  }
  // The pop-up's first button other than cancel (none on a bare backdrop).
  QWidget* firstButton() const {
    if (!popUp || kind == PopUp::Backdrop) return nullptr;
    return popUp->findChild<QWidget*>(kind == PopUp::Sheet ? "actionSheetButton0" : "alertButton1");
  }
  int shown() const {
    const char* name = kind == PopUp::Sheet ? "actionSheet" : kind == PopUp::Alert ? "alertView" : "testBackdrop";
    int n = 0;
    for (QWidget* p : window->findChildren<QWidget*>(name)) n += p->isVisible();
    return n;
  }
  void close() {
    if (auto* s = qobject_cast<ActionSheet*>(popUp.data())) s->dismissWithClickedButtonIndex(-1, false);
    if (auto* a = qobject_cast<AlertView*>(popUp.data())) a->dismissWithClickedButtonIndex(-1, false);
    if (auto* b = qobject_cast<Backdrop*>(popUp.data())) delete b;
  }

  PopUp kind;
  Window* window;
  Recorder* rec;
  Button* button = nullptr;
  QPointer<QWidget> popUp;
  int opened = 0;
};

}  // namespace

// One press, one pop-up: a button that opens an alert, an action sheet or a pop-up on a kit
// backdrop, clicked twice or three times as a hurried user does, opens one pop-up, which stays.
// The later clicks of the burst reach nothing: not the backdrop, which would close it, nor the
// pop-up's buttons, wherever they land. The next click after a pause is the user's next one and
// acts on the pop-up.
TEST_F(AlertTest, TheRestOfTheBurstThatOpenedAPopUpReachesNothing) {
  struct Case {
    PopUp kind;
    bool onButton;  // the clicks land where the pop-up's first button comes, else beside it
    int clicks;
    std::vector<std::string> afterAPause;
  };
  const std::vector<std::string> alertSure{"clicked1", "will1", "did1"}, sheetFirst{"sheet0", "sheetDid0"};
  for (const Case& c : {Case{PopUp::Alert, true, 2, alertSure}, Case{PopUp::Alert, true, 3, alertSure},
                        Case{PopUp::Alert, false, 2, {"will0", "did0"}}, Case{PopUp::Alert, false, 3, {"will0", "did0"}},
                        Case{PopUp::Sheet, true, 2, sheetFirst}, Case{PopUp::Sheet, true, 3, sheetFirst},
                        Case{PopUp::Sheet, false, 2, {"sheetDid-1"}}, Case{PopUp::Sheet, false, 3, {"sheetDid-1"}},
                        Case{PopUp::Backdrop, false, 2, {"backdropTapped"}},
                        Case{PopUp::Backdrop, false, 3, {"backdropTapped"}}}) {
    SCOPED_TRACE(std::string(c.kind == PopUp::Sheet ? "action sheet" : c.kind == PopUp::Alert ? "alert" : "backdrop") +
                 (c.onButton ? ", on its button, " : ", beside it, ") + std::to_string(c.clicks) + " clicks");
    rec.calls.clear();
    PopUpOpener opener(window.get(), &rec, c.kind);
    settle();
    QPoint at(6, 120);
    if (c.onButton) {
      // Where the pop-up's button comes: shown once and closed.
      opener.open();
      advance(400);
      ASSERT_NE(opener.firstButton(), nullptr);
      at = opener.firstButton()->mapTo(window.get(), opener.firstButton()->rect().center());
      opener.close();
      settle();
      ASSERT_EQ(opener.shown(), 0);
      opener.opened = 0;
      rec.calls.clear();
    }
    lintel::testing::windowClicks(opener.button, c.clicks, 100, [this] {
      advance(100);
      settle();
    }, opener.button->mapFrom(window.get(), at));
    advance(400);
    settle();
    EXPECT_EQ(opener.opened, 1);
    EXPECT_EQ(opener.shown(), 1) << "the pop-up closed";
    EXPECT_EQ(rec.calls, std::vector<std::string>{}) << "a later click of the burst reached the pop-up";
    // After a pause, a click at the same point acts on the pop-up.
    lintel::testing::windowClick(window.get(), at);
    advance(400);
    settle();
    EXPECT_EQ(rec.calls, c.afterAPause);
    EXPECT_EQ(opener.shown(), 0);
    EXPECT_EQ(opener.opened, 1);
  }
}

// The clicks of a burst after the one that chose a pop-up's button reach nothing either: not
// the screen the pop-up uncovers as it goes (its button here would open the pop-up again). A
// click elsewhere soon after is no part of the burst (as Back right after a keypad's OK): the
// platform reads two clicks at two places as two clicks, and it acts.
TEST_F(AlertTest, TheRestOfTheBurstThatClosedAPopUpReachesNothingWhereAClickElsewhereActs) {
  for (const PopUp kind : {PopUp::Alert, PopUp::Sheet}) {
    for (const bool elsewhere : {false, true}) {
      SCOPED_TRACE(std::string(kind == PopUp::Sheet ? "action sheet" : "alert") +
                   (elsewhere ? ", then a click elsewhere" : ", three clicks at one spot"));
      rec.calls.clear();
      PopUpOpener opener(window.get(), &rec, kind);
      settle();
      opener.open();
      advance(400);
      ASSERT_NE(opener.firstButton(), nullptr);
      const QPoint at = opener.firstButton()->mapTo(window.get(), opener.firstButton()->rect().center());
      if (elsewhere) {
        const QPoint opens = opener.button->mapTo(window.get(), opener.button->rect().center());
        ASSERT_GT((opens - at).manhattanLength(), QGuiApplication::styleHints()->mouseDoubleClickDistance());
        lintel::testing::windowClick(window.get(), at);
        advance(300);
        settle();
        // The next press 300 ms after the last, by the events' own time stamps.
        QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, opens, 300);
        QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, opens, 1);
      } else {
        // Each press 150 ms after the one before: the third lands after the pop-up has gone.
        lintel::testing::windowClicks(window.get(), 3, 150, [this] {
          advance(150);
          settle();
        }, at);
      }
      advance(400);
      settle();
      const std::vector<std::string> chosen = kind == PopUp::Sheet ? std::vector<std::string>{"sheet0", "sheetDid0"}
                                                                   : std::vector<std::string>{"clicked1", "will1", "did1"};
      EXPECT_EQ(rec.calls, chosen);
      if (elsewhere) {
        EXPECT_EQ(opener.opened, 2) << "the click elsewhere reached nothing";
      } else {
        EXPECT_EQ(opener.opened, 1) << "a later click of the burst reached the screen below";
        EXPECT_EQ(opener.shown(), 0);
      }
      opener.close();
      settle();
    }
  }
}
