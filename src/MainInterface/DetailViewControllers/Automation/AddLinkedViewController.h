// The linkage editor: one new linkage task of one sensor (a condition on its reading, the
// scene the gateway runs when it is met, a name and an alarm flag), sent to the gateway as a
// device-condition task. The lists offered and the encoding of a choice are the sensor kind's
// (LinkageRules.h).
//
// - The two buttons under "condition_C" share one drop-down list: the condition list or the
//   value list; choosing in one keeps the choice of the other.
// - The scene list shows the hub's scenes without the two built-in entries; the chosen
//   scene's id is kept when it is chosen, so a scene list refreshed meanwhile changes nothing.
// - Saving checks, in order: a name ("taskNameCantBeNull"), at most 18 bytes ("taskNameLen"),
//   no gateway task of that name ("hasSameNameTask"), a scene ("selectLinkScene"). Then the
//   task goes out in the background and the screen closes once the result is back: on success
//   the task joins the sensor's linkage list and the hub's task list ("addTaskSucc"), else
//   "addTaskFail" and nothing changes.
// - The two lists are emptied and filled again on every appearance.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>

#include "MainInterface/DetailViewControllers/Automation/LinkageRules.h"
#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"

class AddLinkedViewController : public ZqDefaultViewController,
                                public lintel::platform::TableViewDataSource,
                                public lintel::platform::TableViewDelegate {
  Q_OBJECT
 public:
  static constexpr int kMaxNameBytes = 18;

  explicit AddLinkedViewController(QObject* parent = nullptr);
  ~AddLinkedViewController() override;

  std::shared_ptr<DeviceInfo> theCurrentDeviceInfo() const { return theCurrentDeviceInfo_; }
  void setTheCurrentDeviceInfo(std::shared_ptr<DeviceInfo> d) { theCurrentDeviceInfo_ = std::move(d); }
  bool isAlert() const { return isAlert_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void resetViewBoundsToAdaptToNewOrientationWithOrientation(lintel::platform::InterfaceOrientation o,
                                                             double duration) override;

  void loadTheData();
  void alertButtonClick();
  void conditionButtonClick();
  void conditionValueButtonClick();
  void resetConditionTableViewFrame();
  void resetViewFrame();
  void viewTapGesture();
  void saveBtnClick();

  // --- what the screen shows -----------------------------------------------------------------
  const QStringList& conditionArray() const { return conditionArray_; }
  const QStringList& conditionValueArray() const { return conditionValueArray_; }
  unsigned theConditionType() const { return theConditionType_; }
  bool isDropDownShown() const;
  QLineEdit* linkNameTextField() const { return linkNameTextField_; }
  lintel::platform::Button* alertButton() const { return alertButton_; }
  lintel::platform::Button* conditionButton() const { return conditionButton_; }
  lintel::platform::Button* conditionValueButton() const { return conditionValueButton_; }
  lintel::platform::Button* saveButton() const { return saveButton_; }
  lintel::platform::TableView* conditionTableView() const { return conditionTableView_; }
  lintel::platform::TableView* sceneTableView() const { return sceneTableView_; }
  lintel::platform::Label* selectedSceneNameLabel() const { return selectedSceneNameLabel_; }
  // The scenes the scene list offers (the hub's without the built-in two), as last loaded.
  const std::vector<std::shared_ptr<SenceInfo>>& offeredScenes() const { return scenes_; }

  // --- tables ----------------------------------------------------------------------------------
  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  double tableViewHeightForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  double tableViewHeightForFooterInSection(lintel::platform::TableView* tv, int section) override;
  void tableViewDidSelectRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;

 private:
  void refreshScenes();
  void showButtonTitles();

  std::shared_ptr<DeviceInfo> theCurrentDeviceInfo_;
  bool isAlert_ = false;
  lintel::linkage::SensorLists lists_;
  QStringList conditionArray_, conditionValueArray_;
  unsigned theConditionType_ = 0;
  std::optional<int> conditionRow_, conditionValueRow_;
  // The chosen scene: its row when chosen and its id, kept from that moment.
  std::optional<int> selectedRow_;
  std::optional<std::uint16_t> selectedSceneID_;
  std::vector<std::shared_ptr<SenceInfo>> scenes_;
  bool isGoingToPortrait_ = true;
  bool saving_ = false;

  QPointer<QLineEdit> linkNameTextField_;
  QPointer<lintel::platform::Label> linkLabel_, alertLabel_, conditionLabel_, sceneLabel_, selectedSceneNameLabel_;
  QPointer<lintel::platform::Button> alertButton_, conditionButton_, conditionValueButton_, saveButton_;
  QPointer<lintel::platform::ImageView> conditionBack_;
  QPointer<lintel::platform::TableView> conditionTableView_, sceneTableView_;
};
