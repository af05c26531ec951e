// The push settings: a switch for the door-lock pushes of the gateway maker's cloud (row 0)
// and an entry for the door viewer's ring pushes (row 1).
//
// - Every appearance asks the cloud whether it holds registrations for the account; the
//   answer (which holds the screen weakly) renames row 0 and sets its switch.
// - The lock switch registers every lock of the hub (on) or unregisters every saved account
//   (off) through the push model.
// - The viewer row asks "open" or "close": the push service's tags become every saved
//   account's N, N__DBAlarm and N__DBCall, or N and N__DBAlarm only (alarms go on, rings
//   stop); the choice is kept under "OstraDiviradPushSet".
#pragma once

#include <QPointer>
#include <QString>
#include <vector>

#include "app/ZqDefaultViewController.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"

// One row: "name", "SwitchOff" ("on" or "off"), "type" ("1" lock pushes, "2" viewer pushes).
struct PushRow {
  QString name;
  QString SwitchOff;
  QString type;
};

class PushTableViewCell : public lintel::platform::TableViewCell {
  Q_OBJECT
 public:
  static constexpr char kIdentifier[] = "PushTableViewCell";
  explicit PushTableViewCell(const QString& reuseIdentifier = kIdentifier);

  void setData(const PushRow& row);
  const PushRow& data() const { return data_; }
  void pushSwitch(lintel::platform::Switch* sender);
  void openPushWithDic(const PushRow& row);
  void closePushWithDic(const PushRow& row);

  lintel::platform::Label* nameLabel() const { return nameLabel_; }
  lintel::platform::Switch* pushSwitchControl() const { return pushSwitch_; }

  void layoutSubviews() override;

 private:
  QRect switchFrame() const;
  PushRow data_;
  QPointer<lintel::platform::Label> nameLabel_;
  QPointer<lintel::platform::Switch> pushSwitch_;
};

class PushSetViewController : public ZqDefaultViewController,
                              public lintel::platform::TableViewDataSource,
                              public lintel::platform::TableViewDelegate,
                              public lintel::platform::AlertViewDelegate {
  Q_OBJECT
 public:
  static constexpr char kDiviradPushSetKey[] = "OstraDiviradPushSet";

  explicit PushSetViewController(QObject* parent = nullptr);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void loadData();
  void comeBack();
  void alertViewClickedButtonAtIndex(lintel::platform::AlertView* alert, int buttonIndex) override;

  const std::vector<PushRow>& dataArray() const { return dataArray_; }
  lintel::platform::TableView* tableView() const { return tableView_; }
  lintel::platform::AlertView* viewerAlert() const { return viewerAlert_; }

  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  void tableViewDidSelectRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;

 private:
  std::vector<PushRow> dataArray_;
  QPointer<lintel::platform::TableView> tableView_;
  QPointer<lintel::platform::Button> backButton_;
  QPointer<lintel::platform::AlertView> viewerAlert_;
};
