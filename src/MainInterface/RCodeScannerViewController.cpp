#include "MainInterface/RCodeScannerViewController.h"

#include <algorithm>

#include <QScrollArea>
#include <QScrollBar>

#include "MainInterface/QRCodeReader.h"
#include "app/PictureFileChooser.h"
#include "platform/log.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/scroll_list.h"
#include "platform/ui/window.h"

namespace ui = lintel::platform;

namespace {

constexpr char kScannerTag[] = "scanner";
// The scan line moves every 20 ms; camera frames are read at most every 150 ms.
constexpr ui::Millis kLineTick{20};
constexpr ui::Millis kDecodeInterval{150};

using ui::text;

RCodeScannerViewController::PictureChooser& chooser() {
  static RCodeScannerViewController::PictureChooser c;
  return c;
}
bool& cameraAllowed() {
  static bool allowed = true;
  return allowed;
}

}  // namespace

void RCodeScannerViewController::setPictureChooser(PictureChooser c) { chooser() = std::move(c); }
void RCodeScannerViewController::setCameraAllowed(bool allowed) { cameraAllowed() = allowed; }

RCodeScannerViewController::RCodeScannerViewController(QObject* parent) : ViewController(parent) {}

RCodeScannerViewController::~RCodeScannerViewController() {
  *alive_ = false;
  stopTimer();
  stopCapture();
}

void RCodeScannerViewController::viewDidLoad() {
  QWidget* root = view();
  root->setAutoFillBackground(true);
  QPalette palette = root->palette();
  palette.setColor(QPalette::Window, Qt::white);
  root->setPalette(palette);
  // The screen is an upright column: in a window lower than the column (a wide window) it
  // scrolls up and down, so that the frame and both buttons stay reachable. The scroller and
  // the column are clear: the screen's ground (white, then tinted) shows through them.
  scroller_ = new QScrollArea(root);
  scroller_->setObjectName("columnScroller");
  ui::setUpVerticalPage(scroller_);
  scroller_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  scroller_->viewport()->setAutoFillBackground(false);
  column_ = new QWidget;
  column_->setObjectName("column");
  column_->setAutoFillBackground(false);
  scroller_->setWidget(column_);
  root = column_;
  preview_ = new ui::ImageView(root);
  preview_->setObjectName("preview");
  preview_->setContentMode(ui::ImageView::ScaleAspectFill);

  messageLabel_ = new ui::Label(text("setRCodeInRect"), root);
  messageLabel_->setObjectName("messageLabel");
  messageLabel_->setTextColor(QColor(0, 120, 0));  // a green that reads on the white and the tinted ground
  messageLabel_->setAlignment(Qt::AlignCenter);
  messageLabel_->setNumberOfLines(0);

  frame_ = new ui::ImageView(root);
  frame_->setObjectName("frameImage");
  frame_->setImageNamed("pick_bg");
  frame_->setAttribute(Qt::WA_TransparentForMouseEvents);

  line_ = new ui::ImageView(frame_);
  line_->setObjectName("line");
  line_->setGeometry(40, 10, 220, 2);
  line_->setImageNamed("line");

  QPointer<RCodeScannerViewController> self(this);
  cancelBtn_ = new ui::Button(root);
  cancelBtn_->setObjectName("cancelBtn");
  cancelBtn_->setBackgroundImage(ui::imageNamed("bg_button_normal"));
  cancelBtn_->setTitle(text("cancel"));
  cancelBtn_->setTitleColor(QColor(0x33, 0x33, 0x33));  // over the light button picture
  cancelBtn_->setBorder(1, QColor(0xC8, 0xC8, 0xC8));
  cancelBtn_->setCornerRadius(5);
  connect(cancelBtn_, &QAbstractButton::clicked, this, [self] {
    if (self) self->dismissBarScannerViewController();
  });

  pictureBtn_ = new ui::Button(root);
  pictureBtn_->setObjectName("pictureBtn");
  pictureBtn_->setBackgroundImage(ui::imageNamed("bg_button_normal"));
  pictureBtn_->setTitle(text("choosePicture"));
  pictureBtn_->setTitleColor(QColor(0x33, 0x33, 0x33));
  pictureBtn_->setBorder(1, QColor(0xC8, 0xC8, 0xC8));
  pictureBtn_->setCornerRadius(5);
  pictureBtn_->hide();
  viewDidLayoutSubviews();
  connect(pictureBtn_, &QAbstractButton::clicked, this, [self] {
    if (self) self->chooseDecodePicture();
  });

  num_ = 0;
  upOrdown_ = false;
  scheduleTick();
}

// An upright column as wide as the view's shorter side (at least the frame's width and its
// margins where the window allows), centred, laid out again at every size
// of the window; where the room below the status strip is lower than the column it scrolls.
// The scroller starts below the strip, as a screen's content starts below its bars: its scroll
// bar and the page scrolled up never run under the clock.
void RCodeScannerViewController::viewDidLayoutSubviews() {
  if (!scroller_ || !column_ || !messageLabel_ || !preview_ || !frame_ || !cancelBtn_ || !pictureBtn_) return;
  const int top = std::min(ui::Window::kStatusBarHeight, view()->height());
  const int room = view()->height() - top;
  scroller_->setGeometry(0, top, view()->width(), room);
  // As wide as the shorter side, but never narrower than the scan frame and its margins where
  // the window is wider (a low wide window): the frame stays whole.
  int W = std::max(1, std::min(view()->width(), std::max(view()->height(), kColumnWidth)));
  if (kColumnHeight > room) {
    // It scrolls: the scroll bar takes its share of the width.
    W = std::max(1, std::min(W, view()->width() - scroller_->verticalScrollBar()->sizeHint().width()));
  }
  column_->resize(W, std::max(kColumnHeight, room));
  preview_->setGeometry(W / 2 - 140, 90, 280, 280);
  messageLabel_->setGeometry(15, 20, W - 30, 50);
  frame_->setGeometry((W - 300) / 2, 80, 300, 300);
  cancelBtn_->setGeometry((W - 120) / 2, 400, 120, 50);
  pictureBtn_->setGeometry((W - 200) / 2, 470, 200, 50);
}

void RCodeScannerViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // The page is light (white, then a pale green): the status bar's text goes dark over it, and
  // back to what the screen beneath chose on leaving.
  auto& app = ui::Application::sharedApplication();
  if (!styleBefore_) styleBefore_ = app.statusBarStyle();
  app.setStatusBarStyle(ui::StatusBarStyleDefault, animated);
  app.setNeedsStatusBarAppearanceUpdate();
  if (!camera_ && !finished_ && !setupCamera()) showNoCamera();
}

void RCodeScannerViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  if (!styleBefore_) return;
  auto& app = ui::Application::sharedApplication();
  app.setStatusBarStyle(*styleBefore_, animated);
  app.setNeedsStatusBarAppearanceUpdate();
  styleBefore_.reset();
}

void RCodeScannerViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  // A light green tint over the white page (a tenth of pure green): opaque, since the view is
  // its own background and the screen it covers still lies beneath it.
  QPalette palette = view()->palette();
  palette.setColor(QPalette::Window, QColor(230, 255, 230));
  view()->setPalette(palette);
}

void RCodeScannerViewController::scheduleTick() {
  timerQueue_ = &ui::mainQueue();
  std::weak_ptr<bool> alive = alive_;
  timer_ = timerQueue_->postAfter(kLineTick, [this, alive] {
    if (alive.expired()) return;
    timer_ = 0;
    animation1();
    if (!finished_) scheduleTick();
  });
}

void RCodeScannerViewController::stopTimer() {
  if (timer_ && timerQueue_) timerQueue_->cancel(timer_);
  timer_ = 0;
}

void RCodeScannerViewController::animation1() {
  if (!upOrdown_) {
    ++num_;
    if (num_ >= kLineSteps) upOrdown_ = true;
  } else {
    --num_;
    if (num_ <= 0) upOrdown_ = false;
  }
  if (line_) line_->move(40, 10 + 2 * num_);
}

bool RCodeScannerViewController::setupCamera() {
  if (!cameraAllowed()) return false;
  auto* media = ui::media::module();
  camera_ = media ? media->createCamera() : nullptr;
  if (!camera_) {
    LINTEL_LOGI(kScannerTag, "no camera");
    return false;
  }
  // The camera stops with the scanner (stopCapture, the destructor): its callbacks never
  // outlive it.
  camera_->start(
      [this](const QImage& frame) {
        if (!finished_) processFrame(frame);
      },
      [this](const QString& message) {
        LINTEL_LOGW(kScannerTag, "camera failed: %s", message.toUtf8().constData());
        stopCapture();
        showNoCamera();
      });
  return true;
}

void RCodeScannerViewController::stopCapture() {
  // The camera may be the caller (a frame or an error): it allows its end inside them.
  camera_.reset();
}

void RCodeScannerViewController::showNoCamera() {
  if (!messageLabel_) return;
  messageLabel_->setText(text("noCamera"));
  if (pictureBtn_) pictureBtn_->show();
}

void RCodeScannerViewController::processFrame(const QImage& image) {
  if (finished_ || image.isNull()) return;
  if (preview_) preview_->setImage(QPixmap::fromImage(image));
  const auto now = ui::mainQueue().now();
  if (lastDecode_ != ui::TimePoint{} && now - lastDecode_ < kDecodeInterval) return;
  lastDecode_ = now;
  if (auto found = QRCodeReader::decodeImage(image)) finishWithText(QString::fromStdString(*found));
}

void RCodeScannerViewController::chooseDecodePicture() {
  if (chooser()) {
    const QString path = chooser()(view());
    if (!path.isEmpty()) readPictureFile(path);
    return;
  }
  QPointer<RCodeScannerViewController> self(this);
  openPictureFileChooser(view(), text("choosePicture"), "decodePictureChooser",
                         "*.png *.jpg *.jpeg *.bmp *.gif *.pbm *.pgm *.ppm", [self](const QString& path) {
                           if (self) self->readPictureFile(path);
                         });
}

void RCodeScannerViewController::readPictureFile(const QString& path) {
  if (finished_) return;
  auto found = QRCodeReader::decodeFile(path);
  finishWithText(found ? std::optional<QString>(QString::fromStdString(*found)) : std::nullopt);
}

void RCodeScannerViewController::finishWithText(const std::optional<QString>& text) {
  if (finished_) return;
  finished_ = true;
  stopCapture();
  if (auto* d = delegate_.get()) d->iOS7GetRCodeResult(text);
  QPointer<RCodeScannerViewController> self(this);
  dismissViewControllerAnimated(true, [self] {
    if (!self) return;
    self->stopTimer();
    self->delegate_.set(nullptr);
  });
}

void RCodeScannerViewController::dismissBarScannerViewController() {
  if (finished_) return;
  finished_ = true;
  stopCapture();
  stopTimer();
  delegate_.set(nullptr);
  dismissViewControllerAnimated(true);
}
