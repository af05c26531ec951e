// A door viewer's alarm messages from the kit's cloud, newest first, 20 at a time: refresh
// from the top, page back in time (48 hours before the oldest shown), open one (its video,
// or its pictures), and in editing mode select, mark read and delete. What the user has read
// is kept on the phone in a property list named after the viewer's bid in Documents.
#pragma once

#include <QPointer>
#include <memory>

#include "app/ZqDefaultViewController.h"
#include "platform/ui/table_view.h"
#include "viewer/Call/transportapi/KitModels.h"

// One table row for one alarm. It refers to the alarm through a weak pointer, so a cell kept for
// reuse does not keep alive a message that the controller's list has already dropped.
class AlarmInfoCell : public lintel::platform::TableViewCell {
  Q_OBJECT
 public:
  explicit AlarmInfoCell(const QString& reuseIdentifier = QStringLiteral("AlarmInfoCell"));
  void setData(const std::shared_ptr<Alarms>& alarm);
  void layoutSubviews() override;
  // Null before any alarm is set and again once nobody else holds the alarm, so test the result
  // before using it. While the caller keeps the returned pointer, the alarm stays alive.
  std::shared_ptr<Alarms> data() const { return data_.lock(); }

  lintel::platform::ImageView* picImgView() const { return picImgView_; }
  lintel::platform::ImageView* deleImgView() const { return deleImgView_; }
  lintel::platform::Label* eventLabel() const { return eventLabel_; }
  lintel::platform::Label* timeLabel() const { return timeLabel_; }
  lintel::platform::ImageView* unreadImg() const { return unreadImg_; }
  QString selectionImageName() const { return selectionImage_; }

 private:
  std::weak_ptr<Alarms> data_;
  lintel::platform::ImageView* picImgView_ = nullptr;
  lintel::platform::ImageView* deleImgView_ = nullptr;
  lintel::platform::Label* eventLabel_ = nullptr;
  lintel::platform::Label* timeLabel_ = nullptr;
  lintel::platform::ImageView* unreadImg_ = nullptr;
  QString selectionImage_;
};

// The controller is its table's data source and delegate as well: the table asks it for row count,
// cells and heights and reports taps through the overrides further down.
class AlarmInfoViewController : public ZqDefaultViewController,
                                public lintel::platform::TableViewDataSource,
                                public lintel::platform::TableViewDelegate {
  Q_OBJECT
 public:
  static constexpr int kPageSize = 20;
  // 48 x 3,600 x 1,000 = 172,800,000. The 64-bit type keeps sums with millisecond timestamps in 64
  // bits; a present-day one, about 1.7 million million, does not fit in 32.
  static constexpr std::int64_t kWindowMs = 172800000;  // 48 hours

  explicit AlarmInfoViewController(QObject* parent = nullptr);

  QString deviceBid() const { return deviceBid_; }
  // Only stores the bid and reloads nothing. The read-mark file depends on it, so set it before
  // read marks are read or written.
  void setDeviceBid(const QString& bid) { deviceBid_ = bid; }
  QString deviceName() const { return deviceName_; }
  void setDeviceName(const QString& name) { deviceName_ = name; }
  bool isHeadRefresh() const { return isHeadRefresh_; }
  void setIsHeadRefresh(bool on) { isHeadRefresh_ = on; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;

  void loadData();
  void updateData();
  void loadMoreData();
  QStringList readReadArrPlist();
  void writeReadArrPlistWithDataArr(const QStringList& list);
  void deleteReadArrPlist();
  // The read-mark file, or empty for a bid that cannot name a file.
  QString readMarkPath() const;
  void editBtnClick();
  void allSelectAct();
  void markAct();
  void deleteAct();
  void hideBottomView();
  void comeBack();

  // A reference to the live list, not a copy: it changes as the controller's list changes and is
  // good only while the controller exists.
  const QList<std::shared_ptr<Alarms>>& mDataArray() const { return mDataArray_; }
  const QStringList& mReadArr() const { return mReadArr_; }
  bool isEditing() const { return isEditing_; }
  lintel::platform::TableView* tableView() const { return mTableView_; }
  lintel::platform::Button* editBtn() const { return editBtn_; }
  lintel::platform::Button* allSelectBtn() const { return allSelectBtn_; }
  lintel::platform::Button* markBtn() const { return markBtn_; }
  lintel::platform::Button* deleteBtn() const { return deleteBtn_; }
  QWidget* bottomView() const { return bottomView_; }

  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  void tableViewDidSelectRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;

 private:
  void onReply(const std::shared_ptr<AlarmList>& list);
  void buildBottomView();
  void showBottomView(bool shown);
  void layoutBottomButtons();
  void countSelection();
  void leaveEditing();
  void sendDeleteAll();
  void markRead(const QString& aid);

  QString deviceBid_, deviceName_, bidPath_;
  // Holds the alarms by shared ownership, which is what keeps a listed alarm alive for the cells
  // that only watch it.
  QList<std::shared_ptr<Alarms>> mDataArray_;
  QStringList mReadArr_;
  bool isEditing_ = false;
  bool isHeadRefresh_ = false;
  // Guarded pointers: they start null and turn null by themselves when their widget is destroyed,
  // so the accessors above can return null and late callbacks can test for it.
  QPointer<lintel::platform::TableView> mTableView_;
  QPointer<lintel::platform::Button> editBtn_, allSelectBtn_, markBtn_, deleteBtn_;
  QPointer<QWidget> bottomView_;
};
