#include "MainInterface/DetailViewControllers/IR/Match/IRMatchTrademarkViewController.h"

#include "platform/strings.h"

IRMatchTrademarkViewController::IRMatchTrademarkViewController(std::int64_t type, std::shared_ptr<IRSceneInfo> room,
                                                               const std::shared_ptr<DeviceInfo>& transponder)
    : type_(type), room_(std::move(room)), transponder_(transponder) {
  setTitle(QString::fromStdString(lintel::platform::localizedString("match")));
}
