// The list of the infrared codes stored in the gateway, in one of two types:
// - 0, manage: a tap offers to delete the code from the gateway, and the bar's button starts
//   storing a new code through the transponder chooser;
// - 1, select: a tap hands the code to the delegate as a scene step and closes the list.
// The rows are the hub's allTheIRDataArray itself (a deletion removes the hub's entry); while
// the screen is loaded it is the hub's gateway infrared data delegate, and a report reloads
// it. A pull asks the gateway again, at most once in 11 s.
#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "MainInterface/DetailViewControllers/IR/IRScreenKit.h"
#include "MainInterface/HubDelegates.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/table_view.h"

class SelectIRDataIDDelegate {
 public:
  virtual ~SelectIRDataIDDelegate() = default;
  // sureToChooseIRData:
  virtual void sureToChooseIRData(const std::shared_ptr<SenceData>& data) = 0;
};

// A row of the code list: the picture at the left edge, as high as the row, and both labels
// right of it, kWordsGap clear of it.
class GatewayIRCell : public lintel::platform::TableViewCell {
  Q_OBJECT
 public:
  using TableViewCell::TableViewCell;
  // The room between the picture and the words beside it.
  static constexpr int kWordsGap = 6;
  void layoutSubviews() override;
};

class ShowGatewayIRDataViewController : public IRListViewController,
                                        public GatewayIRDataDelegate,
                                        public lintel::platform::TableViewDataSource,
                                        public lintel::platform::TableViewDelegate,
                                        public lintel::platform::AlertViewDelegate {
  Q_OBJECT
 public:
  enum Type : std::uint8_t { Manage = 0, Select = 1 };
  // A pull sends again only after this many ticks of a second.
  static constexpr int kPacingTicks = 11;

  // initWithGatewayIRDataType:theSelectDataDelegate:
  explicit ShowGatewayIRDataViewController(std::uint8_t type, SelectIRDataIDDelegate* delegate = nullptr,
                                           QObject* parent = nullptr);
  ~ShowGatewayIRDataViewController() override;

  std::uint8_t currentType() const { return currentType_; }
  // The hub's list.
  std::vector<std::shared_ptr<IRDataInfo>>& theDatasourceArray() const;
  bool isPacing() const { return pacing_; }
  lintel::platform::AlertView* deleteAlert() const { return deleteAlert_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  bool navigationShouldPopOnBackButton() override;
  void updateTheGatewayData() override;

  void editButtonClidk();
  void regetGatewayIRData();

  int tableViewNumberOfRowsInSection(lintel::platform::TableView*, int) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  void tableViewDidSelectRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  void alertViewClickedButtonAtIndex(lintel::platform::AlertView* alert, int buttonIndex) override;

 signals:
  void gatewayDataReloaded();

 private:
  void timerTick(std::uint64_t generation);
  void reload();

  std::uint8_t currentType_;
  lintel::platform::WeakDelegate<SelectIRDataIDDelegate> delegate_;
  bool pacing_ = false;
  std::uint64_t timerCount_ = 0;
  std::uint64_t timerGeneration_ = 0;
  // The code the user tapped, kept for the confirmation.
  std::shared_ptr<IRDataInfo> selectedEntry_;
  QPointer<lintel::platform::AlertView> deleteAlert_;
};
