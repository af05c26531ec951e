// The hub's part of the gateway firmware upgrade: the offer after a gateway information
// report, and the transfer (gateway/GatewayUpgrade.h) with its progress overlay.
#include <QPointer>

#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/UpgradeViews.h"
#include "gateway/GatewayUpgrade.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/log.h"

using lintel::gateway::GatewayUpgradeTransfer;
using lintel::platform::mainQueue;

// Builds the transfer on first use and then returns the same object, so starting, sending a
// package, checking the CRC and stopping all work on one transfer's state. Even a stop that comes
// first creates it.
lintel::gateway::GatewayUpgradeTransfer& DetailTabBarViewController::upgradeTransfer() {
  if (!upgrade_) {
    GatewayUpgradeTransfer::Hooks hooks;
    // This hook holds a plain this; the transfer it is moved into belongs to upgrade_, a member of
    // the same controller.
    hooks.setIsUpdatingGateway = [this](bool updating) { isUpdatingGateway_ = updating; };
    hooks.progress = [](std::uint64_t count, std::uint64_t sent) {
      UpgradeProgressView::defaultUpgradeProgressView()->progressHasChangedWithPackageCount(count, sent);
    };
    hooks.succeeded = [] { UpgradeProgressView::defaultUpgradeProgressView()->updateSuccess(); };
    hooks.failed = [] { UpgradeProgressView::defaultUpgradeProgressView()->updateFailed(); };
    upgrade_ = std::make_unique<GatewayUpgradeTransfer>(link_, std::move(hooks));
  }
  return *upgrade_;
}

std::vector<std::uint8_t> DetailTabBarViewController::binaryFileDataForUpgradeByType(std::uint64_t type) const {
  return lintel::gateway::loadFirmwareImage(type);
}

void DetailTabBarViewController::sendGatewayUpgradePackagesFromBinaryFileByType(std::uint64_t type) {
  // The overlay gets its hub before the transfer starts, so progress reported through the hooks
  // finds it already set.
  UpgradeProgressView::defaultUpgradeProgressView()->setHub(this);
  upgradeTransfer().start(binaryFileDataForUpgradeByType(type));
}

void DetailTabBarViewController::sendOnePackage() { upgradeTransfer().sendOnePackage(); }

void DetailTabBarViewController::checkCRC() { upgradeTransfer().checkCRC(); }

// Stops the transfer, then raises the flag that checkFirmwareOfferForVersion lowers.
void DetailTabBarViewController::stopUpgradeGateway() {
  upgradeTransfer().stop();
  if (neighbours_.setShouldUpdateGateway) neighbours_.setShouldUpdateGateway(true);
}

void DetailTabBarViewController::checkFirmwareOfferForVersion(const QString& gatewayVersion) {
  // Lowered before any test, so the flag stays false on every early return below.
  if (neighbours_.setShouldUpdateGateway) neighbours_.setShouldUpdateGateway(false);
  const auto offer = lintel::gateway::firmwareUpgradeOffer(gatewayVersion.toStdString());
  if (!offer) return;
  // Only a gateway reached on the home network takes firmware.
  const std::uint64_t mode = neighbours_.currentLoginMode ? neighbours_.currentLoginMode() : 0;
  // Without a currentLoginMode callback the mode is 0, which passes as the home network.
  if (mode != 0) {
    LINTEL_LOGI("upgrade", "gateway %s could take %s, but not through the cloud relay",
                qPrintable(gatewayVersion), offer->targetVersion.c_str());
    return;
  }
  // The prompt is shown in a later turn of the main queue, when this controller may be gone. The
  // closure therefore carries a QPointer and copies of the offer's values.
  QPointer<DetailTabBarViewController> self(this);
  const QString target = QString::fromStdString(offer->targetVersion);
  const std::uint64_t type = offer->type;
  mainQueue().post([self, target, gatewayVersion, type] {
    if (!self) return;
    auto* prompt = ShouldUpgradeView::defaultShouldShowUpgradeView();
    prompt->setHub(self);
    prompt->showWithNewVersion(target, gatewayVersion, type);
  });
}
