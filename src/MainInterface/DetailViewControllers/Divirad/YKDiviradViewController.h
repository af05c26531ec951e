// The door-viewer tab (tab 3 of the hub). So far only what the hub and the manager-password
// prompt call.
#pragma once

#include "app/ZqDefaultViewController.h"

class YKDiviradViewController : public ZqDefaultViewController {
  Q_OBJECT
 public:
  explicit YKDiviradViewController(QObject* parent = nullptr);

  // Titles the button on the right of the hub's navigation item "config" in normal user mode
  // and "add" in manager mode.
  Q_INVOKABLE void reloadDeviceTableView();
  // Rebuilds the tab's navigation bar.
  Q_INVOKABLE void reloadMonitorManagerType() { setTheNavigationView(); }
  Q_INVOKABLE void setTheNavigationView() {}

 private:
  lintel::platform::BarButtonItem* rightButton_ = nullptr;
};
