// The remote of a custom device (device id 0x0162): nine buttons that the household names, gives
// an icon and a code text. One pop-up for the process, shown over a dimmed backdrop on the key
// window for one device at a time.
// - Normal mode: a press sends the button's code text, as its UTF-8 bytes, with the infrared
//   send command (1 to 112 bytes; any other length shows "operaFail" and sends nothing).
// - Manager mode: a press opens the button editor (SetCustomDeviceButtonsView); a rename row
//   above the buttons renames the device on the gateway.
// The pop-up lies in the room below the status bar, a margin from the window's edges, at every
// size of the window: three keys to a row, five in manager mode on a wide window and where three
// rows would stand taller than the room; the rows lower to the room's height (down to 90 points),
// with a margin below the last row's titles inside the box. A press acts on the first click,
// also while the rename field is being edited.
// The buttons live in the documents folder, in "Custom<uid>.plist":
//   {"customk9btn": nine {"k9name", "k9icon", "k9data"}} (strings; entry i is button i),
// with the icons in "<uid>_<i>_device.png". A device without a store shows custom0 to custom8,
// the picture "icon_device_transmission" and the code "FFFF"; a store entry that is missing or
// not a dictionary of strings takes its default, extra entries are ignored. The file is written
// only by writeDataToLocal (the editor's confirm).
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <array>
#include <memory>

#include "app/ItemButton.h"
#include "gateway/GatewayModels.h"
#include "platform/notification_center.h"
#include "platform/ui/controls.h"
#include "platform/value.h"

class JNI_iOS_SDK;

class CustomDeviceView : public lintel::platform::View {
  Q_OBJECT
 public:
  static constexpr int kButtons = 9;
  static constexpr std::size_t kMaxCodeBytes = 112;
  static constexpr std::size_t kMaxNameBytes = 18;

  static CustomDeviceView* defaultCustomDeviceView();
  // The link the pop-up commands go through (the process's link when none is set; tests).
  void setLink(JNI_iOS_SDK* link) { link_ = link; }

  void showWithDeviceInfo(const std::shared_ptr<DeviceInfo>& device);
  void hide();

  // For the editor: the nine records as the store holds them now (defaults where it has none).
  lintel::platform::Array the9BtnContentsArray();
  void reset9BtnTitle(const QString& title, std::uint64_t tag);
  void reset9BtnImage(const QPixmap& image, std::uint64_t tag);
  void reset9BtnData(const QString& data, std::uint64_t tag);
  bool writeDataToLocal();

  // The icon file of button `tag` of the device on show.
  QString get9BtnIconPathWithTag(std::uint64_t tag) const;
  // The store file of the device on show.
  QString storePath() const;

  // Hexadecimal text to bytes, two characters a byte (an odd last one dropped); a character
  // other than 1-9, A-F or a-f counts 0. Nothing sends through these: codes go out as text.
  static QByteArray hexStringToData(const QString& text);
  static std::int16_t characterToNumber(QChar c);

  void theFuncBtnClick(ItemButton* button);
  void changeNameBtnClick();

  QLineEdit* textField() const { return textField_; }
  lintel::platform::Button* changeNameBtn() const { return changeNameBtn_; }
  ItemButton* button(int tag) const { return buttonsArray_.at(std::size_t(tag)); }
  // What button `tag` shows: an icon file's path, or the picture name "icon_device_transmission".
  QString buttonPictureSource(int tag) const { return pictureSources_.at(std::size_t(tag)); }
  QString buttonData(int tag) const { return theDataArray_.at(std::size_t(tag)); }
  std::shared_ptr<DeviceInfo> deviceInfo() const { return deviceInfo_.lock(); }
  std::int64_t theLoginMode() const { return theLoginMode_; }
  lintel::platform::View* modelView() const { return modelView_; }
  bool isShown() const { return !modelView_.isNull(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  CustomDeviceView();
  void addTextFieldAndChangeNameBtn();
  void addBtns();
  void getDataFromLocal();
  void setButtonPicture(int tag, const QString& iconPath);
  void resetViewFrame();
  void resetTextFieldAndChangeBtnFrame();
  // The rename field's words as large as lets what it shows fit its width (the kit's smallest
  // size at least; past that, the field scrolls them).
  void fitTheFieldsFont();
  void resetBtnsFrameWithTopHight(double top);
  void orientationChangedWithOrientation(int orientation);
  bool isEditing() const;
  JNI_iOS_SDK& link() const;

  QPointer<QLineEdit> textField_;
  QPointer<lintel::platform::Button> changeNameBtn_;
  std::array<ItemButton*, kButtons> buttonsArray_{};
  std::weak_ptr<DeviceInfo> deviceInfo_;
  std::int64_t theLoginMode_ = 0;
  int theOrientation_ = 1;
  QPointer<lintel::platform::View> modelView_;
  QString theUIDString_;
  lintel::platform::Array theContentsArray_;
  std::array<QString, kButtons> theDataArray_;
  std::array<QString, kButtons> pictureSources_;
  lintel::platform::ScopedObserver rotation_;
  JNI_iOS_SDK* link_ = nullptr;
  // The keys' layout of the moment: keys to a row and their height (0 before the first show).
  int perRow_ = 0, keyHeight_ = 0;
  // A rename is on its way: a second click on "change name" sends nothing.
  bool renaming_ = false;
};
