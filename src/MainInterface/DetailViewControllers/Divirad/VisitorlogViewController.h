// A door viewer's rings (visitors) from the kit's cloud, newest first, 20 at a time, from the
// last 48 hours: refresh from the top, page back in time (48 hours before the oldest shown),
// delete one by swiping it, delete all after asking, and open a ring's visitor picture.
#pragma once

#include <QPointer>
#include <memory>

#include "app/ZqDefaultViewController.h"
#include "platform/ui/table_view.h"
#include "viewer/Call/transportapi/KitModels.h"

class VisitorlogCell : public lintel::platform::TableViewCell {
  Q_OBJECT
 public:
  explicit VisitorlogCell(const QString& reuseIdentifier = QStringLiteral("VisitorlogCell"));
  // The fixed ring picture and the ring's time ("yyyy-MM-dd HH:mm:ss", the phone's zone).
  void setData(const std::shared_ptr<RingS>& ring);
  std::shared_ptr<RingS> data() const { return data_.lock(); }
  void layoutSubviews() override;

  lintel::platform::ImageView* imgView() const { return imgView_; }
  lintel::platform::Label* txtLabel() const { return txtLabel_; }
  lintel::platform::Label* detailLabel() const { return detailLabel_; }

 private:
  std::weak_ptr<RingS> data_;
  lintel::platform::ImageView* imgView_ = nullptr;
  lintel::platform::Label* txtLabel_ = nullptr;
  lintel::platform::Label* detailLabel_ = nullptr;
};

class VisitorlogViewController : public ZqDefaultViewController,
                                 public lintel::platform::TableViewDataSource,
                                 public lintel::platform::TableViewDelegate {
  Q_OBJECT
 public:
  static constexpr int kPageSize = 20;
  static constexpr std::int64_t kWindowMs = 172800000;  // 48 hours

  explicit VisitorlogViewController(QObject* parent = nullptr);
  const QString& deviceBid() const { return deviceBid_; }
  void setDeviceBid(const QString& v) { deviceBid_ = v; }
  const QString& deviceName() const { return deviceName_; }
  void setDeviceName(const QString& v) { deviceName_ = v; }
  bool isHeadRefresh() const { return isHeadRefresh_; }
  void setIsHeadRefresh(bool on) { isHeadRefresh_ = on; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void loadData();
  void updateData();
  void loadMoreData();
  void deleBtnAct();
  void comeBack();

  const QList<std::shared_ptr<RingS>>& mDataArray() const { return mDataArray_; }
  lintel::platform::TableView* tableView() const { return mTableView_; }
  lintel::platform::Button* trashButton() const { return trashBtn_; }

  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  bool commitsEditingStyle() const override { return true; }
  void tableViewCommitEditingStyle(lintel::platform::TableView* tv, lintel::platform::EditingStyle style,
                                   lintel::platform::IndexPath ip) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  void tableViewDidSelectRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  QString tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                     lintel::platform::IndexPath ip) override;

 private:
  // The newest page: the window of kWindowMs before `nowSecs`.
  void requestFirstPage(std::int64_t nowSecs);
  void onReply(const std::shared_ptr<DoorBellList>& list);

  QString deviceBid_, deviceName_;
  QList<std::shared_ptr<RingS>> mDataArray_;
  bool isHeadRefresh_ = false;
  QPointer<lintel::platform::TableView> mTableView_;
  QPointer<lintel::platform::Button> trashBtn_;
};
