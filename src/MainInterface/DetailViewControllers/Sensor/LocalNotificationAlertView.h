// The notice pop-up: one view for the process (instanceLocalNotificationAlertView()), made on
// first use and hidden. Shown over a dimmed backdrop in the key window, it lists the alarm
// notices newest first, each row with its body and time, in red for type 5. Its close button
// empties the notice list, resets the badge and hides the pop-up.
//
// It reads and clears the list through the source the application delegate installs
// (setNoticeSource()).
#pragma once

#include <QPointer>
#include <functional>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/value.h"

class LocalNotificationAlertView : public lintel::platform::View {
  Q_OBJECT
 public:
  using Notices = std::function<lintel::platform::Array()>;
  using Clear = std::function<void()>;

  static LocalNotificationAlertView* instanceLocalNotificationAlertView();
  static void setNoticeSource(Notices notices, Clear clear);

  bool isNowHidden() const { return hidden_; }
  // Puts the pop-up in the key window and lists the notices.
  void show();
  // Marks it hidden and fades it out over 0.4 s.
  void hide();
  void reloadNotifications();
  // The close button's action.
  void closeButtonPressed();

  // The rows' labels, newest first (tests and screenshots).
  std::vector<lintel::platform::Label*> rows() const { return rows_; }
  lintel::platform::Button* closeButton() const { return closeBtn_; }

  // Forgets the pop-up (tests).
  static void resetForTests();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  LocalNotificationAlertView();
  void layoutPanel();

  lintel::platform::View* panel_ = nullptr;
  lintel::platform::Label* titleLabel_ = nullptr;
  lintel::platform::Button* closeBtn_ = nullptr;
  std::vector<lintel::platform::Label*> rows_;
  bool hidden_ = true;
};
