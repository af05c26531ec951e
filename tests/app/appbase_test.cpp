/*
 * Exercises the base view controller, the font fitting, the button classes and the picture
 * helpers. Tests on the AppBaseTest fixture use a portrait window whose root is a navigation
 * controller holding one Screen; resizing that window drives the rotation, which Screen records
 * for the test to read. The plain tests build buttons and pictures by themselves and ask them for
 * geometry, colours and pixels. Time in the fixture's tests is moved by advance(), so the end of
 * an animation is reached by a call and not by waiting.
 */
#define LINTEL_UI_TEST_MAIN
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <memory>

#include "app/ItemButton.h"
#include "app/NaviTitleButton.h"
#include "app/ViewExtensions.h"
#include "app/ZqDefaultViewController.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/text_style.h"
#include "platform/ui/window.h"
#include "support/ui_test.h"

using namespace lintel::platform;
using lintel::testing::screenshot;
using lintel::testing::UiTest;

namespace {

class Screen : public ZqDefaultViewController {
 public:
  std::vector<std::pair<int, int>> rotations;  // orientation, ms
  void resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o, double d) override {
    ZqDefaultViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, d);
    setCurrentOrientation(o);
    rotations.emplace_back(int(o), int(d * 1000));
  }
};

class AppBaseTest : public UiTest {
 protected:
  // The window gets its portrait size before the root controller is set. The rotation test expects
  // exactly one entry in `rotations`, so nothing done here may record one.
  void SetUp() override {
    UiTest::SetUp();
    window = std::make_unique<Window>();
    window->resize(320, 568);
    screen = new Screen;
    screen->setTitle("场景");
    nav = new NavigationController(screen);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
  }
  std::unique_ptr<Window> window;
  Screen* screen = nullptr;
  NavigationController* nav = nullptr;
};

}  // namespace

TEST_F(AppBaseTest, BandSitsAboveTheBarAndTurnsWithTheScreen) {
  QWidget* band = screen->statusBarView();
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->parentWidget(), nav->navigationBar());
  // The expected rectangle is in the bar's own coordinates: y of -20 with a height of 20 ends at
  // 0, just where the bar begins. fromBarRect turns it into the coordinates geometry() uses.
  EXPECT_EQ(band->geometry(), nav->navigationBar()->fromBarRect(QRect(0, -20, 320, 20)));
  EXPECT_EQ(nav->navigationBar()->titleColor(), QColor(Qt::white));
  EXPECT_EQ(nav->navigationBar()->titleFont().pixelSize(), 20);
  EXPECT_EQ(screen->supportedInterfaceOrientations(), 26);

  // Swapping the sides makes the window wider than high. The rotation is expected within the
  // resize itself, before any time passes; the band has its new width once the 300 ms are over.
  window->resize(568, 320);
  EXPECT_EQ(screen->rotations, (std::vector<std::pair<int, int>>{{3, 300}}));
  EXPECT_EQ(screen->currentOrientation(), 3);
  advance(300);
  EXPECT_EQ(band->width(), 568);
}

TEST_F(AppBaseTest, StatusBarColourPicksTheTextStyle) {
  auto& app = Application::sharedApplication();
  // The counter belongs to the shared application and may already have moved, so the test compares
  // the difference: three colours set, three updates.
  int updates = app.statusBarAppearanceUpdates();
  screen->setStatusBarColor(Qt::white);
  EXPECT_EQ(app.statusBarStyle(), StatusBarStyleDefault);
  screen->setStatusBarColor(Qt::black);
  EXPECT_EQ(app.statusBarStyle(), StatusBarStyleLightContent);
  screen->setStatusBarColor(QColor(0x33, 0x66, 0x99));
  EXPECT_EQ(app.statusBarStyle(), StatusBarStyleLightContent);
  EXPECT_EQ(app.statusBarAppearanceUpdates(), updates + 3);
  screenshot(window.get(), "base_screen");
}

TEST_F(AppBaseTest, BackgroundPictureStretchesFromItsMiddle) {
  QPixmap p(40, 10);
  p.fill(Qt::darkBlue);
  screen->setNavigationBarBackgroundImage(p);
  EXPECT_FALSE(nav->navigationBar()->backgroundImage().isNull());
  // Half of each side goes to the left and top, and the rest less one pixel to the right and
  // bottom: 40 gives 20 and 40 - 20 - 1 = 19, 10 gives 5 and 4. One pixel is left in the middle to
  // stretch.
  EXPECT_EQ(stretchCaps(p), QMargins(20, 5, 19, 4));
}

TEST(FontFit, StartingSizeByHeight) {
  // Each pair is height, then size. Heights of 8 and more lose 4 (30 gives 26), those from 4 to 8
  // stay at 4, 3 keeps its own value, and 0 still gives 1, so a font never starts at size zero.
  const std::pair<double, double> cases[] = {{30, 26}, {9, 5}, {8, 4}, {6, 4}, {5, 4}, {4, 4}, {3, 3}, {0, 1}};
  for (auto [h, s] : cases) EXPECT_DOUBLE_EQ(startingFontSizeForHeight(h), s) << "height " << h;
}

TEST(FontFit, ShrinksUntilTheTextFitsThenScales) {
  Button b;
  b.resize(60, 30);
  b.setTitle("返回上一级菜单");
  autoFitFontSizeToFitTheButtonWithscale(&b, 0.6);
  QFont f = b.font();
  // Computed here with the button's own font, since the size that fits depends on the fonts
  // installed. 26 is the starting size for a height of 30, and 60 is the button's width.
  double fitted = fittedFontSize(f, "返回上一级菜单", 26, 60);
  EXPECT_LT(fitted, 26);
  EXPECT_LE(QFontMetricsF([&] {
              QFont g = f;
              g.setPixelSize(int(fitted));
              return g;
            }()).horizontalAdvance("返回上一级菜单"),
            60);
  // Scaled, but never below the least readable size.
  EXPECT_EQ(f.pixelSize(), std::max(lintel::platform::kLeastFontSize, int(std::lround(fitted * 0.6))));
  // Two characters fit at a larger size, so the scaled result stays above the least size and the
  // rounding is tested without that floor: a fitted 25 would give 15.
  Button shortTitle;
  shortTitle.resize(50, 30);
  shortTitle.setTitle("返回");
  autoFitFontSizeToFitTheButtonWithscale(&shortTitle, 0.6);
  EXPECT_EQ(shortTitle.font().pixelSize(), int(std::lround(fittedFontSize(shortTitle.font(), "返回", 26, 50) * 0.6)));
  EXPECT_GT(shortTitle.font().pixelSize(), lintel::platform::kLeastFontSize);

  QLabel l("开");
  l.resize(100, 30);
  autoSetFontSizeToFitTheLabelWithScale(&l, 1.0);
  EXPECT_EQ(l.font().pixelSize(), 26);
}

TEST(Buttons, TitleButtonPlacesPartsFromItsInsets) {
  NaviTitleButton b;
  b.resize(120, 44);
  // The four numbers are read as x, y, width and height, not as margins from the edges.
  b.setImageEdgeInsets({90, 12, 16, 16});
  b.setTitleEdgeInsets({0, 0, 88, 44});
  EXPECT_EQ(b.imageRectForContentRect(b.rect()), QRectF(90, 12, 16, 16));
  EXPECT_EQ(b.titleRectForContentRect(b.rect()), QRectF(0, 0, 88, 44));
}

TEST(Buttons, ItemButtonSplitsPictureAndTitle) {
  ItemButton b;
  // The picture takes a square of the tile's width, 80 by 80. That leaves 20 below it, or 16 after
  // the bottom margin, so a taller line of text moves the title's top up into the picture.
  b.setWithFrame(QRect(0, 0, 80, 100));
  EXPECT_EQ(b.imageRectForContentRect(b.rect()), QRectF(0, 0, 80, 80));
  // (the title keeps a 4-point margin inside the tile at either side and above its bottom, a
  // line high at least: its lowest letters end 4 points in)
  const QRectF title = b.titleRectForContentRect(b.rect());
  EXPECT_EQ(title.left(), 4);
  EXPECT_EQ(title.width(), 72);
  EXPECT_EQ(title.bottom(), 96);
  EXPECT_LE(title.top(), 80);
  EXPECT_GE(title.height(), QFontMetricsF(b.titleFont()).height());
  b.resetTitle("电源");
  EXPECT_EQ(b.title(StateHighlighted), "电源");
  // Pressed, the title stays readable on the white of the custom remote (4.5:1 at least).
  EXPECT_GE(lintel::testing::contrastRatio(b.titleColor(StateHighlighted), Qt::white), 4.5);
  EXPECT_NE(b.titleColor(StateHighlighted), b.titleColor(StateNormal));
  // A renamed tile keeps its own title colour (green on the remotes' blue tiles).
  ItemButton tile;
  tile.Button::setTitle("电视", StateNormal);
  tile.setTitleColor(Qt::green, StateNormal);
  tile.resetTitle("客厅电视");
  EXPECT_EQ(tile.currentTitle(), "客厅电视");
  EXPECT_EQ(tile.titleColor(StateNormal), QColor(Qt::green));
  QPixmap red(10, 10);
  red.fill(Qt::red);
  b.resetBackImage(red);
  QImage grey = b.image(StateHighlighted).toImage();
  EXPECT_EQ(grey.size(), QSize(10, 10));
  EXPECT_TRUE(grey.allGray());
}

TEST(Buttons, ItemButtonsGreyPictureKeepsItsTransparency) {
  // A round key: red inside, transparent in its corners, half transparent at one point.
  QImage round(20, 20, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so the corners are transparent only because of this fill.
  round.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is changed and read again.
    QPainter p(&round);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::red);
    p.drawEllipse(QRect(0, 0, 20, 20));
  }
  round.setPixelColor(10, 10, QColor(0, 0, 255, 128));
  const QImage grey = ItemButton::getGrayImage(QPixmap::fromImage(round)).toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(grey.size(), QSize(20, 20));
  EXPECT_EQ(grey.pixelColor(0, 0).alpha(), 0);    // a corner
  EXPECT_EQ(grey.pixelColor(19, 19).alpha(), 0);  // the other
  EXPECT_EQ(grey.pixelColor(5, 10).alpha(), 255);
  EXPECT_EQ(grey.pixelColor(5, 10).red(), grey.pixelColor(5, 10).blue());  // grey
  EXPECT_NEAR(grey.pixelColor(10, 10).alpha(), 128, 1);
  EXPECT_EQ(grey.pixelColor(10, 10).red(), grey.pixelColor(10, 10).green());
}

TEST(Buttons, GrayImageOfLessThanAPointIsNone) {
  // One pixel at a ratio of 2.0 is 0.5 points, which leaves no whole point to draw into.
  QPixmap thin(1, 10);
  thin.setDevicePixelRatio(2.0);  // half a point wide
  EXPECT_TRUE(ItemButton::getGrayImage(thin).isNull());
  EXPECT_TRUE(ItemButton::getGrayImage(QPixmap()).isNull());
}

TEST(Pictures, ColourAndScaledPictures) {
  QPixmap c = imageWithColor(Qt::green);
  EXPECT_EQ(c.size(), QSize(100, 100));
  EXPECT_EQ(c.toImage().pixelColor(50, 50), QColor(Qt::green));
  EXPECT_EQ(scaleToSize(c, QSize(20, 30)).size(), QSize(20, 30));
  EXPECT_FALSE(imageWithName("HUD_YES").isNull());
}
