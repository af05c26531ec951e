#include "MainInterface/DetailViewControllers/Divirad/DeviceManageViewController.h"

DeviceManageViewController::DeviceManageViewController(QObject* parent) : ZqDefaultViewController(parent) {}
