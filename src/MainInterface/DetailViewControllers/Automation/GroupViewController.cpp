#include "MainInterface/DetailViewControllers/Automation/GroupViewController.h"

#include "platform/strings.h"

GroupViewController::GroupViewController(QObject* parent) : ZqDefaultViewController(parent) {
  tabBarItem()->setTitle(QString::fromStdString(lintel::platform::localizedString("group")));
}

void GroupViewController::reloadGroupManagerType() {
  reloadGroupTableView();
  setTheNavigationView();
}

void GroupViewController::reloadGroupTableView() { emit groupTableReloaded(); }
