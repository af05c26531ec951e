#include "MainInterface/DetailViewControllers/IR/Match/IRMatchRemoteViewController.h"

#include <cstring>

#include "MainInterface/DetailViewControllers/IR/IRScreenKit.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyKit.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyTelevisionViewController.h"
#include "platform/log.h"
#include "platform/qt/pictures.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/system_sound.h"

using namespace lintel::platform;
using ir_screens::text;

namespace {

constexpr int kCentred = -1;
constexpr int kLeftOfCentre = -2;
constexpr int kRightOfCentre = -3;

IRMatchViewController::Family familyOf(const lintel::ir::IRMatchMember& m) {
  return {m.deviceType, m.modelTitleKey, m.brandTitleKey, m.codeSets, m.panelContentsLower};
}

const lintel::ir::IRMatchMember& memberOf(std::int64_t type) { return *lintel::ir::matchMemberForType(type); }

}  // namespace

IRMatchRemoteViewController::IRMatchRemoteViewController(std::int64_t deviceType,
                                                         const std::vector<IRRemoteKey>& table,
                                                         std::shared_ptr<IRDeviceInformation> device,
                                                         const std::shared_ptr<IRSceneInfo>& room,
                                                         const std::shared_ptr<DeviceInfo>& transponder)
    : IRMatchViewController(familyOf(memberOf(deviceType)), std::move(device), room, transponder),
      member_(memberOf(deviceType)),
      table_(table) {}

Button* IRMatchRemoteViewController::keyWithTag(int tag) const {
  for (std::size_t i = 0; i < table_.size(); ++i)
    if (!table_[i].isLabel && table_[i].tag == tag) return qobject_cast<Button*>(keyViews_[i].data());
  return nullptr;
}

QWidget* IRMatchRemoteViewController::keyView(const char* property) const {
  for (std::size_t i = 0; i < table_.size(); ++i)
    if (std::strcmp(table_[i].property, property) == 0) return keyViews_[i];
  return nullptr;
}

void IRMatchRemoteViewController::viewDidLoad() {
  IRMatchViewController::viewDidLoad();
  // The current candidate's test frame once more (the brand path sent it already on opening).
  sendMatchCode();
}

void IRMatchRemoteViewController::addButtons() {
  for (const auto& k : table_) {
    const QString title = k.literal ? QString::fromUtf8(k.label) : text(k.label);
    if (k.isLabel) {
      auto* label = new Label(title, view());
      label->setObjectName(k.property);
      label->setAlignment(Qt::AlignCenter);
      label->show();
      keyViews_.push_back(label);
      continue;
    }
    Button* b = ir_study::makeKey(view(), title, k.tag);
    b->setObjectName(k.property);
    // setTheBtnsNormalBackImage: every key of a code set has a code.
    b->setBackgroundImage(imageNamed("btn_studied"), StateNormal);
    const int tag = k.tag;
    connect(b, &Button::touchUpInside, this, [this, tag] { theFunctionalBtnClick(tag); });
    keyViews_.push_back(b);
  }
}

QRectF IRMatchRemoteViewController::keyFrame(const IRRemoteKey& key, double W, double H) const {
  const double m = 0.05 * Application::sharedApplication().mainScreenShorterSide();
  const double w = (W - 5 * m) / 4;
  const double h = 0.1 * H;
  const int R = member_.rows;
  const double gap = (1 - 0.1 * R) * H / (R + 1);
  const double centre = (W - w) / 2;
  double x = m + key.column * (w + m);
  if (key.column == kCentred) x = centre;
  else if (key.column == kLeftOfCentre) x = centre - (w + m);
  else if (key.column == kRightOfCentre) x = centre + (w + m);
  return QRectF(x, gap + key.row * (h + gap), w, h);
}

void IRMatchRemoteViewController::resetBtnFrame(double top, double W, double H, double duration) {
  if (keyViews_.empty()) return;
  std::vector<AnimationTrack> tracks;
  for (std::size_t i = 0; i < table_.size(); ++i) {
    QWidget* v = keyViews_[i];
    if (!v) continue;
    const QRectF r = keyFrame(table_[i], W, H).translated(0, top);
    if (auto* b = qobject_cast<Button*>(v)) b->setCornerRadius(0.1 * r.height());
    if (duration > 0) tracks.push_back(animateGeometry(v, r.toRect()));
    else v->setGeometry(r.toRect());
  }
  // resetFontSize: fitted on the table's first key, given to every key and label.
  const double font = ir_study::fittedKeyFontSize(keyFrame(table_.front(), W, H).size());
  for (auto& v : keyViews_) {
    if (auto* b = qobject_cast<Button*>(v.data())) b->setFontSize(font);
    else if (auto* l = qobject_cast<Label*>(v.data())) l->setFontSize(font);
  }
  if (!tracks.empty()) animate(duration, std::move(tracks), {}, this);
}

void IRMatchRemoteViewController::sendMatchCode() {
  auto frame = lintel::ir::keyFrame(currentCMDArray(), member_.testKey);
  if (!frame) return;
  transmit(Data(frame->begin(), frame->end()));
  vibrate();
}

void IRMatchRemoteViewController::theFunctionalBtnClick(int tag) {
  auto frame = lintel::ir::keyFrame(currentCMDArray(), tag);
  if (frame) transmit(Data(frame->begin(), frame->end()));
}

bool IRMatchRemoteViewController::canSaveCurrentCodeSet() const {
  return !currentCMDArray().empty() && lintel::ir::givesAllKeyFrames(currentCMDArray(), member_.keyCount);
}

void IRMatchRemoteViewController::fillTheDevice(IRDeviceInformation& device, bool bySaveKey) {
  device.setIsStudySuccess(bySaveKey);
  Array keys;
  for (std::int64_t k = 1; k <= member_.keyCount; ++k) {
    auto frame = lintel::ir::keyFrame(currentCMDArray(), k);
    if (!frame) continue;  // not reached: a set that lacks a frame is not saved
    Dictionary d{{"irbtnTag", Value(k)}, {"irbtnCMDData", Value(Data(frame->begin(), frame->end()))}};
    if (bySaveKey) d["irbtnStudied"] = Value(true);
    keys.push_back(Value(std::move(d)));
  }
  device.setIRButtonsAndKeys(std::move(keys));
}

// --- the key tables of the types without their own remote's table here ---------------------------

namespace {

const std::vector<IRRemoteKey>& dvdKeys() {
  static const std::vector<IRRemoteKey> table = {
      {"powerBtn", 6, "power", false, 0, 0},
      {"onoffboxBtn", 17, "onoffbox", false, 0, 3},
      {"suspendBtn", 15, "suspend", false, 1, 0},
      {"playBtn", 9, "play", false, 1, 1},
      {"stopBtn", 12, "stopShow", false, 1, 2},
      {"muteBtn", 7, "mute", false, 1, 3},
      {"previousBtn", 11, "previousSong", false, 2, 0},
      {"theNextBtn", 13, "nextSong", false, 2, 1},
      {"fastForwardBtn", 10, "fastForward", false, 2, 2},
      {"fastBackwardBtn", 8, "fastBackward", false, 2, 3},
      {"titleBtn", 16, "title", false, 3, 0},
      {"standardBtn", 14, "standard", false, 3, 1},
      {"menuBtn", 18, "menu", false, 3, 2},
      {"backBtn", 19, "goback", false, 3, 3},
      {"upBtn", 2, "up", false, 4, kCentred},
      {"leftBtn", 1, "left", false, 5, kLeftOfCentre},
      {"sureBtn", 3, "sure", false, 5, kCentred},
      {"rightBtn", 5, "right", false, 5, kRightOfCentre},
      {"downBtn", 4, "down", false, 6, kCentred},
  };
  return table;
}

const std::vector<IRRemoteKey>& fanKeys() {
  static const std::vector<IRRemoteKey> table = {
      {"powerBtn", 1, "power", false, 0, 0},
      {"swayBtn", 3, "sway", false, 0, 3},
      {"oneBtn", 8, "1", true, 1, 0},
      {"twoBtn", 9, "2", true, 1, 1},
      {"threeBtn", 10, "3", true, 1, 2},
      {"modeBtn", 4, "mode", false, 1, 3},
      {"fourBtn", 11, "4", true, 2, 0},
      {"fiveBtn", 12, "5", true, 2, 1},
      {"sixBtn", 13, "6", true, 2, 2},
      {"coldBtn", 18, "colding", false, 2, 3},
      {"sevenBtn", 14, "7", true, 3, 0},
      {"eightBtn", 15, "8", true, 3, 1},
      {"nineBtn", 16, "9", true, 3, 2},
      {"lightBtn", 6, "light", false, 3, 3},
      {"sleepBtn", 17, "sleep", false, 4, 0},
      {"negativeIonsBtn", 7, "negativeions", false, 4, 1},
      {"timingBtn", 5, "time", false, 4, 2},
      {"windSpeedUpBtn", 2, "windSpeedUp", false, 4, 3},
      {"windSpeedDownBtn", 19, "windSpeedDown", false, 5, 0},
      {"lowBtn", 20, "low", false, 5, 1},
      {"middleBtn", 21, "middle", false, 5, 2},
      {"highBtn", 22, "high", false, 5, 3},
  };
  return table;
}

const std::vector<IRRemoteKey>& projectorKeys() {
  static const std::vector<IRRemoteKey> table = {
      {"openBtn", 1, "open", false, 0, 0},
      {"closeBtn", 2, "close", false, 0, 3},
      {"computerBtn", 3, "computer", false, 1, 0},
      {"videoBtn", 4, "video", false, 1, 1},
      {"signalBtn", 5, "signal", false, 1, 2},
      {"muteBtn", 19, "mute", false, 1, 3},
      {"zoomUpBtn", 6, "zoomUp", false, 2, 0},
      {"zoomDownBtn", 7, "zoomDown", false, 2, 1},
      {"autoBtn", 20, "auto", false, 2, 2},
      {"lightBtn", 22, "thelight", false, 2, 3},
      {"framesUpBtn", 8, "frameUp", false, 3, 0},
      {"framesDownBtn", 9, "frameDown", false, 3, 1},
      {"suspendBtn", 21, "suspend", false, 3, 2},
      {"exitBtn", 16, "exit", false, 3, 3},
      {"volumeUpBtn", 17, "volUp", false, 4, 0},
      {"volumeLael", 0, "vol", false, 4, 1, true},
      {"volumeDownBtn", 18, "volDown", false, 4, 2},
      {"menuBtn", 10, "menu", false, 4, 3},
      {"upBtn", 12, "up", false, 5, kCentred},
      {"leftBtn", 13, "left", false, 6, kLeftOfCentre},
      {"sureBtn", 11, "sure", false, 6, kCentred},
      {"rightBtn", 14, "right", false, 6, kRightOfCentre},
      {"downBtn", 15, "down", false, 7, kCentred},
  };
  return table;
}

const std::vector<IRRemoteKey>& setTopBoxKeys() {
  static const std::vector<IRRemoteKey> table = {
      {"standbyBtn", 1, "standby", false, 0, 0},
      {"oneBtn", 2, "1", true, 1, 0},
      {"twoBtn", 3, "2", true, 1, 1},
      {"threeBtn", 4, "3", true, 1, 2},
      {"advertisingBtn", 11, "advertisingMainPage", false, 1, 3},
      {"fourBtn", 5, "4", true, 2, 0},
      {"fiveBtn", 6, "5", true, 2, 1},
      {"sixBtn", 7, "6", true, 2, 2},
      {"menuBtn", 23, "menu", false, 2, 3},
      {"sevenBtn", 8, "7", true, 3, 0},
      {"eightBtn", 9, "8", true, 3, 1},
      {"nineBtn", 10, "9", true, 3, 2},
      {"sureBtn", 16, "sure", false, 3, 3},
      {"zeroBtn", 12, "0", true, 4, 1},
      {"backBtn", 13, "goback", false, 4, 2},
      {"volumeUpBtn", 19, "volUp", false, 5, 0},
      {"upBtn", 14, "up", false, 5, kCentred},
      {"channelUpBtn", 21, "channelUp", false, 5, 3},
      {"volumeLabel", 0, "vol", false, 6, 0, true},
      {"leftBtn", 15, "left", false, 6, 1},
      {"rightBtn", 17, "right", false, 6, 2},
      {"channelLabel", 0, "channel", false, 6, 3, true},
      {"volumeDowmBtn", 20, "volDown", false, 7, 0},
      {"downBtn", 18, "down", false, 7, kCentred},
      {"channelDownBtn", 22, "channelDown", false, 7, 3},
  };
  return table;
}

}  // namespace

// --- the members ---------------------------------------------------------------------------------

#define LINTEL_MODEL_PATH(Class, Type, Table, Device)                                                      \
  Class::Class(IRMatchByModel, const Array& models, std::size_t row, const std::shared_ptr<IRSceneInfo>& room, \
               const std::shared_ptr<DeviceInfo>& transponder)                                             \
      : IRMatchRemoteViewController(Type, Table, std::make_shared<Device>(), room, transponder) {           \
    openByModel(models, row);                                                                              \
  }
#define LINTEL_BRAND_PATH(Class, Type, Table, Device)                                                      \
  Class::Class(IRMatchByBrand, const Array& brands, std::size_t row, const std::shared_ptr<IRSceneInfo>& room, \
               const std::shared_ptr<DeviceInfo>& transponder)                                             \
      : IRMatchRemoteViewController(Type, Table, std::make_shared<Device>(), room, transponder) {           \
    openByBrand(brands, row);                                                                              \
  }

LINTEL_MODEL_PATH(IRMatchTelViewController, kIRDeviceTelevision, IRStudyTelevisionViewController::keyTable(), IRTelevision)
LINTEL_BRAND_PATH(IRMatchTelViewController, kIRDeviceTelevision, IRStudyTelevisionViewController::keyTable(), IRTelevision)
LINTEL_MODEL_PATH(IRMatchDvdViewController, kIRDeviceDvd, dvdKeys(), IRDvd)
LINTEL_BRAND_PATH(IRMatchDvdViewController, kIRDeviceDvd, dvdKeys(), IRDvd)
LINTEL_MODEL_PATH(IRMatchIPSetViewController, kIRDeviceIPSetTopBox, setTopBoxKeys(), IRIPSetTopBox)
LINTEL_BRAND_PATH(IRMatchIPSetViewController, kIRDeviceIPSetTopBox, setTopBoxKeys(), IRIPSetTopBox)
LINTEL_BRAND_PATH(IRMatchSetViewController, kIRDeviceSetTopBox, setTopBoxKeys(), IRSetTopBox)
LINTEL_BRAND_PATH(IRMatchFanViewController, kIRDeviceFan, fanKeys(), IRFan)
LINTEL_BRAND_PATH(IRMatchProViewController, kIRDeviceProjector, projectorKeys(), IRProjector)
