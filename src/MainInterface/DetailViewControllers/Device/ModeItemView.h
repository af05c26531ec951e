// One home tile (128 x 120): a scene (kind 0), a group (kind 1) or a device (kind 2) with its
// name and picture, and for devices an online dot and an event badge. A tap runs the scene,
// switches or opens the group, toggles the device or opens its screen, by device type and
// the hub's user mode (TileAction in DeviceControlRules). A tile is filled once and dropped
// at its row's next fill: the gateway's reports reach it through the tabs' reloads, or, for
// a device's state, through refreshDeviceTile.
//
// Screens of other parts of the application that a tap opens are reached through
// ModeItemView::destinations(), which the application fills in at start-up (an empty entry
// opens nothing). The device control screen is this folder's own.
//
// A long press opens the tile's menu (ModeItemViewMenu.cpp): in manager mode timers, rename,
// delete and a custom icon (from a picture file, the camera or the icon chooser, saved under
// the name getTheItemIconPath gives); in normal mode a controllable device's control screen.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "Common/ChangeNameView.h"
#include "Common/Helpers/DeviceControlRules.h"
#include "MainInterface/DetailViewControllers/Device/LYChooseIconView.h"
#include "MainInterface/DetailViewControllers/Device/PicturePicker.h"
#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/controls.h"
#include "platform/ui/gestures.h"

class JNI_iOS_SDK;

// One item of a tile list; only the member of the list's kind is set.
struct TileItem {
  std::shared_ptr<SenceInfo> scene;
  std::shared_ptr<GroupInfo> group;
  std::shared_ptr<DeviceInfo> device;
};
// The open pop-ups of a tile that its row dropped, on their way to the tile that shows the
// same item next.
struct TilePopUps {
  unsigned kind = 0;
  TileItem item;
  QPointer<lintel::platform::AlertView> menu, deleteAlert;
  QPointer<lintel::platform::ActionSheet> iconSheet;
  QPointer<ChangeNameView> rename;
  bool chooser = false;  // the icon chooser was choosing for the tile
  bool open() const;
  // Closes the menu, the confirmation and the icon sheet (button index 100).
  void close();
};

std::vector<TileItem> tileItems(const std::vector<std::shared_ptr<SenceInfo>>& scenes);
std::vector<TileItem> tileItems(const std::vector<std::shared_ptr<GroupInfo>>& groups);
std::vector<TileItem> tileItems(const std::vector<std::shared_ptr<DeviceInfo>>& devices);

class ModeItemView : public QWidget,
                     public lintel::platform::AlertViewDelegate,
                     public lintel::platform::ActionSheetDelegate,
                     public ChangeNameDelegate,
                     public SelectItemIconDelegate {
  Q_OBJECT
 public:
  // The screens of other subsystems a tap opens; each is given the owning screen.
  struct Destinations {
    std::function<void(ZqDefaultViewController*, std::shared_ptr<SenceInfo>)> sceneEditor;
    std::function<void(ZqDefaultViewController*, std::shared_ptr<GroupInfo>)> groupControl;
    std::function<void(ZqDefaultViewController*, std::shared_ptr<GroupInfo>)> groupEditor;
    std::function<void(ZqDefaultViewController*, std::shared_ptr<DeviceInfo>)> sceneSwitchBinding;
    // Also from the device rows of the group screens, whose owner may be any screen.
    std::function<void(lintel::platform::ViewController*, std::shared_ptr<DeviceInfo>)> doorLock;
    std::function<void(ZqDefaultViewController*, std::shared_ptr<DeviceInfo>)> sensor;
    std::function<void(ZqDefaultViewController*, std::shared_ptr<DeviceInfo>)> infraredDevice;
    std::function<void(ZqDefaultViewController*, std::shared_ptr<DeviceInfo>)> customRemote;
    // The tile menu's scene timer list.
    std::function<void(ZqDefaultViewController*, std::shared_ptr<SenceInfo>)> sceneTimers;
  };
  static Destinations& destinations();
  // The link the tiles' commands go to (the process's link unless a test gives another).
  static void setGatewayLink(JNI_iOS_SDK* link);
  static JNI_iOS_SDK& gatewayLink();

  static ModeItemView* instanceModeItemView();
  ~ModeItemView() override;

  void fillItemViewWithInfo(const TileItem& item, unsigned type, ZqDefaultViewController* viewController, int tag);
  void setViewFunction();
  // Draws the online dot from the device's status (the hub calls it by name when the link is lost).
  Q_INVOKABLE void setTheDeviceStatus();
  // Shows a device tile's device as it is now (online dot, picture of its state), in place.
  void refreshDeviceTile();

  // Touch actions of the covering button.
  void buttonTouchDown();
  void touchUpInside();
  void touchFailed();
  void btnLong();
  // The colour-set button of colour lights.
  void changeImage();
  void enterToSetColor();
  // Switches the device: the model takes the state, the command goes to the gateway.
  void deviceOnOffClick(std::uint8_t state);
  // Drops the tile from its row. Its open pop-ups (the menu, the delete confirmation, the icon
  // sheet, the rename pop-up, the icon chooser) pass to the tile that shows the same item once
  // the rows are filled again (a resize or a reload lays them out anew); they close (button
  // index 100) when no tile shows it any more. A press held on it goes on on that tile.
  void removeTheItemSelf();
  // The tile's custom picture file, or empty for kinds without one.
  QString getTheItemIconPath() const;

  std::shared_ptr<DeviceInfo> theDeviceInfo() const { return theDeviceInfo_; }
  std::shared_ptr<GroupInfo> theGroupInfo() const { return theGroupInfo_.lock(); }
  std::shared_ptr<SenceInfo> theSenseInfo() const { return theSenseInfo_.lock(); }
  unsigned currentContentType() const { return currentContentType_; }
  QString imageString() const { return imageString_; }
  int theCurrentTag() const { return theCurrentTag_; }
  lintel::platform::BadgeView* badgeView();
  lintel::platform::ImageView* imageView() const { return imageView_; }
  lintel::platform::Label* titleLabel() const { return titleLabel_; }
  lintel::platform::Button* butt() const { return butt_; }
  lintel::platform::View* deviceStatusView() const { return deviceStatusView_; }
  lintel::platform::Button* ColorSetButton() const { return colorSetButton_; }
  // The name of the picture shown now (a resource name, or the custom file's path).
  QString shownPicture() const { return shownPicture_; }

  // --- the long-press menu and custom icons (ModeItemViewMenu.cpp) --------------------------
  void alertViewClickedButtonAtIndex(lintel::platform::AlertView* alert, int buttonIndex) override;
  void changeName();
  void changeNameWithName(const QString& name) override;
  void deleteItem();
  void setBackgroundImage();
  void actionSheetClickedButtonAtIndex(lintel::platform::ActionSheet* sheet, int buttonIndex) override;
  void getPhotoFromCamera();
  void LocalPhoto();
  void imagePickerControllerDidFinishPickingMediaWithInfo(const PickedMedia& info);
  void imagePickerControllerDidCancel();
  // image:rotation: the picture redrawn upright.
  static QImage image(const QImage& picture, ImageOrientation rotation);
  void selectOneIconImage(const QPixmap& image) override;
  void saveTheIconToLocalWithData(const QByteArray& data);
  lintel::platform::AlertView* longPressAlert() const { return longPressAlert_; }
  lintel::platform::AlertView* deleteAlert() const { return deleteAlert_; }
  lintel::platform::ActionSheet* changePhotoActionSheet() const { return changePhotoActionSheet_; }

 protected:
  ModeItemView();
  void paintEvent(QPaintEvent* e) override;

 private:
  void showResourcePicture(const QString& name);
  bool showCustomPicture();
  void restoreBackgroundAfter(int ms);
  void tapScene(long long mode);
  void tapGroup(long long mode);
  void tapDevice(long long mode);
  void openControlScreen();

  lintel::platform::ImageView* imageView_ = nullptr;
  lintel::platform::Label* titleLabel_ = nullptr;
  lintel::platform::Button* butt_ = nullptr;
  lintel::platform::View* deviceStatusView_ = nullptr;
  QPointer<lintel::platform::Button> colorSetButton_;
  QPointer<lintel::platform::BadgeView> badgeView_;
  unsigned currentContentType_ = 0;
  std::weak_ptr<SenceInfo> theSenseInfo_;
  std::weak_ptr<GroupInfo> theGroupInfo_;
  std::shared_ptr<DeviceInfo> theDeviceInfo_;
  QString imageString_;
  QString shownPicture_;
  QPointer<ZqDefaultViewController> theViewController_;
  int theCurrentTag_ = 0;
  QColor background_ = Qt::transparent;
  std::uint64_t restoreGeneration_ = 0;
  // The tile menu's parts (ModeItemViewMenu.cpp).
  void showSceneTimers();
  void showGroupTimers();
  void confirmDelete();
  void presentPicker(int source);
  void closePopUps();
  // Whether the tile shows `item` of `kind` (the same scene, group or device object).
  bool shows(unsigned kind, const TileItem& item) const;
  // The tile's open pop-ups, which it no longer holds.
  TilePopUps takePopUps();
  // Takes the open pop-ups of `popUps` (of a tile that showed the same item).
  void adoptPopUps(TilePopUps& popUps);
  // After a fill: takes the pop-ups left open by a dropped or hidden tile of the same item.
  void takeOverPopUpsOfItsItem();
  // The shown tile (other than a dropped one) that shows `item` of `kind` now: the same object,
  // else the same scene, group or device read again; a built-in scene tile only at tag `tag`.
  // Null when none.
  static ModeItemView* tileShowing(unsigned kind, int tag, const TileItem& item);
  // A finger held on the tile as it is dropped: the press goes on on the tile that shows the
  // same item once the row is filled again, where that tile is under the finger.
  void handOverHeldPress();
  QPointer<lintel::platform::LongPressGestureRecognizer> press_;
  bool leaving_ = false;
  QPointer<ChangeNameView> renameView_;
  QPointer<lintel::platform::AlertView> longPressAlert_;
  QPointer<lintel::platform::AlertView> deleteAlert_;
  QPointer<lintel::platform::ActionSheet> changePhotoActionSheet_;
};
