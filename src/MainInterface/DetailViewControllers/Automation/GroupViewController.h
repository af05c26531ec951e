// The groups tab (tab 0 of the hub). So far only what the hub and the manager-password prompt
// call: both reloads, each of which tells listeners through groupTableReloaded().
#pragma once

#include "app/ZqDefaultViewController.h"

class GroupViewController : public ZqDefaultViewController {
  Q_OBJECT
 public:
  explicit GroupViewController(QObject* parent = nullptr);

  // Reloads the group table and rebuilds the navigation bar for the current user mode.
  Q_INVOKABLE void reloadGroupManagerType();
  // Reloads the group table only.
  Q_INVOKABLE void reloadGroupTableView();
  Q_INVOKABLE void setTheNavigationView() {}

 signals:
  void groupTableReloaded();
};
