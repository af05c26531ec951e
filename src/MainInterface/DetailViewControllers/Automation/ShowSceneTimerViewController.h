// The time-triggered tasks of one scene: the scene's sceneTimerTaskArray (which the hub fills
// from the gateway's task details), a panel to add one (name, week days, time of day) and a
// swipe to delete one. Tasks are named on the gateway, which fetches and deletes them by name.
//
// - The header's right button opens the panel ("addtimer") and, while it is open, confirms it
//   ("sureAdd"); the left one ("cancel") closes it. Each opening starts with every day on, an
//   empty name and "00" in the three time buttons.
// - A confirmed task is sent in the background; its result comes back to the main queue: on
//   success it replaces the scene's task of the same name or is appended. The panel closes
//   at once, whatever the result.
// - A swipe takes the task at once; after the confirmation it is deleted by name in the
//   background, and on success it leaves the scene's list and the hub's task list.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <array>
#include <memory>
#include <vector>

#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/animation.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"

class ShowSceneTimerViewController : public ZqDefaultViewController,
                                     public lintel::platform::TableViewDataSource,
                                     public lintel::platform::TableViewDelegate,
                                     public lintel::platform::AlertViewDelegate {
  Q_OBJECT
 public:
  static constexpr char kCellIdentifier[] = "sceneTimerTableViewCellID";
  static constexpr char kValueCellIdentifier[] = "thehourminutesecondselectCellID";
  static constexpr int kMaxNameBytes = 18;

  explicit ShowSceneTimerViewController(QObject* parent = nullptr);
  ~ShowSceneTimerViewController() override;

  void setSceneInformation(std::shared_ptr<SenceInfo> scene) { sceneInformation_ = std::move(scene); }
  std::shared_ptr<SenceInfo> sceneInformation() const { return sceneInformation_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void resetViewBoundsToAdaptToNewOrientationWithOrientation(lintel::platform::InterfaceOrientation o,
                                                             double duration) override;

  void addTimerToScene();
  void cancelAddTimer();
  void weekBtnClick(lintel::platform::Button* button);
  void timeBtnClick(lintel::platform::Button* button);
  void hideTheSelectTimeTableViwe();
  void setWeekByTheWorkMode();
  void setToBeSelectedTime();
  void reloadTheSceneTimerTableView();
  void alertViewClickedButtonAtIndex(lintel::platform::AlertView* alert, int buttonIndex) override;

  // --- what the screen shows -----------------------------------------------------------------
  bool isPanelOpen() const { return addSceneTimerType_ == 1; }
  bool isValueListShown() const;
  std::uint8_t theWorkMode() const { return theWorkMode_; }
  unsigned currentSelectTableType() const { return currentSelectTableType_; }
  lintel::platform::TableView* timerTableView() const { return timerTableView_; }
  lintel::platform::TableView* selectTimeTableView() const { return selectTimeTableView_; }
  lintel::platform::View* addTimerBackView() const { return addTimerBackView_; }
  QLineEdit* titleField() const { return titleField_; }
  // Day button n (1 to 7).
  lintel::platform::Button* weekBtn(int n) const { return weekBtns_[n - 1]; }
  lintel::platform::Button* hourBtn() const { return hourBtn_; }
  lintel::platform::Button* minuteBtn() const { return minuteBtn_; }
  lintel::platform::Button* secnodBtn() const { return secnodBtn_; }
  lintel::platform::Button* addTimerButton() const { return addTimerButton_; }
  lintel::platform::Button* cancelTimerButton() const { return cancelTimerButton_; }
  lintel::platform::AlertView* deleteAlert() const { return deleteAlert_; }
  // The picture a day button shows now ("bg_button_normal" on, "bg_button_gray" off).
  QString weekPicture(int n) const { return weekPictures_[n - 1]; }

  // --- tables ----------------------------------------------------------------------------------
  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  bool commitsEditingStyle() const override { return true; }
  bool tableViewCanEditRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  void tableViewCommitEditingStyle(lintel::platform::TableView* tv, lintel::platform::EditingStyle style,
                                   lintel::platform::IndexPath ip) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  double tableViewHeightForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  double tableViewHeightForFooterInSection(lintel::platform::TableView* tv, int section) override;
  QWidget* tableViewViewForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  void tableViewDidSelectRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;

 private:
  void buildAddPanel();
  void layoutViews();
  QRect panelFrame();
  void layoutPanel();
  void placeValueList();
  void closePanel();
  // Closes the value list (over 0.1 s); the name field keeps the keyboard unless told.
  void closeValueList(bool dropKeyboard);
  void setWeekPicture(int n, const QString& name);
  lintel::platform::Button* timeButton(unsigned type) const;

  std::shared_ptr<SenceInfo> sceneInformation_;
  QPointer<lintel::platform::TableView> timerTableView_;
  QPointer<lintel::platform::View> addTimerBackView_;
  QPointer<QLineEdit> titleField_;
  std::array<QPointer<lintel::platform::Button>, 7> weekBtns_;
  std::array<QString, 7> weekPictures_;
  QPointer<lintel::platform::Button> hourBtn_, minuteBtn_, secnodBtn_;
  QPointer<lintel::platform::TableView> selectTimeTableView_;
  std::uint8_t theWorkMode_ = 0x7F;
  unsigned currentSelectTableType_ = 0;
  unsigned addSceneTimerType_ = 0;
  QPointer<lintel::platform::Button> addTimerButton_, cancelTimerButton_;
  QPointer<lintel::platform::AlertView> deleteAlert_;
  std::vector<QPointer<QWidget>> headers_;
  // The task whose deletion is being confirmed, taken when the swipe was committed.
  std::shared_ptr<TaskTimerAction> toDelete_;
  bool isGoingToPortrait_ = true;
  // A confirmed task's command has not come back yet / the panel is closing (0.4 s).
  bool addUnderWay_ = false, panelClosing_ = false;
  lintel::platform::AnimationId panelAnimation_ = 0, tableAnimation_ = 0;
  std::uint64_t valueListShows_ = 0;
};
