#include "MainInterface/DetailViewControllers/Divirad/VisitorlogViewController.h"

VisitorlogViewController::VisitorlogViewController(QObject* parent) : ZqDefaultViewController(parent) {}
