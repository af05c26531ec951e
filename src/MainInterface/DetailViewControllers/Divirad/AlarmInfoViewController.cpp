#include "MainInterface/DetailViewControllers/Divirad/AlarmInfoViewController.h"

AlarmInfoViewController::AlarmInfoViewController(QObject* parent) : ZqDefaultViewController(parent) {}
