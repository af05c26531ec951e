/*
 * Runs one learned remote in two modes. When creating, a tap learns a key, or offers a test and a
 * new learning if it already has a code; in use, a tap sends the code and a long press offers to
 * learn it again. The member's key table drives the views, tags and frames. Learned codes gather
 * in keys_ and reach the device when a save method runs; while unsavedKeys_ is set, leaving asks
 * first. A learning runs from startStudy through the learner to the result screen, which reports a
 * kept code back here.
 */
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyRemoteViewController.h"

#include "MainInterface/DetailViewControllers/IR/IRScreenKit.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRAlertMsgView.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyKit.h"
#include "app/AppDelegate.h"
#include "app/ViewExtensions.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/log.h"
#include "platform/qt/composed_text.h"
#include "platform/qt/pictures.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/gestures.h"
#include "platform/ui/navigation_controller.h"

#include <algorithm>

using namespace lintel::platform;
using ir_screens::text;

// The object the hub hands learned chunks to while a learning runs (held weakly there).
class IRStudyRemoteViewController::Learner : public IRStudySuccessDelegate {
 public:
  // Does not own the learning: the screen's learning_ must outlive each call made through this
  // pointer.
  explicit Learner(lintel::ir::IRKeyLearning* learning) : learning_(learning) {}
  void studySuccessWithDelaultLen(std::int32_t total, std::int32_t now, const Data& data) override {
    if (learning_) learning_->studySuccessWithDelaultLen(total, now, data);
  }
  lintel::ir::IRKeyLearning* learning_;
};

IRStudyRemoteViewController::IRStudyRemoteViewController(const lintel::ir::IRStudyMember& member,
                                                         std::shared_ptr<IRSceneInfo> room, std::ptrdiff_t index,
                                                         const std::shared_ptr<DeviceInfo>& transponder,
                                                         bool isCreate, std::shared_ptr<IRDeviceInformation> newDevice)
    : IRStudyScreen(isCreate ? member.createTitleKey : member.useTitleKey, room, index, transponder, isCreate),
      member_(member),
      table_(member.keys) {
  // When creating, newDevice must not be null: it is used here, before the fallback below. The
  // mark set on it is what later lets a long press learn its keys again.
  if (isCreate) {
    device_ = std::move(newDevice);
    device_->setIsCreatedByStudy(true);
  } else if (room && index >= 0 && std::size_t(index) < room->IRSceneDeviceArray().size()) {
    device_ = room->IRSceneDeviceArray()[std::size_t(index)];
  }
  // Also reached when the index is negative or past the end of the list. From here on device_ is
  // not null, and the other methods use it unchecked.
  if (!device_) device_ = std::make_shared<IRDeviceInformation>();  // a device that is not there
  keys_ = lintel::ir::IRKeyList(device_->IRButtonsAndKeys());
  if (!isCreate)
    setTitle(composedText(member.useTitleKey, QString::fromStdString(device_->IRDevName())));
  learning_ = std::make_unique<lintel::ir::IRKeyLearning>(lintel::ir::IRKeyLearning::Hooks{
      [this] {
        // Set before the command is queued, so that the first chunk finds a receiver. Hiding the
        // shown prompt clears it again, whether the second hook or the prompt's own 15 second
        // timer does so.
        if (auto* app = AppDelegate::defaultDelegate()) app->setIRStudyDelegate(learner_);
        msgView_ = IRAlertMsgView::instanceIRAlertMSGView();
        msgView_->showSomeTime(15);
        std::weak_ptr<DeviceInfo> transponder = theDeviceInfo();
        // Captures the transponder weakly and not the screen, so the job may run after the screen
        // has gone.
        ir_study::commandQueue().async([transponder] {
          LINTEL_LOGI("ir", "发送红外学习指令");
          if (auto d = transponder.lock()) JNI_iOS_SDK::defaultJNI_iOS_SDK().IRStudyWithInfo(*d);
        });
      },
      [this] {
        if (msgView_) msgView_->hide();
        msgView_ = nullptr;
      },
      [this](const Data& record, std::int32_t count, std::int64_t tag) { showResult(record, count, tag); },
      [] { ir_screens::toast(text("studyOutTime")); },
      [] { ir_screens::toast(text("studyFailed")); },
  });
  // Made after learning_, since it points to it. The first hook reads learner_ only when a
  // learning starts, by which time it is set.
  learner_ = std::make_shared<Learner>(learning_.get());
}

// Relies on keyViews_[i] being the view of table_[i], so viewDidLoad must have filled the list
// first. The complete key is not in the table and is checked separately. Labels and unknown tags
// give null.
Button* IRStudyRemoteViewController::keyWithTag(int tag) const {
  if (completeBtn_ && tag == member_.completeTag) return completeBtn_;
  for (std::size_t i = 0; i < table_.size(); ++i)
    if (!table_[i].isLabel && table_[i].tag == tag) return qobject_cast<Button*>(keyViews_[i].data());
  return nullptr;
}

void IRStudyRemoteViewController::viewDidLoad() {
  IRStudyScreen::viewDidLoad();
  view()->setObjectName("IRStudyRemoteView");
  ir_study::setBackgroundColor(view());
  for (const auto& k : table_) {
    const QString title = k.literal ? QString::fromUtf8(k.label) : text(k.label);
    if (k.isLabel) {
      // Labels are pushed too, so that the view list keeps the same indices as the table.
      keyViews_.push_back(ir_study::makeKeyLabel(view(), title, k.property));
      continue;
    }
    Button* b = addBtn(title, k.tag);
    b->setObjectName(k.property);
    keyViews_.push_back(b);
  }
  if (isCreate() && member_.completeTag) {
    // A completeTag of 0 means there is no such key. It is made without addBtn, so it has no long
    // press.
    completeBtn_ = ir_study::makeKey(view(), text("complete"), member_.completeTag);
    completeBtn_->setObjectName("completeBtn");
    const int tag = member_.completeTag;
    connect(completeBtn_, &Button::touchUpInside, this, [this, tag] { keyTapped(tag); });
  }
  layoutKeys(isPortrait(interfaceOrientation()), 0);
}

void IRStudyRemoteViewController::viewWillAppear(bool animated) {
  IRStudyScreen::viewWillAppear(animated);
  setStatusBarColor(Qt::black);
  if (!isCreate() || member_.backButtonInCreate) setTheLeftBarButtonItem();
  setTheNavigationView();
  layoutKeys(isPortrait(interfaceOrientation()), 0);
}

void IRStudyRemoteViewController::viewDidAppear(bool animated) {
  IRStudyScreen::viewDidAppear(animated);
  setTheBtnsNormalBackImage();
}

void IRStudyRemoteViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o,
                                                                                       double duration) {
  IRStudyScreen::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, duration);
  setDuration(duration);
  setCurrentOrientation(o);
  layoutKeys(isPortrait(o), duration);
}

namespace {
QRectF toQRect(const lintel::ir::IRKeyRect& r) { return QRectF(r.x, r.y, r.width, r.height); }
}  // namespace

QRectF IRStudyRemoteViewController::keyFrame(const IRRemoteKey& key, double W, double H) const {
  return toQRect(lintel::ir::keyFrame(member_, key, isCreate(), W, H,
                                      Application::sharedApplication().mainScreenShorterSide()));
}

QRectF IRStudyRemoteViewController::completeKeyFrame(double W, double H) const {
  return toQRect(lintel::ir::completeKeyFrame(member_, W, H, Application::sharedApplication().mainScreenShorterSide()));
}

Button* IRStudyRemoteViewController::addBtn(const QString& title, int tag) {
  Button* b = ir_study::makeKey(view(), title, tag);
  connect(b, &Button::touchUpInside, this, [this, tag] { keyTapped(tag); });
  new LongPressGestureRecognizer(b, [this, tag](LongPressGestureRecognizer*, GestureState s) {
    // Only the start of the gesture counts, so one hold asks once.
    if (s == GestureState::Began) theButtonLongPress(tag);
  });
  return b;
}

// Places the keys, then gives them all one font size. With a duration of 0 the frames are set at
// once; otherwise they are collected as tracks and run in a single animation.
void IRStudyRemoteViewController::layoutKeys(bool portrait, double duration) {
  // No views yet before viewDidLoad. Views also imply a table with entries, which table_.front()
  // below needs.
  if (keyViews_.empty()) return;
  const QSizeF area = ir_study::belowTheBars(portrait);
  const double W = area.width();
  const double H = area.height();
  std::vector<AnimationTrack> tracks;
  auto place = [&](QWidget* w, const QRectF& r) {
    if (!w) return;
    // A key 40 high gets a corner radius of 4; labels get none.
    if (auto* b = qobject_cast<Button*>(w)) b->setCornerRadius(0.1 * r.height());
    if (duration > 0) tracks.push_back(animateGeometry(w, r.toRect()));
    else w->setGeometry(r.toRect());
  };
  for (std::size_t i = 0; i < table_.size(); ++i) place(keyViews_[i], keyFrame(table_[i], W, H));
  if (completeBtn_) place(completeBtn_, completeKeyFrame(W, H));
  // The entry named by the member's fontKey sets the font for every key. Without a name, or with
  // one that matches nothing, the first entry does.
  QRectF fontKey = keyFrame(table_.front(), W, H);
  for (const auto& k : table_)
    if (member_.fontKey && std::string_view(k.property) == member_.fontKey) fontKey = keyFrame(k, W, H);
  const double font = ir_study::fittedKeyFontSize(fontKey.size());
  for (auto& v : keyViews_) {
    if (auto* b = qobject_cast<Button*>(v.data())) b->setFontSize(font);
    else if (auto* l = qobject_cast<Label*>(v.data())) l->setFontSize(font);
  }
  if (completeBtn_) completeBtn_->setFontSize(font);
  if (!tracks.empty()) animate(duration, std::move(tracks), {}, this);
}

// Sets each key's normal picture by whether keys_ holds a code for its tag.
void IRStudyRemoteViewController::setTheBtnsNormalBackImage() {
  for (const auto& k : table_) {
    if (k.isLabel) continue;
    if (Button* b = keyWithTag(k.tag))
      b->setBackgroundImage(imageNamed(keys_.hasCode(k.tag) ? "btn_studied" : "btn_normal"), StateNormal);
  }
}

void IRStudyRemoteViewController::setTheLeftBarButtonItem() {
  auto* back = ir_screens::goBackButton(StateSelected);
  connect(back, &Button::touchUpInside, this, [this] { comeBack(); });
  leftBarButton_ = back;
  navigationItem()->setHidesBackButton(true);
  navigationItem()->setLeftBarButtonItem(new BarButtonItem(back));
}

void IRStudyRemoteViewController::comeBack() {
  if (askBeforeLeaving()) return;
  leave();
}

// Puts the same question as comeBack, for a pop that does not come from the custom button; false
// holds the screen.
bool IRStudyRemoteViewController::navigationShouldPopOnBackButton() { return !askBeforeLeaving(); }

void IRStudyRemoteViewController::leave() {
  // Pops only while this screen is on top, so a late call cannot remove another one.
  if (auto* nav = navigationController(); nav && nav->topViewController() == this) nav->popViewControllerAnimated(true);
}

// True means the caller must stay: the question has just been shown or is still open. The answer
// arrives in alertViewClickedButtonAtIndex with alertTag 2.
bool IRStudyRemoteViewController::askBeforeLeaving() {
  if (!unsavedKeys_) return false;
  if (leaveAlert_) return true;  // asked already
  auto* alert = new AlertView(text("saveTheData"), QString(), this, text("noSave"), {text("save")});
  alert->setProperty("alertTag", 2);
  leaveAlert_ = alert;
  alert->show();
  return true;
}

// Compares pointers, not contents, so a separate device with the same data does not count. Without
// a room the answer is false.
bool IRStudyRemoteViewController::isInTheRoom() const {
  const auto& room = theIRSceneInfo();
  if (!room) return false;
  const auto& list = room->IRSceneDeviceArray();
  return std::find(list.begin(), list.end(), device_) != list.end();
}

// Gives nothing when no device screen is open to write through, otherwise the outcome of the
// write. Only a successful write clears unsavedKeys_, so after a failed one leaving still asks.
std::optional<bool> IRStudyRemoteViewController::saveTheKeys() {
  if (!AppDelegate::defaultDelegate() || !AppDelegate::defaultDelegate()->theCurrentIRSceneVC()) return std::nullopt;
  // The device takes the keys before the write and keeps them even if the write fails.
  device_->setIRButtonsAndKeys(keys_.keys());
  if (isCreate()) device_->setIsStudySuccess(lintel::ir::isStudyComplete(member_, keys_));
  const auto written = ir_screens::writeThroughTheCurrentIRSceneVC();
  if (written) ir_screens::toast(text(*written ? "addSucces" : "addFailed"));
  if (written && *written) unsavedKeys_ = false;
  return written;
}

// A device that is not in the room yet goes to the add pop-up, with this screen as its delegate;
// sureToAddIRDeviceWithDevice then does the saving. One already in the room is written directly,
// and only if it has unsaved keys.
void IRStudyRemoteViewController::completeTheDevice() {
  if (!isInTheRoom()) {
    IRAddAlertView* popUp = IRAddAlertView::instanceIRAddAlertView();
    popUp->setAddDeviceDelegate(this);
    popUp->showWithAddDeviceByType(member_.deviceType, theIRSceneInfo(), device_);
    return;
  }
  if (unsavedKeys_) saveTheKeys();
}

void IRStudyRemoteViewController::setTheNavigationView() {
  if (isCreate() || !member_.savePicture) return;
  auto* save = new Button;
  save->setObjectName("saveBtn");
  save->setImage(imageNamed(member_.savePicture, QSize(26, 26)), StateNormal);
  save->setImage(imageNamed("save_btn_icon_highlighted", QSize(26, 26)), StateSelected);
  save->setBorder(0.5, member_.saveBorderRed ? QColor(Qt::red) : QColor(Qt::transparent));
  save->setCornerRadius(5);
  save->resize(35, 35);
  // Hidden until a long press has set the flag. Each appearance builds a new button, so the flag,
  // not the button, carries the state over a visit to the result screen.
  if (!isShowButNowRestudy_) save->hide();  // the bar shows it otherwise
  connect(save, &Button::touchUpInside, this, [this] { restudyOnUseState(); });
  saveBtn_ = save;
  navigationItem()->setRightBarButtonItem(new BarButtonItem(save));
}

void IRStudyRemoteViewController::keyTapped(int tag) {
  // Kept first, because startStudy and the alert's answer read the tag from here later.
  currentStudyBtnTag_ = tag;
  if (!isCreate()) {
    const Value* entry = keys_.entryWithTag(tag);
    // A key without a stored code does nothing in use mode.
    if (entry && (*entry)["irbtnCMDData"].isData()) ir_study::transmit(theDeviceInfo(), (*entry)["irbtnCMDData"].data());
    return;
  }
  // Has to come before the learning steps below, or a tap on the complete key would start learning
  // a code for it.
  if (member_.completeTag && tag == member_.completeTag) {
    completeTheDevice();
    return;
  }
  if (didTheBtnStudiedWithBtn(tag)) {
    auto* alert = new AlertView(QString(), QString(), this, text("test"), {text("restudy")});
    // The tags tell the alerts apart when the answer comes: 0 for a long press, 1 for a key that
    // already has a code, 2 for leaving.
    alert->setProperty("alertTag", 1);
    keyAlert_ = alert;
    alert->show();
    return;
  }
  startStudy();
}

void IRStudyRemoteViewController::theButtonLongPress(int tag) {
  // Learning again is offered only in use mode, and only for devices made by learning.
  if (isCreate() || !device_->isCreatedByStudy()) return;
  isShowButNowRestudy_ = true;
  currentStudyBtnTag_ = tag;
  auto* alert = new AlertView(QString(), QString(), this, text("cancel"), {text("restudy")});
  alert->setProperty("alertTag", 0);
  keyAlert_ = alert;
  alert->show();
}

// Acts on the pair of alert tag and button. Index 0 is the cancel title and 1 the other one, so
// (1, 0) tests the key, (1, 1) learns it again and (0, 0) does nothing. A missing alert counts as
// tag -1 and matches no branch.
void IRStudyRemoteViewController::alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex) {
  const int alertTag = alert ? alert->property("alertTag").toInt() : -1;
  if (alertTag == 1 && buttonIndex == 0) {
    const Value* entry = keys_.entryWithTag(currentStudyBtnTag_);
    if (entry && (*entry)["irbtnCMDData"].isData()) ir_study::transmit(theDeviceInfo(), (*entry)["irbtnCMDData"].data());
  } else if (alertTag == 1 && buttonIndex == 1) {
    startStudy();
  } else if (alertTag == 0 && buttonIndex == 1) {
    // Shown before the learning starts, so the user can store the new code afterwards.
    showTheSaveControls();
    startStudy();
  } else if (alertTag == 2 && buttonIndex == 0) {
    unsavedKeys_ = false;  // dropped, by the user's word
    leave();
  } else if (alertTag == 2 && buttonIndex == 1) {
    if (!isCreate()) {
      restudyOnUseState();
    } else if (isInTheRoom()) {
      saveTheKeys();
    } else {
      // A new device is named first; once it is saved the screen goes.
      leaveOnceNamed_ = true;
      IRAddAlertView* popUp = IRAddAlertView::instanceIRAddAlertView();
      popUp->setAddDeviceDelegate(this);
      // When the pop-up goes, the wish to leave goes with it. Otherwise cancelling the name and
      // later adding the device with the complete key would close the screen.
      connect(popUp, &QObject::destroyed, this, [this] { leaveOnceNamed_ = false; });
      popUp->showWithAddDeviceByType(member_.deviceType, theIRSceneInfo(), device_);
      return;
    }
    // Left when written (or when no device screen is open to write through); a failed write
    // ("addFailed") keeps the screen and its keys.
    const bool canWrite = AppDelegate::defaultDelegate() && AppDelegate::defaultDelegate()->theCurrentIRSceneVC();
    if (!unsavedKeys_ || !canWrite) leave();
  }
}

void IRStudyRemoteViewController::showTheSaveControls() {
  if (saveBtn_) saveBtn_->show();
}

void IRStudyRemoteViewController::startStudy() { learning_->startStudy(currentStudyBtnTag_); }

QString IRStudyRemoteViewController::keyName(std::int64_t tag) const {
  const Button* b = keyWithTag(int(tag));
  return b ? b->title() : QString();
}

// Opens the result screen with this one as its save delegate; the key's code enters keys_ only
// once that screen reports back.
void IRStudyRemoteViewController::showResult(const Data& record, std::int32_t count, std::int64_t tag) {
  willShowResult();
  auto* result = new IRStudySuccessViewController(record, count, theDeviceInfo(), keyName(tag), tag);
  result->setIRStudyButtonSuccessSaveDataDelegate(this);
  // Without a navigation controller nothing would take the result screen over, so it is deleted
  // here.
  if (auto* nav = navigationController()) nav->pushViewController(result, true);
  else delete result;
}

void IRStudyRemoteViewController::studyOneIRButtonSuccessAndSaveDataWithBtnName(const QString&, std::int64_t tag) {
  // The name is ignored and the code comes from learning_, which must still hold the data learned
  // for this tag.
  keys_.keep(tag, learning_->theIRData());
  keysChanged();
  if (Button* b = keyWithTag(int(tag))) b->setBackgroundImage(imageNamed("btn_studied"), StateNormal);
}

// Gives the named device the learned keys and writes the room. The screen then leaves only if the
// pop-up came from the leaving question and the write succeeded; after a failure it stays and the
// keys remain unsaved.
void IRStudyRemoteViewController::sureToAddIRDeviceWithDevice(const std::shared_ptr<IRDeviceInformation>& device) {
  if (!device) return;
  device->setIsCreatedByStudy(true);
  device->setIRButtonsAndKeys(keys_.keys());
  device->setIsStudySuccess(lintel::ir::isStudyComplete(member_, keys_));
  const auto written = ir_screens::writeThroughTheCurrentIRSceneVC();
  // No toast when there was nothing to write through; that is neither a success nor a failure.
  if (written) ir_screens::toast(text(*written ? "addSucces" : "addFailed"));
  if (written && *written) {
    unsavedKeys_ = false;
    if (leaveOnceNamed_) leave();
  }
  leaveOnceNamed_ = false;
}

// Stores the keys of a device in use, for both the save button and the leaving question. The flag
// and the button are reset whatever the outcome, while unsavedKeys_ is cleared only by a
// successful write.
void IRStudyRemoteViewController::restudyOnUseState() {
  if (AppDelegate::defaultDelegate() && AppDelegate::defaultDelegate()->theCurrentIRSceneVC()) {
    device_->setIRButtonsAndKeys(keys_.keys());
    const auto written = ir_screens::writeThroughTheCurrentIRSceneVC();
    if (written) ir_screens::toast(text(*written ? "addSucces" : "addFailed"));
    if (written && *written) unsavedKeys_ = false;
  }
  isShowButNowRestudy_ = false;
  if (saveBtn_) saveBtn_->hide();
}
