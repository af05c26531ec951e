// The brand and model choice of one matchable device type (0 to 6), the first screen of
// matching. The brand table lists the type's brands in the display language (sorted by
// letters, then pinyin); for the types with a model index (air conditioner, DVD player, IP
// set-top box, television) a second table lists the chosen brand's models under an
// "autoMatch" key. A brand opens the type's matching screen on the brand path (fan, projector
// and set-top box at a tap, the others through "autoMatch" and a confirmation); a model opens
// it on the model path after a confirmation. The choice stays when the user comes back.
#pragma once

#include <QPointer>
#include <memory>
#include <optional>

#include "MainInterface/DetailViewControllers/IR/Data/IRDeviceInformation.h"
#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"
#include "platform/value.h"

class IRMatchTrademarkViewController : public ZqDefaultViewController,
                                       public lintel::platform::TableViewDataSource,
                                       public lintel::platform::TableViewDelegate,
                                       public lintel::platform::AlertViewDelegate {
  Q_OBJECT
 public:
  // initWithIRDeviceType:andTheIRSceneInfo:theDeviceInfo: (device type 0 to 6, the room that
  // receives the device, the transponder)
  IRMatchTrademarkViewController(std::int64_t type, std::shared_ptr<IRSceneInfo> room,
                                 const std::shared_ptr<DeviceInfo>& transponder);

  std::int64_t theCurrentIRDeviceType() const { return type_; }
  std::int64_t deviceType() const { return type_; }
  const std::shared_ptr<IRSceneInfo>& theIRSceneInfo() const { return room_; }
  std::shared_ptr<DeviceInfo> theDeviceInfo() const { return transponder_.lock(); }
  // Whether the type has a model index (and so the model table).
  static bool hasModels(std::int64_t type);

  const lintel::platform::Array& theTrademarkArray() const { return theTrademarkArray_; }
  const lintel::platform::Array& theTypeArray() const { return theTypeArray_; }
  std::optional<int> theTrademarkRow() const { return theTrademarkRow_; }
  std::optional<int> theTypeRow() const { return theTypeRow_; }
  lintel::platform::TableView* theTrademarkTabelView() const { return theTrademarkTabelView_; }
  lintel::platform::TableView* theTypeTableView() const { return theTypeTableView_; }
  lintel::platform::Button* autoMatchBtn() const { return autoMatchBtn_; }
  lintel::platform::AlertView* confirmAlert() const { return confirmAlert_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void resetViewBoundsToAdaptToNewOrientationWithOrientation(lintel::platform::InterfaceOrientation o,
                                                             double duration) override;
  void comeBack();
  void smartMatchBtnClick();
  void alertViewClickedButtonAtIndex(lintel::platform::AlertView* alert, int buttonIndex) override;

  // Tables.
  int numberOfSectionsInTableView(lintel::platform::TableView* tv) override;
  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  double tableViewHeightForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  QWidget* tableViewViewForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  void tableViewDidSelectRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;

 private:
  void loadTheDatas();
  void addTheTradeTableView();
  void buildTheModels(int brandRow);
  void resetTheTableViewFrame(bool portrait, double duration);
  void setTheNavigationView();
  // Opens the type's matching screen: brand path (alert tag 0) or model path (tag 1).
  void openTheMatchScreen(bool byBrand);
  lintel::platform::TableView* makeTable(const char* name);

  std::int64_t type_;
  std::shared_ptr<IRSceneInfo> room_;
  std::weak_ptr<DeviceInfo> transponder_;
  lintel::platform::Array theTrademarkArray_;
  lintel::platform::Array theTradeTypeArray_;
  lintel::platform::Array theTypeArray_;
  std::optional<int> theTrademarkRow_;
  std::optional<int> theTypeRow_;
  bool isGoingToPortrait_ = true;
  QPointer<lintel::platform::TableView> theTrademarkTabelView_;
  QPointer<lintel::platform::TableView> theTypeTableView_;
  QPointer<lintel::platform::Button> autoMatchBtn_;
  QPointer<lintel::platform::Button> leftBarButton_;
  QPointer<lintel::platform::AlertView> confirmAlert_;
};
