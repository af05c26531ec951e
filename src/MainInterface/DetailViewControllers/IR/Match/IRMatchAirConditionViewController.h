// The air conditioner's member of the matching family: the air conditioner's panel below the
// help panel. A test frame (each step of the brand path) carries the fixed test state, is logged
// and makes the phone vibrate; the panel's keys send the panel's state frame from the current
// code set, without log or vibration; loading the view sends the first state frame (key tag 0:
// power off by model, on by brand). A saved air conditioner keeps one byte string, the code
// set's bytes with the first raised by one, and counts as matched on either way of saving.
#pragma once

#include <QPointer>
#include <memory>

#include "MainInterface/DetailViewControllers/IR/Match/IRAirConditionPanel.h"
#include "MainInterface/DetailViewControllers/IR/Match/IRMatchRemoteViewController.h"
#include "MainInterface/DetailViewControllers/IR/Match/IRMatchViewController.h"

class IRMatchAirConditionViewController : public IRMatchViewController {
  Q_OBJECT
 public:
  // initWithBasicAirArray:typeIndex:andTheIRSceneInfo:theDeviceInfo: (the brand's model list)
  IRMatchAirConditionViewController(IRMatchByModel, const lintel::platform::Array& models, std::size_t row,
                                    const std::shared_ptr<IRSceneInfo>& room,
                                    const std::shared_ptr<DeviceInfo>& transponder);
  // initWithTheTrademarkArray:smartDvdIndex:andTheIRSceneInfo:theDeviceInfo: (the brand list)
  IRMatchAirConditionViewController(IRMatchByBrand, const lintel::platform::Array& brands, std::size_t row,
                                    const std::shared_ptr<IRSceneInfo>& room,
                                    const std::shared_ptr<DeviceInfo>& transponder);

  const std::shared_ptr<IRAirCondition>& toCreateAirCondition() const { return airCondition_; }
  // The panel (once the view is loaded).
  IRAirConditionPanel* panel() const { return panel_; }
  // The control state: the panel's, or the one it will start with.
  const lintel::ir::IRAirConditionState& state() const { return panel_ ? panel_->state() : initial_; }

  // theFunctionalBtnClick:
  void theFunctionalBtnClick(int tag);
  void sendMatchCode() override;

 protected:
  void addButtons() override;
  void resetBtnFrame(double top, double W, double H, double duration) override;
  bool canSaveCurrentCodeSet() const override;
  void fillTheDevice(IRDeviceInformation& device, bool bySaveKey) override;

 private:
  IRMatchAirConditionViewController(std::shared_ptr<IRAirCondition> device, lintel::ir::IRAirConditionState initial,
                                    const std::shared_ptr<IRSceneInfo>& room,
                                    const std::shared_ptr<DeviceInfo>& transponder);
  // The frame of the current code set in `state`, or nothing (logged) when the code set is empty
  // or longer than the link carries.
  std::optional<lintel::platform::Data> frameFor(const lintel::ir::IRAirConditionFrameState& state) const;

  std::shared_ptr<IRAirCondition> airCondition_;
  lintel::ir::IRAirConditionState initial_;
  QPointer<IRAirConditionPanel> panel_;
};
