#include "MainInterface/DetailViewControllers/Divirad/YKDiviradViewController.h"

#include "platform/strings.h"
#include "platform/ui/tab_bar_controller.h"

namespace {
QString text(const char* key) { return QString::fromStdString(lintel::platform::localizedString(key)); }
}  // namespace

YKDiviradViewController::YKDiviradViewController(QObject* parent) : ZqDefaultViewController(parent) {
  tabBarItem()->setTitle(text("monitor"));
}

void YKDiviradViewController::reloadDeviceTableView() {
  // The hub is the tab controller; its navigation item is the one on screen.
  auto* hub = tabBarController();
  if (!hub) return;
  const bool manager = hub->property("theCurrentLoginMode").toLongLong() == 1;
  auto* item = hub->navigationItem();
  if (!item->rightBarButtonItem()) item->setRightBarButtonItem(new lintel::platform::BarButtonItem(QString(), {}));
  item->rightBarButtonItem()->setTitle(text(manager ? "add" : "config"));
}
