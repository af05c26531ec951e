// The choice of the hub's main sensor of one kind: 0 PM2.5 (0x0309), 1 temperature-humidity
// (0x0301, 0x0302), 2 door contact (0x0060, or 0x0402 of zone 21). The sensors of the kind are
// listed once, when the screen is made; the row of the hub's current choice is ticked. A tap
// on an unticked row makes its sensor the choice, on the ticked row clears the choice. The
// choice lives in the hub's memory only.
#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/table_view.h"

// A subtitle row whose picture is a square at the left edge.
class LYCell : public lintel::platform::TableViewCell {
  Q_OBJECT
 public:
  explicit LYCell(const QString& reuseIdentifier) : TableViewCell(StyleSubtitle, reuseIdentifier) {}
  void layoutSubviews() override;
};

class SelectMainItemViewController : public ZqDefaultViewController,
                                     public lintel::platform::TableViewDataSource,
                                     public lintel::platform::TableViewDelegate {
  Q_OBJECT
 public:
  static constexpr char kCellIdentifier[] = "selemainitemcellid";
  // initWithType:
  explicit SelectMainItemViewController(std::uint8_t type, QObject* parent = nullptr);

  void processTheDatasource();
  QString getImageString() const;
  void setTheMainItem(std::shared_ptr<DeviceInfo> device);
  // The hub's current choice of this kind.
  std::shared_ptr<DeviceInfo> theMainItem() const;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  std::uint8_t currentType() const { return currentType_; }
  const std::vector<std::shared_ptr<DeviceInfo>>& datasource() const { return datasource_; }
  lintel::platform::TableView* tableview() const { return tableview_; }

  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  void tableViewDidSelectRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;

 private:
  std::uint8_t currentType_;
  std::vector<std::weak_ptr<DeviceInfo>> theDeviceArray_;
  std::vector<std::shared_ptr<DeviceInfo>> datasource_;
  QPointer<lintel::platform::TableView> tableview_;
};
