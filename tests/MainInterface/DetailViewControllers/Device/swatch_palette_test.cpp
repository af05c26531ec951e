// The swatch palette: geometry, a choice, closing without one, rotation.
#include <QPointer>

#include "MainInterface/DetailViewControllers/Device/ImagePickerView.h"
#include "device_fixture.h"

using lintel::testing::screenshot;
using lintel::testing::tap;
using namespace lintel::platform;

namespace {

// Records each name it is handed; clearing answers makes it a delegate that is set but declines
// choices.
struct Chooser : SelectPhotoDelegate {
  bool answers = true;
  std::vector<QString> chosen;
  bool implementsSelectedPhoto() const override { return answers; }
  void selectedPhoto(const QString& name) override { chosen.push_back(name); }
};

class PaletteTest : public DeviceUiTest {
 protected:
  int palettesInWindow() { return int(window->findChildren<ImagePickerView*>().size()); }
  Chooser chooser;
};

}  // namespace

TEST_F(PaletteTest, SixSwatchesInTwoRowsOnAPhone320Wide) {
  QPointer<ImagePickerView> palette = new ImagePickerView(screen);
  palette->setSelectPhotoDelegate(&chooser);
  // The layout height is fractional, while the widget has whole pixels, hence 140 below.
  EXPECT_NEAR(palette->layoutInPoints().height, 140.2, 0.05);
  EXPECT_EQ(palette->size(), QSize(288, 140));
  EXPECT_EQ(center(palette), QPointF(160, 284));
  EXPECT_EQ(palette->backView()->geometry(), QRect(0, 0, 320, 568));
  EXPECT_EQ(palette->swatch(1)->geometry(), QRect(10, 10, 83, 55));
  // Sixth swatch, second row and third column: 195 + 83 leaves a 10 margin in the width of 288,
  // and 75 is 10 + 55 + 10.
  EXPECT_EQ(palette->swatch(6)->geometry().topLeft(), QPoint(195, 75));
  settle();
  screenshot(window.get(), "swatch_palette");

  tap(palette->swatch(4));
  ASSERT_EQ(chooser.chosen.size(), 1u);
  EXPECT_EQ(chooser.chosen[0], "img_pigment04");
  advance(400);
  settle();
  // A QPointer turns null only on destruction, so a palette that was merely hidden would fail
  // here.
  EXPECT_TRUE(palette.isNull());
  EXPECT_EQ(palettesInWindow(), 0);
  EXPECT_TRUE(window->findChildren<QWidget*>("imagePickerBackView").isEmpty());
}

TEST_F(PaletteTest, ATapOrADragOnTheBackdropClosesWithoutAChoice) {
  // Both passes share one chooser, so the check after the loop covers the tap and the drag.
  for (bool drag : {false, true}) {
    QPointer<ImagePickerView> palette = new ImagePickerView(screen);
    palette->setSelectPhotoDelegate(&chooser);
    if (drag) {
      lintel::testing::swipe(palette->backView(), QPoint(20, 20), QPoint(120, 60));
    } else {
      tap(palette->backView(), QPoint(20, 20));
    }
    // Read before time advances, while the closing palette still exists.
    EXPECT_TRUE(palette->isClosing());
    advance(400);
    settle();
    EXPECT_TRUE(palette.isNull()) << drag;
  }
  EXPECT_TRUE(chooser.chosen.empty());
}

TEST_F(PaletteTest, WithoutADelegateThatTakesChoicesThePaletteStays) {
  chooser.answers = false;
  QPointer<ImagePickerView> palette = new ImagePickerView(screen);
  palette->setSelectPhotoDelegate(&chooser);
  tap(palette->swatch(2));
  // Longer than the 400 that closing gets in the other tests, so a close begun by the swatch tap
  // would show.
  advance(500);
  EXPECT_FALSE(palette.isNull());
  EXPECT_FALSE(palette->isClosing());
  palette->tap();
  advance(400);
  settle();
  EXPECT_TRUE(palette.isNull());
}

TEST_F(PaletteTest, FollowsTheScreenIntoLandscape) {
  QPointer<ImagePickerView> palette = new ImagePickerView(screen);
  window->resize(568, 320);
  settle();
  screen->setCurrentOrientation(window->interfaceOrientation());
  advance(400);
  EXPECT_EQ(palette->backView()->geometry(), QRect(0, 0, 568, 320));
  // QRect::center() rounds down to whole pixels, here (283, 159), so both sides are compared with
  // the same rounding.
  EXPECT_EQ(palette->geometry().center(), QRect(0, 0, 568, 320).center());
}
