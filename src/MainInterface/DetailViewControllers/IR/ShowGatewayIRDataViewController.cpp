#include "MainInterface/DetailViewControllers/IR/ShowGatewayIRDataViewController.h"

#include "MainInterface/DetailTabBarViewController.h"
#include "platform/strings.h"

ShowGatewayIRDataViewController::ShowGatewayIRDataViewController(std::uint8_t type, QObject* parent)
    : ZqDefaultViewController(parent), type_(type) {
  setTitle(QString::fromStdString(lintel::platform::localizedString("gatewayIRDataList")));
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
