/*
 * Turns key presses on an air conditioner panel into frames for the transponder. The constructor
 * reads the code and the index from the room's device, viewDidLoad builds the panel with sendState
 * as its callback, and sendState makes a frame of the reported state and puts it on the shared
 * command queue. The panel must exist before any layout, so the layout method returns early
 * without it.
 */
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyAirConditionViewController.h"

#include "MainInterface/DetailViewControllers/IR/IRScreenKit.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyKit.h"
#include "app/ViewExtensions.h"
#include "platform/log.h"
#include "platform/qt/composed_text.h"
#include "platform/qt/pictures.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;
using ir_screens::text;

IRStudyAirConditionViewController::IRStudyAirConditionViewController(std::shared_ptr<IRSceneInfo> room,
                                                                     std::size_t index,
                                                                     const std::shared_ptr<DeviceInfo>& transponder)
    : IRStudyScreen("smartAirCondition", room, std::ptrdiff_t(index), transponder, false) {
  // Stays null when there is no room or the index is past the end of its list. The cast also gives
  // null for a device of another type; in each case a fresh IRAirCondition takes its place, so the
  // panel gets a device to work on.
  std::shared_ptr<IRDeviceInformation> saved;
  if (room && index < room->IRSceneDeviceArray().size()) saved = room->IRSceneDeviceArray()[index];
  device_ = std::dynamic_pointer_cast<IRAirCondition>(saved);
  if (!device_) {
    LINTEL_LOGW("ir", "device %zu of the room is no air conditioner: its temperature is not kept", index);
    device_ = std::make_shared<IRAirCondition>();
  }
  // Read from the saved device whatever its type. Only element 0 of the key list counts, and only
  // if it holds data; otherwise code_ stays empty and sendState returns early.
  if (saved) {
    const Array& keys = saved->IRButtonsAndKeys();
    if (!keys.empty() && keys[0].isData()) code_ = keys[0].data();
    index_ = saved->IRCMDNumber();
  }
  if (!code_) LINTEL_LOGW("ir", "the air conditioner has no saved code: its keys send nothing");
  setTitle(composedText("smartAirCondition", saved ? QString::fromStdString(saved->IRDevName()) : QString()));
}

void IRStudyAirConditionViewController::viewDidLoad() {
  IRStudyScreen::viewDidLoad();
  view()->setObjectName("IRStudyAirConditionView");
  ir_study::setBackgroundColor(view());
  // addButtons: the panel, which ends with a refresh (the first state frame, key tag 0).
  panel_ = new IRAirConditionPanel(view(), device_, lintel::ir::IRAirConditionState::poweredOff(),
                                   [this](const lintel::ir::IRAirConditionFrameState& s) { sendState(s); });
  panel_->show();
  // Laid out here for the first time, and again on each appearance, since the orientation may have
  // changed while another screen was on top.
  resetViewsFrame(isPortrait(interfaceOrientation()), 0);
  panel_->refresh();
}

void IRStudyAirConditionViewController::viewWillAppear(bool animated) {
  IRStudyScreen::viewWillAppear(animated);
  setStatusBarColor(Qt::black);
  setTheNavigationView();
  resetViewsFrame(isPortrait(interfaceOrientation()), 0);
}

void IRStudyAirConditionViewController::viewDidAppear(bool animated) {
  IRStudyScreen::viewDidAppear(animated);
  if (panel_) panel_->setTheBtnsNormalBackImage();
}

void IRStudyAirConditionViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o,
                                                                                             double duration) {
  IRStudyScreen::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, duration);
  setDuration(duration);
  setCurrentOrientation(o);
  resetViewsFrame(isPortrait(o), duration);
}

void IRStudyAirConditionViewController::resetViewsFrame(bool portrait, double duration) {
  // Null until viewDidLoad has run, and again once the panel is deleted.
  if (!panel_) return;
  const QSizeF area = ir_study::belowTheBars(portrait);
  const double W = area.width();
  const double H = area.height();
  panel_->setGeometry(0, 0, int(W), int(H));
  panel_->layoutFor(W, H, portrait, duration);
  panel_->keyWithTag(lintel::ir::kAirKeyPower)->setBackgroundImage(imageNamed("btn_studied"), StateNormal);
}

void IRStudyAirConditionViewController::setTheNavigationView() {
  NavigationItem* item = navigationItem();
  // Hides the built-in back button, so that only the custom one set below is shown.
  item->setHidesBackButton(true);
  auto* back = ir_screens::goBackButton(StateHighlighted);
  connect(back, &Button::touchUpInside, this, [this] {
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
  });
  item->setLeftBarButtonItem(new BarButtonItem(back));
}

void IRStudyAirConditionViewController::theAirConditionBtnClick(int tag) {
  if (panel_) panel_->press(tag);
}

void IRStudyAirConditionViewController::sendState(const lintel::ir::IRAirConditionFrameState& state) {
  if (!code_) {
    LINTEL_LOGW("ir", "no saved code: the air conditioner's state is not sent");
    return;
  }
  // The result is empty when no frame can be made from this code, and then nothing is queued. The
  // transponder is checked later, when the queued job runs.
  auto frame = lintel::ir::airConditionFrame(index_, *code_, state);
  if (!frame) {
    LINTEL_LOGW("ir", "a saved code of %zu bytes gives a frame the link does not carry: not sent", code_->size());
    return;
  }
  ir_study::transmit(theDeviceInfo(), std::move(*frame));
}
