// The view that shows a call's video: a plain widget that receives the newest picture from the
// display (on the video thread, through its ios_window) and paints it on the GUI thread at
// the picture's own shape, as large as the view takes it, centred on black (a 4:3 picture in a
// tall view has black bands above and below). Where the display draws with our vector code it
// hands the decoded picture over (a reference, no copy) and the view scales it at its paint
// straight into the window's pixels, in the window's own format: the shown picture's pixels
// are written once. Otherwise (libswscale's drawing) the display draws at the view's size in
// the window's format (Qt's RGB32 on a little-endian processor) and the paint is a copy. The
// call set-up creates it with the live view's size, adds it to the live view and hands
// ioswindow() to the player as the display surface. Made with a frame, it follows its parent:
// every resize of the parent (a turn, a maximised window) resizes it, its margins to the
// parent's edges kept, and the next picture is drawn at the new size.
//
// The player (and with it the display) must be destroyed before the view: the hook set with
// setWillGo() runs first thing as the view goes, while its surface is still whole, so that its
// owner stops the player whoever deletes the view (its parent with the window, say).
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <QMargins>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "viewer/display/ios_window.h"
#include "viewer/display/picture_scaler.h"

class QPainter;

class IOSDisplayView : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int deviceRotation READ deviceRotation WRITE setDeviceRotation)
  Q_PROPERTY(int displayRotation READ displayRotation WRITE setDisplayRotation)

 public:
  // With no frame: a view of no size until its parent lays it out.
  explicit IOSDisplayView(QWidget* parent = nullptr);
  // The view at `frame` (in its parent's coordinates), following its parent's size.
  IOSDisplayView(const QRect& frame, QWidget* parent);
  ~IOSDisplayView() override;

  // The drawing surface of this view.
  ios_window* ioswindow() { return &ioswindow_; }
  // Runs once as the view goes, before anything of it is released (main thread).
  void setWillGo(std::function<void()> hook) { will_go_ = std::move(hook); }

  // Shows `image` (called by the display on the video thread): skipped while the
  // application is hidden or suspended, or while the GUI thread is painting.
  void drawView(const display_image_t* image);
  // Shows `picture` (handed over by the display on the video thread), skipped as drawView.
  void showPicture(std::shared_ptr<const display_picture_t> picture);
  // Nothing to do when playing starts.
  void videoPlaying() {}

  int deviceRotation() const { return device_rotation_; }
  void setDeviceRotation(int rotation) { device_rotation_ = rotation; }
  int displayRotation() const { return display_rotation_; }
  void setDisplayRotation(int rotation) { display_rotation_ = rotation; }
  QWidget* parentView() const { return parent_view_; }
  void setParentView(QWidget* view) { parent_view_ = view; }

  // The newest picture received, as large as the view shows it (in the window's pixel
  // format), and how many have been shown (for tests).
  QImage currentImage() const;
  int presentedFrames() const { return presented_.load(); }
  // Where the newest picture is painted in the view (empty before the first).
  QRect pictureRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void initIOSDisplay();
  void noteGeometry();
  void followParent();
  static void prepareCallback(void* view, int* width, int* height);
  static void presentCallback(void* view, const display_image_t* image);
  static uint8_t* storageCallback(void* view, int width, int height, int* stride);
  static int pictureCallback(void* view, const std::shared_ptr<const display_picture_t>& picture);
  // `picture` drawn at `size` into image_ unless it is there already (lock_ held, GUI thread).
  void drawHeldPicture(const std::shared_ptr<const display_picture_t>& picture, const QSize& size) const;
  // Counts a picture shown and asks for the paint of it (one paint asked at a time).
  void presented();
  // Draws the held picture straight into the window's pixels that this paint goes to, the part
  // `part` (in the view) of it shown at `shown`: false (nothing drawn) where the paint does not
  // go to a window's pixels that the drawing writes as they are (GUI thread, in a paint).
  bool paintStraight(const display_picture_t& picture, const QRect& shown, const QRect& part);

  ios_window ioswindow_{};
  mutable std::recursive_mutex lock_;
  // The newest picture: handed over (picture_, with image_ its drawing at some size once one was
  // needed), or drawn by the display (image_ alone).
  std::shared_ptr<const display_picture_t> picture_;
  mutable QImage image_;
  mutable std::shared_ptr<const display_picture_t> imageOf_;  // the picture image_ was drawn from
  mutable picture_scaler_t scaler_;  // the GUI thread's, for the pictures handed over
  QImage back_;  // the video thread's: the storage the next picture is drawn into
  QSize shape_;  // the newest picture's own shape
  QRect painted_;  // where the last paint put the picture (GUI thread)
  QRect notedRect_;  // what the view last noted as drawn (GUI thread)
  QSize notedShape_;
  int device_rotation_ = 0;
  int display_rotation_ = 0;
  QPointer<QWidget> parent_view_;
  QPointer<QWidget> followed_;  // the parent it follows
  QMargins margins_;            // its margins to the followed parent's edges
  std::function<void()> will_go_;
  std::atomic<int> width_{0};
  std::atomic<int> height_{0};
  std::atomic<int> portrait_{1};
  std::atomic<bool> active_{true};
  std::atomic<int> presented_{0};
  std::atomic<bool> paintAsked_{false};  // a paint of the newest picture is on its way
};
