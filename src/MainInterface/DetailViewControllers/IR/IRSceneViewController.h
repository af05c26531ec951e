// The rooms of one infrared transponder as a grid of tiles (IRSceneViewController): a tap
// opens the room's devices on a device screen that shares this room list, a long press offers
// renaming and deleting, and the add button opens the room-type chooser
// (IRAddSceneViewController), whose naming pop-up appends the new room to the same list.
// While shown, the rooms screen is the application delegate's theCurrentIRSceneVC, so the
// pop-up saves the list it appended to.
#pragma once

#include <memory>

#include "Common/ChangeNameView.h"
#include "MainInterface/DetailViewControllers/IR/IRAddAlertView.h"
#include "MainInterface/DetailViewControllers/IR/IRScreenKit.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/alert_view.h"

class IRSceneViewController : public IRGridViewController,
                              public IRScenesSaver,
                              public ChangeNameDelegate,
                              public lintel::platform::AlertViewDelegate {
  Q_OBJECT
 public:
  // Longest new name of a room, in characters.
  static constexpr qsizetype kMaxRenameCharacters = 18;

  // initWithIRInfo:
  explicit IRSceneViewController(const std::shared_ptr<DeviceInfo>& transponder);

  void getDatasFromLocal();
  bool writeDatasToLocal() override;

  std::shared_ptr<DeviceInfo> currentIRInfo() const { return currentIRInfo_.lock(); }
  const QString& iRUString() const { return iRUString_; }
  const std::shared_ptr<IRSceneList>& iRsceneArray() const { return iRsceneArray_; }
  std::size_t selectedIndex() const { return selectedIndex_; }
  lintel::platform::AlertView* roomMenu() const { return roomMenu_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void reloadTheButtons() override;

  void editButtonClidk();
  void sceneBtnClick(int tag);
  void sceneBtnLongPress(int tag);
  void alertViewClickedButtonAtIndex(lintel::platform::AlertView* alert, int buttonIndex) override;
  void changeNameWithName(const QString& name) override;

 private:
  void loadTheData();

  std::weak_ptr<DeviceInfo> currentIRInfo_;
  QString iRUString_;
  std::shared_ptr<IRSceneList> iRsceneArray_ = std::make_shared<IRSceneList>();
  std::size_t selectedIndex_ = 0;
  QPointer<lintel::platform::AlertView> roomMenu_;
};

class IRAddSceneViewController : public IRGridViewController, public GoBackIRSceneDelegate {
  Q_OBJECT
 public:
  // initWithSceneArray: (the rooms screen's list itself)
  explicit IRAddSceneViewController(std::shared_ptr<IRSceneList> sceneArray);

  const std::shared_ptr<IRSceneList>& sceneArray() const { return sceneArray_; }
  // The naming pop-up last opened by a tile.
  IRAddAlertView* addAlertView() const { return addAlertView_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void reloadTheButtons() override;
  void addSceneBtnClick(int tag);
  void goBackToIRScene() override;

 private:
  std::shared_ptr<IRSceneList> sceneArray_;
  QPointer<IRAddAlertView> addAlertView_;
};
