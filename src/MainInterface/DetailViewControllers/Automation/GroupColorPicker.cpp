/*
 * Fills a five-section table with the controls of one group and turns each finished gesture into a
 * group command. The controls are made the first time the table asks for their header or row, kept
 * in guarded pointers and placed again on later requests, so their values outlast a reload. A
 * handler reads its control and the delay slider on the spot, copies the results into a job and
 * puts it on the shared command queue. The group must be set beforehand: without one the handlers
 * send nothing. Widths follow the orientation flag, so that flag has to change before the table is
 * reloaded.
 */
#include "MainInterface/DetailViewControllers/Automation/GroupColorPicker.h"

#include <QRegularExpression>

#include "Common/ComeBackButton.h"
#include "Common/Helpers/DeviceControlRules.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Automation/AutomationLink.h"
#include "MainInterface/DetailViewControllers/Automation/AutomationLook.h"
#include "MainInterface/DetailViewControllers/Device/ControlPanel.h"
#include "app/ViewExtensions.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;
using lintel::device::placeIn;

namespace {

// The values are the table's section numbers from top to bottom. The count has to stay one above
// the last section, because the table is told to ask for that many.
enum Sections { kTemperature = 0, kColour = 1, kLevel = 2, kDelay = 3, kSwitch = 4, kSectionCount = 5 };
constexpr int kDelayHundredths = 6000;  // the delay slider runs 0 to 60 s in hundredths

// The text of a key whose text carries one floating-point conversion ("%.1f", "%f"), filled.
QString withNumber(const QString& format, double value) {
  // Group 2 holds the digits after the point. "%.1f" with 2.5 captures "1" and gives "2.5"; "%f"
  // captures nothing and gets six decimals, as in printf, so "2.500000". Only the first conversion
  // is replaced, and a text without one comes back unchanged.
  static const QRegularExpression conversion("%(\\.(\\d+))?f");
  QRegularExpressionMatch m = conversion.match(format);
  if (!m.hasMatch()) return format;
  const int precision = m.captured(2).isEmpty() ? 6 : m.captured(2).toInt();
  QString out = format;
  return out.replace(m.capturedStart(), m.capturedLength(), QString::number(value, 'f', precision));
}

}  // namespace

GroupColorPicker::GroupColorPicker(QObject* parent) : ZqDefaultViewController(parent) {}

// Controls are created without a parent and get one when they are placed. Those that have a parent
// are left to it, since Qt deletes children with their parent; only controls still on their own
// are deleted here.
GroupColorPicker::~GroupColorPicker() {
  // The section views go before the list below is built, so a control destroyed along with them
  // has already cleared its guarded pointer and is not deleted twice.
  lintel::device::deletePanelSectionViews(headers_);
  lintel::device::deletePanelSectionViews(footers_);
  for (QWidget* w : std::initializer_list<QWidget*>{temperaturePicker_, colorPicker_, levelSlider_, delaySlider_,
                                                    onOffBtn_, photoBtn_, temperatureLabel_, colorLabel_, levelLabel_,
                                                    delayLabel_, onOffLabel_})
    if (w && !w->parent()) delete w;
}

JNI_iOS_SDK& GroupColorPicker::link() const {
  return automationLink();
}

// The width comes from the orientation being turned to, not from the view, whose size may still be
// the old one during a rotation.
int GroupColorPicker::screenWidth() const {
  Application& app = Application::sharedApplication();
  return isGoingToPortrait_ ? app.mainScreenShorterSide() : app.mainScreenLongerSide();
}

// The slider counts hundredths, so 250 means 2.5 s. Until the table has asked for the delay row
// there is no slider, and commands go out with a transition of 0.
double GroupColorPicker::delaySeconds() const {
  return delaySlider_ ? static_cast<float>(delaySlider_->value() / 100.0f) : 0.0;
}

QString GroupColorPicker::delayText() const { return withNumber(text("groupDelaySeconds"), delaySeconds()); }

void GroupColorPicker::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  tableView_ = lintel::device::makeControlPanelTable(view(), this, this);
  layoutTable();
}

void GroupColorPicker::layoutTable() {
  if (tableView_) tableView_->setGeometry(view()->rect());
}

void GroupColorPicker::viewDidLayoutSubviews() { layoutTable(); }

// An unknown orientation is treated as portrait. The flag is settled before the reload because
// headers and rows take their width from it.
void GroupColorPicker::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  isGoingToPortrait_ = isPortrait(interfaceOrientation()) || interfaceOrientation() == OrientationUnknown;
  makeBackButton();
  layoutTable();
  tableView_->reloadData();
}

void GroupColorPicker::resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o,
                                                                            double duration) {
  ZqDefaultViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, duration);
  // Must precede the reload below, or the rows would be laid out for the orientation being left.
  isGoingToPortrait_ = isPortrait(o);
  setDuration(duration);
  setCurrentOrientation(o);
  layoutTable();
  if (tableView_) tableView_->reloadData();
}

void GroupColorPicker::makeBackButton() {
  installComeBackButton(this, [this] { comeBack(); }, false);
}

void GroupColorPicker::comeBack() {
  if (NavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
}

// ---- table ---------------------------------------------------------------------------------------

int GroupColorPicker::numberOfSectionsInTableView(TableView*) { return kSectionCount; }
// The switch section has no row: its label and button sit in its header, which is therefore 54
// high instead of 34.
int GroupColorPicker::tableViewNumberOfRowsInSection(TableView*, int section) { return section == kSwitch ? 0 : 1; }

// Each height is the control's plus 5 above and below: 80 gives 90 for the temperature picker, 300
// gives 310 for the colour picker and 40 gives 50 for a slider.
double GroupColorPicker::tableViewHeightForRowAtIndexPath(TableView*, IndexPath ip) {
  switch (ip.section) {
    case kTemperature: return 90;
    case kColour: return 310;
    default: return 50;
  }
}
double GroupColorPicker::tableViewHeightForHeaderInSection(TableView*, int section) {
  return section == kSwitch ? 54 : 34;
}
double GroupColorPicker::tableViewHeightForFooterInSection(TableView*, int) { return 10; }

QWidget* GroupColorPicker::tableViewViewForFooterInSection(TableView*, int section) {
  return lintel::device::panelFooterView(footers_, section);
}

// Resizes the section's holder view, then moves the section's label and button into it, creating
// them on the first call. Most titles are set again each time; the delay text is set only at
// creation, because delaySliderValueChanged keeps it current afterwards.
QWidget* GroupColorPicker::tableViewViewForHeaderInSection(TableView*, int section) {
  View* holder = lintel::device::panelHeaderView(headers_, section, QString("header%1").arg(section));
  const int w = screenWidth();
  holder->resize(w, section == kSwitch ? 54 : 34);
  auto place = [holder](QWidget* widget, const QRect& frame) { placeIn(holder, widget, frame); };
  switch (section) {
    case kTemperature:
      if (!temperatureLabel_) temperatureLabel_ = lintel::device::panelTitleLabel("temperatureLabel");
      temperatureLabel_->setText(text("colortemp"));
      place(temperatureLabel_, QRect(10, 2, w - 20, 30));
      break;
    case kColour:
      if (!colorLabel_) colorLabel_ = lintel::device::panelTitleLabel("colorLabel");
      colorLabel_->setText(text("color"));
      // Half the width leaves room for the palette button on the right: at 320 the label ends at
      // 170 and the button runs from 250 to 310.
      place(colorLabel_, QRect(10, 2, w / 2, 30));
      if (!photoBtn_) {
        photoBtn_ = new Button;
        photoBtn_->setObjectName("photoBtn");
        photoBtn_->setTag(1);
        photoBtn_->setBackgroundImage(imageNamed("bg_button_normal", QSize(60, 30)));
        photoBtn_->setTitleColor(kButtonText);
        photoBtn_->setTitleAdjustsFontSizeToFitWidth(true);
        connect(photoBtn_, &Button::touchUpInside, this, [this] { theBtnClick(1); });
      }
      photoBtn_->setTitle(text("resetPic"));
      place(photoBtn_, QRect(w - 70, 2, 60, 30));
      break;
    case kLevel:
      if (!levelLabel_) levelLabel_ = lintel::device::panelTitleLabel("levelLabel");
      levelLabel_->setText(text("brightness"));
      place(levelLabel_, QRect(10, 2, w - 20, 30));
      break;
    case kDelay:
      if (!delayLabel_) {
        delayLabel_ = lintel::device::panelTitleLabel("delayLabel");
        delayLabel_->setTextColor(Qt::black);
        delayLabel_->setText(delayText());
      }
      place(delayLabel_, QRect(10, 2, w - 20, 30));
      break;
    case kSwitch:
      if (!onOffLabel_) onOffLabel_ = lintel::device::panelTitleLabel("onOffLabel");
      onOffLabel_->setText(text("switchs"));
      place(onOffLabel_, QRect(10, 12, w / 2, 30));
      if (!onOffBtn_) {
        onOffBtn_ = new Button;
        onOffBtn_->setObjectName("onOffBtn");
        onOffBtn_->setTag(0);
        connect(onOffBtn_, &Button::touchUpInside, this, [this] { theBtnClick(0); });
      }
      // Set on each call, not only at creation, so a rebuilt header shows the current on/off
      // state.
      onOffBtn_->setBackgroundImage(imageNamed(onOffPicture(), QSize(160, 40)));
      place(onOffBtn_, QRect(w - 170, 7, 160, 40));
      break;
    default: break;
  }
  return holder;
}

// Uses a separate cell identifier for each section and puts the section's one lasting control into
// the cell. Signals are connected only when a control is created; connecting on each call would
// send a command several times per gesture.
TableViewCell* GroupColorPicker::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  const QString id = QString("groupPicker%1").arg(ip.section);
  TableViewCell* cell = lintel::device::panelCell(tv, id);
  const int w = screenWidth();
  auto place = [cell](QWidget* widget, const QRect& frame) { placeIn(cell->contentView(), widget, frame); };
  switch (ip.section) {
    case kTemperature:
      if (!temperaturePicker_) {
        temperaturePicker_ = new LYImageColorPicker(QRect(10, 5, w - 20, 80), 1);
        temperaturePicker_->setObjectName("temperaturePicker");
        connect(temperaturePicker_, &LYImageColorPicker::touchUpInside, this, [this] { temperaturePickerEndMove(); });
      }
      // Placing the picker with its present geometry leaves its frame alone; resetSelfFrame then
      // fits it to the current width. The colour picker and level slider follow the same two
      // steps.
      place(temperaturePicker_, temperaturePicker_->geometry());
      temperaturePicker_->resetSelfFrame(QRect(10, 5, w - 20, 80));
      break;
    case kColour:
      if (!colorPicker_) {
        colorPicker_ = new LYImageColorPicker(QRect(10, 5, w - 20, 300), 0);
        colorPicker_->setObjectName("colorPicker");
        connect(colorPicker_, &LYImageColorPicker::touchUpInside, this, [this] { colorPickerEndMove(); });
      }
      place(colorPicker_, colorPicker_->geometry());
      colorPicker_->resetSelfFrame(QRect(10, 5, w - 20, 300));
      break;
    case kLevel:
      if (!levelSlider_) {
        levelSlider_ = new LYUnitSlider(QRect(10, 5, w - 20, 40));
        levelSlider_->setObjectName("levelSlider");
        levelSlider_->setKeyColor(Qt::green);
        connect(levelSlider_, &LYUnitSlider::touchUpInside, this, [this] { levelSliderValueChanged(); });
      }
      place(levelSlider_, levelSlider_->geometry());
      levelSlider_->resetSelfFrame(QRect(10, 5, w - 20, 40));
      break;
    case kDelay:
      if (!delaySlider_) {
        delaySlider_ = new QSlider(Qt::Horizontal);
        delaySlider_->setObjectName("delaySlider");
        delaySlider_->setRange(0, kDelayHundredths);
        lintel::device::setTrackPressMovesThumb(delaySlider_);
        // A value change updates the label during a drag, and the release ends the highlight.
        // Neither sends a command: the delay only goes along with the next level or colour
        // command.
        connect(delaySlider_, &QSlider::valueChanged, this, [this](int) { delaySliderValueChanged(); });
        connect(delaySlider_, &QSlider::sliderReleased, this, [this] { delaySliderEnded(); });
      }
      place(delaySlider_, QRect(10, 5, w - 20, 40));
      break;
    default: break;
  }
  return cell;
}

// ---- actions -------------------------------------------------------------------------------------

void GroupColorPicker::theBtnClick(int tag) {
  // The state starts as off and flips before the group is checked, so the first tap sends 1, the
  // second 0, and the picture changes even when no group is set.
  if (tag == 0) {
    isGroupOn_ = !isGroupOn_;
    if (onOffBtn_) onOffBtn_->setBackgroundImage(imageNamed(onOffPicture(), QSize(160, 40)));
    if (!currentGroupInfo_) return;
    const std::uint16_t id = currentGroupInfo_->groupID();
    const std::uint8_t state = isGroupOn_ ? 1 : 0;
    // The job holds copies of the id, state and link instead of this screen, so later changes to
    // the controls do not alter a command already queued.
    JNI_iOS_SDK* to = &link();
    commands_.async([to, id, state] { to->setGroupStateByGroupID(id, state); });
  } else if (tag == 1) {
    // The palette reports its choice through selectedPhoto.
    auto* palette = new ImagePickerView(this);
    palette->setSelectPhotoDelegate(this);
  }
}

void GroupColorPicker::levelSliderValueChanged() {
  if (!currentGroupInfo_ || !levelSlider_) return;
  const std::uint16_t id = currentGroupInfo_->groupID();
  const std::uint8_t level = lintel::device::levelByte(levelSlider_->value());
  // Read when the finger lifts, so moving the delay slider later does not affect this command. A
  // delay of 2.5 s is sent as 25 tenths.
  const std::uint16_t transition = lintel::device::transitionTenths(delaySeconds());
  JNI_iOS_SDK* to = &link();
  commands_.async([to, id, level, transition] { to->setGroupLevelByGroupID(id, level, transition); });
}

void GroupColorPicker::temperaturePickerEndMove() {
  if (!currentGroupInfo_ || !temperaturePicker_) return;
  // Tints the level slider with the chosen colour; when the picker has none, the old tint stays.
  if (levelSlider_ && temperaturePicker_->selectedColor()) levelSlider_->setKeyColor(*temperaturePicker_->selectedColor());
  const std::uint16_t id = currentGroupInfo_->groupID();
  // The temperature comes from where the touch lies within the picker, as a fraction, and not from
  // the colour found there.
  const std::uint16_t kelvin =
      lintel::device::colourTemperatureForFraction(temperaturePicker_->persentOfTouchPointInView());
  const std::uint16_t transition = lintel::device::transitionTenths(delaySeconds());
  JNI_iOS_SDK* to = &link();
  commands_.async([to, id, kelvin, transition] { to->setGroupColorTemperatureByGroupID(id, kelvin, transition); });
}

void GroupColorPicker::colorPickerEndMove() {
  if (!currentGroupInfo_ || !colorPicker_) return;
  const std::optional<QColor> picked = colorPicker_->selectedColor();
  if (levelSlider_ && picked) levelSlider_->setKeyColor(*picked);
  // The picked colour goes through HSV to the byte pair the group command takes; brightness is
  // left to the level slider.
  const lintel::device::HueSatBytes hs = lintel::device::hueSatBytes(RGBTransHSV::colorToHsv(colorComponents(picked)));
  const std::uint16_t id = currentGroupInfo_->groupID();
  const std::uint16_t transition = lintel::device::transitionTenths(delaySeconds());
  JNI_iOS_SDK* to = &link();
  commands_.async([to, id, hs, transition] { to->setGroupHueSatByGroupID(id, hs.hue, hs.saturation, transition); });
}

void GroupColorPicker::delaySliderValueChanged() {
  // Without a label there is nothing to update. Otherwise the text turns red while the value is
  // changing, and delaySliderEnded turns it black again.
  if (!delayLabel_) return;
  delayLabel_->setText(delayText());
  delayLabel_->setTextColor(Qt::red);
  // A change without a hand on the slider (the keyboard) ends at once.
  if (delaySlider_ && !delaySlider_->isSliderDown()) delaySliderEnded();
}

void GroupColorPicker::delaySliderEnded() {
  // The label is held by a guarded pointer because the screen may close within the 200 ms before
  // the colour goes back.
  QPointer<Label> label = delayLabel_;
  mainQueue().postAfter(Millis(200), [label] {
    if (label) label->setTextColor(Qt::black);
  });
}

void GroupColorPicker::selectedPhoto(const QString& imageName) {
  // Only the picker's picture changes here; a command follows when the user next touches a colour
  // in it.
  if (colorPicker_) colorPicker_->resetBackImageWithImage(imageName);
}
