// The group editor: creates a group (a name and its first members) or changes the members of
// an existing one. Opened in manager mode only, after every group's members were fetched.
//
// - Section 0 offers the devices that can be members (switchable kinds without a sensor) and
//   are in no other group; each further section shows another group with its members, read
//   only. A device is thus in at most one group.
// - The working lists are made on the first appearance and kept while the editor lives, so
//   the selection survives a screen pushed over it.
// - The save (create mode: a name of 1 to 18 UTF-8 bytes that no group has; both modes: at
//   least one selected device) queues two jobs on a background queue: the removed members
//   leave the group (0.02 s apart), the added ones join it (0.04 s apart); the gateway knows
//   the group by its name, and a first member under a new name creates it. Each job stops at
//   its first failure with the toast "lostConnect". The editor closes 2 s after the save,
//   whatever happened; the hub's lists change only through the gateway's reports.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

#include "MainInterface/DetailViewControllers/Device/EquipListCell.h"
#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"

class DetailTabBarViewController;

class GroupEditViewController : public ZqDefaultViewController,
                                public lintel::platform::TableViewDataSource,
                                public lintel::platform::TableViewDelegate,
                                public EquipCellSelectDelegate {
  Q_OBJECT
 public:
  static constexpr char kCellIdentifier[] = "groupEditCellID";
  static constexpr std::size_t kMaxNameBytes = 18;
  static constexpr lintel::platform::Millis kDeletePace{20};
  static constexpr lintel::platform::Millis kAddPace{40};
  static constexpr lintel::platform::Millis kCloseAfterSave{2000};

  explicit GroupEditViewController(QObject* parent = nullptr);
  ~GroupEditViewController() override;

  void setGroupInformation(std::shared_ptr<GroupInfo> group) { groupInformation_ = std::move(group); }
  const std::shared_ptr<GroupInfo>& groupInformation() const { return groupInformation_; }
  void setIsCreateNewGroup(bool create) { isCreateNewGroup_ = create; }
  bool isCreateNewGroup() const { return isCreateNewGroup_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void resetViewBoundsToAdaptToNewOrientationWithOrientation(lintel::platform::InterfaceOrientation o,
                                                             double duration) override;

  void saveBtnClick();
  void comeBack();
  void didSelected(bool selected, lintel::platform::IndexPath byIndexPath) override;
  void viewTapGesture();

  // The working lists (empty until the first appearance).
  const std::vector<std::shared_ptr<DeviceInfo>>& canEditArray() const { return canEditArray_; }
  const std::vector<lintel::platform::IndexPath>& oldIndexPaths() const { return oldIndexPaths_; }
  const std::vector<lintel::platform::IndexPath>& currentSelectedIndexPaths() const {
    return currentSelectedIndexPaths_;
  }
  // The group a section other than 0 shows (none for section 0 or past the end).
  std::shared_ptr<GroupInfo> groupOfSection(int section) const;

  lintel::platform::ImageView* theIconImageView() const { return theIconImageView_; }
  lintel::platform::Label* selectAndAllCountLabel() const { return selectAndAllCountLabel_; }
  QLineEdit* textField() const { return textField_; }
  lintel::platform::TableView* theTableView() const { return theTableView_; }
  lintel::platform::Button* saveButton() const { return saveButton_; }
  lintel::platform::Button* backButton() const { return backButton_; }

  int numberOfSectionsInTableView(lintel::platform::TableView* tv) override;
  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  double tableViewHeightForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  double tableViewHeightForFooterInSection(lintel::platform::TableView* tv, int section) override;
  QWidget* tableViewViewForHeaderInSection(lintel::platform::TableView* tv, int section) override;

 private:
  DetailTabBarViewController* hub() const;
  void buildWorkingLists();
  void setNavigationBar();
  void resetViewFrame();
  void updateCountLabel();
  // A device kind that can be a group member.
  static bool isGroupableKind(std::uint16_t deviceId);

  std::shared_ptr<GroupInfo> groupInformation_;
  bool isCreateNewGroup_ = false;
  bool listsBuilt_ = false;
  // A save is under way (the screen closes after it): a second click sends nothing.
  bool saving_ = false;
  bool isGoingToPortrait_ = true;
  std::vector<std::shared_ptr<DeviceInfo>> canEditArray_;
  std::vector<std::shared_ptr<DeviceInfo>> currentSelectedArray_;
  std::vector<lintel::platform::IndexPath> oldIndexPaths_;
  std::vector<lintel::platform::IndexPath> currentSelectedIndexPaths_;

  lintel::platform::ImageView* theIconImageView_ = nullptr;
  lintel::platform::Label* selectAndAllCountLabel_ = nullptr;
  QLineEdit* textField_ = nullptr;
  lintel::platform::View* lineView_ = nullptr;
  lintel::platform::TableView* theTableView_ = nullptr;
  QPointer<lintel::platform::Button> saveButton_, backButton_;
  std::vector<QPointer<QWidget>> headers_;
};
