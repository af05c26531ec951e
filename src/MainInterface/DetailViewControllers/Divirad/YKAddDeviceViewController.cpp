#include "MainInterface/DetailViewControllers/Divirad/YKAddDeviceViewController.h"

#include <QLineEdit>

#include "Common/MessageTips.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "app/ViewExtensions.h"
#include "platform/log.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"
#include "viewer/WebSocket/Tools.h"
#include "viewer/WebSocket/WebSocketClient.h"

using namespace lintel::platform;

namespace {
QString text(const char* key) { return QString::fromStdString(localizedString(key)); }
}  // namespace

// ---- the view -----------------------------------------------------------------------------------

YKAddView::YKAddView(const QRect& frame, ViewController*, QWidget* parent) : View(parent) {
  setObjectName(QStringLiteral("YKAddView"));
  setGeometry(frame);
  setBackgroundColor(QColor(242, 242, 242));
  const int s = Application::sharedApplication().mainScreenShorterSide();
  introLabel_ = new Label(QStringLiteral("请确保手机已经连接到WIFI,\n目前只支持2.4G的频段,请点击绑定按钮绑定"), this);
  introLabel_->setObjectName(QStringLiteral("introLabel"));
  introLabel_->setGeometry(0, 40, s, 40);
  introLabel_->setTextColor(Qt::darkGray);
  introLabel_->setAlignment(Qt::AlignCenter);
  introLabel_->setFontSize(14);
  introLabel_->setNumberOfLines(0);
  boundButton_ = new Button(this);
  boundButton_->setObjectName(QStringLiteral("boundButton"));
  boundButton_->setGeometry((s - 50) / 2, 100, 50, 30);
  boundButton_->setBackgroundColor(Qt::blue);
  boundButton_->setTitle(QStringLiteral("绑定"));
  boundButton_->setTitleColor(Qt::white);
  boundButton_->setFontSize(15);
  connect(boundButton_, &Button::touchUpInside, this, [this] { boundClick(); });
  qrView_ = new View(this);
  qrView_->setObjectName(QStringLiteral("qrView"));
  qrView_->setGeometry(20, 130, s - 40, s - 40);
  qrView_->setBackgroundColor(Qt::white);
  qrView_->hide();
  qrCodeImageView_ = new ImageView(qrView_);
  qrCodeImageView_->setObjectName(QStringLiteral("qrCodeImageView"));
  qrCodeImageView_->setGeometry(20, 5, s - 80, s - 80);
  qrIntroduce_ = new Label(QStringLiteral("请使用猫眼扫描上面的二维码"), qrView_);
  qrIntroduce_->setObjectName(QStringLiteral("qrIntroduce"));
  qrIntroduce_->setGeometry(0, (s - 40) - 35, s - 40, 34);
  qrIntroduce_->setTextColor(Qt::black);
  qrIntroduce_->setFontSize(19, true);
  qrIntroduce_->setAlignment(Qt::AlignCenter);
  qrIntroduce_->setNumberOfLines(0);
}

void YKAddView::boundClick() { getWiFiSSid(); }

void YKAddView::getWiFiSSid() {
  strSSID_ = YKDiviradModel::fetchSSIDInfo().value_or(QString());
  if (strSSID_.isEmpty()) {
    presentMessageTips(QStringLiteral("当前手机未未接入WIFI，请连接一个WIFI重试"));
    return;
  }
  auto* alert = new AlertView(QString(), QStringLiteral("当前wifi：%1 请输入密码：").arg(strSSID_), this,
                              QStringLiteral("取消"), {QStringLiteral("确定")});
  alert->setObjectName(QStringLiteral("wifiPasswordPrompt"));
  alert->setAlertViewStyle(AlertView::SecureTextInput);
  alert->show();
}

void YKAddView::alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex) {
  if (buttonIndex != 1) return;
  boundButton_->hide();
  const QString password = alert->textFieldAtIndex(0) ? alert->textFieldAtIndex(0)->text() : QString();
  qrView_->show();
  const QImage code = ZOVovizizoRuzeveziz::ostraCreateQRCodeNewWithWifiSsid(
      strSSID_, password, YKDiviradModel::sharedIndtanced().userName(), QString::fromLatin1(kKeyId), 1, 480);
  if (code.isNull()) LINTEL_LOGW("viewer", "no binding code could be made");
  qrCodeImageView_->setImage(QPixmap::fromImage(code));
  if (QWidget* top = window()) top->setFocus();
}

// ---- the screen ---------------------------------------------------------------------------------

YKAddDeviceViewController::YKAddDeviceViewController(QObject* parent) : ZqDefaultViewController(parent) {
  auto* back = new Button;
  back->setObjectName(QStringLiteral("addBackButton"));
  back->setGeometry(0, 2, 50, 30);
  back->setTitle(text("goback"));
  back->setTitleAdjustsFontSizeToFitWidth(true);
  back->setContentHorizontalAlignment(Button::AlignRight);
  back->setBackgroundImage(imageNamed(QStringLiteral("icon_back_normal")));
  back->setBackgroundImage(imageNamed(QStringLiteral("icon_back_pressed")), StateSelected);
  autoFitFontSizeToFitTheButtonWithscale(back, 0.6);
  back->setBorder(0.5, Qt::transparent);
  back->setCornerRadius(5);
  connect(back, &Button::touchUpInside, this, [this] { comeBack(); });
  navigationItem()->setLeftBarButtonItem(new BarButtonItem(back));
  setTitle(text("adddivirad"));
}

void YKAddDeviceViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  view()->setStyleSheet(QStringLiteral("background: white;"));
  const int s = Application::sharedApplication().mainScreenShorterSide();
  const int l = Application::sharedApplication().mainScreenLongerSide();
  addView_ = new YKAddView(QRect(0, 44, s, l - 44), this, view());
}

void YKAddDeviceViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  observer_ = ScopedObserver(lintel::viewer::kOstraOnMessageResult, [this](const Notification& n) {
    if (auto message = lintel::viewer::ostraMessage(n)) dealTheOstraMessage(*message);
  });
}

void YKAddDeviceViewController::viewWillDisappear(bool animated) {
  ZqDefaultViewController::viewWillDisappear(animated);
  observer_.reset();
}

void YKAddDeviceViewController::dealTheOstraMessage(const QJsonObject& message) {
  const QString method = message.value(QStringLiteral("method")).toString();
  if (method == QLatin1String("on_addbdy_req")) {
    ZOVovizizoRuzeveziz::ostraAckAddResponse(Tools::textValue(message.value(QStringLiteral("reqid"))), 1);
  } else if (method == QLatin1String("on_addbdy_result")) {
    auto result = YKBindReturnModel::fromJson(message);
    if (Tools::leadingInteger(result->code()) == 4000) {
      if (addView_) addView_->qrIntroduce()->setText(QStringLiteral("绑定成功"));
      QPointer<YKAddDeviceViewController> self(this);
      mainQueue().postAfter(Millis(3000), [self] {
        if (self) self->comeBack();
      });
    } else {
      presentMessageTips(this, QStringLiteral("绑定失败，请重试"));
    }
  }
}

void YKAddDeviceViewController::comeBack() {
  if (NavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
}
