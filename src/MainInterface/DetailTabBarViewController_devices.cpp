// The hub's handling of device reports: new and known devices, state, level, hue and
// saturation, and the sensor and lock reports. All on the main thread.
#include <QPointer>

#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/HubInternal.h"
#include "platform/notification_center.h"
#include "platform/user_defaults.h"

using namespace lintel::hub;

void DetailTabBarViewController::raiseLowEnergyNotice(const std::shared_ptr<DeviceInfo>& device) {
  if (!neighbours_.addLocalNotification) return;
  const QString text = QStringLiteral("[%1] %2").arg(qtext(device->deviceName()), localized("sensorLowEnergy"));
  neighbours_.addLocalNotification(text, 2, device);
}

void DetailTabBarViewController::iOSSDK_GetANewDevice(std::shared_ptr<DeviceInfo> device) {
  if (!device) return;
  auto update = model_.addOrUpdateDevice(
      std::move(device), [this](const DeviceInfo& d) { return deviceType(d).toStdString(); });
  const auto& d = update.device;
  if (!update.isNew) {
    if (update.lowEnergy) raiseLowEnergyNotice(d);
    if (!update.zoneTypeChanged) {
      // A load after a reconnect reports every known device again: one that is back online
      // (or in another state) is drawn anew on the tab shown, as a state report does.
      if (update.shownChanged) reloadSelectedTabTile(kDeviceTab, kReloadDevices, d->uId());
      return;
    }
  } else {
    if (d->deviceId() == 0x000A && neighbours_.searchPushDeviceWithDevice) neighbours_.searchPushDeviceWithDevice(d);
    if (isPermittingJoinGateway_) {
      lintel::platform::NotificationCenter::defaultCenter().post(kPermitJoinGatewayNotification, {}, d);
    }
  }
  scheduleCoalescedReload(kDeviceTab, kReloadDevices);
}

void DetailTabBarViewController::iOSSDK_GetDeviceState(std::uint8_t state, std::uint32_t uid) {
  auto d = model_.deviceByUid(uid);
  if (!d) return;
  if (d->deviceState() != state || d->deviceStatus() == 0) {
    d->setDeviceState(state);
    d->setDeviceStatus(1);
    if (state & 0x80) raiseLowEnergyNotice(d);
    reloadSelectedTabTile(kDeviceTab, kReloadDevices, uid);
  }
  if (auto* delegate = stateChangedDelegate()) delegate->deviceOnOffStateChanged(d);
}

void DetailTabBarViewController::iOSSDK_GetDeviceLevel(std::uint8_t level, std::uint32_t uid) {
  auto d = model_.deviceByUid(uid);
  if (!d) return;
  d->setDeviceLevel(level);
  if (d->deviceStatus() == 0) {
    d->setDeviceStatus(1);
    reloadSelectedTabTile(kDeviceTab, kReloadDevices, uid);
  }
  if (auto* delegate = stateChangedDelegate()) delegate->deviceLevelChanged(d);
}

void DetailTabBarViewController::iOSSDK_GetDeviceHue(std::uint8_t hue, std::uint32_t uid) {
  auto d = model_.deviceByUid(uid);
  if (!d) return;
  d->setHuesat(static_cast<std::uint16_t>(hue << 8 | (d->huesat() & 0x00FF)));
  if (auto* delegate = stateChangedDelegate()) delegate->deviceHueChanged(d);
}

void DetailTabBarViewController::iOSSDK_GetDeviceSat(std::uint8_t sat, std::uint32_t uid) {
  auto d = model_.deviceByUid(uid);
  if (!d) return;
  d->setHuesat(static_cast<std::uint16_t>((d->huesat() & 0xFF00) | sat));
  if (auto* delegate = stateChangedDelegate()) delegate->deviceSatChanged(d);
}

void DetailTabBarViewController::iOSSDK_GetDeviceColorTemperature(std::uint16_t temperature, std::uint32_t uid) {
  // The control screen opens at the last temperature a lamp reported.
  lintel::platform::mainQueue().post([temperature, uid] {
    if (auto d = defaultDetailTabBarViewController()->model().deviceByUid(uid)) d->setColorTemprtature(temperature);
  });
}
