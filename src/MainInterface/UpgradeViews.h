// The two views of the gateway firmware upgrade, one object each for the process, shown over
// the key window on a dimming layer that follows every change of the window's size, also while
// they fade out:
//
// - ShouldUpgradeView (defaultShouldShowUpgradeView()): the 300 x 200 offer, "found a new
//   version" with both versions, and the buttons upgradeBtn (start the transfer through the
//   hub, show the progress overlay, close) and cancelBtn (no more offers, close). A tap on
//   the dimming layer closes it.
// - UpgradeProgressView (defaultUpgradeProgressView()): the transfer's progress, a panel 0.8
//   of the screen's shorter side wide and 0.25 of its longer side high: msgLabel, the bar
//   (progressView with its fill topView), persentLabel ("%.2f%%") and cancelUpgradeBtn, which
//   cancels the transfer through the hub and closes. After success or failure a tap on the
//   dimming layer closes it. The panel takes its size again at every change of the window's.
//
// Main thread. The views reach the hub through the pointer set with setHub() (the process's
// hub when none is set).
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>

#include "platform/ui/controls.h"

class DetailTabBarViewController;
namespace lintel::platform {
class Window;
}

// What both views share: a panel in the middle of the key window over a dimming layer.
class UpgradeOverlay : public lintel::platform::View {
  Q_OBJECT
 public:
  bool isShowing() const { return showing_; }
  lintel::platform::View* backView() const { return backView_; }

 protected:
  // Puts a new dimming layer (named `layerName`; a tap on it runs `tapped`) and the panel,
  // at its present size, on the window, and fades them in.
  void presentOn(lintel::platform::Window* window, const char* layerName, std::function<void()> tapped);
  // Fades the layer and the panel out and takes them off the window; then runs `done`.
  void dismiss(std::function<void()> done);
  // Sizes the panel and lays out its parts for the window of the moment (before it is centred).
  virtual void layoutPanel() {}

 private:
  void layoutInWindow();

  QPointer<lintel::platform::View> backView_;
  QPointer<lintel::platform::View> fadingLayer_;  // the layer of the last dismissal, until it goes
  QMetaObject::Connection laidOut_;
  bool showing_ = false;
};

class ShouldUpgradeView : public UpgradeOverlay {
  Q_OBJECT
 public:
  static ShouldUpgradeView* defaultShouldShowUpgradeView();

  void setHub(DetailTabBarViewController* hub) { hub_ = hub; }
  // Shows the offer of `newVersion` for a gateway at `oldVersion`, remembering the image type.
  void showWithNewVersion(const QString& newVersion, const QString& andOldVersion, std::uint64_t type);
  void upgradeBtnTouchUpInside();
  void cancelBtnTouchUpInside();
  void hide();

  std::uint64_t type() const { return type_; }
  lintel::platform::Label* msgLabel() const { return msgLabel_; }
  lintel::platform::Label* shouldUpgradeLabel() const { return shouldUpgradeLabel_; }
  lintel::platform::Button* upgradeBtn() const { return upgradeBtn_; }
  lintel::platform::Button* cancelBtn() const { return cancelBtn_; }

 private:
  ShouldUpgradeView();

  QPointer<DetailTabBarViewController> hub_;
  lintel::platform::Label* msgLabel_ = nullptr;
  lintel::platform::Label* shouldUpgradeLabel_ = nullptr;
  lintel::platform::Button* upgradeBtn_ = nullptr;
  lintel::platform::Button* cancelBtn_ = nullptr;
  std::uint64_t type_ = 0;
};

class UpgradeProgressView : public UpgradeOverlay {
  Q_OBJECT
 public:
  static UpgradeProgressView* defaultUpgradeProgressView();

  void setHub(DetailTabBarViewController* hub) { hub_ = hub; }
  void showTheUpgradeProgress();
  // "sendingPackage:%lu/%lu" with the packets sent and the count, then the bar.
  void progressHasChangedWithPackageCount(std::uint64_t count, std::uint64_t packageSended);
  // The percentage ("%.2f%%" of value x 100) and the bar's fill; value from 0 to 1.
  void setProgressValue(double value);
  void updateSuccess();
  void updateFailed();
  // The close button: cancels the transfer, then closes.
  void cancelClick();
  void hide();

  double progressValue() const { return value_; }
  lintel::platform::Label* msgLabel() const { return msgLabel_; }
  lintel::platform::View* progressView() const { return progressView_; }
  lintel::platform::View* topView() const { return topView_; }
  lintel::platform::Label* persentLabel() const { return persentLabel_; }
  lintel::platform::Button* cancelUpgradeBtn() const { return cancelUpgradeBtn_; }

 private:
  UpgradeProgressView();
  void layoutPanel() override;
  void showFinalText(const char* key);

  QPointer<DetailTabBarViewController> hub_;
  lintel::platform::Label* msgLabel_ = nullptr;
  lintel::platform::View* progressView_ = nullptr;
  lintel::platform::View* topView_ = nullptr;
  lintel::platform::Label* persentLabel_ = nullptr;
  lintel::platform::Button* cancelUpgradeBtn_ = nullptr;
  double value_ = 0;
  bool closesOnTap_ = false;
};
