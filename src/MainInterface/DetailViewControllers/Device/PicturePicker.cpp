/*
 * Gets a picture from a file chooser or the default camera, and turns it into a tile icon on disk.
 * A source hands back pixels as stored plus an orientation. uprightImage must turn them before
 * tilePictureFromPhoto draws them, since that one ignores orientation. encodeTileIcon and
 * writeIconFile then finish the path, an empty byte array carrying an encoding failure from one to
 * the other.
 */
#include "MainInterface/DetailViewControllers/Device/PicturePicker.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>

#include "app/PictureFileChooser.h"
#include "app/ZqDefaultViewController.h"
#include "platform/log.h"
#include "platform/qt/localized_text.h"
#include "platform/ui/application.h"
#include "platform/ui/media_module.h"
#include "platform/ui/window.h"

namespace {

constexpr char kImageMediaType[] = "public.image";

// The file chooser in place of the photo library, and the default camera (through the media
// module, loaded when the camera is first asked for; without it there is no camera).
class SystemPicturePicker : public PicturePicker {
 public:
  bool isSourceTypeAvailable(Source source) const override {
    if (source == Source::PhotoLibrary) return true;
    auto* media = lintel::platform::media::module();
    return media && media->hasDefaultCamera();
  }

  void present(Source source, ZqDefaultViewController*, Picked picked, Cancelled cancelled) override {
    if (source == Source::PhotoLibrary) {
      presentFileChooser(std::move(picked), std::move(cancelled));
    } else {
      takePhoto(std::move(picked), std::move(cancelled));
    }
  }

 private:
  static void presentFileChooser(Picked picked, Cancelled cancelled) {
    QWidget* parent = lintel::platform::Application::sharedApplication().keyWindow();
    // A chosen file that cannot be read still ends in picked, with a null image and the type
    // "public.data", so the receiver has to test the media before using it.
    openPictureFileChooser(
        parent, lintel::platform::text("chooseIconPicture"), "photoLibraryPicker", "*.png *.jpg *.jpeg *.bmp *.gif *.webp",
        [picked](const QString& path) { picked(PicturePicker::mediaFromFile(path)); }, cancelled);
  }

  // One picture from the default camera, once it is ready.
  // The camera lives until one of its callbacks has run (they hold it; it lets them go then).
  static void takePhoto(Picked picked, Cancelled cancelled) {
    auto* media = lintel::platform::media::module();
    std::shared_ptr<lintel::platform::media::Camera> camera = media ? media->createCamera() : nullptr;
    if (!camera) {
      LINTEL_LOGW("picture", "no camera");
      // A missing camera and a failed shot both end as a cancel, so the caller is not left
      // waiting. An empty cancelled is tolerated here; picked is called untested and must be set.
      if (cancelled) cancelled();
      return;
    }
    auto* raw = camera.get();
    raw->takePicture(
        [picked, camera](const QImage& image) { picked(PickedMedia{kImageMediaType, image, ImageOrientation::Up}); },
        [cancelled, camera](const QString& message) {
          LINTEL_LOGW("picture", "the camera gave no picture: %s", message.toUtf8().constData());
          if (cancelled) cancelled();
        });
  }
};

std::shared_ptr<PicturePicker>& installed() {
  static std::shared_ptr<PicturePicker> picker;
  return picker;
}

}  // namespace

PicturePicker& PicturePicker::shared() {
  static SystemPicturePicker system;
  // The slot owns an installed picker, so a reference from here must not be kept across a
  // setShared that replaces it.
  if (auto& p = installed()) return *p;
  return system;
}

void PicturePicker::setShared(std::shared_ptr<PicturePicker> picker) { installed() = std::move(picker); }

PickedMedia PicturePicker::mediaFromFile(const QString& path) {
  PickedMedia media;
  QImageReader reader(path);
  // The pixels stay as stored and the turn travels in orientation; with Qt turning them as well,
  // uprightImage would turn the picture twice.
  reader.setAutoTransform(false);
  const QImageIOHandler::Transformations t = reader.transformation();
  media.originalImage = reader.read();
  if (media.originalImage.isNull()) {
    LINTEL_LOGW("picture", "cannot read %s: %s", path.toUtf8().constData(), reader.errorString().toUtf8().constData());
    media.mediaType = "public.data";
    return media;
  }
  media.mediaType = kImageMediaType;
  // Mirrored transformations match none of these cases and keep the default Up.
  if (t == QImageIOHandler::TransformationRotate180) media.orientation = ImageOrientation::Down;
  else if (t == QImageIOHandler::TransformationRotate90) media.orientation = ImageOrientation::Right;
  else if (t == QImageIOHandler::TransformationRotate270) media.orientation = ImageOrientation::Left;
  return media;
}

QImage uprightImage(const QImage& picture, ImageOrientation orientation) {
  switch (orientation) {
    case ImageOrientation::Down: return picture.transformed(QTransform().rotate(180));
    case ImageOrientation::Left: return picture.transformed(QTransform().rotate(270));
    case ImageOrientation::Right: return picture.transformed(QTransform().rotate(90));
    case ImageOrientation::Up: break;
  }
  return picture;
}

QImage tilePictureFromPhoto(const QImage& upright) {
  QImage canvas(400, 360, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  QPainter p(&canvas);
  const QRect frame(10, 10, 380, 340);
  p.setClipRect(frame);
  // QRect::center() rounds down: for this frame it gives (199, 179), and the + 1 makes it (200,
  // 180), the canvas's middle. A 600 x 400 photo then starts at (-100, -20).
  const QPoint topLeft(frame.center().x() + 1 - upright.width() / 2, frame.center().y() + 1 - upright.height() / 2);
  p.drawImage(topLeft, upright);
  p.end();
  return canvas;
}

QByteArray encodeTileIcon(const QImage& picture) {
  QByteArray data;
  {
    // The block ends this buffer before data is tested and handed to a second one.
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) data.clear();
  }
  if (!data.isEmpty()) return data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  if (!picture.save(&buffer, "JPEG", 100)) data.clear();
  return data;
}

bool writeIconFile(const QString& path, const QByteArray& data) {
  if (data.isEmpty()) return false;
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(data) != data.size()) {
    // With both encoders failing the result is empty, which writeIconFile refuses.
    file.cancelWriting();
    return false;
  }
  return file.commit();
}
