#include "MainInterface/DetailViewControllers/Sensor/Screens/PermitSensorAlertCell.h"

#include "platform/log.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/text_style.h"
#include "platform/ui/wrapped_text.h"

using namespace lintel::platform;

namespace {

constexpr std::uint32_t kTemperatureHumidity = 0x0302, kZoneDevice = 0x0402, kWarningDevice = 0x0403;

bool getFlag(const DeviceInfo& d, int item) {
  switch (item) {
    case 0: return d.permitAlert1_H();
    case 1: return d.permitAlert1_L();
    case 2: return d.permitAlert2_H();
    case 3: return d.permitAlert2_L();
    case 4: return d.permitTamperAlert();
    case 5: return d.permitLowEnergyAlert();
    default: return d.permitSensorLinkAlert();
  }
}

void setFlag(DeviceInfo& d, int item, bool on) {
  switch (item) {
    case 0: d.setPermitAlert1_H(on); break;
    case 1: d.setPermitAlert1_L(on); break;
    case 2: d.setPermitAlert2_H(on); break;
    case 3: d.setPermitAlert2_L(on); break;
    case 4: d.setPermitTamperAlert(on); break;
    case 5: d.setPermitLowEnergyAlert(on); break;
    default: d.setPermitSensorLinkAlert(on); break;
  }
}

// An item's label at the largest size, from its own down to the least legible one, at which
// its text takes two lines at most in its box, each word whole and no character alone on a
// line: a narrow column reads "On: low / battery alarm" rather than three smaller lines.
void fitOnTwoLines(Label* label) {
  QFont f = label->font();
  const QRect box = label->contentsRect();
  int size = label->property("ownSize").toInt();
  for (; size > kLeastFontSize; --size) {
    f.setPixelSize(size);
    const QFontMetrics fm(f);
    const QStringList lines = wrappedLines(label->text(), f, wrapWidthWithoutLoneCharacter(label->text(), f, box.width()));
    bool fits = lines.size() <= 2 && lines.size() * fm.height() <= box.height();
    for (const QString& line : lines) fits = fits && fm.horizontalAdvance(line.trimmed()) <= box.width();
    if (fits) break;
  }
  f.setPixelSize(size);
  label->setFont(f);
}

}  // namespace

double hightForCellWithDeviceID(std::uint32_t deviceID, std::uint32_t zone) {
  if (deviceID == kTemperatureHumidity) return 72;
  if (deviceID == kWarningDevice && zone == 549) return 113;
  if (deviceID != kZoneDevice) return 72;
  switch (zone) {
    case 13: case 21: case 40: case 0x8000: case 42: case 44: case 45: return 154;
    case 43: case 549: return 113;
    case 277: return 72;
    default: return 0;
  }
}

PermitSensorAlertCell::PermitSensorAlertCell(const QString& reuseIdentifier)
    : TableViewCell(StyleDefault, reuseIdentifier) {
  setSelectionStyle(SelectionNone);
}

void PermitSensorAlertCell::fillWithDeviceInfo(const std::shared_ptr<DeviceInfo>& device, double hight) {
  currentDeviceInfo_ = device;
  theHight_ = hight;
  resetContents();
}

QString PermitSensorAlertCell::title(int item) const {
  const QString* titles[] = {&title1_H_, &title1_L_, &title2_H_, &title2_L_, &tamper_, &lowEngery_, &linkStr_};
  return item >= 0 && item < 7 ? *titles[item] : QString();
}

std::uint8_t PermitSensorAlertCell::typeWithDeviceID(std::uint32_t deviceID, std::uint32_t zone) {
  title1_H_.clear();
  title1_L_.clear();
  title2_H_.clear();
  title2_L_.clear();
  tamper_ = text("tamperAl");
  lowEngery_ = text("lowEnergyAl");
  linkStr_ = text("linkAl");
  iconName_ = "icon_help";
  auto alarm1 = [&](const char* icon, const char* raised, const char* cleared) -> std::uint8_t {
    iconName_ = icon;
    title1_H_ = text(raised);
    title1_L_ = text(cleared);
    return 115;  // items 0, 1, 4, 5, 6
  };
  if (deviceID == kTemperatureHumidity) {
    iconName_ = "icon_device_sensor_temperature";
    return 96;  // low battery, linkage
  }
  // Warning devices raise the notices of the warning zone.
  if (deviceID == kWarningDevice && zone == 549) deviceID = kZoneDevice;
  if (deviceID != kZoneDevice) return 0;
  switch (zone) {
    case 13: return alarm1("icon_device_sensor_occupancy_normal", "someOneAl", "noOneAl");
    case 21: return alarm1("icon_device_sensor_generic_door_normal", "doorOpenAl", "doorCloseAl");
    // Zone 0x8000 is a fire zone too: its notices are those of zone 40.
    case 40:
    case 0x8000: return alarm1("icon_device_sensor_hvac_smog_normal", "smokeAl", "noSmokeAl");
    case 42: return alarm1("icon_device_sensor_hvac_water", "waterAl", "noWaterAl");
    case 45: return alarm1("icon_device_sensor_hvac_shake", "shakeAl", "noShakeAl");
    case 43:
      iconName_ = "icon_device_sensor_hvac_burn_gas_normal";
      title2_H_ = text("gasAl");
      title2_L_ = text("noGasAl");
      return 92;  // items 2, 3, 4, 6
    case 44:
      // The emergency is alarm 2 of this zone, as the report handling reads it.
      iconName_ = "icon_device_sensor_hvac_emergency";
      title2_H_ = text("emergencyAl");
      title2_L_ = text("noEmergencyAl");
      return 124;  // items 2 to 6
    case 277: iconName_ = "icon_device_sensor_hvac_remote_ctl"; return 80;  // tamper, linkage
    case 549: iconName_ = "icon_device_sensor_hvac_alert"; return 112;      // tamper, low battery, linkage
    default: return 0;
  }
}

void PermitSensorAlertCell::resetContents() {
  // Only the views of the previous fill go: the picture and the labels of the base cell stay,
  // as the base cell lays them out on every resize.
  for (const QPointer<QWidget>& w : itemViews_)
    if (w) {
      w->hide();
      w->deleteLater();
    }
  itemViews_.clear();
  labelsArray_.clear();
  auto device = currentDeviceInfo_.lock();
  if (!device) return;
  const std::uint8_t mask = typeWithDeviceID(device->deviceId(), device->zoneType());
  LINTEL_LOGD("sensor-alarms", "type:0x%02x", unsigned(mask));
  int position = 0;
  for (int n = 0; n < 7; ++n)
    if (mask & (1u << n)) addItemAtIndex(position++, n);
  placeItems();  // with every item in: a last one alone in its row takes the row
}

void PermitSensorAlertCell::addItemAtIndex(int index, int tag) {
  auto device = currentDeviceInfo_.lock();
  if (!device) return;
  // One picture and one name for the cell, shared by its items (each item once drew its own
  // copy over the others').
  QWidget* icon = itemViews_.size() >= 4 ? itemViews_[0].data() : nullptr;
  QWidget* name = itemViews_.size() >= 4 ? itemViews_[1].data() : nullptr;
  if (!icon || !name) {
    auto* picture = new ImageView(contentView());
    picture->setObjectName("sensorIcon");
    picture->setImage(imageNamed(iconName_, QSize(45, 45)));
    auto* nameLabel = new Label(contentView());
    nameLabel->setObjectName("sensorName");
    nameLabel->setTextColor(Qt::black);
    nameLabel->setText(QString::fromStdString(device->deviceName().value_or("")));
    icon = picture;
    name = nameLabel;
  }
  auto* sw = new Switch(contentView());
  sw->setObjectName(QString("itemSwitch%1").arg(tag));
  sw->setProperty("tag", tag);
  sw->setOn(getFlag(*device, tag));
  auto* label = new Label(contentView());
  label->setObjectName(QString("itemLabel%1").arg(tag));
  label->setProperty("tag", tag);
  label->setTextColor(Qt::black);
  label->setNumberOfLines(0);
  label->setAdjustsFontSizeToFitWidth(true);
  label->setProperty("ownSize", QFontInfo(label->font()).pixelSize());
  labelsArray_.push_back(label);
  for (QWidget* v : std::initializer_list<QWidget*>{sw, label}) v->setProperty("position", index);
  for (QWidget* v : std::initializer_list<QWidget*>{icon, name, sw, label}) itemViews_.emplace_back(v);
  placeItem(index, icon, name, sw, label);
  for (QWidget* v : std::initializer_list<QWidget*>{icon, name, sw, label}) v->show();
  connect(sw, &Switch::toggled, this, [this, tag, sw] { actionValueChanged(tag, sw); });
  actionValueChanged(tag, sw);
}

// One item's views in the row's own width (the list's, less its scroll bar where one shows).
void PermitSensorAlertCell::placeItem(int index, QWidget* icon, QWidget* name, QWidget* sw, QWidget* label) {
  const int w = contentView()->width();
  const int h = int(theHight_);
  // The name and each item's words keep the gap a row keeps from the picture and the switch
  // before them.
  constexpr int kGap = 8;
  icon->setGeometry(5, (h - 40) / 2, 45, 45);
  name->setGeometry(50 + kGap, 1, std::max(0, w - 50 - 2 * kGap), 40);
  // Two columns: the first at 50, the second from the middle of what the icon leaves.
  const int second = (w - 55) / 2 + 55;
  const int x = index % 2 == 0 ? 50 : second;
  const int y = index < 2 ? 41 : index < 4 ? 82 : 123;
  // The switch at its own size (51 x 31) at the top of its row: rows are 41 apart from 41 on,
  // and the cell ends 31 below the last row's top (72, 113 or 154).
  const QSize switchSize = sw->sizeHint();
  sw->setGeometry(x, y, switchSize.width(), switchSize.height());
  // The label takes the room its row gives, before its words wrap or shrink: from just after
  // the switch to just before the next column's switch, or to the row's end where its item has
  // no neighbour on its right (the last of an odd number, alone in its row); from the gap above
  // the switch down to its foot (where the cell ends under the last row). Its whole text wraps
  // onto two lines where one is too short.
  const bool neighbourOnRight = index % 2 == 0 && index + 1 < int(itemViews_.size() / 4);
  const int left = sw->geometry().right() + 1 + kGap;
  // (Its words keep the gap a row keeps from the window's edge.)
  const int right = neighbourOnRight ? second - 7 : w - 8;
  label->setGeometry(left, y - 9, std::max(0, right - left), 40);
  fitOnTwoLines(static_cast<Label*>(label));
}

void PermitSensorAlertCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  placeItems();
}

void PermitSensorAlertCell::placeItems() {
  for (std::size_t i = 0; i + 3 < itemViews_.size(); i += 4) {
    QWidget* v[4] = {itemViews_[i], itemViews_[i + 1], itemViews_[i + 2], itemViews_[i + 3]};
    if (!v[0] || !v[1] || !v[2] || !v[3]) continue;
    placeItem(v[2]->property("position").toInt(), v[0], v[1], v[2], v[3]);
  }
}

Label* PermitSensorAlertCell::getLabel(int item) const {
  Label* found = nullptr;
  for (const auto& l : labelsArray_)
    if (l && l->property("tag").toInt() == item) found = l;
  return found;
}

Switch* PermitSensorAlertCell::itemSwitch(int item) const {
  for (Switch* s : switches())
    if (s->property("tag").toInt() == item) return s;
  return nullptr;
}

std::vector<Switch*> PermitSensorAlertCell::switches() const {
  std::vector<Switch*> out;
  for (const QPointer<QWidget>& w : itemViews_)
    if (auto* s = qobject_cast<Switch*>(w.data())) out.push_back(s);
  return out;
}

void PermitSensorAlertCell::actionValueChanged(int item, Switch* sender) {
  const bool on = sender->isOn();
  if (Label* l = getLabel(item)) {
    l->setText(QString("%1%2").arg(text(on ? "permit" : "forbid"), title(item)));
    fitOnTwoLines(l);
  }
  if (auto device = currentDeviceInfo_.lock()) setFlag(*device, item, on);
}
