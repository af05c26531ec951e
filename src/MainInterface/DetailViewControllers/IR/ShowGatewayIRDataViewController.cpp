#include "MainInterface/DetailViewControllers/IR/ShowGatewayIRDataViewController.h"

#include "MainInterface/DetailTabBarViewController.h"

ShowGatewayIRDataViewController::ShowGatewayIRDataViewController(std::uint8_t type, QObject* parent)
    : ZqDefaultViewController(parent), type_(type) {
  setTitle(QStringLiteral("网关红外数据列表"));
  data_ = DetailTabBarViewController::defaultDetailTabBarViewController()->allTheIRDataArray();
}

void ShowGatewayIRDataViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  DetailTabBarViewController::defaultDetailTabBarViewController()->setGatewayIRDataDelegate(this);
}

void ShowGatewayIRDataViewController::updateTheGatewayData() {
  data_ = DetailTabBarViewController::defaultDetailTabBarViewController()->allTheIRDataArray();
  emit gatewayDataReloaded();
}
