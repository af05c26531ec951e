#include "MainInterface/DetailViewControllers/Divirad/DiviradDetailViewController.h"

DiviradDetailViewController::DiviradDetailViewController(QObject* parent) : ZqDefaultViewController(parent) {}
