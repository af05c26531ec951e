// Edits one lock user's nickname: "sure" saves the text as typed into the lock's users file,
// "delete" removes the user from that file; both go back, as does the back button (which
// changes nothing).
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <memory>

#include "app/ZqDefaultViewController.h"
#include "platform/ui/controls.h"

class DeviceInfo;

class UserEditingViewController : public ZqDefaultViewController {
  Q_OBJECT
 public:
  explicit UserEditingViewController(const QString& userID = QString(), QObject* parent = nullptr);
  ~UserEditingViewController() override;
  static UserEditingViewController* initWithUser(const QString& userID);

  void setCurrentDeviceInfo(std::shared_ptr<DeviceInfo> device) { currentDeviceInfo_ = std::move(device); }
  const std::shared_ptr<DeviceInfo>& currentDeviceInfo() const { return currentDeviceInfo_; }
  QString userID() const { return userID_; }
  void setUserID(const QString& id) { userID_ = id; }
  QString userNickName() const { return userNickName_; }
  void setUserNickName(const QString& name);

  void sureButtonClick();
  void cancelButtonClick();
  void comeBack();
  bool textFieldShouldReturn();
  // Not on top of its navigation stack any more: popped and on its way out.
  bool isLeaving() const;

  lintel::platform::Label* userNickNameLabel() const { return userNickNameLabel_; }
  QLineEdit* userNickNameTextField() const { return userNickNameTextField_; }
  lintel::platform::Button* sureButton() const { return sureButton_; }
  lintel::platform::Button* cancelButton() const { return cancelButton_; }
  bool isGoingToPortrait() const { return isGoingToPortrait_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

 private:
  void setTheNavigationView();
  void addSubviews();
  void resetViewsFrame();

  std::shared_ptr<DeviceInfo> currentDeviceInfo_;
  QString userID_;
  QString userNickName_;
  bool isGoingToPortrait_ = true;
  QPointer<lintel::platform::Label> userNickNameLabel_;
  QPointer<QLineEdit> userNickNameTextField_;
  QPointer<lintel::platform::Button> sureButton_;
  QPointer<lintel::platform::Button> cancelButton_;
};
