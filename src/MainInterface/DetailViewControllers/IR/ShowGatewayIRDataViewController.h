// The list of the infrared codes stored in the gateway. Its data are the hub's
// allTheIRDataArray, taken at creation and again on each notice; while shown it is the hub's
// gateway infrared data delegate.
#pragma once

#include <memory>
#include <vector>

#include "MainInterface/HubDelegates.h"
#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayModels.h"

class ShowGatewayIRDataViewController : public ZqDefaultViewController, public GatewayIRDataDelegate {
  Q_OBJECT
 public:
  // initWithGatewayIRDataType:theSelectDataDelegate: (type 0 with no delegate: the plain list).
  // The choosing delegate belongs to the infrared step screens, which are not built yet.
  explicit ShowGatewayIRDataViewController(std::uint8_t type, QObject* parent = nullptr);

  void viewWillAppear(bool animated) override;
  void updateTheGatewayData() override;
  const std::vector<std::shared_ptr<IRDataInfo>>& dataSource() const { return data_; }

 signals:
  void gatewayDataReloaded();

 private:
  std::uint8_t type_;
  std::vector<std::shared_ptr<IRDataInfo>> data_;
};
