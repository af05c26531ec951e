#include "MainInterface/DetailViewControllers/Divirad/YKAddDeviceViewController.h"

#include <QLineEdit>
#include <QScrollArea>
#include <algorithm>

#include "Common/MessageTips.h"
#include "MainInterface/DetailViewControllers/Divirad/ViewerBackButton.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "app/ViewExtensions.h"
#include "platform/log.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/scroll_list.h"
#include "platform/ui/navigation_controller.h"
#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"
#include "viewer/WebSocket/Tools.h"
#include "viewer/WebSocket/WebSocketClient.h"

using namespace lintel::platform;

namespace {
// The phone's dark grey (a third of white; Qt::darkGray is half and reads 3.5:1 on the light ground).
const QColor kDarkGrey(0x55, 0x55, 0x55);
}  // namespace

// ---- the view -----------------------------------------------------------------------------------

YKAddView::YKAddView(const QRect& frame, ViewController*, QWidget* parent) : View(parent) {
  setObjectName(QStringLiteral("YKAddView"));
  setGeometry(frame);
  setBackgroundColor(QColor(242, 242, 242));
  introLabel_ = new Label(text("bindIntroduction"), this);
  introLabel_->setObjectName(QStringLiteral("introLabel"));
  introLabel_->setTextColor(kDarkGrey);
  introLabel_->setAlignment(Qt::AlignCenter);
  introLabel_->setFontSize(14);
  introLabel_->setNumberOfLines(0);
  // In a narrow column it shrinks into its two lines rather than being cut.
  introLabel_->setAdjustsFontSizeToFitWidth(true);
  boundButton_ = new Button(this);
  boundButton_->setObjectName(QStringLiteral("boundButton"));
  boundButton_->setBackgroundColor(Qt::blue);
  boundButton_->setTitle(text("bindButton"));
  boundButton_->setTitleColor(Qt::white);
  boundButton_->setFontSize(15);
  connect(boundButton_, &Button::touchUpInside, this, [this] { boundClick(); });
  qrView_ = new View(this);
  qrView_->setObjectName(QStringLiteral("qrView"));
  qrView_->setBackgroundColor(Qt::white);
  qrView_->hide();
  qrCodeImageView_ = new ImageView(qrView_);
  qrCodeImageView_->setObjectName(QStringLiteral("qrCodeImageView"));
  qrIntroduce_ = new Label(text("bindScanTheCode"), qrView_);
  qrIntroduce_->setObjectName(QStringLiteral("qrIntroduce"));
  qrIntroduce_->setTextColor(Qt::black);
  qrIntroduce_->setFontSize(19, true);
  qrIntroduce_->setAlignment(Qt::AlignCenter);
  qrIntroduce_->setNumberOfLines(0);
  // A longer translation shrinks into the line under the code rather than being cut.
  qrIntroduce_->setAdjustsFontSizeToFitWidth(true);
  layOut(frame.width(), frame.height());
}

int YKAddView::layOut(int s, int visible) {
  // Under the code, its caption (35) and the room the column keeps under its content: a code
  // that fits the sight leaves the page still.
  constexpr int kCaption = 35, kFoot = kColumnFoot;
  // Below this a scanner reads no code: a lower sight scrolls instead.
  constexpr int kSmallestCode = 120;
  constexpr int kIntroSide = 8;
  visible_ = visible;
  // The column is as wide as the screen's shorter side of the moment.
  resize(s, height());
  // The instruction keeps 8 points from the column's sides (the column's grey is a box of its
  // own where the window is wider).
  introLabel_->setGeometry(kIntroSide, 40, std::max(0, s - 2 * kIntroSide), 40);
  boundButton_->setGeometry((s - 50) / 2, 100, 50, 30);
  const int top = boundButton_->isHidden() ? introLabel_->geometry().bottom() + 1 + 10 : 130;
  const int code = std::max(std::min(s - 80, visible - top - 5 - kCaption - kFoot), std::min(s - 80, kSmallestCode));
  const int panel = s - 40;
  qrView_->setGeometry(20, top, panel, code + 5 + kCaption);
  qrCodeImageView_->setGeometry((panel - code) / 2, 5, code, code);
  // The caption's words keep 8 points from the panel's sides and 4 from the code above them
  // (they shrink, then wrap, inside).
  constexpr int kCaptionSide = 8, kCaptionGap = 4;
  qrIntroduce_->setGeometry(kCaptionSide, code + 5 + kCaptionGap, std::max(0, panel - 2 * kCaptionSide),
                            kCaption - 1 - kCaptionGap);
  // The panel counts while it is hidden too: the code comes into sight whole when it shows.
  return qrView_->geometry().bottom() + 1;
}

void YKAddView::boundClick() { getWiFiSSid(); }

void YKAddView::getWiFiSSid() {
  // The network the system names is filled in and can be changed; a desktop on a cable or
  // without a network manager names none, and the user types it.
  strSSID_ = YKDiviradModel::fetchSSIDInfo().value_or(QString());
  const QString message = strSSID_.isEmpty() ? text("bindWifiNameAndPassword") : text("bindWifiPassword%1").arg(strSSID_);
  auto* alert = new AlertView(QString(), message, this, text("cancel"), {text("sure")});
  alert->setObjectName(QStringLiteral("wifiPasswordPrompt"));
  alert->setAlertViewStyle(AlertView::LoginAndPasswordInput);
  QLineEdit* name = alert->textFieldAtIndex(0);
  name->setPlaceholderText(text("bindWifiNamePlaceholder"));
  name->setText(strSSID_);
  alert->textFieldAtIndex(1)->setPlaceholderText(text("bindWifiPasswordPlaceholder"));
  alert->show();
  (strSSID_.isEmpty() ? name : alert->textFieldAtIndex(1))->setFocus();
}

void YKAddView::alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex) {
  if (buttonIndex != 1) return;
  const QString ssid = alert->textFieldAtIndex(0) ? alert->textFieldAtIndex(0)->text() : QString();
  if (ssid.trimmed().isEmpty()) {
    // No network, no code: the viewer could join nothing.
    presentMessageTips(text("bindWifiNameMissing"));
    return;
  }
  strSSID_ = ssid;
  boundButton_->hide();
  layOut(width(), visible_);  // the panel takes the button's place
  const QString password = alert->textFieldAtIndex(1) ? alert->textFieldAtIndex(1)->text() : QString();
  qrView_->show();
  const QImage code = ZOVovizizoRuzeveziz::ostraCreateQRCodeNewWithWifiSsid(
      strSSID_, password, YKDiviradModel::sharedIndtanced().userName(), QString::fromLatin1(kKeyId), 1, 480);
  if (code.isNull()) LINTEL_LOGW("viewer", "no binding code could be made");
  qrCodeImageView_->setImage(QPixmap::fromImage(code));
  if (QWidget* top = window()) top->setFocus();
}

// ---- the screen ---------------------------------------------------------------------------------

YKAddDeviceViewController::YKAddDeviceViewController(QObject* parent) : ZqDefaultViewController(parent) {
  auto* back = viewerBackButton(QStringLiteral("addBackButton"));
  back->setContentHorizontalAlignment(Button::AlignRight);
  connect(back, &Button::touchUpInside, this, [this] { comeBack(); });
  navigationItem()->setLeftBarButtonItem(new BarButtonItem(back));
  setTitle(text("adddivirad"));
}

void YKAddDeviceViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  setViewerGround(view(), QStringLiteral("white"));
  // Right under the bar: the screen's view already starts there.
  // An upright column as wide as the window's shorter side, laid out again at every change of
  // the window's size; where the window is lower than the column (a wide window) it scrolls,
  // so that the code comes whole into sight for a scanner.
  scrollView_ = columnScroller(view(), QStringLiteral("addScrollView"), QStringLiteral("rgb(242, 242, 242)"));
  addView_ = new YKAddView(QRect(0, 0, Application::sharedApplication().mainScreenShorterSide(), view()->height()), this);
  scrollView_->setWidget(addView_);
  dragsMoveThePage(scrollView_);  // a drag moves the page as the wheel does
  viewDidLayoutSubviews();
}

void YKAddDeviceViewController::viewDidLayoutSubviews() {
  ZqDefaultViewController::viewDidLayoutSubviews();
  if (!addView_) return;
  QPointer<YKAddView> column = addView_;
  QPointer<QWidget> sight = view();
  layOutColumn(scrollView_, column, view(),
               [column, sight](int width) { return column->layOut(width, sight ? sight->height() : column->height()); });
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
      if (addView_) addView_->qrIntroduce()->setText(text("bindSucceeded"));
      QPointer<YKAddDeviceViewController> self(this);
      mainQueue().postAfter(Millis(3000), [self] {
        if (self) self->comeBack();
      });
    } else {
      presentMessageTips(this, text("bindFailed"));
    }
  }
}

void YKAddDeviceViewController::comeBack() {
  if (NavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
}
