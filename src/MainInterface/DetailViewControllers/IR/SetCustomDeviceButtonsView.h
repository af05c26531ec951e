// The editor of one button of a custom device's remote (CustomDeviceView): its name, its code
// text (sent as typed, as UTF-8 text) and its icon, from the camera or the photo library. A new
// editor for each press in manager mode, 300 x 240 on a dimmed backdrop above the remote.
// Confirm hands name, code and icon to the remote and saves its store; the icon file (a
// 120 x 120 PNG, the picture in a circle of 80 at the middle) is written then too, so that a
// cancelled edit keeps the old icon. A code text over 112 UTF-8 bytes is refused at confirm
// ("irCodeTooLong"): the remote could never send it. Its buttons act on the first click, also
// while a field is being edited (the edit ends and the click goes on); a click on the backdrop
// beside it while a field is edited only ends the edit, so that a stray click loses no typing.
#pragma once

#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <memory>
#include <optional>

#include "MainInterface/DetailViewControllers/Device/PicturePicker.h"
#include "gateway/GatewayModels.h"
#include "platform/notification_center.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/controls.h"
#include "platform/value.h"

class SetCustomDeviceButtonsView : public lintel::platform::View, public lintel::platform::AlertViewDelegate {
  Q_OBJECT
 public:
  explicit SetCustomDeviceButtonsView(const QRect& frame);
  // The room between the hint and the code's field under it.
  static constexpr int kHintGap = 4;

  void showWithDeviceInfo(const std::shared_ptr<DeviceInfo>& device, std::int64_t andBtnTag);
  void resetContentWithDictionary(const lintel::platform::Value& record);

  void changeIconClick();
  void cancelBtnClick();
  void sureBtnClick();
  void getPhotoFromCamera();
  void LocalPhoto();
  void imagePickerControllerDidFinishPickingMedia(const PickedMedia& media);
  void hide();
  void alertViewClickedButtonAtIndex(lintel::platform::AlertView* alert, int buttonIndex) override;

  // The picture drawn upright for its orientation (0 up, 1 down, 2 left, 3 right).
  static QImage image(const QImage& picture, std::int64_t rotation);
  // The 120 x 120 icon: transparent, with the picture stretched into a circle of 80 at the middle.
  static QImage iconForPicture(const QImage& upright);
  // Whether the upper-cased text holds only 0-9 and A-F (empty too). Nothing calls it: codes
  // are saved as typed.
  static bool checkCharacterics(const QString& text);
  QString get9BtnIconPathWithTag(std::uint64_t tag) const;

  lintel::platform::Button* iconBtn() const { return iconBtn_; }
  QLineEdit* nameText() const { return nameText_; }
  lintel::platform::Label* alertInputLabel() const { return alertInputLabel_; }
  QLineEdit* dataText() const { return dataText_; }
  lintel::platform::Button* sureBtn() const { return sureBtn_; }
  lintel::platform::Button* cancelBtn() const { return cancelBtn_; }
  lintel::platform::View* modelView() const { return modelView_; }
  bool isShown() const { return !modelView_.isNull(); }
  // The icon picked in this edit and not yet confirmed.
  const std::optional<QImage>& pickedIcon() const { return pickedIcon_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void addSubViews();
  bool isEditing() const;
  void hideKeyboard();
  void orientationChanged(int orientation);

  QPointer<lintel::platform::Button> iconBtn_, sureBtn_, cancelBtn_;
  QPointer<QLineEdit> nameText_, dataText_;
  QPointer<lintel::platform::Label> alertInputLabel_;
  std::weak_ptr<DeviceInfo> deviceInfo_;
  std::uint64_t theBtnTag_ = 0;
  QPointer<lintel::platform::View> modelView_;
  std::optional<QImage> pickedIcon_;
  lintel::platform::ScopedObserver rotation_;
};
