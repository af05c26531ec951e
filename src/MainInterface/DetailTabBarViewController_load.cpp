// The hub's delegate role and the initial load after a login.
//
// The six requests (devices, groups, scenes, gateway information, stored infrared code names,
// timers) and the task list go out in this order from one background task: each request
// only queues a frame, the answers come later as reports. 2 s after the task list request the
// hub takes, on the main thread, a copy of the task names that have arrived and asks for each
// task's details, 0.1 s apart. While a firmware upgrade runs the load waits in 5 s steps.
#include <QPointer>

#include "MainInterface/DetailTabBarViewController.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/log.h"

using lintel::platform::Millis;
using lintel::platform::mainQueue;

namespace {
constexpr Millis kUpgradeRetry{5000};
constexpr Millis kTaskDetailsWait{2000};
constexpr Millis kTaskDetailPace{100};
}  // namespace

void DetailTabBarViewController::start() {
  // A new login: whatever was lost before is up again.
  linkLost_ = false;
  link_.setDelegate(asDelegate_);
}

void DetailTabBarViewController::stop() {
  link_.setDelegate({});
  // The release takes its turn now: a login right after this log-out keeps its new link, however
  // late the release runs on its queue.
  lintel::platform::dispatchGlobal(lintel::platform::QueuePriority::Low, link_.releaseInTurn());
}

void DetailTabBarViewController::resetDetailTabBarViewControllerData() {
  getUsefulInformationFromCurrentConnectedGateway();
  reloadTheDetailsTableView();
}

void DetailTabBarViewController::getUsefulInformationFromCurrentConnectedGateway() {
  QPointer<DetailTabBarViewController> self(this);
  if (isUpdatingGateway_) {
    mainQueue().postAfter(kUpgradeRetry, [self] {
      if (self) self->getUsefulInformationFromCurrentConnectedGateway();
    });
    return;
  }
  runInitialLoad();
}

void DetailTabBarViewController::runInitialLoad() {
  JNI_iOS_SDK* link = &link_;
  std::weak_ptr<int> alive = lifeToken_;
  QPointer<DetailTabBarViewController> self(this);
  lintel::platform::dispatchGlobal([link, alive, self] {
    // The results are not examined: with the link down every call refuses at once.
    link->getAllTheDevicesInCurrentGateway();
    link->getAllTheGroupsInCurrentGateway();
    link->getAllTheSencesInCurrentGateway();
    link->getGateWayInfo();
    link->getAllIRDataName();
    link->getTimers();
    link->getAllTheTasks();
    if (alive.expired()) return;
    mainQueue().postAfter(kTaskDetailsWait, [self] {
      if (self) self->requestTaskDetails();
    });
  });
}

void DetailTabBarViewController::requestTaskDetails() {
  taskDetailCallBackCount_ = 0;
  // The names are copied here, on the main thread; the requests go out in the background.
  auto names = std::make_shared<std::vector<lintel::gateway::Text>>();
  for (const auto& task : model_.alltheTasksArray()) {
    if (task->taskName() && !task->taskName()->empty()) names->push_back(task->taskName());
  }
  if (!names->empty()) sendTaskDetail(std::move(names), 0);
}

void DetailTabBarViewController::sendTaskDetail(std::shared_ptr<std::vector<lintel::gateway::Text>> names,
                                                std::size_t index) {
  JNI_iOS_SDK* link = &link_;
  std::weak_ptr<int> alive = lifeToken_;
  QPointer<DetailTabBarViewController> self(this);
  lintel::platform::dispatchGlobal([link, alive, self, names, index] {
    if (alive.expired()) return;
    link->getATaskInfoByTaskName((*names)[index]);
    if (index + 1 >= names->size()) return;
    // The next request is timed from this one, so the requests keep their order.
    mainQueue().postAfter(kTaskDetailPace, [self, names, index] {
      if (self) self->sendTaskDetail(names, index + 1);
    });
  });
}
