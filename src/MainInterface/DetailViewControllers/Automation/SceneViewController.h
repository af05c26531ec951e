// The scenes tab (tab 1 of the hub). So far only what the hub and the manager-password prompt
// call: both reloads, each of which tells listeners through sceneTableReloaded().
#pragma once

#include "app/ZqDefaultViewController.h"

class SceneViewController : public ZqDefaultViewController {
  Q_OBJECT
 public:
  explicit SceneViewController(QObject* parent = nullptr);

  // Reloads the scene table and rebuilds the navigation bar for the current user mode.
  Q_INVOKABLE void reloadSceneManagerType();
  // Reloads the scene table only.
  Q_INVOKABLE void reloadSceneTableView();
  Q_INVOKABLE void setTheNavigationView() {}

 signals:
  void sceneTableReloaded();
};
