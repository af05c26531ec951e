/*
 * Shows the control panel for one device and keeps it in step with the device model in both
 * directions. The device's kind selects the sections, and the table callbacks build a header and a
 * row for each. A user action updates the screen, captures plain values and goes out through
 * sendOrUndo, whose undo acts only where nothing newer has replaced the change. Reports come back
 * through the device...Changed methods, which update the controls without sending commands. The
 * delay slider's time goes along with level and colour commands. Controls are made on first need,
 * so the methods test their pointers before use.
 */
#include "MainInterface/DetailViewControllers/Device/SingleDeviceColorPicker.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <algorithm>

#include "Common/ComeBackButton.h"
#include "Common/LYHudView.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Automation/SetDeviceTimerViewController.h"
#include "MainInterface/DetailViewControllers/Device/ControlPanel.h"
#include "app/ViewExtensions.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/qt/composed_text.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;
using lintel::device::placeIn;
using lintel::device::Section;

namespace {

// A device without a name gives an empty string, so the texts built from it still work.
QString deviceName(const DeviceInfo& d) { return QString::fromStdString(d.deviceName().value_or("")); }

// How far the rows' controls, the section headings and their buttons stand from the window's
// left and right edges: a heading starts where its row's control does.
constexpr int kInset = 10;

// The word serves twice: as the id under which the table's cell is asked for, and as the stem of
// the header's object name, such as "levelHeader". Changing one changes both.
const char* sectionId(Section s) {
  switch (s) {
    case Section::OnOff: return "onOff";
    case Section::Curtain: return "curtain";
    case Section::Level: return "level";
    case Section::ColourTemperature: return "temperature";
    case Section::Colour: return "color";
    case Section::Delay: return "delay";
  }
  return "";
}

// The button is made without a parent. A header takes it in later through placeIn, and the
// destructor deletes it if it has no parent at that time.
Button* titledButton(const QString& name) {
  auto* b = new Button;
  b->setObjectName(name);
  b->setBackgroundImage(imageNamed("bg_button_normal", QSize(100, 30)));
  // Dark titles: the shared button picture is light.
  b->setTitleColor(QColor(0x33, 0x33, 0x33));
  b->setFontSize(14);
  return b;
}

}  // namespace

SingleDeviceColorPicker::SingleDeviceColorPicker(QObject* parent) : ZqDefaultViewController(parent) {}

SingleDeviceColorPicker::~SingleDeviceColorPicker() {
  // The table keeps but does not delete the header and footer views it was given.
  lintel::device::deletePanelSectionViews(headers_);
  lintel::device::deletePanelSectionViews(footers_);
  // Controls not parented to a live view at the time go with the screen.
  for (QWidget* w : std::initializer_list<QWidget*>{onOffLabel_, stateLabel_, levelLabel_, temperatureLabel_, colorLabel_,
                                                    delayLabel_, onOffSwitch_, curtainSegment_, levelSlider_,
                                                    temperaturePicker_, colorPicker_, delaySlider_, addTimerBtn_,
                                                    changePhotoBtn_}) {
    if (w && !w->parent()) delete w;
  }
}

// A link set on this screen wins over the process's default one. Commands go through here so that
// both cases take the same path.
JNI_iOS_SDK& SingleDeviceColorPicker::link() const { return link_ ? *link_ : JNI_iOS_SDK::defaultJNI_iOS_SDK(); }

// True means that the action must stop. Callers ask before they touch the model or send, and those
// whose control has already moved under the finger put it back first.
bool SingleDeviceColorPicker::refuseWhileLinkLost() {
  return DetailTabBarViewController::defaultDetailTabBarViewController()->refuseWhileLinkLost();
}

void SingleDeviceColorPicker::sendOrUndo(std::function<int(JNI_iOS_SDK&)> command,
                                         std::function<void(SingleDeviceColorPicker&)> undo) {
  // The link is looked up now and captured by pointer, so the command itself needs nothing from
  // the screen. Commands passed in here must likewise capture values, not this.
  JNI_iOS_SDK* link = &this->link();
  QPointer<SingleDeviceColorPicker> self(this);
  commands_.sendOrUndo([link, command = std::move(command)] { return command(*link); },
                       [self, undo = std::move(undo)] {
                         // The undo needs a living screen and is skipped without one. The alert
                         // belongs to the hub and is shown either way, so the user still learns of
                         // the failure after leaving.
                         if (self) undo(*self);
                         DetailTabBarViewController::defaultDetailTabBarViewController()->alertCommandNotSent();
                       });
}

void SingleDeviceColorPicker::showOnOff(bool on) {
  if (onOffSwitch_) {
    // Blocked, the switch cannot reach onOffSwitchValueChanged through toggled; otherwise showing
    // a state could be taken for a tap and sent as a command.
    const QSignalBlocker quiet(onOffSwitch_);
    onOffSwitch_->setOn(on);
  }
  showState(on ? "deviceStateOn" : "deviceStateOff");
}

// The width follows the orientation being turned to, not the view's present size, so rows and
// headers built during a turn already have their final frames.
int SingleDeviceColorPicker::screenWidth() const {
  Application& app = Application::sharedApplication();
  return isGoingToPortrait_ ? app.mainScreenShorterSide() : app.mainScreenLongerSide();
}

void SingleDeviceColorPicker::setTheOperationType() {
  // Without a device the kind is 0. This has to run before the table reloads, because the number
  // of sections, their heights and their contents are all read from sections_.
  operationType_ = currentDeviceInfo_ ? lintel::device::controlKind(currentDeviceInfo_->deviceId()) : 0;
  sections_ = lintel::device::sectionsFor(static_cast<lintel::device::ControlKind>(operationType_));
}

void SingleDeviceColorPicker::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  tableView_ = lintel::device::makeControlPanelTable(view(), this, this);
  tableView_->setSeparatorColor(Qt::transparent);
  layoutTable();
}

void SingleDeviceColorPicker::layoutTable() {
  // The table exists only from viewDidLoad on; a layout call that comes earlier does nothing.
  if (tableView_) tableView_->setGeometry(view()->rect());
}

void SingleDeviceColorPicker::viewDidLayoutSubviews() { layoutTable(); }

void SingleDeviceColorPicker::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  // The order matters from here on. The orientation comes first since screenWidth depends on it,
  // then the sections, then the reload that builds the rows from both. An unknown orientation
  // counts as portrait.
  isGoingToPortrait_ = isPortrait(interfaceOrientation()) || interfaceOrientation() == OrientationUnknown;
  if (currentDeviceInfo_) setTitle(deviceName(*currentDeviceInfo_));
  setTheOperationType();
  layoutTable();
  tableView_->reloadData();
  // Covered, the screen heard no reports: the markers go to the colours the lamp has now (a
  // member's preview, a scene or a group may have changed them meanwhile).
  followReportedColour(currentDeviceInfo_);
  followReportedColourTemperature();
  DetailTabBarViewController::defaultDetailTabBarViewController()->setStateChangedDelegate(this);
  makeBackButton();
}

void SingleDeviceColorPicker::viewWillDisappear(bool animated) {
  ZqDefaultViewController::viewWillDisappear(animated);
  auto* hub = DetailTabBarViewController::defaultDetailTabBarViewController();
  hub->giveBackStateChangedDelegate(this);
}

void SingleDeviceColorPicker::makeBackButton() {
  // The screen's own back button takes the place of the bar's.
  installComeBackButton(this, [this] { comeBack(); }, true);
}

void SingleDeviceColorPicker::comeBack() {
  if (NavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void SingleDeviceColorPicker::resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o,
                                                                                     double duration) {
  ZqDefaultViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, duration);
  // Set before the reload below, which rebuilds the rows and headers with frames taken from
  // screenWidth.
  isGoingToPortrait_ = isPortrait(o);
  setCurrentOrientation(o);
  setDuration(duration);
  layoutTable();
  if (tableView_) tableView_->reloadData();
}

// --- table --------------------------------------------------------------------------------------

int SingleDeviceColorPicker::numberOfSectionsInTableView(TableView*) { return int(sections_.size()); }

// One row per section, so the section number alone says which control a row holds.
int SingleDeviceColorPicker::tableViewNumberOfRowsInSection(TableView*, int) { return 1; }

double SingleDeviceColorPicker::tableViewHeightForRowAtIndexPath(TableView*, IndexPath ip) {
  // The index is tested because sections_ can be empty or shorter than what is asked for; 50 is
  // the height then.
  return ip.section < int(sections_.size()) ? lintel::device::rowHeight(sections_[ip.section]) : 50;
}

// Matches the 34 that makeHeader gives its holder: controls 30 high placed at y 2 leave 2 below
// them. Change the two together.
double SingleDeviceColorPicker::tableViewHeightForHeaderInSection(TableView*, int) { return 34; }

double SingleDeviceColorPicker::tableViewHeightForFooterInSection(TableView*, int) { return 10; }

QWidget* SingleDeviceColorPicker::tableViewViewForFooterInSection(TableView*, int section) {
  return lintel::device::panelFooterView(footers_, section);
}

void SingleDeviceColorPicker::showState(const char* lineKey, const QString& stateWord) {
  // The key and the word are kept, not just the finished text, so that fitStateLabel can compose
  // the line anew when the label gets another frame.
  stateKind_ = lineKey;
  stateWord_ = stateWord;
  fitStateLabel();
}

// Fits in three steps: the whole line at ever smaller font sizes, then, if the label allows
// several lines, the split form at the same sizes, and at last a shortened name at the smallest
// size. The first form that fits wins, so a short name returns to the full font size.
void SingleDeviceColorPicker::fitStateLabel() {
  if (!stateLabel_) return;
  // Taken once, before any shrinking. Read again on later calls, it would give the last reduced
  // size, and the text could never grow back.
  if (stateFontSize_ == 0) stateFontSize_ = QFontInfo(stateLabel_->font()).pixelSize();
  // The line is a text of the tables with the device's name in it ("设备[客厅灯]:打开",
  // "Hall light is on", "Curtain [Balcony]: Open"): the text before the name, the name, and
  // the rest, which holds the state (a word of its own where the line has a second place).
  const QString format = text(stateKind_);
  const qsizetype at = format.indexOf(QLatin1String("%@"));
  const QString head = at < 0 ? format : format.left(at);
  QString rest = at < 0 ? QString() : format.mid(at + 2);
  // Done before the name is joined in, so a device name that itself contains the placeholder is
  // left as it is.
  rest.replace(QLatin1String("%@"), stateWord_);
  // Split, the rest goes on a line of its own: after the punctuation that closes the name,
  // without the spaces that follow it.
  qsizetype cut = 0;
  while (cut < rest.size() && !rest[cut].isLetterOrNumber() && !rest[cut].isSpace()) ++cut;
  // For "Curtain [Balcony]: Open" the rest is "]: Open". The cut stops at 2, so close is "]:" and
  // tailAlone is "Open", and the split form reads "Curtain [Balcony]:" above "Open". A rest that
  // starts with a space, such as " is on", gives an empty close.
  const QString close = rest.left(cut), tail = rest.mid(cut), tailAlone = tail.trimmed();
  const QString name = at < 0 || !currentDeviceInfo_ ? QString() : deviceName(*currentDeviceInfo_);
  const QRect box = stateLabel_->contentsRect();
  // Before the label is placed it has no room to fit: the whole line until then.
  if (box.width() <= 0) {
    stateLabel_->setText(head + name + rest);
    return;
  }
  // One line, the font a little smaller if need be; else, in a label of several lines, the
  // state on a line of its own (a long name wrapping above it); the name loses its middle only
  // when neither fits.
  const bool lines = stateLabel_->numberOfLines() != 1;
  const auto line = [&](const QString& n, bool split) {
    return split ? head + n + close + "\n" + tailAlone : head + n + rest;
  };
  // Split, the name may wrap above the state's line; whole, the text is one line.
  const auto fits = [&](const QFont& f, const QString& n, bool split) {
    const int flags = int(stateLabel_->alignment()) | (split ? int(Qt::TextWordWrap) : 0);
    const QFontMetrics fm(f);
    // The second test keeps the state on a single line. With word wrap on, a long state could
    // break in two and still lie inside the box.
    return box.contains(fm.boundingRect(box, flags, line(n, split))) && fm.horizontalAdvance(tailAlone) <= box.width();
  };
  QFont font = stateLabel_->font();
  QString shown;
  // The outer loop is the split: shrinking the font is tried to its end before the line is
  // divided. A label of one line never gets to the split form.
  for (int split = 0; split <= (lines ? 1 : 0) && shown.isEmpty(); ++split)
    for (int size = stateFontSize_; size >= kLeastStateFontSize && shown.isEmpty(); --size) {
      font.setPixelSize(size);
      if (fits(font, name, split)) shown = line(name, split);
    }
  if (shown.isEmpty()) {
    // The widest room in which the name, shortened by the kit's rule, still lets the line fit:
    // it keeps as many of its characters as that leaves room for.
    const QFontMetrics fm(font);
    // A binary search over the name's width in pixels, with -1 for nothing found yet. For a name
    // 100 wide it tries 50; if that fits it tries 75, and if 75 does not, 62. It relies on a
    // narrower room giving a text that fits no worse.
    int fitting = -1;
    for (int low = 0, high = fm.horizontalAdvance(name); low <= high;) {
      const int room = (low + high) / 2;
      const QString middle = nameInRoom(name, fm, room);
      if (!middle.isEmpty() && fits(font, middle, lines)) {
        fitting = room;
        low = room + 1;
      } else {
        high = room - 1;
      }
    }
    // When no room worked, the name is cut down for a room of 0 and shown even if the line still
    // does not fit.
    shown = line(fitting < 0 ? shortenedInRoom(name, fm, 0, Qt::ElideMiddle) : nameInRoom(name, fm, fitting), lines);
  }
  stateLabel_->setFont(font);
  stateLabel_->setText(shown);
}

void SingleDeviceColorPicker::addTimerButtonTo(QWidget* header, int w) {
  if (!addTimerBtn_) {
    addTimerBtn_ = titledButton("addTimerBtn");
    connect(addTimerBtn_, &Button::touchUpInside, this, [this] { addTimerBtnClick(); });
  }
  const qint64 mode = DetailTabBarViewController::defaultDetailTabBarViewController()->theCurrentLoginMode();
  // The title is set on each call, since the login mode can differ from when the button was made.
  // Modes other than 0 and 1 leave it blank.
  addTimerBtn_->setTitle(mode == 0 ? text("checkTime") : mode == 1 ? text("setTime") : QString());
  // Right-aligned with the row below: at a width of 375 the button spans 265 to 365, leaving
  // kInset free.
  placeIn(header, addTimerBtn_, QRect(w - kInset - 100, 2, 100, 30));
}

QWidget* SingleDeviceColorPicker::tableViewViewForHeaderInSection(TableView*, int section) {
  if (section >= int(sections_.size())) return nullptr;
  return makeHeader(sections_[section]);
}

// Labels and buttons are made once and kept in members, while texts and frames are set on each
// call. That is how a header follows a turn of the screen without its buttons being connected
// twice.
QWidget* SingleDeviceColorPicker::makeHeader(Section section) {
  View* holder = lintel::device::panelHeaderView(headers_, int(section), QString(sectionId(section)) + "Header");
  const int w = screenWidth();
  holder->resize(w, 34);
  auto place = [holder](QWidget* widget, const QRect& frame) { placeIn(holder, widget, frame); };
  switch (section) {
    case Section::OnOff:
    case Section::Curtain:
      if (!onOffLabel_) onOffLabel_ = lintel::device::panelTitleLabel("onOffLabel");
      onOffLabel_->setText(text(section == Section::OnOff ? "switchs" : "curtain"));
      place(onOffLabel_, section == Section::OnOff ? QRect(kInset, 2, w / 2, 30) : QRect(kInset, 2, w - 2 * kInset, 30));
      addTimerButtonTo(holder, w);
      break;
    case Section::Level:
      if (!levelLabel_) levelLabel_ = lintel::device::panelTitleLabel("levelLabel");
      levelLabel_->setText(text("brightness"));
      place(levelLabel_, QRect(kInset, 2, w - 2 * kInset, 30));
      break;
    case Section::ColourTemperature:
      if (!temperatureLabel_) temperatureLabel_ = lintel::device::panelTitleLabel("temperatureLabel");
      temperatureLabel_->setText(text("colortemp"));
      place(temperatureLabel_, QRect(kInset, 2, w - 2 * kInset, 30));
      break;
    case Section::Colour:
      if (!colorLabel_) colorLabel_ = lintel::device::panelTitleLabel("colorLabel");
      colorLabel_->setText(text("color"));
      place(colorLabel_, QRect(kInset, 2, w / 2, 30));
      if (!changePhotoBtn_) {
        changePhotoBtn_ = titledButton("changePhotoBtn");
        connect(changePhotoBtn_, &Button::touchUpInside, this, [this] { changePhotoBtnClick(); });
      }
      changePhotoBtn_->setTitle(text("resetPic"));
      place(changePhotoBtn_, QRect(w - kInset - 100, 2, 100, 30));
      break;
    case Section::Delay:
      if (!delayLabel_) delayLabel_ = lintel::device::panelTitleLabel("delayLabel");
      delayLabel_->setText(composedText("delay", QString::number(delayTime_, 'f', 2) + "s"));
      place(delayLabel_, QRect(kInset, 2, w - 2 * kInset, 30));
      break;
  }
  return holder;
}

// Each control is made and connected on first use, then moved into whichever cell the table
// supplies. Its value therefore survives a reload; only the on/off row reads its state from the
// model each time.
TableViewCell* SingleDeviceColorPicker::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  const Section section = sections_.at(ip.section);
  const QString id = sectionId(section);
  TableViewCell* cell = lintel::device::panelCell(tv, id);
  // The cell's earlier views go (our controls are taken back first, below).
  const int w = screenWidth();
  auto place = [cell](QWidget* widget, const QRect& frame) { placeIn(cell->contentView(), widget, frame); };
  std::shared_ptr<DeviceInfo> d = currentDeviceInfo_;
  switch (section) {
    case Section::OnOff: {
      if (!stateLabel_) stateLabel_ = lintel::device::panelTitleLabel("stateLabel");
      if (!onOffSwitch_) {
        onOffSwitch_ = new Switch;
        onOffSwitch_->setObjectName("onOffSwitch");
        connect(onOffSwitch_, &Switch::toggled, this, [this] { onOffSwitchValueChanged(); });
      }
      const bool on = d && d->deviceState() != 0;
      {
        const QSignalBlocker quiet(onOffSwitch_);
        onOffSwitch_->setOn(on);
      }
      // The line reaches to the switch; a long name gives way to the on/off word at its end.
      place(stateLabel_, QRect(kInset, 10, w - 2 * kInset - 65, 35));
      // After place, because fitStateLabel measures the label's frame and without a width would
      // show the line unfitted.
      showState(on ? "deviceStateOn" : "deviceStateOff");
      place(onOffSwitch_, QRect(w - kInset - 55, 10, 55, 34));
      break;
    }
    case Section::Curtain: {
      if (!stateLabel_) stateLabel_ = lintel::device::panelTitleLabel("stateLabel");
      // Two lines allow the split form in fitStateLabel, which puts the state under a long name.
      stateLabel_->setNumberOfLines(2);
      if (!curtainSegment_) {
        curtainSegment_ = new SegmentedControl("curtainSegment", {text("open"), text("close"), text("stop")});
        curtainSegment_->setBackgroundImages("bg_button_normal", "bg_button_unpressed");
        // A new control starts on "stop". The segment, curtainSegmentShown_ and the state word are
        // set together, so that a refused first tap has a consistent state to return to. Nothing
        // is sent, as this call emits no valueChanged.
        curtainSegment_->setSelectedSegmentIndex(2);
        curtainSegmentShown_ = 2;
        stateKind_ = "curtainState";
        stateWord_ = text("stop");
        connect(curtainSegment_, &SegmentedControl::valueChanged, this, [this](int i) { curtainSegmentValueChanged(i); });
      }
      // At a width of 375 the control takes 210 and the label 140. Below 330 the control shrinks
      // instead, to w - 120, and the label stays 95 wide.
      const int g = std::min(w - 120, 210);
      // The label reaches to the control and is high enough for the state on a line of its
      // own, so that the curtain's state reads whole after its name.
      place(stateLabel_, QRect(kInset, 5, w - g - 2 * kInset - 5, 45));
      place(curtainSegment_, QRect(w - g - kInset, 10, g, 40));
      fitStateLabel();
      break;
    }
    case Section::Level:
      if (!levelSlider_) {
        levelSlider_ = new LYUnitSlider(QRect(kInset, 10, w - 2 * kInset, 40));
        levelSlider_->setObjectName("levelSlider");
        levelSlider_->setKeyColor(Qt::magenta);
        connect(levelSlider_, &LYUnitSlider::touchDown, this, [this] { levelSliderTouchDown(); });
        connect(levelSlider_, &LYUnitSlider::touchUpInside, this, [this] { levelSliderValueChanged(); });
        // Only at creation; afterwards the bar is moved by the user, by reports and by undo, and a
        // reload leaves its value alone.
        showModelLevel();
      }
      place(levelSlider_, levelSlider_->geometry());
      levelSlider_->resetSelfFrame(QRect(kInset, 10, w - 2 * kInset, 40));
      break;
    case Section::ColourTemperature:
      if (!temperaturePicker_) {
        temperaturePicker_ = new LYImageColorPicker(QRect(kInset, 10, w - 2 * kInset, 80), 1);
        temperaturePicker_->setObjectName("temperaturePicker");
        // Press and lift share one handler, which tells them apart by isMoving().
        connect(temperaturePicker_, &LYImageColorPicker::touchDown, this, [this] { temperaturePickerEndMove(); });
        connect(temperaturePicker_, &LYImageColorPicker::touchUpInside, this, [this] { temperaturePickerEndMove(); });
        temperaturePicker_->resetSelfFrame(QRect(kInset, 10, w - 2 * kInset, 80));
        showModelColourTemperature();
      }
      place(temperaturePicker_, temperaturePicker_->geometry());
      // True after the width has changed, as on a turn. The marker is placed in pixels computed
      // from the picker's width, so a new frame needs it placed again.
      if (temperaturePicker_->geometry() != QRect(kInset, 10, w - 2 * kInset, 80)) {
        temperaturePicker_->resetSelfFrame(QRect(kInset, 10, w - 2 * kInset, 80));
        showModelColourTemperature();
      }
      break;
    case Section::Colour:
      if (!colorPicker_) {
        colorPicker_ = new LYImageColorPicker(QRect(kInset, 10, w - 2 * kInset, 300), 0);
        colorPicker_->setObjectName("colorPicker");
        connect(colorPicker_, &LYImageColorPicker::touchDown, this, [this] { colorPickerEndMove(); });
        connect(colorPicker_, &LYImageColorPicker::touchUpInside, this, [this] { colorPickerEndMove(); });
        colorPicker_->resetSelfFrame(QRect(kInset, 10, w - 2 * kInset, 300));
        showModelColour();
      }
      place(colorPicker_, colorPicker_->geometry());
      // As for the temperature chart: a new frame calls for the marker to be placed anew from the
      // model.
      if (colorPicker_->geometry() != QRect(kInset, 10, w - 2 * kInset, 300)) {
        colorPicker_->resetSelfFrame(QRect(kInset, 10, w - 2 * kInset, 300));
        showModelColour();
      }
      break;
    case Section::Delay:
      if (!delaySlider_) {
        delaySlider_ = new QSlider(Qt::Horizontal);
        delaySlider_->setObjectName("delaySlider");
        delaySlider_->setRange(0, 6000);  // hundredths of a second: 0 to 60 s
        lintel::device::setTrackPressMovesThumb(delaySlider_);
        connect(delaySlider_, &QSlider::valueChanged, this, [this](int v) { delaySliderValueChanged(v); });
        connect(delaySlider_, &QSlider::sliderReleased, this, [this] { delaySliderEnded(); });
      }
      place(delaySlider_, QRect(kInset, 10, w - 2 * kInset, 40));
      break;
  }
  return cell;
}

// --- actions --------------------------------------------------------------------------------

void SingleDeviceColorPicker::onOffSwitchValueChanged() {
  if (!currentDeviceInfo_ || !onOffSwitch_) return;
  // Read before the model changes, since both the refusal and the undo go back to it.
  const std::uint8_t before = currentDeviceInfo_->deviceState();
  if (refuseWhileLinkLost()) {
    // The switch has already flipped under the finger, so a refusal has to turn it back visibly.
    showOnOff(before != 0);
    return;
  }
  const std::uint8_t state = onOffSwitch_->isOn() ? 1 : 0;
  // The model changes ahead of the sending, so the screen answers at once. If the command fails,
  // the undo compares against this value to see whether it is still the one in force.
  currentDeviceInfo_->setDeviceState(state);
  showState(state ? "deviceStateOn" : "deviceStateOff");
  const std::uint16_t shortAdr = currentDeviceInfo_->shortAdr();
  const std::uint8_t endPoint = currentDeviceInfo_->endPoint();
  // Held weakly: a waiting command must not keep a device alive that has been dropped elsewhere.
  std::weak_ptr<DeviceInfo> weakDevice = currentDeviceInfo_;
  sendOrUndo([shortAdr, endPoint, state](JNI_iOS_SDK& link) { return link.setDeviceStateByShortAddr(shortAdr, endPoint, state); },
             [weakDevice, state, before](SingleDeviceColorPicker& screen) {
               auto device = weakDevice.lock();
               // Unless a report or a later change has set the state meanwhile.
               if (!device || device->deviceState() != state) return;
               device->setDeviceState(before);
               // The model is put right in any case, but the switch only if the screen still shows
               // that device.
               if (screen.currentDeviceInfo_ == device) screen.showOnOff(before != 0);
             });
}

void SingleDeviceColorPicker::curtainSegmentValueChanged(int index) {
  if (!currentDeviceInfo_) return;
  // The control has already moved to the tapped segment, so the earlier one can come only from
  // curtainSegmentShown_.
  const int segmentBefore = curtainSegmentShown_;
  const QString wordBefore = stateWord_;
  // Serves both the immediate refusal and the later undo. It takes the screen as an argument and
  // captures only values, so it can outlive this call.
  auto putBack = [segmentBefore, wordBefore](SingleDeviceColorPicker& screen) {
    if (screen.curtainSegment_) {
      const QSignalBlocker quiet(screen.curtainSegment_);
      screen.curtainSegment_->setSelectedSegmentIndex(segmentBefore);
    }
    screen.curtainSegmentShown_ = segmentBefore;
    screen.showState("curtainState", wordBefore);
  };
  if (refuseWhileLinkLost()) {
    putBack(*this);
    return;
  }
  curtainSegmentShown_ = index;
  // The model holds 2 whichever way the curtain was sent; the gateway reports where it is.
  const std::uint8_t stateBefore = currentDeviceInfo_->deviceState();
  currentDeviceInfo_->setDeviceState(2);
  const char* words[] = {"open", "close", "stop"};
  // An index outside the three words gives an empty state instead of reading past the array.
  const QString word = index >= 0 && index <= 2 ? text(words[index]) : QString();
  showState("curtainState", word);
  const std::uint8_t value = lintel::device::curtainCommand(index);
  const std::uint16_t shortAdr = currentDeviceInfo_->shortAdr();
  const std::uint8_t endPoint = currentDeviceInfo_->endPoint();
  std::weak_ptr<DeviceInfo> weakDevice = currentDeviceInfo_;
  sendOrUndo([shortAdr, endPoint, value](JNI_iOS_SDK& link) { return link.setDeviceStateByShortAddr(shortAdr, endPoint, value); },
             [weakDevice, stateBefore, putBack, index](SingleDeviceColorPicker& screen) {
               auto device = weakDevice.lock();
               // Skipped when a report has replaced the 2 meanwhile, so that a reported position
               // is not overwritten.
               if (device && device->deviceState() == 2) device->setDeviceState(stateBefore);
               // Skipped when another segment has been shown since. After "open" and then "close",
               // a failure of "open" finds index 1 in place of 0 and leaves the newer choice
               // standing.
               if (screen.curtainSegmentShown_ == index) putBack(screen);
             });
}

void SingleDeviceColorPicker::levelSliderTouchDown() {
  // By the time the finger lifts, the bar already has its new value; the one to go back to must be
  // noted at the press.
  if (levelSlider_) levelBeforeTouch_ = levelSlider_->value();
}

void SingleDeviceColorPicker::levelSliderValueChanged() {
  if (!currentDeviceInfo_ || !levelSlider_) return;
  const double before = levelBeforeTouch_;
  const double shown = levelSlider_->value();
  // Only the two values are captured, so the same function works for a refusal now and a failed
  // command later.
  auto putBack = [before, shown](SingleDeviceColorPicker& screen) {
    // Unless the user or a report has moved the bar meanwhile.
    if (screen.levelSlider_ && screen.levelSlider_->value() == shown) screen.levelSlider_->setValue(before);
    screen.levelBeforeTouch_ = before;
  };
  if (refuseWhileLinkLost()) {
    putBack(*this);
    return;
  }
  // The value sent becomes the base for the next undo, until a press or a report sets another.
  levelBeforeTouch_ = shown;
  const std::uint32_t uid = currentDeviceInfo_->uId();
  const std::uint8_t level = lintel::device::levelByte(shown);
  const std::uint16_t transition = lintel::device::transitionTenths(delayTime_);
  sendOrUndo([uid, level, transition](JNI_iOS_SDK& link) { return link.setDeviceLevelByDeviceUID(uid, level, transition); },
             putBack);
}

// The colour pickers tint the level bar with the colour picked; a colour that was not sent
// gives the bar its tint back.
std::function<void(SingleDeviceColorPicker&)> SingleDeviceColorPicker::keyColourUndo(const QColor& before,
                                                                                     const QColor& shown) {
  // The tint goes back only if it is still the one this pick gave; a later pick or report keeps
  // its own. Without a level bar at pick time both colours are invalid.
  return [before, shown](SingleDeviceColorPicker& screen) {
    if (screen.levelSlider_ && screen.levelSlider_->keyColor() == shown) screen.levelSlider_->setKeyColor(before);
  };
}

void SingleDeviceColorPicker::temperaturePickerEndMove() {
  if (!currentDeviceInfo_ || !temperaturePicker_) return;
  if (refuseWhileLinkLost()) return;
  const QColor before = levelSlider_ ? levelSlider_->keyColor() : QColor();
  if (levelSlider_ && temperaturePicker_->selectedColor()) levelSlider_->setKeyColor(*temperaturePicker_->selectedColor());
  const QColor shown = levelSlider_ ? levelSlider_->keyColor() : QColor();
  const std::uint16_t kelvin = lintel::device::colourTemperatureForFraction(temperaturePicker_->persentOfTouchPointInView());
  // Notes what the marker now stands for. When the gateway reports this same value,
  // followReportedColourTemperature sees nothing new and leaves the marker where the finger put
  // it.
  markerKelvin_ = kelvin;
  // Touch-down sends the point touched; the lift sends again only where the finger moved on.
  const bool down = temperaturePicker_->isMoving();
  const bool same = !down && kelvinSentAtDown_ == kelvin;
  // Example: a press at 4000 sends it and stores it. A lift at 4000 is the same and sends nothing,
  // while a lift at 4500 sends 4500. The lift clears the store, and does so before the return
  // below, so the next touch starts fresh.
  kelvinSentAtDown_ = down ? std::optional<std::uint16_t>(kelvin) : std::nullopt;
  if (same) return;
  const std::uint32_t uid = currentDeviceInfo_->uId();
  const std::uint16_t transition = lintel::device::transitionTenths(delayTime_);
  sendOrUndo([uid, kelvin, transition](JNI_iOS_SDK& link) {
    return link.setDeviceColorTemperatureByDeviceUID(uid, kelvin, transition);
  }, keyColourUndo(before, shown));
}

void SingleDeviceColorPicker::colorPickerEndMove() {
  if (!currentDeviceInfo_ || !colorPicker_) return;
  if (refuseWhileLinkLost()) return;
  const QColor before = levelSlider_ ? levelSlider_->keyColor() : QColor();
  const std::optional<QColor> picked = colorPicker_->selectedColor();
  if (levelSlider_ && picked) levelSlider_->setKeyColor(*picked);
  const QColor shown = levelSlider_ ? levelSlider_->keyColor() : QColor();
  const lintel::device::HueSatBytes hs =
      lintel::device::hueSatBytes(RGBTransHSV::colorToHsv(colorComponents(picked)));
  // Packed as the model's huesat is, hue in the high byte: hue 170 and saturation 128 give 0xAA80.
  // followReportedColour compares the two numbers directly, so the layouts must agree.
  markerHueSat_ = std::uint16_t(hs.hue << 8 | hs.saturation);
  const bool down = colorPicker_->isMoving();
  // Both bytes must equal those sent at the press for the lift to be dropped; a change in
  // saturation alone is sent.
  const bool same = !down && hueSatSentAtDown_ == hs;
  hueSatSentAtDown_ = down ? std::optional<lintel::device::HueSatBytes>(hs) : std::nullopt;
  if (same) return;
  const std::uint32_t uid = currentDeviceInfo_->uId();
  const std::uint16_t transition = lintel::device::transitionTenths(delayTime_);
  sendOrUndo([uid, hs, transition](JNI_iOS_SDK& link) { return link.setDeviceHueSatByUid(uid, hs.hue, hs.saturation, transition); },
             keyColourUndo(before, shown));
}

void SingleDeviceColorPicker::showModelLevel() {
  // A level of 128 puts the bar at 0.5. deviceLevelChanged uses the same divisor, so a report of
  // the same level does not shift the bar.
  if (currentDeviceInfo_ && levelSlider_) levelSlider_->setValue(currentDeviceInfo_->deviceLevel() / 256.0);
}

void SingleDeviceColorPicker::showModelColourTemperature() {
  if (!currentDeviceInfo_ || !temperaturePicker_) return;
  const std::uint16_t kelvin = currentDeviceInfo_->colorTemprtature();
  if (kelvin == 0) return;  // never reported
  markerKelvin_ = kelvin;
  const double p = lintel::device::fractionForColourTemperature(kelvin);
  // The fraction runs along the width, at mid-height: 0.25 on a picker 355 wide lands at x 88.75.
  // That is why a new frame needs this call again.
  temperaturePicker_->showSelectedPoint(QPointF(p * temperaturePicker_->width(), temperaturePicker_->height() / 2.0));
}

void SingleDeviceColorPicker::showModelColour() {
  if (!currentDeviceInfo_ || !colorPicker_) return;
  // The bytes the commands send are fractions x 255: the mark lies where a pick sends them again.
  const std::uint16_t huesat = currentDeviceInfo_->huesat();
  markerHueSat_ = huesat;
  // 0xAA80 splits into 170 and 128, shown at about 0.667 and 0.502.
  colorPicker_->showHueSat((huesat >> 8) / 255.0, (huesat & 0xFF) / 255.0);
}

void SingleDeviceColorPicker::followReportedColourTemperature() {
  // While a finger is on the strip the marker is the user's, and a report must not pull it away.
  if (!currentDeviceInfo_ || !temperaturePicker_ || temperaturePicker_->isMoving()) return;
  const std::uint16_t kelvin = currentDeviceInfo_->colorTemprtature();
  if (kelvin == 0 || markerKelvin_ == kelvin) return;  // never reported, or shown already
  showModelColourTemperature();
  // After the marker has moved, so that the tint is read at the new point.
  if (levelSlider_ && temperaturePicker_->selectedColor()) levelSlider_->setKeyColor(*temperaturePicker_->selectedColor());
}

void SingleDeviceColorPicker::delaySliderValueChanged(int hundredths) {
  // The slider counts hundredths: 1250 becomes 12.5 seconds and reads "12.50s". Nothing is sent
  // here; the next level or colour command takes the value along.
  delayTime_ = hundredths / 100.0;
  if (delayLabel_) {
    delayLabel_->setText(composedText("delay", QString::number(delayTime_, 'f', 2) + "s"));
    delayLabel_->setTextColor(Qt::red);
  }
  // A change without a hand on the slider (the keyboard) ends at once.
  if (delaySlider_ && !delaySlider_->isSliderDown()) delaySliderEnded();
}

void SingleDeviceColorPicker::delaySliderEnded() {
  // The label may be gone when the 200 ms are over, so the delayed task holds a pointer that
  // clears itself.
  QPointer<Label> label = delayLabel_;
  mainQueue().postAfter(Millis(200), [label] {
    if (label) label->setTextColor(lintel::device::kPanelTitleBlue);
  });
}

void SingleDeviceColorPicker::addTimerBtnClick() {
  if (!currentDeviceInfo_) return;
  // Emptied before asking, so that entries from an earlier request do not mix with those that
  // arrive now.
  currentDeviceInfo_->timerArray().clear();
  LYHudView::defaultHudView()->showHUDWithText(text("pleWait"), LYHudView::Loading, true, Qt::black);
  JNI_iOS_SDK* link = &this->link();
  QPointer<SingleDeviceColorPicker> self(this);
  std::weak_ptr<DeviceInfo> device = currentDeviceInfo_;
  // The gateway's timers arrive through the hub, which files them under their devices; the
  // list opens after a fixed wait whatever came.
  dispatchGlobalAfter(Millis(1500), QueuePriority::Default, [link, self, device] {
    // Runs 1.5 s after the tap on a background queue, and therefore touches only the link. Work on
    // the screen goes back to the main queue, another 2.5 s later, so the list opens about 4 s
    // after the tap.
    link->getTimers();
    mainQueue().postAfter(Millis(2500), [self, device] {
      // Dismissed before the screen is tested; otherwise the waiting notice would stay up when the
      // user has left meanwhile.
      LYHudView::defaultHudView()->showHUDWithText(QString(), LYHudView::Dismiss, true, Qt::transparent);
      if (!self || !self->navigationController()) return;
      self->navigationController()->pushViewController(new SetDeviceTimerViewController(0, device, {}), true);
    });
  });
}

void SingleDeviceColorPicker::changePhotoBtnClick() {
  auto* palette = new ImagePickerView(this);
  palette->setSelectPhotoDelegate(this);
}

void SingleDeviceColorPicker::selectedPhoto(const QString& imageName) {
  // Swaps only the picture of the chart. No command is sent, and neither the model nor the level
  // bar's tint is touched here.
  if (colorPicker_) colorPicker_->resetBackImageWithImage(imageName);
}

// --- reports --------------------------------------------------------------------------------

void SingleDeviceColorPicker::deviceOnOffStateChanged(const std::shared_ptr<DeviceInfo>& device) {
  // Reports for other devices are dropped. The comparison is by uId, so a different object for the
  // same device still counts.
  if (!device || !currentDeviceInfo_ || device->uId() != currentDeviceInfo_->uId()) return;
  const std::uint8_t state = device->deviceState();
  if (device->deviceId() == 0x0202) {
    const int segment = lintel::device::curtainSegmentForReport(state);
    const char* words[] = {"open", "close", "stop"};
    // A report that maps to no segment leaves the selection and its remembered index as they are
    // and only blanks the state word. Moving the segment from here emits nothing, so no command
    // goes back out.
    if (segment >= 0 && curtainSegment_) curtainSegment_->setSelectedSegmentIndex(segment);
    if (segment >= 0) curtainSegmentShown_ = segment;
    showState("curtainState", segment >= 0 ? text(words[segment]) : QString());
    return;
  }
  showState(state == 1 ? "deviceStateOn" : "deviceStateOff");
  if (onOffSwitch_) {
    const QSignalBlocker quiet(onOffSwitch_);
    onOffSwitch_->setOn(state == 1, true);
  }
}

void SingleDeviceColorPicker::deviceLevelChanged(const std::shared_ptr<DeviceInfo>& device) {
  if (!device || !currentDeviceInfo_ || device->uId() != currentDeviceInfo_->uId()) return;
  if (levelSlider_) {
    levelSlider_->setValue(device->deviceLevel() / 256.0);
    // Outside a drag the reported level becomes the value a failed command returns to. During a
    // drag the value noted at the press is kept.
    if (!levelSlider_->isDragging()) levelBeforeTouch_ = levelSlider_->value();
  }
  // The tint is worked out from hue, saturation and level together, so a new level alone can
  // change it.
  deviceColorChanged(device);
}

void SingleDeviceColorPicker::deviceHueChanged(const std::shared_ptr<DeviceInfo>& device) {
  deviceColorChanged(device);
  // The tint was updated just above even if the marker stays put, as it does under a finger or
  // when it already shows this colour.
  followReportedColour(device);
}

void SingleDeviceColorPicker::deviceSatChanged(const std::shared_ptr<DeviceInfo>& device) {
  deviceColorChanged(device);
  followReportedColour(device);
}

void SingleDeviceColorPicker::followReportedColour(const std::shared_ptr<DeviceInfo>& device) {
  if (!device || !currentDeviceInfo_ || device->uId() != currentDeviceInfo_->uId() || !colorPicker_) return;
  // A finger on the chart has the marker; the report of this screen's own pick finds the
  // marker on its colour already. Any other change of the lamp's colour (another screen's
  // pick, a scene, a group) moves the marker, and tints the slider, with the lamp's colour.
  if (colorPicker_->isMoving() || markerHueSat_ == currentDeviceInfo_->huesat()) return;
  // Marker first, then the tint. showModelColour also stores the value in markerHueSat_, so a
  // repeat of the same report stops at the test above.
  showModelColour();
  deviceColorChanged(currentDeviceInfo_);
}

void SingleDeviceColorPicker::deviceColorChanged(const std::shared_ptr<DeviceInfo>& device) {
  if (!device || !currentDeviceInfo_ || device->uId() != currentDeviceInfo_->uId() || !levelSlider_) return;
  const lintel::device::ReportedColour c = lintel::device::reportedColour(device->huesat(), device->deviceLevel());
  // fromHsvF takes fractions from 0 to 1, with hue as a fraction of the circle and not in degrees.
  levelSlider_->setKeyColor(QColor::fromHsvF(float(c.hue), float(c.saturation), float(c.brightness), 1.0f));
}
