// The keys of one saved infrared device as a list of buttons: a tap on a key that has a code
// stores that code in the gateway under the next free id (1 to 255), named
// "<device name>-<key name>", and returns to the gateway code list at once; the list shows the
// new code when the gateway reports it.
#pragma once

#include <QPointer>
#include <QStringList>
#include <memory>

#include "MainInterface/DetailViewControllers/IR/IRScreenKit.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/table_view.h"

class SceneIRBtnViewController : public IRListViewController,
                                 public lintel::platform::TableViewDataSource,
                                 public lintel::platform::TableViewDelegate {
  Q_OBJECT
 public:
  // initWithIRDeviceInfo:deviceInfo:viewController:
  SceneIRBtnViewController(const std::shared_ptr<IRDeviceInformation>& device,
                           const std::shared_ptr<DeviceInfo>& transponder, ZqDefaultViewController* theViewController);

  const QStringList& nameDataSource() const { return nameDataSource_; }
  bool isStuided(lintel::platform::IndexPath ip) const;
  // The hub's codes' next free id.
  static std::uint32_t createIRID();

  void viewDidLoad() override;
  void loadTheBtnName();
  int tableViewNumberOfRowsInSection(lintel::platform::TableView*, int) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView*, lintel::platform::IndexPath) override {
    return 40;
  }
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  void tableViewDidSelectRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;

 private:
  std::weak_ptr<IRDeviceInformation> theIRDeviceInfo_;
  std::weak_ptr<DeviceInfo> theDeviceInfo_;
  QPointer<ZqDefaultViewController> theViewController_;
  QStringList nameDataSource_;
};
