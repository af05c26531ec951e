// The hub: its one object, the five tabs, the navigation bar with the exit button, the user
// mode, reloading the selected tab and clearing the lists.
#include "MainInterface/DetailTabBarViewController.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QThread>
#include <cstring>
#include <mutex>

#include "MainInterface/DetailViewControllers/Automation/GroupViewController.h"
#include "MainInterface/DetailViewControllers/Automation/SceneViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradViewController.h"
#include "MainInterface/HubAppBridge.h"
#include "MainInterface/HubInternal.h"
#include "app/ViewExtensions.h"
#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayUpgrade.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/log.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/controls.h"
#include "platform/ui/navigation_controller.h"

using lintel::platform::mainQueue;

namespace lintel::hub {

// Climbs from the object's own class through its base classes, so a subclass of the named class
// counts too. Names are compared as text: a class inside a namespace reports its qualified name,
// and one without Q_OBJECT reports the name of its nearest base that has it. Null gives false.
bool isKindOf(const QObject* object, const char* className) {
  if (!object) return false;
  for (const QMetaObject* m = object->metaObject(); m; m = m->superClass()) {
    if (std::strcmp(m->className(), className) == 0) return true;
  }
  return false;
}

// Looks up the text signature, so "reloadDeviceTableView" is searched as
// "reloadDeviceTableView()": a method that takes arguments, or one not registered with the
// meta-object system, is not found. Inherited methods are.
bool answers(const QObject* object, const char* method) {
  if (!object) return false;
  const QByteArray signature = QByteArray(method) + "()";
  return object->metaObject()->indexOfMethod(signature.constData()) >= 0;
}

// The direct connection runs the method in the calling thread before this returns, so callers must
// already be on the main thread. Checking first makes a missing method a plain false instead of a
// Qt warning.
bool invoke(QObject* object, const char* method) {
  if (!answers(object, method)) return false;
  return QMetaObject::invokeMethod(object, method, Qt::DirectConnection);
}

QString localized(const char* key) { return QString::fromStdString(lintel::platform::localizedString(key)); }

}  // namespace lintel::hub

using namespace lintel::hub;

namespace {

// An empty screen standing in for a tab whose own screen is not supplied.
class PlaceholderTab : public ZqDefaultViewController {
 public:
  explicit PlaceholderTab(const QString& title) { setTitle(title); tabBarItem()->setTitle(title); }
};

const QColor kBarBlue(10, 80, 161);

}  // namespace

DetailTabBarViewController* DetailTabBarViewController::defaultDetailTabBarViewController() {
  static DetailTabBarViewController* hub = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    auto make = [] {
      // Lives for the process; parented so that no container adopts (and deletes) it.
      hub = new DetailTabBarViewController(JNI_iOS_SDK::defaultJNI_iOS_SDK(), QCoreApplication::instance());
      // Still inside the once block, so no caller receives the hub before its neighbours are
      // connected.
      connectHubToApplication(hub);
    };
    QCoreApplication* app = QCoreApplication::instance();
    // A QObject belongs to the thread that creates it, so a first call from another thread has the
    // application's thread build the hub and waits for it; this needs that thread's event loop to
    // be running. On the application's own thread a blocking queued call would deadlock, hence the
    // direct make() there.
    if (app && QThread::currentThread() != app->thread()) {
      QMetaObject::invokeMethod(app, make, Qt::BlockingQueuedConnection);
    } else {
      make();
    }
  });
  return hub;
}

DetailTabBarViewController::DetailTabBarViewController(JNI_iOS_SDK& link, QObject* parent)
    : TabBarController(parent), link_(link) {
  // This pointer shares the token's count but points at the hub, so releasing it never deletes the
  // hub.
  asDelegate_ = std::shared_ptr<JNIOperatingDelegate>(lifeToken_, static_cast<JNIOperatingDelegate*>(this));
  naviItem_ = navigationItem();
}

DetailTabBarViewController::~DetailTabBarViewController() {
  // The link's weak reference expires with the token.
  asDelegate_.reset();
  // Both pointers share one count, so both must go: with the token still held, a weak reference
  // could be locked to a hub that is being destroyed.
  lifeToken_.reset();
}

// Only the first call builds the tabs. The device and about factories are read here once, so the
// neighbours must be set beforehand; setting them later does not replace a placeholder.
DetailTabBarViewController* DetailTabBarViewController::initTabBarWithViewControllers() {
  if (tabsInstalled_) return this;
  tabsInstalled_ = true;
  // The order of the pushes fixes the tab indexes, and reloadTheDetailsTableView relies on them: 0
  // groups, 1 scenes, 2 devices, 3 door viewer.
  std::vector<lintel::platform::ViewController*> tabs;
  tabs.push_back(new GroupViewController);
  tabs.push_back(new SceneViewController);
  tabs.push_back(neighbours_.makeDeviceTab ? neighbours_.makeDeviceTab() : new PlaceholderTab(localized("device")));
  tabs.push_back(new YKDiviradViewController);
  tabs.push_back(neighbours_.makeAboutTab ? neighbours_.makeAboutTab() : new PlaceholderTab(localized("about")));
  setViewControllers(tabs);
  return this;
}

void DetailTabBarViewController::viewDidLoad() {
  TabBarController::viewDidLoad();
  // Titles white, the selected one a light red that reads on the gateway blue (pure red does
  // not: contrast 2:1).
  tabBar()->setTintColor(QColor(0xFF, 0xB3, 0xB3));
  tabBar()->setUnselectedItemTintColor(Qt::white);
  tabBar()->setBarTintColor(kBarBlue);
  groupMemberCallBackCount_ = 0;
  taskDetailCallBackCount_ = 0;
  // The hub has to be the link's delegate before it asks for the gateway's data, since the answers
  // come back through that role. The two counters are reset ahead of both.
  start();
  getUsefulInformationFromCurrentConnectedGateway();
  // Black behind the tabs, for the hub's own view only: a rule without a selector would
  // paint every view of every tab black as well.
  view()->setObjectName("hubView");
  view()->setStyleSheet("#hubView { background-color: black; }");
  QPointer<DetailTabBarViewController> self(this);
  // The weak pointer turns this into a no-op if the hub is gone after 2.5 s. The tab reloaded is
  // the one selected by then, not the one selected now.
  mainQueue().postAfter(lintel::platform::Millis(2500), [self] {
    if (self) self->reloadTheDetailsTableView();
  });
}

void DetailTabBarViewController::viewWillAppear(bool animated) {
  TabBarController::viewWillAppear(animated);
  // Runs on each appearance, so a flag left set while another screen covered the hub does not
  // survive the return.
  isPermittingJoinGateway_ = false;
  naviItem_ = navigationItem();
  if (auto* nav = navigationController()) {
    nav->navigationBar()->setBarTintColor(kBarBlue);
    nav->navigationBar()->setTitleTextAttributes(Qt::white, nav->navigationBar()->titleFont());
  }
  buildExitButton();
}

bool DetailTabBarViewController::shouldAutorotate() const {
  // Rotation is left to the selected tab; the fallback applies only while no tab is selected.
  if (auto* selected = selectedViewController()) return selected->shouldAutorotate();
  return true;
}

int DetailTabBarViewController::supportedInterfaceOrientations() const {
  if (auto* selected = selectedViewController()) return selected->supportedInterfaceOrientations();
  return TabBarController::supportedInterfaceOrientations();
}

// Needs naviItem_ to be set, which viewWillAppear does just before. The button is held weakly: if
// it has been deleted, the next appearance builds a new one; otherwise only its title and
// visibility are refreshed.
void DetailTabBarViewController::buildExitButton() {
  if (!exitButton_) {
    auto* button = new lintel::platform::Button;
    button->setObjectName("exitButton");
    button->setGeometry(0, 2, 50, 30);
    button->setImage(lintel::platform::imageNamed("icon_back_normal"), lintel::platform::StateNormal);
    button->setImage(lintel::platform::imageNamed("icon_back_pressed"), lintel::platform::StateHighlighted);
    button->setTitleColor(Qt::white);  // on the dark bar (the kit's blue does not read there)
    button->setBorder(0.5, Qt::transparent);
    button->setCornerRadius(5);
    QObject::connect(button, &QAbstractButton::clicked, this, [this] { exitButtonTapped(); });
    exitButton_ = button;
    naviItem_->setLeftBarButtonItem(new lintel::platform::BarButtonItem(button));
  }
  updateExitButton();
}

void DetailTabBarViewController::updateExitButton() {
  if (!exitButton_) return;
  exitButton_->setTitle(localized("exitMain"));
  autoFitFontSizeToFitTheButtonWithscale(exitButton_, 0.6);
  // Under a pushed screen the bar shows that screen's buttons: a mode set meanwhile (a login
  // on the gateway link) leaves the button to the bar, and viewWillAppear sets it on the way back.
  if (auto* nav = navigationController(); nav && nav->topViewController() != this) return;
  exitButton_->setHidden(theCurrentLoginMode_ != 1);
}

// In manager mode a tap only returns to mode 0 and stays in the hub. In any other mode it empties
// the lists and dismisses the navigation controller, if there is one.
void DetailTabBarViewController::exitButtonTapped() {
  if (theCurrentLoginMode_ == 1) {
    setTheCurrentLoginMode(0);
    if (neighbours_.alertWithDefaultColorMSG) neighbours_.alertWithDefaultColorMSG(localized("managerModeLeft"));
    reloadTheDetailsTableView();
    // updateExitButton leaves the visibility alone while another screen is on top; this hides the
    // button in that case too.
    if (exitButton_) exitButton_->setHidden(true);
    return;
  }
  clearData();
  if (auto* nav = navigationController()) nav->dismissViewControllerAnimated(true);
}

void DetailTabBarViewController::setTheCurrentLoginMode(qint64 mode) {
  const qint64 old = theCurrentLoginMode_;
  theCurrentLoginMode_ = mode;
  // Observed on every set: the exit button follows the mode.
  updateExitButton();
  // Emitted after the new mode is stored, so a slot that reads the property sees the new value.
  // Setting the same mode again still emits, for example (1, 1).
  emit theCurrentLoginModeChanged(mode, old);
}

void DetailTabBarViewController::reloadTheDetailsTableView() {
  QPointer<DetailTabBarViewController> self(this);
  mainQueue().post([self] {
    if (!self) return;
    // Selection is read when the block runs, so a tab change made after the request is respected.
    // Index and class must both match: a placeholder at index 2 gets no reload, and neither does
    // the about tab.
    QObject* selected = self->selectedViewController();
    switch (self->selectedIndex()) {
      case 0:
        if (isKindOf(selected, "GroupViewController")) invoke(selected, "reloadGroupManagerType");
        break;
      case 1:
        if (isKindOf(selected, "SceneViewController")) invoke(selected, "reloadSceneManagerType");
        break;
      case 2:
        if (isKindOf(selected, "DeviceViewController")) invoke(selected, "reloadDeviceTableView");
        break;
      case 3:
        if (isKindOf(selected, "YKDiviradViewController")) invoke(selected, "reloadDeviceTableView");
        break;
      default:
        break;
    }
  });
}

void DetailTabBarViewController::scheduleCoalescedReload(const char* className, const char* method) {
  QObject* selected = selectedViewController();
  if (!isKindOf(selected, className)) return;
  // The raw pointer serves only as a map key and is not dereferenced; the call itself goes through
  // the QPointer below.
  const auto key = std::make_pair(static_cast<const QObject*>(selected), std::string(method));
  // A reload asked earlier for the key is void from now on.
  pendingReloads_.erase(key);
  if (!answers(selected, method)) return;
  QPointer<QObject> screen(selected);
  QPointer<DetailTabBarViewController> self(this);
  std::string name(method);
  // Example: a request at 0 s gets number 7, another for the same key at 1 s gets 8. At 1.5 s the
  // first block finds 8 in the map and returns; at 2.5 s the second finds its own number and
  // reloads.
  const std::uint64_t number = ++reloadsAsked_;
  pendingReloads_[key] = number;
  mainQueue().postAfter(kReloadDelay, [self, screen, key, name, number] {
    if (!self) return;
    const auto it = self->pendingReloads_.find(key);
    if (it == self->pendingReloads_.end() || it->second != number) return;
    // Removed before the call, because the screen's reload may schedule another one and change the
    // map.
    self->pendingReloads_.erase(it);
    if (screen) invoke(screen.data(), name.c_str());
  });
}

// Each call posts its own reload, with no merging. The screen is fixed at the time of the call, so
// it is reloaded even if another tab is selected before the block runs.
void DetailTabBarViewController::reloadSelectedTabNow(const char* className, const char* method) {
  QPointer<QObject> screen(selectedViewController());
  if (!isKindOf(screen.data(), className)) return;
  std::string name(method);
  mainQueue().post([screen, name] {
    if (screen) invoke(screen.data(), name.c_str());
  });
}

void DetailTabBarViewController::reloadSelectedTabTile(const char* className, const char* method, std::uint32_t uid) {
  QPointer<QObject> screen(selectedViewController());
  if (!isKindOf(screen.data(), className)) return;
  std::string name(method);
  mainQueue().post([screen, name, uid] {
    if (!screen) return;
    // The lookup compares text, so a screen must declare the parameter as quint32; another
    // spelling of the same type is not found and leads to the full reload.
    if (screen->metaObject()->indexOfMethod("reloadDeviceTile(quint32)") >= 0)
      QMetaObject::invokeMethod(screen.data(), "reloadDeviceTile", Qt::DirectConnection, Q_ARG(quint32, uid));
    else
      invoke(screen.data(), name.c_str());
  });
}

// The lists are emptied before the tabs are told, so a tab that reads them in its hubDataCleared
// finds them empty. Tabs without that method are passed over. Clearing the view array drops weak
// pointers only; the widgets stay.
void DetailTabBarViewController::clearData() {
  model_.clear();
  deviceModelViewArray_.clear();
  // The tabs live for the process: those that keep a choice of the session (the device tab's
  // type filter and order) drop it with the lists.
  for (lintel::platform::ViewController* tab : viewControllers()) invoke(tab, "hubDataCleared");
  if (neighbours_.ykDiviradExit) neighbours_.ykDiviradExit();
}

void DetailTabBarViewController::setBadgeNumberWithDeviceInfo(const DeviceInfo& device) { model_.addBadge(device.uId()); }

// The source is chosen anew on each call: the application's list if it supplies one, else the
// hub's own. Callers change the list through the reference, so do not keep it across a change of
// neighbours.
lintel::platform::Array& DetailTabBarViewController::savedAccounts() {
  if (neighbours_.userNameAndPassArray) {
    if (lintel::platform::Array* list = neighbours_.userNameAndPassArray()) return *list;
  }
  return ownSavedAccounts_;
}

// Picks a string-table key from the device id; an id not listed keeps "unknownDevice". The keys
// are lookup text, so their spelling must stay in step with the table.
QString DetailTabBarViewController::deviceType(const DeviceInfo& device) const {
  const char* key = "unknownDevice";
  switch (device.deviceId()) {
    case 0x0000: key = "switch"; break;
    case 0x0002: {
      static const char* const ways[] = {"one", "two", "three", "four"};
      const int n = device.smartPlugNumber();
      // The name is joined from two strings: 2 gives the text of "two" followed by that of
      // "smartSwitch". A count outside 1 to 4 returns an empty string, not the unknown-device
      // name, and keeps the array index in range.
      if (n < 1 || n > 4) return QString();
      return localized(ways[n - 1]) + localized("smartSwitch");
    }
    case 0x0004: key = "scenceSwitch"; break;
    case 0x0009: key = "socket"; break;
    case 0x000A: key = "doorLock"; break;
    case 0x0060: key = "magnetometer"; break;
    case 0x0101: key = "dimmingLight"; break;
    case 0x0102: key = "colouredLantern"; break;
    case 0x0105: key = "adjustableColorLantern"; break;
    case 0x0106: key = "floodlight"; break;
    case 0x0107: key = "humanBodyInfrared"; break;
    case 0x0110: case 0x0220: key = "colorTemperatureLight"; break;
    case 0x0161: key = "infraredRemoteControl"; break;
    case 0x0162: key = "customDefDevice"; break;
    case 0x0202: key = "curtain"; break;
    case 0x0210: key = "philipslights"; break;
    case 0x0301: case 0x0302: key = "humiture"; break;
    case 0x0308: key = "combustibleGas"; break;
    case 0x0309: key = "pm2.5"; break;
    case 0x0310: key = "smoke"; break;
    case 0x0340: key = "dotmatrixdisplay"; break;
    case 0x0403: key = "soundandlightalarm"; break;
    case 0x0402:
      // This id covers several sensors, told apart by zone type: 0x002A gives "water", while
      // 0x0028 and 0x8000 both give "smoke". An unlisted zone type leaves "unknownDevice".
      switch (device.zoneType()) {
        case 0x0000: key = "CIE"; break;
        case 0x000D: key = "humanBodyInfrared"; break;
        case 0x0015: key = "magnetometer"; break;
        case 0x0028: case 0x8000: key = "smoke"; break;
        case 0x002A: key = "water"; break;
        case 0x002B: key = "combustibleGas"; break;
        case 0x002C: key = "emergencyBtn"; break;
        case 0x002D: key = "vibration"; break;
        case 0x010F: key = "infraredRemoteControl"; break;
        case 0x0115: key = "keyFob"; break;
        case 0x021D: key = "keyPad"; break;
        default: break;
      }
      break;
    default:
      break;
  }
  return localized(key);
}
