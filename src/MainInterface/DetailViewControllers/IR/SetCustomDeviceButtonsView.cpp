/*
 * Builds and runs the pop-up editor for one button of a custom remote. showWithDeviceInfo() checks
 * its arguments, fills the fields from the remote's record and places the editor on a backdrop
 * that becomes its parent; while modelView_ is set, the editor counts as open. A picked picture
 * goes through image() and iconForPicture() into pickedIcon_ and waits there until sureBtnClick()
 * writes it and passes icon, name and code to CustomDeviceView. Confirm, cancel and a click beside
 * the editor end in hide(), which fades the backdrop out and deletes it with the editor inside.
 */
#include "MainInterface/DetailViewControllers/IR/SetCustomDeviceButtonsView.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/IR/CustomDeviceView.h"
#include "MainInterface/DetailViewControllers/IR/IRScreenKit.h"
#include "app/ZqDefaultViewController.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "platform/qt/pictures.h"
#include "platform/ui/backdrop.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

using namespace lintel::platform;
using ir_screens::text;

namespace {
constexpr char kDefaultPicture[] = "icon_device_transmission";

Button* editorButton(QWidget* parent, const char* name, const QString& title) {
  auto* b = new Button(parent);
  b->setObjectName(name);
  b->setTitle(title);
  b->setTitleColor(QColor(0x33, 0x33, 0x33));  // readable on the light button picture
  b->setBackgroundImage(imageNamed("bg_button_normal", QSize(130, 40)));
  b->setBackgroundImage(imageNamed("bg_button_pressed", QSize(130, 40)), StateHighlighted);
  b->setBorder(1, Qt::transparent);
  b->setCornerRadius(3);
  b->setFocusPolicy(Qt::NoFocus);  // a press ends an edit under way and acts on the same click
  return b;
}

QLineEdit* editorField(QWidget* parent, const char* name) {
  auto* f = new QLineEdit(parent);
  f->setObjectName(name);
  f->setFocusPolicy(Qt::ClickFocus);  // the keyboard comes when the user taps the field
  ir_screens::dressTextField(f);
  return f;
}
}  // namespace

SetCustomDeviceButtonsView::SetCustomDeviceButtonsView(const QRect& frame) {
  setObjectName("setCustomDeviceButtonsView");
  setGeometry(frame);
  setBackgroundColor(QColor::fromRgbF(0.7265625f, 0.78125f, 0.8984375f));
  setBorder(0.5, Qt::transparent);
  setCornerRadius(5);
  // The rows are computed from width() and height(), so the geometry has to be set before this
  // call.
  addSubViews();
}

// Stacks three rows of 40 and the hint, and shares the height left over as four gaps of c. With W
// = 300, H = 240 and a hint 36 high, c = (240 - 120 - 36 - 4) / 4 = 20: the icon is at y 20, the
// hint at 80, the code field at 120 and the buttons at 180, with 20 left below.
void SetCustomDeviceButtonsView::addSubViews() {
  const int W = width(), H = height();
  QFont f = font();
  f.setPixelSize(15);
  const QString hint = text("pleaseInputHexCh");
  // Measured with the label's own width and pixel size (W - 20 and 15); if either changes below,
  // it must change here too, or the hint no longer fits its label.
  const int a = QFontMetrics(f).boundingRect(QRect(0, 0, W - 20, 1 << 20), Qt::TextWordWrap, hint).height();
  // The hint stands kHintGap above the code's field, its words clear of the field's frame.
  const double c = (H - 120 - a - kHintGap) / 4.0;
  iconBtn_ = new Button(this);
  iconBtn_->setObjectName("iconBtn");
  iconBtn_->setGeometry(10, int(c), 40, 40);
  iconBtn_->setBackgroundImage(imageNamed(kDefaultPicture, QSize(40, 40)));
  iconBtn_->setBorder(1, Qt::white);
  iconBtn_->setCornerRadius(3);
  iconBtn_->setFocusPolicy(Qt::NoFocus);
  connect(iconBtn_, &Button::touchUpInside, this, [this] { changeIconClick(); });
  nameText_ = editorField(this, "nameText");
  nameText_->setGeometry(60, int(c), W - 70, 40);
  alertInputLabel_ = new Label(hint, this);
  alertInputLabel_->setObjectName("alertInputLabel");
  alertInputLabel_->setFontSize(15);
  alertInputLabel_->setNumberOfLines(0);
  alertInputLabel_->setTextColor(QColor(0x33, 0x33, 0x33));  // white would not read on the light blue
  alertInputLabel_->setGeometry(10, int(2 * c + 40), W - 20, a);
  dataText_ = editorField(this, "dataText");
  dataText_->setGeometry(10, int(2 * c + 40 + a + kHintGap), W - 20, 40);
  const int y = int(3 * c + 80 + a + kHintGap);
  cancelBtn_ = editorButton(this, "cancelBtn", text("cancel"));
  cancelBtn_->setGeometry(10, y, (W - 40) / 2, 40);
  connect(cancelBtn_, &Button::touchUpInside, this, [this] { cancelBtnClick(); });
  sureBtn_ = editorButton(this, "sureBtn", text("sure"));
  // Margins of 10 at the sides and 20 between: at W = 300 both buttons are 130 wide, at x 10 and x
  // 160.
  sureBtn_->setGeometry((W - 40) / 2 + 30, y, (W - 40) / 2, 40);
  connect(sureBtn_, &Button::touchUpInside, this, [this] { sureBtnClick(); });
}

// Device id and button number together keep the files of different buttons apart: device 7, button
// 2 gives "7_2_device.png". The id falls back to 0 when the device is gone, so sureBtnClick()
// tests the device before it asks for a path.
QString SetCustomDeviceButtonsView::get9BtnIconPathWithTag(std::uint64_t tag) const {
  auto d = deviceInfo_.lock();
  return QString::fromStdString(documentsDirectory()) + "/" +
         QStringLiteral("%1_%2_device.png").arg(d ? d->uId() : 0u).arg(tag);
}

// Opens the editor, which must have been made with new: on a missing device or window, or a button
// number outside 0 to kButtons - 1, it deletes itself through deleteLater() and the caller has to
// let go of the pointer.
void SetCustomDeviceButtonsView::showWithDeviceInfo(const std::shared_ptr<DeviceInfo>& device, std::int64_t andBtnTag) {
  Window* window = Application::sharedApplication().keyWindow();
  if (!device || !window || andBtnTag < 0 || andBtnTag >= CustomDeviceView::kButtons) {
    LINTEL_LOGW("ir", "no device, window or button for the button editor");
    deleteLater();
    return;
  }
  deviceInfo_ = device;
  theBtnTag_ = std::uint64_t(andBtnTag);
  // hide() drops this observer, so an editor that is fading out is no longer moved. The entry has
  // to hold an int, since any_cast throws on another type.
  rotation_ = ScopedObserver(kWillChangeStatusBarOrientationNotification, [this](const Notification& n) {
    auto it = n.userInfo.find(kStatusBarOrientationUserInfoKey);
    if (it != n.userInfo.end()) orientationChanged(std::any_cast<int>(it->second));
  });
  nameText_->setPlaceholderText(QString::fromStdString(device->deviceName().value_or("")));
  const Array records = CustomDeviceView::defaultCustomDeviceView()->the9BtnContentsArray();
  // A button with no record keeps the default picture and empty fields.
  if (theBtnTag_ < records.size()) resetContentWithDictionary(records[theBtnTag_]);

  // Over the whole window, following it; the editor lies below the status bar.
  auto* backdrop = new Backdrop(window);
  backdrop->setObjectName("customButtonEditorBackdrop");
  modelView_ = backdrop;
  // The backdrop owns the editor from here on. Changing a widget's parent also hides it, which is
  // why show() comes after.
  setParent(backdrop);
  backdrop->installEventFilter(this);
  connect(backdrop, &Backdrop::followed, this, [this] { centreBelowTheStatusBar(this); });
  QWidget::show();
  centreBelowTheStatusBar(this);
  hideKeyboard();  // no keyboard until the user asks for one
}

// Fills the fields from one saved record. The icon is stored as a file path; if that is empty,
// names no file or cannot be loaded, the button keeps the picture it has. pickedIcon_ is not set,
// so a loaded icon is not written again at confirm.
void SetCustomDeviceButtonsView::resetContentWithDictionary(const Value& record) {
  const QString icon = QString::fromStdString(record["k9icon"].string());
  QPixmap picture;
  if (!icon.isEmpty() && QFileInfo(icon).isFile()) picture.load(icon);
  if (!picture.isNull()) iconBtn_->setBackgroundImage(picture);
  nameText_->setText(QString::fromStdString(record["k9name"].string()));
  dataText_->setText(QString::fromStdString(record["k9data"].string()));
}

bool SetCustomDeviceButtonsView::isEditing() const {
  return (nameText_ && nameText_->hasFocus()) || (dataText_ && dataText_->hasFocus());
}

void SetCustomDeviceButtonsView::hideKeyboard() {
  if (nameText_) nameText_->clearFocus();
  if (dataText_) dataText_->clearFocus();
}

void SetCustomDeviceButtonsView::changeIconClick() {
  hideKeyboard();  // an edit under way ends: the press acts all the same
  // Cancel counts as button 0, so the camera is 1 and the library 2;
  // alertViewClickedButtonAtIndex() relies on this order.
  auto* choice = new AlertView(QString(), QString(), this, text("cancel"), {text("openCamera"), text("openPhoto")});
  choice->setObjectName("iconSourceAlert");
  choice->show();
}

void SetCustomDeviceButtonsView::alertViewClickedButtonAtIndex(AlertView*, int buttonIndex) {
  if (buttonIndex == 1) getPhotoFromCamera();
  else if (buttonIndex == 2) LocalPhoto();
}

namespace {
// The hub's device tab presents the pickers.
ZqDefaultViewController* pickerHost() {
  auto tabs = DetailTabBarViewController::defaultDetailTabBarViewController()->viewControllers();
  return tabs.size() > 2 ? dynamic_cast<ZqDefaultViewController*>(tabs[2]) : nullptr;
}
}  // namespace

void SetCustomDeviceButtonsView::getPhotoFromCamera() {
  PicturePicker& picker = PicturePicker::shared();
  if (!picker.isSourceTypeAvailable(PicturePicker::Source::Camera)) return;
  // The picker can answer after the editor has been deleted; the QPointer is null by then and the
  // picture is dropped.
  QPointer<SetCustomDeviceButtonsView> self(this);
  picker.present(
      PicturePicker::Source::Camera, pickerHost(),
      [self](const PickedMedia& m) {
        if (self) self->imagePickerControllerDidFinishPickingMedia(m);
      },
      [] {});
}

void SetCustomDeviceButtonsView::LocalPhoto() {
  PicturePicker& picker = PicturePicker::shared();
  if (!picker.isSourceTypeAvailable(PicturePicker::Source::PhotoLibrary)) {
    auto* alert = new AlertView(QString(), "Error accessing photo library!", nullptr, "Close");
    alert->setObjectName("photoLibraryAlert");
    alert->show();
    return;
  }
  QPointer<SetCustomDeviceButtonsView> self(this);
  picker.present(
      PicturePicker::Source::PhotoLibrary, pickerHost(),
      [self](const PickedMedia& m) {
        if (self) self->imagePickerControllerDidFinishPickingMedia(m);
      },
      [] {});
}

// Turns the number into the orientation that uprightImage() takes; 0 and numbers outside 1 to 3
// count as already upright.
QImage SetCustomDeviceButtonsView::image(const QImage& picture, std::int64_t rotation) {
  const ImageOrientation o = rotation == 1   ? ImageOrientation::Down
                             : rotation == 2 ? ImageOrientation::Left
                             : rotation == 3 ? ImageOrientation::Right
                                             : ImageOrientation::Up;
  return uprightImage(picture, o);
}

// Clipping to the circle leaves a transparent rim of 20 on each side. A null picture gives a fully
// transparent icon.
QImage SetCustomDeviceButtonsView::iconForPicture(const QImage& upright) {
  QImage icon(120, 120, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath circle;
  circle.addEllipse(QRectF(20, 20, 80, 80));
  p.setClipPath(circle);
  // The photo covers the circle at its own shape, centred: a photo of another shape than the
  // circle's square loses its sides (or its top and bottom), never its proportions.
  const QRectF circleBox(20, 20, 80, 80);
  if (!upright.isNull()) {
    // Scales the picture until its shorter side is 80. A 400 x 200 photo becomes 160 x 80 and is
    // drawn from x = 60 - 80 = -20, so the clip cuts 40 off each side.
    const QSizeF covering = QSizeF(upright.size()).scaled(circleBox.size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(circleBox.center().x() - covering.width() / 2, circleBox.center().y() - covering.height() / 2,
                       covering.width(), covering.height()),
                upright);
  }
  p.end();
  return icon;
}

void SetCustomDeviceButtonsView::imagePickerControllerDidFinishPickingMedia(const PickedMedia& media) {
  if (media.mediaType != "public.image" || media.originalImage.isNull()) return;
  const QImage icon = iconForPicture(image(media.originalImage, static_cast<std::int64_t>(media.orientation)));
  iconBtn_->setBackgroundImage(QPixmap::fromImage(icon));
  pickedIcon_ = icon;
}

// Changes nothing until both texts pass, so a refused input leaves the editor open with the typing
// intact. Once past the checks it closes whether or not the saving worked, and the toast tells
// which.
void SetCustomDeviceButtonsView::sureBtnClick() {
  hideKeyboard();  // an edit under way ends: the press acts all the same
  auto device = deviceInfo_.lock();
  if (!device || !modelView_) return;
  const QString name = nameText_->text(), code = dataText_->text();
  if (name.isEmpty() || code.isEmpty()) {
    ir_screens::toast(text("nameOrCmdNotNull"));
    return;
  }
  // Bytes are counted, not characters: with a limit of 112, 38 characters of three bytes make 114
  // and are refused, while 37 make 111 and pass.
  if (std::size_t(code.toUtf8().size()) > CustomDeviceView::kMaxCodeBytes) {
    ir_screens::toast(ir_screens::formatted("irCodeTooLong", {QString::number(CustomDeviceView::kMaxCodeBytes)}));
    return;
  }
  bool saved = true;
  if (pickedIcon_) saved = writeIconFile(get9BtnIconPathWithTag(theBtnTag_), encodeTileIcon(*pickedIcon_));
  CustomDeviceView* remote = CustomDeviceView::defaultCustomDeviceView();
  remote->reset9BtnImage(iconBtn_->backgroundImage(StateNormal), theBtnTag_);
  remote->reset9BtnTitle(name, theBtnTag_);
  remote->reset9BtnData(code, theBtnTag_);
  // writeDataToLocal() stands first so that it runs even when the icon file could not be written;
  // with the operands swapped, && would skip it.
  saved = remote->writeDataToLocal() && saved;
  ir_screens::toast(text(saved ? "operatingSuccess" : "operatingFailed"));
  hide();
}

void SetCustomDeviceButtonsView::cancelBtnClick() {
  hideKeyboard();  // an edit under way ends: the press acts all the same
  hide();
}

// modelView_ is cleared before the fade begins, so a second call returns at the null test and
// isShown() turns false at once, while the backdrop is still on screen.
void SetCustomDeviceButtonsView::hide() {
  rotation_.reset();
  hideKeyboard();
  QPointer<View> backdrop = modelView_;
  modelView_ = nullptr;
  if (!backdrop) return;
  backdrop->removeEventFilter(this);
  // Keeps the buttons from acting again during the 0.4 s fade.
  setEnabled(false);
  // Holds the backdrop weakly, because its window may delete it before the fade ends.
  animate(0.4, {animateAlpha(backdrop, 0)}, [backdrop] {
    if (!backdrop) return;
    backdrop->hide();
    backdrop->setParent(nullptr);
    backdrop->deleteLater();  // the editor goes with it
  });
}

void SetCustomDeviceButtonsView::orientationChanged(int) {
  if (!modelView_ || !modelView_->parentWidget()) return;
  // The window has its new size by the time the queue runs this.
  QPointer<SetCustomDeviceButtonsView> self(this);
  mainQueue().post([self] {
    // The editor may have been closed or deleted since the post, so the tests are made again.
    if (!self || !self->modelView_ || !self->modelView_->parentWidget()) return;
    self->modelView_->setGeometry(self->modelView_->parentWidget()->rect());
    centreBelowTheStatusBar(self);
  });
}

// Handles mouse releases on the backdrop. One that the editor's widgets ignore can travel up to
// it, so the position is compared with the editor's geometry, which is in the backdrop's
// coordinates. During an edit the first click beside the editor ends the edit and a second one
// closes it. Returning false lets the backdrop see the event too.
bool SetCustomDeviceButtonsView::eventFilter(QObject* watched, QEvent* e) {
  if (watched == modelView_ && e->type() == QEvent::MouseButtonRelease) {
    const QPoint pos = static_cast<QMouseEvent*>(e)->position().toPoint();
    if (isEditing()) hideKeyboard();
    else if (!geometry().contains(pos)) hide();
  }
  return false;
}

// A space or a "0x" prefix fails: "1aF" passes, "1a F" does not.
bool SetCustomDeviceButtonsView::checkCharacterics(const QString& text) {
  for (QChar c : text.toUpper())
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}
