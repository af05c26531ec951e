#include "MainInterface/DetailViewControllers/IR/Match/IRMatchViewController.h"

#include <QFontMetricsF>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "MainInterface/DetailViewControllers/IR/IRScreenKit.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyKit.h"
#include "app/ViewExtensions.h"
#include "platform/log.h"
#include "platform/qt/pictures.h"
#include "platform/ui/animation.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/scroll_list.h"

using namespace lintel::platform;
using ir_screens::text;

namespace {

constexpr const char* kTag = "irmatch";
// The least height of the keys' area below the help panel (keys of 20 points and more); the
// screen scrolls when the panel leaves less.
constexpr double kLeastKeyAreaHeight = 200;

Label* helpLabel(QWidget* parent, const char* name, const char* key) {
  auto* l = new Label(text(key), parent);
  l->setObjectName(name);
  l->setNumberOfLines(0);
  l->setFontSize(14);
  l->setTextColor(Qt::black);
  l->show();
  return l;
}

Button* helpButton(QWidget* parent, const char* name, const char* key) {
  auto* b = new Button(parent);
  b->setObjectName(name);
  b->setTitle(text(key), StateNormal);
  b->setTitle(text(key), StateHighlighted);
  b->setBackgroundImage(imageNamed("btn_normal"), StateNormal);
  b->setBackgroundImage(imageNamed("btn_highlighted"), StateHighlighted);
  b->setTitleColor(Qt::white, StateNormal);
  b->setTitleColor(QColor(0x33, 0x33, 0x33), StateHighlighted);  // reads on the light grey pressed picture
  b->setTitleAdjustsFontSizeToFitWidth(true);
  b->setFontSize(15);
  b->show();
  return b;
}

// sizeForString:WithFont:size: the height of a text in the 14-point system font at width W
// (the help labels' font: a point is a pixel of the window).
// The help panel's margin from the window's edges.
constexpr double kPanelInset = 15;
// The room between a step's text and the buttons above and below it, and the bar above the
// first: the words keep clear of the buttons' faces and of the bar's edge.
constexpr double kTextGap = 4;

double textHeight(const QString& s, double W) {
  QFont f;
  f.setPixelSize(14);
  return std::ceil(QFontMetricsF(f).boundingRect(QRectF(0, 0, W, 1000), Qt::TextWordWrap, s).height());
}

}  // namespace

IRMatchViewController::IRMatchViewController(const Family& family, std::shared_ptr<IRDeviceInformation> device,
                                             const std::shared_ptr<IRSceneInfo>& room,
                                             const std::shared_ptr<DeviceInfo>& transponder)
    : family_(family),
      device_(std::move(device)),
      room_(room),
      transponder_(transponder),
      hold_([this] { nextBtnClick(); }) {
  device_->setIsCreatedByStudy(false);
  isGoingToPortrait_ = isPortrait(interfaceOrientation());
}

IRMatchViewController::~IRMatchViewController() { hold_.stop(); }

void IRMatchViewController::openByModel(const Array& models, std::size_t row) {
  theDeviceSaved_ = false;
  brandPath_ = false;
  entry_ = row < models.size() ? models[row] : Value(Dictionary{});
  readCodeSets();
  getTheCMDDataISSmart(false, row);
  showTheHelpView_ = false;
  resetSelfTitleWithString(ir_screens::formatted(family_.modelTitleKey, {QString::fromStdString(entry_["type"].toString())}));
}

void IRMatchViewController::openByBrand(const Array& brands, std::size_t row) {
  theDeviceSaved_ = true;
  brandPath_ = true;
  entry_ = row < brands.size() ? brands[row] : Value(Dictionary{});
  readCodeSets();
  theCurrentMatchIndex_ = 0;
  nextBtnClick();
  showTheHelpView_ = true;
}

void IRMatchViewController::readCodeSets() {
  candidates_ = lintel::ir::CandidateList(entry_["data"].array());
  codeSets_.clear();
  std::vector<std::int64_t> wanted;
  if (brandPath_) {
    for (std::int64_t p = 1; p <= candidates_.count(); ++p) wanted.push_back(*candidates_.indexAt(p));
  } else {
    wanted.push_back(entry_["number"].toInteger(-1));
  }
  const IRGetDataInfo::List list = (IRGetDataInfo::defaultObject().*family_.codeSets)();
  if (!list) {
    LINTEL_LOGW(kTag, "no code-set list");
    return;
  }
  // A number named twice is looked up (and, when missing, logged) once.
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  for (std::int64_t number : wanted)
    if (auto codeSet = lintel::ir::codeSetAt(*list, number)) codeSets_.emplace(number, std::move(*codeSet));
}

bool IRMatchViewController::getTheCMDDataISSmart(bool smart, std::uint64_t index) {
  currentCMDArray_.clear();
  std::int64_t number = -1;
  if (smart) {
    auto candidate = candidates_.indexAt(std::int64_t(index));
    if (!candidate) return false;
    number = *candidate;
  } else {
    number = entry_["number"].toInteger(-1);
  }
  const auto found = codeSets_.find(number);
  if (found == codeSets_.end()) return false;
  currentBasicCMDIndex_ = std::uint64_t(number);
  currentCMDArray_ = found->second;
  return true;
}

void IRMatchViewController::resetSelfTitleWithString(const QString& title) { setTitle(title); }

void IRMatchViewController::step(int direction) {
  std::int64_t p = theCurrentMatchIndex_;
  // A candidate whose code set is not in the list is passed over (logged when the screen read
  // the list).
  const std::int64_t tries = std::max<std::int64_t>(1, candidates_.count());
  for (std::int64_t i = 0; i < tries; ++i) {
    p = direction > 0 ? candidates_.next(p) : candidates_.previous(p);
    if (getTheCMDDataISSmart(true, std::uint64_t(std::max<std::int64_t>(p, 0)))) break;
  }
  theCurrentMatchIndex_ = p;
  resetSelfTitleWithString(ir_screens::formatted(
      family_.brandTitleKey, {QString::fromStdString(entry_[ir_screens::libraryNameKey()].toString()), QString::number(p),
                              QString::number(candidates_.titleTotal())}));
}

void IRMatchViewController::matchNext() { step(+1); }

void IRMatchViewController::nextBtnClick() {
  matchNext();
  sendMatchCode();
}

void IRMatchViewController::previousBtnClick() {
  step(-1);
  sendMatchCode();
}

void IRMatchViewController::transmit(Data frame) const { ir_study::transmit(transponder_, std::move(frame)); }

// --- saving and leaving --------------------------------------------------------------------------

void IRMatchViewController::saveBtnClick() {
  // The device is stored under the name given: another tap would rename it, and its first
  // name would be lost.
  if (savedByKey_) return;
  if (!canSaveCurrentCodeSet()) {
    LINTEL_LOGW(kTag, "code set %llu cannot be saved", static_cast<unsigned long long>(currentBasicCMDIndex_));
    ir_screens::toast(text("addFailed"));
    return;
  }
  IRAddAlertView* popUp = IRAddAlertView::instanceIRAddAlertView();
  popUp->setAddDeviceDelegate(this);
  popUp->showWithAddDeviceByType(family_.deviceType, currentSceneInfo(), device_);
}

void IRMatchViewController::sureToAddIRDeviceWithDevice(const std::shared_ptr<IRDeviceInformation>& device) {
  if (!device) return;
  device->setIsCreatedByStudy(false);
  device->setIRCMDNumber(currentBasicCMDIndex_);
  fillTheDevice(*device, true);
  if (auto written = ir_screens::writeThroughTheCurrentIRSceneVC()) {
    ir_screens::toast(text(*written ? "addSucces" : "addFailed"));
    if (*written) {
      theDeviceSaved_ = true;
      savedByKey_ = true;
      if (saveBtn_) saveBtn_->setEnabled(false);
    }
  }
}

bool IRMatchViewController::isInTheRoom() const {
  auto room = currentSceneInfo();
  if (!room) return false;
  const auto& list = room->IRSceneDeviceArray();
  return std::find(list.begin(), list.end(), device_) != list.end();
}

bool IRMatchViewController::navigationShouldPopOnBackButton() {
  hold_.stop();
  if (theDeviceSaved_) return true;
  auto room = currentSceneInfo();
  if (!room) return true;
  if (!canSaveCurrentCodeSet()) {
    LINTEL_LOGW(kTag, "code set %llu cannot be saved: nothing stored on leaving",
                static_cast<unsigned long long>(currentBasicCMDIndex_));
    return true;
  }
  const std::string name = entry_["type"].toString();
  for (const auto& other : room->IRSceneDeviceArray()) {
    if (other && other != device_ && other->IRDevName() == name) {
      ir_screens::toast(text("hasSameIRDevName"));
      return true;
    }
  }
  device_->setIRDevName(name);
  device_->setIsCreatedByStudy(false);
  device_->setIRCMDNumber(currentBasicCMDIndex_);
  fillTheDevice(*device_, false);
  // A device stored once already (a save whose write failed) is renamed in place.
  if (!isInTheRoom()) room->IRSceneDeviceArray().push_back(device_);
  if (auto written = ir_screens::writeThroughTheCurrentIRSceneVC())
    ir_screens::toast(text(*written ? "addSucces" : "addFailed"));
  return true;
}

void IRMatchViewController::comeBack() {
  hold_.stop();
  if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

// --- views ---------------------------------------------------------------------------------------

void IRMatchViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  view()->setObjectName("IRMatchView");
  ir_study::setBackgroundColor(view());
  // The help panel and the keys scroll up and down when they do not fit the screen, with a
  // scroll bar that shows where the page is.
  auto* scroll = new QScrollArea(view());
  scroll->setObjectName("matchScrollView");
  setUpVerticalPage(scroll);
  auto* content = new QWidget;
  content->setObjectName("matchContentView");
  scroll->setWidget(content);
  content->setAutoFillBackground(false);  // the view's ground shows through
  scroll->viewport()->setAutoFillBackground(false);
  scrollView_ = scroll;
  content_ = content;
  addButtons();
  loadTheHelpView();
}

void IRMatchViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  isGoingToPortrait_ = isPortrait(interfaceOrientation());
  setStatusBarColor(Qt::black);
  setTheNavigationView();
  resetViewsFrame(0);
}

void IRMatchViewController::viewWillDisappear(bool animated) {
  hold_.stop();
  ZqDefaultViewController::viewWillDisappear(animated);
}

void IRMatchViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o,
                                                                                 double duration) {
  ZqDefaultViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, duration);
  setDuration(duration);
  setCurrentOrientation(o);
  isGoingToPortrait_ = isPortrait(o);
  resetViewsFrame(duration);
}

double IRMatchViewController::theHelpViewHight() const { return showTheHelpView_ ? helpHeight_ : 0; }

void IRMatchViewController::resetViewsFrame(double duration) {
  const QSizeF s = ir_study::belowTheBars(isGoingToPortrait_);
  // The panel first, so that the keys start below it in every pass; where they do not fit the
  // screen, the page scrolls and its scroll bar takes its share of the width.
  double width = s.width();
  double top = 0, keys = 0;
  for (int pass = 0; pass < 2; ++pass) {
    if (showTheHelpView_ && helpView_) {
      helpHeight_ = resettheHelpViewFrame(width, duration);
    } else {
      helpHeight_ = 0;
      if (helpView_) helpView_->hide();  // hideTheHelpView
    }
    top = theHelpViewHight();
    keys = std::max(s.height() - top, kLeastKeyAreaHeight);
    if (!scrollView_ || top + keys <= s.height() || width < s.width()) break;
    width = std::max(1.0, s.width() - scrollView_->verticalScrollBar()->sizeHint().width());
  }
  if (scrollView_ && content_) {
    scrollView_->setGeometry(QRectF(QPointF(0, 0), s).toRect());
    content_->resize(QSizeF(width, std::max(s.height(), top + keys)).toSize());
  }
  resetBtnFrame(top, width, keys, duration);
}

void IRMatchViewController::loadTheHelpView() {
  auto* panel = new QWidget(contentView());
  panel->setObjectName("helpView");
  helpView_ = panel;
  stepOneLabel_ = helpLabel(panel, "stepOneLabel", "irOStep1");
  tapOrLongPressBtn_ = helpButton(panel, "tapOrLongPressBtn", "tapOrLongPress");
  stepTwoLabel_ = helpLabel(panel, "stepTwoLabel", "irOStep2");
  preBtn_ = helpButton(panel, "preBtn", "preGroup");
  nextBtn_ = helpButton(panel, "nextBtn", "nextGroup");
  stepThreeLabel_ = helpLabel(panel, "stepThreeLabel", "irOStep3");
  Button* test = tapOrLongPressBtn_;
  connect(test, &Button::touchDown, this, [this] { longPressToMatchBtnPressTouchDown(); });
  connect(test, &Button::touchUpInside, this, [this] { tapToMatchBtnClick(); });
  connect(test, &Button::touchDragExit, this, [this] { hold_.touchDragExit(); });
  connect(test, &Button::touchDragEnter, this, [this] { hold_.touchDragEnter(); });
  connect(test, &Button::touchUpOutside, this, [this] { hold_.touchEnded(); });
  connect(test, &Button::touchCancel, this, [this] { hold_.touchEnded(); });
  connect(preBtn_.data(), &Button::touchUpInside, this, [this] { previousBtnClick(); });
  connect(nextBtn_.data(), &Button::touchUpInside, this, [this] { nextBtnClick(); });
  panel->setVisible(showTheHelpView_);
}

double IRMatchViewController::resettheHelpViewFrame(double W, double duration) {
  std::vector<AnimationTrack> tracks;
  auto place = [&](QWidget* w, const QRectF& r) {
    if (duration > 0) tracks.push_back(animateGeometry(w, r.toRect()));
    else w->setGeometry(r.toRect());
  };
  // The first step's text stands kTextGap below the bar (64 points below it on a lowered panel).
  double y = family_.panelContentsLower ? 64 : kTextGap;
  // The step texts and buttons keep kPanelInset from the window's edges.
  const double inner = std::max(1.0, W - 2 * kPanelInset);
  const double h1 = textHeight(stepOneLabel_->text(), inner);
  place(stepOneLabel_, QRectF(kPanelInset, y, inner, h1));
  y += h1 + kTextGap;
  place(tapOrLongPressBtn_, QRectF((W - 120) / 2, y, 120, 44));
  y += 44 + kTextGap;
  const double h2 = textHeight(stepTwoLabel_->text(), inner);
  place(stepTwoLabel_, QRectF(kPanelInset, y, inner, h2));
  y += h2 + kTextGap;
  // The pair stands 120 points either side of the test button, bounded by the inset: in a
  // window narrower than 390 points that would put them past it, so each keeps to its side
  // (and both narrow where two would not fit side by side with a gap).
  const double pair = std::max(0.0, std::min(120.0, (inner - kPanelInset) / 2));
  const double last = std::max(kPanelInset, W - kPanelInset - pair);
  place(preBtn_, QRectF(std::clamp((W - 120) / 2 - 120, kPanelInset, last), y, pair, 44));
  place(nextBtn_, QRectF(std::clamp((W - 120) / 2 + 120, kPanelInset, last), y, pair, 44));
  y += 44 + kTextGap;
  const double h3 = textHeight(stepThreeLabel_->text(), inner);
  place(stepThreeLabel_, QRectF(kPanelInset, y, inner, h3));
  y += h3;
  place(helpView_, QRectF(0, 0, W, y));
  helpView_->show();
  if (!tracks.empty()) animate(duration, std::move(tracks), {}, this);
  return y;
}

void IRMatchViewController::setTheNavigationView() {
  NavigationItem* item = navigationItem();
  item->setHidesBackButton(true);
  auto* back = ir_screens::goBackButton(StateSelected);
  connect(back, &Button::touchUpInside, this, [this] { comeBack(); });
  leftBarButton_ = back;
  item->setLeftBarButtonItem(new BarButtonItem(back));

  auto* save = new Button;
  save->setObjectName("saveBtn");
  save->setImage(imageNamed("save_btn_icon_normal", QSize(26, 26)), StateNormal);
  save->setImage(imageNamed("save_btn_icon_highlighted", QSize(26, 26)), StateHighlighted);
  save->setBorder(0.5, Qt::transparent);
  save->setCornerRadius(5);
  save->resize(40, 40);
  connect(save, &Button::touchUpInside, this, [this] { saveBtnClick(); });
  saveBtn_ = save;
  item->setRightBarButtonItem(new BarButtonItem(save));
}
