/*
 * Builds a grid with one tile per infrared device type and turns a tap into a learning or matching
 * screen. A tile's position is its device type throughout: it picks the title and pictures,
 * arrives as the tag in addDeviceBtnClick and is kept in currentSelectedDeviceType_. Types with a
 * single way call the alert's handler directly and the others show an alert first, so
 * alertViewClickedButtonAtIndex is the one place where the next screen is made. The type must be
 * stored before that handler runs, as the handler gets just a button index.
 */
#include "MainInterface/DetailViewControllers/IR/IRAddDeviceViewController.h"

#include "MainInterface/DetailViewControllers/IR/Match/IRMatchTrademarkViewController.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyViewControllers.h"
#include "platform/queues.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;
using ir_screens::text;

namespace {

// The index in this table is compared with the kIRDevice constants, so the order must follow them;
// a new entry in the middle would shift the types after it.
constexpr const char* kTitleKeys[] = {"IRAirCondition", "IRDVD",        "IRFan",   "IRiIPSetbox", "IRProjector",
                                      "IRSetbox",       "IRTelevision", "IRELamp", "IRCustomDev"};
// Read with the index of a title, so it needs a picture for each entry of kTitleKeys, in the same
// order.
constexpr const char* kNormalPictures[] = {"ic_air_normal", "ic_dvd_normal.png", "ic_fans_normal",
                                           "ic_stb_normal", "ic_pjt_normal",     "ic_stb_normal",
                                           "ic_tv_normal",  "ic_grid_light_normal", "ic_custom_normal"};

// The values are the alert's button indices: "study" is listed first and "match" second when the
// alert is made.
enum Way { Study = 1, Match = 2 };

}  // namespace

IRAddDeviceViewController::IRAddDeviceViewController(std::shared_ptr<IRSceneInfo> room,
                                                     const std::shared_ptr<DeviceInfo>& transponder)
    : theIRSceneInfo_(std::move(room)), theDeviceInfo_(transponder) {
  setTitle(text("addNewIRDevice"));
}

void IRAddDeviceViewController::viewDidLoad() {
  IRGridViewController::viewDidLoad();
  view()->setObjectName("IRAddDeviceView");
  reloadTheButtons();
}

void IRAddDeviceViewController::viewWillAppear(bool animated) {
  // Not the grid base's: this screen builds its grid once, when it loads. It records the
  // orientation and takes the window's size of now all the same.
  ZqDefaultViewController::viewWillAppear(animated);
  layoutForTheWindow();
  setStatusBarColor(Qt::black);
  setBackButton();
}

void IRAddDeviceViewController::reloadTheButtons() {
  clearTiles();
  titleArray_.clear();
  for (const char* key : kTitleKeys) titleArray_ << text(key);
  for (int k = 0; k < titleArray_.size(); ++k) {
    ItemButton* tile = addTile(k, Qt::transparent);
    const auto pictures = ir_screens::devicePictures(k);
    tile->Button::setTitle(titleArray_[k], StateNormal);
    tile->setTitleColor(Qt::black, StateNormal);
    tile->setImage(ir_screens::picture(kNormalPictures[k]), StateNormal);
    tile->Button::setTitle(titleArray_[k], StateHighlighted);
    tile->setTitleColor(QColor(0x4A, 0x4A, 0x4A), StateHighlighted);  // a grey that reads on white
    tile->setImage(ir_screens::picture(pictures.highlighted), StateHighlighted);
    QPointer<ItemButton> guarded(tile);
    // A press paints the tile yellow; release, dragging across its edge and cancelling all lead to
    // touchFailed, which clears it.
    connect(tile, &Button::touchDown, this, [this, guarded] { buttonTouchDown(guarded); });
    connect(tile, &Button::touchUpInside, this, [this, k] { addDeviceBtnClick(k); });
    connect(tile, &Button::touchDragExit, this, [this, guarded] { touchFailed(guarded); });
    connect(tile, &Button::touchDragEnter, this, [this, guarded] { touchFailed(guarded); });
    connect(tile, &Button::touchCancel, this, [this, guarded] { touchFailed(guarded); });  // a drag of the page
  }
}

void IRAddDeviceViewController::buttonTouchDown(ItemButton* tile) {
  if (tile) tile->setBackgroundColor(Qt::yellow);
}

void IRAddDeviceViewController::touchFailed(ItemButton* tile) {
  // The tile may be destroyed within the 300 ms, for example when the grid is rebuilt; the
  // QPointer is null by then and the delayed call does nothing.
  QPointer<ItemButton> guarded(tile);
  mainQueue().postAfter(Millis(300), [guarded] {
    if (guarded) guarded->setBackgroundColor(Qt::transparent);
  });
}

void IRAddDeviceViewController::addDeviceBtnClick(int tag) {
  if (tag < 0 || tag >= titleArray_.size()) return;
  const auto list = tiles();
  if (std::size_t(tag) < list.size()) touchFailed(list[std::size_t(tag)]);
  // Kept for the handler, which may run much later from the alert; it must be set before the
  // direct calls below too.
  currentSelectedDeviceType_ = tag;
  const QString T = titleArray_[tag];
  // No choice to offer: the handler is called as if "study" had been pressed. It ignores its alert
  // argument, so null will do.
  if (tag == kIRDeviceLamp || tag == kIRDeviceCustom) {
    alertViewClickedButtonAtIndex(nullptr, Study);
    return;
  }
  if (tag == kIRDeviceAirCondition) {
    alertViewClickedButtonAtIndex(nullptr, Match);
    return;
  }
  auto* alert = new AlertView(ir_screens::formatted("selectAddWay", {T}),
                              ir_screens::formatted("studyAndMatchWay", {T, T}), this, text("cancel"),
                              {text("study"), text("match")});
  wayAlert_ = alert;
  alert->show();
}

void IRAddDeviceViewController::alertViewClickedButtonAtIndex(AlertView*, int buttonIndex) {
  const auto& room = theIRSceneInfo_;
  const auto& transponder = theDeviceInfo_;
  const std::int64_t type = currentSelectedDeviceType_;
  ViewController* screen = nullptr;
  if (buttonIndex == Study) {
    // An air conditioner has no case here, so it would leave screen null and nothing would open.
    switch (type) {
      case kIRDeviceDvd: screen = new IRStudyDVDViewController(room, transponder, true); break;
      case kIRDeviceFan: screen = new IRStudyFanViewController(room, transponder, true); break;
      case kIRDeviceIPSetTopBox:
      case kIRDeviceSetTopBox: screen = new IRStudySetTopBoxViewController(room, transponder, true); break;
      case kIRDeviceProjector: screen = new IRStudyProjectorViewController(room, transponder, true); break;
      case kIRDeviceTelevision: screen = new IRStudyTelevisionViewController(room, transponder, true); break;
      case kIRDeviceLamp: screen = new IRStudyELampViewController(room, transponder, true); break;
      case kIRDeviceCustom: screen = new IRStudyTheCustomViewController(room, transponder, true); break;
      default: break;
    }
  } else if (buttonIndex == Match && type >= kIRDeviceAirCondition && type <= kIRDeviceTelevision) {
    // Lamp and custom do not get here from a tap, since addDeviceBtnClick sends them to Study.
    screen = new IRMatchTrademarkViewController(type, room, transponder);
  }
  // Null after cancel, or for a type that the chosen way does not cover.
  if (!screen) return;
  // Without a navigation controller nobody takes over the new screen, so it is deleted at once.
  if (auto* nav = navigationController()) nav->pushViewController(screen, true);
  else delete screen;
}
