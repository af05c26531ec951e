// The bindings of a scene switch: the user's gateway scenes (section 0) and the devices a
// switch can drive (section 1). A tap ties the switch to that row at once: a scene through
// the gateway's scene command to the switch, a device through a binding from the switch to
// the device. The check mark follows the last command sent from this screen, whatever its
// result; the toast tells the outcome. The lists are rebuilt on every appearance.
#pragma once

#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/table_view.h"

class BindSceneSwitchDeviceViewController : public ZqDefaultViewController,
                                            public lintel::platform::TableViewDataSource,
                                            public lintel::platform::TableViewDelegate {
  Q_OBJECT
 public:
  // initWithDevice:
  explicit BindSceneSwitchDeviceViewController(std::shared_ptr<DeviceInfo> device, QObject* parent = nullptr);

  const std::shared_ptr<DeviceInfo>& currentDeviceInfo() const { return currentDeviceInfo_; }
  const std::vector<std::shared_ptr<SenceInfo>>& scenes() const { return scenes_; }
  const std::vector<std::shared_ptr<DeviceInfo>>& devices() const { return devices_; }
  std::optional<lintel::platform::IndexPath> selectedIndexPath() const { return selectedIndexPath_; }
  lintel::platform::TableView* tableview() const { return tableview_; }
  // A device kind a switch can drive.
  static bool isBindableKind(std::uint16_t deviceId);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  int numberOfSectionsInTableView(lintel::platform::TableView* tv) override;
  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  QString tableViewTitleForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  double tableViewHeightForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  double tableViewHeightForFooterInSection(lintel::platform::TableView* tv, int section) override;
  void tableViewDidSelectRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;

 private:
  void rebuildLists();

  std::shared_ptr<DeviceInfo> currentDeviceInfo_;
  std::vector<std::shared_ptr<SenceInfo>> scenes_;
  std::vector<std::shared_ptr<DeviceInfo>> devices_;
  std::optional<lintel::platform::IndexPath> selectedIndexPath_;
  QPointer<lintel::platform::TableView> tableview_;
};
