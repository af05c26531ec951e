#include "MainInterface/DetailViewControllers/Sensor/LocalNotificationAlertView.h"

#include <QResizeEvent>

#include "platform/strings.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

using namespace lintel::platform;

namespace {

QPointer<LocalNotificationAlertView>& instance() {
  static QPointer<LocalNotificationAlertView> view;
  return view;
}
LocalNotificationAlertView::Notices& noticeSource() {
  static LocalNotificationAlertView::Notices notices;
  return notices;
}
LocalNotificationAlertView::Clear& clearSource() {
  static LocalNotificationAlertView::Clear clear;
  return clear;
}

constexpr int kRowHeight = 44;
constexpr int kMaxRows = 8;

}  // namespace

LocalNotificationAlertView* LocalNotificationAlertView::instanceLocalNotificationAlertView() {
  if (!instance()) instance() = new LocalNotificationAlertView;
  return instance();
}

void LocalNotificationAlertView::setNoticeSource(Notices notices, Clear clear) {
  noticeSource() = std::move(notices);
  clearSource() = std::move(clear);
}

void LocalNotificationAlertView::resetForTests() {
  delete instance().data();
  instance() = nullptr;
}

LocalNotificationAlertView::LocalNotificationAlertView() {
  setObjectName("localNotificationAlertView");
  setBackgroundColor(QColor(0, 0, 0, 102));
  panel_ = new View(this);
  panel_->setBackgroundColor(Qt::white);
  panel_->setCornerRadius(8);
  titleLabel_ = new Label(QString::fromStdString(localizedString("protectInfo")), panel_);
  titleLabel_->setAlignment(Qt::AlignCenter);
  closeBtn_ = new Button(panel_);
  closeBtn_->setObjectName("closeBtn");
  closeBtn_->setTitle(QString::fromStdString(localizedString("close")));
  closeBtn_->setTitleColor(QColor(0, 122, 255));
  connect(closeBtn_, &QAbstractButton::clicked, this, [this] { closeButtonPressed(); });
  QWidget::hide();
}

void LocalNotificationAlertView::show() {
  Window* w = Application::sharedApplication().keyWindow();
  if (w && parentWidget() != w) w->addSubview(this);
  if (parentWidget()) setGeometry(parentWidget()->rect());
  hidden_ = false;
  setWindowOpacity(1.0);
  reloadNotifications();
  QWidget::show();
  raise();
}

void LocalNotificationAlertView::hide() {
  hidden_ = true;
  if (!isVisible()) return;
  QPointer<LocalNotificationAlertView> self(this);
  animate(0.4, {animateAlpha(this, 0.0)}, [self] {
    if (self && self->hidden_) {
      self->QWidget::hide();
      animateAlpha(self, 1.0).apply(1.0);
    }
  });
}

void LocalNotificationAlertView::reloadNotifications() {
  for (Label* row : rows_) delete row;
  rows_.clear();
  Array notices = noticeSource() ? noticeSource()() : Array();
  for (auto it = notices.rbegin(); it != notices.rend() && static_cast<int>(rows_.size()) < kMaxRows; ++it) {
    const Value& record = *it;
    auto* row = new Label(panel_);
    row->setObjectName("noticeRow");
    row->setWordWrap(true);
    row->setText(QString::fromStdString(record["localNotiBody"].toString()) + "\n" +
                 QString::fromStdString(record["localNotiTime"].toString()));
    QPalette pal = row->palette();
    pal.setColor(QPalette::WindowText, record["localNotiType"].toInteger() == 5 ? QColor(Qt::red) : QColor(Qt::black));
    row->setPalette(pal);
    row->show();
    rows_.push_back(row);
  }
  layoutPanel();
}

void LocalNotificationAlertView::closeButtonPressed() {
  if (clearSource()) clearSource()();
  Application::sharedApplication().setApplicationIconBadgeNumber(1);
  Application::sharedApplication().setApplicationIconBadgeNumber(0);
  hide();
}

void LocalNotificationAlertView::resizeEvent(QResizeEvent* e) {
  View::resizeEvent(e);
  layoutPanel();
}

void LocalNotificationAlertView::layoutPanel() {
  const int panelWidth = std::max(100, std::min(width() - 40, 335));
  const int rowCount = std::max(1, static_cast<int>(rows_.size()));
  const int panelHeight = kRowHeight * (rowCount + 2);
  panel_->setGeometry((width() - panelWidth) / 2, (height() - panelHeight) / 2, panelWidth, panelHeight);
  titleLabel_->setGeometry(0, 0, panelWidth, kRowHeight);
  int y = kRowHeight;
  for (Label* row : rows_) {
    row->setGeometry(12, y, panelWidth - 24, kRowHeight);
    y += kRowHeight;
  }
  closeBtn_->setGeometry(0, panelHeight - kRowHeight, panelWidth, kRowHeight);
}
