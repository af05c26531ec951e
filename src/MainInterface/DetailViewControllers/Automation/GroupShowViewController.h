// The group screen: the members of one group with their state and switches, and a bar that
// switches the whole group on or off with one group command or opens the group's colour and
// level controls (GroupColorPicker). While visible it is the hub's state-change delegate and
// reloads its rows when a member's on/off state is reported (memberTableReloaded()).
#pragma once

#include <QPointer>
#include <memory>

#include "MainInterface/HubDelegates.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

class JNI_iOS_SDK;

class GroupShowViewController : public lintel::platform::ViewController,
                                public lintel::platform::TableViewDataSource,
                                public lintel::platform::TableViewDelegate,
                                public DeviceStateChangedDelegate {
  Q_OBJECT
 public:
  static constexpr char kCellIdentifier[] = "groupShowCellID";
  explicit GroupShowViewController(QObject* parent = nullptr);

  void setGroupInformation(std::shared_ptr<GroupInfo> group) { group_ = std::move(group); }
  const std::shared_ptr<GroupInfo>& groupInformation() const { return group_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void willRotateToInterfaceOrientation(lintel::platform::InterfaceOrientation to, double duration) override;

  // The bar's buttons by tag: 0 all on, 1 the colour picker, 2 all off.
  void bottomBtnClick(int tag);
  void comeBack();
  void deviceOnOffStateChanged(const std::shared_ptr<DeviceInfo>& device) override;

  lintel::platform::TableView* theTableView() const { return theTableView_; }
  lintel::platform::View* bottomView() const { return bottomView_; }
  lintel::platform::Button* allOnBtn() const { return allOnBtn_; }
  lintel::platform::Button* colorPickerBtn() const { return colorPickerBtn_; }
  lintel::platform::Button* allOffBtn() const { return allOffBtn_; }

  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  double tableViewHeightForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  double tableViewHeightForFooterInSection(lintel::platform::TableView* tv, int section) override;

 signals:
  void memberTableReloaded();

 private:
  void resetViewFrame();
  void setNavigationBar();
  JNI_iOS_SDK& link() const;

  std::shared_ptr<GroupInfo> group_;
  bool isGoingToPortrait_ = true;
  QPointer<lintel::platform::TableView> theTableView_;
  QPointer<lintel::platform::View> bottomView_;
  QPointer<lintel::platform::Button> allOnBtn_, allOffBtn_, colorPickerBtn_, leftBarButton_;
};
