// The push model: one object for the process (sharedInstanced()). It routes the pushes the
// application delegate hands it by their "vendor" and, later, registers and unregisters push
// with the gateway maker's cloud for each account and lock.
//
// It reaches the hub through two hooks the hub installs: the door-lock list (typed list 5)
// and the opening of a lock's screens (device tab, lock screen, history screen on top).
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/queues.h"
#include "platform/value.h"

class DeviceInfo;

class ZqNudgerModel {
 public:
  using DoorLocks = std::function<std::vector<std::shared_ptr<DeviceInfo>>()>;
  using OpenLockScreens = std::function<void(const std::shared_ptr<DeviceInfo>&)>;

  static ZqNudgerModel& sharedInstanced();

  // "Torvim": a lock push; its "uuid" becomes the pending lock, opened at once when the lock
  // list holds it. "Ostra": handed to the door-viewer model. Anything else: nothing.
  void dealRomoteMessageWithDic(const lintel::platform::Dictionary& payload);
  // When a lock push is pending for this device: clears it and, 0.5 s later on the main
  // queue, opens the lock's screens.
  void searchPushDeviceWithDevice(const std::shared_ptr<DeviceInfo>& device);

  // Cloud push registration (the gateway maker's push endpoint): not reachable yet; each
  // logs what it would ask and sends nothing.
  void searchDeviceIsSetPush();
  void setSetBlock(std::function<void(bool)> block) { setBlock_ = std::move(block); }
  void setAllDevicePush();
  void removeAllDevicePush();
  void removeLockPushWithUserName(const QString& userName, const QString& passWord);

  void setDoorLocksHook(DoorLocks hook) { doorLocks_ = std::move(hook); }
  void setOpenLockScreensHook(OpenLockScreens hook) { openLockScreens_ = std::move(hook); }

  bool isLockPushPending() const { return pushPending_; }
  std::uint32_t pushLockUid() const { return pushUid_; }

  // Back to the state at start (tests).
  void resetForTests();

 private:
  ZqNudgerModel() = default;

  bool pushPending_ = false;
  std::uint32_t pushUid_ = 0;
  std::function<void(bool)> setBlock_;
  DoorLocks doorLocks_;
  OpenLockScreens openLockScreens_;
};
