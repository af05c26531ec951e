// The alarm permissions: every alarm-capable sensor of the gateway (0x0302 sensors, zoned IAS
// devices 0x0402 and warning devices 0x0403 of zone 549), one PermitSensorAlertCell each, in
// the order of the device list given. The list is built once, when the screen is made.
//
// The right bar button "selectMainItem" offers the choice of a main sensor: an alert
// ("cancel", "pm2.5", "humiture", "magnetometer") answered by the hub, which opens the chooser
// of that kind.
#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"

class SensorAlertViewController : public ZqDefaultViewController,
                                  public lintel::platform::TableViewDataSource,
                                  public lintel::platform::TableViewDelegate {
  Q_OBJECT
 public:
  // initWithDeviceArray:
  explicit SensorAlertViewController(const std::vector<std::shared_ptr<DeviceInfo>>& devices, QObject* parent = nullptr);

  void processTheDatasource();
  static double hightForCellWithDeviceID(std::uint32_t deviceID, std::uint32_t ZoneType);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void resetViewBoundsToAdaptToNewOrientationWithOrientation(lintel::platform::InterfaceOrientation o,
                                                             double duration) override;
  // The right bar button: the choice of the main sensor's kind.
  void selectMainItemClick();

  const std::vector<std::shared_ptr<DeviceInfo>>& datasource() const { return datasource_; }
  lintel::platform::TableView* tableview() const { return tableview_; }
  lintel::platform::Button* selectMainItemButton() const { return selectMainItemButton_; }
  lintel::platform::AlertView* mainItemAlert() const { return mainItemAlert_; }

  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  double tableViewHeightForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  double tableViewHeightForFooterInSection(lintel::platform::TableView* tv, int section) override;

 private:
  void layoutTable();

  std::vector<std::weak_ptr<DeviceInfo>> theDeviceArray_;
  std::vector<std::shared_ptr<DeviceInfo>> datasource_;
  QPointer<lintel::platform::TableView> tableview_;
  QPointer<lintel::platform::Button> selectMainItemButton_;
  QPointer<lintel::platform::AlertView> mainItemAlert_;
  bool isGoingToPortrait_ = true;
};
