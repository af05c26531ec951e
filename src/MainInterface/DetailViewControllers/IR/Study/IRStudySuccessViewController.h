// The learning result screen: the learned record of one key, which the user tests at the
// appliance, discards to learn again, or keeps for the key. Leaving by the back button asks
// whether to keep it.
#pragma once

#include <QPointer>
#include <memory>

#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/controls.h"
#include "platform/value.h"

// Hears that the user keeps a learned key. The call carries no code bytes, so the receiver must
// still hold the learned record, as the custom remote does through learning().theIRData().
class IRStudyOneButtonSuccessAndSaveDataDelegate {
 public:
  virtual ~IRStudyOneButtonSuccessAndSaveDataDelegate() = default;
  // studyOneIRButtonSuccessAndSaveDataWithBtnName:tag:
  virtual void studyOneIRButtonSuccessAndSaveDataWithBtnName(const QString& name, std::int64_t tag) = 0;
};

class IRStudySuccessViewController : public ZqDefaultViewController, public lintel::platform::AlertViewDelegate {
  Q_OBJECT
 public:
  // initWithStudyData:dataLen:andDeviceInfo:btnName:btnTag:
  IRStudySuccessViewController(lintel::platform::Data record, std::int32_t dataLen,
                               const std::shared_ptr<DeviceInfo>& transponder, const QString& btnName,
                               std::int64_t btnTag);

  // Set this before the screen is used: without a delegate, saveData() reports to nobody and still
  // counts as done.
  void setIRStudyButtonSuccessSaveDataDelegate(IRStudyOneButtonSuccessAndSaveDataDelegate* d) { delegate_.set(d); }
  lintel::platform::Button* testBtn() const { return testBtn_; }
  lintel::platform::Button* reStudy() const { return reStudy_; }
  lintel::platform::Button* studyNext() const { return studyNext_; }
  lintel::platform::AlertView* leaveAlert() const { return leaveAlert_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void resetViewBoundsToAdaptToNewOrientationWithOrientation(lintel::platform::InterfaceOrientation o,
                                                             double duration) override;
  bool navigationShouldPopOnBackButton() override;
  void alertViewClickedButtonAtIndex(lintel::platform::AlertView* alert, int buttonIndex) override;
  void theBtnClick(int tag);
  // Reports the key to the delegate at most once; it does not leave the screen.
  void saveData();

 private:
  void resetTheButtonsFrame(bool portrait, double duration);
  void leave();

  lintel::platform::Data theTransmitData_;
  // The count that came with the record. It may differ from the record's size, so it is clamped
  // before sending.
  std::int32_t dataLength_;
  // Held weakly, so an open result screen does not keep the transponder's data alive.
  std::weak_ptr<DeviceInfo> currentDeviceInfo_;
  QString theBtnName_;
  std::int64_t theBtnTag_;
  lintel::platform::WeakDelegate<IRStudyOneButtonSuccessAndSaveDataDelegate> delegate_;
  // Set by the first saveData() and not reset afterwards.
  bool saved_ = false;
  // The three buttons are null until viewDidLoad(); the layout code tests this one for all of
  // them.
  lintel::platform::Button* testBtn_ = nullptr;
  lintel::platform::Button* reStudy_ = nullptr;
  lintel::platform::Button* studyNext_ = nullptr;
  QPointer<lintel::platform::AlertView> leaveAlert_;
};
