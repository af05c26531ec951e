// One sensor of the alarm permissions: its picture and name and one switch per alarm its kind
// can raise, each with a label that reads "allow" or "block" and the alarm. A switch sets one
// of the sensor's seven permissions at once (kept in memory only).
//
// The items, by bit of the kind's item mask: 0 alarm 1 raised, 1 alarm 1 cleared, 2 alarm 2
// raised, 3 alarm 2 cleared, 4 tamper, 5 low battery, 6 linkage notices. A fill rebuilds the
// row from nothing, so a reused row keeps nothing of another sensor.
#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "gateway/GatewayModels.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"

class PermitSensorAlertCell : public lintel::platform::TableViewCell {
  Q_OBJECT
 public:
  static constexpr char kIdentifier[] = "sensoralertcellid";
  explicit PermitSensorAlertCell(const QString& reuseIdentifier = kIdentifier);

  void fillWithDeviceInfo(const std::shared_ptr<DeviceInfo>& device, double hight);
  void resetContents();
  // The item mask of a kind; sets the icon and the item titles of the kind.
  std::uint8_t typeWithDeviceID(std::uint32_t deviceID, std::uint32_t ZoneType);
  void addItemAtIndex(int index, int tag);
  lintel::platform::Label* getLabel(int item) const;
  // action_1_valueChanged: ... action_7_valueChanged: (item 0 to 6).
  void actionValueChanged(int item, lintel::platform::Switch* sender);

  std::shared_ptr<DeviceInfo> currentDeviceInfo() const { return currentDeviceInfo_.lock(); }
  double theHight() const { return theHight_; }
  QString iconName() const { return iconName_; }
  // The item's title (empty for one the kind does not name).
  QString title(int item) const;
  // The switch of an item (none when the kind does not offer it).
  lintel::platform::Switch* itemSwitch(int item) const;
  std::vector<lintel::platform::Switch*> switches() const;

 protected:
  void layoutSubviews() override;

 private:
  void placeItem(int index, QWidget* icon, QWidget* name, QWidget* sw, QWidget* label);
  // Places every item's views again (placeItem) in the row's width of the moment.
  void placeItems();
  std::weak_ptr<DeviceInfo> currentDeviceInfo_;
  double theHight_ = 0;
  QString iconName_;
  QString title1_H_, title1_L_, title2_H_, title2_L_, tamper_, lowEngery_, linkStr_;
  std::vector<QPointer<lintel::platform::Label>> labelsArray_;
  // The views the fills added to the content view (the picture, name, switch and label of
  // each item); a fill removes these and nothing else.
  std::vector<QPointer<QWidget>> itemViews_;
};

// The row height of a kind.
double hightForCellWithDeviceID(std::uint32_t deviceID, std::uint32_t ZoneType);
