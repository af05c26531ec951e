/*
 * Drives the help and instructions screens in a window and checks what they show. The fixture puts
 * a home screen into a navigation controller; a test pushes or presents a page from it, lets
 * layout and animations run with settle or advance, then reads widgets, document text or a grab of
 * the window. Texts come from the table of the current language, so the order of setLanguage, page
 * creation and lookups matters. The language and the shared application's status bar style outlive
 * a single page, so tests that switch the language set it again before they end.
 */
#define LINTEL_UI_TEST_MAIN
#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <memory>

#include "Common/HelpHtmlViewController.h"
#include "Common/HelpInfoViewController.h"
#include "Common/InstructionsViewController.h"
#include "Common/StringMetrics.h"
#include "app/ZqDefaultViewController.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/controls.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "support/ui_test.h"

using namespace lintel::platform;
using lintel::testing::tap;

namespace {

// A bare screen that gives the pages something to be pushed onto or presented from.
class Home : public ZqDefaultViewController {};

// The key is looked up when this is called, so expected texts must be fetched while the wanted
// language is still set.
QString text(const char* key) { return QString::fromStdString(localizedString(key)); }

// A 375 x 667 window with a screen in a navigation controller.
class HelpPagesTest : public lintel::testing::UiTest {
 protected:
  // The window gets its size before it is shown, so each test starts with a portrait layout that
  // has already settled.
  void SetUp() override {
    UiTest::SetUp();
    window = std::make_unique<Window>();
    window->resize(375, 667);
    home = new Home;
    nav = new NavigationController(home);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    settle();
  }
  // The window goes first, so that the screens in it are gone before the base fixture is taken
  // down.
  void TearDown() override {
    window.reset();
    UiTest::TearDown();
  }
  // Null means either that there is no bar item on that side or that its custom view is not a
  // Button, so callers assert the result before using it.
  Button* barButton(ViewController* vc, bool left) {
    BarButtonItem* item = left ? vc->navigationItem()->leftBarButtonItem() : vc->navigationItem()->rightBarButtonItem();
    return item ? qobject_cast<Button*>(item->customView()) : nullptr;
  }

  std::unique_ptr<Window> window;
  // These two are plain pointers that the fixture never deletes itself.
  Home* home = nullptr;
  NavigationController* nav = nullptr;
};

}  // namespace

TEST_F(HelpPagesTest, PushedHelpTextHasGobackAtTheLeftThatPops) {
  // Without a picture set here, the isNull check below would pass even if the page left the bar
  // alone.
  nav->navigationBar()->setBackgroundImage(imageNamed("dark_brown_btn"));
  auto* help = new HelpInfoViewController;
  // The flag chooses the button: false gives goback at the left, true gives sure at the right, as
  // the test of the presented page shows.
  help->setIsPresented(false);
  nav->pushViewController(help, true);
  advance(400);
  ASSERT_EQ(nav->topViewController(), help);
  EXPECT_TRUE(nav->navigationBar()->backgroundImage().isNull()) << "the page takes the bar's picture away";
  EXPECT_EQ(help->navigationItem()->title(), "使用帮助");
  EXPECT_EQ(help->navigationItem()->rightBarButtonItem(), nullptr);
  Button* back = barButton(help, true);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->objectName(), "gobackBtn");
  EXPECT_EQ(back->currentTitle(), text("goback"));
  EXPECT_EQ(back->size(), QSize(60, 30));
  // fontSizeWithSize goes no higher than 26 for a box 30 high, and 0.7 * 26 = 18.2, so 18 is the
  // largest whole pixel size.
  EXPECT_LE(back->font().pixelSize(), 18);  // 0.7 of the size that fits 30 points high
  lintel::testing::screenshot(window.get(), "help_text");
  tap(back);
  advance(400);
  // Home alone is left on the stack, so the tap popped the page.
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// On the main screens' blue bar the back button's title reads well, on both help pages.
TEST_F(HelpPagesTest, TheBackButtonReadsOnTheBlueBar) {
  const QColor barBlue(10, 80, 161);
  nav->navigationBar()->setBarTintColor(barBlue);
  std::vector<ViewController*> pages;
  auto* info = new HelpInfoViewController;
  info->setIsPresented(false);
  pages.push_back(info);
  pages.push_back(new HelpHtmlViewController);
  for (ViewController* page : pages) {
    nav->pushViewController(page, false);
    settle();
    Button* back = barButton(page, true);
    ASSERT_NE(back, nullptr);
    SCOPED_TRACE(page->metaObject()->className());
    // The bar as drawn, just beside the button.
    const QImage shot = window->grab().toImage();
    // The point lies 4 pixels right of the button at half its height, so neither title nor button
    // is sampled. It is mapped to window coordinates because the grab covers the whole window.
    const QPoint beside = back->mapTo(window.get(), QPoint(back->width() + 4, back->height() / 2));
    const QColor bar = shot.pixelColor(beside);
    // 4.5 to 1 is the WCAG minimum contrast for text of normal size. The measured bar colour is
    // used, not barBlue, because the bar may be drawn differently from its tint.
    EXPECT_GE(lintel::testing::contrastRatio(back->titleColor(StateNormal), bar), 4.5)
        << back->titleColor(StateNormal).name().toStdString() << " on " << bar.name().toStdString();
    EXPECT_GE(back->titleFont().pixelSize(), 10);
    // The class name keeps the second page's picture from overwriting the first one's.
    lintel::testing::screenshot(window.get(), QString("help_back_%1").arg(page->metaObject()->className()));
    // The page is popped so that the next one is again pushed directly onto home.
    nav->popViewControllerAnimated(false);
    settle();
  }
}

TEST_F(HelpPagesTest, PresentedHelpTextHasSureAtTheRightThatDismisses) {
  auto* help = new HelpInfoViewController;
  help->setIsPresented(true);
  // The page gets a navigation controller of its own, since a presented page would otherwise have
  // no bar to hold the sure button.
  home->presentViewController(new NavigationController(help), true);
  advance(600);
  ASSERT_NE(home->presentedViewController(), nullptr);
  lintel::testing::screenshot(window.get(), "help_text_presented");
  EXPECT_EQ(help->navigationItem()->leftBarButtonItem(), nullptr);
  Button* sure = barButton(help, false);
  ASSERT_NE(sure, nullptr);
  EXPECT_EQ(sure->objectName(), "sureBtn");
  EXPECT_EQ(sure->currentTitle(), text("sure"));
  tap(sure);
  advance(600);
  EXPECT_EQ(home->presentedViewController(), nullptr);
}

TEST_F(HelpPagesTest, HelpTextShowsTheTwelveTextsInTheirStyles) {
  auto* help = new HelpInfoViewController;
  nav->pushViewController(help, false);
  settle();
  QTextBrowser* view = help->textView();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isReadOnly());
  EXPECT_EQ(view->verticalScrollBar()->value(), 0) << "opens at the first title";
  // There must be something to scroll, or the value 0 above would prove nothing.
  EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
  auto* band = qobject_cast<View*>(help->statusBarView());
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->backgroundColor(), QColor(Qt::black));

  // Every run of the document, in order, with its size and colour.
  struct Run {
    QString text;
    int size;
    QColor color;
  };
  std::vector<Run> runs;
  // Qt stores a document as blocks, one per paragraph, and each block as fragments of uniform
  // format. Walking both levels gives the text in reading order.
  for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      QTextFragment f = it.fragment();
      QTextCharFormat format = f.charFormat();
      // Neighbouring fragments of the same size and colour are joined, so a text that spans
      // several paragraphs counts as one run. Two texts in the same style that follow each other
      // are joined as well, which is why a minimum number of runs is checked below and not twelve.
      if (!runs.empty() && runs.back().size == format.font().pixelSize() &&
          runs.back().color == format.foreground().color()) {
        runs.back().text += f.text();
      } else {
        runs.push_back({f.text(), format.font().pixelSize(), format.foreground().color()});
      }
    }
  }
  QString all;
  for (const Run& r : runs) all += r.text;
  QString expected;
  for (const auto& t : HelpInfoViewController::helpTexts()) expected += text(t.key);
  // The document turns line breaks into block boundaries, so they are removed on both sides. What
  // remains compares the characters and their order.
  EXPECT_EQ(all.remove(QChar::ParagraphSeparator).remove('\n'), expected.remove('\n'));

  ASSERT_GE(runs.size(), 4u);
  // A run has lost the line breaks between its blocks, so just its first four characters are
  // compared with the table's text.
  EXPECT_TRUE(text("title1_S").startsWith(runs[0].text.left(4)));
  EXPECT_EQ(runs[0].size, 20);
  EXPECT_EQ(runs[1].size, 14);
  EXPECT_EQ(runs[2].size, 18);
  EXPECT_EQ(runs[3].color, QColor(Qt::red));
  EXPECT_EQ(runs[3].size, 14);
  // A text that starts with its own key is taken as a missing table entry.
  EXPECT_FALSE(text("content5_S").startsWith("content5_S")) << "the help texts are in the table";
}

// Turning the device is imitated by swapping the window's width and height. The text view must
// fill the space under the 64 points at the top: 603 high upright and 311 on its side. Turning
// back shows that the first turn left nothing behind.
TEST_F(HelpPagesTest, HelpTextFollowsTheRotation) {
  auto* help = new HelpInfoViewController;
  nav->pushViewController(help, false);
  settle();
  EXPECT_TRUE(help->isGoingToPortrait());
  EXPECT_EQ(help->textView()->geometry(), QRect(0, 0, 375, 667 - 64));
  window->resize(667, 375);
  advance(1000);
  EXPECT_FALSE(help->isGoingToPortrait());
  EXPECT_EQ(help->textView()->geometry(), QRect(0, 0, 667, 375 - 64));
  window->resize(375, 667);
  advance(1000);
  EXPECT_EQ(help->textView()->geometry(), QRect(0, 0, 375, 667 - 64));
}

TEST_F(HelpPagesTest, HelpWebPageShowsOurHelpPage) {
  auto* page = new HelpHtmlViewController;
  nav->pushViewController(page, false);
  settle();
  EXPECT_EQ(page->title(), "使用帮助");
  QTextBrowser* web = page->webView();
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(web->objectName(), "webView");
  EXPECT_EQ(web->geometry(), QRect(0, 0, 375, 667 - 64));  // below the bar, down to the window's foot
  EXPECT_TRUE(web->toPlainText().contains("登录网关"));
  lintel::testing::screenshot(window.get(), "help_page");
  Button* back = barButton(page, true);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->currentTitle(), text("goback"));
  EXPECT_EQ(back->size(), QSize(50, 30));
  tap(back);
  advance(400);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// The page ends at the window's foot at any size: scrolled to its end, its last answer lies
// whole in the window, in both languages, at both phone sizes and turned.
TEST_F(HelpPagesTest, TheHelpWebPagesLastAnswerScrollsIntoTheWindow) {
  for (const char* language : {"zh-Hans", "en"}) {
    for (QSize size : {QSize(375, 667), QSize(320, 568), QSize(667, 375)}) {
      SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()) + " x " + std::to_string(size.height()));
      // The language is set before the page is created, so the page is built from the right table.
      setLanguage(language);
      auto* page = new HelpHtmlViewController;
      nav->pushViewController(page, false);
      settle();
      // The size changes after the page is on screen, so this tests how a visible page adapts and
      // not just its first layout.
      window->resize(size);
      advance(1000);  // a turn's animations
      QTextBrowser* web = page->webView();
      ASSERT_NE(web, nullptr);
      EXPECT_EQ(web->mapTo(window.get(), QPoint(0, web->height())).y(), window->height());
      QScrollBar* bar = web->verticalScrollBar();
      // The scroll range depends on the width, so its end is read after the resize has settled.
      bar->setValue(bar->maximum());
      // Blank blocks at the end are skipped; measuring one of them would say nothing about where
      // the last real answer lies.
      QTextBlock last = web->document()->lastBlock();
      while (last.isValid() && last.text().trimmed().isEmpty()) last = last.previous();
      ASSERT_TRUE(last.isValid());
      const QRectF box = web->document()->documentLayout()->blockBoundingRect(last);
      // The block's box is in document coordinates. Taking off the scroll value gives the position
      // in the viewport, which is then mapped to the window. For example, a bottom of 1500
      // scrolled by 900 is 600 in the viewport, or 664 in a window where the viewport starts at
      // 64.
      const int bottom = web->viewport()->mapTo(window.get(), QPoint(0, int(box.bottom()) - bar->value())).y();
      EXPECT_LE(bottom, window->height()) << last.text().toStdString();
      // The text must also end below the view's top edge, or an answer scrolled out above it would
      // pass.
      EXPECT_GT(bottom, web->mapTo(window.get(), QPoint(0, 0)).y());
      nav->popViewControllerAnimated(false);
      settle();
      // The portrait size is restored so that the next page is again created upright before it is
      // turned.
      window->resize(375, 667);
      settle();
    }
  }
  setLanguage("zh-Hans");
}

TEST_F(HelpPagesTest, TheHelpWebPageIsEnglishWithTheEnglishTable) {
  setLanguage("en");
  auto* page = new HelpHtmlViewController;
  nav->pushViewController(page, false);
  settle();
  EXPECT_EQ(page->title(), "Help");
  ASSERT_NE(page->webView(), nullptr);
  const QString shown = page->webView()->toPlainText();
  // The shown text is already copied, so the language can be set back before the checks.
  setLanguage("zh-Hans");
  EXPECT_TRUE(shown.contains("Logging in to the gateway"));
  // A Chinese word left in the English page would mean that the wrong page or a mixed one was
  // loaded.
  EXPECT_FALSE(shown.contains(QStringLiteral("登录")));
}

// The page sends the user to what the devices tab has: its "config" button and the menu's
// "permitJoin" entry (there is no add button there), in both languages.
TEST_F(HelpPagesTest, TheHelpWebPagePointsAtTheDevicesTabsOwnControls) {
  for (const char* language : {"zh-Hans", "en"}) {
    SCOPED_TRACE(language);
    setLanguage(language);
    auto* page = new HelpHtmlViewController;
    nav->pushViewController(page, false);
    settle();
    ASSERT_NE(page->webView(), nullptr);
    const QString shown = page->webView()->toPlainText();
    // Both labels are fetched before the language is set back, since afterwards text() would
    // answer in Chinese.
    const QString config = text("config"), permit = text("permitJoin");
    setLanguage("zh-Hans");
    EXPECT_TRUE(shown.contains(config)) << config.toStdString();
    EXPECT_TRUE(shown.contains(permit)) << permit.toStdString();
    // Neither language's wording for an add button may appear, and both are looked for in both
    // pages.
    EXPECT_FALSE(shown.contains(QStringLiteral("添加按钮")));
    EXPECT_FALSE(shown.contains("the add button"));
    nav->popViewControllerAnimated(false);
    settle();
  }
}

// Every tab the English page sends the user to is one the application has, by its title (there
// is no door lock tab: the lock opens from its tile on the devices tab).
TEST_F(HelpPagesTest, TheEnglishHelpPageNamesOnlyTabsTheApplicationHas) {
  setLanguage("en");
  auto* page = new HelpHtmlViewController;
  nav->pushViewController(page, false);
  settle();
  ASSERT_NE(page->webView(), nullptr);
  const QString shown = page->webView()->toPlainText();
  QStringList tabs;
  // The titles are collected while English is still current, to match the page's text.
  for (const char* key : {"area", "scnen", "device", "monitor", "about"}) tabs << text(key);
  setLanguage("zh-Hans");
  // Captures the one or two words before "tab". Two are allowed because a quoted title may itself
  // contain a blank, so the capture can also include an ordinary word such as "the".
  static const QRegularExpression named(QStringLiteral("(\\S+(?: \\S+)?) tab\\b"));
  int count = 0;
  for (auto it = named.globalMatch(shown); it.hasNext(); ++count) {
    const QString before = it.next().captured(1);
    // Searches backwards for the opening quote (0x22), starting before the closing one. A capture
    // of a single character is excluded because size - 2 would be -1, which Qt takes as the last
    // character, and a lone quote would find itself.
    const qsizetype open = before.size() > 1 ? before.lastIndexOf(QChar(0x22), before.size() - 2) : -1;
    ASSERT_TRUE(before.endsWith(QChar(0x22)) && open >= 0)
        << "a tab named without its title: " << before.toStdString();
    // For a capture of the "Devices" with its quotes, 13 characters long, the opening quote is at
    // 4, so 13 - 4 - 2 = 7 characters from position 5 give the bare title.
    const QString title = before.mid(open + 1, before.size() - open - 2);
    EXPECT_TRUE(tabs.contains(title)) << title.toStdString();
  }
  // Without a minimum the test would pass on a page in which the pattern matches nothing.
  EXPECT_GE(count, 3);
}

TEST_F(HelpPagesTest, InstructionsPageDarkensTheStatusBarAndATapAnywhereCloses) {
  ASSERT_TRUE(hasImageNamed("icon_instructions"));
  // The login screen under it has the white status-bar text of its dark bar.
  auto& app = Application::sharedApplication();
  // Starting from the light style makes both changes visible: to dark while the page is open and
  // back again once it has closed.
  app.setStatusBarStyle(StatusBarStyleLightContent);
  // A tap on the picture, on a step and on the gateway's label closes the page.
  for (const char* where : {"instructionsImageView", "instructionsStep3", "instructionsAccount"}) {
    SCOPED_TRACE(where);
    auto* page = new InstructionsViewController;
    home->presentViewController(page, true);
    advance(600);
    ASSERT_EQ(home->presentedViewController(), page);
    // Over the light page the status bar's text is dark.
    EXPECT_EQ(app.statusBarStyle(), StatusBarStyleDefault);
    const QImage shown = window->grab().toImage();
    QWidget* bar = window->findChild<QWidget*>("statusBar");
    ASSERT_NE(bar, nullptr);
    bool dark = false;
    // One pixel with a lightness under 60 out of 255 is enough, and both loops end as soon as it
    // is found. This reads the drawn bar, since the style value alone does not show that the text
    // was repainted.
    for (int x = 0; x < bar->width() && !dark; ++x)
      for (int y = 0; y < bar->height() && !dark; ++y)
        dark = QColor(shown.pixel(bar->mapTo(window.get(), QPoint(x, y)))).lightness() < 60;
    EXPECT_TRUE(dark) << "no dark text in the status bar";
    ASSERT_NE(page->imageView(), nullptr);
    EXPECT_FALSE(page->imageView()->image().isNull());
    // The target is found by name inside the page and tapped itself, so the tap has to take effect
    // wherever it lands, not just on the background.
    QWidget* target = page->view()->findChild<QWidget*>(where);
    ASSERT_NE(target, nullptr);
    tap(target);
    advance(600);
    EXPECT_EQ(home->presentedViewController(), nullptr);
    EXPECT_EQ(app.statusBarStyle(), StatusBarStyleLightContent);  // the login screen's again
  }
}

// The page reads in the user's language at every window size: its pictures have no words, its
// texts come from the table, each whole, at a readable size, inside the window and clear of the
// others and of the pictures; the devices' picture keeps its shape.
TEST_F(HelpPagesTest, InstructionsPageReadsInEachLanguageAtEverySize) {
  // The language is remembered here and set again at the end, because the rows switch it.
  const std::string before = currentLanguage();
  const struct {
    const char* language;
    QSize size;
    const char* picture;  // a screenshot's name, or none
  } cases[] = {{"en", {375, 667}, "instructions_en"},      {"en", {667, 375}, "instructions_en_wide"},
               {"en", {320, 568}, nullptr},                {"en", {568, 320}, nullptr},
               {"en", {1280, 1024}, nullptr},              {"zh-Hans", {375, 667}, "instructions"},
               {"zh-Hans", {667, 375}, nullptr},           {"zh-Hans", {320, 568}, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.size.width()) + " x " + std::to_string(c.size.height()));
    setLanguage(c.language);
    // Here the window is resized before the page exists, so each row checks a first layout at that
    // size and not a turn.
    window->resize(c.size);
    settle();
    auto* page = new InstructionsViewController;
    home->presentViewController(page, false);
    advance(600);
    ASSERT_EQ(home->presentedViewController(), page);
    const QRect inWindow = page->view()->rect();
    // One side is made a std::string because comparing two char pointers would compare addresses,
    // not text.
    EXPECT_EQ(text("instructionsTitle"), c.language == std::string("en") ? "Instructions" : "使用说明");
    std::vector<QRect> taken;
    const QRect picture(page->imageView()->mapTo(page->view(), QPoint()), page->imageView()->size());
    // A ratio of 600 to 230 is about 2.609; stretching the picture to fill a wide window would
    // leave the tolerance of 0.05.
    EXPECT_NEAR(double(picture.width()) / picture.height(), 600.0 / 230.0, 0.05);
    EXPECT_GE(picture.height(), 40);
    taken.push_back(picture);
    const auto texts = page->texts();
    ASSERT_EQ(texts.size(), 12);
    for (Label* t : texts) {
      const QRect r(t->mapTo(page->view(), QPoint()), t->size());
      const std::string what = t->objectName().toStdString() + " \"" + t->text().toStdString() + "\"";
      EXPECT_TRUE(inWindow.contains(r)) << what;
      // QFontInfo reports the font that is really used, which can differ from the size that was
      // asked for.
      EXPECT_GE(QFontInfo(t->font()).pixelSize(), 12) << what;
      // Whole: one line that fits, or wrapped lines that all fit in its height.
      const QFontMetrics fm(t->font());
      if (t->numberOfLines() == 1) {
        EXPECT_LE(fm.horizontalAdvance(t->text()), t->contentsRect().width()) << what;
      } else {
        EXPECT_LE(t->heightForWidth(t->width()), t->height()) << what;
      }
      // Any Han character in the English page points to a text that was not taken from the English
      // table.
      if (c.language == std::string("en")) {
        EXPECT_FALSE(t->text().contains(QRegularExpression(QStringLiteral("\\p{Han}")))) << what;
      }
      // Only labels placed directly on the page are compared. One inside another widget may
      // rightly lie over its parent's area. Each rectangle is added after its own comparison, so
      // it is not tested against itself.
      if (t->parentWidget() == page->view()) {
        for (const QRect& other : taken) EXPECT_FALSE(r.intersects(other)) << what;
        taken.push_back(r);
      }
    }
    if (c.picture) lintel::testing::screenshot(window.get(), c.picture);
    // The page is dismissed before the next row, since home can present just one at a time.
    page->dismissViewControllerAnimated(false);
    advance(600);
    ASSERT_EQ(home->presentedViewController(), nullptr);
  }
  setLanguage(before);
  window->resize(375, 667);
  settle();
}

TEST_F(HelpPagesTest, TextMeasures) {
  QFont font;
  font.setPixelSize(14);
  // An empty text measures 1 wide, not 0.
  EXPECT_EQ(NSStringZqLY::widthWithFont("", font, 20), 1.0);
  double one = NSStringZqLY::widthWithFont("客厅", font, 20);
  EXPECT_GT(one, 14.0);
  // 200 characters of about 14 pixels would need some 2800, so the result shows that the width is
  // capped.
  EXPECT_LE(NSStringZqLY::widthWithFont(QString(200, QChar(0x4E2D)), font, 400), 375.0);  // wraps at the screen
  double line = NSStringZqLY::heightWithFont("客厅", font, 300, NSStringZqLY::LineBreakMode::ByWordWrapping);
  // 60 characters of about 14 pixels need 840, which takes three lines at a width of 300, hence
  // more than twice the height of one line. With truncation the same text stays on one line.
  double wrapped = NSStringZqLY::heightWithFont(QString(60, QChar(0x4E2D)), font, 300,
                                                NSStringZqLY::LineBreakMode::ByCharWrapping);
  double kept = NSStringZqLY::heightWithFont(QString(60, QChar(0x4E2D)), font, 300,
                                             NSStringZqLY::LineBreakMode::ByTruncatingTail);
  EXPECT_GT(wrapped, 2 * line);
  EXPECT_EQ(kept, line);
  // A roomy box gives 26, the long text in a box 60 wide has to come out smaller, and a box 3 high
  // limits the size to 3.
  EXPECT_EQ(NSStringZqLY::fontSizeWithSize("ok", QSizeF(200, 30), font.family()), 26.0);
  EXPECT_LT(NSStringZqLY::fontSizeWithSize("一段很长很长的文字放不下", QSizeF(60, 30), font.family()), 26.0);
  EXPECT_EQ(NSStringZqLY::fontSizeWithSize("ok", QSizeF(200, 3), font.family()), 3.0);
}
