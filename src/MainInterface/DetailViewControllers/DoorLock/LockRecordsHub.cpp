/*
 * Keeps one process-wide QPointer to the hub, so lockRecordsHub() returns null before a set and
 * after the hub is destroyed.
 */
#include "MainInterface/DetailViewControllers/DoorLock/LockRecordsHub.h"

#include <QPointer>

#include "MainInterface/DetailTabBarViewController.h"

namespace {
QPointer<DetailTabBarViewController>& slot() {
  static QPointer<DetailTabBarViewController> hub;
  return hub;
}
}  // namespace

DetailTabBarViewController* lockRecordsHub() { return slot().data(); }
void setLockRecordsHub(DetailTabBarViewController* hub) { slot() = hub; }
