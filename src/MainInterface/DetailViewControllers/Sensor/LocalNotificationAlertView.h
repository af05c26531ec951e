// The alarm notice list: one pop-up over the window for the process
// (instanceLocalNotificationAlertView()), made on first use and hidden. Shown over a black
// backdrop of alpha 0.4 in the key window, it lists the stored notices newest first (body,
// and under it the time; red for type 5), under a header with the alarm picture, the title
// "alertList" and a close button. Closing, or a tap on any row, empties the notice list,
// sets the icon badge to 1 then 0 and hides the pop-up over 0.4 s.
//
// The notices are the application delegate's: the pop-up reads and clears them through the
// source it installs (setNoticeSource()) and keeps no copy. While shown it follows the
// window's rotations (resetTheContent) and every other change of the window's size: the backdrop
// takes the window's size of the moment, and the list the room below the window's status strip
// (the bar's clock, name and battery stay in sight over the dimmed screen).
#pragma once

#include <QPointer>
#include <functional>
#include <optional>

#include "platform/notification_center.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"
#include "platform/value.h"

// A notice row: the body as the main text, the time in typeLabel below it.
class NotiCell : public lintel::platform::TableViewCell {
  Q_OBJECT
 public:
  NotiCell(CellStyle style, const QString& reuseIdentifier);
  lintel::platform::Label* typeLabel() const { return typeLabel_; }
  std::int64_t recordStyle() const { return recordStyle_; }
  void layoutSubviews() override;

 private:
  lintel::platform::Label* typeLabel_ = nullptr;
  std::int64_t recordStyle_ = 0;
};

class LocalNotificationAlertView : public lintel::platform::View,
                                   public lintel::platform::TableViewDataSource,
                                   public lintel::platform::TableViewDelegate {
  Q_OBJECT
 public:
  using Notices = std::function<lintel::platform::Array()>;
  using Clear = std::function<void()>;
  static constexpr char kCellIdentifier[] = "localAlertNotificationCell";
  static constexpr int kRowHeight = 44;

  static LocalNotificationAlertView* instanceLocalNotificationAlertView();
  // Whether the one pop-up has been made.
  static bool exists();
  static void setNoticeSource(Notices notices, Clear clear);

  bool isNowHidden() const { return nowHidden_; }
  // Shows the pop-up; the list fills and lays out 0.5 s later (on the main queue).
  void show();
  // Marks it hidden and fades it out over 0.4 s.
  void hide();
  void reloadNotifications();
  // The close action (also a tap on any row).
  void closeBtnClick();
  // Lays the pop-up out for the window's orientation (1 to 4; others change nothing).
  void resetTheContent();
  void resetTheContent(int orientation);
  // The text key of a notice type ("deviceStateChangeRep" ... "deviceAlarmRep"), or nothing.
  static std::optional<QString> typeStringWithType(std::int64_t type);

  lintel::platform::ImageView* iconView() const { return iconView_; }
  lintel::platform::Label* titleLabel() const { return titleLabel_; }
  lintel::platform::Button* closeBtn() const { return closeBtn_; }
  lintel::platform::View* lineView() const { return lineView_; }
  lintel::platform::TableView* tableView() const { return tableView_; }
  lintel::platform::View* modelView() const { return modelView_; }
  bool isPortrait() const { return isPortrait_; }

  // Forgets the pop-up (tests).
  static void resetForTests();

  // Table.
  int tableViewNumberOfRowsInSection(lintel::platform::TableView*, int) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView*, lintel::platform::IndexPath) override {
    return kRowHeight;
  }
  void tableViewDidSelectRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;

 protected:
  // The list follows its size: the window's, whenever the window changes size.
  void resizeEvent(QResizeEvent* e) override;

 private:
  LocalNotificationAlertView();
  // The backdrop over a window of `width` x `height`, the list below its status strip.
  void layoutFor(int width, int height);
  // The header and the list for the pop-up's own size.
  void layoutParts();
  void layoutInWindow();
  // Reloads the list and centres the backdrop on the window, keeping what came up over it.
  void placeInWindow();
  lintel::platform::Array notices() const;

  QPointer<lintel::platform::View> modelView_;
  lintel::platform::ImageView* iconView_ = nullptr;
  lintel::platform::Label* titleLabel_ = nullptr;
  lintel::platform::Button* closeBtn_ = nullptr;
  lintel::platform::View* lineView_ = nullptr;
  lintel::platform::TableView* tableView_ = nullptr;
  bool nowHidden_ = true;
  bool isPortrait_ = true;
  lintel::platform::ScopedObserver orientationObserver_;
  // A pending show's fill (cancelled by a hide).
  std::optional<lintel::platform::TaskId> pendingFill_;
  QMetaObject::Connection laidOut_;
};
