#include "app/AppDelegate.h"

#include <QDateTime>
#include <utility>
#include <QTimeZone>
#include <QFileInfo>
#include <QLocale>
#include <map>

#include "Common/LYHudView.h"
#include "Common/MsgPlaySound.h"
#include "Common/MyStatusBarTipsWindow.h"
#include "Common/Toast.h"
#include "MainInterface/DetailViewControllers/Divirad/ConnectView.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockHistoryViewController.h"
#include "MainInterface/DetailViewControllers/Sensor/LocalNotificationAlertView.h"
#include "MainInterface/DetailViewControllers/Sensor/ZqNudgerModel.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/system_sound.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"
#include "viewer/Call/Call.h"
#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"
#include "viewer/WebSocket/OstraCloudConfig.h"
#include "viewer/ffmpeg/ffmpeg_loader.h"

using namespace lintel::platform;

namespace {

// The tip of a notice, tapped: the notice list comes up.
class NoticeTipTap : public StatusBarTapDelegate {
 public:
  void tapWithWindow(MyStatusBarTipsWindow*) override {
    LocalNotificationAlertView* list = LocalNotificationAlertView::instanceLocalNotificationAlertView();
    if (list->isNowHidden()) list->show();
  }
};

constexpr char kTag[] = "app";
constexpr std::uint16_t kDoorLockDeviceId = 10;
const std::string kWarningSign = "\xE2\x9A\xA0\xEF\xB8\x8F";  // "⚠️"

AppDelegate*& current() {
  static AppDelegate* delegate = nullptr;
  return delegate;
}


// A door that rings stays above what the application lays over the window by itself (the
// notice list, the reconnect's HUD as the window is restored): its panel answers a visitor at
// the door now.
void keepRingPanelOnTop(Window* window) {
  ConnectView* ring = YKDiviradModel::sharedIndtanced().ringPanel();
  if (ring && !ring->isLeaving() && window && ring->parentWidget() == window) window->addSubview(ring);
}

// The stand-in for the login screen until it is built: an empty white screen.
class StandInLoginScreen : public ViewController {
 public:
  void viewDidLoad() override {
    view()->setObjectName("loginStandIn");
    view()->setAutoFillBackground(true);
    QPalette pal = view()->palette();
    pal.setColor(QPalette::Window, Qt::white);
    view()->setPalette(pal);
  }
};

}  // namespace

AppDelegate::AppDelegate() : AppDelegate(Services{}) {}

AppDelegate::AppDelegate(Services services) : services_(std::move(services)) {
  localNotificationsArray_.reserve(5);
  current() = this;
}

AppDelegate::~AppDelegate() {
  *alive_ = false;
  if (current() == this) current() = nullptr;
  if (ApplicationLifecycle::shared().delegate() == this) ApplicationLifecycle::shared().setDelegate(nullptr);
  LocalNotificationAlertView::setNoticeSource({}, {});
  delete window_.data();
}

AppDelegate* AppDelegate::defaultDelegate() { return current(); }

PushService& AppDelegate::push() const {
  return services_.pushService ? *services_.pushService : pushService();
}
LocalNotificationCenter& AppDelegate::notices() const {
  return services_.notificationCenter ? *services_.notificationCenter : localNotificationCenter();
}
JNI_iOS_SDK& AppDelegate::link() const {
  return services_.gatewayLink ? *services_.gatewayLink : JNI_iOS_SDK::defaultJNI_iOS_SDK();
}
UserDefaults& AppDelegate::defaults() const {
  return services_.userDefaults ? *services_.userDefaults : UserDefaults::standardUserDefaults();
}

ViewController* AppDelegate::theCurrentIRSceneVC() const { return theCurrentIRSceneVC_.data(); }
void AppDelegate::setTheCurrentIRSceneVC(ViewController* vc) { theCurrentIRSceneVC_ = vc; }

bool AppDelegate::isMuteSwitchOn() { return UserDefaults::standardUserDefaults().boolForKey(kMuteSwitchKey); }

// --- launch -----------------------------------------------------------------------------------

bool AppDelegate::didFinishLaunchingWithOptions(const Dictionary& launchOptions) {
  logCrashRecord();
  YKDiviradModel::sharedIndtanced();
  push().registerForRemoteNotificationConfig(PushService::TypeAlert | PushService::TypeBadge | PushService::TypeSound,
                                             this);
  push().setupWithOption(launchOptions, kPushAppKey, kPushChannel, true, std::string());
  installUncaughtExceptionHandler(&defaults());

  localNotificationsArray_.clear();
  localNotificationsArray_.reserve(5);
  Value stored = getTheLocalNotis();
  if (stored.isArray()) {
    for (const Value& record : stored.array()) localNotificationsArray_.push_back(record);
  }

  shouldUpdateGateway_ = true;
  isNowMainInterface_ = false;
  isStillConnect_ = false;
  reconnectCount_ = 0;
  currentLoginMode_ = 0;

  delete window_.data();
  window_ = new Window;
  window_->setObjectName("mainWindow");
  window_->setAutoFillBackground(true);
  QPalette pal = window_->palette();
  pal.setColor(QPalette::Window, Qt::white);
  window_->setPalette(pal);
  window_->makeKeyAndVisible();
  // The background and the foreground follow the window's state (minimised or hidden, then
  // restored), not its focus: a click back into the window is only a click.
  ApplicationLifecycle::shared().watchWindow(window_);

  userNameAndPassArray_ = defaults().arrayForKey(kSavedAccountsKey);

  ViewController* root = loginScreen_ ? loginScreen_->loginViewController() : nullptr;
  window_->setRootViewController(root ? root : new StandInLoginScreen);

  std::weak_ptr<bool> alive = alive_;
  mainQueue().postAfter(Millis(1000), [alive] {
    if (alive.lock()) YKDiviradModel::sharedIndtanced().setIsForeground(true);
  });

  Application::sharedApplication().setApplicationIconBadgeNumber(0);
  removeNotification();

  LocalNotificationAlertView::setNoticeSource([this] { return localNotificationsArray_; },
                                              [this] { clearLocalNotificationArray(); });
  // The notice list's pop-up is made (hidden, in the window) once the window has painted:
  // nothing shows it before. One made already (an earlier launch) is hidden now; one made in
  // between (stored notices shown as the window came up) is left as it is.
  if (LocalNotificationAlertView::exists()) {
    LocalNotificationAlertView::instanceLocalNotificationAlertView()->hide();
  } else {
    std::weak_ptr<bool> launched = alive_;
    afterFirstPaint([launched] {
      if (launched.lock() && !LocalNotificationAlertView::exists())
        LocalNotificationAlertView::instanceLocalNotificationAlertView()->hide();
    });
  }

  link().setLanguageType(static_cast<std::uint8_t>(getCurrentLanguage()));

  // The FFmpeg libraries are not loaded with the program (a good part of its start): they
  // load on a worker a second after the window's first paint (while loading they hold the
  // dynamic loader, which the first paint may need), so that a call or a clip does not wait
  // for them.
  afterFirstPaint([] {
    mainQueue().postAfter(Millis(1000), [] { dispatchGlobal([] { lintel::viewer::ffmpeg::load(); }); });
  });
  return true;
}

void AppDelegate::logCrashRecord() {
  adoptSignalCrashFile(defaults());
  Value reason = defaults().objectForKey(kCrashReasonKey);
  Value stack = defaults().objectForKey(kCrashStackKey);
  Value info = defaults().objectForKey(kCrashStackInfoKey);
  auto describe = [](const Value& v) {
    if (v.isArray()) {
      std::string lines;
      for (const Value& line : v.array()) lines += "\n" + line.toString();
      return lines;
    }
    if (v.isDictionary()) {
      std::string pairs;
      for (const auto& [key, value] : v.dictionary()) pairs += " " + key + "=" + value.toString();
      return pairs;
    }
    return v.toString();
  };
  if (!reason.isNull()) LINTEL_LOGE(kTag, "Cracshh ------    %s  ", describe(reason).c_str());
  if (!stack.isNull()) LINTEL_LOGE(kTag, "Cracshh ------    %s ", describe(stack).c_str());
  if (!info.isNull()) LINTEL_LOGE(kTag, "Cracshh -    -----    %s ", describe(info).c_str());
}

// --- toast, language --------------------------------------------------------------------------

void AppDelegate::alertWithDefaultColorMSG(const QString& message) { Toast::alertWithDefaultColorMSG(message); }

int AppDelegate::getCurrentLanguage() {
  // The gateway's default device names follow the string table's language, so that every
  // screen reads in one language (LINTEL_LANG).
  const std::string table = lintel::platform::currentLanguage();
  if (table.rfind("en", 0) == 0) return 1;
  if (table.rfind("zh", 0) != 0) LINTEL_LOGI(kTag, "preferred language %s", table.c_str());
  return 0;
}

// --- alarm notices ------------------------------------------------------------------------------

void AppDelegate::addLocalNotification(const QString& text, unsigned type, const std::shared_ptr<DeviceInfo>& device) {
  std::uint32_t uid = device ? device->uId() : 0;
  std::uint16_t deviceId = device ? device->deviceId() : 0;
  std::weak_ptr<bool> alive = alive_;
  QString copy = text;
  mainQueue().post([this, alive, copy, type, uid, deviceId] {
    if (alive.lock()) raiseNotice(copy, type, uid, deviceId);
  });
}

QString AppDelegate::noticeRecordBody(const QString& text, unsigned type, std::uint16_t deviceId,
                                      const QString& nickName, const QString& userStr) {
  if (type == 5) return QString::fromStdString(kWarningSign) + text;
  if (deviceId != kDoorLockDeviceId) return text;
  // Lock texts read "[name]- event": the lock user goes between the name and the event. The
  // text is cut once, after the name's closing bracket, so a name or event holding "-"
  // keeps it; a lock text of another form is kept whole.
  int cut = text.indexOf("]-");
  if (cut < 0) return text;
  QString user = nickName.isEmpty() ? userStr : nickName;
  return text.left(cut + 1) + user + "--" + text.mid(cut + 2);
}

void AppDelegate::raiseNotice(const QString& text, unsigned type, std::uint32_t uid, std::uint16_t deviceId) {
  LocalNotification n;
  n.soundName = type == 5 ? "sub.caf" : "sms-received1.caf";
  n.timeZone = QDateTime::currentDateTime().timeZone().id().toStdString();
  n.fireDate = std::chrono::system_clock::now() + std::chrono::milliseconds(100);
  // An alarm notice fires once: a daily repeat would raise the same alarm again every day.
  n.repeatIntervalSeconds = 0;
  n.alertTitle = localizedString("protectInfo");
  n.alertBody = (type == 5 ? text + QString::fromStdString(kWarningSign) : text).toStdString();
  n.alertAction = localizedString("openApp");
  n.alertLaunchImage = "Default";
  n.userInfo = Dictionary{{"user", Value("Torvim")}, {"deviceuId", Value(std::to_string(static_cast<int>(uid)))}};
  notices().scheduleLocalNotification(n);

  QString nick = hub_ ? hub_->userNickName() : QString();
  QString user = hub_ ? hub_->userStr() : QString();
  QString body = noticeRecordBody(text, type, deviceId, nick, user);

  auto fireMs = std::chrono::duration_cast<std::chrono::milliseconds>(n.fireDate.time_since_epoch()).count();
  QDateTime fire = QDateTime::fromMSecsSinceEpoch(fireMs).toLocalTime();
  QString time = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", fire.date().year(), fire.date().month(),
                                   fire.date().day(), fire.time().hour(), fire.time().minute(), fire.time().second());
  localNotificationsArray_.push_back(Value(Dictionary{
      {"localNotiBody", Value(body.toStdString())},
      {"localNotiTime", Value(time.toStdString())},
      {"localNotiUserInfo", Value(n.userInfo)},
      {"localNotiType", Value(static_cast<long long>(type))},
  }));

  LocalNotificationAlertView* popUp = LocalNotificationAlertView::instanceLocalNotificationAlertView();
  if (!popUp->isNowHidden()) popUp->reloadNotifications();

  bool silent = hub_ ? hub_->isSilentMode() : isMuteSwitchOn();
  if (silent) {
    MsgPlaySound::initSystemShake().play();
  } else {
    playSoundWithSoundName(n.soundName == "sms-received1.caf" ? "noti" : "alarming", "caf");
  }
  if (!noticeTipTap_) noticeTipTap_ = std::make_unique<NoticeTipTap>();
  MyStatusBarTipsWindow::shareTipsWindow()->showTipsWithImage(imageNamed("notificationImage"),
                                                              QString::fromStdString(n.alertBody), 3, noticeTipTap_.get());
}

void AppDelegate::showStoredNotices() {
  if (localNotificationsArray_.empty()) return;
  LocalNotificationAlertView* list = LocalNotificationAlertView::instanceLocalNotificationAlertView();
  if (list->isNowHidden()) list->show();
  keepRingPanelOnTop(window_);
}

void AppDelegate::clearLocalNotificationArray() {
  localNotificationsArray_.clear();
  removeNotification();
  writeTheLocalNotiToFile();
}

void AppDelegate::writeTheLocalNotiToFile() {
  // The store writes its file whole at once; nothing waits here.
  defaults().setObject(Value(localNotificationsArray_), kNoticesKey);
}

Value AppDelegate::getTheLocalNotis() const {
  Value stored = defaults().objectForKey(kNoticesKey);
  return stored.isArray() ? stored : Value();
}

void AppDelegate::removeNotification() { notices().cancelAllLocalNotifications(); }

bool AppDelegate::playSoundWithSoundName(const QString& name, const QString& type) {
  static std::map<QString, std::uint32_t> ids;
  QString path = QString::fromStdString(resourcePath(("sounds/" + name + "." + type).toStdString()));
  if (!QFileInfo::exists(path)) path = QString::fromStdString(resourcePath(("sounds/" + name + ".wav").toStdString()));
  auto it = ids.find(path);
  std::uint32_t id = it != ids.end() ? it->second : createSystemSoundID(path);
  if (id == 0) {
    LINTEL_LOGW(kTag, "no sound %s.%s", name.toUtf8().constData(), type.toUtf8().constData());
    return false;
  }
  ids[path] = id;
  playSystemSound(id);
  return true;
}

// --- gateway link -----------------------------------------------------------------------------

void AppDelegate::reconnectGateway(std::function<void(int result)> done) {
  if (done) reconnectWaiters_.push_back(std::move(done));
  if (reconnecting_) {
    LINTEL_LOGI(kTag, "a reconnect is under way; waiting for its result");
    return;
  }
  reconnecting_ = true;
  JNI_iOS_SDK* gateway = &link();
  std::weak_ptr<bool> alive = alive_;
  const std::uint64_t mode = currentLoginMode_;
  const std::string name = currentName_.toStdString(), pass = currentPass_.toStdString();
  const std::string ip = currentIP_.toStdString(), snid = currentSNID_.toStdString();
  // The HUD shows before the connect starts, so that its dismiss cannot come first.
  LYHudView::defaultHudView()->showHUDWithText(text("reconnecting"), LYHudView::Loading, true, Qt::transparent);
  keepRingPanelOnTop(window_);
  // The connect ends the old link first; the link lets one connect or release run at a time.
  dispatchGlobal([=, this] {
    const int result = mode != 0 ? gateway->connectRemoteZllByUserName(name, pass) : gateway->connectLANZllByIp(ip, snid);
    mainQueue().post([=, this] {
      if (!alive.lock()) return;
      reconnecting_ = false;
      LYHudView* hud = LYHudView::defaultHudView();
      if (hud->isShowing()) hud->showHUDWithText(QString(), LYHudView::Dismiss, true, Qt::transparent);
      LINTEL_LOGI(kTag, "reconnect result %d", result);
      alertWithDefaultColorMSG(text(reconnectResultKey(result)));
      if (result >= 1 && isNowMainInterface_ && hub_) hub_->gatewayReconnected();
      for (auto& waiter : std::exchange(reconnectWaiters_, {})) waiter(result);
    });
  });
}

void AppDelegate::recheckGateway() {
  if (!isNowMainInterface_) return;
  LYHudView* hud = LYHudView::defaultHudView();
  if (isStillConnect_) {
    hud->showHUDWithText(QString(), LYHudView::Dismiss, true, Qt::transparent);
    return;
  }
  ++reconnectCount_;
  std::weak_ptr<bool> alive = alive_;
  if (reconnectCount_ > 2) {
    hud->showHUDWithText(QString(), LYHudView::Dismiss, true, Qt::transparent);
    mainQueue().postAfter(Millis(1000), [this, alive] {
      if (!alive.lock()) return;
      alertWithDefaultColorMSG(text("lostConnect"));
      reconnectGateway();
    });
  } else {
    link().getGateWayInfo();
    mainQueue().postAfter(Millis(1000), [this, alive] {
      if (alive.lock()) recheckGateway();
    });
  }
}

// --- pushes -----------------------------------------------------------------------------------

void AppDelegate::routeRemotePayload(const Dictionary& payload) {
  auto read = [&payload](const char* key) {
    auto it = payload.find(key);
    return it == payload.end() ? std::string() : it->second.toString();
  };
  std::string from = read("From");
  const std::string vendor = read("vendor");
  if (vendor == "Ostra") {
    auto cut = from.find("__");
    if (cut != std::string::npos) from = from.substr(0, cut);
  }
  if (from.empty()) return;

  const Array accounts = defaults().arrayForKey(kSavedAccountsKey);
  const Value* account = nullptr;
  for (const Value& entry : accounts) {
    if (entry.isDictionary() && entry["usernamekey"].isString() && entry["usernamekey"].string() == from) {
      account = &entry;
      break;
    }
  }
  if (!account) {
    LINTEL_LOGI(kTag, "push for an account not saved here");
    return;
  }
  const QString name = QString::fromStdString((*account)["usernamekey"].toString());
  const QString pass = QString::fromStdString((*account)["userpasskey"].toString());
  const QString fromText = QString::fromStdString(from);
  std::weak_ptr<bool> alive = alive_;
  mainQueue().postAfter(Millis(1000), [this, alive, name, pass, fromText, payload] {
    if (!alive.lock()) return;
    if (hub_) hub_->start();
    YKDiviradModel::sharedIndtanced().ykDiviradLoginWithUserName(fromText);
    if (loginScreen_) loginScreen_->connectRemoteGatewayByName(name, pass);
    ZqNudgerModel::sharedInstanced().dealRomoteMessageWithDic(payload);
  });
}

void AppDelegate::pushDidReceiveNotificationResponse(const Dictionary& userInfo, bool triggeredByPush,
                                                     std::function<void()> completionHandler) {
  routeRemotePayload(userInfo);
  if (triggeredByPush) push().handleRemoteNotification(userInfo);
  if (completionHandler) completionHandler();
}

void AppDelegate::didReceiveRemoteNotificationFetchCompletionHandler(
    const Dictionary& userInfo, std::function<void(BackgroundFetchResult)> completionHandler) {
  if (!YKDiviradModel::sharedIndtanced().isForeground()) routeRemotePayload(userInfo);
  push().handleRemoteNotification(userInfo);
  if (completionHandler) completionHandler(BackgroundFetchResult::NewData);
}

void AppDelegate::didReceiveRemoteNotification(const Dictionary& userInfo) { push().handleRemoteNotification(userInfo); }

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const Data& deviceToken) {
  push().registerDeviceToken(deviceToken);
}

void AppDelegate::didFailToRegisterForRemoteNotificationsWithError(const std::string& error) {
  LINTEL_LOGW(kTag, "did Fail To Register For Remote Notifications With Error: %s", error.c_str());
}

void AppDelegate::didReceiveLocalNotification(const LocalNotification& notification) {
  if (ApplicationLifecycle::shared().applicationState() != ApplicationState::Inactive) return;
  if (!hub_ || hub_->isNowInHistoryViewController()) return;
  auto it = notification.userInfo.find("deviceuId");
  const std::int64_t uid = it == notification.userInfo.end() ? -1 : it->second.toInteger(-1);
  std::shared_ptr<DeviceInfo> device;
  for (const auto& d : hub_->allTheDevicesArray()) {
    if (d && static_cast<std::int64_t>(d->uId()) == uid) device = d;
  }
  NavigationController* nav = hub_->navigationController();
  if (!nav) return;
  LockHistoryViewController* history = LockHistoryViewController::initWithDevice(device);
  history->setCurrentDeviceInfo(device);
  nav->pushViewController(history, true);
}

// --- transitions --------------------------------------------------------------------------------

void AppDelegate::applicationWillEnterForeground() {
  // The notices stay: raised while the window was away (minimised, hidden), the user has not
  // seen them yet. Their list comes up as the window becomes active again and empties when
  // the user closes it; their desktop notifications stay until then.
  if (!ZOVovizizoRuzeveziz::ostraIsLogin()) {
    ZOVovizizoRuzeveziz::ostraSdkLoginWithUrl(lintel::viewer::distributionServer(),
                                              hub_ ? hub_->userName() : QString(), kViewerKitAppKey);
  }
  std::weak_ptr<bool> alive = alive_;
  mainQueue().postAfter(Millis(1000), [alive] {
    if (alive.lock()) YKDiviradModel::sharedIndtanced().setIsForeground(true);
  });
  if (localNotificationsArray_.empty()) removeNotification();
  Application::sharedApplication().setApplicationIconBadgeNumber(1);
  Application::sharedApplication().setApplicationIconBadgeNumber(0);
  link().setLanguageType(static_cast<std::uint8_t>(getCurrentLanguage()));
  if (isNowMainInterface_) {
    if (hub_) hub_->start();
    reconnectGateway();
  }
}

void AppDelegate::applicationDidEnterBackground() {
  LYHudView* hud = LYHudView::defaultHudView();
  if (hud->isShowing()) hud->showHUDWithText(QString(), LYHudView::Dismiss, true, Qt::transparent);
  YKDiviradModel::sharedIndtanced().setIsForeground(false);
  // The viewer kit stays logged in: a minimised or hidden window still runs, and no push
  // reaches this desktop, so a visitor's ring comes only through the kit's session. It logs
  // out when the application quits (or the user logs out).
}

void AppDelegate::applicationDidBecomeActive() { showStoredNotices(); }

void AppDelegate::applicationWillResignActive() {
  push().setBadge(0);
  Application::sharedApplication().setApplicationIconBadgeNumber(0);
}

void AppDelegate::applicationWillTerminate() {
  writeTheLocalNotiToFile();
  // A call under way ends as its hang-up button would end it, while the viewer's session can
  // still carry the "close": its viewer stops streaming, and its player stops before the
  // window's views go.
  if (Call::status().active) {
    LINTEL_LOGI(kTag, "the application quits during a call: hanging up");
    ZOVovizizoRuzeveziz::ostraCloseCall(QString());
  }
  YKDiviradModel::sharedIndtanced().ykDiviradExit();
  JNI_iOS_SDK* gateway = &link();
  dispatchGlobal([gateway] { gateway->ReleaseResource(); });
}
