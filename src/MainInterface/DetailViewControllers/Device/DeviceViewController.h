// The device tab (the hub's third tab): the gateway's devices as rows of home tiles, all of
// them or those of one type, in one section or in one section per type.
//
// - The title button chooses the type filter; the settings button opens a menu by user mode:
//   normal mode refreshes, sorts, asks for the manager password or opens the sensor alarm
//   settings; manager mode sorts, opens the gateway's network to new devices for 60 seconds
//   (one permit-join command a second, stopped by a tap) or lists the infrared codes stored
//   in the gateway.
// - Pulling the table down (and opening the tab) reloads every device from the gateway.
// - A device that joins while joining is permitted is announced with a toast.
// - The hub reaches the tab by class name: reloadDeviceTableView after device reports,
//   reloadDeviceTile after a device's state report (only that device's tiles change),
//   reloadDeviceManagerType once the manager password was accepted.
// - It is the hub's badge delegate: a device's new event count shows on its tile.
// - Until the user declines for good, each appearance asks the push model whether any lock
//   has push registered in the cloud, and offers offline push messages when none has.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Common/ZqSettingAlertView.h"
#include "MainInterface/DetailViewControllers/Device/DeviceTabRules.h"
#include "MainInterface/DetailViewControllers/Device/ModeItemView.h"
#include "MainInterface/HubDelegates.h"
#include "app/NaviTitleButton.h"
#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayModels.h"
#include "platform/notification_center.h"
#include "platform/queues.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"

class DetailTabBarViewController;
class ZqActivityIndicatorview;

class DeviceViewController : public ZqDefaultViewController,
                             public lintel::platform::TableViewDataSource,
                             public lintel::platform::TableViewDelegate,
                             public lintel::platform::AlertViewDelegate,
                             public ZqSettingAlertViewDelegate,
                             public DeviceBadgeNumberDelegate {
  Q_OBJECT
 public:
  static constexpr char kPushRemindedKey[] = "PushReminedSet";
  static constexpr char kRemotePushSetKey[] = "AppRemotePushSetted";
  static constexpr char kRefreshDateKey[] = "theTableViewDevice";
  static constexpr char kCellIdentifier[] = "theDeviceTableviewCellID";
  static constexpr int kPermitJoinTicks = 60;

  // Screens of other parts of the application the tab opens; the application fills them in
  // (an empty entry opens nothing).
  struct Destinations {
    // The sensor alarm settings for these devices.
    std::function<void(DeviceViewController*, const std::vector<std::shared_ptr<DeviceInfo>>&)> sensorAlarms;
  };
  static Destinations& destinations();

  // The tab of `hub` (the process's hub when none is given).
  explicit DeviceViewController(DetailTabBarViewController* hub = nullptr, QObject* parent = nullptr);
  ~DeviceViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void resetViewBoundsToAdaptToNewOrientationWithOrientation(lintel::platform::InterfaceOrientation o,
                                                             double duration) override;

  // --- operations of the hub and the neighbours ------------------------------------------
  Q_INVOKABLE void reloadDeviceTableView();
  // Updates the shown tiles of the device `uid` in place (no rebuild of the table).
  Q_INVOKABLE void reloadDeviceTile(quint32 uid);
  Q_INVOKABLE void reloadDeviceManagerType();
  // The hub emptied its lists (a log out, an account switch): the next login finds the tab as
  // it was made, all devices in one section under the title "allDevice", not the filter or
  // order chosen in the session before.
  Q_INVOKABLE void hubDataCleared();
  void refreshBadgeViewWithDeviceInfo(const std::shared_ptr<DeviceInfo>& device) override;
  void refreshingDeviceItems();

  // --- menus --------------------------------------------------------------------------------
  void listButtonClick();
  void editButtonClidk();
  void settingAlertView(ZqSettingAlertView* view, int clickedButtonAtIndex) override;
  void alertViewClickedButtonAtIndex(lintel::platform::AlertView* alert, int buttonIndex) override;

  // --- permit join --------------------------------------------------------------------------
  void showPermitJoinView();
  void sendPermitJoinCommond();
  void permitJoinTap();
  void newDeviceJoinNotificationCome(const std::shared_ptr<DeviceInfo>& device);
  QString deviceType(const DeviceInfo& device) const;

  // --- offline push prompt -----------------------------------------------------------------
  void remoteMessagePushSet();
  // The push model's answer: whether any lock has push registered in the cloud (for the
  // current appearance).
  void pushSetAnswered(bool isSet);

  void setTheNavigationView();

  // --- state ---------------------------------------------------------------------------------
  const lintel::device::DeviceTabLayout& layout() const { return layout_; }
  const std::vector<std::size_t>& sectionArray() const { return sectionArray_; }
  QStringList sectionTitleArray() const { return sectionTitleArray_; }
  QString naviTitle() const { return naviTitle_; }
  lintel::platform::TableView* theTableView() const { return theTableView_.data(); }
  NaviTitleButton* naviTitleButton() const { return naviTitleButton_; }
  lintel::platform::Button* settingButton() const { return settingButton_; }
  std::uint64_t permitCommondCount() const { return permitCommondCount_; }
  bool isPermitJoinShown() const { return !permitJoinView_.isNull(); }
  lintel::platform::View* permitJoinView() const { return permitJoinView_; }
  lintel::platform::Label* showPermitCountLabel() const { return showPermitCountLabel_; }
  lintel::platform::AlertView* managerSheet() const { return sheet_; }
  lintel::platform::AlertView* pushAlert() const { return pushAlert_; }
  ZqSettingAlertView* filterMenu() const { return filterMenu_; }
  ZqSettingAlertView* settingMenu() const { return settingMenu_; }
  bool isGoingToPortrait() const { return isGoingToPortrait_; }

  // --- table ---------------------------------------------------------------------------------
  int numberOfSectionsInTableView(lintel::platform::TableView* tv) override;
  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  double tableViewHeightForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  double tableViewHeightForFooterInSection(lintel::platform::TableView* tv, int section) override;
  QWidget* tableViewViewForHeaderInSection(lintel::platform::TableView* tv, int section) override;

 signals:
  void deviceTableReloaded();

 private:
  void pushSetAnsweredFor(std::uint64_t appearance, bool isSet);
  DetailTabBarViewController* hub() const;
  const lintel::device::DeviceList& devicesOfSection(int section) const;
  int screenWidth() const;
  void relayoutTable();
  void runSetting(lintel::device::SettingAction action);
  void sortDevices();
  void showGatewayIRCodes();
  void layoutPermitJoinView();

  QPointer<DetailTabBarViewController> mainInterface_;
  lintel::device::DeviceTabLayout layout_;
  std::vector<std::size_t> sectionArray_;
  // The tile items of each section as last reloaded (the rows hold them weakly).
  std::map<int, std::vector<TileItem>> sectionItems_;
  QStringList sectionTitleArray_;
  QString naviTitle_;
  QPointer<lintel::platform::Label> tableHeaderViewLabel_;
  // The table lives in the view, which can go before this controller does.
  QPointer<lintel::platform::TableView> theTableView_;
  QPointer<NaviTitleButton> naviTitleButton_;
  QPointer<lintel::platform::Button> settingButton_;
  bool isGoingToPortrait_ = true;

  QPointer<lintel::platform::View> permitJoinView_;
  QPointer<lintel::platform::View> permitAlertView_;
  QPointer<lintel::platform::Label> showPermitCountLabel_;
  QPointer<lintel::platform::ActivityIndicatorView> indictator_;
  lintel::platform::TaskId permitTimer_ = 0;
  std::uint64_t permitCommondCount_ = 0;
  lintel::platform::ScopedObserver joinObserver_;

  QPointer<lintel::platform::AlertView> sheet_;
  QPointer<lintel::platform::AlertView> pushAlert_;
  // Counts the appearances that asked the push model; an answer for an earlier one asks nothing.
  std::uint64_t pushAppearance_ = 0;
  QPointer<ZqSettingAlertView> filterMenu_;
  QPointer<ZqSettingAlertView> settingMenu_;
  std::unique_ptr<ZqActivityIndicatorview> refreshIndicator_;
  // Guards the delayed work that outlives the tab.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
