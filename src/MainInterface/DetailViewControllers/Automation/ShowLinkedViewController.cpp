/*
 * Shows the linkage tasks of one sensor: its picture and name with an add button on top, and a
 * table of tasks below. Loading the view empties the hub's task list, asks the gateway for all
 * tasks and then for each task's details. While the screen holds the hub's sensor slot, a task
 * reported for this sensor reloads the table. The rows are read straight from the sensor's own
 * task list, with no copy kept here. Each row handles its own deletion and calls back to reload
 * the table.
 */
#include "MainInterface/DetailViewControllers/Automation/ShowLinkedViewController.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QFontMetrics>

#include "MainInterface/DefaultHub.h"
#include "MainInterface/DetailViewControllers/Automation/AutomationLook.h"
#include "Common/LYHudView.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Automation/AddLinkedViewController.h"
#include "MainInterface/DetailViewControllers/Automation/AutomationLink.h"
#include "MainInterface/DetailViewControllers/Automation/LinkageRules.h"
#include "MainInterface/DetailViewControllers/Automation/SensorLindedTableViewCell.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/log.h"
#include "platform/qt/composed_text.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;

namespace {

// Matches kLinkedCellHeight in the cell's file, which places its contents by that number; change
// both together. The cell's background is 105 high, which leaves a gap of 2 between rows.
constexpr int kLinkRowHeight = 107;
// Holds the picture frame, which runs from 10 to 70, and the separator line at 79.
constexpr int kTopHeight = 80;
constexpr int kNameInset = 6;
const QColor kLightGrey(0xD3, 0xD3, 0xD3);

}  // namespace

ShowLinkedViewController::ShowLinkedViewController(QObject* parent) : ZqDefaultViewController(parent) {}

// Covers a screen destroyed without disappearing first; the hub would otherwise keep a pointer to
// it.
ShowLinkedViewController::~ShowLinkedViewController() { releaseSensorSlot(); }

void ShowLinkedViewController::releaseSensorSlot() {
  // Another screen may have taken the slot since: it keeps it.
  hub()->giveBackSensorDelegate(static_cast<SensorDataComeDelegate*>(this));
}

void ShowLinkedViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  view()->setObjectName("showLinkedView");
  view()->setStyleSheet("#showLinkedView { background-color: white; }");
  // The picture in a rounded frame with a thin grey border.
  auto* frame = new View(view());
  frame->setObjectName("iconFrame");
  frame->setCornerRadius(5);
  frame->setBorder(0.5, kLightGrey);
  theIconImageView_ = new ImageView(frame);
  theIconImageView_->setObjectName("theIconImageView");
  textField_ = new QLineEdit(view());
  textField_->setObjectName("textField");
  textField_->setReadOnly(true);
  textField_->setFocusPolicy(Qt::NoFocus);
  // The name cannot be edited here: a field would show the part of a long name its cursor
  // leaves in sight and could never be scrolled to the rest. It is read in a box of the field's
  // look instead, from its start and shortened in its middle where it does not fit, so two
  // names that differ at their start or at their end read apart. The field keeps the name.
  textField_->hide();
  nameBox_ = new View(view());
  nameBox_->setObjectName("nameBox");
  nameBox_->setBackgroundColor(Qt::white);
  nameBox_->setCornerRadius(5);
  nameBox_->setBorder(0.5, kLightGrey);
  nameValueLabel_ = new Label(nameBox_);
  nameValueLabel_->setObjectName("nameValueLabel");
  // Font and text colour are taken from the hidden field, so the label reads as the field would.
  nameValueLabel_->setFont(textField_->font());
  nameValueLabel_->setTextColor(textField_->palette().color(QPalette::Text));
  nameValueLabel_->setBackgroundColor(Qt::transparent);
  nameValueLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  nameValueLabel_->setLineBreakMode(Qt::ElideMiddle);
  addButton_ = new Button(view());
  addButton_->setObjectName("addButton");
  addButton_->setTitle(text("add"));
  addButton_->setTitleColor(kButtonText);
  connect(addButton_, &Button::touchUpInside, this, [this] { addNewTaskBtnClick(); });
  lineView_ = new View(view());
  lineView_->setObjectName("lineView");
  lineView_->setBackgroundColor(kLightGrey);
  theLinkedTaskTableView_ = new TableView(TableViewStyle::Plain, view());
  theLinkedTaskTableView_->setObjectName("theLinkedTaskTableView");
  theLinkedTaskTableView_->setSeparatorStyleNone(true);
  theLinkedTaskTableView_->setBackgroundColor(Qt::transparent);
  // A row has no action of its own; its delete button does the work.
  theLinkedTaskTableView_->setAllowsSelection(false);
  theLinkedTaskTableView_->setDataSource(this);
  theLinkedTaskTableView_->setDelegate(this);
  // Taken before the tasks are requested, so that reports answering the request find this screen
  // in the slot.
  hub()->setSensorDelegate(this);
  refreshTasks();
}

void ShowLinkedViewController::refreshTasks() {
  // Stays up until the last delayed step below dismisses it. Those steps do not depend on this
  // screen, so the HUD also goes when the screen is closed early.
  LYHudView::defaultHudView()->showHUDWithText(text("isGetLinkTask"), LYHudView::Loading, true, Qt::black);
  DetailTabBarViewController* h = hub();
  // The task list belongs to the main thread, where the gateway's task reports are filed.
  h->alltheTasksArray().clear();
  JNI_iOS_SDK* link = &automationLink();
  dispatchGlobal([link] { link->getAllTheTasks(); });
  // 3 s for the task list, then the details of every task (timer tasks too) 0.1 s apart, 1 s
  // for the last answers and 1.5 s more before the HUD goes.
  mainQueue().postAfter(Millis(3000), [h, link] {
    // Reset before the first detail request leaves, so the count starts from zero for this round.
    h->setTaskDetailCallBackCount(0);
    // The names are copied first because the requests are spread over time and the hub's list may
    // change meanwhile.
    std::vector<lintel::gateway::Text> names;
    for (const auto& task : h->alltheTasksArray())
      if (task) names.push_back(task->taskName());
    for (std::size_t i = 0; i < names.size(); ++i) {
      const lintel::gateway::Text name = names[i];
      // Request i leaves 100 * i ms after the list was read, so five tasks go at 0, 100, 200, 300
      // and 400 ms. The timer fires on the main queue, and the gateway call is handed to the
      // background from there.
      mainQueue().postAfter(Millis(100 * static_cast<long long>(i)),
                            [link, name] { dispatchGlobal([link, name] { link->getATaskInfoByTaskName(name); }); });
    }
    // With five tasks this is 3000 ms, 2.6 s after the last request. With none it is 2500 ms, or
    // 5.5 s after the HUD came up.
    mainQueue().postAfter(Millis(100 * static_cast<long long>(names.size()) + 2500), [] {
      LYHudView::defaultHudView()->showHUDWithText(QString(), LYHudView::Dismiss, true, Qt::transparent);
    });
  });
}

void ShowLinkedViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  // Taken again on each appearance, because viewWillDisappear gives the slot up when another
  // screen covers this one.
  hub()->setSensorDelegate(this);
  // An unknown orientation counts as portrait.
  isGoingToPortrait_ = isPortrait(interfaceOrientation()) || interfaceOrientation() == OrientationUnknown;
  const QString name =
      theCurrentDeviceInfo_ ? QString::fromStdString(theCurrentDeviceInfo_->deviceName().value_or("")) : QString();
  setTitle(composedText("smartLink", name));
  resetViewFrame();
  // Picks up tasks added or removed while the screen was covered and received no reports.
  reloadDeviceTaskTimerTableView();
}

void ShowLinkedViewController::viewWillDisappear(bool animated) {
  ZqDefaultViewController::viewWillDisappear(animated);
  releaseSensorSlot();
}

void ShowLinkedViewController::viewDidLayoutSubviews() { resetViewFrame(); }

void ShowLinkedViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o,
                                                                                    double duration) {
  ZqDefaultViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, duration);
  isGoingToPortrait_ = isPortrait(o);
  // The layout is put off to a later turn of the main queue, and the screen may be gone by then.
  QPointer<ShowLinkedViewController> self(this);
  mainQueue().post([self] {
    if (!self) return;
    self->resetViewFrame();
    // The rows take the orientation when they are filled.
    if (self->theLinkedTaskTableView_) self->theLinkedTaskTableView_->reloadData();
  });
}

// Without a sensor the picture for an unknown device is shown; otherwise the device id and zone
// type together choose it.
void ShowLinkedViewController::resetTheIconImage() {
  imageString_ = theCurrentDeviceInfo_
                     ? lintel::linkage::sensorPicture(theCurrentDeviceInfo_->deviceId(), theCurrentDeviceInfo_->zoneType())
                     : QString("icon_device_unkown");
  theIconImageView_->setImage(imageNamed(imageString_, QSize(60, 60)));
}

void ShowLinkedViewController::resetViewFrame() {
  // Layout can run before viewDidLoad has built the views. The table is the last view created
  // there, so once it exists the others used below do too.
  if (!isViewLoaded() || !theLinkedTaskTableView_) return;
  const int w = view()->width();
  theIconImageView_->parentWidget()->setGeometry(10, 10, 60, 60);
  // One point smaller than the frame on each side, so the picture does not cover the frame's
  // border.
  theIconImageView_->setGeometry(1, 1, 58, 58);
  resetTheIconImage();
  const QString name =
      theCurrentDeviceInfo_ ? QString::fromStdString(theCurrentDeviceInfo_->deviceName().value_or("")) : QString();
  // The add button is as wide as its word needs (at least 50 points); the name takes the rest.
  const int addW = std::clamp(QFontMetrics(addButton_->font()).horizontalAdvance(addButton_->title()) + 24, 50, 70);
  // The name starts at 80 and ends 10 points before the button. In a view 320 wide with a button
  // of 50 it gets 170 points, from 80 to 250, and the button takes 260 to 310.
  textField_->setGeometry(80, 25, w - 10 - addW - 10 - 80, 30);
  textField_->setText(name);
  textField_->setCursorPosition(0);
  nameBox_->setGeometry(textField_->geometry());
  // The inset applies on both sides, so a box of 170 gives the text 158. A very narrow view gives
  // width 0, not a negative one.
  nameValueLabel_->setGeometry(kNameInset, 0, std::max(0, nameBox_->width() - 2 * kNameInset), nameBox_->height());
  nameValueLabel_->setText(name);
  addButton_->setGeometry(w - 10 - addW, 25, addW, 30);
  // Both pictures are made for the button's current size, so they have to follow the setGeometry
  // call above.
  addButton_->setBackgroundImage(imageNamed("bg_button_normal", addButton_->size()));
  addButton_->setBackgroundImage(imageNamed("bg_button_gray", addButton_->size()), StateHighlighted);
  lineView_->setGeometry(0, kTopHeight - 1, w, 1);
  // The rows follow the table's width themselves.
  theLinkedTaskTableView_->setGeometry(0, kTopHeight, w, std::max(0, view()->height() - kTopHeight));
}

void ShowLinkedViewController::addNewTaskBtnClick() {
  if (!navigationController()) return;
  auto* editor = new AddLinkedViewController;
  // The editor is given the sensor before it is pushed, so it knows its sensor by the time it
  // appears.
  editor->setTheCurrentDeviceInfo(theCurrentDeviceInfo_);
  navigationController()->pushViewController(editor, true);
}

// Also called by a row after a successful deletion. The signal is sent even when there is no table
// yet.
void ShowLinkedViewController::reloadDeviceTaskTimerTableView() {
  if (theLinkedTaskTableView_) theLinkedTaskTableView_->reloadData();
  emit taskListReloaded();
}

void ShowLinkedViewController::sensorDeviceTaskComeWithSensor(const std::shared_ptr<DeviceInfo>& sensor,
                                                              const std::shared_ptr<TaskDeviceAction>& task) {
  // Reports for other sensors are dropped. The match is by uId, so a different object describing
  // the same sensor still counts.
  if (!sensor || !task || !theCurrentDeviceInfo_ || sensor->uId() != theCurrentDeviceInfo_->uId()) return;
  QPointer<ShowLinkedViewController> self(this);
  // The reload is posted to the main queue instead of being done inside the report's call. The
  // lambda holds the task, so it can still be logged if the screen has closed by then.
  mainQueue().post([self, task] {
    LINTEL_LOGD("linkage", "taskName:%s,con1:%d data1:%d,con2:%d data2:%d,scene:%d ",
                task->taskName().value_or("").c_str(), int(task->condition1()), int(task->data1()),
                int(task->condition2()), int(task->data2()), int(task->executeSceneID()));
    if (self) self->reloadDeviceTaskTimerTableView();
  });
}

// ---- table ---------------------------------------------------------------------------------------

int ShowLinkedViewController::tableViewNumberOfRowsInSection(TableView*, int) {
  // Counted from the sensor's current list on each request; with no sensor the table is empty.
  return theCurrentDeviceInfo_ ? int(theCurrentDeviceInfo_->sensorLinkedTaskArray().size()) : 0;
}

TableViewCell* ShowLinkedViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  auto* cell = qobject_cast<SensorLindedTableViewCell*>(tv->dequeueReusableCellWithIdentifier(SensorLindedTableViewCell::kIdentifier));
  if (!cell) cell = new SensorLindedTableViewCell;
  // The pointer is used without a test because the row count is 0 when there is no sensor, so no
  // cell is asked for then.
  const auto& tasks = theCurrentDeviceInfo_->sensorLinkedTaskArray();
  // A row past the end of the list gets a null task: the cell then shows no name, condition or
  // scene, and its delete button does nothing. Passing this screen lets the cell ask for a reload
  // after a deletion.
  cell->fillWithTaskDeviceAction(ip.row < int(tasks.size()) ? tasks[ip.row] : nullptr, theCurrentDeviceInfo_, this,
                                 isGoingToPortrait_);
  return cell;
}

double ShowLinkedViewController::tableViewHeightForRowAtIndexPath(TableView*, IndexPath) { return kLinkRowHeight; }
double ShowLinkedViewController::tableViewHeightForHeaderInSection(TableView*, int) { return 0; }
double ShowLinkedViewController::tableViewHeightForFooterInSection(TableView*, int) { return 0; }
