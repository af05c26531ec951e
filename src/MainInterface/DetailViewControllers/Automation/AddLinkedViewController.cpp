/*
 * Builds the form for one linkage task, keeps the user's choices, and sends the finished task on
 * the automation link. Controls are created once in viewDidLoad, while viewWillAppear loads the
 * lists before it writes the button titles and lays out the view, so the sensor has to be set by
 * then. This object is data source and delegate of both tables, and the callbacks tell them apart
 * by pointer. For the shared drop-down, theConditionType_ also says which list is meant: 1 for
 * conditions, 2 for values. Choices are held as row numbers and a scene id until saveBtnClick
 * encodes them. The send runs on a background queue, and its result is handled on the main queue.
 */
#include "MainInterface/DetailViewControllers/Automation/AddLinkedViewController.h"

#include <algorithm>

#include <QFontMetrics>

#include "MainInterface/DefaultHub.h"
#include "MainInterface/DetailViewControllers/Automation/AutomationLook.h"
#include "Common/Toast.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Automation/AutomationLink.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/qt/composed_text.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/drop_down.h"
#include "platform/ui/gestures.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;

namespace {

constexpr int kDropDownRowHeight = 40;
constexpr int kSceneRowHeight = 44;
// Index of the first scene offered. Skipping by position relies on the hub keeping its built-in
// entries at the front of its array.
constexpr int kBuiltInScenes = 2;
const QColor kChosenGreen(0x4C, 0xB8, 0x4C);

// A scene without a name gives an empty string, so callers need no check of their own.
QString nameOf(const SenceInfo& s) { return QString::fromStdString(s.senceName().value_or("")); }

}  // namespace

AddLinkedViewController::AddLinkedViewController(QObject* parent) : ZqDefaultViewController(parent) {}

AddLinkedViewController::~AddLinkedViewController() = default;

// ---- building ------------------------------------------------------------------------------------

void AddLinkedViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  selectedRow_.reset();
  selectedSceneID_.reset();
  // An unset row is read as row 0 both by showButtonTitles and by saveBtnClick, so untouched
  // buttons show the very entries that would be encoded.
  conditionRow_.reset();
  conditionValueRow_.reset();
  // 0 means that neither button has been pressed yet; the drop-down then reports no rows.
  theConditionType_ = 0;
  conditionArray_.clear();
  conditionValueArray_.clear();
  view()->setObjectName("addLinkedView");
  // The selector names this one object, so the white background does not cascade to the child
  // widgets as an unqualified rule would.
  view()->setStyleSheet("#addLinkedView { background-color: white; }");

  auto label = [this](const char* name, const QString& s) {
    auto* l = new Label(view());
    l->setObjectName(name);
    l->setText(s);
    l->setBackgroundColor(Qt::transparent);
    l->setAdjustsFontSizeToFitWidth(true);
    return l;
  };
  linkLabel_ = label("linkLabel", text("linkTask"));
  linkNameTextField_ = new QLineEdit(view());
  linkNameTextField_->setObjectName("linkNameTextField");
  linkNameTextField_->setPlaceholderText(text("inputTaskName"));
  alertLabel_ = label("alertLabel", text("alert"));
  alertButton_ = new Button(view());
  alertButton_->setObjectName("alertButton");
  alertButton_->setImage(imageNamed("icon_check_normal", QSize(26, 26)));
  connect(alertButton_, &Button::touchUpInside, this, [this] { alertButtonClick(); });

  conditionBack_ = new ImageView(view());
  conditionBack_->setObjectName("conditionBack");
  conditionLabel_ = label("conditionLabel", text("condition_C"));
  conditionLabel_->setTextColor(kButtonText);
  auto dropButton = [this](const char* name) {
    auto* b = new Button(view());
    b->setObjectName(name);
    b->setTitleColor(kButtonText);
    b->setTitleAdjustsFontSizeToFitWidth(true);
    return b;
  };
  conditionButton_ = dropButton("conditionButton");
  connect(conditionButton_, &Button::touchUpInside, this, [this] { conditionButtonClick(); });
  conditionValueButton_ = dropButton("conditionValueButton");
  connect(conditionValueButton_, &Button::touchUpInside, this, [this] { conditionValueButtonClick(); });

  // The scene row's texts stand on the header picture.
  auto* sceneBack = new ImageView(view());
  sceneBack->setObjectName("sceneBack");
  sceneLabel_ = label("sceneLabel", QString("%1:").arg(text("selectLinkScene")));
  sceneLabel_->setTextColor(kButtonText);
  selectedSceneNameLabel_ = label("selectedSceneNameLabel", text("haventSelScene"));
  selectedSceneNameLabel_->setTextColor(kButtonText);
  selectedSceneNameLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  sceneTableView_ = new TableView(TableViewStyle::Grouped, view());
  sceneTableView_->setObjectName("sceneTableView");
  sceneTableView_->setDataSource(this);
  sceneTableView_->setDelegate(this);

  conditionTableView_ = new TableView(TableViewStyle::Plain, view());
  conditionTableView_->setObjectName("conditionTableView");
  conditionTableView_->setDataSource(this);
  conditionTableView_->setDelegate(this);
  // Has to agree with tableViewHeightForRowAtIndexPath and with the height worked out in
  // resetConditionTableViewFrame, hence the shared constant.
  conditionTableView_->setRowHeight(kDropDownRowHeight);
  // Hidden until a button asks for it. Visibility itself is the open or closed state, read back
  // through isDropDownShown.
  conditionTableView_->hide();

  // Touches beside the controls end editing and close the drop-down; buttons and list rows
  // keep their own touches.
  new TapGestureRecognizer(view(), [this](QPoint) { viewTapGesture(); });
  auto* press = new LongPressGestureRecognizer(view(), [this](LongPressGestureRecognizer*, GestureState s) {
    // A long press passes through several states; acting on Began alone runs the handler once,
    // while the finger is still down.
    if (s == GestureState::Began) viewTapGesture();
  });
  press->setMinimumPressDuration(0.6);
}

void AddLinkedViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  isGoingToPortrait_ = isPortrait(interfaceOrientation()) || interfaceOrientation() == OrientationUnknown;
  // Must come before showButtonTitles, which picks its texts from the arrays filled here.
  loadTheData();
  const QString device = theCurrentDeviceInfo_ ? QString::fromStdString(theCurrentDeviceInfo_->deviceName().value_or(""))
                                               : QString();
  setTitle(composedText("addLinkTask", device));
  // This method runs on every appearance, so the button and its connection are made the first time
  // and then reused. A second connection would call saveBtnClick twice for one touch.
  if (!saveButton_) {
    saveButton_ = new Button;
    saveButton_->setObjectName("saveButton");
    saveButton_->resize(60, 40);
    saveButton_->setBackgroundImage(imageNamed("icon_setting_normal", QSize(60, 40)));
    saveButton_->setBackgroundImage(imageNamed("icon_setting_pressed", QSize(60, 40)), StateHighlighted);
    saveButton_->setTitle(text("save"));
    saveButton_->setTitleColor(Qt::white);  // on the blue "icon_setting_normal" picture
    connect(saveButton_, &Button::touchUpInside, this, [this] { saveBtnClick(); });
    navigationItem()->setRightBarButtonItem(new BarButtonItem(saveButton_));
  }
  // Titles are rebuilt from the kept rows, so a choice made earlier still shows when the user
  // comes back to this screen.
  showButtonTitles();
  resetViewFrame();
}

void AddLinkedViewController::loadTheData() {
  // Emptied first: a second appearance shows the lists once.
  conditionArray_.clear();
  conditionValueArray_.clear();
  // Without a sensor the lists are empty: the buttons get empty titles, the drop-down has no rows,
  // and saveBtnClick returns at once.
  lists_ = theCurrentDeviceInfo_ ? lintel::linkage::listsFor(theCurrentDeviceInfo_->deviceId(), theCurrentDeviceInfo_->zoneType())
                                 : lintel::linkage::SensorLists{};
  // Both text arrays derive from lists_, and saveBtnClick hands the same lists_ to encode together
  // with the row numbers. Refill all three together, or a row would stand for a different entry
  // than the one displayed.
  conditionArray_ = lintel::linkage::conditionTexts(lists_);
  conditionValueArray_ = lintel::linkage::valueTexts(lists_);
  refreshScenes();
}

void AddLinkedViewController::refreshScenes() {
  scenes_.clear();
  const auto& all = hub()->allTheSencesArray();
  // With five scenes in the hub, entries 2, 3 and 4 become rows 0, 1 and 2. With two or fewer the
  // loop does not run and the list stays empty.
  for (std::size_t i = kBuiltInScenes; i < all.size(); ++i) scenes_.push_back(all[i]);
  // loadTheData is public and may run before viewDidLoad has made the table, so the pointer is
  // checked.
  if (sceneTableView_) sceneTableView_->reloadData();
}

void AddLinkedViewController::showButtonTitles() {
  // Picks the text of a row: no choice counts as row 0, and a row outside the list gives an empty
  // string. Row 4 kept from a longer list therefore reads as empty in a list of three, not past
  // its end.
  auto entry = [](const QStringList& list, const std::optional<int>& row) {
    const int r = row.value_or(0);
    return r >= 0 && r < list.size() ? list[r] : QString();
  };
  conditionButton_->setTitle(entry(conditionArray_, conditionRow_));
  conditionValueButton_->setTitle(entry(conditionValueArray_, conditionValueRow_));
}

void AddLinkedViewController::viewDidLayoutSubviews() { resetViewFrame(); }

void AddLinkedViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o,
                                                                                   double duration) {
  ZqDefaultViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, duration);
  isGoingToPortrait_ = isPortrait(o);
  // The layout is posted to a later turn of the main queue. The guarded pointer becomes null if
  // the controller is destroyed before that turn comes.
  QPointer<AddLinkedViewController> self(this);
  mainQueue().post([self] {
    if (self) self->resetViewFrame();
  });
}

void AddLinkedViewController::resetViewFrame() {
  // Layout callbacks can arrive before the controls exist; until then there is nothing to place.
  if (!isViewLoaded() || !sceneTableView_) return;
  const int w = view()->width();
  linkLabel_->setGeometry(10, 10, 80, 30);
  linkNameTextField_->setGeometry(90, 10, w - 100, 30);
  alertLabel_->setGeometry(10, 48, 80, 30);
  alertButton_->setGeometry(90, 48, 30, 30);
  conditionBack_->setGeometry(0, 86, w, 30);
  conditionBack_->setImage(imageNamed("bg_camera_bottom", conditionBack_->size()));
  conditionLabel_->setGeometry(10, 86, w - 20, 30);
  // The 30 points are the left margin, the gap and the right margin, 10 each. A width of 320 gives
  // 145 per button: the first spans 10 to 155, the second 165 to 310.
  const int half = (w - 30) / 2;
  conditionButton_->setGeometry(10, 122, half, 36);
  conditionValueButton_->setGeometry(20 + half, 122, half, 36);
  // Pictures are requested at the button's current size, so this has to follow the setGeometry
  // calls. The same order holds for the two header pictures.
  for (Button* b : {conditionButton_.data(), conditionValueButton_.data()})
    b->setBackgroundImage(imageNamed("bg_button_normal", b->size()));
  // The chosen scene's name takes its line from 8 points after the title's words (at most
  // half the line for the title) to the row's end.
  const int titleW = std::min(w / 2 - 10, QFontMetrics(sceneLabel_->font()).horizontalAdvance(sceneLabel_->text()) + 1);
  sceneLabel_->setGeometry(10, 166, titleW, 30);
  selectedSceneNameLabel_->setGeometry(10 + titleW + 8, 166, w - 10 - (10 + titleW + 8), 30);
  // The table takes what is left below 200 points. The lower bound keeps the height from going
  // negative in a shorter view.
  sceneTableView_->setGeometry(0, 200, w, std::max(0, view()->height() - 200));
  if (auto* sceneBack = view()->findChild<ImageView*>("sceneBack")) {
    sceneBack->setGeometry(0, 164, w, 34);
    sceneBack->setImage(imageNamed("bg_camera_bottom", sceneBack->size()));
  }
  // Comes last because the drop-down is placed against a button whose new position was set above.
  if (isDropDownShown()) resetConditionTableViewFrame();
}

// ---- the alarm box and the drop-down -------------------------------------------------------------

void AddLinkedViewController::alertButtonClick() {
  isAlert_ = !isAlert_;
  alertButton_->setImage(imageNamed(isAlert_ ? "icon_check_selected" : "icon_check_normal", QSize(26, 26)));
}

bool AddLinkedViewController::isDropDownShown() const { return conditionTableView_ && conditionTableView_->isVisible(); }

void AddLinkedViewController::conditionButtonClick() {
  // Set before the list is shown and placed, since the row count, the cell texts and the anchor
  // button all depend on it. If the list is already open for the other button, it stays open and
  // switches its contents.
  theConditionType_ = 1;
  if (!isDropDownShown()) conditionTableView_->show();
  // The scene table is a sibling covering the area below the buttons; raising puts the drop-down
  // in front of it.
  conditionTableView_->raise();
  resetConditionTableViewFrame();
}

void AddLinkedViewController::conditionValueButtonClick() {
  theConditionType_ = 2;
  if (!isDropDownShown()) conditionTableView_->show();
  conditionTableView_->raise();
  resetConditionTableViewFrame();
}

void AddLinkedViewController::resetConditionTableViewFrame() {
  if (!conditionTableView_) return;
  Button* under = theConditionType_ == 2 ? conditionValueButton_.data() : conditionButton_.data();
  // The count decides the wanted height: five entries ask for 5 * 40 = 200 points.
  const int entries = theConditionType_ == 1 ? int(conditionArray_.size())
                      : theConditionType_ == 2 ? int(conditionValueArray_.size())
                                               : 0;
  // Beside its button by the kit's drop-down rule: below it where the screen's room takes every
  // entry, else above it, else shortened to the larger side (its rows scroll); it follows the
  // button while it shows.
  showDropDown(conditionTableView_, under, entries * kDropDownRowHeight, [this] { conditionTableView_->hide(); });
  // One table serves both lists, so its rows may still be those of the other list until it is
  // reloaded.
  conditionTableView_->reloadData();
}

void AddLinkedViewController::viewTapGesture() {
  if (linkNameTextField_ && linkNameTextField_->hasFocus()) linkNameTextField_->clearFocus();
  if (isDropDownShown()) conditionTableView_->hide();
}

// ---- tables --------------------------------------------------------------------------------------

int AddLinkedViewController::tableViewNumberOfRowsInSection(TableView* tv, int) {
  if (tv == conditionTableView_) {
    if (theConditionType_ == 1) return int(conditionArray_.size());
    if (theConditionType_ == 2) return int(conditionValueArray_.size());
    return 0;
  }
  return int(scenes_.size());
}

TableViewCell* AddLinkedViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  if (tv == conditionTableView_) {
    TableViewCell* cell = tv->dequeueReusableCellWithIdentifier("conditionCellID");
    if (!cell) {
      // The background picture is created together with the cell and later found again by its
      // object name, so a reused cell does not collect a second one. Lowering it keeps it behind
      // the text.
      cell = new TableViewCell(TableViewCell::StyleDefault, "conditionCellID");
      auto* back = new ImageView(cell);
      back->setObjectName("conditionRowBack");
      back->lower();
    }
    auto* back = cell->findChild<ImageView*>("conditionRowBack");
    back->setGeometry(0, 0, tv->viewport()->width(), kDropDownRowHeight);
    back->setImage(imageNamed("cell_backImage", back->size()));
    cell->setBackgroundColor(Qt::transparent);
    const QStringList& list = theConditionType_ == 1 ? conditionArray_ : conditionValueArray_;
    // A row beyond the current list yields an empty text instead of an invalid access.
    cell->textLabel()->setText(ip.row < list.size() ? list[ip.row] : QString());
    return cell;
  }
  TableViewCell* cell = tv->dequeueReusableCellWithIdentifier("scenesCellID");
  if (!cell) cell = new TableViewCell(TableViewCell::StyleDefault, "scenesCellID");
  cell->textLabel()->setAdjustsFontSizeToFitWidth(true);
  // The conditional produces a temporary shared_ptr, whose life the const reference extends to the
  // end of the function. A row out of range or an empty entry leads to a blank row.
  const auto& scene = ip.row < int(scenes_.size()) ? scenes_[ip.row] : nullptr;
  cell->textLabel()->setText(scene ? nameOf(*scene) : QString());
  // Id and row must both match. If a refresh moves another scene into the chosen row, the id test
  // fails and that scene is not painted as chosen.
  const bool chosen = scene && selectedSceneID_ && scene->senceID() == *selectedSceneID_ && selectedRow_ == ip.row;
  // The colour is set in both cases because a reused cell may still be green from the row it
  // showed before.
  cell->setBackgroundColor(chosen ? kChosenGreen : QColor(Qt::white));
  return cell;
}

double AddLinkedViewController::tableViewHeightForRowAtIndexPath(TableView* tv, IndexPath) {
  return tv == conditionTableView_ ? kDropDownRowHeight : kSceneRowHeight;
}
double AddLinkedViewController::tableViewHeightForHeaderInSection(TableView*, int) { return 0.1; }
double AddLinkedViewController::tableViewHeightForFooterInSection(TableView*, int) { return 0.1; }

// Drop-down choices change only their own title and row, then close the list and return; the rest
// of the method deals with scenes.
void AddLinkedViewController::tableViewDidSelectRowAtIndexPath(TableView* tv, IndexPath ip) {
  if (tv == conditionTableView_) {
    if (theConditionType_ == 1 && ip.row < conditionArray_.size()) {
      conditionButton_->setTitle(conditionArray_[ip.row]);
      conditionRow_ = ip.row;
    } else if (theConditionType_ == 2 && ip.row < conditionValueArray_.size()) {
      conditionValueButton_->setTitle(conditionValueArray_[ip.row]);
      conditionValueRow_ = ip.row;
    }
    conditionTableView_->hide();
    return;
  }
  tv->deselectRowAtIndexPath(ip, true);
  // Guards the access below against a row that the current scene list no longer has.
  if (ip.row < 0 || ip.row >= int(scenes_.size())) return;
  const auto& scene = scenes_[ip.row];
  // The scene is taken now: a scene list refreshed before the save changes nothing.
  selectedRow_ = ip.row;
  selectedSceneID_ = scene->senceID();
  selectedSceneNameLabel_->setText(composedText("haveSeleScene", nameOf(*scene)));
  // Repaints the whole list, so the earlier choice loses its green as the new one gains it.
  sceneTableView_->reloadData();
}

// ---- saving --------------------------------------------------------------------------------------

void AddLinkedViewController::saveBtnClick() {
  // saving_ stays set from the send until its result arrives, so a second touch in between cannot
  // send the task twice. It is read and written on the main thread only, which is why a plain bool
  // is enough.
  if (saving_ || !theCurrentDeviceInfo_) return;
  const QString typed = linkNameTextField_->text();
  const QByteArray utf8 = typed.toUtf8();
  if (utf8.isEmpty()) {
    Toast::alertWithDefaultColorMSG(text("taskNameCantBeNull"));
    return;
  }
  // The limit counts UTF-8 bytes, not characters: 18 ASCII letters fit, but only six characters of
  // three bytes each.
  if (utf8.size() > kMaxNameBytes) {
    Toast::alertWithDefaultColorMSG(text("taskNameLen").replace("%d", QString::number(kMaxNameBytes)));
    return;
  }
  const std::string name = utf8.toStdString();
  for (const auto& t : hub()->alltheTasksArray()) {
    // Compares exact bytes, so names differing only in case count as different. Empty entries and
    // tasks without a name are passed over.
    if (t && t->taskName() && *t->taskName() == name) {
      Toast::alertWithDefaultColorMSG(text("hasSameNameTask"));
      return;
    }
  }
  if (!selectedSceneID_) {
    Toast::alertWithDefaultColorMSG(text("selectLinkScene"));
    return;
  }
  // Holding its own reference keeps this sensor alive and fixed during the send, even if the
  // controller is given another one or is destroyed.
  const std::shared_ptr<DeviceInfo> sensor = theCurrentDeviceInfo_;
  const lintel::linkage::Pairs pairs = lintel::linkage::encode(lists_, conditionRow_.value_or(0), conditionValueRow_.value_or(0),
                                                               conditionValueButton_->title());
  auto task = std::make_shared<TaskDeviceAction>();
  task->setUID(sensor->uId());
  task->setDeviceID(sensor->deviceId());
  task->setCondition1(pairs.condition1);
  task->setData1(pairs.data1);
  task->setCondition2(pairs.condition2);
  task->setData2(pairs.data2);
  task->setTaskName(name);
  task->setExecuteSceneID(*selectedSceneID_);
  task->setIsAlarm(isAlert_);
  task->setTaskenable(true);

  saving_ = true;
  // The worker sends from a separate value; the shared task object is not touched again until the
  // main queue adds it to the lists.
  const TaskDeviceAction copy = *task;
  QPointer<AddLinkedViewController> self(this);
  // The link is looked up before the dispatch, so replacing it later does not redirect this send.
  // Whatever object it points to has to outlive the call.
  JNI_iOS_SDK* link = &automationLink();
  dispatchGlobal([link, copy, task, sensor, self] {
    const int result = link->addDeviceTaskByTaskDeviceAction(copy);
    // Toasts, the hub's lists and the widgets are handled back on the main queue. A result of 0 or
    // below counts as failure.
    mainQueue().post([result, task, sensor, self] {
      if (result < 1) {
        Toast::alertWithDefaultColorMSG(text("addTaskFail"));
      } else {
        Toast::alertWithDefaultColorMSG(text("addTaskSucc"));
        // Done before self is checked, so the lists learn of the accepted task even when the
        // screen is already gone.
        sensor->sensorLinkedTaskArray().push_back(task);
        // The gateway knows the name from now on: a second task of that name is refused.
        auto info = std::make_shared<TaskInfo>();
        info->setTaskName(task->taskName());
        info->setTaskType(3);
        hub()->alltheTasksArray().push_back(info);
      }
      if (!self) return;
      self->saving_ = false;
      auto* nav = self->navigationController();
      // Pops only while this screen is on top; otherwise the call would close whichever screen the
      // user has opened since.
      if (nav && nav->topViewController() == self) nav->popViewControllerAnimated(true);
    });
  });
}
