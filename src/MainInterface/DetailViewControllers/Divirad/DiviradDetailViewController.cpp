#include "MainInterface/DetailViewControllers/Divirad/DiviradDetailViewController.h"

#include <QScrollArea>

#include "Common/DiviradButton.h"
#include "Common/MessageTips.h"
#include "MainInterface/DetailViewControllers/Divirad/AlarmInfoViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/DeviceManageViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/SnapshotViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/ViewerBackButton.h"
#include "MainInterface/DetailViewControllers/Divirad/VisitorlogViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "MainInterface/DetailViewControllers/Divirad/YKVideoCallController.h"
#include "app/ViewExtensions.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/user_defaults.h"
#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"

using namespace lintel::platform;

namespace {
const QColor kSeparator(202, 202, 202);
// The phone's dark grey (a third of white).
const QColor kDarkGrey(0x55, 0x55, 0x55);

QString batteryImage(int level) {
  if (level <= 9) return QStringLiteral("divirad_battery_level_0");
  if (level <= 29) return QStringLiteral("divirad_battery_level_20");
  if (level <= 49) return QStringLiteral("divirad_battery_level_40");
  if (level <= 69) return QStringLiteral("divirad_battery_level_60");
  if (level <= 89) return QStringLiteral("divirad_battery_level_80");
  return QStringLiteral("divirad_battery_level_100");
}

Button* barButton(const QString& title, const char* normal, const char* pressed) {
  auto* b = new Button;
  b->setGeometry(0, 2, 50, 30);
  b->setTitle(title);
  b->setBackgroundImage(imageNamed(QString::fromLatin1(normal), QSize(50, 30)));
  b->setBackgroundImage(imageNamed(QString::fromLatin1(pressed), QSize(50, 30)), StateSelected);
  b->setTitleColor(Qt::white);
  b->setTitleAdjustsFontSizeToFitWidth(true);
  autoFitFontSizeToFitTheButtonWithscale(b, 0.6);
  b->setBorder(0.5, Qt::transparent);
  b->setCornerRadius(5);
  return b;
}
}  // namespace

// ---- the view -----------------------------------------------------------------------------------

DiviradDetailView::DiviradDetailView(const QRect& frame, DiviradDetailViewController* controller, QWidget* parent)
    : View(parent) {
  setObjectName(QStringLiteral("DiviradDetailView"));
  setGeometry(frame);
  const double w = frame.width();
  const double s = Application::sharedApplication().mainScreenShorterSide();
  nameLabel_ = new Label(this);
  nameLabel_->setObjectName(QStringLiteral("nameLabel"));
  nameLabel_->setGeometry(0, 0, int(w), 30);
  nameLabel_->setAlignment(Qt::AlignCenter);
  nameLabel_->setTextColor(kDarkGrey);
  nameLabel_->setFontSize(20);
  auto separator = [this, w](double y) {
    auto* line = new View(this);
    line->setBackgroundColor(kSeparator);
    line->setGeometry(QRectF(0, y, w, 0.5).toRect());
    return y + 0.5;
  };
  const double sepBottom = separator(30);
  const QRectF state(8, sepBottom + 10, 110, 20);
  stateLabel_ = new Label(this);
  stateLabel_->setObjectName(QStringLiteral("stateLabel"));
  stateLabel_->setGeometry(state.toRect());
  stateLabel_->setTextFormat(Qt::RichText);
  stateLabel_->setFontSize(15);
  separator(state.bottom() + 10);
  const QRectF battery(state.right() + 8, state.top() + 3, 22, 15);
  eleImageView_ = new ImageView(this);
  eleImageView_->setObjectName(QStringLiteral("eleImageView"));
  eleImageView_->setGeometry(battery.toRect());
  const QRectF power(battery.right() + 5, state.top(), 40, 20);
  powerLabel_ = new Label(this);
  powerLabel_->setObjectName(QStringLiteral("powerLabel"));
  powerLabel_->setGeometry(power.toRect());
  powerLabel_->setFontSize(13);
  wifiImageView_ = new ImageView(this);
  wifiImageView_->setObjectName(QStringLiteral("wifiImageView"));
  wifiImageView_->setGeometry(QRectF(power.right() + 10, state.top(), 20, 20).toRect());
  remindButton_ = new Button(this);
  remindButton_->setObjectName(QStringLiteral("remindButton"));
  remindButton_->setGeometry(QRectF(w - 60, state.top() - 15, 40, 50).toRect());
  remindButton_->setImage(imageNamed(QStringLiteral("icon_messages_close"), QSize(40, 40)));
  remindButton_->setImage(imageNamed(QStringLiteral("icon_messages_lock"), QSize(40, 40)), StateSelected);
  remindButton_->setImageScalesToFit(true);
  const QRectF picture(10, power.bottom() + 25, s - 20, (s - 20) * 0.7);
  bgImageView_ = new ImageView(this);
  bgImageView_->setObjectName(QStringLiteral("bgImageView"));
  bgImageView_->setGeometry(picture.toRect());
  bgImageView_->setImageNamed(QStringLiteral("Divirad_devicePic"));
  playButton_ = new Button(this);
  playButton_->setObjectName(QStringLiteral("playButton"));
  playButton_->setGeometry(picture.toRect());
  const double g = (s - 240) / 6;
  const struct {
    int tag;
    const char* title;
    const char* picture;
  } kButtons[] = {{100, "alarmInfomation", "alarm_message"},
                  {101, "visitorsrecord", "visitor_log"},
                  {102, "captureimage", "snapshot_image"}};
  for (int i = 0; i < 3; ++i) {
    auto* b = new DiviradButton(this);
    b->setObjectName(QStringLiteral("featureButton%1").arg(kButtons[i].tag));
    b->setTag(kButtons[i].tag);
    b->setFrame(QRectF(g + i * (2 * g + 80), picture.bottom() + 20, 80, 100).toRect());
    b->setImageEdgeInsets({0, 5, 30, 5});
    b->setTitleEdgeInsets({65, 0, 0, 0});
    b->setTitleFontSize(12);
    b->setTitleColor(QColor(0x55, 0x55, 0x55));  // a dark grey that reads on white
    b->setTitle(text(kButtons[i].title));
    b->setImage(imageNamed(kButtons[i].picture, QSize(70, 70)));
    buttons_.append(b);
    if (controller) {
      const int tag = kButtons[i].tag;
      connect(b, &Button::touchUpInside, controller, [controller, tag] { controller->buttonClick(tag); });
    }
  }
  if (controller) {
    connect(remindButton_, &Button::touchUpInside, controller, [controller] { controller->receiveMessage(); });
    connect(playButton_, &Button::touchUpInside, controller, [controller] { controller->connectDiviradVideo(); });
  }
}

DiviradButton* DiviradDetailView::featureButton(int tag) const {
  for (auto* b : buttons_)
    if (b->tag() == tag) return b;
  return nullptr;
}

void DiviradDetailView::setDeviceName(const QString& name) {
  deviceName_ = name;
  nameLabel_->setText(name);
}

void DiviradDetailView::showBadge() {
  const std::string count = UserDefaults::standardUserDefaults().stringForKey(bid_.toStdString());
  Label* badge = featureButton(100)->numLabel();
  const bool show = !bid_.isEmpty() && !count.empty() && count != "0";
  badge->setText(show ? QString::fromStdString(count) : QString());
  badge->setVisible(show);
}

void DiviradDetailView::setData(std::shared_ptr<YKDeviceInfo> info) {
  data_ = std::move(info);
  if (!data_) return;
  eleImageName_ = batteryImage(data_->battery_level());
  eleImageView_->setImageNamed(eleImageName_);
  const int wifi = data_->wifi_level();
  if (wifi >= 0 && wifi <= 4) {
    wifiImageName_ = QStringLiteral("wifi_icon_%1").arg(wifi);
    wifiImageView_->setImageNamed(wifiImageName_);
  }
  powerLabel_->setText(QStringLiteral("%1%").arg(data_->battery_level()));
  showBadge();
  auto& defaults = UserDefaults::standardUserDefaults();
  const std::string key = YKDiviradModel::messageRemindKey(data_->from()).toStdString();
  const Value stored = defaults.objectForKey(key);
  if (!stored.isNull()) {
    remindButton_->setSelected(stored.toString() == "Yes");
  } else {
    remindButton_->setSelected(true);
    defaults.setObject(Value("Yes"), key);
  }
}

void DiviradDetailView::reloadButtonNum() {
  if (!data_) return;
  showBadge();
}

void DiviradDetailView::setDeviceOnline(bool online) {
  online_ = online;
  const QString full = text(online ? "devicestateonline" : "devicestateoffline");
  QString word = QStringLiteral("在线");
  qsizetype at = full.indexOf(word);
  if (at < 0) {
    word = QStringLiteral("online");
    at = full.indexOf(word);
  }
  const QString grey = QStringLiteral("<span style=\"color:#555555\">%1</span>");
  if (at < 0) {
    stateLabel_->setText(grey.arg(full.toHtmlEscaped()));
    return;
  }
  // The word in green; everything before (text length - word length) stays grey.
  const qsizetype greyEnd = full.size() - word.size();
  const qsizetype greenStart = std::max(at, greyEnd);
  const qsizetype greenEnd = at + word.size();
  QString html = grey.arg(full.left(greenStart).toHtmlEscaped());
  if (greenEnd > greenStart)
    html += QStringLiteral("<span style=\"color:#00B050\">%1</span>").arg(full.mid(greenStart, greenEnd - greenStart).toHtmlEscaped());
  html += grey.arg(full.mid(std::max(greenEnd, greenStart)).toHtmlEscaped());
  stateLabel_->setText(html);
}

// ---- the page -----------------------------------------------------------------------------------

DiviradDetailViewController::DiviradDetailViewController(QObject* parent) : ZqDefaultViewController(parent) {
  setTitle(text("deviceDetails"));
  auto* back = viewerBackButton(QStringLiteral("detailBackButton"));
  back->setContentHorizontalAlignment(Button::AlignRight);
  connect(back, &Button::touchUpInside, this, [this] { comeBack(); });
  navigationItem()->setLeftBarButtonItem(new BarButtonItem(back));
  auto* settings = barButton(text("config"), "icon_setting_normal", "icon_setting_pressed");
  settings->setObjectName(QStringLiteral("detailSettingsButton"));
  connect(settings, &Button::touchUpInside, this, [this] { editButtonClidk(); });
  navigationItem()->setRightBarButtonItem(new BarButtonItem(settings));
}

void DiviradDetailViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  setViewerGround(view(), QStringLiteral("white"));
  // Right under the bar: the screen's view already starts there.
  // The page is an upright column; where the window is lower than the column (a wide window)
  // it scrolls, so that the feature buttons at its foot stay reachable.
  const int s = Application::sharedApplication().mainScreenShorterSide();
  scrollView_ = columnScroller(view(), QStringLiteral("detailScrollView"), QStringLiteral("transparent"));
  detailView_ = new DiviradDetailView(QRect(0, 0, s, view()->height()), this);
  columnHeight_ = detailView_->childrenRect().bottom() + 1 + 20;
  scrollView_->setWidget(detailView_);
  viewDidLayoutSubviews();
}

void DiviradDetailViewController::viewDidLayoutSubviews() {
  ZqDefaultViewController::viewDidLayoutSubviews();
  layOutColumn(scrollView_, detailView_, columnHeight_, view());
}

void DiviradDetailViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  if (!detailView_) return;
  detailView_->setBid(bid_);
  detailView_->setDeviceOnline(false);
  ZOVovizizoRuzeveziz::ostraGetDeviceInfoWithUid(uid_);
  auto& model = YKDiviradModel::sharedIndtanced();
  QPointer<DiviradDetailViewController> self(this);
  model.ykDeviceInfo = [self](std::shared_ptr<YKDeviceInfo> info) {
    if (!self || !self->detailView_) return;
    self->detailView_->setData(info);
    self->yDeviceInfo_ = info;
    self->detailView_->setDeviceOnline(true);
  };
  model.alarmMessage = [self](std::shared_ptr<Alarms> alarm) {
    if (self && self->detailView_ && alarm) self->detailView_->reloadButtonNum();
  };
  auto list = model.deviceList();
  if (list && list->onlines() && !list->onlines()->isEmpty() && list->bdylist()) {
    for (const auto& body : *list->bdylist()) {
      if (!body || body->bid() != bid_) continue;
      if (!body->nick().isEmpty()) {
        detailView_->setDeviceName(body->nick());
        deviceName_ = body->nick();
      } else {
        detailView_->setDeviceName(body->name());
      }
      break;
    }
  }
}

void DiviradDetailViewController::comeBack() {
  if (NavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void DiviradDetailViewController::buttonClick(int tag) {
  if (uid_.isEmpty()) {
    presentMessageTips(this, text("viewerOfflineCheck"));
    return;
  }
  NavigationController* nav = navigationController();
  if (!nav) return;
  if (tag == 100) {
    detailView_->featureButton(100)->numLabel()->hide();
    UserDefaults::standardUserDefaults().removeObjectForKey(bid_.toStdString());
    auto* alarms = new AlarmInfoViewController;
    alarms->setDeviceBid(bid_);
    alarms->setDeviceName(detailView_->deviceName());
    nav->pushViewController(alarms, true);
  } else if (tag == 101) {
    auto* visitors = new VisitorlogViewController;
    visitors->setDeviceBid(bid_);
    visitors->setDeviceName(deviceName_);
    nav->pushViewController(visitors, true);
  } else if (tag == 102) {
    auto* snapshots = new SnapshotViewController;
    snapshots->setDeviceUid(uid_);
    nav->pushViewController(snapshots, true);
  }
}

void DiviradDetailViewController::connectDiviradVideo() {
  if (uid_.isEmpty()) {
    presentMessageTips(this, text("viewerOfflineCheck"));
    return;
  }
  if (YKDiviradModel::sharedIndtanced().videoControllerDic().value(uid_) == QLatin1String("offing")) {
    presentMessageTips(this, text("viewerCallTooSoon"));
    return;
  }
  auto* call = new YKVideoCallController;
  call->setDeviceName(deviceName_);
  call->setBid(bid_);
  // Without a reply yet, the live view still files snapshots and sound under this viewer.
  auto info = detailView_ ? detailView_->data() : nullptr;
  if (!info) {
    info = std::make_shared<YKDeviceInfo>();
    info->setFrom(uid_);
  }
  call->setInfo(info);
  call->setIsPresent(true);
  call->setIsNotShowVideo(false);
  presentViewController(call, true);
}

void DiviradDetailViewController::receiveMessage() {
  if (uid_.isEmpty()) {
    presentMessageTips(this, text("viewerNotOnlineRetry"));
    return;
  }
  const std::string key = YKDiviradModel::messageRemindKey(uid_).toStdString();
  QPointer<DiviradDetailViewController> self(this);
  auto* alert = new AlertView(deviceName_, text("viewerRemindOffQuestion"), nullptr, text("viewerRemindOff"),
                              {text("viewerRemindOn")});
  alert->setObjectName(QStringLiteral("remindAlert"));
  alert->setDelegate(new AlertButtonActions(
      alert, {[self, key] {
                if (self && self->detailView_) self->detailView_->remindButton()->setSelected(false);
                UserDefaults::standardUserDefaults().setObject(Value("NO"), key);
              },
              [self, key] {
                if (self && self->detailView_) self->detailView_->remindButton()->setSelected(true);
                UserDefaults::standardUserDefaults().setObject(Value("Yes"), key);
              }}));
  alert->show();
}

void DiviradDetailViewController::editButtonClidk() {
  NavigationController* nav = navigationController();
  if (!nav) return;
  auto* settings = new DeviceManageViewController;
  settings->setDeviceBid(bid_);
  settings->setDeviceIf(yDeviceInfo_);
  settings->setDeviceName(detailView_ ? detailView_->deviceName() : deviceName_);
  settings->setDeviceNum(deviceNum_);
  settings->setDeviceUid(uid_);
  nav->pushViewController(settings, true);
}
