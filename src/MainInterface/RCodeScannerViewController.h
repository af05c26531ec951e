// The QR scanner screen, presented over the login screen for each tap of its QR button.
//
// It shows "setRCodeInRect" in green, the frame picture "pick_bg" (300 x 300) with a scan line
// sweeping inside it, the camera's picture within the frame, and a "cancel" button. Camera
// frames come from the media module (platform/ui/media_module.h, Qt Multimedia, loaded when
// the scanner first asks for a camera) and are read with zbar (QRCodeReader.h); the first code
// found ends the scan: the camera stops, the delegate hears the text and the scanner leaves.
//
// Without a camera (none present, no media module, or it fails) the screen says so
// ("noCamera") and offers a button ("pictureBtn", "choosePicture") that reads a picture file
// instead, the same way; a picture without a code reports no text. The cancel button ends the
// scan without a result. The scanner keeps portrait and does not rotate. Its page is light: while
// it shows, the status bar's text is dark.
#pragma once

#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/queues.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/media_module.h"
#include "platform/ui/ui_types.h"
#include "platform/ui/view_controller.h"

// Hears the scanned text (nullopt when a read found none), on the main thread.
class IOS7AndLaterRCodeDelegate {
 public:
  virtual ~IOS7AndLaterRCodeDelegate() = default;
  virtual void iOS7GetRCodeResult(const std::optional<QString>& text) = 0;
};

class RCodeScannerViewController : public lintel::platform::ViewController {
  Q_OBJECT
 public:
  // Picks a picture file to read (empty: none picked). Without one the picture button opens the
  // desktop's picture chooser ("decodePictureChooser", app/PictureFileChooser.h).
  using PictureChooser = std::function<QString(QWidget* parent)>;
  static void setPictureChooser(PictureChooser chooser);
  // Whether the scanner tries a camera at all (tests turn it off); on by default.
  static void setCameraAllowed(bool allowed);

  static constexpr int kLineSteps = 140;

  explicit RCodeScannerViewController(QObject* parent = nullptr);
  ~RCodeScannerViewController() override;

  IOS7AndLaterRCodeDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(IOS7AndLaterRCodeDelegate* d) { delegate_.set(d); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  bool shouldAutorotate() const override { return false; }
  int supportedInterfaceOrientations() const override { return lintel::platform::OrientationMaskPortrait; }

  // Builds and starts the camera; false when there is none (the picture-file offer shows).
  bool setupCamera();
  bool hasCamera() const { return camera_ != nullptr; }
  // One step of the scan line.
  void animation1();
  // A picture from the camera (or a test): read it; the first code ends the scan.
  void processFrame(const QImage& image);
  // The cancel button.
  void dismissBarScannerViewController();
  // The picture button: choose a file and read it.
  void chooseDecodePicture();
  // Reads a picture file and ends the scan with its text (or none).
  void readPictureFile(const QString& path);

  lintel::platform::ImageView* line() const { return line_; }
  lintel::platform::ImageView* preview() const { return preview_; }
  int num() const { return num_; }
  bool upOrdown() const { return upOrdown_; }
  lintel::platform::Label* messageLabel() const { return messageLabel_; }
  lintel::platform::Button* pictureButton() const { return pictureBtn_; }
  lintel::platform::Button* cancelButton() const { return cancelBtn_; }
  // The scroller over the screen below the status strip and the column in it that holds every
  // control.
  QScrollArea* scroller() const { return scroller_; }
  QWidget* column() const { return column_; }

  // The column's own height: the picture button's foot and a margin under it.
  static constexpr int kColumnHeight = 540;
  static constexpr int kColumnWidth = 320;  // the 300-point frame and 10 points each side

 private:
  void finishWithText(const std::optional<QString>& text);
  void stopCapture();
  void stopTimer();
  void scheduleTick();
  void showNoCamera();
  void layoutFrame();

  lintel::platform::WeakDelegate<IOS7AndLaterRCodeDelegate> delegate_;
  QPointer<lintel::platform::ImageView> frame_, line_, preview_;
  QPointer<lintel::platform::Label> messageLabel_;
  QPointer<QScrollArea> scroller_;
  QPointer<QWidget> column_;
  QPointer<lintel::platform::Button> cancelBtn_, pictureBtn_;
  int num_ = 0;
  bool upOrdown_ = false;
  bool finished_ = false;
  lintel::platform::TaskId timer_ = 0;
  lintel::platform::MainQueue* timerQueue_ = nullptr;
  lintel::platform::TimePoint lastDecode_{};
  std::unique_ptr<lintel::platform::media::Camera> camera_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::optional<lintel::platform::StatusBarStyle> styleBefore_;
};
