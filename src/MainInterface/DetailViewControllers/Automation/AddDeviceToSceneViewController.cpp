/*
 * Builds and runs the screen for one device's action in a scene, either composing a new action or
 * showing a stored one. The device id, read at construction, fixes the kind; the kind decides
 * which controls viewDidLoad creates, and resetSubViewsFrame stacks those that exist. In add mode
 * a touch updates the shared device model or a widget and queues a preview on previews_. Saving
 * reads model and widgets back into one record, sends it from a worker and finishes on the main
 * queue. In view mode the same handlers return early.
 */
#include "MainInterface/DetailViewControllers/Automation/AddDeviceToSceneViewController.h"

#include <QScrollBar>
#include <algorithm>

#include "Common/Helpers/DeviceControlRules.h"
#include "Common/Toast.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Automation/AutomationLink.h"
#include "MainInterface/DetailViewControllers/Automation/AutomationLook.h"
#include "app/ViewExtensions.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/drop_down.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;

namespace {

// The state buttons: the chosen one is filled with the blue of the chosen curtain segment (the
// "bg_button_unpressed" picture's), titled in bold white; the others are outlined on the dark
// ground, titled in a light grey.
const QColor kChosenBlue(0x1F, 0x6B, 0xB8);
const QColor kChosenBorder(Qt::white);
const QColor kOtherBorder(0x8A, 0x93, 0xA3);
const QColor kOtherText(0xC9, 0xCE, 0xD6);

const QColor kScreenGround = QColor::fromRgbF(0.2109375f, 0.234375f, 0.30078125f);
// Row i of the delay list stands for i * 5 seconds, so 12 rows run from 0 to 55. More rows
// lengthen the range, and the delay must still fit the single byte it is saved in.
constexpr int kDelayRows = 12;
constexpr int kDelayRowHeight = 40;
// Used twice, in the list's style sheet and in the height asked for in showTimeTableView; the two
// must agree or the last row is cut by the border.
constexpr int kDelayListBorder = 1;
constexpr int kScrollBarWidth = 4;

// The heights of the stack. The colour picture keeps its 200 points on every screen: the
// picker reads the picture's last (white) row only at that height or more.
struct Spacing {
  // label is a label's height, gap the space below each label and each control, temperatureBar the
  // height of the colour temperature picker.
  int label, gap, temperatureBar;
};
// For a colour light, which has every stacked part, the roomy stack is 536 high (8 + 96 + 236 + 76
// + 112 + 8) and the compact one 488 (8 + 72 + 228 + 68 + 104 + 8).
constexpr Spacing kRoomy{24, 6, 60}, kCompact{20, 4, 44};

Label* whiteLabel(const QString& name, QWidget* parent) {
  auto* l = new Label(parent);
  l->setObjectName(name);
  l->setTextColor(Qt::white);
  l->setFontSize(16);
  return l;
}

}  // namespace

AddDeviceToSceneViewController::AddDeviceToSceneViewController(std::shared_ptr<SenceInfo> scene,
                                                               std::shared_ptr<DeviceInfo> device, std::uint8_t type,
                                                               QObject* parent)
    : ZqDefaultViewController(parent), theSceneInfo_(scene), theDeviceInfo_(device), theCurrentType_(type) {
  // The kind is worked out once, here, and not again if the device changes. A null device gives
  // NoKind, for which addSubViews creates no controls at all.
  theDevToSceneType_ = device ? theTypeWithDeviceID(device->deviceId()) : NoKind;
}

AddDeviceToSceneViewController::AddDeviceToSceneViewController(std::shared_ptr<SenceInfo> scene,
                                                               std::shared_ptr<SenceData> member, std::uint8_t type,
                                                               QObject* parent)
    : ZqDefaultViewController(parent), theSceneInfo_(scene), theShowSceneDataInfo_(member), theCurrentType_(type) {
  // A member carries its own device id, so the kind is known even when the device itself is no
  // longer among the hub's devices.
  theDevToSceneType_ = member ? theTypeWithDeviceID(member->deviceID()) : NoKind;
}

AddDeviceToSceneViewController::~AddDeviceToSceneViewController() = default;

// Maps a device id to the set of controls it gets. For example 0x0110 gives a temperature picker,
// a level slider and the on/off buttons, while 0x0102 gets the colour picker as well. An id not
// listed gives NoKind and an empty screen.
AddDeviceToSceneViewController::Kind AddDeviceToSceneViewController::theTypeWithDeviceID(std::uint16_t id) {
  switch (id) {
    case 0x0000: case 0x0002: case 0x0004: case 0x0009: return OnOff;
    case 0x0202: return Curtain;
    case 0x0101: return Dimmable;
    case 0x0110: case 0x0220: return ColourTemperature;
    case 0x0102: case 0x0105: case 0x0210: return Colour;
    default: return NoKind;
  }
}

void AddDeviceToSceneViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  // The dark ground, behind every control.
  ground_ = new View(view());
  ground_->setObjectName("ground");
  ground_->setBackgroundColor(kScreenGround);
  ground_->setGeometry(view()->rect());
  ground_->lower();
  // The controls scroll over the ground when they do not fit.
  scrollView_ = new QScrollArea(view());
  scrollView_->setObjectName("memberScrollView");
  scrollView_->setFrameShape(QFrame::NoFrame);
  scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The scroll area must not size the content itself: resetSubViewsFrame computes the height and
  // decides from it whether the screen scrolls.
  scrollView_->setWidgetResizable(false);
  scrollView_->verticalScrollBar()->setStyleSheet(
      QStringLiteral("QScrollBar:vertical { width: %1px; background: transparent; margin: 0; }"
                     "QScrollBar::handle:vertical { background: rgba(255,255,255,120); border-radius: 2px; min-height: 24px; }"
                     "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                     "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
          .arg(kScrollBarWidth));
  content_ = new QWidget;
  content_->setObjectName("memberContent");
  // content_ is made without a parent; setWidget hands its ownership to the scroll area.
  scrollView_->setWidget(content_);
  // The ground's colour under the controls and below them.
  for (QWidget* w : {scrollView_->viewport(), content_.data()}) {
    QPalette ground = w->palette();
    ground.setColor(QPalette::Window, kScreenGround);
    w->setPalette(ground);
    w->setBackgroundRole(QPalette::Window);
    w->setAutoFillBackground(true);
  }
  scrollView_->setGeometry(view()->rect());
  // Comes last because every control is created as a child of content_.
  addSubViews();
}

void AddDeviceToSceneViewController::addSubViews() {
  QWidget* v = content_;
  const Kind kind = static_cast<Kind>(theDevToSceneType_);
  // Leaves every control pointer null, which is why the layout and the handlers test the pointers
  // before use.
  if (kind == NoKind) return;
  if (kind == ColourTemperature || kind == Colour) {
    temperatureLabel_ = whiteLabel("temperatureLabel", v);
    temperatureLabel_->setText(text("colortemp"));
    // The frames given to the pickers and the slider are provisional, all starting at y 0;
    // resetSubViewsFrame puts them in their places.
    temperaturePicker_ = new LYImageColorPicker(QRect(10, 0, 300, 60), 1, v);
    temperaturePicker_->setObjectName("temperaturePicker");
    connect(temperaturePicker_, &LYImageColorPicker::touchUpInside, this, [this] { temperaturePickerEndMove(); });
  }
  if (kind == Colour) {
    colorLabel_ = whiteLabel("colorLabel", v);
    colorLabel_->setText(text("color"));
    colorPicker_ = new LYImageColorPicker(QRect(10, 0, 300, 200), 0, v);
    colorPicker_->setObjectName("colorPicker");
    connect(colorPicker_, &LYImageColorPicker::touchUpInside, this, [this] { colorPickerEndMove(); });
  }
  if (kind == Dimmable || kind == ColourTemperature || kind == Colour) {
    levelLabel_ = whiteLabel("levelLabel", v);
    levelLabel_->setText(text("brightness"));
    levelSlider_ = new LYUnitSlider(QRect(10, 0, 300, 40), v);
    levelSlider_->setObjectName("levelSlider");
    connect(levelSlider_, &LYUnitSlider::touchUpInside, this, [this] { levelSliderValueChanged(); });
  }
  // Makes one state button. The tag is also the button's index in marks_ and in the array of
  // markStatesPictures, so the three must keep the same order: 0 open, 1 close, 2 stop.
  auto stateButton = [this, v](const char* name, int tag, const char* key) {
    auto* b = new Button(v);
    b->setObjectName(name);
    b->setTag(tag);
    b->setTitle(text(key));
    b->setTitleColor(Qt::white);
    connect(b, &Button::touchUpInside, this, [this, tag] { theBtnClick(tag); });
    return b;
  };
  onBtn_ = stateButton("onBtn", 0, "open");
  offBtn_ = stateButton("offBtn", 1, "close");
  // Only a curtain has a stop button. For the other kinds stopBtn_ stays null, and the layout then
  // splits the row in two instead of three.
  if (kind == Curtain) stopBtn_ = stateButton("stopBtn", 2, "stop");
  delayLabel_ = whiteLabel("delayLabel", v);
  delayLabel_->setText(text("sceneDelaySeconds"));
  delaySecondsBtn_ = new Button(v);
  delaySecondsBtn_->setObjectName("delaySecondsBtn");
  delaySecondsBtn_->setTag(3);
  delaySecondsBtn_->setBackgroundImage(imageNamed("bg_button_normal", QSize(100, 36)));
  delaySecondsBtn_->setTitleColor(kButtonText);
  connect(delaySecondsBtn_, &Button::touchUpInside, this, [this] { theBtnClick(3); });
  timeTableView_ = new TableView(TableViewStyle::Plain, v);
  timeTableView_->setObjectName("timeTableView");
  timeTableView_->setDataSource(this);
  timeTableView_->setDelegate(this);
  timeTableView_->setRowHeight(kDelayRowHeight);
  timeTableView_->setStyleSheet(
      QStringLiteral("QScrollArea#timeTableView { border: %1px solid #d3d3d3; border-radius: 3px; }").arg(kDelayListBorder));
  // The list starts hidden, and theBtnClick reads this very flag to decide whether tag 3 opens or
  // closes it.
  timeTableView_->hide();

  // The initial marks and the delay.
  auto member = theShowSceneDataInfo_.lock();
  auto device = theDeviceInfo_.lock();
  // A view screen takes the state from the stored member, an add screen from the device as it is
  // now. If the object has gone, the state falls back to 0.
  const std::uint8_t s = theCurrentType_ == ViewType ? (member ? member->state() : 0) : (device ? device->deviceState() : 0);
  markStates(s);
  // The button's title is the only place where the delay is kept: a pick in the list rewrites it
  // and sceneDataToSave parses it back to a number. It must therefore stay a bare number, without
  // a unit.
  delaySecondsBtn_->setTitle(theCurrentType_ == ViewType && member ? QString::number(member->delayTime()) : "0");
  if (theCurrentType_ == ViewType) {
    // The stored action is shown as it is (in the controls' own colours, to be read) and
    // takes no touches: they go through to the ground. Not disabled, which greys it out.
    for (QWidget* w : std::initializer_list<QWidget*>{temperaturePicker_, colorPicker_, levelSlider_, onBtn_, offBtn_,
                                                      stopBtn_, delaySecondsBtn_})
      if (w) {
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Passing the mouse through does not stop the keyboard, so focus is refused too.
        w->setFocusPolicy(Qt::NoFocus);
      }
  }
}

void AddDeviceToSceneViewController::markStates(std::uint8_t s) {
  if (theDevToSceneType_ == Curtain) {
    marks_[0] = s == 0;
    marks_[1] = s != 0;
    marks_[2] = s == 2;
  } else {
    marks_[0] = s == 1;
    marks_[1] = s != 1;
    marks_[2] = false;
  }
  markStatesPictures();
}

// Marks exactly the button with this tag and clears the other two, as a click does. A tag outside
// 0 to 2 clears all three.
void AddDeviceToSceneViewController::resetDeviceStateBtnWithTag(int tag) {
  for (int i = 0; i < 3; ++i) marks_[i] = i == tag;
  markStatesPictures();
}

// Brings the buttons' look in line with marks_, so it has to follow every change of the marks. A
// button that this kind lacks is skipped.
void AddDeviceToSceneViewController::markStatesPictures() {
  Button* buttons[3] = {onBtn_, offBtn_, stopBtn_};
  // The chosen state stands out, as the chosen segment of the curtain's control does: filled
  // blue with a bold white title; the others are only outlined.
  for (int i = 0; i < 3; ++i)
    if (Button* b = buttons[i]) {
      b->setBackgroundColor(marks_[i] ? kChosenBlue : QColor(Qt::transparent));
      b->setTitleColor(marks_[i] ? QColor(Qt::white) : kOtherText);
      b->setFontSize(15, marks_[i]);
      b->setCornerRadius(4);
      b->setBorder(marks_[i] ? 2 : 1, marks_[i] ? kChosenBorder : kOtherBorder);
    }
}

// The range test makes any other tag, such as the delay button's 3, answer false instead of
// reading past the array.
bool AddDeviceToSceneViewController::isMarked(int tag) const { return tag >= 0 && tag < 3 && marks_[tag]; }

// Runs on each appearance, not just the first: the title is looked up again, an add screen gets a
// new save button, and its level slider goes back to 0.
void AddDeviceToSceneViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  // An orientation that is not yet known counts as portrait.
  isGoingToPortrait_ = isPortrait(interfaceOrientation()) || interfaceOrientation() == OrientationUnknown;
  setTitle(deviceName());
  setTheNavigationBarView();
  resetSubViewsFrame();
  resetLevelSlider();
}

void AddDeviceToSceneViewController::viewDidLayoutSubviews() { resetSubViewsFrame(); }

void AddDeviceToSceneViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o,
                                                                                          double duration) {
  ZqDefaultViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, duration);
  isGoingToPortrait_ = isPortrait(o);
  setDuration(duration);
  setCurrentOrientation(o);
  // The layout is posted so that it runs after this handler has returned. The screen may be
  // destroyed before then, hence the QPointer.
  QPointer<AddDeviceToSceneViewController> self(this);
  mainQueue().post([self] {
    if (self) self->resetSubViewsFrame();
  });
}

QString AddDeviceToSceneViewController::deviceName() const {
  // The device whose action this is: the one being added, or the stored member's (found by
  // its uid among the hub's devices; a member of a device no longer there names nothing).
  std::shared_ptr<DeviceInfo> device = theDeviceInfo_.lock();
  // An add screen normally stops here with its own device. A view screen has none, so it searches
  // the hub's list and takes the first device whose uid matches the member's.
  if (!device)
    if (auto member = theShowSceneDataInfo_.lock())
      for (const auto& d : DetailTabBarViewController::defaultDetailTabBarViewController()->allTheDevicesArray())
        if (d && d->uId() == member->uID()) {
          device = d;
          break;
        }
  // Both a device that was not found and a device without a name give an empty title.
  return device ? QString::fromStdString(device->deviceName().value_or("")) : QString();
}

void AddDeviceToSceneViewController::setTheNavigationBarView() {
  // A view screen gets no save button, so saveButton_ stays null there.
  if (theCurrentType_ != AddType) return;
  auto* save = new Button;
  save->setObjectName("saveButton");
  save->resize(60, 40);
  save->setBackgroundImage(imageNamed("icon_setting_normal", QSize(60, 40)));
  save->setBackgroundImage(imageNamed("icon_setting_pressed", QSize(60, 40)), StateHighlighted);
  save->setTitle(text("save"));
  save->setTitleColor(Qt::white);
  save->setBorder(0.5, Qt::transparent);
  save->setCornerRadius(5);
  connect(save, &Button::touchUpInside, this, [this] { saveBtnClick(); });
  saveButton_ = save;
  navigationItem()->setRightBarButtonItem(new BarButtonItem(save));
}

// Lays out the whole stack from the view's present size. It first measures the stack to choose the
// spacing, then places the controls from the top down, and can be repeated at any time because it
// keeps nothing from the previous pass.
void AddDeviceToSceneViewController::resetSubViewsFrame() {
  if (!isViewLoaded() || !scrollView_ || !content_) return;
  if (ground_) ground_->setGeometry(view()->rect());
  scrollView_->setGeometry(view()->rect());
  const int margin = Application::sharedApplication().mainScreenShorterSide() >= 768 ? 30 : 10;
  // The stack from the top, 8 from both ends: each label, then its control; the state
  // buttons; the delay label and button. Tighter where the roomy stack does not fit the
  // screen; what still does not fit scrolls.
  auto heightWith = [&](const Spacing& sp) {
    const int row = sp.label + sp.gap;
    int h = 8;
    if (temperaturePicker_) h += row + sp.temperatureBar + sp.gap;
    if (colorPicker_) h += row + 200 + sp.gap;
    if (levelSlider_) h += row + 40 + sp.gap;
    if (onBtn_) h += 40 + sp.gap + row + 36;
    return h + 8;
  };
  const int room = view()->height();
  // With a colour light and a room of 600 the roomy 536 fits. At 500 the compact 488 is taken and
  // still fits; at 400 it is taken as well, and the content scrolls.
  const Spacing sp = heightWith(kRoomy) <= room ? kRoomy : kCompact;
  const int contentHeight = heightWith(sp);
  const bool scrolls = contentHeight > room;
  // Room for the bar is set aside only when the content scrolls, so that the bar does not lie over
  // the controls: a view 320 wide leaves 316.
  const int width = view()->width() - (scrolls ? kScrollBarWidth : 0);
  // Never shorter than the view, so the content's ground reaches the bottom of the screen even
  // when the stack is short.
  content_->resize(width, std::max(contentHeight, room));
  const int w = width - 2 * margin;
  int y = 8;
  // Places a widget at the running y and moves y past it and one gap. A null widget takes no
  // space, so the labels of absent controls leave no hole.
  auto place = [&](QWidget* widget, int h) {
    if (!widget) return;
    widget->setGeometry(margin, y, w, h);
    y += h + sp.gap;
  };
  place(temperatureLabel_, sp.label);
  if (temperaturePicker_) {
    temperaturePicker_->resetSelfFrame(QRect(margin, y, w, sp.temperatureBar));
    y += sp.temperatureBar + sp.gap;
  }
  place(colorLabel_, sp.label);
  if (colorPicker_) {
    colorPicker_->resetSelfFrame(QRect(margin, y, w, 200));
    y += 200 + sp.gap;
  }
  place(levelLabel_, sp.label);
  if (levelSlider_) {
    levelSlider_->resetSelfFrame(QRect(margin, y, w, 40));
    y += 40 + sp.gap;
  }
  if (onBtn_) {
    const int n = stopBtn_ ? 3 : 2;
    // Shares the width among n buttons with 10 between them. With w = 300, two buttons get (300 -
    // 10) / 2 = 145 each, and three get 280 / 3 = 93, rounded down.
    const int bw = (w - (n - 1) * 10) / n;
    onBtn_->setGeometry(margin, y, bw, 40);
    // On a curtain the stop button stands between open and close, although its tag is the last
    // one. With a margin of 10 and bw = 93 the three start at 10, 113 and 216.
    if (stopBtn_) {
      stopBtn_->setGeometry(margin + bw + 10, y, bw, 40);
      offBtn_->setGeometry(margin + 2 * (bw + 10), y, bw, 40);
    } else {
      offBtn_->setGeometry(margin + bw + 10, y, bw, 40);
    }
    y += 40 + sp.gap;
    markStatesPictures();
    delayLabel_->setGeometry(margin, y, w, sp.label);
    y += sp.label + sp.gap;
    delaySecondsBtn_->setGeometry(margin, y, bw, 36);
    // The picture is fetched at the button's new size, so this has to come after setGeometry.
    delaySecondsBtn_->setBackgroundImage(imageNamed("bg_button_normal", delaySecondsBtn_->size()));
  }
}

void AddDeviceToSceneViewController::showTimeTableView() {
  if (!timeTableView_ || !delaySecondsBtn_) return;
  // The rows are loaded before the list is placed. The height asked for below is that of all the
  // rows and both borders, 12 * 40 + 2 = 482.
  timeTableView_->reloadData();
  // Beside the delay button by the kit's rule (above it where the room there takes the rows,
  // else the larger side, shortened and scrolling), following it while it shows: the window
  // lowered or the controls scrolled move it with its button; a button that cannot be brought
  // into sight closes it.
  showDropDown(timeTableView_, delaySecondsBtn_, kDelayRows * kDelayRowHeight + 2 * kDelayListBorder,
               [list = timeTableView_] {
                 if (list) list->hide();
               });
}

void AddDeviceToSceneViewController::resetLevelSlider() {
  if (!levelSlider_) return;
  // A new action starts at level 0 in magenta; picking a colour or a colour temperature later
  // changes the slider's key colour.
  if (theCurrentType_ == AddType) {
    levelSlider_->setKeyColor(Qt::magenta);
    levelSlider_->setValue(0);
    return;
  }
  auto member = theShowSceneDataInfo_.lock();
  if (!member) return;
  // Dividing a byte by 256 keeps hue and saturation below 1, inside the range fromHsvF accepts: 64
  // becomes 0.25.
  levelSlider_->setKeyColor(QColor::fromHsvF(member->color() / 256.0f, member->huesat() / 256.0f, 1.0f, 1.0f));
  // The level is divided by 255 instead, so that the full byte 255 puts the slider exactly at 1.0.
  levelSlider_->setValue(member->level() / 255.0);
}

// ---- the preview ---------------------------------------------------------------------------------

std::uint16_t AddDeviceToSceneViewController::kelvin() const {
  // Without a temperature picker the fraction is 0.0, so the result is then the value for that end
  // of the scale.
  return lintel::device::colourTemperatureForFraction(temperaturePicker_ ? temperaturePicker_->persentOfTouchPointInView()
                                                                         : 0.0);
}

// Handles all the buttons of the stack by tag. Tag 3 only opens or closes the delay list and sends
// nothing; tags 0 to 2 change the device's state, move the mark and queue a preview.
void AddDeviceToSceneViewController::theBtnClick(int tag) {
  // Also holds when the method is called directly, not just for touches, which a view screen
  // already lets through.
  if (theCurrentType_ != AddType) return;
  if (tag == 3) {
    if (timeTableView_->isHidden()) {
      showTimeTableView();
    } else {
      timeTableView_->hide();
    }
    return;
  }
  auto device = theDeviceInfo_.lock();
  if (!device || tag < 0 || tag > 2) return;
  // Tags and states are numbered differently: tag 0 (open) sends 1, tag 1 (close) sends 0, tag 2
  // (stop) sends 2.
  const std::uint8_t state = tag == 0 ? 1 : tag == 1 ? 0 : 2;
  // The chosen state is written to the shared device object at once, without waiting for the
  // gateway. sceneDataToSave reads it from there, not from the marks.
  device->setDeviceState(state);
  resetDeviceStateBtnWithTag(tag);
  // The address, end point and state are copied here, so the queued command needs neither the
  // device nor this screen's widgets when it runs.
  const std::uint16_t shortAdr = device->shortAdr();
  const std::uint8_t endPoint = device->endPoint();
  JNI_iOS_SDK* link = &automationLink();
  previews_.async([link, shortAdr, endPoint, state] { link->setDeviceStateByShortAddr(shortAdr, endPoint, state); });
}

void AddDeviceToSceneViewController::levelSliderValueChanged() {
  auto device = theDeviceInfo_.lock();
  if (theCurrentType_ != AddType || !device || !levelSlider_) return;
  const std::uint32_t uid = device->uId();
  // The slider is read now and the byte is captured, so each queued preview keeps the level of its
  // own touch.
  const std::uint8_t level = lintel::device::levelByte(levelSlider_->value());
  JNI_iOS_SDK* link = &automationLink();
  previews_.async([link, uid, level] { link->setDeviceLevelByDeviceUID(uid, level); });
}

void AddDeviceToSceneViewController::temperaturePickerEndMove() {
  auto device = theDeviceInfo_.lock();
  if (theCurrentType_ != AddType || !device || !temperaturePicker_) return;
  // The slider takes the picked colour only if the picker has one; otherwise it keeps its previous
  // key colour.
  if (levelSlider_ && temperaturePicker_->selectedColor()) levelSlider_->setKeyColor(*temperaturePicker_->selectedColor());
  const std::uint32_t uid = device->uId();
  const std::uint16_t k = kelvin();
  JNI_iOS_SDK* link = &automationLink();
  previews_.async([link, uid, k] { link->setDeviceColorTemperatureByDeviceUID(uid, k); });
}

void AddDeviceToSceneViewController::colorPickerEndMove() {
  auto device = theDeviceInfo_.lock();
  if (theCurrentType_ != AddType || !device || !colorPicker_) return;
  const std::optional<QColor> picked = colorPicker_->selectedColor();
  if (levelSlider_ && picked) levelSlider_->setKeyColor(*picked);
  // sceneDataToSave uses the same conversion, so the hue and saturation saved are those previewed
  // here.
  const auto hs = lintel::device::hueSatBytes(RGBTransHSV::colorToHsv(colorComponents(picked)));
  const std::uint32_t uid = device->uId();
  JNI_iOS_SDK* link = &automationLink();
  previews_.async([link, uid, hs] { link->setDeviceHueSatByUid(uid, hs.hue, hs.saturation); });
}

// ---- save ----------------------------------------------------------------------------------------

SenceData AddDeviceToSceneViewController::sceneDataToSave() const {
  SenceData data;
  auto device = theDeviceInfo_.lock();
  if (!device) return data;
  const std::uint16_t id = device->deviceId();
  std::uint8_t level = 0, color = 0, huesat = 0;
  const Kind kind = theTypeWithDeviceID(id);
  if ((kind == Dimmable || kind == ColourTemperature || kind == Colour) && levelSlider_)
    level = lintel::device::levelByte(levelSlider_->value());
  if (kind == ColourTemperature) {
    const std::uint16_t k = kelvin();
    // A colour temperature needs 16 bits, so it is split over the two colour bytes, low byte in
    // color and high byte in huesat. For example 4000 is 0x0FA0: color becomes 0xA0 (160) and
    // huesat 0x0F (15).
    color = static_cast<std::uint8_t>(k & 0xFF);
    huesat = static_cast<std::uint8_t>(k >> 8);
  } else if (kind == Colour && colorPicker_) {
    const auto hs = lintel::device::hueSatBytes(RGBTransHSV::colorToHsv(colorComponents(colorPicker_->selectedColor())));
    color = hs.hue;
    huesat = hs.saturation;
  }
  // The titles come from the list, so the number is 0 to 55 and fits the byte it is cast to below.
  // A title that is not a number would give 0.
  const int delay = delaySecondsBtn_ ? delaySecondsBtn_->title().toInt() : 0;
  data.setSenceDataByUID(device->uId(), id, device->deviceState(), level, color, huesat, 0,
                         static_cast<std::uint8_t>(delay));
  return data;
}

// Sends the add from a worker and finishes on the main queue. It does nothing while an add is
// under way, on a view screen, or when the scene or the device has gone.
void AddDeviceToSceneViewController::saveBtnClick() {
  auto scene = theSceneInfo_.lock();
  if (saving_ || theCurrentType_ != AddType || !scene || theDeviceInfo_.expired()) return;
  saving_ = true;
  // Built before leaving this thread because it reads widgets. The same object is later put into
  // the scene's list, so the list holds exactly what was sent.
  auto record = std::make_shared<SenceData>(sceneDataToSave());
  const lintel::gateway::Text name = scene->senceName();
  std::weak_ptr<SenceInfo> weakScene = scene;
  QPointer<AddDeviceToSceneViewController> self(this);
  JNI_iOS_SDK* link = &automationLink();
  // The gateway call runs away from the main thread so that waiting for its result does not hold
  // up the screen. The worker only carries self and the scene along; both are looked at again on
  // the main queue.
  dispatchGlobal([link, name, record, weakScene, self] {
    const int result = link->addDeviceToSceneBySceneName(name, *record);
    mainQueue().post([result, record, weakScene, self] {
      // Any result below 1 counts as a failure: the scene's list is left as it was.
      if (result < 1) {
        if (self) self->saving_ = false;  // the screen stays: the user may try again
        Toast::alertWithDefaultColorMSG(text("addFailed"));
        return;
      }
      // If the scene object has gone meanwhile, only the local list update is dropped; the success
      // message still appears.
      if (auto s = weakScene.lock()) s->senceDatas().push_back(record);
      Toast::alertWithDefaultColorMSG(text("addSucces"));
      // saving_ is left true here, so a click while the screen is closing sends no second add.
      if (self && self->navigationController()) self->navigationController()->popViewControllerAnimated(true);
    });
  });
}

// ---- the delay list ------------------------------------------------------------------------------

int AddDeviceToSceneViewController::tableViewNumberOfRowsInSection(TableView*, int) { return kDelayRows; }

TableViewCell* AddDeviceToSceneViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  // A reused cell still has the text of its former row, so text and colours are set on every call
  // and not only for a new cell.
  TableViewCell* cell = tv->dequeueReusableCellWithIdentifier(kDelayCellIdentifier);
  if (!cell) cell = new TableViewCell(TableViewCell::StyleDefault, kDelayCellIdentifier);
  cell->textLabel()->setText(QString::number(ip.row * 5));
  // The number on the row's own white: the list lies over the colour picture, which must not
  // count as showing under it. A pick closes the list at once, so the row needs no press shade.
  cell->setBackgroundColor(Qt::white);
  cell->textLabel()->setBackgroundColor(Qt::white);
  cell->setSelectionStyle(TableViewCell::SelectionNone);
  return cell;
}

double AddDeviceToSceneViewController::tableViewHeightForRowAtIndexPath(TableView*, IndexPath) { return kDelayRowHeight; }

void AddDeviceToSceneViewController::tableViewDidSelectRowAtIndexPath(TableView* tv, IndexPath ip) {
  // The pick shows in the button's title; the list opens again with no row left marked.
  tv->deselectRowAtIndexPath(ip, false);
  // Row 3 puts "15" in the title and row 11 puts "55". This is the step that stores the delay,
  // which sceneDataToSave reads later; no preview is sent for it.
  if (delaySecondsBtn_) delaySecondsBtn_->setTitle(QString::number(ip.row * 5));
  if (timeTableView_) timeTableView_->hide();
}
