// Pictures keep their shape in any frame (the kit's image views, buttons and list cells, and
// pictures by name), are drawn from their best source when drawn larger than their pixels, and
// the screenshot's shape check (support/picture_shapes.h) fails one drawn at another shape.
#include <QPainter>

#include "platform/qt/picture_shape.h"
#include "platform/qt/pictures.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"
#include "support/picture_shapes.h"
#include "support/temp_dir.h"
#include "support/ui_test.h"

using namespace lintel::platform;
using lintel::testing::picturesKeepTheirShape;
using lintel::testing::UiTest;

namespace {

// A 640 x 480 picture, as a door viewer's visitor picture.
QPixmap visitor() {
  QPixmap p(640, 480);
  p.fill(QColor(0x40, 0x60, 0x80));
  return p;
}

// A view that draws its picture as a screen's own painter may, and notes it.
class Painted : public QWidget {
 public:
  Painted(QWidget* parent, QPixmap picture, QRectF rect, bool onPurpose)
      : QWidget(parent), picture_(std::move(picture)), rect_(rect), onPurpose_(onPurpose) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    clearDrawnPictures(this);
    QPainter p(this);
    p.drawPixmap(rect_, picture_, QRectF(picture_.rect()));
    noteDrawnPicture(this, {picture_.deviceIndependentSize(), rect_, onPurpose_});
  }

 private:
  QPixmap picture_;
  QRectF rect_;
  bool onPurpose_;
};

}  // namespace

class PictureShapeTest : public UiTest {};

TEST_F(PictureShapeTest, TheCheckFailsAPictureDrawnAtAnotherShapeAndPassesOneScaledToFit) {
  struct Case {
    const char* what;
    QSize picture;
    QRectF drawn;
    bool onPurpose;
    const char* expected;  // empty: passes
  };
  const Case cases[] = {
      {"640 x 480 squashed into 200 x 200", {640, 480}, {0, 0, 200, 200}, false, "is drawn 200 x 200 at 0,0: its shape changed by 33%"},
      {"640 x 480 scaled to fit 200 x 200", {640, 480}, {0, 25, 200, 150}, false, ""},
      {"a square drawn 75 x 14", {60, 60}, {10, 23, 75, 14}, false, "its shape changed by 436%"},
      {"2 % wider", {100, 100}, {0, 0, 102, 100}, false, ""},
      {"5 % wider", {100, 100}, {0, 0, 105, 100}, false, "its shape changed by 5%"},
      {"5 % taller", {100, 100}, {0, 0, 100, 105}, false, "its shape changed by 5%"},
      {"stretched on purpose", {640, 480}, {0, 0, 200, 200}, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget window;
    window.resize(240, 240);
    QPixmap picture(c.picture);
    picture.fill(Qt::darkCyan);
    auto* view = new Painted(&window, picture, c.drawn, c.onPurpose);
    view->setObjectName("visitorPicture");
    view->setGeometry(20, 20, 200, 200);
    window.show();
    const auto r = picturesKeepTheirShape(&window, "shapes");
    EXPECT_EQ(bool(r), std::string(c.expected).empty()) << r.message();
    if (*c.expected) {
      EXPECT_NE(std::string(r.message()).find("visitorPicture: a picture of"), std::string::npos) << r.message();
      EXPECT_NE(std::string(r.message()).find(c.expected), std::string::npos) << r.message();
      EXPECT_NE(std::string(r.message()).find("is not legible"), std::string::npos) << r.message();
    }
  }
}

TEST_F(PictureShapeTest, ImageViewsAndButtonsKeepTheShapeUnlessAFillIsAskedFor) {
  QWidget window;
  window.resize(320, 480);
  auto* fit = new ImageView(&window);  // the default
  fit->setGeometry(0, 0, 200, 200);
  fit->setImage(visitor());
  auto* cover = new ImageView(&window);
  cover->setContentMode(ImageView::ScaleAspectFill);
  cover->setGeometry(0, 200, 100, 100);
  cover->setImage(visitor());
  auto* tile = new Button(&window);  // a picture in a box of another shape
  tile->setGeometry(200, 0, 100, 100);
  tile->setImageScalesToFit(true);
  tile->setImage(visitor());
  auto* panel = new Button(&window);  // a background picture made to stretch fills its button
  panel->setGeometry(0, 320, 300, 40);
  panel->setBackgroundImage(imageNamed("bg_button_normal"));
  auto* icon = new Button(&window);  // any other keeps its shape
  icon->setGeometry(0, 380, 300, 40);
  icon->setBackgroundImage(imageNamed("gateway_IR_data_image"));
  window.show();
  (void)window.grab();

  auto only = [](QWidget* w) {
    const auto drawn = drawnPictures(w);
    EXPECT_EQ(drawn.size(), 1u);
    return drawn.empty() ? DrawnPicture{} : drawn.front();
  };
  EXPECT_EQ(only(fit).rect, QRectF(0, 25, 200, 150));
  EXPECT_EQ(only(cover).rect, QRectF(-100.0 / 6, 0, 400.0 / 3, 100));
  EXPECT_EQ(only(tile).rect.size(), QSizeF(100, 75));
  EXPECT_EQ(only(panel).rect, QRectF(0, 0, 300, 40));
  EXPECT_TRUE(only(panel).stretched);
  EXPECT_EQ(only(icon).rect, QRectF(130, 0, 40, 40));
  EXPECT_TRUE(picturesKeepTheirShape(&window, "kit"));

  // A fill the screen asks for stretches the picture, and says so.
  fit->setContentMode(ImageView::ScaleToFill);
  (void)window.grab();
  EXPECT_EQ(only(fit).rect, QRectF(0, 0, 200, 200));
  EXPECT_TRUE(only(fit).stretched);
  lintel::testing::screenshot(&window, "picture_shapes");
}

TEST_F(PictureShapeTest, APictureByNameAskedAtAnotherShapeKeepsItsOwn) {
  // gateway_IR_data_image is 60 x 60, bg_button_normal (a panel) 60 x 30 and made to stretch.
  EXPECT_EQ(imageNamed("gateway_IR_data_image", QSize(100, 30)).deviceIndependentSize(), QSizeF(30, 30));
  EXPECT_EQ(imageNamed("gateway_IR_data_image", QSize(40, 80)).deviceIndependentSize(), QSizeF(40, 40));
  EXPECT_EQ(imageNamed("bg_button_normal", QSize(100, 30)).deviceIndependentSize(), QSizeF(100, 30));
  // A bitmap likewise (360 x 300).
  EXPECT_EQ(imageNamed("lib_imageColorPk_pigment", QSize(300, 300)).size(), QSize(300, 250));
  const auto origin = pictureOrigin(imageNamed("gateway_IR_data_image", QSize(100, 30)));
  ASSERT_TRUE(origin);
  EXPECT_EQ(origin->ownSize, QSizeF(60, 60));
  EXPECT_FALSE(origin->stretches);
}

TEST_F(PictureShapeTest, APictureDrawnLargerThanItsPixelsIsDrawnAfreshNotBlurred) {
  // A picture made at 20 x 20 and shown at 160 x 160 (a key's picture made small, then shown in
  // a large key): drawn from the SVG at 160, pixel for pixel as the SVG rendered at that size.
  QWidget window;
  window.resize(200, 200);
  auto* view = new ImageView(&window);
  view->setGeometry(20, 20, 160, 160);
  view->setImage(imageNamed("gateway_IR_data_image", QSize(20, 20)));
  window.show();
  const QImage drawn = view->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage sharp(160, 160, QImage::Format_ARGB32_Premultiplied);
  sharp.fill(Qt::transparent);
  {
    QPainter p(&sharp);
    p.drawPixmap(0, 0, imageNamed("gateway_IR_data_image", QSize(160, 160)));
  }
  QImage blurred(160, 160, QImage::Format_ARGB32_Premultiplied);
  blurred.fill(Qt::transparent);
  {
    QPainter p(&blurred);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(QRectF(0, 0, 160, 160), imageNamed("gateway_IR_data_image", QSize(20, 20)), QRectF(0, 0, 20, 20));
  }
  // Compared where the picture draws (the view's own ground is the window's).
  int differsFromSharp = 0, differsFromBlurred = 0;
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 160; ++x) {
      if (qAlpha(sharp.pixel(x, y)) < 255) continue;
      if (drawn.pixel(x, y) != sharp.pixel(x, y)) ++differsFromSharp;
      if (drawn.pixel(x, y) != blurred.pixel(x, y)) ++differsFromBlurred;
    }
  EXPECT_EQ(differsFromSharp, 0);
  EXPECT_GT(differsFromBlurred, 100);
}

TEST_F(PictureShapeTest, AListCellShowsAPictureByNameSquareWhateverItsViewWasBefore) {
  QWidget window;
  window.resize(320, 200);
  auto* cell = new TableViewCell(TableViewCell::StyleValue1, "cell");
  cell->setParent(&window);
  cell->setGeometry(0, 0, 320, 60);
  // The image view had another frame before (a fresh view's default, or a reused row's).
  cell->imageView()->setGeometry(0, 0, 100, 30);
  cell->imageView()->setImageNamed("gateway_IR_data_image");
  cell->textLabel()->setText("Living room TV");
  window.show();
  cell->layoutSubviews();
  (void)window.grab();
  const QRect frame = cell->imageView()->geometry();
  EXPECT_EQ(frame.width(), frame.height());
  EXPECT_EQ(frame.height(), 52);
  EXPECT_TRUE(picturesKeepTheirShape(&window, "cell"));
}

// A thumbnail is compared with the picture it was made of, not only with its own pixels: one
// scaled out of the photo's shape before it is drawn fails, one scaled at its shape (fitted,
// or filled and cropped, the crop noted as a picture of its own) passes.
TEST_F(PictureShapeTest, AThumbnailIsComparedWithThePhotoItWasMadeOf) {
  lintel::testing::TempDir folder;
  const QString path = QString::fromStdString(folder.path()) + "/snapshot.jpg";
  QImage photo(640, 480, QImage::Format_RGB32);  // a 4:3 snapshot
  photo.fill(QColor(0x40, 0x60, 0x80));
  ASSERT_TRUE(photo.save(path, "JPG"));
  const QImage read = readPicture(path);
  ASSERT_EQ(read.size(), QSize(640, 480));
  EXPECT_EQ(pictureShape(read), QSizeF(640, 480));
  const QImage small = readPicture(path, QSize(100, 100));  // decoded small, at its shape
  EXPECT_EQ(small.size(), QSize(100, 75));
  EXPECT_EQ(pictureShape(QPixmap::fromImage(small)), QSizeF(640, 480));

  const QImage cover = read.scaled(100, 100, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  struct Case {
    const char* what;
    QImage thumbnail;
    const char* expected;  // empty: keeps its shape
  };
  const Case cases[] = {
      {"scaled into the square cell", read.scaled(100, 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
       "a picture of 640 x 480 is drawn 100 x 100"},
      {"decoded small at its shape", small, ""},
      {"scaled to fit the cell", read.scaled(100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation), ""},
      {"filled and cropped", withPictureShape(cover.copy((cover.width() - 100) / 2, 0, 100, 100), QSizeF(100, 100)), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget window;
    window.resize(120, 120);
    auto* cell = new ImageView(&window);
    cell->setObjectName("imgView");
    cell->setGeometry(10, 10, 100, 100);
    cell->setImage(QPixmap::fromImage(c.thumbnail));
    window.show();
    const auto r = picturesKeepTheirShape(&window, "gallery");
    EXPECT_EQ(bool(r), std::string(c.expected).empty()) << r.message();
    if (*c.expected) {
      EXPECT_NE(std::string(r.message()).find(c.expected), std::string::npos) << r.message();
    }
  }
}
