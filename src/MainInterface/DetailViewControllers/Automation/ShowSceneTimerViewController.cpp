/*
 * Shows the timed tasks of one scene in a table and lets the user add or delete them through the
 * gateway. One controller feeds two tables, the tasks and a drop-down of hour, minute or second
 * values, and tells them apart by pointer. The add panel collects a name, a day mask and a time.
 * Gateway calls run in the background, and their results change the scene's task list on the main
 * queue, after which the table is reloaded. Flags block a second add while one is under way or the
 * panel is closing.
 */
#include "MainInterface/DetailViewControllers/Automation/ShowSceneTimerViewController.h"

#include <algorithm>

#include "MainInterface/DefaultHub.h"
#include "MainInterface/DetailViewControllers/Automation/AutomationLook.h"
#include "Common/Toast.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Automation/AutomationLink.h"
#include "MainInterface/DetailViewControllers/Automation/TimerTableViewCell.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/qt/composed_text.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/drop_down.h"
#include "platform/ui/gestures.h"

using namespace lintel::platform;

namespace {

// The row height also feeds the scroll arithmetic in timeBtnClick, so the row layout and the
// centring of the current value must share this number.
constexpr int kValueRowHeight = 44;
constexpr double kPanelSeconds = 0.4;
// Text keys in bit order: entry 0 titles the button with tag 1, which stands for bit 0 of
// theWorkMode_, and entry 6 the button with tag 7 for bit 6.
const char* const kDayKeys[] = {"yi", "er", "san", "si", "wu", "liu", "qi"};

// A task without a name matches nothing, not even an empty string.
bool sameName(const lintel::gateway::Text& a, const std::string& b) { return a && *a == b; }

// A row of the value list: its number on the row picture (blue for the current value, grey
// for the others), which covers the row at every width the list takes (a list left open
// while the window is resized).
class ValueRowCell : public TableViewCell {
 public:
  explicit ValueRowCell(const QString& identifier) : TableViewCell(StyleDefault, identifier) {
    back_ = new ImageView(this);
    back_->setObjectName("valueRowBack");
    back_->lower();
    setBackgroundColor(Qt::transparent);
  }
  void setCurrent(bool current) {
    current_ = current;
    textLabel()->setTextColor(current ? Qt::white : Qt::black);
    placeBack();
  }
  void layoutSubviews() override {
    TableViewCell::layoutSubviews();
    placeBack();
  }

 private:
  // The picture is made anew for the row's present size, so a change of either the state or the
  // width has to come through here. It is lowered again each time to keep the row's number in
  // front.
  void placeBack() {
    if (!back_) return;
    back_->setGeometry(rect());
    back_->setImage(imageNamed(current_ ? "cell_backImage_selected" : "cell_backImage", size()));
    back_->lower();
  }
  ImageView* back_ = nullptr;
  bool current_ = false;
};

}  // namespace

ShowSceneTimerViewController::ShowSceneTimerViewController(QObject* parent) : ZqDefaultViewController(parent) {}

// Headers are created without a parent. One that has since been given a parent is left to that
// parent to delete; only those still without one are deleted here.
ShowSceneTimerViewController::~ShowSceneTimerViewController() {
  for (auto& h : headers_)
    if (h && !h->parent()) delete h;
}

// ---- building ------------------------------------------------------------------------------------

void ShowSceneTimerViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  view()->setObjectName("sceneTimerView");
  view()->setStyleSheet("#sceneTimerView { background-color: white; }");
  timerTableView_ = new TableView(TableViewStyle::Grouped, view());
  timerTableView_->setObjectName("timerTableView");
  timerTableView_->setDataSource(this);
  timerTableView_->setDelegate(this);
  buildAddPanel();
  // A tap anywhere on the screen but on a button or inside a table row closes the value list
  // and the keyboard: on the empty table, the header, the panel, the name field. Buttons and
  // rows keep their own touches (a day button, a value row close the list themselves). A tap
  // on the name field leaves it the keyboard, so that a name can be typed at all.
  auto* tapAside = new TapGestureRecognizer(view(), [this](QPoint at) {
    // The tap arrives in the view's coordinates, so the field's rectangle is mapped into them
    // first. The visibility test keeps the hidden panel's field, which still has a geometry, from
    // counting as hit.
    const bool onField = titleField_ && titleField_->isVisible() &&
                         QRect(titleField_->mapTo(view(), QPoint(0, 0)), titleField_->size()).contains(at);
    closeValueList(!onField);
  });
  // The touched widget may be a label or picture deep inside a button or row, so its whole chain
  // of parents is searched. Answering false leaves the touch to that control.
  tapAside->setReceivesTouchesInSubviews([](QWidget* touched) {
    for (QWidget* w = touched; w; w = w->parentWidget())
      if (qobject_cast<QAbstractButton*>(w) || qobject_cast<TableViewCell*>(w)) return false;
    return true;
  });
}

// Builds the panel once, hidden and without geometry for its controls; layoutPanel places them
// when it opens. The tags set here carry meaning: a day button's tag minus one is its bit in
// theWorkMode_, a time button's tag minus one is the type used by timeButton.
void ShowSceneTimerViewController::buildAddPanel() {
  auto* panel = new View(view());
  panel->setObjectName("addTimerBackView");
  panel->setBackgroundColor(QColor::fromRgbF(0.8984375, 0.9375, 0.9375));
  panel->setBorder(0.1, Qt::lightGray);
  panel->setCornerRadius(3);
  panel->hide();
  addTimerBackView_ = panel;
  titleField_ = new QLineEdit(panel);
  titleField_->setObjectName("titleField");
  titleField_->setPlaceholderText(text("inputTaskName"));
  for (int i = 0; i < 7; ++i) {
    auto* b = new Button(panel);
    b->setObjectName(QString("weekBtn%1").arg(i + 1));
    b->setTag(i + 1);
    b->setTitle(text(kDayKeys[i]));
    b->setTitleColor(kButtonText);
    connect(b, &Button::touchUpInside, this, [this, b] { weekBtnClick(b); });
    // Stored before the picture is set, because setWeekPicture finds the button through this
    // array.
    weekBtns_[i] = b;
    setWeekPicture(i + 1, "bg_button_normal");
  }
  const char* names[] = {"hourBtn", "minuteBtn", "secnodBtn"};
  QPointer<Button>* targets[] = {&hourBtn_, &minuteBtn_, &secnodBtn_};
  for (int i = 0; i < 3; ++i) {
    auto* b = new Button(panel);
    b->setObjectName(names[i]);
    b->setTag(i + 1);
    b->setTitle("00");
    b->setTitleColor(kButtonText);
    connect(b, &Button::touchUpInside, this, [this, b] { timeBtnClick(b); });
    *targets[i] = b;
  }
  // All seven day bits are set, which agrees with the normal picture each day button has just been
  // given.
  theWorkMode_ = 0x7F;
}

void ShowSceneTimerViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  // An unknown orientation counts as portrait, so the first layout has a definite form to follow.
  isGoingToPortrait_ = isPortrait(interfaceOrientation()) || interfaceOrientation() == OrientationUnknown;
  const QString name = sceneInformation_ ? QString::fromStdString(sceneInformation_->senceName().value_or("")) : QString();
  setTitle(composedText("sceneTiming", name));
  layoutViews();
  reloadTheSceneTimerTableView();
}

void ShowSceneTimerViewController::viewDidLayoutSubviews() { layoutViews(); }

void ShowSceneTimerViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o,
                                                                                        double duration) {
  ZqDefaultViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, duration);
  // Set at once, while the layout is queued, so that any layout running in between already uses
  // the new orientation. The guarded pointer turns the queued work into nothing if the controller
  // is gone by then.
  isGoingToPortrait_ = isPortrait(o);
  QPointer<ShowSceneTimerViewController> self(this);
  mainQueue().post([self] {
    if (!self) return;
    self->layoutViews();
    self->reloadTheSceneTimerTableView();
  });
}

// ---- layout --------------------------------------------------------------------------------------

QRect ShowSceneTimerViewController::panelFrame() {
  const int w = view()->width();
  // The heights follow from layoutPanel's lines of 36 and gaps of 5. Portrait has three lines and
  // four gaps, 108 + 20 = 128 within 130; landscape has two lines and three gaps, 72 + 15 = 87
  // within 88. Change them together.
  return QRect(0, 0, w, isGoingToPortrait_ ? 130 : 88);
}

// Takes its width from panelFrame and not from the panel's present geometry, so the controls can
// be put in their final places while the panel still has no height.
void ShowSceneTimerViewController::layoutPanel() {
  if (!addTimerBackView_) return;
  const int w = panelFrame().width();
  const int line = 36, gap = 5;
  if (isGoingToPortrait_) {
    titleField_->setGeometry(gap, gap, w - 10, line);
    // At a width of 320 this gives 310 / 7 = 44, so the buttons are 40 wide and start at 5, 49 and
    // so on to 269. The last one ends at 309, inside the right margin.
    const int dayW = (w - 10) / 7;
    // The day buttons keep the 4 points between them that the time buttons keep.
    for (int i = 0; i < 7; ++i) weekBtns_[i]->setGeometry(gap + i * dayW, 2 * gap + line, dayW - 4, line);
    const int timeW = (w - 10) / 3;
    Button* times[] = {hourBtn_, minuteBtn_, secnodBtn_};
    for (int i = 0; i < 3; ++i) times[i]->setGeometry(gap + i * timeW, 3 * gap + 2 * line, timeW - 4, line);
  } else {
    titleField_->setGeometry(gap, gap, w / 2 - 10, line);
    // At a width of 568 the name field ends at 279 and the time buttons start at 284. Each step is
    // 279 / 3 = 93, so the buttons are 89 wide and the last ends at 559.
    const int timeW = (w / 2 - 5) / 3;
    Button* times[] = {hourBtn_, minuteBtn_, secnodBtn_};
    for (int i = 0; i < 3; ++i) times[i]->setGeometry(w / 2 + i * timeW, gap, timeW - 4, line);
    const int dayW = (w - 10) / 7;
    for (int i = 0; i < 7; ++i) weekBtns_[i]->setGeometry(gap + i * dayW, 2 * gap + line, dayW - 4, line);
  }
  // The pictures are made for an exact size, so this must follow the placing above. The remembered
  // names keep each day's on or off look through a resize.
  for (auto& b : weekBtns_) b->setBackgroundImage(imageNamed(weekPictures_[b->tag() - 1], b->size()));
  for (Button* b : {hourBtn_.data(), minuteBtn_.data(), secnodBtn_.data()})
    b->setBackgroundImage(imageNamed("bg_button_normal", b->size()));
}

// With the panel open the table gets the height left below it, never less than 0 on a very low
// view; otherwise it fills the view.
void ShowSceneTimerViewController::layoutViews() {
  if (!timerTableView_) return;
  const QRect full = view()->rect();
  if (isPanelOpen()) {
    const QRect panel = panelFrame();
    addTimerBackView_->setGeometry(panel);
    layoutPanel();
    timerTableView_->setGeometry(0, panel.height(), full.width(), std::max(0, full.height() - panel.height()));
  } else {
    timerTableView_->setGeometry(full);
  }
  // Comes last because the value list hangs on a time button, which layoutPanel may just have
  // moved.
  if (isValueListShown()) placeValueList();
}

// ---- the task table ------------------------------------------------------------------------------

void ShowSceneTimerViewController::reloadTheSceneTimerTableView() {
  if (timerTableView_) timerTableView_->reloadData();
}

int ShowSceneTimerViewController::tableViewNumberOfRowsInSection(TableView* tv, int) {
  // Type 0 is the hour list with values 0 to 23; the minute and second lists both run from 0 to
  // 59, so the row number is the value itself.
  if (tv == selectTimeTableView_) return currentSelectTableType_ == 0 ? 24 : 60;
  return sceneInformation_ ? int(sceneInformation_->sceneTimerTaskArray().size()) : 0;
}

TableViewCell* ShowSceneTimerViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  if (tv == selectTimeTableView_) {
    // A static cast is used because ValueRowCell declares no Q_OBJECT, which qobject_cast needs.
    // It holds as long as cells of other types are not given this identifier.
    auto* cell = static_cast<ValueRowCell*>(tv->dequeueReusableCellWithIdentifier(kValueCellIdentifier));
    if (!cell) cell = new ValueRowCell(kValueCellIdentifier);
    // Sized to the list's width now; the row follows any later width itself.
    cell->resize(tv->viewport()->width(), kValueRowHeight);
    cell->textLabel()->setText(QString::number(ip.row));
    // Compared as numbers, since titles come in two forms: the initial "00" marks row 0, and a
    // chosen "7" marks row 7.
    cell->setCurrent(timeButton(currentSelectTableType_)->title().toInt() == ip.row);
    return cell;
  }
  auto* cell = qobject_cast<TimerTableViewCell*>(tv->dequeueReusableCellWithIdentifier(kCellIdentifier));
  if (!cell) cell = new TimerTableViewCell(kCellIdentifier);
  cell->setSelectionStyle(TableViewCell::SelectionNone);
  // Relies on the row count being 0 when there is no scene. A row past the end of the list is
  // filled with a null task instead of reading outside it.
  const auto& tasks = sceneInformation_->sceneTimerTaskArray();
  cell->fillCellWithTaskTimerAction(ip.row < int(tasks.size()) ? tasks[ip.row] : nullptr, isGoingToPortrait_, this,
                                    sceneInformation_);
  return cell;
}

bool ShowSceneTimerViewController::tableViewCanEditRowAtIndexPath(TableView* tv, IndexPath) {
  // Only task rows can be edited, which is what leads to the delete question; value rows cannot.
  return tv == timerTableView_;
}

double ShowSceneTimerViewController::tableViewHeightForRowAtIndexPath(TableView* tv, IndexPath) {
  return tv == selectTimeTableView_ ? kValueRowHeight : 42;
}

double ShowSceneTimerViewController::tableViewHeightForHeaderInSection(TableView* tv, int) {
  if (tv == selectTimeTableView_) return 0;
  // Must agree with the height tableViewViewForHeaderInSection gives its picture and buttons: 50
  // holds a button of 42 placed at 4, and 40 holds one of 32.
  return isPad() ? 50 : 40;
}

double ShowSceneTimerViewController::tableViewHeightForFooterInSection(TableView*, int) { return 0; }

// Makes a new header at each request, with titles and visibility taken from the panel's state at
// that moment. That is why opening and closing the panel end in a table reload. The two button
// members then refer to the newest header.
QWidget* ShowSceneTimerViewController::tableViewViewForHeaderInSection(TableView* tv, int) {
  if (tv != timerTableView_) return nullptr;
  const int w = tv->viewport()->width();
  const int h = isPad() ? 50 : 40;
  const int buttonH = isPad() ? 42 : 32;
  auto* header = new ImageView;
  header->setObjectName("sceneTimerHeader");
  header->resize(w, h);
  header->setImage(imageNamed("bg_camera_bottom", QSize(w, h)));
  auto* add = new Button(header);
  add->setObjectName("addTimerButton");
  add->setGeometry(w - 90, 4, 80, buttonH);
  add->setBackgroundImage(imageNamed("bg_button_normal", add->size()));
  add->setTitle(text(isPanelOpen() ? "sureAdd" : "addtimer"));
  add->setTitleColor(kButtonText);
  add->setTitleAdjustsFontSizeToFitWidth(true);
  // Its words keep 4 points inside the button's picture (they shrink to that).
  add->setContentEdgeInsets(EdgeInsets{0, 4, 0, 4});
  connect(add, &Button::touchUpInside, this, [this] { addTimerToScene(); });
  addTimerButton_ = add;
  auto* cancel = new Button(header);
  cancel->setObjectName("cancelTimerButton");
  cancel->setGeometry(10, 4, 80, buttonH);
  cancel->setBackgroundImage(imageNamed("bg_button_normal", cancel->size()));
  cancel->setTitle(text("cancel"));
  cancel->setTitleColor(kButtonText);
  cancel->setTitleAdjustsFontSizeToFitWidth(true);
  cancel->setVisible(isPanelOpen());
  connect(cancel, &Button::touchUpInside, this, [this] { cancelAddTimer(); });
  cancelTimerButton_ = cancel;
  // Kept so that the destructor can find headers that never got a parent.
  headers_.push_back(header);
  return header;
}

// ---- the add panel -------------------------------------------------------------------------------

void ShowSceneTimerViewController::setWeekPicture(int n, const QString& name) {
  // The name is remembered even if the button is absent or has no size yet, so layoutPanel can
  // make the right picture later. The number is 1 to 7, as in the tags.
  weekPictures_[n - 1] = name;
  Button* b = weekBtns_[n - 1];
  if (b) b->setBackgroundImage(imageNamed(name, b->size().isEmpty() ? QSize(40, 36) : b->size()));
}

void ShowSceneTimerViewController::setWeekByTheWorkMode() {
  // Bit n - 1 belongs to button n. A mask of 0x05, for example, gives buttons 1 and 3 the normal
  // picture and the other five the gray one.
  for (int n = 1; n <= 7; ++n) setWeekPicture(n, (theWorkMode_ >> (n - 1)) & 1 ? "bg_button_normal" : "bg_button_gray");
}

void ShowSceneTimerViewController::setToBeSelectedTime() {
  for (Button* b : {hourBtn_.data(), minuteBtn_.data(), secnodBtn_.data()}) b->setTitle("00");
}

// One button serves two steps. With the panel closed, a click opens it with fresh values; with it
// open, a click checks the entries and sends the task. A failed check returns with the panel still
// open and the entries kept, so they can be corrected.
void ShowSceneTimerViewController::addTimerToScene() {
  // Until a confirmed task is sent and the panel has closed, the header's button (rebuilt as
  // "addtimer" under the same finger) does not open the panel again: the second click of a
  // double click on "sureAdd" lands on it.
  if (addUnderWay_ || panelClosing_) return;
  if (!isPanelOpen()) {
    // Everything is reset at each opening, so nothing of an earlier entry, sent or cancelled,
    // carries over.
    addSceneTimerType_ = 1;
    theWorkMode_ = 0x7F;
    titleField_->clear();
    setWeekByTheWorkMode();
    setToBeSelectedTime();
    // The panel grows from nothing to its frame.
    const QRect panel = panelFrame();
    addTimerBackView_->setGeometry(panel.x(), panel.y(), panel.width(), 0);
    addTimerBackView_->show();
    addTimerBackView_->raise();
    layoutPanel();
    cancelAnimation(tableAnimation_);  // a closing that is still under way ends here
    panelAnimation_ = animate(kPanelSeconds, {animateGeometry(addTimerBackView_, panel)}, {}, this);
    layoutViews();
    reloadTheSceneTimerTableView();
    return;
  }
  // An open value list closes first, whatever the checks say.
  hideTheSelectTimeTableViwe();
  titleField_->clearFocus();
  const QString typed = titleField_->text();
  // The limit counts UTF-8 bytes, not characters: a name of five Chinese characters at three bytes
  // each already takes 15.
  const QByteArray utf8 = typed.toUtf8();
  if (utf8.isEmpty()) {
    Toast::alertWithDefaultColorMSG(text("inputTaskName"));
    return;
  }
  if (utf8.size() > kMaxNameBytes) {
    Toast::alertWithDefaultColorMSG(text("taskNameLen").replace("%d", QString::number(kMaxNameBytes)));
    return;
  }
  // An empty day mask is refused, so a task that is sent has at least one day set.
  if (theWorkMode_ == 0) {
    Toast::alertWithDefaultColorMSG(text("selectWorkmode"));
    return;
  }
  if (!sceneInformation_) return;
  auto task = std::make_shared<TaskTimerAction>();
  task->setTaskName(utf8.toStdString());
  task->setWorkMode(theWorkMode_);
  // The titles hold only "00" or a row number from the value list, so they convert to 0 to 23 here
  // and 0 to 59 below and fit into eight bits.
  task->setHour(static_cast<std::uint8_t>(hourBtn_->title().toInt()));
  task->setMinute(static_cast<std::uint8_t>(minuteBtn_->title().toInt()));
  task->setSecond(static_cast<std::uint8_t>(secnodBtn_->title().toInt()));
  task->setExecuteSceneID(sceneInformation_->senceID());
  task->setTaskenable(true);
  // Set on the main queue before the work is handed over and cleared there when the result
  // arrives, whether good or bad.
  addUnderWay_ = true;
  closePanel();

  // The command runs in the background; its result is handled on the main queue.
  const TaskTimerAction copy = *task;
  // Holding the scene itself sends the result to the scene the task was made for, even if the
  // screen has been closed by then. The screen is held only weakly, so a slow gateway does not
  // keep it alive.
  std::shared_ptr<SenceInfo> scene = sceneInformation_;
  QPointer<ShowSceneTimerViewController> self(this);
  JNI_iOS_SDK* link = &automationLink();
  dispatchGlobal([link, copy, task, scene, self] {
    const int result = link->addTimerTaskByTaskTimerAction(copy);
    mainQueue().post([result, task, scene, self] {
      if (self) self->addUnderWay_ = false;
      // A result below 1 is a failure, and the scene's list then stays as it was.
      if (result < 1) {
        Toast::alertWithDefaultColorMSG(text("addSceneTimerFai"));
        return;
      }
      auto& list = scene->sceneTimerTaskArray();
      const std::string name = *task->taskName();
      // A task with the same name is replaced, and the new one goes to the end: adding B to A, B,
      // C gives A, C, B.
      auto same = std::find_if(list.begin(), list.end(), [&](const auto& t) { return t && sameName(t->taskName(), name); });
      if (same != list.end()) list.erase(same);
      list.push_back(task);
      if (self) self->reloadTheSceneTimerTableView();
      Toast::alertWithDefaultColorMSG(text("addSceneTimerScu"));
    });
  });
}

// Shared by confirming and cancelling. The panel disappears at once, and only the table's growth
// back to the full view is animated.
void ShowSceneTimerViewController::closePanel() {
  addSceneTimerType_ = 0;
  hideTheSelectTimeTableViwe();
  // An opening still under way is stopped first, so it cannot go on resizing the panel that is
  // hidden next.
  cancelAnimation(panelAnimation_);
  if (addTimerBackView_) {
    addTimerBackView_->resize(addTimerBackView_->width(), 0);
    addTimerBackView_->hide();
  }
  cancelAnimation(tableAnimation_);
  if (timerTableView_) {
    panelClosing_ = true;
    QPointer<ShowSceneTimerViewController> self(this);
    // The flag set above falls when this animation ends, and until then addTimerToScene ignores
    // clicks.
    tableAnimation_ = animate(kPanelSeconds, {animateGeometry(timerTableView_, view()->rect())}, [self] {
      if (self) self->panelClosing_ = false;
    });
  }
  // Rebuilds the header, since its button titles and the cancel button depend on whether the panel
  // is open.
  reloadTheSceneTimerTableView();
}

void ShowSceneTimerViewController::cancelAddTimer() {
  titleField_->clearFocus();
  // Hidden directly, without the short delay of closeValueList, which then finds no visible list
  // when closePanel calls it.
  if (selectTimeTableView_) selectTimeTableView_->hide();
  closePanel();
}

void ShowSceneTimerViewController::weekBtnClick(Button* button) {
  hideTheSelectTimeTableViwe();
  const int bit = button->tag() - 1;
  if (bit < 0 || bit > 6) return;
  // Flips the one bit and leaves the others: from 0x7F, a click on the button with tag 3 gives
  // 0x7F ^ 0x04 = 0x7B. The mask keeps the eighth bit clear.
  theWorkMode_ = static_cast<std::uint8_t>((theWorkMode_ ^ (1u << bit)) & 0x7F);
  setWeekPicture(button->tag(), (theWorkMode_ >> bit) & 1 ? "bg_button_normal" : "bg_button_gray");
}

// ---- the value list ------------------------------------------------------------------------------

Button* ShowSceneTimerViewController::timeButton(unsigned type) const {
  // Any type other than 0 and 1 means the seconds.
  return type == 0 ? hourBtn_.data() : type == 1 ? minuteBtn_.data() : secnodBtn_.data();
}

bool ShowSceneTimerViewController::isValueListShown() const {
  // In Qt a widget also counts as not visible while a parent is hidden, so a list on a hidden
  // screen is not placed or closed.
  return selectTimeTableView_ && selectTimeTableView_->isVisible();
}

void ShowSceneTimerViewController::placeValueList() {
  Button* b = timeButton(currentSelectTableType_);
  // Upright, 0.4 of the window's height; wide, down to 10 points above the screen's foot. Beside
  // its button by the kit's drop-down rule (below it where that room takes it, else above,
  // else shortened to the larger side), following the button while it shows.
  const QPoint at = b->mapTo(view(), QPoint(0, b->height()));
  const QWidget* w = view()->window();
  // In a portrait window 640 high this asks for 256. In landscape, with a view 320 high and the
  // button ending at 41, it asks for 320 - 41 - 10 = 269. The call below raises anything smaller
  // to one row.
  const int wanted = isGoingToPortrait_ ? int(0.4 * (w ? w->height() : view()->height())) : view()->height() - at.y() - 10;
  showDropDown(selectTimeTableView_, b, std::max(kValueRowHeight, wanted), [this] { closeValueList(false); });
}

// The list is created at the first click and then reused for all three time buttons; only the
// type, the position and the rows change.
void ShowSceneTimerViewController::timeBtnClick(Button* button) {
  if (!selectTimeTableView_) {
    selectTimeTableView_ = new TableView(TableViewStyle::Plain, view());
    selectTimeTableView_->setObjectName("selectTimeTableView");
    selectTimeTableView_->setBackgroundColor(Qt::white);
    selectTimeTableView_->setRowHeight(kValueRowHeight);
    selectTimeTableView_->setStyleSheet("#selectTimeTableView { border: 1px solid lightgray; border-radius: 3px; }");
    selectTimeTableView_->setDataSource(this);
    selectTimeTableView_->setDelegate(this);
    selectTimeTableView_->hide();
  }
  titleField_->clearFocus();
  const unsigned type = unsigned(std::clamp(button->tag(), 1, 3) - 1);
  // A second click on the same button leaves the open list as it is, including where the user has
  // scrolled to.
  if (isValueListShown() && type == currentSelectTableType_) return;
  // Set before placing and reloading, because the button to hang on, the number of rows and the
  // marked value all depend on it.
  currentSelectTableType_ = type;
  selectTimeTableView_->setContentOffset(QPoint(0, 0));
  selectTimeTableView_->setWindowOpacity(1);
  // Counts the showings, so that a hide still waiting from an earlier one can tell that it is out
  // of date.
  ++valueListShows_;
  placeValueList();
  // Follows the placing, because new rows take their width from the list's viewport.
  selectTimeTableView_->reloadData();
  const int rows = type == 0 ? 24 : 60;
  const int h = selectTimeTableView_->height();
  // Puts the current value near the middle. With a height of 256, minute 30 gives 30 * 44 - 128 =
  // 1192, within the limit of 2640 - 256 = 2384. Hour 2 would give -40 and is held at 0, the top.
  const int offset = std::clamp(button->title().toInt() * kValueRowHeight - h / 2, 0,
                                std::max(0, rows * kValueRowHeight - h));
  selectTimeTableView_->setContentOffset(QPoint(0, offset), true);
}

void ShowSceneTimerViewController::tableViewDidSelectRowAtIndexPath(TableView* tv, IndexPath ip) {
  if (tv != selectTimeTableView_) return;  // task rows do nothing
  // The title is the only store of the chosen value: addTimerToScene reads it back when the task
  // is made.
  timeButton(currentSelectTableType_)->setTitle(QString::number(ip.row));
  hideTheSelectTimeTableViwe();
}

void ShowSceneTimerViewController::hideTheSelectTimeTableViwe() { closeValueList(true); }

void ShowSceneTimerViewController::closeValueList(bool dropKeyboard) {
  // Done before the visibility test, so the keyboard goes away even when no list is open.
  if (dropKeyboard && titleField_) titleField_->clearFocus();
  if (!isValueListShown()) return;
  // It fades out over 0.1 s; a list shown again meanwhile stays.
  const std::uint64_t shown = valueListShows_;
  QPointer<TableView> list = selectTimeTableView_;
  QPointer<ShowSceneTimerViewController> self(this);
  mainQueue().postAfter(Millis(100), [list, self, shown] {
    // If the list was closed at showing 3 and opened again as showing 4, the numbers differ and
    // this old hide does nothing.
    if (list && self && self->valueListShows_ == shown) list->hide();
  });
}

// ---- deleting ------------------------------------------------------------------------------------

void ShowSceneTimerViewController::tableViewCommitEditingStyle(TableView* tv, EditingStyle style, IndexPath ip) {
  if (tv != timerTableView_ || style != EditingStyle::Delete || !sceneInformation_) return;
  const auto& tasks = sceneInformation_->sceneTimerTaskArray();
  // The row comes from the table, and the list may have become shorter since the last reload.
  if (ip.row < 0 || ip.row >= int(tasks.size())) return;
  toDelete_ = tasks[ip.row];  // this task, whatever the list does meanwhile
  auto* alert = new AlertView(text("sureToDelete"), QString(), this, text("cancel"), {text("sure")});
  alert->setObjectName("deleteAlert");
  // Remembered so that the answer can be matched to this question; an answer from any other alert
  // is ignored.
  deleteAlert_ = alert;
  alert->show();
}

void ShowSceneTimerViewController::alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex) {
  if (alert != deleteAlert_) return;
  // Both members are cleared before the answer is looked at, so a cancel also lets go of the task,
  // and a repeated answer from the same alert is ignored.
  deleteAlert_ = nullptr;
  std::shared_ptr<TaskTimerAction> task = std::move(toDelete_);
  // Index 1 is the confirming button; any other answer deletes nothing.
  if (buttonIndex != 1 || !task) return;
  const lintel::gateway::Text name = task->taskName();
  std::shared_ptr<SenceInfo> scene = sceneInformation_;
  QPointer<ShowSceneTimerViewController> self(this);
  JNI_iOS_SDK* link = &automationLink();
  dispatchGlobal([link, name, task, scene, self] {
    // The gateway deletes by name, so the name is taken along beside the task. Nothing is removed
    // locally until this call has succeeded.
    const int result = link->deleteATaskByTaskName(name);
    mainQueue().post([result, name, task, scene, self] {
      if (result < 1) {
        Toast::alertWithDefaultColorMSG(text("deleteFailed"));
        return;
      }
      // Compares pointers, so only the very task the user confirmed leaves the scene's list,
      // wherever it stands by now.
      if (scene) std::erase(scene->sceneTimerTaskArray(), task);
      Toast::alertWithDefaultColorMSG(text("deleteSuccess"));
      if (self) self->reloadTheSceneTimerTableView();
      // The hub's list is searched by name instead, so entries that are separate objects for the
      // same task go too. This happens even if the screen has been closed.
      std::erase_if(hub()->alltheTasksArray(), [&](const auto& t) { return t && t->taskName() == name; });
    });
  });
}
