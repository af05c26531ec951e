// The hub's outlets to the open screen: the learned infrared code, task details and sensor
// reports, and the screens that register themselves with the process's hub.
#include <gtest/gtest.h>

#include "MainInterface/DetailViewControllers/Automation/GroupShowViewController.h"
#include "MainInterface/DetailViewControllers/Automation/SetDeviceTimerViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradViewController.h"
#include "MainInterface/DetailViewControllers/IR/IRStudySuccessDelegate.h"
#include "hub_fixture.h"
#include "platform/strings.h"

using namespace hubtest;

namespace {

class Learner : public IRStudySuccessDelegate {
 public:
  // Copies the bytes into the record, so the comparison after the callback does not depend on how
  // long the hub keeps its buffer.
  void studySuccessWithDelaultLen(std::int32_t total, std::int32_t now, const lintel::platform::Data& data) override {
    calls.push_back({total, now, data});
  }
  struct Call {
    std::int32_t total, now;
    lintel::platform::Data data;
  };
  std::vector<Call> calls;
};

class SensorScreen : public QObject, public SensorDataComeDelegate {
 public:
  void sensorDataComeWithSensor(const std::shared_ptr<DeviceInfo>& d) override { sensors.push_back(d->uId()); }
  void sensorDeviceTaskComeWithSensor(const std::shared_ptr<DeviceInfo>& d,
                                      const std::shared_ptr<TaskDeviceAction>& t) override {
    // The task name is optional. A missing one is logged as an empty string before the "@", so the
    // call still counts.
    tasks.push_back(t->taskName().value_or("") + "@" + std::to_string(d->uId()));
  }
  std::vector<std::uint32_t> sensors;
  std::vector<std::string> tasks;
};

}  // namespace

TEST_F(HubTest, TheLearnedCodeReachesTheLearningScreenOnTheMainQueue) {
  auto learner = std::make_shared<Learner>();
  // The hub asks this function for the learning screen instead of holding a delegate. Replacing
  // the function later in the test is therefore enough to make the screen disappear.
  hub->neighbours().IRStudyDelegate = [learner] { return learner; };
  const lintel::platform::Data code{1, 2, 3, 4};
  hub->iOSSDK_GetIRstudyData(112, 4, code);
  // Nothing may arrive inside the report call itself; the screen is called once settle() runs the
  // main queue.
  EXPECT_TRUE(learner->calls.empty());
  settle();
  ASSERT_EQ(learner->calls.size(), 1u);
  EXPECT_EQ(learner->calls[0].total, 112);
  EXPECT_EQ(learner->calls[0].data, code);
  // No learning screen: nothing is kept for later.
  hub->neighbours().IRStudyDelegate = [] { return std::shared_ptr<IRStudySuccessDelegate>(); };
  hub->iOSSDK_GetIRstudyData(112, 4, code);
  settle();
  EXPECT_EQ(learner->calls.size(), 1u);
}

TEST_F(HubTest, SensorReportsAndDeviceTaskDetailsReachTheSensorScreen) {
  SensorScreen screen;
  hub->setSensorDelegate(&screen);
  auto d = device(0x20, 1, 0x0402, "门磁", 0, 0x15);
  hub->iOSSDK_GetANewDevice(d);
  auto& defaults = lintel::platform::UserDefaults::standardUserDefaults();
  // The switch has to be set before the report, since the test expects silent mode to be on once
  // the report has been handled.
  defaults.setBool(true, DetailTabBarViewController::kMuteSwitchKey);
  hub->iOSSDK_GetTheSensorUpdatedDataByUid(d->uId(), {{"number", 0x21}}, 0x0500, 0x0080);
  EXPECT_TRUE(hub->isSilentMode());
  // The user defaults belong to the whole process, so the switch is emptied again rather than left
  // on for later tests.
  defaults.setObject({}, DetailTabBarViewController::kMuteSwitchKey);
  // If this report were applied to the listed device, its reading would be 1. The checks below
  // still find 0x21 from the first report, and the screen hears of one device only.
  hub->iOSSDK_GetTheSensorUpdatedDataByUid(0xBEEF, {{"number", 1}}, 0x0500, 0x0080);  // unknown: dropped
  EXPECT_EQ(d->Sensordata(), 0x21u);
  EXPECT_EQ(d->clusterId(), 0x0500);
  EXPECT_EQ(d->attribID(), 0x0080);
  // The sensor screen hears of it on the main queue.
  EXPECT_TRUE(screen.sensors.empty());
  settle();
  EXPECT_EQ(screen.sensors, (std::vector<std::uint32_t>{d->uId()}));

  auto task = std::make_shared<TaskDeviceAction>(d->uId(), 0x0402, 1, 1, 0, 0, 3, std::string("报警"), true);
  hub->iOSSDK_GetDeviceTaskDetails(task);
  // The same task again: the device keeps one entry for it, but the callback count and the screen
  // both go to 2. Duplicates are dropped from the list, not from the reporting.
  hub->iOSSDK_GetDeviceTaskDetails(task);
  EXPECT_EQ(d->sensorLinkedTaskArray().size(), 1u);
  EXPECT_EQ(hub->taskDetailCallBackCount(), 2u);
  EXPECT_EQ(screen.tasks.size(), 2u);
}

TEST_F(HubTest, ScreensRegisterWithTheProcessHubWhileShown) {
  auto* processHub = DetailTabBarViewController::defaultDetailTabBarViewController();
  ASSERT_EQ(processHub, DetailTabBarViewController::defaultDetailTabBarViewController());

  auto d = device(0x30, 1, 0x0009, "插座");
  SetDeviceTimerViewController timers(0, d, {});
  int timerReloads = 0;
  // Connected before the screen appears, so the 2 expected below is the total of the reloads from
  // appearing and from the timer notice.
  QObject::connect(&timers, &SetDeviceTimerViewController::timerTableReloaded, [&] { ++timerReloads; });
  timers.viewWillAppear(false);
  EXPECT_EQ(processHub->gotTimerInfoDelegate(), &timers);
  EXPECT_EQ(timers.title(),
            QString::fromStdString(lintel::platform::localizedString("deviceTime")) + QStringLiteral(":插座"));
  // The timer is added to the shared device, not to the screen. The screen shows it only because
  // it reads the device's list again when told of new timer information.
  d->timerArray().push_back(std::make_shared<TimerInfo>());
  timers.receiveANewTimerInformation();
  EXPECT_EQ(timers.timers().size(), 1u);
  EXPECT_EQ(timerReloads, 2);

  GroupShowViewController show;
  auto group = std::make_shared<GroupInfo>();
  group->deviceArray().push_back(d);
  show.setGroupInformation(group);
  int memberReloads = 0;
  QObject::connect(&show, &GroupShowViewController::memberTableReloaded, [&] { ++memberReloads; });
  show.viewWillAppear(false);
  EXPECT_EQ(processHub->stateChangedDelegate(), &show);
  // This device is not a member of the shown group and must cause no reload. The next call, for a
  // member, gives the single reload that is counted.
  show.deviceOnOffStateChanged(device(0x31, 1, 0x0009));
  show.deviceOnOffStateChanged(d);
  settle();
  EXPECT_EQ(memberReloads, 1);

  // This hub lives as long as the process, unlike the fixture's own hub, so it is emptied before
  // other tests can meet it.
  processHub->clearData();
}

TEST_F(HubTest, TheViewerTabTitlesItsButtonByTheUserMode) {
  hub->initTabBarWithViewControllers();
  auto* viewer = qobject_cast<YKDiviradViewController*>(hub->viewControllers()[3]);
  ASSERT_NE(viewer, nullptr);
  hub->setSelectedIndex(3);
  // The title is set during the queued reload of the selected viewer tab, and on the hub's own
  // navigation item. That is why each mode is followed by a reload and settle() before the title
  // is read.
  hub->reloadTheDetailsTableView();
  settle();
  ASSERT_NE(hub->naviItem()->rightBarButtonItem(), nullptr);
  EXPECT_EQ(hub->naviItem()->rightBarButtonItem()->title(), QStringLiteral("配置"));
  hub->setTheCurrentLoginMode(1);
  hub->reloadTheDetailsTableView();
  settle();
  EXPECT_EQ(hub->naviItem()->rightBarButtonItem()->title(), QStringLiteral("添加"));
}
