#include "MainInterface/DetailViewControllers/Automation/EditTimerViewController.h"

#include <QAbstractButton>
#include <QLabel>
#include <algorithm>

#include "MainInterface/DetailViewControllers/Automation/AutomationLook.h"
#include "app/LabelledText.h"
#include "app/ViewExtensions.h"
#include "Common/Helpers/DeviceControlRules.h"
#include "Common/Toast.h"
#include "MainInterface/DetailViewControllers/Automation/AutomationLink.h"
#include "MainInterface/DetailViewControllers/Automation/TimerTableViewCell.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/drop_down.h"
#include "platform/ui/gestures.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

using namespace lintel::platform;

namespace {

constexpr int kListRowHeight = 44;
constexpr std::uint16_t kCurtain = 0x0202;
constexpr int kRowInset = 15;  // where the rows' own titles start (the switch row's label)

QString two(int v) { return QString("%1").arg(v, 2, 10, QChar('0')); }

// Whether `c` is part of a word of a language that writes words apart (not Han or kana).
bool spacedLetter(QChar c) {
  const char16_t u = c.unicode();
  const bool cjk = (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF);
  return c.isLetterOrNumber() && !cjk;
}

// Texts of the string table run together as one phrase: "添加" "色温" "定时" stay joined, and
// "Add" "Colour temperature" " timer" get the space that English words need between them.
QString phrase(const QStringList& parts) {
  QString out;
  for (const QString& p : parts) {
    if (!out.isEmpty() && !p.isEmpty() && spacedLetter(out.back()) && spacedLetter(p.front())) out += ' ';
    out += p;
  }
  return out;
}

// Whether a tap on `touched` (inside `screen`) is the screen's: not on a button, and not on
// the bare part of a table row (its content view, its labels and pictures), which keep
// their own taps.
bool tapIsTheScreens(QWidget* touched, QWidget* screen) {
  bool bare = true;
  for (QWidget* w = touched; w && w != screen; w = w->parentWidget()) {
    if (qobject_cast<QAbstractButton*>(w)) return false;
    if (qobject_cast<TableViewCell*>(w)) return !bare;
    auto* cell = qobject_cast<TableViewCell*>(w->parentWidget());
    const bool content = cell && cell->contentView() == w;
    if (!content && !qobject_cast<QLabel*>(w) && !qobject_cast<ImageView*>(w)) bare = false;
  }
  return true;
}

}  // namespace

EditTimerViewController::EditTimerViewController(std::uint8_t timerType, std::uint8_t mode, std::uint64_t editMode,
                                                 std::shared_ptr<DeviceInfo> device, std::shared_ptr<GroupInfo> group,
                                                 std::shared_ptr<TimerInfo> timer, QObject* parent)
    : ZqDefaultViewController(parent), currentTimerType_(timerType), currentTimerMode_(mode), currentEditMode_(editMode) {
  if (mode == 2) currentDeviceInfo_ = device;
  if (mode == 1) currentGroupInfo_ = group;
  if (editMode == 0 && timer) {
    currentTimerInfo_ = timer;
  } else {
    currentTimerInfo_ = std::make_shared<TimerInfo>(timerType, mode, targetId(), 0x7F, 0, 0, 0, 0, 0);
  }
  switch (timerType) {
    case 1: sections_ = {SwitchSection, WorkModeSection, TimeSection}; break;
    case 2: sections_ = {LevelSection, WorkModeSection, TimeSection}; break;
    case 3: sections_ = {SwitchSection, LevelSection, WorkModeSection, TimeSection}; break;
    case 4: sections_ = {ColourSection, WorkModeSection, TimeSection}; break;
    case 16: sections_ = {TemperatureSection, WorkModeSection, TimeSection}; break;
    default: sections_ = {WorkModeSection, TimeSection}; break;
  }
  if (editMode == 1) sections_.push_back(SaveSection);
}

EditTimerViewController::~EditTimerViewController() {
  for (auto& l : labels_)
    if (l && !l->parent()) delete l;
  for (QWidget* w : std::initializer_list<QWidget*>{onOffSwitch_, switchLable_, levelSlider_, temperaturePicker_,
                                                    hueSatColorPicker_, workModeSegment_, timeSegment_, sureBtn_})
    if (w && !w->parent()) delete w;
}

std::uint32_t EditTimerViewController::targetId() const {
  if (auto d = currentDeviceInfo_.lock()) return d->uId();
  if (auto g = currentGroupInfo_.lock()) return g->groupID();
  return 0;
}

int EditTimerViewController::screenWidth() const {
  // The window's width at this layout: a turn, a resize within one orientation and a restore
  // from a maximised window all change it, whatever the screen's orientation was when it opened.
  if (Window* w = window()) return w->width();
  return Application::sharedApplication().mainScreenSize().width();
}

QString EditTimerViewController::titleKey() const {
  switch (currentTimerType_) {
    case 1: return text("switchs");
    case 2: return text("brightness");
    case 3: return text("group");
    case 4: return text("color");
    case 16: return text("colortemp");
    default: return QString();
  }
}

QString EditTimerViewController::temperatureHeader() const {
  return labelledText(text("colortemp"), QString::number(temperatureValue_));
}

Label* EditTimerViewController::sectionLabel(Section s) const { return labels_[s]; }

void EditTimerViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  view()->setObjectName("editTimerView");
  view()->setStyleSheet("#editTimerView { background-color: white; }");
  tableView_ = new TableView(TableViewStyle::Grouped, view());
  tableView_->setObjectName("tableView");
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  tableView_->setAllowsSelection(false);
  makeControls();
  // A tap on the screen closes the value list.
  auto* tap = new TapGestureRecognizer(view(), [this](QPoint) { hideTheTableViwe(); });
  tap->setReceivesTouchesInSubviews([this](QWidget* touched) { return tapIsTheScreens(touched, view()); });
}

void EditTimerViewController::makeControls() {
  const bool editable = currentEditMode_ == 1;
  const TimerInfo& t = *currentTimerInfo_;
  if (editable) workMode_ = 0x7F;
  else workMode_ = t.workMode();
  for (int s = 0; s <= SaveSection; ++s) {
    auto* l = new Label;
    l->setObjectName(QString("sectionLabel%1").arg(s));
    l->setTextColor(QColor(0x00, 0x66, 0xCC));  // a blue that reads on the sections' grey
    // The title starts where its rows' contents do (kRowInset), its ground spanning the row.
    l->setContentsMargins(kRowInset, 0, kRowInset, 0);
    labels_[s] = l;
  }
  labels_[SwitchSection]->setText(text("timeOnOf"));
  labels_[LevelSection]->setText(text("brightness"));
  labels_[ColourSection]->setText(text("color"));
  labels_[WorkModeSection]->setText(text("workmode"));
  labels_[TimeSection]->setText(text("regularTime"));

  onOffSwitch_ = new Switch;
  onOffSwitch_->setObjectName("onOffSwitch");
  switchLable_ = new Label;
  switchLable_->setObjectName("switchLable");
  const bool on = editable ? true : t.data1() != 0;
  onOffSwitch_->setOn(on);
  switchLable_->setText(text(on ? "timeOn" : "timeOf"));
  connect(onOffSwitch_, &Switch::clicked, this, [this] { switchValueChanged(); });

  levelSlider_ = new LYUnitSlider(QRect(10, 5, 300, 40));
  levelSlider_->setObjectName("levelSlider");
  levelSlider_->setKeyColor(Qt::magenta);
  if (!editable) levelSlider_->setValue((currentTimerType_ == 3 ? t.data2() : t.data1()) / 256.0);
  connect(levelSlider_, &LYUnitSlider::touchUpInside, this, [this] { sliderValueChanged(); });

  temperaturePicker_ = new LYImageColorPicker(QRect(10, 5, 300, 80), 1);
  temperaturePicker_->setObjectName("temperaturePicker");
  connect(temperaturePicker_, &LYImageColorPicker::touchDown, this, [this] { temperaturePickerEndMove(); });
  connect(temperaturePicker_, &LYImageColorPicker::touchUpInside, this, [this] { temperaturePickerEndMove(); });
  if (!editable) temperatureValue_ = std::uint64_t(t.data2()) * 256 + t.data1();

  hueSatColorPicker_ = new LYImageColorPicker(QRect(10, 5, 300, 300), 0);
  hueSatColorPicker_->setObjectName("hueSatColorPicker");
  connect(hueSatColorPicker_, &LYImageColorPicker::touchDown, this, [this] { colorPickerEndMove(); });
  connect(hueSatColorPicker_, &LYImageColorPicker::touchUpInside, this, [this] { colorPickerEndMove(); });
  if (!editable && currentTimerType_ == 4)
    hueSatColorPicker_->setBackgroundColor(QColor::fromHsvF(t.data1() / 256.0f, t.data2() / 256.0f, 1.0f));
  labels_[TemperatureSection]->setText(temperatureHeader());

  workModeSegment_ = new LYSegmentView(QRect(0, 0, 320, 40), TimerTableViewCell::dayTitles(), true);
  workModeSegment_->setObjectName("workModeSegment");
  workModeSegment_->setDelegate(this);
  workModeSegment_->setTheMode(editable ? currentTimerInfo_->workMode() : workMode_);

  timeSegment_ = new SegmentedControl("timeSegment", {two(t.h()), two(t.m()), two(t.s())});
  timeSegment_->setBackgroundImages("bg_button_unpressed", "bg_button_unpressed");
  // White figures on the blue picture (the segments' dark title does not read on it).
  for (int i = 0; i < timeSegment_->numberOfSegments(); ++i) timeSegment_->segment(i)->setTitleColor(Qt::white);
  connect(timeSegment_, &SegmentedControl::valueChanged, this, [this](int i) { detailTimerSegmentClick(i); });

  sureBtn_ = new Button;
  sureBtn_->setObjectName("sureBtn");
  sureBtn_->setBackgroundImage(imageNamed("bg_button_normal", QSize(200, 40)));
  sureBtn_->setTitle(text("addtimer"));
  sureBtn_->setTitleColor(kButtonText);
  connect(sureBtn_, &Button::touchUpInside, this, [this] { sureBtnClick(); });

  if (!editable) {
    for (QWidget* w : std::initializer_list<QWidget*>{onOffSwitch_, levelSlider_, temperaturePicker_, hueSatColorPicker_})
      w->setEnabled(false);
    workModeSegment_->setAttribute(Qt::WA_TransparentForMouseEvents);
    timeSegment_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
}

void EditTimerViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  QString head = currentEditMode_ == 1 ? phrase({text("add"), titleKey(), text("time")}) : phrase({titleKey(), text("time")});
  QString name;
  if (auto d = currentDeviceInfo_.lock()) name = QString::fromStdString(d->deviceName().value_or(""));
  if (auto g = currentGroupInfo_.lock()) name = QString::fromStdString(g->groupName().value_or(""));
  setTitle(labelledText(head, name));
  // On the bar the name goes below the kind's words, so that both read whole on a phone.
  if (!titleView_) {
    titleView_ = new QWidget;
    titleView_->setObjectName("timerTitleView");
    titleHead_ = new Label(titleView_);
    titleHead_->setObjectName("timerTitleHead");
    titleHead_->setAlignment(Qt::AlignCenter);
    titleName_ = new Label(titleView_);
    titleName_->setObjectName("timerTitleName");
    titleName_->setAlignment(Qt::AlignCenter);
    titleName_->setLineBreakMode(Qt::ElideMiddle);
  }
  titleHead_->setText(head + ":");
  titleName_->setText(name);
  titleRoom_ = -1;
  layoutTitleView();
  if (currentEditMode_ == 1) workMode_ = 0x7F;
  if (tableView_) {
    tableView_->setGeometry(view()->rect());
    rowsWidth_ = screenWidth();
    tableView_->reloadData();
  }
}

void EditTimerViewController::viewDidLayoutSubviews() {
  if (tableView_) {
    tableView_->setGeometry(view()->rect());
    // The rows are laid out across the window's width: at a new width they are laid out again
    // (an open value list follows its time field by itself).
    if (rowsWidth_ >= 0 && rowsWidth_ != screenWidth()) {
      rowsWidth_ = screenWidth();
      tableView_->reloadData();
    }
  }
  layoutTitleView();
}

void EditTimerViewController::layoutTitleView() {
  if (!titleView_) return;
  // The room the bar gives its title (between what its controls draw); the bar centres the
  // title where it fits there.
  NavigationController* nav = navigationController();
  NavigationBar* bar = nav ? nav->navigationBar() : nullptr;
  // A screen covered by another lays its title out again as it comes back: the bar shows the
  // top screen's controls meanwhile.
  if (bar && nav->topViewController() != this) return;
  const int room = bar ? std::max(60, bar->titleRoom().width()) : screenWidth() / 2;
  if (room == titleRoom_) return;
  titleRoom_ = room;
  constexpr int kBar = NavigationBar::kBarHeight;
  const QColor colour = bar ? bar->titleColor() : QColor(Qt::white);
  const bool named = !titleName_->text().isEmpty();
  auto fontOf = [](int px, bool bold) {
    QFont f;
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
  };
  // The height `text` takes in `f` at the room's width (glyphs of other scripts may stand
  // taller than the font's own lines).
  auto height = [room](const QFont& f, const QString& text, bool wrap) {
    const QFontMetrics fm(f);
    const QRect r = fm.boundingRect(QRect(0, 0, room, 1000), Qt::AlignHCenter | (wrap ? Qt::TextWordWrap : 0), text);
    return std::pair<int, int>(r.width(), std::max(r.height(), (wrap ? 2 : 1) * fm.lineSpacing()));
  };
  const QString nameText = titleName_->text();
  // The kind's words on one line, as large as fits (15 down to 11 points, bold), with the
  // name below; else over two lines (13 down to 9).
  QFont head = fontOf(9, false), name = fontOf(9, false);
  int headH = 0, nameH = 0;
  bool wrap = false, fits = false;
  for (int px = 15; px >= 9 && !fits; --px)
    for (bool twoLines : {false, true}) {
      if ((!twoLines && px < 11) || (twoLines && px > 13)) continue;
      const QFont h = fontOf(px, !twoLines), n = fontOf(std::min(13, px), false);
      const auto [w, hh] = height(h, titleHead_->text(), twoLines);
      const int nh = named ? height(n, nameText, false).second : 0;
      if (w > room || hh + nh > kBar || (twoLines && hh > 2 * QFontMetrics(h).height() + 4)) continue;
      head = h, name = n, headH = hh, nameH = nh, wrap = twoLines, fits = true;
      break;
    }
  if (!fits) {
    wrap = true;
    headH = height(head, titleHead_->text(), true).second;
    nameH = named ? height(name, nameText, false).second : 0;
  }
  const int headLines = wrap ? 2 : 1;
  titleHead_->setFont(head);
  titleHead_->setTextColor(colour);
  titleHead_->setWordWrap(headLines > 1);
  titleHead_->setNumberOfLines(headLines > 1 ? 0 : 1);
  titleName_->setFont(name);
  titleName_->setTextColor(colour);
  titleName_->setVisible(named);
  // As wide as its longer line, up to the room (the kind's words wrap as they did in it).
  const int headW = height(head, titleHead_->text(), wrap).first;
  const int wide = std::min(room, std::max(headW, named ? QFontMetrics(name).horizontalAdvance(nameText) : 0) + 2);
  titleView_->resize(wide, kBar);
  const int top = std::max(0, (kBar - headH - nameH) / 2);
  titleHead_->setGeometry(0, top, wide, headH);
  titleName_->setGeometry(0, top + headH, wide, nameH);
  navigationItem()->setTitleView(titleView_);  // the bar places it again at its new size
}

// ---- the main table --------------------------------------------------------------------------------

int EditTimerViewController::numberOfSectionsInTableView(TableView* tv) { return tv == tableView_ ? int(sections_.size()) : 1; }

int EditTimerViewController::tableViewNumberOfRowsInSection(TableView* tv, int) {
  if (tv == tableView_) return 1;
  return currentTableType_ == 0 ? 24 : 60;
}

double EditTimerViewController::tableViewHeightForRowAtIndexPath(TableView* tv, IndexPath ip) {
  if (tv != tableView_) return kListRowHeight;
  switch (sections_[ip.section]) {
    case ColourSection: return 310;
    case TemperatureSection: return 90;
    default: return 50;
  }
}

double EditTimerViewController::tableViewHeightForHeaderInSection(TableView* tv, int section) {
  return tv == tableView_ && sections_[section] != SaveSection ? 30 : 0;
}

double EditTimerViewController::tableViewHeightForFooterInSection(TableView* tv, int) { return tv == tableView_ ? 10 : 0; }

QWidget* EditTimerViewController::tableViewViewForHeaderInSection(TableView* tv, int section) {
  if (tv != tableView_ || sections_[section] == SaveSection) return nullptr;
  Label* l = labels_[sections_[section]];
  l->resize(screenWidth(), 30);
  return l;
}

TableViewCell* EditTimerViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  if (tv != tableView_) {
    TableViewCell* cell = tv->dequeueReusableCellWithIdentifier("timeListCell");
    if (!cell) cell = new TableViewCell(TableViewCell::StyleDefault, "timeListCell");
    cell->textLabel()->setText(QString::number(ip.row));
    const int current = currentTableType_ == 0 ? currentTimerInfo_->h()
                        : currentTableType_ == 1 ? currentTimerInfo_->m()
                                                 : currentTimerInfo_->s();
    const bool mark = ip.row == current;
    cell->textLabel()->setTextColor(mark ? Qt::white : Qt::black);
    cell->setBackgroundColor(mark ? QColor(0x1F, 0x6F, 0xB8) : QColor(0xF7, 0xF8, 0xFA));
    // The marked row is its own highlight: the kit's light grey under its white number (held
    // or left selected) would make it unreadable.
    cell->setSelectionStyle(mark ? TableViewCell::SelectionNone : TableViewCell::SelectionDefault);
    return cell;
  }
  const Section s = sections_[ip.section];
  const QString id = QString("timerSection%1").arg(int(s));
  TableViewCell* cell = tv->dequeueReusableCellWithIdentifier(id);
  if (!cell) cell = new TableViewCell(TableViewCell::StyleDefault, id);
  cell->setSelectionStyle(TableViewCell::SelectionNone);
  const int w = screenWidth();
  auto place = [&](QWidget* widget, QRect frame) {
    widget->setParent(cell->contentView());
    widget->setGeometry(frame);
    widget->show();
  };
  switch (s) {
    case SwitchSection:
      place(switchLable_, QRect(15, 10, w / 2, 30));
      place(onOffSwitch_, QRect(w - 70, 10, 51, 31));
      break;
    case LevelSection:
      place(levelSlider_, QRect(10, 5, w - 20, 40));
      levelSlider_->resetSelfFrame(QRect(10, 5, w - 20, 40));
      break;
    case TemperatureSection:
      place(temperaturePicker_, QRect(10, 5, w - 20, 80));
      temperaturePicker_->resetSelfFrame(QRect(10, 5, w - 20, 80));
      break;
    case ColourSection:
      place(hueSatColorPicker_, QRect(10, 5, w - 20, 300));
      hueSatColorPicker_->resetSelfFrame(QRect(10, 5, w - 20, 300));
      break;
    case WorkModeSection:
      place(workModeSegment_, QRect(0, 5, w, 40));
      workModeSegment_->resetSelfFrame(QRect(0, 5, w, 40));
      break;
    case TimeSection: place(timeSegment_, QRect((w - 280) / 2, 5, 280, 40)); break;
    case SaveSection: place(sureBtn_, QRect(20, 5, w - 40, 40)); break;
  }
  return cell;
}

// ---- the time list -------------------------------------------------------------------------------

void EditTimerViewController::detailTimerSegmentClick(int index) {
  // The fields act like buttons: none stays selected.
  if (timeSegment_) {
    const QSignalBlocker quiet(timeSegment_);
    timeSegment_->setSelectedSegmentIndex(-1);
  }
  if (currentEditMode_ != 1 || index < 0 || index > 2) return;
  selectedTimeSegIndex_ = index;
  if (isTimeListShown() && !listFading_ && currentTableType_ == std::uint64_t(index)) return;
  currentTableType_ = std::uint64_t(index);
  listFading_ = false;
  ++listClosing_;
  if (!theTimeTableView_) {
    theTimeTableView_ = new TableView(TableViewStyle::Plain, view());
    theTimeTableView_->setObjectName("theTimeTableView");
    theTimeTableView_->setDataSource(this);
    theTimeTableView_->setDelegate(this);
    theTimeTableView_->setRowHeight(kListRowHeight);
  }
  theTimeTableView_->reloadData();
  placeTimeList(index, true);
}

void EditTimerViewController::placeTimeList(int index, bool scrollToCurrent) {
  // One field wide, a few rows high, beside its field (below it where the room takes the rows,
  // else above, else shortened to the larger side), following it while it shows: the kit's
  // drop-down rule. A field out of sight is scrolled into it; one that cannot be closes the list.
  QWidget* field = timeSegment_->segment(index);
  showDropDown(theTimeTableView_, field, 4 * kListRowHeight, [this] { hideTheTableViwe(); });
  if (!scrollToCurrent || !isTimeListShown()) return;
  const int listHeight = theTimeTableView_->height();
  const int rows = currentTableType_ == 0 ? 24 : 60;
  const int current = index == 0 ? currentTimerInfo_->h() : index == 1 ? currentTimerInfo_->m() : currentTimerInfo_->s();
  const int offset = std::clamp(current * kListRowHeight - listHeight / 2, 0, std::max(0, rows * kListRowHeight - listHeight));
  theTimeTableView_->setContentOffset(QPoint(0, offset), true);
}

void EditTimerViewController::tableViewDidSelectRowAtIndexPath(TableView* tv, IndexPath ip) {
  if (tv != theTimeTableView_) return;
  // The list marks the field's number itself (white on blue) each time it opens, for hours,
  // minutes and seconds alike: the kit's selection of the row picked goes, or it would grey
  // that row (and the same row of the next field's list) over its mark.
  tv->deselectRowAtIndexPath(ip, false);
  const int field = int(currentTableType_);
  timeSegment_->segment(field)->setTitle(QString::number(ip.row));
  const auto v = static_cast<std::uint8_t>(ip.row);
  if (field == 0) currentTimerInfo_->setH(v);
  else if (field == 1) currentTimerInfo_->setM(v);
  else currentTimerInfo_->setS(v);
  hideTheTableViwe();
}

void EditTimerViewController::hideTheTableViwe() {
  if (!isTimeListShown() || listFading_) return;
  listFading_ = true;
  const std::uint64_t closing = ++listClosing_;
  QPointer<EditTimerViewController> self(this);
  mainQueue().postAfter(Millis(100), [self, closing] {
    if (!self || self->listClosing_ != closing) return;  // opened again meanwhile
    self->listFading_ = false;
    if (self->theTimeTableView_) self->theTimeTableView_->hide();
  });
}

// ---- previews ------------------------------------------------------------------------------------

void EditTimerViewController::switchValueChanged() {
  hideTheTableViwe();
  const bool on = onOffSwitch_->isOn();
  switchLable_->setText(text(on ? "timeOn" : "timeOf"));
  currentTimerInfo_->setData1(on ? 1 : 0);
  JNI_iOS_SDK* link = &automationLink();
  const std::uint8_t state = on ? 1 : 0;
  if (auto d = currentDeviceInfo_.lock()) {
    const std::uint16_t shortAdr = d->shortAdr();
    const std::uint8_t ep = d->endPoint();
    previews_.async([link, shortAdr, ep, state] { link->setDeviceStateByShortAddr(shortAdr, ep, state); });
  } else if (auto g = currentGroupInfo_.lock()) {
    const std::uint16_t id = g->groupID();
    previews_.async([link, id, state] { link->setGroupStateByGroupID(id, state); });
  }
}

void EditTimerViewController::sliderValueChanged() {
  hideTheTableViwe();
  const std::uint8_t level = lintel::device::levelByte(levelSlider_->value());
  // A group timer keeps its on/off in data1; the save reads the slider for the level.
  if (currentTimerType_ != 3) currentTimerInfo_->setData1(level);
  JNI_iOS_SDK* link = &automationLink();
  if (auto d = currentDeviceInfo_.lock()) {
    const std::uint32_t uid = d->uId();
    previews_.async([link, uid, level] { link->setDeviceLevelByDeviceUID(uid, level); });
  } else if (auto g = currentGroupInfo_.lock()) {
    const std::uint16_t id = g->groupID();
    previews_.async([link, id, level] { link->setGroupLevelByGroupID(id, level, 0); });
  }
}

void EditTimerViewController::temperaturePickerEndMove() {
  hideTheTableViwe();
  const std::uint16_t k = lintel::device::colourTemperatureForFraction(temperaturePicker_->persentOfTouchPointInView());
  temperatureValue_ = k;
  labels_[TemperatureSection]->setText(temperatureHeader());
  if (auto d = currentDeviceInfo_.lock()) {
    const std::uint32_t uid = d->uId();
    JNI_iOS_SDK* link = &automationLink();
    previews_.async([link, uid, k] { link->setDeviceColorTemperatureByDeviceUID(uid, k); });
  }
}

void EditTimerViewController::colorPickerEndMove() {
  hideTheTableViwe();
  const std::optional<QColor> picked = hueSatColorPicker_->selectedColor();
  if (picked) {
    // The picked colour behind the section's title, and the title in black or white on it.
    labels_[ColourSection]->setBackgroundColor(*picked);
    labels_[ColourSection]->setTextColor(inkOnPickedColour(*picked));
  }
  const auto hs = lintel::device::hueSatBytes(RGBTransHSV::colorToHsv(colorComponents(picked)));
  if (auto d = currentDeviceInfo_.lock()) {
    const std::uint32_t uid = d->uId();
    JNI_iOS_SDK* link = &automationLink();
    previews_.async([link, uid, hs] { link->setDeviceHueSatByUid(uid, hs.hue, hs.saturation); });
  }
}

void EditTimerViewController::LYSegmentControlModeChanged(std::uint64_t mode) {
  hideTheTableViwe();
  workMode_ = static_cast<std::uint8_t>(mode & 0x7F);
  currentTimerInfo_->setWorkMode(workMode_);
}

// ---- save ------------------------------------------------------------------------------------------

TimerInfo EditTimerViewController::timerToSave() const {
  std::uint8_t data1 = 0, data2 = 0;
  const bool on = onOffSwitch_ && onOffSwitch_->isOn();
  switch (currentTimerType_) {
    case 1: {
      auto d = currentDeviceInfo_.lock();
      // A curtain's timer keeps 0 for on and 1 for off.
      data1 = d && d->deviceId() == kCurtain ? (on ? 0 : 1) : (on ? 1 : 0);
      break;
    }
    case 2: data1 = lintel::device::levelByte(levelSlider_->value()); break;
    case 3:
      data1 = on ? 1 : 0;
      data2 = lintel::device::levelByte(levelSlider_->value());
      break;
    case 4: {
      const auto hs =
          lintel::device::hueSatBytes(RGBTransHSV::colorToHsv(colorComponents(hueSatColorPicker_->selectedColor())));
      data1 = hs.hue;
      data2 = hs.saturation;
      break;
    }
    case 16:
      data1 = static_cast<std::uint8_t>(temperatureValue_ & 0xFF);
      data2 = static_cast<std::uint8_t>((temperatureValue_ >> 8) & 0xFF);
      break;
    default: break;
  }
  auto field = [this](int i) { return static_cast<std::uint8_t>(timeSegment_->segment(i)->title().toInt()); };
  return TimerInfo(currentTimerType_, currentTimerMode_, targetId(), workMode_, field(0), field(1), field(2), data1,
                   data2);
}

void EditTimerViewController::sureBtnClick() {
  hideTheTableViwe();
  // One timer per save: a second click while it goes (the screen closes after it) sends nothing.
  if (currentEditMode_ != 1 || saving_) return;
  if (workMode_ == 0) {
    Toast::alertWithDefaultColorMSG(text("selectWorkmode"));
    return;
  }
  saving_ = true;
  const TimerInfo timer = timerToSave();
  std::weak_ptr<DeviceInfo> device = currentDeviceInfo_;
  std::weak_ptr<GroupInfo> group = currentGroupInfo_;
  const std::uint8_t mode = currentTimerMode_;
  QPointer<EditTimerViewController> self(this);
  JNI_iOS_SDK* link = &automationLink();
  dispatchGlobal([link, timer, device, group, mode, self] {
    const int result = link->addATimerByTimerInfo(timer);
    link->getTimers();
    mainQueue().post([result, timer, device, group, mode, self] {
      if (result >= 1) {
        // The gateway keeps one timer per time of day: the local one of the same hour and
        // minute goes, now that the new one is queued.
        std::vector<std::shared_ptr<TimerInfo>>* list = nullptr;
        auto d = device.lock();
        auto g = group.lock();
        if (mode == 2 && d) list = &d->timerArray();
        if (mode == 1 && g) list = &g->groupTimerArray();
        if (list) {
          auto it = std::find_if(list->begin(), list->end(),
                                 [&](const auto& t) { return t && t->h() == timer.h() && t->m() == timer.m(); });
          if (it != list->end()) list->erase(it);
        }
      }
      Toast::alertWithDefaultColorMSG(text(result >= 1 ? "addTimeSuc" : "addTimeFai"));
      mainQueue().postAfter(kCloseAfterSave, [self] {
        if (self && self->navigationController()) self->navigationController()->popViewControllerAnimated(true);
      });
    });
  });
}
