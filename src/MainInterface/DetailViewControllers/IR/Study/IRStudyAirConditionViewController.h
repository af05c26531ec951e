// The remote of a saved air conditioner: the air conditioner's panel bound to the device's saved
// code (element 0 of its key list) and code-set index. Every key sends the whole wanted state
// with its tag through the transponder; opening sends the first state (power off, key tag 0).
// No learning and no save: power, mode, wind and directions start again at each opening; the
// temperature lives in the room's device object (not in the store).
#pragma once

#include <QPointer>
#include <cstddef>
#include <memory>

#include "MainInterface/DetailViewControllers/IR/Match/IRAirConditionPanel.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyScreen.h"

class IRStudyAirConditionViewController : public IRStudyScreen {
  Q_OBJECT
 public:
  // initWithIRSceneInfo:index:andIRDeviceInfo:
  IRStudyAirConditionViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index,
                                    const std::shared_ptr<DeviceInfo>& transponder);

  const std::shared_ptr<IRAirCondition>& toCreateAirCondition() const { return device_; }
  // The saved code, or nothing when the device has none.
  const std::optional<lintel::platform::Data>& theIRCMDData() const { return code_; }
  std::uint64_t theIRBasicCMDIndex() const { return index_; }
  IRAirConditionPanel* panel() const { return panel_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void resetViewBoundsToAdaptToNewOrientationWithOrientation(lintel::platform::InterfaceOrientation o,
                                                             double duration) override;
  // theAirConditionBtnClick:
  void theAirConditionBtnClick(int tag);

 private:
  void sendState(const lintel::ir::IRAirConditionFrameState& state);
  void resetViewsFrame(bool portrait, double duration);
  void setTheNavigationView();

  std::shared_ptr<IRAirCondition> device_;
  std::optional<lintel::platform::Data> code_;
  std::uint64_t index_ = 0;
  QPointer<IRAirConditionPanel> panel_;
};
