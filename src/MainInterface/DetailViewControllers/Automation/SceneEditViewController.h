// The scene editor: creates a gateway scene by its name or renames one, lists the scene's
// member devices (section 0) and the devices that can still be added (section 1), deletes a
// member with a swipe, and opens the action of one member or of a device to add
// (AddDeviceToSceneViewController) or, for an infrared transponder, the scene's infrared
// steps of that transponder.
//
// - A scene is created by its name; 1.5 s later the editor looks the name it sent up in the
//   hub's scene list and from then on works on that entry (so a rename and the member lists
//   change the hub's list in place). Until then rows do not open.
// - The lists are rebuilt on every appearance, so the screens it opens show their changes.
// - Names: 1 to 18 bytes of UTF-8, not the name of any entry of the hub's list (the built-in
//   entries included). The name and the row's device are read on the main thread when the
//   user acts; every command runs on a background queue and its result comes back to the
//   main queue, where the lists change.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <memory>
#include <vector>

#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"

class SceneEditViewController : public ZqDefaultViewController,
                                public lintel::platform::TableViewDataSource,
                                public lintel::platform::TableViewDelegate {
  Q_OBJECT
 public:
  static constexpr char kCellIdentifier[] = "groupEditCellID";
  static constexpr std::size_t kMaxNameBytes = 18;
  static constexpr lintel::platform::Millis kLookUpAfterCreate{1500};

  // initWithSceneInfo:isCreateNewScene: (no scene: the editor creates one).
  SceneEditViewController(std::shared_ptr<SenceInfo> sceneInfo, bool isCreateNewScene, QObject* parent = nullptr);
  ~SceneEditViewController() override;

  const std::shared_ptr<SenceInfo>& sceneInformation() const { return sceneInformation_; }
  bool isCreateNewScene() const { return isCreateNewScene_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // The name field gives up a focus the screen's appearance handed it.
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void resetViewBoundsToAdaptToNewOrientationWithOrientation(lintel::platform::InterfaceOrientation o,
                                                             double duration) override;

  // Rebuilds the three device lists from the hub's devices and the scene's members.
  void reloadTheDatas();
  void changeSceneName();
  void comeBack();
  bool canRespondsSelectWithIndexPath(lintel::platform::IndexPath ip) const;
  void viewTapGesture();
  // A device kind a scene can hold.
  static bool isSceneDeviceKind(std::uint16_t deviceId);

  const std::vector<std::shared_ptr<DeviceInfo>>& canEditDeviceArray() const { return canEditDeviceArray_; }
  const std::vector<std::shared_ptr<DeviceInfo>>& sceneDatasDeviceArray() const { return sceneDatasDeviceArray_; }
  const std::vector<std::shared_ptr<DeviceInfo>>& canBeAddedDeviceArray() const { return canBeAddedDeviceArray_; }
  QLineEdit* textField() const { return textField_; }
  lintel::platform::Label* selectAndAllCountLabel() const { return selectAndAllCountLabel_; }
  lintel::platform::Button* changeNameBtn() const { return changeNameBtn_; }
  lintel::platform::TableView* theTableView() const { return theTableView_; }

  int numberOfSectionsInTableView(lintel::platform::TableView* tv) override;
  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  bool commitsEditingStyle() const override { return true; }
  bool tableViewCanEditRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  void tableViewCommitEditingStyle(lintel::platform::TableView* tv, lintel::platform::EditingStyle style,
                                   lintel::platform::IndexPath ip) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  double tableViewHeightForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  double tableViewHeightForFooterInSection(lintel::platform::TableView* tv, int section) override;
  QWidget* tableViewViewForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  QWidget* tableViewViewForFooterInSection(lintel::platform::TableView* tv, int section) override;
  void tableViewDidSelectRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;

 private:
  void resetTheNavgationAndBtn();
  void resetViewFrame();
  void updateCountLabel();
  std::shared_ptr<DeviceInfo> deviceAt(lintel::platform::IndexPath ip) const;

  std::shared_ptr<SenceInfo> sceneInformation_;
  bool isCreateNewScene_ = false;
  // A create or rename is on its way to the gateway: a second click sends nothing.
  bool naming_ = false;
  bool isGoingToPortrait_ = true;
  std::vector<std::shared_ptr<DeviceInfo>> canEditDeviceArray_, sceneDatasDeviceArray_, canBeAddedDeviceArray_;

  lintel::platform::ImageView* theIconImageView_ = nullptr;
  lintel::platform::Label* selectAndAllCountLabel_ = nullptr;
  QLineEdit* textField_ = nullptr;
  lintel::platform::Button* changeNameBtn_ = nullptr;
  lintel::platform::View* lineView_ = nullptr;
  lintel::platform::TableView* theTableView_ = nullptr;
  std::vector<QPointer<QWidget>> sectionViews_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
