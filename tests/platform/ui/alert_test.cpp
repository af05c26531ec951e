// Alert views and action sheets: indexes, delegates, dismissal.
#include <QGraphicsEffect>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

#include "platform/strings.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/animation.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui_types.h"
#include "platform/ui/window.h"
#include "support/shown_as_drawn.h"
#include "support/ui_test.h"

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
