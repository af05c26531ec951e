// The row of one gateway timer of a device or a group, or of one time-triggered task of a
// scene: a picture for the kind, the time as three two-digit segments, the repeat days
// (read only) and, for a scene task, its name. Every fill rebuilds the row from nothing; the
// row lays it out from its own width (the list's, less its scroll bar where one shows) at every
// layout, whatever the orientation given. The row takes no touches of its own.
#pragma once

#include <QPointer>
#include <memory>

#include "MainInterface/DetailViewControllers/Automation/LYSegmentView.h"
#include "MainInterface/DetailViewControllers/Device/SegmentedControl.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"

class TimerTableViewCell : public lintel::platform::TableViewCell {
  Q_OBJECT
 public:
  enum Kind : unsigned { DeviceTimer = 0, SceneTask = 1, GroupTimer = 2 };
  explicit TimerTableViewCell(const QString& reuseIdentifier = QString());

  void fillCellWithTimerInfo(const std::shared_ptr<TimerInfo>& timer, bool isPortrait, QObject* viewController,
                             const std::shared_ptr<DeviceInfo>& theDevice);
  void fillCellWithTimerInfo(const std::shared_ptr<TimerInfo>& timer, bool isPortrait, QObject* viewController,
                             const std::shared_ptr<GroupInfo>& theGroup);
  void fillCellWithTaskTimerAction(const std::shared_ptr<TaskTimerAction>& task, bool isPortrait,
                                   QObject* viewController, const std::shared_ptr<SenceInfo>& theScene);
  void resetTheViews(bool isPortrait);

  unsigned currentTimerType() const { return currentTimerType_; }
  lintel::platform::ImageView* iconImageView() const { return iconImageView_; }
  SegmentedControl* hmsSegment() const { return hmsSegment_; }
  LYSegmentView* workModeSegment() const { return workModeSegment_; }
  lintel::platform::Label* titleLabel() const { return titleLabel_; }
  // The picture the icon shows (empty for none).
  QString iconName() const { return iconName_; }
  // The seven day titles, "yi" to "qi".
  static QStringList dayTitles();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void layoutSubviews() override;

 private:
  struct Frames {
    QRect hms, days, title;
  };
  Frames frames(int width) const;
  // Whether the row shows a name after its days (a scene task's).
  bool showsName() const;
  void placeViews();
  // One line for the name, or two where they show it whole at a larger size.
  void fitTitle();
  int nameSize_ = 0;  // the name's own size, before any fitting
  unsigned currentTimerType_ = DeviceTimer;
  std::shared_ptr<TimerInfo> currentTimerInfo_;
  std::shared_ptr<TaskTimerAction> currentTaskTimer_;
  std::weak_ptr<DeviceInfo> currentDevice_;
  std::weak_ptr<GroupInfo> currentGroup_;
  std::weak_ptr<SenceInfo> currentSceneInfo_;
  std::uint8_t hour_ = 0, minute_ = 0, second_ = 0, workmode_ = 0;
  QPointer<lintel::platform::ImageView> iconImageView_;
  QPointer<SegmentedControl> hmsSegment_;
  QPointer<LYSegmentView> workModeSegment_;
  QPointer<lintel::platform::Label> titleLabel_;
  QString iconName_;
};
