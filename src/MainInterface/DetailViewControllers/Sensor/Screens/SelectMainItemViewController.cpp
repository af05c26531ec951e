/*
 * Lets the user choose which device the hub holds as the main one for a kind, where currentType_
 * is 0, 1 or 2. The constructor collects the hub's devices and filters them into datasource_,
 * which feeds the table. The choice itself lives in the hub: theMainItem() reads it and
 * setTheMainItem() writes it, both switching on the same type. A tap changes the hub's choice and
 * reloads the table, which draws the tick from the hub again.
 */
#include "MainInterface/DetailViewControllers/Sensor/Screens/SelectMainItemViewController.h"

#include <algorithm>

#include "MainInterface/DefaultHub.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "platform/qt/composed_text.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"

using namespace lintel::platform;

namespace {

// Indexed by the screen's type, so the order must match the cases 0, 1 and 2 of the switches
// below.
const char* const kTitleKeys[] = {"pm2.5", "humiture", "magnetometer"};

}  // namespace

void LYCell::layoutSubviews() {
  // Taken before the base layout moves the title, to recognise a subtitle still standing where the
  // previous pass put it.
  const int oldTitleX = textLabel()->x();
  TableViewCell::layoutSubviews();
  QWidget* content = contentView();
  const int side = std::min(content->width(), content->height());
  // The picture is a square as large as the content allows. In a content area 44 high and wider
  // than that, it spans x 5 to 48, and the title starts at 48 + 1 + 6 = 55.
  imageView()->setGeometry(5, (content->height() - side) / 2, side, side);
  const int titleX = imageView()->geometry().right() + 1 + 6;
  // A subtitle sharing the title's left edge, now or before the base layout, moves along with it.
  // One standing elsewhere, as beside the title, keeps its place.
  const bool subtitleFollowed = detailTextLabel()->x() == textLabel()->x() || detailTextLabel()->x() == oldTitleX;
  // Beside a tick the texts run to the content's edge, 7 points before the tick (the tick's
  // place already keeps them off the row's edge); without one, 15 points before the edge.
  const int right = (accessoryType() == AccessoryNone ? content->width() - 15 : content->width()) - 1;
  QRect t = textLabel()->geometry();
  t.setLeft(titleX);
  t.setRight(right);
  textLabel()->setGeometry(t);
  if (subtitleFollowed) {
    QRect d = detailTextLabel()->geometry();
    d.setLeft(titleX);
    d.setRight(right);
    detailTextLabel()->setGeometry(d);
  }
}

SelectMainItemViewController::SelectMainItemViewController(std::uint8_t type, QObject* parent)
    : ZqDefaultViewController(parent), currentType_(type) {
  // The devices are held weakly in this array; the matching ones in datasource_ are held strongly,
  // so a listed row's device stays alive as long as the list does.
  for (const auto& d : hub()->allTheDevicesArray()) theDeviceArray_.push_back(d);
  processTheDatasource();
  // The check on the type guards the array access; a type of 3 or more gets a title without a
  // kind.
  setTitle(type < 3 ? composedTexts("selectMainItem", kTitleKeys[type]) : composedText("selectMainItem", QString()));
}

void SelectMainItemViewController::processTheDatasource() {
  datasource_.clear();
  for (const auto& weak : theDeviceArray_) {
    auto d = weak.lock();
    // A device that has gone since the array was filled is passed over.
    if (!d) continue;
    const std::uint16_t id = d->deviceId();
    bool match = false;
    switch (currentType_) {
      case 0: match = id == 0x0309; break;
      case 1: match = id == 0x0301 || id == 0x0302; break;
      // Device 0x0060 matches whatever its zone, while 0x0402 covers several kinds of sensor and
      // counts only with zone 21; one with zone 40 is left out.
      case 2: match = id == 0x0060 || (id == 0x0402 && d->zoneType() == 21); break;
      default: break;
    }
    if (match) datasource_.push_back(d);
  }
}

QString SelectMainItemViewController::getImageString() const {
  switch (currentType_) {
    case 0: return "icon_device_sensor_intruder_pm250_normal";
    case 1: return "icon_device_sensor_temperature";
    case 2: return "icon_device_sensor_generic_door_normal";
    default: return {};
  }
}

std::shared_ptr<DeviceInfo> SelectMainItemViewController::theMainItem() const {
  switch (currentType_) {
    case 0: return hub()->thePM2_5();
    case 1: return hub()->theTem_Hum();
    case 2: return hub()->theMagnetic();
    default: return nullptr;
  }
}

// A null device clears the choice of this type and leaves the other two alone.
void SelectMainItemViewController::setTheMainItem(std::shared_ptr<DeviceInfo> device) {
  switch (currentType_) {
    case 0: hub()->setThePM2_5(std::move(device)); break;
    case 1: hub()->setTheTem_Hum(std::move(device)); break;
    case 2: hub()->setTheMagnetic(std::move(device)); break;
    default: break;
  }
}

void SelectMainItemViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  view()->setObjectName("selectMainItemView");
  view()->setStyleSheet("#selectMainItemView { background-color: white; }");
  tableview_ = new TableView(TableViewStyle::Grouped, view());
  tableview_->setObjectName("tableview");
  tableview_->setDataSource(this);
  tableview_->setDelegate(this);
}

void SelectMainItemViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  setCurrentOrientation(interfaceOrientation());
  tableview_->setGeometry(view()->rect());
  // Reloading on each appearance picks up a choice changed in the hub in the meantime.
  tableview_->reloadData();
}

void SelectMainItemViewController::viewDidLayoutSubviews() {
  if (tableview_) tableview_->setGeometry(view()->rect());
}

int SelectMainItemViewController::tableViewNumberOfRowsInSection(TableView*, int) { return int(datasource_.size()); }

TableViewCell* SelectMainItemViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  TableViewCell* cell = tv->dequeueReusableCellWithIdentifier(kCellIdentifier);
  if (!cell) cell = new LYCell(kCellIdentifier);
  const auto& d = datasource_[ip.row];
  cell->textLabel()->setText(QString::fromStdString(d->deviceName().value_or("")));
  cell->detailTextLabel()->setText(hub()->deviceType(*d));
  cell->imageView()->setImage(imageNamed(getImageString(), QSize(40, 40)));
  const auto chosen = theMainItem();
  // The tick compares ids rather than pointers, so it survives the hub holding another object for
  // the same device. With nothing chosen the id compared is 0.
  const std::uint32_t chosenUid = chosen ? chosen->uId() : 0;
  cell->setAccessoryType(d->uId() == chosenUid ? TableViewCell::AccessoryCheckmark : TableViewCell::AccessoryNone);
  return cell;
}

double SelectMainItemViewController::tableViewHeightForRowAtIndexPath(TableView*, IndexPath) { return 44; }

void SelectMainItemViewController::tableViewDidSelectRowAtIndexPath(TableView* tv, IndexPath ip) {
  tv->deselectRowAtIndexPath(ip, true);
  if (ip.row < 0 || ip.row >= int(datasource_.size())) return;
  TableViewCell* cell = tv->cellForRowAtIndexPath(ip);
  // The tick on the row decides: a tap on an unticked row chooses its device, and a tap on the
  // ticked one clears the choice.
  if (cell && cell->accessoryType() != TableViewCell::AccessoryCheckmark) {
    cell->setAccessoryType(TableViewCell::AccessoryCheckmark);
    setTheMainItem(datasource_[ip.row]);
  } else {
    if (cell) cell->setAccessoryType(TableViewCell::AccessoryNone);
    setTheMainItem(nullptr);
  }
  // Needed for the row chosen before. With row 0 ticked, a tap on row 2 ticks that cell directly,
  // and only the reload takes the tick off row 0.
  tv->reloadData();
}
