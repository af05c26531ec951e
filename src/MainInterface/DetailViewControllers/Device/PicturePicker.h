// Where the home tiles take their custom pictures from: the photo library (here a file
// chooser for pictures) or the camera (through Qt Multimedia, where the machine has one).
// The picked picture comes back with its orientation (read from the file's EXIF record) and
// its media type, "public.image" for pictures. The process's picker can be replaced (tests).
//
// Also here: the tile icon's encoding (PNG, else JPEG at full quality) and the upright
// redraw of an oriented picture.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class ZqDefaultViewController;

// The orientations of a picture as the phone platform numbers them.
enum class ImageOrientation : int { Up = 0, Down = 1, Left = 2, Right = 3 };

struct PickedMedia {
  QString mediaType;       // "public.image" for a picture
  QImage originalImage;    // as stored, not yet turned upright
  ImageOrientation orientation = ImageOrientation::Up;
};

class PicturePicker {
 public:
  enum class Source { PhotoLibrary, Camera };
  using Picked = std::function<void(const PickedMedia&)>;
  using Cancelled = std::function<void()>;

  virtual ~PicturePicker() = default;
  virtual bool isSourceTypeAvailable(Source source) const = 0;
  // Shows the picker over `host`; exactly one of the callbacks runs, on the main thread.
  virtual void present(Source source, ZqDefaultViewController* host, Picked picked, Cancelled cancelled) = 0;

  // The process's picker (a file chooser and the camera).
  static PicturePicker& shared();
  // Installs `picker` (null puts the process's own back).
  static void setShared(std::shared_ptr<PicturePicker> picker);

  // Reads a picture file with its EXIF orientation; a null image when it cannot be read.
  static PickedMedia mediaFromFile(const QString& path);
};

// The picture turned upright for its orientation (left and right swap width and height).
QImage uprightImage(const QImage& picture, ImageOrientation orientation);
// The 400 x 360 tile picture of a photo: the upright photo centred at its own size in a
// 380 x 340 frame at (10, 10), what exceeds the frame cut off.
QImage tilePictureFromPhoto(const QImage& upright);
// PNG, or JPEG at quality 100 when PNG encoding gives nothing.
QByteArray encodeTileIcon(const QImage& picture);
// Writes `data` whole to `path` (a temporary file renamed over it), creating the folder.
bool writeIconFile(const QString& path, const QByteArray& data);
