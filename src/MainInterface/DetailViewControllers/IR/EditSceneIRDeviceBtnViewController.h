// The infrared steps that one scene holds for one transponder: each row is the gateway code a
// step sends. The bar's button picks a further code from the gateway code list (select type);
// a tap on a row offers to delete the step. At most 5 steps per transponder and scene, each
// code once. The scene's members are changed in place, so the scene editor sees the change.
#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "MainInterface/DetailViewControllers/IR/IRScreenKit.h"
#include "MainInterface/DetailViewControllers/IR/ShowGatewayIRDataViewController.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/table_view.h"

class EditSceneIRDeviceBtnViewController : public IRListViewController,
                                           public SelectIRDataIDDelegate,
                                           public lintel::platform::TableViewDataSource,
                                           public lintel::platform::TableViewDelegate,
                                           public lintel::platform::AlertViewDelegate {
  Q_OBJECT
 public:
  static constexpr std::uint16_t kTransponder = 0x0161;
  static constexpr int kMaxStepsPerTransponder = 5;

  // initWithSceneInfo:deviceInfo:
  EditSceneIRDeviceBtnViewController(const std::shared_ptr<SenceInfo>& scene,
                                     const std::shared_ptr<DeviceInfo>& transponder);

  std::shared_ptr<SenceInfo> sceneInfo() const { return theSceneInfo_.lock(); }
  std::shared_ptr<DeviceInfo> deviceInfo() const { return theDeviceInfo_.lock(); }
  const std::vector<std::shared_ptr<IRDataInfo>>& theDatasourceArray() const { return theDatasourceArray_; }
  lintel::platform::AlertView* deleteAlert() const { return deleteAlert_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void reSetDataSource();
  void editButtonClidk();
  void sureToChooseIRData(const std::shared_ptr<SenceData>& data) override;

  int tableViewNumberOfRowsInSection(lintel::platform::TableView*, int) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  void tableViewDidSelectRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  void alertViewClickedButtonAtIndex(lintel::platform::AlertView* alert, int buttonIndex) override;

 private:
  void reloadTable();

  std::weak_ptr<SenceInfo> theSceneInfo_;
  std::weak_ptr<DeviceInfo> theDeviceInfo_;
  std::vector<std::shared_ptr<IRDataInfo>> theDatasourceArray_;
  std::shared_ptr<IRDataInfo> selectedEntry_;
  QPointer<lintel::platform::AlertView> deleteAlert_;
};
