#include "MainInterface/DetailViewControllers/Automation/SceneViewController.h"

#include "platform/strings.h"

SceneViewController::SceneViewController(QObject* parent) : ZqDefaultViewController(parent) {
  tabBarItem()->setTitle(QString::fromStdString(lintel::platform::localizedString("scene")));
}

void SceneViewController::reloadSceneManagerType() {
  reloadSceneTableView();
  setTheNavigationView();
}

void SceneViewController::reloadSceneTableView() { emit sceneTableReloaded(); }
