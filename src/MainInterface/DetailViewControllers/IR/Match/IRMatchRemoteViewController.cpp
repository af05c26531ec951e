/*
 * Runs the matching screens of the keyed device types from two tables chosen by device type:
 * member_ holds the titles, key count, test key and grid rows, table_ the keys and labels to show.
 * addButtons() makes one view per table entry, and the lookups and the layout then pair table_[i]
 * with keyViews_[i]. A pressed key's tag serves as the key number from which keyFrame() builds the
 * bytes to transmit. Saving runs the same function over keys 1 to K. The small classes at the end
 * only choose a type, a device object and a way of opening.
 */
#include "MainInterface/DetailViewControllers/IR/Match/IRMatchRemoteViewController.h"

#include <cstring>

#include "MainInterface/DetailViewControllers/IR/IRScreenKit.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyKit.h"
#include "platform/log.h"
#include "platform/qt/pictures.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/system_sound.h"

using namespace lintel::platform;
using ir_screens::text;

namespace {

IRMatchViewController::Family familyOf(const lintel::ir::IRMatchMember& m) {
  return {m.deviceType, m.modelTitleKey, m.brandTitleKey, m.codeSets, m.panelContentsLower};
}

// Needs a keyed type (1 to 6), since the lookup gives null for others and the result is
// dereferenced.
const lintel::ir::IRMatchMember& memberOf(std::int64_t type) { return *lintel::ir::matchMemberForType(type); }

// The keys of the type's remote (the set-top box's for both set-top box types).
std::span<const IRRemoteKey> keysOf(std::int64_t type) { return lintel::ir::studyMemberForType(type)->keys; }

}  // namespace

// The member is looked up twice because the base class is initialised before member_ and cannot
// read it yet.
IRMatchRemoteViewController::IRMatchRemoteViewController(std::int64_t deviceType,
                                                         std::shared_ptr<IRDeviceInformation> device,
                                                         const std::shared_ptr<IRSceneInfo>& room,
                                                         const std::shared_ptr<DeviceInfo>& transponder)
    : IRMatchViewController(familyOf(memberOf(deviceType)), std::move(device), room, transponder),
      member_(memberOf(deviceType)),
      table_(keysOf(deviceType)) {}

// Labels are passed over even if their tag matches, so the result is a key or null. Call it after
// addButtons(), which fills keyViews_.
Button* IRMatchRemoteViewController::keyWithTag(int tag) const {
  for (std::size_t i = 0; i < table_.size(); ++i)
    if (!table_[i].isLabel && table_[i].tag == tag) return qobject_cast<Button*>(keyViews_[i].data());
  return nullptr;
}

// Unlike keyWithTag() this finds labels too. The names are compared by content, so the caller's
// string need not be the table's own pointer.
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
  // Every entry, label or key, must add exactly one view, in table order; a skipped entry would
  // shift the views after it onto the wrong table rows.
  for (const auto& k : table_) {
    const QString title = k.literal ? QString::fromUtf8(k.label) : text(k.label);
    if (k.isLabel) {
      keyViews_.push_back(ir_study::makeKeyLabel(contentView(), title, k.property));
      continue;
    }
    Button* b = ir_study::makeKey(contentView(), title, k.tag);
    b->setObjectName(k.property);
    // setTheBtnsNormalBackImage: every key of a code set has a code.
    b->setBackgroundImage(imageNamed("btn_studied"), StateNormal);
    // Copied so that the connection keeps the number itself and not a reference to the loop's
    // entry.
    const int tag = k.tag;
    connect(b, &Button::touchUpInside, this, [this, tag] { theFunctionalBtnClick(tag); });
    keyViews_.push_back(b);
  }
}

// R rows of 0.1 H and R + 1 equal gaps fill the height. With R = 5 and H = 600 a key is 60 high
// and a gap is 0.5 * 600 / 6 = 50: 5 * 60 + 6 * 50 = 600. More than ten rows would make the gap
// negative. The margin comes from the screen's shorter side, so it does not depend on W.
QRectF IRMatchRemoteViewController::keyFrame(const IRRemoteKey& key, double W, double H) const {
  const double m = 0.05 * Application::sharedApplication().mainScreenShorterSide();
  const int R = member_.rows;
  const auto r = lintel::ir::gridKeyFrame(key, W, m, 0.1 * H, (1 - 0.1 * R) * H / (R + 1));
  return QRectF(r.x, r.y, r.width, r.height);
}

void IRMatchRemoteViewController::resetBtnFrame(double top, double W, double H, double duration) {
  // Before addButtons() there is nothing to place. Past this test the table has at least one
  // entry, which table_.front() below relies on.
  if (keyViews_.empty()) return;
  std::vector<AnimationTrack> tracks;
  for (std::size_t i = 0; i < table_.size(); ++i) {
    QWidget* v = keyViews_[i];
    if (!v) continue;
    // keyFrame() counts from the top of the key area, so `top` moves the result into the content
    // view's coordinates.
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
  // The tracks collected above start together in one animation; with a duration of 0 there are
  // none and the views are already in place.
  if (!tracks.empty()) animate(duration, std::move(tracks), {}, this);
}

void IRMatchRemoteViewController::sendMatchCode() {
  auto frame = lintel::ir::keyFrame(currentCMDArray(), member_.testKey);
  // Without a frame the phone does not vibrate either, so a vibration means that a test frame was
  // handed to transmit().
  if (!frame) return;
  transmit(Data(frame->begin(), frame->end()));
  vibrate();
}

// The tag is used directly as k: tag 3 takes c[5] and c[6] and so needs a code set of at least 7
// bytes. A shorter one sends nothing.
void IRMatchRemoteViewController::theFunctionalBtnClick(int tag) {
  auto frame = lintel::ir::keyFrame(currentCMDArray(), tag);
  if (frame) transmit(Data(frame->begin(), frame->end()));
}

bool IRMatchRemoteViewController::canSaveCurrentCodeSet() const {
  // The highest key decides the length needed, 2K + 1 bytes: a member with K = 20 would need 41.
  return !currentCMDArray().empty() && lintel::ir::givesAllKeyFrames(currentCMDArray(), member_.keyCount);
}

// Each key is stored as its finished 10-byte frame, sum included, beside its tag, in ascending tag
// order. The save key also marks the device and every key as studied; the other way of saving
// leaves "irbtnStudied" out altogether.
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

// --- the members ---------------------------------------------------------------------------------

#define LINTEL_MODEL_PATH(Class, Type, Device)                                                      \
  Class::Class(IRMatchByModel, const Array& models, std::size_t row, const std::shared_ptr<IRSceneInfo>& room, \
               const std::shared_ptr<DeviceInfo>& transponder)                                             \
      : IRMatchRemoteViewController(Type, std::make_shared<Device>(), room, transponder) {           \
    openByModel(models, row);                                                                              \
  }
// The list is opened in the body, when the remote part with its member and key tables is complete,
// because opening by brand already sends a test frame through the virtual sendMatchCode().
#define LINTEL_BRAND_PATH(Class, Type, Device)                                                      \
  Class::Class(IRMatchByBrand, const Array& brands, std::size_t row, const std::shared_ptr<IRSceneInfo>& room, \
               const std::shared_ptr<DeviceInfo>& transponder)                                             \
      : IRMatchRemoteViewController(Type, std::make_shared<Device>(), room, transponder) {           \
    openByBrand(brands, row);                                                                              \
  }

// Television, DVD and IP set-top box can be opened by model or by brand, the other three by brand
// only. Each constructor starts with a new device object of its type.
LINTEL_MODEL_PATH(IRMatchTelViewController, kIRDeviceTelevision, IRTelevision)
LINTEL_BRAND_PATH(IRMatchTelViewController, kIRDeviceTelevision, IRTelevision)
LINTEL_MODEL_PATH(IRMatchDvdViewController, kIRDeviceDvd, IRDvd)
LINTEL_BRAND_PATH(IRMatchDvdViewController, kIRDeviceDvd, IRDvd)
LINTEL_MODEL_PATH(IRMatchIPSetViewController, kIRDeviceIPSetTopBox, IRIPSetTopBox)
LINTEL_BRAND_PATH(IRMatchIPSetViewController, kIRDeviceIPSetTopBox, IRIPSetTopBox)
LINTEL_BRAND_PATH(IRMatchSetViewController, kIRDeviceSetTopBox, IRSetTopBox)
LINTEL_BRAND_PATH(IRMatchFanViewController, kIRDeviceFan, IRFan)
LINTEL_BRAND_PATH(IRMatchProViewController, kIRDeviceProjector, IRProjector)
