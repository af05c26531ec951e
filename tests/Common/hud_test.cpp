/*
 * Checks the pop-up box that shows loading, success and failure over the window: where it sits,
 * how its words fit, how it fades and when it lets go of the window. The tests go through
 * showHUDWithText, whose second argument picks the kind of box or dismisses it, then move time on
 * with advance and read the views' geometry and alpha. One hud object serves them and outlives a
 * window, so a test that needs a fresh box midway resets or dismisses the old one first.
 */
#define LINTEL_UI_TEST_MAIN
#include <QFontMetrics>
#include <functional>

#include "Common/LYHudView.h"
#include "platform/strings.h"

#include "support/legibility.h"
#include "views_fixture.h"

using namespace lintel::platform;
using lintel::testing::screenshot;

class HudTest : public ViewsTest {
 protected:
  // A failed ASSERT leaves a test body early, and LoadingWordsKeepInsideTheBox may then still be
  // in English, so the language is put back here as well.
  void TearDown() override {
    ViewsTest::TearDown();
    setLanguage("zh-Hans");
  }
  LYHudView* hud = LYHudView::defaultHudView();
};

TEST_F(HudTest, LoadingPutsPanelAndShadeOverTheWindow) {
  hud->showHUDWithText("请稍候...", LYHudView::Loading, true, Qt::black);
  EXPECT_TRUE(hud->isShowing());
  ASSERT_NE(hud->shade(), nullptr);
  EXPECT_EQ(hud->shade()->parentWidget(), window.get());
  EXPECT_EQ(hud->shade()->geometry(), QRect(0, 0, 320, 568));
  EXPECT_EQ(hud->shade()->backgroundColor(), QColor(0, 0, 0, 178));
  // Centred in the 320 x 568 window: (320 - 100) / 2 = 110 and (568 - 100) / 2 = 234.
  EXPECT_EQ(hud->panel()->geometry(), QRect(110, 234, 100, 100));
  EXPECT_EQ(hud->label()->size(), QSize(92, 40));  // 4 points in from the box's sides
  // Measured inside the 100-point panel: the label's middle lies near 50 + 28.6 = 78.6 and the
  // spinner's near 50 - 16.7 = 33.3.
  EXPECT_NEAR(center(hud->label()).y(), 50 + 100 / 3.5, 0.5);
  EXPECT_NEAR(center(hud->spinner()).y(), 50 - 100 / 6.0, 0.5);
  EXPECT_EQ(hud->backdrop()->size(), QSize(100, 100));
  EXPECT_TRUE(hud->spinner()->isAnimating());
  advance(150);
  EXPECT_DOUBLE_EQ(alpha(hud->backdrop()), 1.0);
  EXPECT_DOUBLE_EQ(alpha(hud->label()), 1.0);
  screenshot(window.get(), "hud_loading");

  // A second loading keeps the first text and the spinner.
  hud->showHUDWithText("正在获取组成员", LYHudView::Loading, true, Qt::black);
  advance(150);
  EXPECT_EQ(hud->label()->text(), "请稍候...");
  EXPECT_TRUE(hud->spinner()->isAnimating());

  // isShowing() turns false at once, while the views are checked after the 150 ms fade. The shade
  // then still exists without a parent, but the panel is gone.
  hud->showHUDWithText("", LYHudView::Dismiss, true, Qt::transparent);
  EXPECT_FALSE(hud->isShowing());
  advance(150);
  EXPECT_EQ(hud->shade()->parentWidget(), nullptr);
  EXPECT_EQ(hud->panel(), nullptr);
  EXPECT_FALSE(hud->spinner()->isAnimating());
  EXPECT_EQ(countInWindow("hudShade"), 0);
}

// A short text keeps one line, shrinking to the panel, instead of breaking inside a word
// ("正在重新连" over "接..."); a long one still wraps.
TEST_F(HudTest, AShortTextKeepsOneLineAndALongOneWraps) {
  struct Case {
    QString text;
    int lines;
  };
  for (const Case& c : {Case{"正在重新连接...", 1}, Case{"Reconnecting...", 1},
                        Case{"Could not reach the gateway through the cloud relay; trying again", 0}}) {
    SCOPED_TRACE(c.text.toStdString());
    // A loading shown over a loading keeps the first text, so without the reset the later cases
    // would measure the first one's words.
    hud->resetForTests();
    hud->showHUDWithText(c.text, LYHudView::Loading, true, Qt::black);
    advance(150);
    EXPECT_EQ(hud->label()->numberOfLines(), c.lines);
    if (c.lines == 1) {
      EXPECT_EQ(hud->label()->drawnText(), c.text);
      EXPECT_LE(QFontMetrics(hud->label()->fittedFont()).horizontalAdvance(c.text), hud->label()->contentsRect().width());
      EXPECT_TRUE(lintel::testing::legible(window.get(), "hud"));
    }
  }
}

// The loading box's words at every window shape, in both languages: whole on one line, 4 points
// or more inside the box's sides (the box grows for them, inside the window), at a size that reads.
TEST_F(HudTest, LoadingWordsKeepInsideTheBox) {
  const QSize sizes[] = {{320, 568}, {375, 667}, {568, 280}, {568, 320}, {667, 375}, {375, 900}, {1280, 400}};
  for (const char* language : {"en", "zh-Hans"}) {
    setLanguage(language);
    for (const char* key : {"pleWait", "isGetSenceTime", "isGetLinkTask", "gettingGpMember", "gettingSenMember",
                            "reconnecting", "isOperate"}) {
      const QString text = QString::fromStdString(localizedString(key));
      for (const QSize& size : sizes) {
        SCOPED_TRACE(std::string(language) + " " + text.toStdString() + " " + std::to_string(size.width()) + " x " +
                     std::to_string(size.height()));
        // The old box goes before the window changes shape, so each of the 98 combinations (2
        // languages, 7 keys, 7 sizes) starts afresh.
        hud->resetForTests();
        window->resize(size);
        settle();
        hud->showHUDWithText(text, LYHudView::Loading, true, Qt::black);
        advance(150);
        Label* label = hud->label();
        View* box = hud->backdrop();
        ASSERT_EQ(label->drawnText(), text);
        const QFont font = label->drawnLineFont(0);
        EXPECT_GE(font.pixelSize(), 15);
        const double wide = QFontMetricsF(font).horizontalAdvance(text);
        // (The label and the box are siblings on the panel.)
        const QRectF line(label->mapTo(window.get(), QPoint()) - box->mapTo(window.get(), QPoint()), label->size());
        // The label may be wider than its ink, so the words are taken as centred in it. With a
        // 92-point label 4 points into a 100-point box, a text 80 wide runs from 10 to 90, inside
        // the limits of 4 and 96.
        const QRectF words(line.center().x() - wide / 2, line.top(), wide, line.height());
        EXPECT_GE(words.left(), 4) << "box " << box->width();
        EXPECT_LE(words.right(), box->width() - 4) << "box " << box->width();
        const QRect boxAt(box->mapTo(window.get(), QPoint()), box->size());
        EXPECT_TRUE(window->rect().contains(boxAt));
        EXPECT_TRUE(lintel::testing::legible(window.get(), "hud"));
        if (std::string(key) == "isGetSenceTime")
          screenshot(window.get(), QStringLiteral("hud_loading_%1_%2x%3").arg(language).arg(size.width()).arg(size.height()));
      }
    }
  }
  setLanguage("zh-Hans");
}

TEST_F(HudTest, DismissWithNothingShownLeavesNoShade) {
  hud->showHUDWithText("", LYHudView::Dismiss, true, Qt::transparent);
  advance(200);
  EXPECT_EQ(countInWindow("hudShade"), 0);
  EXPECT_FALSE(hud->isShowing());
}

// The cases fit a count of two for a Chinese character and one for a Latin letter, halved and
// rounded up: "abcdefghijk" gives 11 / 2, so 6, and "设备abc" gives (4 + 3) / 2, so 4. The font
// drops from 16 to 15 pixels when the length reaches 6.
TEST_F(HudTest, LabelFontTurnsTo15AtTheWidthRule) {
  struct Case {
    QString text;
    int length;
    int fontSize;
  };
  for (const Case& c : {Case{"一二三四五", 5, 16}, Case{"一二三四五六", 6, 15}, Case{"abcdefghijk", 6, 15},
                        Case{"abcdefghij", 5, 16}, Case{"设备abc", 4, 16}}) {
    SCOPED_TRACE(c.text.toStdString());
    hud->resetForTests();
    EXPECT_EQ(LYHudView::textLength(c.text), c.length);
    hud->showHUDWithText(c.text, LYHudView::Loading, true, Qt::black);
    EXPECT_EQ(hud->label()->font().pixelSize(), c.fontSize);
  }
}

// A success box runs for 1300 ms by itself: 150 to come in while the picture shrinks from 70 to
// 35, 1000 at rest and 150 to go. isShowing() stays true after that and the shade stays in the
// window, so a caller must still send Dismiss.
TEST_F(HudTest, SuccessComesStaysGoesAndHoldsTheShadeUntilDismiss) {
  hud->showHUDWithText("保存成功", LYHudView::PhotoYes, true, Qt::black);
  EXPECT_EQ(hud->pictureView()->size(), QSize(70, 70));  // go size first
  advance(150);
  EXPECT_EQ(hud->pictureView()->size(), QSize(35, 35));
  EXPECT_DOUBLE_EQ(alpha(hud->pictureView()), 1.0);
  EXPECT_FALSE(hud->pictureView()->image().isNull());
  advance(500);
  screenshot(window.get(), "hud_success");
  advance(500 + 150);
  EXPECT_DOUBLE_EQ(alpha(hud->backdrop()), 0.0);
  EXPECT_DOUBLE_EQ(alpha(hud->pictureView()), 0.0);
  EXPECT_TRUE(hud->isShowing());
  EXPECT_EQ(hud->shade()->parentWidget(), window.get());
  hud->showHUDWithText("", LYHudView::Dismiss, true, Qt::transparent);
  advance(150);
  EXPECT_EQ(countInWindow("hudShade"), 0);

  hud->showHUDWithText("保存失败", LYHudView::PhotoNo, true, Qt::black);
  advance(400);
  screenshot(window.get(), "hud_failure");
}

TEST_F(HudTest, LoadingTurnsIntoSuccess) {
  hud->showHUDWithText("请稍候...", LYHudView::Loading, true, Qt::black);
  advance(150);
  // Unlike a second loading, a result replaces the text and stops the spinner at once.
  hud->showHUDWithText("完成", LYHudView::PhotoYes, true, Qt::black);
  EXPECT_FALSE(hud->spinner()->isAnimating());
  advance(150);
  EXPECT_EQ(hud->label()->text(), "完成");
  EXPECT_DOUBLE_EQ(alpha(hud->pictureView()), 1.0);
}

TEST_F(HudTest, AShowDuringADismissOutlivesIt) {
  hud->showHUDWithText("请稍候...", LYHudView::Loading, true, Qt::black);
  advance(150);
  hud->showHUDWithText("", LYHudView::Dismiss, true, Qt::transparent);
  // This is 50 ms into the 150 ms fade. The 1000 ms below run past the moment when that dismiss
  // would have taken the views away, so its end must not touch the new box.
  advance(50);
  hud->showHUDWithText("正在重连", LYHudView::Loading, true, Qt::black);
  advance(1000);
  EXPECT_TRUE(hud->isShowing());
  ASSERT_NE(hud->panel(), nullptr);
  EXPECT_EQ(hud->shade()->parentWidget(), window.get());
  EXPECT_EQ(hud->label()->text(), "正在重连");
  EXPECT_DOUBLE_EQ(alpha(hud->backdrop()), 1.0);
}

TEST_F(HudTest, ShadeFollowsARotation) {
  hud->showHUDWithText("请稍候...", LYHudView::Loading, true, Qt::black);
  advance(150);
  window->resize(568, 320);
  EXPECT_EQ(hud->currentInterfaceOrientation(), 3);
  advance(300);
  EXPECT_EQ(hud->shade()->geometry(), QRect(0, 0, 568, 320));
  EXPECT_EQ(center(hud->panel()), QPointF(284, 160));
}

// The window ends while the box fades (a dismiss, or a success box on its way out): its views go
// with the window, the fade's steps find nothing to touch, and the box shows again over the
// next window. A reset during a fade leaves nothing of it to run either.
TEST_F(HudTest, AWindowThatEndsDuringAFadeTakesNoneOfTheFadeWithIt) {
  const struct {
    const char* name;
    std::function<void(LYHudView*)> start;
    // The first case already waits 150 ms inside its start, so its 60 ms count from the dismiss.
    // 1220 falls in the way out of a success box, which runs from 1150 to 1300.
    int endsAfterMs;  // when the window ends, from the start
  } cases[] = {
      {"dismiss of a loading box",
       [this](LYHudView* h) {
         h->showHUDWithText("请稍候...", LYHudView::Loading, true, Qt::black);
         advance(150);
         h->showHUDWithText("", LYHudView::Dismiss, true, Qt::transparent);
       },
       60},
      {"success box coming", [](LYHudView* h) { h->showHUDWithText("完成", LYHudView::PhotoYes, true, Qt::black); }, 60},
      {"success box going", [](LYHudView* h) { h->showHUDWithText("完成", LYHudView::PhotoYes, true, Qt::black); }, 1220},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool reset : {false, true}) {
      c.start(hud);
      advance(c.endsAfterMs);
      // The shade is a child of the window, so Qt deletes it too; the getters below must then give
      // null, not a stale pointer.
      window.reset();  // the window ends under the fade, and the box's views with it
      if (reset) hud->resetForTests();
      advance(2000);  // past every step the fade had planned
      EXPECT_EQ(hud->panel(), nullptr);
      EXPECT_EQ(hud->shade(), nullptr);

      // The next window shows the box again.
      window = std::make_unique<Window>();
      window->resize(320, 568);
      // showHUDWithText is given no window, so the box has to find this new one by itself.
      window->makeKeyAndVisible();
      hud->showHUDWithText("请稍候...", LYHudView::Loading, true, Qt::black);
      advance(150);
      ASSERT_NE(hud->shade(), nullptr);
      EXPECT_EQ(hud->shade()->parentWidget(), window.get());
      EXPECT_DOUBLE_EQ(alpha(hud->label()), 1.0);
      EXPECT_TRUE(hud->spinner()->isAnimating());
      hud->showHUDWithText("", LYHudView::Dismiss, true, Qt::transparent);
      advance(200);
      EXPECT_EQ(countInWindow("hudShade"), 0);
    }
  }
}
