// The hub's seven delegate protocols. A screen that is shown sets itself as the hub's delegate
// of the kind it needs (the hub holds it weakly: a screen that has gone away hears nothing).
// Optional operations have empty bodies; required ones are pure.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/value.h"

class DeviceInfo;
class TaskDeviceAction;

class SensorDataComeDelegate {
 public:
  virtual ~SensorDataComeDelegate() = default;
  virtual void sensorDataComeWithSensor(const std::shared_ptr<DeviceInfo>& sensor) { (void)sensor; }
  virtual void sensorDeviceTaskComeWithSensor(const std::shared_ptr<DeviceInfo>& sensor,
                                              const std::shared_ptr<TaskDeviceAction>& taskDeviceAction) {
    (void)sensor, (void)taskDeviceAction;
  }
};

class DeviceStateChangedDelegate {
 public:
  virtual ~DeviceStateChangedDelegate() = default;
  virtual void deviceOnOffStateChanged(const std::shared_ptr<DeviceInfo>& device) { (void)device; }
  virtual void deviceLevelChanged(const std::shared_ptr<DeviceInfo>& device) { (void)device; }
  virtual void deviceHueChanged(const std::shared_ptr<DeviceInfo>& device) { (void)device; }
  virtual void deviceSatChanged(const std::shared_ptr<DeviceInfo>& device) { (void)device; }
};

class GatewayIRDataDelegate {
 public:
  virtual ~GatewayIRDataDelegate() = default;
  virtual void updateTheGatewayData() = 0;
};

class GotTimerInfoDelegate {
 public:
  virtual ~GotTimerInfoDelegate() = default;
  virtual void receiveANewTimerInformation() = 0;
};

// doorLock:controllable:, doorLock:isOpen:, doorLock:reportData:cluster:attrib:, doorLock:batteryPower:.
class DoorLockInfoDelegate {
 public:
  virtual ~DoorLockInfoDelegate() = default;
  virtual void doorLock(std::uint32_t uid, bool controllable) = 0;
  virtual void doorLockIsOpen(std::uint32_t uid, bool isOpen) = 0;
  virtual void doorLockReportDataClusterAttrib(std::uint32_t uid, const lintel::platform::Data& reportData, std::uint16_t cluster,
                                               std::uint16_t attrib) = 0;
  virtual void doorLockBatteryPower(std::uint32_t uid, std::int64_t batteryPower) = 0;
};

// doorLock:isRefresh: (named apart from DoorLockInfoDelegate's doorLock, which a lock screen
// implements as well).
class DoorLockRefreshDelegate {
 public:
  virtual ~DoorLockRefreshDelegate() = default;
  virtual void doorLockIsRefresh(std::uint32_t uid, bool isRefresh) = 0;
};

class DeviceBadgeNumberDelegate {
 public:
  virtual ~DeviceBadgeNumberDelegate() = default;
  virtual void refreshBadgeViewWithDeviceInfo(const std::shared_ptr<DeviceInfo>& device) { (void)device; }
};
