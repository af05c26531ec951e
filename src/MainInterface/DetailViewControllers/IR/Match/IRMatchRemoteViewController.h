// The matching screens of the keyed types: the remote's keys (the type's key table, without a
// complete key) below the help panel, each sending its own frame from the current code set;
// the test frame is the member's test key's frame. A saved device holds one key dictionary per
// key of the code set, tags 1 to K.
#pragma once

#include <QPointer>
#include <span>
#include <vector>

#include "MainInterface/DetailViewControllers/IR/Match/IRMatchViewController.h"
#include "MainInterface/DetailViewControllers/IR/Data/IRStudyCore.h"

using IRRemoteKey = lintel::ir::IRRemoteKey;

class IRMatchRemoteViewController : public IRMatchViewController {
  Q_OBJECT
 public:
  const lintel::ir::IRMatchMember& member() const { return member_; }
  // The keys of the type's remote, without its complete key.
  std::span<const IRRemoteKey> keyTable() const { return table_; }
  // The key with `tag`, or null.
  lintel::platform::Button* keyWithTag(int tag) const;
  // A view of the table by its property name ("powerBtn", "volumeLabel").
  QWidget* keyView(const char* property) const;

  // theFunctionalBtnClick: sends the key's frame from the current code set.
  void theFunctionalBtnClick(int tag);
  void sendMatchCode() override;
  void viewDidLoad() override;

  // Where a key of the table lies in the area below the help panel (top 0), W x H.
  QRectF keyFrame(const IRRemoteKey& key, double W, double H) const;

 protected:
  IRMatchRemoteViewController(std::int64_t deviceType, std::shared_ptr<IRDeviceInformation> device, const std::shared_ptr<IRSceneInfo>& room,
                              const std::shared_ptr<DeviceInfo>& transponder);

  void addButtons() override;
  void resetBtnFrame(double top, double W, double H, double duration) override;
  bool canSaveCurrentCodeSet() const override;
  void fillTheDevice(IRDeviceInformation& device, bool bySaveKey) override;

 private:
  const lintel::ir::IRMatchMember& member_;
  std::span<const IRRemoteKey> table_;
  std::vector<QPointer<QWidget>> keyViews_;  // in table order
};

// The members, under the names the brand and model choice opens. The model path (television,
// DVD player, IP set-top box) takes the brand's sorted model list and the chosen row
// (initWithBasicAirArray:typeIndex:andTheIRSceneInfo:theDeviceInfo:), the brand path the sorted
// brand list and the chosen row (initWithTheTrademarkArray:smartDvdIndex:...).
struct IRMatchByModel {};
struct IRMatchByBrand {};

class IRMatchTelViewController : public IRMatchRemoteViewController {
 public:
  IRMatchTelViewController(IRMatchByModel, const lintel::platform::Array& models, std::size_t row,
      const std::shared_ptr<IRSceneInfo>& room, const std::shared_ptr<DeviceInfo>& transponder);
  IRMatchTelViewController(IRMatchByBrand, const lintel::platform::Array& brands, std::size_t row,
      const std::shared_ptr<IRSceneInfo>& room, const std::shared_ptr<DeviceInfo>& transponder);
};

class IRMatchDvdViewController : public IRMatchRemoteViewController {
 public:
  IRMatchDvdViewController(IRMatchByModel, const lintel::platform::Array& models, std::size_t row,
      const std::shared_ptr<IRSceneInfo>& room, const std::shared_ptr<DeviceInfo>& transponder);
  IRMatchDvdViewController(IRMatchByBrand, const lintel::platform::Array& brands, std::size_t row,
      const std::shared_ptr<IRSceneInfo>& room, const std::shared_ptr<DeviceInfo>& transponder);
};

class IRMatchIPSetViewController : public IRMatchRemoteViewController {
 public:
  IRMatchIPSetViewController(IRMatchByModel, const lintel::platform::Array& models, std::size_t row,
      const std::shared_ptr<IRSceneInfo>& room, const std::shared_ptr<DeviceInfo>& transponder);
  IRMatchIPSetViewController(IRMatchByBrand, const lintel::platform::Array& brands, std::size_t row,
      const std::shared_ptr<IRSceneInfo>& room, const std::shared_ptr<DeviceInfo>& transponder);
};

class IRMatchSetViewController : public IRMatchRemoteViewController {
 public:
  IRMatchSetViewController(IRMatchByBrand, const lintel::platform::Array& brands, std::size_t row,
      const std::shared_ptr<IRSceneInfo>& room, const std::shared_ptr<DeviceInfo>& transponder);
};

class IRMatchFanViewController : public IRMatchRemoteViewController {
 public:
  IRMatchFanViewController(IRMatchByBrand, const lintel::platform::Array& brands, std::size_t row,
      const std::shared_ptr<IRSceneInfo>& room, const std::shared_ptr<DeviceInfo>& transponder);
};

class IRMatchProViewController : public IRMatchRemoteViewController {
 public:
  IRMatchProViewController(IRMatchByBrand, const lintel::platform::Array& brands, std::size_t row,
      const std::shared_ptr<IRSceneInfo>& room, const std::shared_ptr<DeviceInfo>& transponder);
};
