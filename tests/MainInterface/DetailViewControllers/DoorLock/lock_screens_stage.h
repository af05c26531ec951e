// The stage of the lock record screens: the hub connected as the application connects it (so
// the screens, the lock-record model and the device history's user button reach it), its link
// on the fake LAN gateway when a test connects it, the fake gateway cloud on loopback for the
// cloud records, a 375 x 667 key window with a navigation controller, and a lock whose two
// files start empty. Virtual time drives the model's delays and the tips.
#pragma once

#include <QTest>
#include <filesystem>

#include "Common/MessageTips.h"
#include "MainInterface/DetailViewControllers/Device/DeviceHistoryCell.h"
#include "MainInterface/DetailViewControllers/Device/DeviceHistoryViewController.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockModel.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockTools.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockRecordsHub.h"
#include "MainInterface/DetailViewControllers/Sensor/GatewayCloud.h"
#include "MainInterface/HubAppBridge.h"
#include "fakes/fake_gateway_peers.h"
#include "fakes/qt/FakeGatewayCloud.h"
#include "hub_fixture.h"
#include "lock_fixture.h"
#include "platform/strings.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"
#include "support/cloud_answers.h"
#include "support/patience.h"

namespace locktest {

using lintel::testing::FakeGatewayCloud;
using CloudRecord = FakeGatewayCloud::Record;

class LockScreensTest : public hubtest::HubTest {
 protected:
  static constexpr char kHistoryPath[] = "/c2/datahistory.php";

  void configure(JNI_iOS_SDK::Config& config) override { config.lanPort = gateway.port(); }
  void SetUp() override {
    HubTest::SetUp();
    cloud = std::make_unique<FakeGatewayCloud>();
    auto& defaults = lintel::platform::UserDefaults::standardUserDefaults();
    defaults.setObject(lintel::platform::Value(cloud->host().toStdString()), lintel::sensor::kGatewayCloudHostKey);
    defaults.setInteger(cloud->port(), lintel::sensor::kGatewayCloudPortKey);
    defaults.setObject(lintel::platform::Value(FakeGatewayCloud::caCertificatePath().toStdString()),
                       lintel::sensor::kGatewayCloudCAFileKey);
    DoorLockModel::sharedInstanced().resetForTests();
    connectHubToApplication(hub);
    hub->setUserName("alice");
    hub->setPassWord("pw");
    lock = device(0x1234, 1, 10, "Front");
    hub->allTheDevicesArray().push_back(lock);
    removeLockFiles(*lock);
    window = std::make_unique<lintel::platform::Window>();
    window->resize(375, 667);
    root = new lintel::platform::ViewController;
    nav = new lintel::platform::NavigationController(root);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    settle();
  }
  void TearDown() override {
    window.reset();
    settle();
    // The cloud gone, every request to it ends (an answer held or in flight as a transport
    // failure) and is handled now, within this case, not by the next case's models.
    cloud.reset();
    EXPECT_TRUE(lintel::testing::everyCloudAnswerHandled([&] { settle(); }));
    lintel::platform::drainGlobalQueues();
    DoorLockModel::sharedInstanced().resetForTests();
    DeviceHistoryViewController::setLockUserScreenMaker(nullptr);
    setLockRecordsHub(nullptr);
    removeLockFiles(*lock);
    HubTest::TearDown();
  }

  // --- the cloud ---
  QList<FakeGatewayCloud::Request> requests() const { return cloud->requestsTo(kHistoryPath); }
  bool waitRequests(int n) {
    return QTest::qWaitFor([&] { settle(); return requests().size() >= n; }, lintel::testing::kPatienceMs);
  }
  // The model's three lists after a head refresh that began with request `first`: the lock
  // list at once, the others 0.2 s apart.
  void letThreeListsGo(int first) {
    ASSERT_TRUE(waitRequests(first + 1));
    advance(200);
    ASSERT_TRUE(waitRequests(first + 2));
    advance(200);
    ASSERT_TRUE(waitRequests(first + 3));
  }
  static QString field(const FakeGatewayCloud::Request& r, const char* name) { return r.field(name); }

  // --- the screens ---
  template <class T>
  T* find(const char* name) {
    return window->findChild<T*>(name);
  }
  void push(lintel::platform::ViewController* screen) {
    nav->pushViewController(screen, false);
    settle();
  }
  // The tips shown over a screen now, loading tips apart.
  static QStringList tips(lintel::platform::ViewController* screen) {
    QStringList out;
    for (QObject* child : screen->view()->children()) {
      auto* tip = qobject_cast<MessageTipView*>(child);
      if (tip && !qobject_cast<LoadMessageView*>(child) && tip->isVisible()) out.append(tip->message());
    }
    return out;
  }
  static bool loading(lintel::platform::ViewController* screen) {
    for (QObject* child : screen->view()->children())
      if (auto* tip = qobject_cast<LoadMessageView*>(child); tip && tip->isVisible()) return true;
    return false;
  }
  // The screen's loading tip gone and every answer of the cloud handled (the lists whose
  // requests the test has seen, not only the first).
  bool waitLoaded(lintel::platform::ViewController* screen) {
    return QTest::qWaitFor(
        [&] {
          settle();
          return !loading(screen) && lintel::sensor::GatewayCloudClient::shared().requestsInFlight() == 0;
        },
        lintel::testing::kPatienceMs);
  }
  // The first line (the user) of every record row of a record table.
  static QStringList rowUsers(lintel::platform::TableView* table) {
    QStringList out;
    for (int i = 0; i < table->numberOfRowsInSection(0); ++i)
      out.append(static_cast<DeviceHistoryCell*>(table->cellForRowAtIndexPath({0, i}))->userIdLabel()->text());
    return out;
  }
  // The toasts on the window now.
  QStringList toasts() {
    settle();
    QStringList out;
    for (auto* l : window->findChildren<lintel::platform::Label*>("toastLabel")) out.append(l->text());
    return out;
  }
  static QString text(const char* key) { return QString::fromStdString(lintel::platform::localizedString(key)); }

  // A pull on a table as a finger does it: pressed, dragged `dy` points (down > 0), let go.
  static void pull(QWidget* table, int dy) {
    const QPoint from = dy > 0 ? QPoint(table->width() / 2, 20) : QPoint(table->width() / 2, table->height() - 20);
    lintel::testing::windowPress(table, from);
    for (int i = 1; i <= 8; ++i) lintel::testing::windowMove(table, from + QPoint(0, dy * i / 8));
    lintel::testing::windowRelease(table, from + QPoint(0, dy));
  }

  lintel::fakes::FakeLanGateway gateway;
  std::unique_ptr<FakeGatewayCloud> cloud;
  std::unique_ptr<lintel::platform::Window> window;
  lintel::platform::ViewController* root = nullptr;
  lintel::platform::NavigationController* nav = nullptr;
  std::shared_ptr<DeviceInfo> lock;
};

}  // namespace locktest
