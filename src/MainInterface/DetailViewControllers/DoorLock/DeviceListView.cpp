#include "MainInterface/DetailViewControllers/DoorLock/DeviceListView.h"

#include "Common/DiviradButton.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "gateway/GatewayModels.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/animation.h"

using namespace lintel::platform;

namespace {
QString text(const char* key) { return QString::fromStdString(localizedString(key)); }
}  // namespace

DeviceListView::DeviceListView(const QRect& frame, QWidget* parent) : View(parent) {
  setObjectName(QStringLiteral("DeviceListView"));
  setGeometry(frame);
  setBackgroundColor(Qt::white);
  const int w = frame.width();
  titleLabel_ = new Label(this);
  titleLabel_->setObjectName(QStringLiteral("titleLabel"));
  titleLabel_->setGeometry(50, 0, w - 100, 30);
  titleLabel_->setAlignment(Qt::AlignCenter);
  cancelButton_ = new Button(this);
  cancelButton_->setObjectName(QStringLiteral("cancelButton"));
  cancelButton_->setGeometry(w - 50, 0, 50, 30);
  cancelButton_->setTitle(text("cancel"));
  cancelButton_->setTitleColor(Qt::darkGray);
  connect(cancelButton_, &Button::touchUpInside, this, [this] { cancelClick(); });
  row_ = new QWidget(this);
  row_->setGeometry(0, 30, w, 90);
  activationLabel_ = new Label(this);
  activationLabel_->setObjectName(QStringLiteral("activationLabel"));
  activationLabel_->setGeometry(0, 100, w, 20);
  activationLabel_->setAlignment(Qt::AlignCenter);
  unlockButton_ = new Button(this);
  unlockButton_->setObjectName(QStringLiteral("unlockButton"));
  unlockButton_->setGeometry(w / 2 - 60, 125, 120, 40);
  unlockButton_->setTitle(text("unlocking"));
  unlockButton_->setBackgroundColor(QColor(215, 19, 28));
  unlockButton_->hide();
}

DeviceListView::~DeviceListView() {
  if (hub() && hub()->doorLockInfoDelegate() == this) hub()->setDoorLockInfoDelegate(nullptr);
}

DetailTabBarViewController* DeviceListView::hub() const {
  return static_cast<DetailTabBarViewController*>(hubObject_.data());
}

void DeviceListView::setDelegate(DetailTabBarViewController* hub) {
  hubObject_ = hub;
  if (hub) hub->setDoorLockInfoDelegate(this);
}

void DeviceListView::setData(const std::vector<std::shared_ptr<DeviceInfo>>& locks) {
  locks_ = locks;
  qDeleteAll(lockButtons_);
  lockButtons_.clear();
  if (locks_.size() == 1) {
    selectLock(locks_.front());
    return;
  }
  titleLabel_->setText(text("selectDoor"));
  for (std::size_t i = 0; i < locks_.size(); ++i) {
    auto* b = new DiviradButton(row_);
    b->setObjectName(QStringLiteral("lockButton%1").arg(3000 + int(i)));
    b->setTag(3000 + int(i));
    b->setFrame(QRect(10 + int(i) * 70, 0, 60, 80));
    b->setImageEdgeInsets({0, 5, 30, 5});
    b->setTitleEdgeInsets({65, 0, 0, 0});
    b->setTitleFontSize(12);
    b->setTitle(QString::fromStdString(locks_[i]->deviceName().value_or("")));
    b->setImage(imageNamed(QStringLiteral("image_unlock_key"), QSize(50, 50)));
    b->show();
    auto lock = locks_[i];
    connect(b, &Button::touchUpInside, this, [this, lock] { selectLock(lock); });
    lockButtons_.append(b);
  }
}

void DeviceListView::selectLock(const std::shared_ptr<DeviceInfo>& lock) {
  selected_ = lock;
  titleLabel_->setText(QString::fromStdString(lock->deviceName().value_or("")));
  unlockButton_->show();
  unlockButton_->setEnabled(false);
  activationLabel_->setText(text("doorlockNotActive"));
}

void DeviceListView::doorLock(std::uint32_t uid, bool controllable) {
  if (!selected_ || selected_->uId() != uid) return;
  unlockButton_->setEnabled(controllable);
}

void DeviceListView::cancelClick() {
  isPopup_ = false;
  selected_.reset();
  if (hub() && hub()->doorLockInfoDelegate() == this) hub()->setDoorLockInfoDelegate(nullptr);
  QPointer<DeviceListView> self(this);
  animate(0.25, {animateGeometry(this, geometry().translated(0, 240))}, [self] {
    if (self) self->hide();
  }, this);
}
