// The way from the gateway code list to a saved infrared device whose key is to be stored:
// ShowIRDevicesViewController lists the gateway's infrared transponders (in the hub's order),
// SceneIRDevViewController the devices of the first room saved for the chosen one, and the
// button pad (SceneIRBtnViewController) its keys. The screen to return to is passed on.
#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "MainInterface/DetailViewControllers/IR/IRScreenKit.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/table_view.h"

class ShowIRDevicesViewController : public IRListViewController,
                                    public lintel::platform::TableViewDataSource,
                                    public lintel::platform::TableViewDelegate {
  Q_OBJECT
 public:
  // initWithViewController:
  explicit ShowIRDevicesViewController(ZqDefaultViewController* theViewController);

  const std::vector<std::shared_ptr<DeviceInfo>>& dataSourceArray() const { return dataSourceArray_; }
  ZqDefaultViewController* theViewController() const { return theViewController_; }

  void viewDidLoad() override;
  void loadTheDatas();
  int tableViewNumberOfRowsInSection(lintel::platform::TableView*, int) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  void tableViewDidSelectRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;

 private:
  QPointer<ZqDefaultViewController> theViewController_;
  std::vector<std::shared_ptr<DeviceInfo>> dataSourceArray_;
};

class SceneIRDevViewController : public IRListViewController,
                                 public lintel::platform::TableViewDataSource,
                                 public lintel::platform::TableViewDelegate {
  Q_OBJECT
 public:
  // initWithDevice:viewController:
  SceneIRDevViewController(const std::shared_ptr<DeviceInfo>& transponder, ZqDefaultViewController* theViewController);

  const QString& iRUString() const { return iRUString_; }
  // The devices of the store's first room.
  const IRSceneInfo::DeviceArray& dataSource() const { return dataSource_; }

  void viewDidLoad() override;
  void getDatasFromLocal();
  int tableViewNumberOfRowsInSection(lintel::platform::TableView*, int) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView*, lintel::platform::IndexPath) override {
    return 60;
  }
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  void tableViewDidSelectRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;

 private:
  std::weak_ptr<DeviceInfo> theCurrentDeviceInfo_;
  QString iRUString_;
  QPointer<ZqDefaultViewController> theViewController_;
  IRSceneInfo::DeviceArray dataSource_;
};
