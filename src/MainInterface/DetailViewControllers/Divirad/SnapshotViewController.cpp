#include "MainInterface/DetailViewControllers/Divirad/SnapshotViewController.h"

SnapshotViewController::SnapshotViewController(QObject* parent) : ZqDefaultViewController(parent) {}
