/*
 * Shows the alarm-capable sensors in a plain table and puts a button in the navigation bar for
 * choosing a main sensor. The constructor keeps the devices it is given as weak references, and
 * processTheDatasource filters them into strong ones, which the table callbacks then read by row.
 * viewDidLoad builds the table; each appearance and each rotation sizes it and reloads its rows.
 */
#include "MainInterface/DetailViewControllers/Sensor/Screens/SensorAlertViewController.h"

#include "MainInterface/DefaultHub.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Sensor/Screens/PermitSensorAlertCell.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/application.h"

using namespace lintel::platform;

SensorAlertViewController::SensorAlertViewController(const std::vector<std::shared_ptr<DeviceInfo>>& devices,
                                                     QObject* parent)
    : ZqDefaultViewController(parent) {
  for (const auto& d : devices) theDeviceArray_.push_back(d);
  processTheDatasource();
  setTitle(text("sensorAlertCtl"));
}

void SensorAlertViewController::processTheDatasource() {
  datasource_.clear();
  for (const auto& weak : theDeviceArray_) {
    auto d = weak.lock();
    // A device that was released after the list was handed over can no longer be locked and is
    // passed over.
    if (!d) continue;
    // The zone matters for two of the ids: 0x0402 is listed with zone 21 but not with zone 0, and
    // 0x0403 needs exactly zone 549. A 0x0302 sensor passes whatever its zone.
    const bool listed = d->deviceId() == 0x0302 || (d->deviceId() == 0x0402 && d->zoneType() != 0) ||
                        (d->deviceId() == 0x0403 && d->zoneType() == 549);
    if (listed) datasource_.push_back(d);
  }
}

double SensorAlertViewController::hightForCellWithDeviceID(std::uint32_t deviceID, std::uint32_t zone) {
  // The leading :: selects the free function of the same name. Without it the call would resolve
  // to this member and recurse without end.
  return ::hightForCellWithDeviceID(deviceID, zone);
}

void SensorAlertViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  view()->setObjectName("sensorAlertView");
  view()->setStyleSheet("#sensorAlertView { background-color: white; }");
  tableview_ = new TableView(TableViewStyle::Plain, view());
  tableview_->setObjectName("tableview");
  tableview_->setBackgroundColor(Qt::transparent);
  tableview_->setAllowsSelection(false);
  tableview_->setDataSource(this);
  tableview_->setDelegate(this);
  auto* button = new Button;
  button->setObjectName("selectMainItemButton");
  button->resize(80, 30);
  button->setTitle(text("selectMainItem"));
  button->setTitleColor(Qt::white);
  button->setTitleAdjustsFontSizeToFitWidth(true);
  connect(button, &Button::touchUpInside, this, [this] { selectMainItemClick(); });
  selectMainItemButton_ = button;
  navigationItem()->setRightBarButtonItem(new BarButtonItem(button));
}

void SensorAlertViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  // An unknown orientation counts as portrait.
  isGoingToPortrait_ = isPortrait(interfaceOrientation()) || interfaceOrientation() == OrientationUnknown;
  setCurrentOrientation(interfaceOrientation());
  layoutTable();
  tableview_->reloadData();
}

void SensorAlertViewController::viewDidLayoutSubviews() { layoutTable(); }

void SensorAlertViewController::layoutTable() {
  // A layout pass can come before viewDidLoad has made the table, when the pointer is still null.
  if (tableview_) tableview_->setGeometry(view()->rect());
}

void SensorAlertViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o,
                                                                                     double duration) {
  ZqDefaultViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, duration);
  isGoingToPortrait_ = isPortrait(o);
  QPointer<SensorAlertViewController> self(this);
  // Posted, so that the table is measured after this call has returned. The QPointer reads null if
  // the screen is destroyed before the block runs.
  mainQueue().post([self] {
    if (!self) return;
    self->layoutTable();
    self->tableview_->reloadData();
  });
}

void SensorAlertViewController::selectMainItemClick() {
  // The hub answers: buttons 1 to 3 open the chooser of the kinds 0 to 2.
  auto* alert = new AlertView(text("selectMainItem"), QString(), hub(), text("cancel"),
                              {text("pm2.5"), text("humiture"), text("magnetometer")});
  alert->setObjectName("mainItemAlert");
  mainItemAlert_ = alert;
  alert->show();
}

int SensorAlertViewController::tableViewNumberOfRowsInSection(TableView*, int) { return int(datasource_.size()); }

TableViewCell* SensorAlertViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  // A null cell and a cell of another class both come out of the cast as null, and a new cell is
  // made.
  auto* cell = qobject_cast<PermitSensorAlertCell*>(tv->dequeueReusableCellWithIdentifier(PermitSensorAlertCell::kIdentifier));
  if (!cell) cell = new PermitSensorAlertCell;
  const auto& d = datasource_[ip.row];
  // The cell is given the same height that tableViewHeightForRowAtIndexPath reports for the row,
  // so both must keep using one function.
  cell->fillWithDeviceInfo(d, hightForCellWithDeviceID(d->deviceId(), d->zoneType()));
  cell->setBackgroundColor(Qt::white);
  return cell;
}

double SensorAlertViewController::tableViewHeightForRowAtIndexPath(TableView*, IndexPath ip) {
  // A row outside the list gets height 0 instead of reading past the vector: with three devices,
  // rows -1 and 3 both give 0.
  if (ip.row < 0 || ip.row >= int(datasource_.size())) return 0;
  const auto& d = datasource_[ip.row];
  return hightForCellWithDeviceID(d->deviceId(), d->zoneType());
}

double SensorAlertViewController::tableViewHeightForHeaderInSection(TableView*, int) { return 0; }
double SensorAlertViewController::tableViewHeightForFooterInSection(TableView*, int) { return 0; }
