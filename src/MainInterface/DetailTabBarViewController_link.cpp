// The hub's part in a lost gateway link. The link reconnects by itself for a while; when it
// gives up it tells the hub (iOSSDK_LostConnect), which shows the loss: the toast
// "lostConnect" and every device offline (the grey dot of the tiles, "offline" on the rows).
// While the link is lost a tap on a tile, a row or a control starts the application
// delegate's reconnect, one at a time; when it succeeds the hub loads the gateway's lists
// again as after a login, and the devices come back online from the gateway's answers.
#include <QPointer>

#include "Common/Toast.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/HubInternal.h"
#include "platform/log.h"

using namespace lintel::hub;

namespace {
constexpr const char* kTag = "hub";
}  // namespace

void DetailTabBarViewController::iOSSDK_LostConnect() {
  LINTEL_LOGW(kTag, "the gateway link is lost");
  linkLost_ = true;
  for (const auto& device : model_.allTheDevicesArray())
    if (device) device->setDeviceStatus(0);
  // The tiles shown now draw their dots again, and the visible device tab fills anew.
  for (const auto& tile : deviceModelViewArray_)
    if (tile) invoke(tile, "setTheDeviceStatus");
  reloadSelectedTabNow(kDeviceTab, kReloadDevices);
  alertCommandNotSent();
}

void DetailTabBarViewController::alertCommandNotSent() { Toast::alertWithDefaultColorMSG(localized("lostConnect")); }

bool DetailTabBarViewController::refuseWhileLinkLost() {
  if (!linkLost_) return false;
  alertCommandNotSent();
  reconnectAfterLoss();
  return true;
}

void DetailTabBarViewController::reconnectAfterLoss() {
  if (reconnecting_) return;
  if (!neighbours_.reconnectGateway) {
    LINTEL_LOGW(kTag, "no reconnect to start");
    return;
  }
  reconnecting_ = true;
  QPointer<DetailTabBarViewController> self(this);
  neighbours_.reconnectGateway([self](int result) {
    if (!self) return;
    self->reconnecting_ = false;
    if (result < 1) return;  // the reconnect toasted its failure; the next tap tries again
    // The application delegate tells the hub of every reconnect of its own before it answers
    // (the loss is over then, and the lists are loading): nothing more to do.
    if (self->linkLost_) self->gatewayReconnected();
  });
}

void DetailTabBarViewController::gatewayReconnected() {
  LINTEL_LOGI(kTag, "the gateway link is back: loading its lists");
  linkLost_ = false;
  resetDetailTabBarViewControllerData();
}
