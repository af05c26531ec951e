#include "MainInterface/DetailViewControllers/Automation/SensorLindedTableViewCell.h"

#include <algorithm>

#include <QFontMetrics>

#include "Common/Toast.h"
#include "MainInterface/DefaultHub.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Automation/AutomationLink.h"
#include "MainInterface/DetailViewControllers/Automation/AutomationLook.h"
#include "MainInterface/DetailViewControllers/Automation/LinkageRules.h"
#include "MainInterface/DetailViewControllers/Automation/ShowLinkedViewController.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/qt/composed_text.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/application.h"

using namespace lintel::platform;

namespace {

constexpr int kLinkedCellHeight = 107;

}  // namespace

SensorLindedTableViewCell::SensorLindedTableViewCell(const QString& reuseIdentifier)
    : TableViewCell(StyleDefault, reuseIdentifier) {
  setSelectionStyle(SelectionNone);
  setBackgroundColor(Qt::transparent);
  backImage_ = new ImageView(contentView());
  backImage_->setObjectName("rowBackground");
  auto label = [this](const char* name, const QString& s = QString()) {
    auto* l = new Label(contentView());
    l->setObjectName(name);
    l->setText(s);
    l->setBackgroundColor(Qt::transparent);
    l->setAdjustsFontSizeToFitWidth(true);
    return l;
  };
  linkLabel_ = label("linkLabel", text("linkTask"));
  linkValueLabel_ = label("linkValueLabel");
  deviceLabel_ = label("deviceLabel", text("linkDevice"));
  deviceValueLabel_ = label("deviceValueLabel");
  conditionLabel_ = label("conditionLabel", text("condition"));
  conditionValueLabel_ = label("conditionValueLabel");
  sceneLabel_ = label("sceneLabel", text("linkScene"));
  sceneValueLabel_ = label("sceneValueLabel");
  deleteBtn_ = new Button(contentView());
  deleteBtn_->setObjectName("deleteBtn");
  deleteBtn_->setTitle(text("delete"));
  deleteBtn_->setTitleColor(Qt::white);
  deleteBtn_->setBackgroundColor(QColor(0xC0, 0x39, 0x2B));  // white reads on it (contrast 5.4)
  deleteBtn_->setCornerRadius(4);
  connect(deleteBtn_, &Button::touchUpInside, this, [this] { deleteButtonClick(); });
}

void SensorLindedTableViewCell::fillWithTaskDeviceAction(const std::shared_ptr<TaskDeviceAction>& task,
                                                         const std::shared_ptr<DeviceInfo>& device,
                                                         ShowLinkedViewController* viewController, bool isPortrait) {
  theCurrentTaskInfo_ = task;
  theCurrentDeviceInfo_ = device;
  theViewController_ = viewController;
  isGoingToPortrait_ = isPortrait;
  backgroundPicture_ = task && task->isAlarm() ? "bg_camera_alert" : "bg_camera_bottom";
  resetSubViewContent();
}

void SensorLindedTableViewCell::resetSubViewContent() {
  const auto& task = theCurrentTaskInfo_;
  const auto& device = theCurrentDeviceInfo_;
  QString name = task ? QString::fromStdString(task->taskName().value_or("")) : QString();
  // The table's word after the name stays whole; a long name loses only its middle.
  if (task && task->isAlarm()) name = composedTextAfter(name, " [%@]", "alert");
  linkValueLabel_->setText(name);
  deviceValueLabel_->setText(device ? QString::fromStdString(device->deviceName().value_or("")) : QString());
  conditionValueLabel_->setText(task && device ? lintel::linkage::conditionText(*device, *task) : QString());
  // The last scene of the hub's list with the task's scene id.
  QString scene;
  if (task)
    for (const auto& s : hub()->allTheSencesArray())
      if (s && s->senceID() == task->executeSceneID()) scene = QString::fromStdString(s->senceName().value_or(""));
  sceneValueLabel_->setText(scene);
  layoutSubviews();
}

void SensorLindedTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  if (!backImage_) return;
  // The row's own width (the list's, less its scroll bar where one shows): the delete button
  // keeps to the row's end, never under the bar.
  const int w = contentView()->width();
  backImage_->setGeometry(0, 0, w, kLinkedCellHeight - 2);
  backImage_->setImage(imageNamed(backgroundPicture_.isEmpty() ? "bg_camera_bottom" : backgroundPicture_, backImage_->size()));
  const QRect deleteFrame(w - 10 - 60, (kLinkedCellHeight - 32) / 2, 60, 32);
  // A value takes its line up to the delete button where the button lies beside it, else up to
  // the row's edge. Values line up at their column; one too long for it starts earlier, 8 points
  // after its line's title, so that a long name is shrunk or shortened only where its whole
  // line is really short.
  Label* left[] = {linkLabel_, deviceLabel_, conditionLabel_, sceneLabel_};
  Label* right[] = {linkValueLabel_, deviceValueLabel_, conditionValueLabel_, sceneValueLabel_};
  constexpr int kTitleX = 10, kTitleW = 70, kValueX = 85, kGap = 8;
  for (int i = 0; i < 4; ++i) {
    const int top = 4 + 25 * i;
    const bool besideDelete = top <= deleteFrame.bottom() && top + 24 > deleteFrame.top();
    const int end = besideDelete ? deleteFrame.left() - 8 : w - 10;
    const int needs = QFontMetrics(right[i]->font()).horizontalAdvance(right[i]->text());
    const int titleNeeds = std::min(kTitleW, QFontMetrics(left[i]->font()).horizontalAdvance(left[i]->text()) + 1);
    const int x = needs > end - kValueX ? std::max(kTitleX + titleNeeds + kGap, end - needs) : kValueX;
    left[i]->setGeometry(kTitleX, top, x == kValueX ? kTitleW : x - kGap - kTitleX, 24);
    right[i]->setGeometry(x, top, std::max(40, end - x), 24);
  }
  deleteBtn_->setGeometry(deleteFrame);
}

// ---- deleting ------------------------------------------------------------------------------------

void SensorLindedTableViewCell::deleteButtonClick() {
  if (!theCurrentTaskInfo_) return;
  toDelete_ = theCurrentTaskInfo_;
  auto* alert = new AlertView(text("sureToDelete"), QString(), this, text("sure"), {text("cancel")});
  alert->setObjectName("linkDeleteAlert");
  alertView_ = alert;
  alert->show();
}

void SensorLindedTableViewCell::alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex) {
  if (alert != alertView_) return;
  alertView_ = nullptr;
  std::shared_ptr<TaskDeviceAction> task = std::move(toDelete_);
  if (buttonIndex != 0 || !task) return;
  const lintel::gateway::Text name = task->taskName();
  std::shared_ptr<DeviceInfo> sensor = theCurrentDeviceInfo_;
  QPointer<ShowLinkedViewController> list = theViewController_;
  // The gateway's task list is asked for again after the delete; its reports refill the
  // hub's list, emptied here on the main thread first.
  hub()->alltheTasksArray().clear();
  JNI_iOS_SDK* link = &automationLink();
  dispatchGlobal([link, name, sensor, list] {
    const int result = link->deleteATaskByTaskName(name);
    link->getAllTheTasks();
    mainQueue().post([result, name, sensor, list] {
      if (result < 1) {
        Toast::alertWithDefaultColorMSG(text("deleteFailed"));
        return;
      }
      if (sensor)
        std::erase_if(sensor->sensorLinkedTaskArray(), [&](const auto& t) { return t && t->taskName() == name; });
      Toast::alertWithDefaultColorMSG(text("deleteSuccess"));
      if (list) list->reloadDeviceTaskTimerTableView();
      std::erase_if(hub()->alltheTasksArray(), [&](const auto& t) { return t && t->taskName() == name; });
    });
  });
}
