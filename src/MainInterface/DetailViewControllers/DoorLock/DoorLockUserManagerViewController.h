// The users of one door lock, as the phone names them: the user numbers of the lock's users
// file in numeric order, each with its nickname. A row opens the user's edit screen; the list
// reads the file again every time it comes into view. Nothing goes to the gateway.
#pragma once

#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>

#include "app/ZqDefaultViewController.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"
#include "platform/value.h"

class DeviceInfo;

// One row: "<n>号用户" on the left, the nickname on the right, a divider along the bottom.
class DoorLockUserCell : public lintel::platform::TableViewCell {
  Q_OBJECT
 public:
  static constexpr const char* kReuseIdentifier = "DoorLockUserCell";

  explicit DoorLockUserCell(const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier));
  // A free cell of `tableView`, or a new one laid out for the table's width.
  static DoorLockUserCell* cellWithTableView(lintel::platform::TableView* tableView);
  void setViewsFrame(const QRect& frame);
  void setContentWithUserID(const QString& userID, const QString& userNickName);

  lintel::platform::Label* userNameLabel() const { return userNameLabel_; }
  lintel::platform::Label* userNickNameLabel() const { return userNickNameLabel_; }
  lintel::platform::View* dividerView() const { return dividerView_; }

  void layoutSubviews() override;

 private:
  QPointer<lintel::platform::Label> userNameLabel_;
  QPointer<lintel::platform::Label> userNickNameLabel_;
  QPointer<lintel::platform::View> dividerView_;
};

class DoorLockUserManagerViewController : public ZqDefaultViewController,
                                          public lintel::platform::TableViewDataSource,
                                          public lintel::platform::TableViewDelegate {
  Q_OBJECT
 public:
  explicit DoorLockUserManagerViewController(QObject* parent = nullptr);
  ~DoorLockUserManagerViewController() override;
  static DoorLockUserManagerViewController* initWithUserUserArray(const QStringList& users);

  void setCurrentDeviceInfo(std::shared_ptr<DeviceInfo> device) { currentDeviceInfo_ = std::move(device); }
  const std::shared_ptr<DeviceInfo>& currentDeviceInfo() const { return currentDeviceInfo_; }

  // Reads the users file again and reloads the list.
  void loadData();
  void comeBack();

  const QStringList& userDataSource() const { return userDataSource_; }
  // The users file as read; nothing when there is no file.
  const std::optional<lintel::platform::Dictionary>& userDict() const { return userDict_; }
  lintel::platform::TableView* userTableView() const { return userTableView_; }
  bool isGoingToPortrait() const { return isGoingToPortrait_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  void tableViewDidSelectRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;

 private:
  void setTheNavigationView();
  void addSubviews();
  void resetViewsFrame();
  // The nickname the users file gives `user` (empty when it gives none).
  QString nicknameOf(const QString& user) const;

  std::shared_ptr<DeviceInfo> currentDeviceInfo_;
  QStringList userDataSource_;
  std::optional<lintel::platform::Dictionary> userDict_;
  bool isGoingToPortrait_ = true;
  QPointer<lintel::platform::Label> userNameLabel_;
  QPointer<lintel::platform::Label> nickNameLabel_;
  QPointer<lintel::platform::TableView> userTableView_;
};
