// Binding a door viewer: the user confirms the Wi-Fi network the system names (or types its
// name where the system names none, as on a desktop on a cable) and types its password; the
// screen shows a QR code with the network, the password, the account and the key id.
// The viewer reads it and asks the cloud to be bound: every request is allowed at once, and
// a successful result says "绑定成功" and goes back to the viewer tab 3 s later.
#pragma once

#include <QPointer>
#include <QScrollArea>
#include <optional>

#include "app/ZqDefaultViewController.h"
#include "platform/notification_center.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/controls.h"

class YKAddView : public lintel::platform::View, public lintel::platform::AlertViewDelegate {
  Q_OBJECT
 public:
  static constexpr char kKeyId[] = "7d91b3e40c58f2a6";

  YKAddView(const QRect& frame, lintel::platform::ViewController* controller, QWidget* parent = nullptr);
  // Lays the view out as a column `s` wide in a sight `visible` high (its height is left as it
  // is); returns where its content ends. The code is a square of the column's width less 80,
  // bounded so that its panel ends inside the sight: a camera held to the window sees it whole
  // without a scroll. Once the code shows, its panel takes the Bind button's place.
  int layOut(int s, int visible);

  void boundClick();
  void getWiFiSSid();
  void alertViewClickedButtonAtIndex(lintel::platform::AlertView* alert, int buttonIndex) override;

  lintel::platform::Label* introLabel() const { return introLabel_; }
  lintel::platform::View* qrView() const { return qrView_; }
  lintel::platform::ImageView* qrCodeImageView() const { return qrCodeImageView_; }
  lintel::platform::Button* boundButton() const { return boundButton_; }
  lintel::platform::Label* qrIntroduce() const { return qrIntroduce_; }
  QString strSSID() const { return strSSID_; }

 private:
  lintel::platform::Label* introLabel_ = nullptr;
  lintel::platform::View* qrView_ = nullptr;
  lintel::platform::ImageView* qrCodeImageView_ = nullptr;
  lintel::platform::Button* boundButton_ = nullptr;
  lintel::platform::Label* qrIntroduce_ = nullptr;
  QString strSSID_;
  int visible_ = 0;  // the sight's height at the last layout
};

class YKAddDeviceViewController : public ZqDefaultViewController {
  Q_OBJECT
 public:
  explicit YKAddDeviceViewController(QObject* parent = nullptr);
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void dealTheOstraMessage(const QJsonObject& message);
  void comeBack();
  YKAddView* addView() const { return addView_; }

 private:
  QPointer<YKAddView> addView_;
  QPointer<QScrollArea> scrollView_;
  lintel::platform::ScopedObserver observer_;
};
