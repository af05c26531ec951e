/*
 * Runs a remote whose keys the user adds and names. Position ties the parts together: button n,
 * record n and tag n + 1 belong to one key, so keys are appended and not reordered here. A name
 * from the pop-up adds a button and its record in one step, while use mode builds its buttons once
 * from the stored records. A kept learning result updates the record and the key's picture. The
 * add and complete buttons live on the navigation bar, so they are made, shown and removed apart
 * from the keys.
 */
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyTheCustomViewController.h"

#include "MainInterface/DetailViewControllers/IR/IRScreenKit.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyKit.h"
#include "app/AppDelegate.h"
#include "platform/log.h"
#include "platform/qt/pictures.h"
#include "platform/ui/animation.h"
#include "platform/ui/navigation_controller.h"

#include <QRegion>
#include <algorithm>

using namespace lintel::platform;
using ir_screens::text;

namespace {

// Points between a key's name and its left and right edges.
constexpr double kKeyTitleMargin = 4;

// The base screen keeps this row by reference, so it must outlive the screen.
const lintel::ir::IRStudyMember& customMember() { return *lintel::ir::studyMemberForType(kIRDeviceCustom); }

// Returns a button without a parent; the caller has to place it on the bar or in a holder.
Button* barIcon(const char* name, const char* normal, const char* selected) {
  auto* b = new Button;
  b->setObjectName(name);
  b->setImage(imageNamed(normal, QSize(26, 26)), StateNormal);
  b->setImage(imageNamed(selected, QSize(26, 26)), StateSelected);
  b->setBorder(0.5, Qt::transparent);
  b->setCornerRadius(5);
  b->resize(30, 30);
  return b;
}

}  // namespace

IRStudyTheCustomViewController::IRStudyTheCustomViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index,
                                                               const std::shared_ptr<DeviceInfo>& transponder,
                                                               bool isCreate)
    : IRStudyRemoteViewController(customMember(), std::move(room), std::ptrdiff_t(index), transponder, isCreate,
                                  isCreate ? std::make_shared<IRCustom>() : nullptr) {}

IRStudyTheCustomViewController::IRStudyTheCustomViewController(std::shared_ptr<IRSceneInfo> room,
                                                               const std::shared_ptr<DeviceInfo>& transponder,
                                                               bool isCreate)
    : IRStudyRemoteViewController(customMember(), std::move(room), -1, transponder, isCreate,
                                  isCreate ? std::make_shared<IRCustom>() : nullptr) {}

// The add button lies on the navigation bar, outside this screen's view, so it would outlast the
// screen if it were not removed here. After viewWillDisappear() has removed it, the pointer is
// null and this does nothing.
IRStudyTheCustomViewController::~IRStudyTheCustomViewController() { removeTheAddBtnFormNavigationBar(); }

std::vector<Button*> IRStudyTheCustomViewController::buttonsArray() const {
  std::vector<Button*> out;
  for (const auto& b : buttonsArray_) out.push_back(b.data());
  return out;
}

Button* IRStudyTheCustomViewController::keyWithTag(int tag) const {
  // Tags start at 1: with three keys, tags 1 to 3 map to indexes 0 to 2, while 0 and 4 give null.
  if (tag < 1 || std::size_t(tag) > buttonsArray_.size()) return nullptr;
  return buttonsArray_[std::size_t(tag) - 1];
}

bool IRStudyTheCustomViewController::didTheBtnStudiedWithBtn(std::int64_t tag) const {
  const Value* entry = theNewCreateArray().entryWithTag(tag);
  // A record exists as soon as the key is named, so finding one is not enough; its flag decides.
  // An unknown tag counts as not learned.
  return entry && (*entry)["irbtnStudied"].toBool();
}

QString IRStudyTheCustomViewController::keyName(std::int64_t tag) const {
  // The names are the user's own and stand in no fixed key table, so the name is read from the
  // button.
  Button* b = keyWithTag(int(tag));
  return b ? b->currentTitle() : QString();
}

// --- keys ---------------------------------------------------------------------------------------

Button* IRStudyTheCustomViewController::addCustomKey(const QString& title) {
  // The size before the append gives index, tag and place: with three keys present, the new one
  // has index 3, tag 4 and the name customBtn4. The append must therefore come after these uses.
  const std::size_t n = buttonsArray_.size();
  Button* b = addBtn(title, int(n) + 1);
  b->setObjectName(QStringLiteral("customBtn%1").arg(n + 1));
  const QSizeF area = ir_study::belowTheBars(isPortrait(interfaceOrientation()));
  const auto f = lintel::ir::customKeyFrame(n, area.width(), area.height());
  b->setGeometry(QRectF(f.x, f.y, f.width, f.height).toRect());
  b->setCornerRadius(0.1 * f.height);
  setKeyFont(b, f.height);
  buttonsArray_.emplace_back(b);
  return b;
}

// The font is 0.4 of the key's height, held between 11 and 15: a height of 20 gives 8 and so 11,
// 32 gives 12.8, and 50 gives 20 and so 15.
void IRStudyTheCustomViewController::setKeyFont(Button* key, double height) {
  // The keys carry the user's own names in small keys (five to a row): each name is drawn as
  // large as the key's height allows, shrinks to its key's width when longer, and a name still
  // too long loses its middle, so that "Light 1" and "Light 2" stay apart.
  // The name keeps clear of the key's rounded edges.
  key->setFontSize(std::clamp(0.4 * height, 11.0, 15.0));
  key->setContentEdgeInsets(EdgeInsets{0, kKeyTitleMargin, 0, kKeyTitleMargin});
  key->setTitleAdjustsFontSizeToFitWidth(true);
  key->setTitleLineBreakMode(Qt::ElideMiddle);
}

void IRStudyTheCustomViewController::layoutKeys(bool portrait, double duration) {
  const QSizeF area = ir_study::belowTheBars(portrait);
  resetTheAddBtnFrame(area.width());
  std::vector<AnimationTrack> tracks;
  for (std::size_t n = 0; n < buttonsArray_.size(); ++n) {
    Button* b = buttonsArray_[n];
    // A button that is gone keeps its slot, so the keys after it hold their places and tags.
    if (!b) continue;
    const auto f = lintel::ir::customKeyFrame(n, area.width(), area.height());
    const QRect r = QRectF(f.x, f.y, f.width, f.height).toRect();
    b->setCornerRadius(0.1 * f.height);
    setKeyFont(b, f.height);
    if (duration > 0) tracks.push_back(animateGeometry(b, r));
    else b->setGeometry(r);
  }
  if (!tracks.empty()) animate(duration, std::move(tracks), {}, this);
}

void IRStudyTheCustomViewController::addBtnClick() {
  if (buttonsArray_.size() >= kMaxButtons) {
    ir_screens::toast(ir_screens::formatted("customBtnContMore", {QString::number(kMaxButtons)}));
    return;
  }
  IRAddAlertView* popUp = IRAddAlertView::instanceIRAddAlertView();
  // The pop-up's answer comes back later, through beSureToAddOneBtnWithTitle().
  popUp->setAddOneBtnDelegate(this);
  popUp->showWithAddOneButton();
}

void IRStudyTheCustomViewController::beSureToAddOneBtnWithTitle(const QString& title) {
  // Checked again because the name arrives after the check in addBtnClick().
  if (buttonsArray_.size() >= kMaxButtons) return;
  // Taken before addCustomKey() grows the array: with four keys the tag is 5 for both button and
  // record. Read afterwards it would be 6, and the record would no longer match its button.
  const int tag = int(buttonsArray_.size()) + 1;
  addCustomKey(title);
  workingKeys().addOneCustomBtnInfoWithTag(tag, title.toStdString());
  keysChanged();
}

void IRStudyTheCustomViewController::loadTheButtonsByTheCustomDeviceReadedFromLocal() {
  for (const Value& entry : theNewCreateArray().keys()) {
    // Records beyond the limit get no button but stay in the key list. Tags follow from the order
    // of the records, not from a tag stored in them.
    if (buttonsArray_.size() >= kMaxButtons) break;
    loadOneAddedBtnByTitle(QString::fromStdString(entry["irbtnName"].toString()), entry["irbtnStudied"].toBool());
  }
  buttonsAdded_ = true;
}

// Makes the button alone: its record is already in the list, so nothing is added there and the
// keys do not count as unsaved.
void IRStudyTheCustomViewController::loadOneAddedBtnByTitle(const QString& title, bool isStuided) {
  Button* b = addCustomKey(title);
  if (isStuided) b->setBackgroundImage(imageNamed("btn_studied"), StateNormal);
}

void IRStudyTheCustomViewController::viewDidAppear(bool animated) {
  IRStudyRemoteViewController::viewDidAppear(animated);
  // The screen also appears again on return from the result screen; without the flag every stored
  // key would then be added a second time. Create mode starts with no keys to load.
  if (!isCreate() && !buttonsAdded_) loadTheButtonsByTheCustomDeviceReadedFromLocal();
}

void IRStudyTheCustomViewController::viewWillDisappear(bool animated) {
  IRStudyRemoteViewController::viewWillDisappear(animated);
  // The bar is shared with the next screen, which would otherwise show this add button.
  removeTheAddBtnFormNavigationBar();
}

void IRStudyTheCustomViewController::studyOneIRButtonSuccessAndSaveDataWithBtnName(const QString& name,
                                                                                  std::int64_t tag) {
  // The result screen hands back name and tag only, so the code is taken from the learning object,
  // which must still hold this key's data.
  workingKeys().keep(tag, learning().theIRData(), name.toStdString());
  keysChanged();
  if (Button* b = keyWithTag(int(tag))) b->setBackgroundImage(imageNamed("btn_studied"), StateNormal);
}

// --- the navigation bar -------------------------------------------------------------------------

void IRStudyTheCustomViewController::removeTheAddBtnFormNavigationBar() {
  // Never called from the add button's own action, so it can go at once.
  delete theAddBtn_.data();
  theAddBtn_ = nullptr;
}

void IRStudyTheCustomViewController::resetTheAddBtnFrame(double W) {
  auto* nav = navigationController();
  // The frame is given in bar coordinates and converted: for W = 375 the button starts at x = 290.
  if (theAddBtn_ && nav) theAddBtn_->setGeometry(nav->navigationBar()->fromBarRect(QRect(int(W) - 85, 7, 30, 30)));
}

void IRStudyTheCustomViewController::setTheNavigationView() {
  // Removing the old button first lets this run again without leaving two add buttons on the bar.
  removeTheAddBtnFormNavigationBar();
  auto* nav = navigationController();
  if (!nav) return;
  // In use mode the controls stay hidden until a key is being learned again.
  const bool shown = isCreate() || isShowButNowRestudy();
  Button* add = barIcon("theAddBtn", "add_btn_icon_normal", "add_btn_icon_highlighted");
  connect(add, &Button::touchUpInside, this, [this] { addBtnClick(); });
  theAddBtn_ = add;
  nav->navigationBar()->addSubview(add, QRect(int(ir_study::belowTheBars(isPortrait(interfaceOrientation())).width()) - 85, 7, 30, 30));
  add->setVisible(shown);

  // The right item spans the add button's place too (the add button lies over its left end), so
  // that the bar's title keeps clear of both buttons.
  auto* right = new QWidget;
  right->setObjectName("completeBtnHolder");
  right->resize(77, 30);
  Button* complete = barIcon("completeBtn", "save_btn_icon_normal", "save_btn_icon_highlighted");
  complete->setParent(right);
  // 77 - 30 puts the button at x = 47, leaving the holder's left part for the add button.
  complete->move(right->width() - complete->width(), 0);
  right->setMask(QRegion(complete->geometry()));  // touches on the add button's place are the add button's
  connect(complete, &Button::touchUpInside, this, [this] { completeBtnClick(); });
  complete->setVisible(shown);
  completeBtn_ = complete;
  // Hidden (use mode before a re-learning), the two give their room to the bar's title.
  right->setVisible(shown);
  navigationItem()->setRightBarButtonItem(new BarButtonItem(right));
}

void IRStudyTheCustomViewController::setSaveControlsShown(bool shown) {
  if (theAddBtn_) theAddBtn_->setVisible(shown);
  if (completeBtn_) {
    completeBtn_->setVisible(shown);
    // No field keeps the holder, so it is reached as the button's parent; the button must stay its
    // direct child.
    if (QWidget* holder = completeBtn_->parentWidget()) holder->setVisible(shown);
  }
}

void IRStudyTheCustomViewController::showTheSaveControls() { setSaveControlsShown(true); }

void IRStudyTheCustomViewController::completeBtnClick() {
  if (!isCreate()) {
    // In use mode this button ends a re-learning, so it saves the keys and does not name the
    // device.
    restudyOnUseState();
    return;
  }
  // A new device needs at least one key. The test here counts keys, whether or not they have a
  // code.
  if (buttonsArray_.empty()) {
    ir_screens::toast(text("customBtnContLess"));
    return;
  }
  completeTheDevice();
}

void IRStudyTheCustomViewController::restudyOnUseState() {
  // The base does the saving first; the controls then stay hidden until showTheSaveControls()
  // brings them back.
  IRStudyRemoteViewController::restudyOnUseState();
  setSaveControlsShown(false);
}
