#include "MainInterface/DetailViewControllers/Device/EquipListCell.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Device/DeviceTabRules.h"
#include "MainInterface/DetailViewControllers/Device/ModeItemView.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/qt/composed_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"

using namespace lintel::platform;

namespace {

JNI_iOS_SDK* gRowLink = nullptr;
JNI_iOS_SDK& rowLink() { return gRowLink ? *gRowLink : JNI_iOS_SDK::defaultJNI_iOS_SDK(); }

QString localized(const std::string& key) { return QString::fromStdString(localizedString(key)); }

const QColor kLightGrey(211, 211, 211);

}  // namespace

void EquipListCell::setGatewayLink(JNI_iOS_SDK* link) { gRowLink = link; }

EquipListCell::EquipListCell(const QString& reuseIdentifier) : TableViewCell(StyleDefault, reuseIdentifier) {
  setObjectName("equipListCell");
  resize(320, kRowHeight);
  QWidget* content = contentView();
  // The invisible button over the whole row, made once and kept behind the other views.
  clickButton_ = new Button(content);
  clickButton_->setObjectName("clickButton");
  connect(clickButton_, &Button::touchUpInside, this, [this] { buttonClick(); });

  icon_ = new ImageView(content);
  icon_->setObjectName("icon");
  icon_->setGeometry(10, 10, 40, 40);
  icon_->setContentMode(ImageView::ScaleAspectFit);
  nameState_ = new Label(content);
  nameState_->setObjectName("nameState");
  nameState_->setGeometry(60, 6, 150, 26);
  nameState_->setFontSize(16);
  type_ = new Label(content);
  type_->setObjectName("type");
  type_->setGeometry(60, 33, 150, 20);
  type_->setFontSize(13);
  type_->setTextColor(QColor(0x6C, 0x6C, 0x70));  // grey that reads on the white row
  // The type's words are shown whole: smaller where the row is narrow (manager mode, long
  // English words). A long name rather loses its middle (fitNameState).
  type_->setAdjustsFontSizeToFitWidth(true);
  switchCtl_ = new Switch(content);
  switchCtl_->setObjectName("switchCtl");
  switchCtl_->setGeometry(250, 15, 51, 31);
  connect(switchCtl_, &Switch::clicked, this, [this] { switchValueChanged(); });
  selectBtn_ = new Button(content);
  selectBtn_->setObjectName("selectBtn");
  selectBtn_->setGeometry(210, 15, 30, 30);
  selectBtn_->setImageScalesToFit(true);
  selectBtn_->hide();
  connect(selectBtn_, &Button::touchUpInside, this, [this] {
    if (managerLayout_) selectedClick();
  });
  clickButton_->lower();
}

void EquipListCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  clickButton_->setGeometry(contentView()->rect());
  clickButton_->lower();
  layOutControls();
}

void EquipListCell::layOutControls() {
  // From the row's own width: the switch centred 50 points from its right edge, the check box
  // 5 points left of the switch.
  const int W = contentView()->width();
  switchCtl_->move(W - 50 - switchCtl_->width() / 2, switchCtl_->y());
  selectBtn_->move(switchCtl_->x() - 5 - selectBtn_->width(), selectBtn_->y());
  // The two labels start 8 points after the icon and end 8 points before the first control
  // that shows; a hidden check box or switch gives its place back, up to 10 points before the
  // row's edge. (At 15 points from the switch a name of 179 points was shrunk in 170 beside
  // the room it lacked.)
  const int left = icon_->x() + icon_->width() + 8;
  nameState_->move(left, nameState_->y());
  type_->move(left, type_->y());
  int right = W - 10;
  for (const QWidget* control : {static_cast<QWidget*>(selectBtn_), static_cast<QWidget*>(switchCtl_)})
    if (!control->isHidden()) right = std::min(right, control->x() - 8);
  const int w = std::max(0, right - nameState_->x());
  nameState_->resize(w, nameState_->height());
  type_->resize(w, type_->height());
  fitNameState();
}

void EquipListCell::paintEvent(QPaintEvent* e) {
  TableViewCell::paintEvent(e);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kLightGrey, 0.3));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.15, 0.15, -0.15, -0.15), 2, 2);
}

void EquipListCell::fillCellWithDeciceInfo(const std::shared_ptr<DeviceInfo>& device, IndexPath atIndexPath,
                                           lintel::platform::ViewController* viewController, bool isSelected,
                                           bool canBeSelected) {
  theViewController_ = viewController;
  haveSelected_ = isSelected;
  canSelected_ = canBeSelected;
  resetFrame();
  switchCtl_->show();
  indexPath_ = atIndexPath;
  currentDeviceInfo_ = device;
  if (!device) return;
  const bool online = device->deviceStatus() != 0;
  setNameAndState(QString::fromStdString(device->deviceName().value_or("")), online ? "onLine" : "offLine");
  const QSignalBlocker quiet(switchCtl_);  // filling is not a tap
  switchCtl_->setOn(device->deviceState() != 0);
  setTypeAndImage();
  layOutControls();  // a switch hidden for a lock or a transponder gives its place to the labels
}

void EquipListCell::fillWithDevice(const std::shared_ptr<DeviceInfo>& device) {
  currentDeviceInfo_ = device;
  setNameAndState(device ? QString::fromStdString(device->deviceName().value_or("")) : QString(), QString());
  switchCtl_->hide();
  selectBtn_->hide();
  managerLayout_ = false;
  setTypeAndImage();
  layOutControls();
}

void EquipListCell::fillWithScene(const std::shared_ptr<SenceInfo>& scene) {
  currentDeviceInfo_.reset();
  setNameAndState(scene ? QString::fromStdString(scene->senceName().value_or("")) : QString(), QString());
  switchCtl_->hide();
  selectBtn_->hide();
  managerLayout_ = false;
  type_->setText(localized("scnen"));
  iconName_ = "icon_device_scene_switch";
  icon_->setImage(imageNamed(iconName_, icon_->size()));
  layOutControls();
}

void EquipListCell::resetFrame() {
  auto* hub = DetailTabBarViewController::defaultDetailTabBarViewController();
  clickButton_->setGeometry(contentView()->rect());
  clickButton_->lower();
  const long long mode = hub->theCurrentLoginMode();
  if (mode == 0) {
    managerLayout_ = false;
    selectBtn_->hide();
  } else if (mode == 1) {
    managerLayout_ = true;
    selectBtn_->setImage(imageNamed(haveSelected_ ? "icon_check_selected" : "icon_check_normal", selectBtn_->size()));
    selectBtn_->setVisible(canSelected_);
  }
  layOutControls();
}

void EquipListCell::setNameAndState(const QString& name, const QString& stateKey) {
  name_ = name;
  stateKey_ = stateKey;
  fitNameState();
}

void EquipListCell::fitNameState() {
  // "name-state": the state's words stay whole and the kit shortens only the name's middle,
  // from 16 points down to 13 (composedLines), so both ends of two similar names keep apart.
  // A name alone shrinks down to 13 where that makes it fit, then loses its middle.
  QFont f = nameState_->font();
  f.setPixelSize(16);
  if (stateKey_.isEmpty()) {
    const int room = nameState_->contentsRect().width();
    int px = 16;
    for (; px > 13; --px) {
      f.setPixelSize(px);
      if (QFontMetrics(f).horizontalAdvance(name_) <= room) break;
    }
    f.setPixelSize(px);
  }
  nameState_->setFont(f);
  const QByteArray key = stateKey_.toUtf8();
  nameState_->setText(stateKey_.isEmpty() ? name_ : composedTextAfter(name_, "-%@", key.constData()));
}

void EquipListCell::setTypeAndImage() {
  icon_->setImage(QPixmap());
  iconName_.clear();
  type_->clear();
  if (!currentDeviceInfo_) return;
  const DeviceInfo& d = *currentDeviceInfo_;
  const auto look = lintel::device::equipRowLook(d.deviceId(), d.zoneType(), d.smartPlugNumber(), d.deviceStatus() != 0);
  QString text;
  for (const auto& key : look.typeKeys) text += localized(key);
  type_->setText(text);
  if (!look.icon.empty()) {
    iconName_ = QString::fromStdString(look.icon);
    icon_->setImage(imageNamed(iconName_, icon_->size()));
  }
  if (look.switchHidden) switchCtl_->hide();
}

void EquipListCell::switchValueChanged() {
  std::shared_ptr<DeviceInfo> device = currentDeviceInfo_;
  if (!device) return;
  const std::uint8_t before = device->deviceState();
  auto* hub = DetailTabBarViewController::defaultDetailTabBarViewController();
  if (hub->refuseWhileLinkLost()) {
    const QSignalBlocker quiet(switchCtl_);
    switchCtl_->setOn(before != 0);
    return;
  }
  // The position is read and the model changed here, on the main thread, at the tap; the
  // queued block only sends the command.
  const std::uint8_t state = switchCtl_->isOn() ? 1 : 0;
  device->setDeviceState(state);
  const std::uint16_t shortAdr = device->shortAdr();
  const std::uint8_t endPoint = device->endPoint();
  QPointer<EquipListCell> self(this);
  std::weak_ptr<DeviceInfo> weakDevice = device;
  // A command that was not sent puts the model and the switch back (unless a report or a
  // later tap has changed the state meanwhile).
  deviceStateQueue_.sendOrUndo([shortAdr, endPoint, state] { return rowLink().setDeviceStateByShortAddr(shortAdr, endPoint, state); },
                               [self, weakDevice, state, before] {
                                 auto d = weakDevice.lock();
                                 if (d && d->deviceState() == state) {
                                   d->setDeviceState(before);
                                   if (self && self->currentDeviceInfo_ == d) {
                                     const QSignalBlocker quiet(self->switchCtl_);
                                     self->switchCtl_->setOn(before != 0);
                                   }
                                 }
                                 DetailTabBarViewController::defaultDetailTabBarViewController()->alertCommandNotSent();
                               });
}

void EquipListCell::selectedClick() {
  haveSelected_ = !haveSelected_;
  selectBtn_->setImage(imageNamed(haveSelected_ ? "icon_check_selected" : "icon_check_normal", selectBtn_->size()));
  if (auto* d = delegate_.get()) d->didSelected(haveSelected_, indexPath_);
}

void EquipListCell::buttonClick() {
  if (!currentDeviceInfo_) return;
  // While the gateway link is lost a tap on a device row shows the loss and reconnects.
  if (DetailTabBarViewController::defaultDetailTabBarViewController()->refuseWhileLinkLost()) return;
  if (currentDeviceInfo_->deviceId() != 0x000A) return;
  const auto& open = ModeItemView::destinations().doorLock;
  if (open) open(theViewController_, currentDeviceInfo_);
}
