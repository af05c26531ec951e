// The colour picker and the unit slider: touches, pixels, fractions and values.
#define LINTEL_UI_TEST_MAIN
#include <QSignalSpy>

#include "support/screen_checks.h"
#include "Common/Helpers/DeviceControlRules.h"
#include "MainInterface/DetailViewControllers/Device/LYImageColorPicker.h"
#include "MainInterface/DetailViewControllers/Device/LYUnitSlider.h"
#include "device_fixture.h"
#include "support/screen_checks.h"

using lintel::testing::screenshot;

namespace {

HSVTriple hsvOf(const LYImageColorPicker& picker) {
  return RGBTransHSV::colorToHsv(colorComponents(picker.selectedColor()));
}

class PickerTest : public DeviceUiTest {};

}  // namespace

TEST_F(PickerTest, TouchesReadThePictureUnderTheFingerThroughTheScales) {
  LYImageColorPicker picker(QRect(10, 10, 300, 150), 0, screen->view());
  picker.show();
  // The pigment chart (360 x 300): hue across, full saturation at the top fading to white
  // below. It keeps its shape in the flat control: 180 x 150, centred, and the touch area is
  // where it is drawn.
  ASSERT_FALSE(picker.theCurrentImage().isNull());
  ASSERT_EQ(picker.theCurrentImage().size(), QSize(360, 300));
  EXPECT_EQ(picker.touchAvaliableRect(), QRect(60, 0, 180, 150));
  EXPECT_EQ(picker.imageView()->geometry(), QRect(60, 0, 180, 150));
  EXPECT_DOUBLE_EQ(picker.scaleX(), 2.0);
  EXPECT_DOUBLE_EQ(picker.scaleY(), 2.0);
  QSignalSpy down(&picker, &LYImageColorPicker::touchDown), changed(&picker, &LYImageColorPicker::valueChanged),
      up(&picker, &LYImageColorPicker::touchUpInside);

  QTest::mousePress(&picker, Qt::LeftButton, Qt::NoModifier, QPoint(150, 2));
  EXPECT_TRUE(picker.isMoving());
  QTest::mouseMove(&picker, QPoint(120, 2));
  QTest::mouseRelease(&picker, Qt::LeftButton, Qt::NoModifier, QPoint(120, 2));
  EXPECT_EQ(down.count(), 1);
  EXPECT_EQ(changed.count(), 3);  // the press, the move and the release
  EXPECT_EQ(up.count(), 1);
  EXPECT_FALSE(picker.isMoving());
  EXPECT_TRUE(picker.justEndMoving());
  EXPECT_NEAR(picker.persentOfTouchPointInView(), 120 / 300.0, 1e-9);
  const HSVTriple hsv = hsvOf(picker);
  EXPECT_NEAR(hsv.hue, 1 / 3.0, 0.01);  // a third of the way across the picture: green
  EXPECT_GT(hsv.saturation, 0.97);
  EXPECT_EQ(picker.selectedPoint(), QPointF(120, 2));
  // The marker stays a whole circle at the picture's edge (its 16 points inside the control).
  EXPECT_EQ(lintel::platform::center(picker.colorSelectView()), QPointF(120, 8));

  // Lower down the colour pales; the value stays full.
  QTest::mouseClick(&picker, Qt::LeftButton, Qt::NoModifier, QPoint(120, 140));
  EXPECT_LT(hsvOf(picker).saturation, 0.1);
  // Beside the picture nothing is read.
  QTest::mouseClick(&picker, Qt::LeftButton, Qt::NoModifier, QPoint(30, 2));
  EXPECT_EQ(down.count(), 2);
  EXPECT_EQ(picker.selectedPoint(), QPointF(120, 140));
}

TEST_F(PickerTest, TheFractionIsHeldWithinTheEdgesAndOutsideTouchesChangeNothing) {
  LYImageColorPicker picker(QRect(0, 0, 300, 80), 1, screen->view());
  picker.show();
  QTest::mouseClick(&picker, Qt::LeftButton, Qt::NoModifier, QPoint(0, 40));
  EXPECT_EQ(picker.persentOfTouchPointInView(), 0);
  // The right edge itself still lies in the touch area.
  QSignalSpy changed(&picker, &LYImageColorPicker::valueChanged);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(300, 40), picker.mapToGlobal(QPointF(300, 40)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&picker, &press);
  EXPECT_EQ(picker.persentOfTouchPointInView(), 1);
  QMouseEvent move(QEvent::MouseMove, QPointF(340, 40), picker.mapToGlobal(QPointF(340, 40)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&picker, &move);
  EXPECT_EQ(changed.count(), 1);  // the move outside is ignored
  // Colour temperature from the touch: the far left is warm, the right edge cold.
  EXPECT_EQ(lintel::device::colourTemperatureForFraction(picker.persentOfTouchPointInView()), 6500);
}

TEST_F(PickerTest, WithoutAPictureTouchesStillBeginAndEndButReadNoColour) {
  LYImageColorPicker picker(QRect(0, 0, 200, 100), 0, screen->view());
  picker.show();
  const auto before = picker.selectedColor();
  ASSERT_TRUE(before.has_value());
  picker.resetBackImageWithImage("no_such_chart");
  EXPECT_TRUE(picker.theCurrentImage().isNull());
  QSignalSpy down(&picker, &LYImageColorPicker::touchDown), changed(&picker, &LYImageColorPicker::valueChanged),
      up(&picker, &LYImageColorPicker::touchUpInside);
  QTest::mouseClick(&picker, Qt::LeftButton, Qt::NoModifier, QPoint(150, 50));
  EXPECT_EQ(down.count(), 1);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(up.count(), 1);
  EXPECT_EQ(picker.selectedColor(), before);
  // A swatch chart takes its place: later touches read it.
  picker.resetBackImageWithImage("img_pigment04");
  EXPECT_FALSE(picker.theCurrentImage().isNull());
  // 240 x 160, at its own shape in the 200 x 100 control: 150 x 100 from x 25.
  EXPECT_EQ(picker.touchAvaliableRect(), QRect(25, 0, 150, 100));
  QTest::mouseClick(&picker, Qt::LeftButton, Qt::NoModifier, QPoint(26, 1));
  EXPECT_NEAR(hsvOf(picker).hue, 0, 0.01);  // the warm chart begins at red
}

TEST(PixelRead, RoundsHalvesAwayFromZeroStaysInsideAndKeepsPremultipliedBytes) {
  QImage img(3, 2, QImage::Format_ARGB32_Premultiplied);
  img.setPixel(0, 0, qRgba(10, 0, 0, 255));
  img.setPixel(1, 0, qRgba(20, 0, 0, 255));
  img.setPixel(2, 0, qRgba(30, 0, 0, 255));
  img.setPixel(0, 1, qRgba(40, 0, 0, 255));
  img.setPixel(1, 1, qRgba(50, 0, 0, 255));
  img.setPixel(2, 1, qRgba(128, 0, 64, 128));  // half transparent, stored premultiplied
  auto red = [&](double x, double y) {
    return int(std::lround(LYImageColorPicker::getPixelColorAtLocation({x, y}, img)->redF() * 255));
  };
  EXPECT_EQ(red(0.49, 0), 10);
  EXPECT_EQ(red(0.5, 0), 20);
  EXPECT_EQ(red(-7, -7), 10);
  EXPECT_EQ(red(99, 0.2), 30);
  EXPECT_EQ(red(1.2, 40), 50);
  const QColor half = *LYImageColorPicker::getPixelColorAtLocation({2, 1}, img);
  EXPECT_NEAR(half.redF(), 128 / 255.0, 1e-4);
  EXPECT_NEAR(half.blueF(), 64 / 255.0, 1e-4);
  EXPECT_NEAR(half.alphaF(), 128 / 255.0, 1e-4);
  EXPECT_FALSE(LYImageColorPicker::getPixelColorAtLocation({0, 0}, QImage()).has_value());
}

class SliderTest : public DeviceUiTest {};

TEST_F(SliderTest, ValuesAreHeldToTheUnitAndTheThumbFollows) {
  LYUnitSlider slider(QRect(10, 10, 300, 40), screen->view());
  EXPECT_TRUE(slider.horizontal());
  EXPECT_EQ(slider.thumbView()->size(), QSize(40, 40));
  QSignalSpy changed(&slider, &LYUnitSlider::valueChanged);
  // The thumb lies whole inside the bar at both ends.
  slider.setValue(1.7);
  EXPECT_EQ(slider.value(), 1);
  EXPECT_EQ(center(slider.thumbView()).x(), 300 - 20);
  slider.setValue(-0.2);
  EXPECT_EQ(slider.value(), 0);
  EXPECT_EQ(center(slider.thumbView()).x(), 20);
  slider.setValue(0.5);
  EXPECT_EQ(center(slider.thumbView()).x(), 150);
  EXPECT_EQ(changed.count(), 0);  // setting sends nothing

  LYUnitSlider upright(QRect(0, 0, 40, 300), screen->view());
  EXPECT_FALSE(upright.horizontal());
  upright.mapPointToValue(QPointF(20, 0));
  EXPECT_EQ(upright.value(), 0);  // value 0 at the top
  upright.mapPointToValue(QPointF(20, 225));
  EXPECT_DOUBLE_EQ(upright.value(), 0.75);
}

TEST_F(SliderTest, ADragSendsDownEveryPositionAndUp) {
  LYUnitSlider slider(QRect(10, 10, 300, 40), screen->view());
  slider.show();
  QSignalSpy down(&slider, &LYUnitSlider::touchDown), changed(&slider, &LYUnitSlider::valueChanged),
      up(&slider, &LYUnitSlider::touchUpInside);
  QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(30, 20));
  EXPECT_TRUE(slider.isDragging());
  QTest::mouseMove(&slider, QPoint(120, 20));
  QTest::mouseMove(&slider, QPoint(400, 20));
  EXPECT_EQ(slider.value(), 1);
  QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(150, 20));
  EXPECT_EQ(down.count(), 1);
  EXPECT_EQ(changed.count(), 4);
  EXPECT_EQ(up.count(), 1);
  EXPECT_DOUBLE_EQ(slider.value(), 0.5);
  EXPECT_FALSE(slider.isDragging());
  EXPECT_TRUE(slider.justEndDragging());
}

TEST_F(SliderTest, Screenshot) {
  QWidget* v = screen->view();
  auto* picker = new LYImageColorPicker(QRect(10, 10, 300, 150), 0, v);
  auto* warm = new LYImageColorPicker(QRect(10, 170, 300, 60), 1, v);
  auto* slider = new LYUnitSlider(QRect(10, 245, 300, 40), v);
  slider->setKeyColor(Qt::magenta);
  slider->setValue(0.7);
  QTest::mouseClick(picker, Qt::LeftButton, Qt::NoModifier, QPoint(200, 40));
  QTest::mouseClick(warm, Qt::LeftButton, Qt::NoModifier, QPoint(60, 30));
  for (QWidget* w : {static_cast<QWidget*>(picker), static_cast<QWidget*>(warm), static_cast<QWidget*>(slider)}) w->show();
  settle();
  for (QWidget* w : {static_cast<QWidget*>(picker), static_cast<QWidget*>(warm), static_cast<QWidget*>(slider)})
    EXPECT_TRUE(lintel::testing::shownInside(w, window.get()));
  // Each control draws: the wheel and the warm-to-cold band in many colours, the slider its key colour.
  EXPECT_TRUE(lintel::testing::notBlank(picker->grab().toImage(), 64));
  EXPECT_TRUE(lintel::testing::notBlank(warm->grab().toImage(), 16));
  const QImage bar = slider->grab().toImage();
  bool keyColour = false;
  for (int x = 0; x < bar.width() && !keyColour; ++x)
    for (int y = 0; y < bar.height() && !keyColour; ++y) {
      const QColor c = bar.pixelColor(x, y);
      keyColour = c.red() > 240 && c.green() < 16 && c.blue() > 240;
    }
  EXPECT_TRUE(keyColour);
  EXPECT_TRUE(lintel::testing::notBlank(QImage(screenshot(window.get(), "colour_controls"))));
}
