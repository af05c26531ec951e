/*
 * Turns the base class's current air-conditioner code set into frames and hands them to
 * transmit(). Both senders, the test step and the panel's callback, go through frameFor(), which
 * reads the current code set anew on each call and yields nothing when no frame can be built. The
 * public constructors delegate to the private one and then open the model or brand list, and
 * addButtons() later gives the panel the same device object and the starting state. Saving stores
 * the converted code bytes instead of finished frames.
 */
#include "MainInterface/DetailViewControllers/IR/Match/IRMatchAirConditionViewController.h"

#include "platform/log.h"
#include "platform/ui/system_sound.h"

using namespace lintel::platform;
using lintel::ir::IRAirConditionState;

namespace {

constexpr const char* kTag = "irmatch";

// Built on the first call and shared afterwards. The closing false leaves the help panel's
// contents at their normal height.
const IRMatchViewController::Family& airConditionFamily() {
  static const IRMatchViewController::Family family{kIRDeviceAirCondition, "matchAir", "matchSmartAir",
                                                    &IRGetDataInfo::getBasicAirCondition, false};
  return family;
}

// Two digits a byte with spaces between, so the bytes 48, 10 are logged as "30 0a".
QString hex(const Data& d) {
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(d.data()), qsizetype(d.size())).toHex(' '));
}

}  // namespace

// The base class is initialised before the members, so it must get a copy of `device`; moving it
// there would leave airCondition_ null for the panel.
IRMatchAirConditionViewController::IRMatchAirConditionViewController(std::shared_ptr<IRAirCondition> device,
                                                                     IRAirConditionState initial,
                                                                     const std::shared_ptr<IRSceneInfo>& room,
                                                                     const std::shared_ptr<DeviceInfo>& transponder)
    : IRMatchViewController(airConditionFamily(), device, room, transponder),
      airCondition_(std::move(device)),
      initial_(initial) {}

IRMatchAirConditionViewController::IRMatchAirConditionViewController(IRMatchByModel, const Array& models,
                                                                     std::size_t row,
                                                                     const std::shared_ptr<IRSceneInfo>& room,
                                                                     const std::shared_ptr<DeviceInfo>& transponder)
    : IRMatchAirConditionViewController(std::make_shared<IRAirCondition>(), IRAirConditionState::poweredOff(), room,
                                        transponder) {
  // Opened in the body, once the delegated constructor has set the device and the starting state,
  // so virtual calls made while opening reach this class's overrides.
  openByModel(models, row);
}

IRMatchAirConditionViewController::IRMatchAirConditionViewController(IRMatchByBrand, const Array& brands,
                                                                     std::size_t row,
                                                                     const std::shared_ptr<IRSceneInfo>& room,
                                                                     const std::shared_ptr<DeviceInfo>& transponder)
    : IRMatchAirConditionViewController(std::make_shared<IRAirCondition>(), IRAirConditionState::poweredOn(), room,
                                        transponder) {
  openByBrand(brands, row);
}

std::optional<Data> IRMatchAirConditionViewController::frameFor(const lintel::ir::IRAirConditionFrameState& state) const {
  const auto& cmd = currentCMDArray();
  if (cmd.empty()) {
    LINTEL_LOGW(kTag, "code set %llu has no bytes: no air-conditioner frame",
                static_cast<unsigned long long>(currentBasicCMDIndex()));
    return std::nullopt;
  }
  // The frame is built from the same converted code that fillTheDevice() saves, so what is tried
  // out here matches what is kept.
  auto frame = lintel::ir::airConditionFrame(currentBasicCMDIndex(), lintel::ir::airConditionSavedCode(cmd), state);
  if (!frame)
    LINTEL_LOGW(kTag, "code set %llu of %zu bytes gives a frame the link does not carry: not sent",
                static_cast<unsigned long long>(currentBasicCMDIndex()), cmd.size());
  return frame;
}

void IRMatchAirConditionViewController::sendMatchCode() {
  auto frame = frameFor(lintel::ir::airConditionTestState());
  if (!frame) return;
  LINTEL_LOGI(kTag, "红外透传数据:%s", hex(*frame).toUtf8().constData());
  // The frame is moved away here, so the log line above has to read it first.
  transmit(std::move(*frame));
  vibrate();
}

void IRMatchAirConditionViewController::addButtons() {
  panel_ = new IRAirConditionPanel(contentView(), airCondition_, initial_,
                                   [this](const lintel::ir::IRAirConditionFrameState& s) {
                                     // The code set is looked up at the moment of sending: after a
                                     // step to another candidate the same panel, with its state
                                     // unchanged, sends from the new one.
                                     if (auto frame = frameFor(s)) transmit(std::move(*frame));
                                   });
  panel_->show();
  panel_->setTheBtnsNormalBackImage();
  // The first state frame (key tag 0).
  panel_->refresh();
}

void IRMatchAirConditionViewController::resetBtnFrame(double top, double W, double H, double duration) {
  if (!panel_) return;
  // The panel itself jumps to its place at once and only its parts are animated. They are laid out
  // in the panel's own coordinates, hence no `top` in layoutFor().
  panel_->setGeometry(QRectF(0, top, W, H).toRect());
  panel_->layoutFor(W, H, isGoingToPortrait(), duration);
  panel_->setTheBtnsNormalBackImage();
}

void IRMatchAirConditionViewController::theFunctionalBtnClick(int tag) {
  if (panel_) panel_->press(tag);
}

// A code of exactly kAirConditionMaxCodeLength bytes still passes; an empty one does not.
bool IRMatchAirConditionViewController::canSaveCurrentCodeSet() const {
  const auto& cmd = currentCMDArray();
  return !cmd.empty() && cmd.size() <= lintel::ir::kAirConditionMaxCodeLength;
}

void IRMatchAirConditionViewController::fillTheDevice(IRDeviceInformation& device, bool) {
  device.setIsStudySuccess(true);
  device.setIRButtonsAndKeys({Value(lintel::ir::airConditionSavedCode(currentCMDArray()))});
}
