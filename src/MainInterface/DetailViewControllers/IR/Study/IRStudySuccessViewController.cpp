/*
 * Shows one freshly learned key record with three choices: send it through the transponder, drop
 * it, or keep it for the key. Touches reach theBtnClick() by button tag, and both dropping and
 * keeping pop the screen. Keeping goes through saveData(), which gives the delegate the key's name
 * and tag but not the record. The back button is held up by an alert whose answer runs the same
 * save and leave steps.
 */
#include "MainInterface/DetailViewControllers/IR/Study/IRStudySuccessViewController.h"

#include "MainInterface/DetailViewControllers/IR/IRScreenKit.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyKit.h"
#include "platform/log.h"
#include "platform/qt/composed_text.h"
#include "platform/ui/animation.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;
using ir_screens::text;

IRStudySuccessViewController::IRStudySuccessViewController(Data record, std::int32_t dataLen,
                                                           const std::shared_ptr<DeviceInfo>& transponder,
                                                           const QString& btnName, std::int64_t btnTag)
    : theTransmitData_(std::move(record)),
      dataLength_(dataLen),
      currentDeviceInfo_(transponder),
      theBtnName_(btnName),
      theBtnTag_(btnTag) {
  setTitle(composedText("studyTest", btnName));
}

void IRStudySuccessViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  view()->setObjectName("IRStudySuccessView");
  ir_study::setBackgroundColor(view());
  // The last argument is the tag that theBtnClick() switches on: 0 sends, 1 drops, 2 keeps.
  // Renumbering here must be matched there.
  testBtn_ = ir_study::makeKey(view(), text("test"), 0);
  testBtn_->setObjectName("testBtn");
  reStudy_ = ir_study::makeKey(view(), text("restudy"), 1);
  reStudy_->setObjectName("reStudy");
  studyNext_ = ir_study::makeKey(view(), text("studyNext"), 2);
  studyNext_->setObjectName("studyNext");
  for (Button* b : {testBtn_, reStudy_, studyNext_}) {
    const int tag = b->tag();
    connect(b, &Button::touchUpInside, this, [this, tag] { theBtnClick(tag); });
  }
  resetTheButtonsFrame(isPortrait(interfaceOrientation()), 0);
}

void IRStudySuccessViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  setStatusBarColor(Qt::black);
  // Places the buttons again without animation, since the orientation may have changed after the
  // view was loaded.
  resetTheButtonsFrame(isPortrait(interfaceOrientation()), 0);
}

void IRStudySuccessViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o,
                                                                                        double duration) {
  ZqDefaultViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, duration);
  setDuration(duration);
  setCurrentOrientation(o);
  resetTheButtonsFrame(isPortrait(o), duration);
}

void IRStudySuccessViewController::resetTheButtonsFrame(bool portrait, double duration) {
  // A rotation can arrive before viewDidLoad() has made the buttons.
  if (!testBtn_) return;
  const QSizeF area = ir_study::belowTheBars(portrait);
  const double W = area.width();
  const double H = area.height();
  // Three equal keys with four equal gaps fill the width: for W = 400, g is 40 and w is 80, so the
  // keys start at 40, 160 and 280.
  const double g = 0.1 * W, w = (W - 4 * g) / 3, h = 0.08 * H, y = 0.01 * H;
  std::vector<AnimationTrack> tracks;
  int k = 0;
  for (Button* b : {testBtn_, reStudy_, studyNext_}) {
    const QRect frame = QRectF(g + k * (g + w), y, w, h).toRect();
    ++k;
    b->setCornerRadius(0.1 * h);
    b->setFontSize(ir_study::fittedKeyFontSize(QSizeF(w, h)));
    // A zero duration sets the frame at once and leaves the track list empty, so no animation is
    // started below.
    if (duration > 0) tracks.push_back(animateGeometry(b, frame));
    else b->setGeometry(frame);
  }
  if (!tracks.empty()) animate(duration, std::move(tracks), {}, this);
}

void IRStudySuccessViewController::theBtnClick(int tag) {
  switch (tag) {
    case 0: {
      // At most the record's own bytes, whatever count came with it.
      const std::size_t n =
          std::min(theTransmitData_.size(), std::size_t(std::max<std::int32_t>(0, dataLength_)));
      QString bytes;
      for (std::size_t i = 0; i < n; ++i) bytes += QString::asprintf("0x%02x ", theTransmitData_[i]);
      LINTEL_LOGI("ir", "\n红外透传 :%d  \ndata:\n%s", int(n), bytes.toUtf8().constData());
      ir_study::transmit(currentDeviceInfo_, Data(theTransmitData_.begin(), theTransmitData_.begin() + std::ptrdiff_t(n)));
      break;
    }
    case 1: leave(); break;
    case 2:
      saveData();
      leave();
      break;
    default: break;
  }
}

void IRStudySuccessViewController::saveData() {
  if (saved_) return;
  // Set before the delegate is called, so a second save cannot report the key twice.
  saved_ = true;
  if (auto* d = delegate_.get()) d->studyOneIRButtonSuccessAndSaveDataWithBtnName(theBtnName_, theBtnTag_);
}

void IRStudySuccessViewController::leave() {
  if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

bool IRStudySuccessViewController::navigationShouldPopOnBackButton() {
  // "noSave" is the cancel button at index 0 and "save" is index 1, the value the click handler
  // tests.
  auto* alert = new AlertView(text("saveTheData"), QString(), this, text("noSave"), {text("save")});
  leaveAlert_ = alert;
  alert->show();
  // Refuses the pop for now; the alert's answer calls leave() instead.
  return false;
}

void IRStudySuccessViewController::alertViewClickedButtonAtIndex(AlertView*, int buttonIndex) {
  if (buttonIndex == 1) saveData();
  leave();
}
