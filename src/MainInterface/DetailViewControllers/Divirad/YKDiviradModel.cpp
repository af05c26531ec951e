/*
 * Runs the door viewer session for the app: it logs in to the viewer cloud, sorts the cloud's
 * messages, shows and sounds rings and alarms, and hands out folders for snapshots and archives.
 * Messages come in through observers set up in the constructor, and dealTheOstraMessage passes
 * them to a callback, the ring panel or an alert. An open call, or a ring push after a delay,
 * leads to showRingPanel, which puts up the panel and starts a loop of vibration and sound; a
 * matching close takes both down. The last device list is kept because ring notices and alarms
 * look up names in it. A hub must be set before alerts and alarm lists can appear.
 */
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"

#include <QDir>
#include <QFileInfo>
#include <set>

#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/AlarmInfoViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/ConnectView.h"
#include "MainInterface/DetailViewControllers/Divirad/DiviradDetailViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/WifiInfo.h"
#include "platform/folders.h"
#include "platform/local_notifications.h"
#include "platform/log.h"
#include "platform/push_service.h"
#include "platform/qt/localized_text.h"
#include "platform/strings.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/application_lifecycle.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/system_sound.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"
#include "viewer/Call/Call.h"
#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"
#include "viewer/WebSocket/OstraCloudConfig.h"
#include "viewer/WebSocket/Tools.h"
#include "viewer/WebSocket/WebSocketClient.h"

using namespace lintel::platform;

namespace {

constexpr const char* kTag = "viewer";
// How long the tags wait when the push client has not reported its login by the time the viewer
// cloud login is sent.
constexpr Millis kTagDelay{2000};
// Pause between the end of one vibration and the start of the next while a viewer rings.
constexpr Millis kShakeGap{1000};
constexpr Millis kPushRingDelay{1000};
constexpr Millis kPushAlarmDelay{2000};
constexpr double kSlide = 0.25;

UserDefaults& defaults() { return UserDefaults::standardUserDefaults(); }
std::string key(const QString& k) { return k.toStdString(); }

// Looks for the sound in the asked format first, then as .wav: "alarming" with "caf" tries
// sounds/alarming.caf, then sounds/alarming.wav. The result is empty when neither is found.
QString bundleSound(const QString& name, const QString& type) {
  QString path = QString::fromStdString(resourcePath(("sounds/" + name + "." + type).toStdString()));
  if (path.isEmpty()) path = QString::fromStdString(resourcePath(("sounds/" + name + ".wav").toStdString()));
  return path;
}

}  // namespace

YKDiviradModel& YKDiviradModel::sharedIndtanced() {
  // Since the model is never deleted, the observers and queued tasks below can capture this
  // without a lifetime check.
  static YKDiviradModel* model = new YKDiviradModel;  // lives for the process
  return *model;
}

// Nothing is observed until the first call of sharedIndtanced builds the model, so that call has
// to come before the first message that matters.
YKDiviradModel::YKDiviradModel() { observe(); }

void YKDiviradModel::observe() {
  messageObserver_ = ScopedObserver(lintel::viewer::kOstraOnMessageResult, [this](const Notification& n) {
    // A notification that carries no viewer message is dropped here.
    if (auto message = lintel::viewer::ostraMessage(n)) dealTheOstraMessage(*message);
  });
  loginObserver_ = ScopedObserver(kPushNetworkDidLoginNotification, [this](const Notification& n) { onPushDidLogin(n); });
  loginErrorObserver_ = ScopedObserver(kPushNetworkDidLoginErrorNotification, [](const Notification& n) {
    LINTEL_LOGI(kTag, "push client login failed (%zu values)", n.userInfo.size());
  });
  receiveObserver_ = ScopedObserver(kPushNetworkDidReceiveMessageNotification, [](const Notification& n) {
    LINTEL_LOGI(kTag, "push client message (%zu values)", n.userInfo.size());
  });
}

ConnectView* YKDiviradModel::ringPanel() const { return view_.data(); }

void YKDiviradModel::setHub(DetailTabBarViewController* hub) { hubObject_ = hub; }
// The cast holds because setHub, which takes this very type, is what stores a hub. The result may
// be null, so callers test it first.
DetailTabBarViewController* YKDiviradModel::hub() const {
  return static_cast<DetailTabBarViewController*>(hubObject_.data());
}

// ---- login and push tags ----------------------------------------------------------------------

void YKDiviradModel::ykDiviradLoginWithUserName(const QString& userName) {
  // A null name means there is no account to log in with; an empty one passes and still logs in,
  // but gets no push tags. A session that is already logged in is left alone.
  if (userName.isNull() || ZOVovizizoRuzeveziz::ostraIsLogin()) return;
  ZOVovizizoRuzeveziz::ostraSdkLoginWithUrl(lintel::viewer::distributionServer(), userName, kAppKey);
  userName_ = userName;
  if (userName.isEmpty() || isSetAlias_) return;
  // Set before the tags go out, so that neither a second login nor onPushDidLogin sends them again
  // while the delayed task waits.
  isSetAlias_ = true;
  if (nudgerLogin_) {
    setPushTags();
  } else {
    pendingTags_ = mainQueue().postAfter(kTagDelay, [this] {
      // The id is cleared first, so that a non-zero pendingTags_ means a task that has yet to run.
      pendingTags_ = 0;
      setPushTags();
    });
  }
}

void YKDiviradModel::setPushTags() {
  // Tags are registered once the stored setting is exactly "YES"; an unset value counts as no.
  if (defaults().stringForKey("AppRemotePushSetted") != "YES") return;
  // Three tags per stored account, not just the one logged in: "anna" gives anna, anna__DBAlarm
  // and anna__DBCall. The set folds accounts stored twice into one.
  std::set<std::string> tags;
  for (const Value& account : defaults().arrayForKey("usernameandpassworduserdefaults")) {
    if (!account.isDictionary()) continue;
    std::string name = account["usernamekey"].toString();
    tags.insert(name);
    tags.insert(name + "__DBAlarm");
    tags.insert(name + "__DBCall");
  }
  pushService().setTags(tags, {});
}

void YKDiviradModel::onPushDidLogin(const Notification& n) {
  nudgerLogin_ = true;
  // Covers a name whose tags have not been asked for, such as one set by relogin, which stores the
  // name but sends no tags.
  if (!userName_.isEmpty() && !isSetAlias_) {
    isSetAlias_ = true;
    setPushTags();
  }
  LINTEL_LOGI(kTag, "push client logged in (%zu values)", n.userInfo.size());
  // Handled once per process (the centre keeps the observer alive through this call).
  loginObserver_.reset();
}

void YKDiviradModel::ykDiviradExit() {
  ZOVovizizoRuzeveziz::ostraLogout();
  // Lets the next login register the tags again; without it ykDiviradLoginWithUserName would
  // return before reaching them.
  isSetAlias_ = false;
}

void YKDiviradModel::relogin(std::int64_t code) {
  // The callback hears of each login reply, including a failure that is about to be retried, so a
  // listener may get two results for one login.
  if (loginBlock) loginBlock(code);
  ++timeCount_;
  // Code 4000 ends the attempt as a success, and so does any other code if the kit already reports
  // a session.
  if (code == 4000 || ZOVovizizoRuzeveziz::ostraIsLogin()) {
    timeCount_ = 0;
    return;
  }
  // Allows one retry. The first failure makes the count 1 and logs in again; the second makes it
  // 2, resets it to 0 and stops. A later failure therefore starts with a fresh retry.
  if (timeCount_ > 1) {
    timeCount_ = 0;
    return;
  }
  // The retry takes the hub's current user name rather than the one last used; without a hub the
  // name is null.
  const QString name = hub() ? hub()->userName() : QString();
  LINTEL_LOGI(kTag, "viewer cloud login failed (%lld): trying once more", static_cast<long long>(code));
  ZOVovizizoRuzeveziz::ostraSdkLoginWithUrl(lintel::viewer::distributionServer(), name, kAppKey);
  userName_ = name;
}

// ---- the kit's messages -------------------------------------------------------------------------

void YKDiviradModel::dealTheOstraMessage(const QJsonObject& message) {
  const QString method = message.value(QStringLiteral("method")).toString();
  if (method == QLatin1String("login")) {
    relogin(Tools::integerValue(message.value(QStringLiteral("code"))));
  } else if (method == QLatin1String("on_addbdy_result")) {
    // The binding screen converts this reply itself.
  } else if (method == QLatin1String("bdylist")) {
    // Kept beyond the callback, since nameOfBid and raiseRingNotice read it when a ring or an
    // alarm arrives later.
    deviceList_ = YKDeviceList::fromJson(message);
    if (ykDeviceList) ykDeviceList(deviceList_);
  } else if (method == QLatin1String("deviceinfo_result")) {
    if (ykDeviceInfo) ykDeviceInfo(YKDeviceInfo::fromJson(message));
  } else if (method == QLatin1String("almlist")) {
    if (alarmList) alarmList(AlarmList::fromJson(message));
  } else if (method == QLatin1String("ringlist")) {
    if (visitorBlock) visitorBlock(DoorBellList::fromJson(message));
  } else if (method == QLatin1String("call")) {
    incomingCall(message);
  } else if (method == QLatin1String("filetrans")) {
    // The picture belongs to the ring panel, so one that arrives with no panel up is ignored.
    if (view_) {
      view_->setPicUrl(ZOVovizizoRuzeveziz::ostraGetRingPictureUrl(Tools::textValue(message.value("from")),
                                                                   Tools::textValue(message.value("fid"))));
    }
  } else if (method == QLatin1String("newalm")) {
    newAlarm(message);
  } else if (method == QLatin1String("battery_low")) {
    presentAlertOverHub(text("viewerWarning"),
                        text("viewerBatteryLow%1").arg(Tools::textValue(message.value("from"))),
                        {text("sure")}, {{}});
  } else if (method == QLatin1String("storage_low")) {
    presentAlertOverHub(text("viewerNotice"),
                        text("viewerStorageLow%1%2")
                            .arg(Tools::textValue(message.value("from")))
                            .arg(Tools::integerValue(message.value("level"))),
                        {text("sure")}, {{}});
  }
}

void YKDiviradModel::incomingCall(const QJsonObject& message) {
  const QString sid = Tools::textValue(message.value("sid"));
  const QString from = Tools::textValue(message.value("from"));
  const QString to = Tools::textValue(message.value("to"));
  const std::string remind = defaults().stringForKey(key(messageRemindKey(from)));
  // A viewer with no stored setting rings; one with a setting rings if it is "Yes". The test comes
  // before the state is read, so a muted viewer's close is skipped too. newAlarm is stricter:
  // there an unset value means no alert.
  if (!remind.empty() && remind != "Yes") return;
  const QString state = Tools::textValue(message.value("state"));
  if (state == QLatin1String("open")) {
    // One call at a time. During a call the call layer declines the ring as busy; the call's
    // screen stays as it is.
    if (Call::status().active) {
      LINTEL_LOGI(kTag, "%s rings during a call: not shown", qPrintable(from));
      return;
    }
    // A panel already on its way out does not count as a ring, so the new one is shown without
    // comparing or declining.
    if (view_ && !view_->isLeaving()) {
      if (view_->sid() && *view_->sid() == sid && view_->deviceUid() == from) return;  // the ring on screen, again
      // A newer ring takes the panel; the older one is declined at its viewer, which would
      // otherwise ring on unanswered.
      if (view_->sid() && !view_->sid()->isEmpty() && !view_->deviceUid().isEmpty())
        Call::sendMsg(QStringLiteral("call"), QStringLiteral("close"), *view_->sid(), to, view_->deviceUid(), {});
    }
    showRingPanel(from, sid, to);
  } else if (state == QLatin1String("close")) {
    // Only the ringing viewer's close, or one of its ring, ends the ring.
    if (!view_) return;
    // The ring ends if the close comes from the viewer on the panel or carries the panel's sid. An
    // empty sid matches nothing, and a panel raised by a push has no sid, so it is matched by
    // viewer alone.
    if (from != view_->deviceUid() && !(view_->sid() && !sid.isEmpty() && *view_->sid() == sid)) return;
    removeSystemSoundCompletion(kSystemSoundVibrate);
    ringing_ = false;
    // Also cancels a shake already queued, which would otherwise vibrate once more after the panel
    // is gone.
    stopAlertSoundWithSoundID(sound_);
    removeRingPanel(false);
  }
}

void YKDiviradModel::showRingPanel(const QString& uid, const std::optional<QString>& sid,
                                   const std::optional<QString>& userUid) {
  // Checked before the old panel is touched: without a window there is neither panel nor sound,
  // and an earlier ring stays as it was.
  Window* window = Application::sharedApplication().keyWindow();
  if (!window) {
    LINTEL_LOGW(kTag, "a viewer rings but there is no window to show it");
    return;
  }
  // A newer ring replaces the older panel.
  removeRingPanel(false);
  // The panel covers the window as it is, upright or wide, coming up from below its edge.
  const int w = window->width(), h = window->height();
  // Starts just below the window: in one 400 wide and 800 high the panel begins at y 800 and
  // slides up to y 0.
  auto* panel = new ConnectView(QRect(0, h, w, h));
  view_ = panel;
  panel->setDeviceUid(uid);
  panel->setSid(sid);
  panel->setUserUid(userUid);
  window->addSubview(panel);
  panel->followParent();
  panel->show();
  animate(kSlide, {animateGeometry(panel, QRect(0, 0, w, h))}, {}, panel);
  beginAlertSound();
  // A minimised or hidden window shows nothing of the panel: the desktop tells the user, and
  // the panel is there when the window is restored.
  if (ApplicationLifecycle::shared().applicationState() == ApplicationState::Background) raiseRingNotice(uid);
}

void YKDiviradModel::raiseRingNotice(const QString& uid) {
  QString name;
  if (deviceList_ && deviceList_->onlines() && deviceList_->bdylist()) {
    for (const auto& online : *deviceList_->onlines()) {
      // An online entry links the uid to a bid, and the device list gives the name for that bid.
      // The search goes on past a match that yields no name.
      if (online && online->uid() == uid) name = nameOfBid(online->bid());
      if (!name.isEmpty()) break;
    }
  }
  // The viewer's name once the session's device list names it; the notice says what happens
  // either way (a uid means nothing to the user).
  LocalNotification notice;
  notice.alertTitle = localizedString("visitorRings");
  notice.alertBody = name.isEmpty() ? notice.alertTitle : name.toStdString();
  notice.alertAction = localizedString("openApp");
  notice.fireDate = std::chrono::system_clock::now();
  // Carries the viewer's uid along with the notice, since the text shown may not identify it.
  notice.userInfo = Dictionary{{"vendor", Value("Ostra")}, {"from", Value(uid.toStdString())}};
  localNotificationCenter().scheduleLocalNotification(notice);
}

void YKDiviradModel::removeRingPanel(bool animated) {
  if (!view_) return;
  if (animated) {
    view_->removeTheView();
  } else {
    view_->removeAtOnce();
  }
  // Cleared in both cases, so a new ring or a close treats the panel as gone even while its
  // removal is still animated.
  view_ = nullptr;
}

QString YKDiviradModel::nameOfBid(const QString& bid) const {
  // Needs both lists and at least one online entry; otherwise the name is empty, and callers have
  // to cope with that.
  if (!deviceList_ || !deviceList_->onlines() || deviceList_->onlines()->isEmpty() || !deviceList_->bdylist()) return {};
  for (const auto& body : *deviceList_->bdylist()) {
    // The nickname wins, and the plain name stands in when the nickname is empty.
    if (body && body->bid() == bid) return body->nick().isEmpty() ? body->name() : body->nick();
  }
  return {};
}

void YKDiviradModel::newAlarm(const QJsonObject& message) {
  auto alarm = Alarms::fromJson(message);
  if (!alarm->bid().isEmpty()) {
    // The unread count is stored as text under the bare bid, so "4" becomes "5". Counting comes
    // before the reminder test, so alarms of a muted viewer still add up until openAlarmList
    // removes the entry.
    const std::int64_t count = Tools::leadingInteger(QString::fromStdString(defaults().stringForKey(key(alarm->bid()))));
    defaults().setObject(Value(std::to_string(count + 1)), key(alarm->bid()));
  } else {
    LINTEL_LOGW(kTag, "an alarm without a viewer id is not counted");
  }
  if (alarmMessage) alarmMessage(alarm);
  // The reminder setting is keyed by uid while the count above is keyed by bid. Only an exact
  // "Yes" lets the alert and the sounds through.
  if (defaults().stringForKey(key(messageRemindKey(alarm->uid()))) != "Yes") return;
  const QString name = nameOfBid(alarm->bid());
  const QString uid = alarm->uid(), bid = alarm->bid();
  presentAlertOverHub(text("viewerWarning"), text("viewerAlarmQuestion%1").arg(name),
                      {text("cancel"), text("viewerLook")},
                      {{}, [this, uid, bid, name] { openAlarmList(uid, bid, name); }});
  if (!(hub() && hub()->isSilentMode())) {
    // The sound is created at the first audible alarm and reused for the rest of the process; an
    // id of 0 means the next alarm tries again.
    static std::uint32_t alarming = 0;
    if (alarming == 0) alarming = createSystemSoundID(bundleSound("alarming", "caf"));
    playSystemSound(alarming);
  }
  // Outside the silent mode test, so a silent app still vibrates.
  playSystemSound(kSystemSoundVibrate);
}

void YKDiviradModel::presentAlertOverHub(const QString& title, const QString& message, const QStringList& buttons,
                                         std::vector<std::function<void()>> actions) {
  // Without a hub that has screens the message is only logged, not kept for later.
  if (!hub() || hub()->viewControllers().empty()) {
    LINTEL_LOGW(kTag, "no screen to show \"%s\" over", message.toUtf8().constData());
    return;
  }
  // The first button is passed apart from the rest; an empty list gives an empty title here
  // instead of failing.
  auto* alert = new AlertView(title, message, nullptr, buttons.value(0), buttons.mid(1));
  alert->setDelegate(new AlertButtonActions(alert, std::move(actions)));
  alert->show();
}

ViewController* YKDiviradModel::getPresentedViewController() const {
  Window* window = Application::sharedApplication().keyWindow();
  ViewController* root = window ? window->rootViewController() : nullptr;
  // What is presented over the root comes first, then the root itself; the result is null without
  // a window or a root.
  if (root && root->presentedViewController()) return root->presentedViewController();
  return root;
}

void YKDiviradModel::openAlarmList(const QString& uid, const QString& bid, const QString& name) {
  if (!hub()) return;
  NavigationController* nav = hub()->navigationController();
  // Returns to the root first, so that the pages pushed below do not pile up on whatever was open.
  if (qobject_cast<NavigationController*>(getPresentedViewController()) && nav) nav->popToRootViewControllerAnimated(false);
  hub()->setSelectedIndex(3);
  if (!nav) return;
  // The alarm list is opened: its alarms are no longer unread, as when the viewer's page opens it.
  defaults().removeObjectForKey(key(bid));
  auto* detail = new DiviradDetailViewController;
  detail->setUid(uid);
  detail->setBid(bid);
  // Pushed without animation and the alarm list with it, so the user sees one movement, while
  // going back from the alarms still leads to the viewer's page.
  nav->pushViewController(detail, false);
  auto* alarms = new AlarmInfoViewController;
  alarms->setDeviceBid(bid);
  alarms->setDeviceName(name);
  if (NavigationController* detailNav = detail->navigationController()) detailNav->pushViewController(alarms, true);
}

// ---- push payloads ------------------------------------------------------------------------------

void YKDiviradModel::dealMeaagaeFromNudgerWithDic(const Dictionary& payload) {
  // A missing key gives an empty value, so a payload without a method ends in the ignored branch.
  auto value = [&payload](const char* k) -> Value {
    auto it = payload.find(k);
    return it == payload.end() ? Value() : it->second;
  };
  lastPush_ = payload;
  const std::int64_t method = value("method").toInteger();
  const QString uuid = QString::fromStdString(value("uuid").toString());
  if (method == 2) {
    // The test for a call or a ring sits inside the task because either may begin during the
    // delay. The id is kept so that resetForTests can cancel the task.
    pendingPushTasks_.push_back(mainQueue().postAfter(kPushRingDelay, [this, uuid] {
      // A pushed ring has no session to decline: during a call, or over a ring on screen, it
      // shows nothing.
      if (Call::status().active || (view_ && !view_->isLeaving())) {
        LINTEL_LOGI(kTag, "pushed ring of %s during a call: not shown", qPrintable(uuid));
        return;
      }
      // With no sid, this panel is never taken for a repeat when the session's own open message
      // arrives: that message replaces it with one that has a sid and can be declined.
      showRingPanel(uuid, std::nullopt, std::nullopt);
    }));
  } else if (method == 1) {
    // The screens are popped at once, and the alarm list follows after the delay.
    if (hub() && qobject_cast<NavigationController*>(getPresentedViewController()) && hub()->navigationController())
      hub()->navigationController()->popToRootViewControllerAnimated(false);
    pendingPushTasks_.push_back(
        mainQueue().postAfter(kPushAlarmDelay, [this, uuid] { openAlarmList(uuid, uuid, QString()); }));
  } else {
    LINTEL_LOGI(kTag, "viewer push of method %lld ignored", static_cast<long long>(method));
  }
}

// ---- the ring loop ------------------------------------------------------------------------------

void YKDiviradModel::beginAlertSound() {
  // While this flag is set a ring is shown without sound or vibration. The flag is cleared 10 s
  // later, so that later rings are heard again.
  if (isPlaySond_) {
    mainQueue().postAfter(Millis(10000), [this] { isPlaySond_ = false; });
    return;
  }
  // Silent mode skips creating the ring sound, but the vibration loop below still starts.
  if (!(hub() && hub()->isSilentMode())) sound_ = createSystemSoundID(bundleSound("phonering", "wav"));
  ringing_ = true;
  // One completion, one pending shake: a second ring keeps a single loop going.
  setSystemSoundCompletion(kSystemSoundVibrate, [this] {
    // Drops a shake that is still waiting, so two rings close together do not run two loops.
    if (pendingShake_) mainQueue().cancel(pendingShake_);
    pendingShake_ = mainQueue().postAfter(kShakeGap, [this] {
      pendingShake_ = 0;
      triggerShake();
    });
  });
  // This first vibration starts the loop: its end calls the completion, which queues triggerShake,
  // which vibrates again.
  playSystemSound(kSystemSoundVibrate);
  playSystemSound(sound_);
}

void YKDiviradModel::triggerShake() {
  playSystemSound(kSystemSoundVibrate);
  // Repeats the ring sound on every second shake. From a count of 0, shakes one and two raise it
  // to 2, the third plays the sound and leaves it at 1, and the fifth plays it again.
  if (soundCount_ >= 2) {
    soundCount_ = 0;
    triggerSound();
  }
  soundCount_ += 1;
}

void YKDiviradModel::triggerSound() { playSystemSound(sound_); }

void YKDiviradModel::stopAlertSoundWithSoundID(std::uint32_t soundId) {
  disposeSystemSoundID(kSystemSoundVibrate);
  disposeSystemSoundID(soundId);
  // Both halves of the loop have to go: the completion, which would queue another shake, and the
  // shake already queued, cancelled below.
  removeSystemSoundCompletion(kSystemSoundVibrate);
  removeSystemSoundCompletion(sound_);
  if (pendingShake_) mainQueue().cancel(pendingShake_);
  pendingShake_ = 0;
  ringing_ = false;
}

// Ends the noise but leaves the panel up. Clearing the flag lets the next ring sound at once.
void YKDiviradModel::closeAlertSound() {
  isPlaySond_ = false;
  stopAlertSoundWithSoundID(sound_);
}

// ---- folders ------------------------------------------------------------------------------------

bool YKDiviradModel::isSafeUid(const QString& uid) {
  // The uid becomes the name of one folder, so it must not lead elsewhere. An empty uid or "."
  // would name the photo folder itself, and deleteAllSourcesWithUid would then remove the
  // snapshots of all viewers; ".." or a slash would point outside that one folder.
  return !uid.isEmpty() && uid != QLatin1String(".") && uid != QLatin1String("..") && !uid.contains('/') &&
         !uid.contains(QChar(0));
}

QString YKDiviradModel::getPhotoDirectryPath() {
  const QString path = QDir(QString::fromStdString(documentsDirectory())).filePath(kPhotoFolderName);
  QFileInfo info(path);
  // A plain file in the folder's place would make mkpath fail, so it is removed first.
  if (info.exists() && !info.isDir()) QFile::remove(path);
  QDir().mkpath(path);
  return path;
}

std::optional<QString> YKDiviradModel::getPhotoPathWithUid(const QString& uid) {
  if (!isSafeUid(uid)) {
    LINTEL_LOGW(kTag, "no snapshot path for the viewer id \"%s\"", uid.toUtf8().constData());
    return std::nullopt;
  }
  const QString stamp = now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  const QString folder = QDir(getPhotoDirectryPath()).filePath(uid);
  if (!QFileInfo::exists(folder)) QDir().mkpath(folder);
  QString candidate = QDir(folder).filePath(stamp + QStringLiteral(".jpg"));
  // The stamp is exact to the second, so a second snapshot within it gets _1 before .jpg and a
  // third _2. The file is not created here: until the caller writes it, another call in the same
  // second returns the same path.
  for (int i = 1; QFileInfo::exists(candidate); ++i)
    candidate = QDir(folder).filePath(QStringLiteral("%1_%2.jpg").arg(stamp).arg(i));
  return candidate;
}

bool YKDiviradModel::judgeDirectoryIsExistWithImagePath(const QString& path) { return QFileInfo::exists(path); }

QString YKDiviradModel::getDefaultDirectoryWithDirName(const QString& name) {
  const QString path = QDir(QString::fromStdString(temporaryDirectory())).filePath(name);
  if (!QFileInfo::exists(path)) QDir().mkpath(path);
  return path;
}

QString YKDiviradModel::getZipPicPathWithFileName(const QString& fileName) {
  return QDir(getDefaultDirectoryWithDirName(kZipFolderName)).filePath(fileName);
}

QString YKDiviradModel::getUnZipPathWithFileName(const QString& name) {
  const QString base = getDefaultDirectoryWithDirName(kUnzipFolderName);
  // An empty name means the unzip folder itself.
  const QString path = name.isEmpty() ? base : QDir(base).filePath(name);
  if (!QFileInfo::exists(path)) QDir().mkpath(path);
  return path;
}

bool YKDiviradModel::deleteAllSourcesWithUid(const QString& uid) {
  if (!isSafeUid(uid)) {
    LINTEL_LOGW(kTag, "snapshots of the viewer id \"%s\" are not deleted", uid.toUtf8().constData());
    return false;
  }
  QDir folder(QDir(getPhotoDirectryPath()).filePath(uid));
  // A viewer without a folder has nothing to delete, which counts as success; false means a
  // refused uid or something that could not be removed.
  return !folder.exists() || folder.removeRecursively();
}

namespace {
std::function<std::optional<QString>()>& ssidHook() {
  static std::function<std::optional<QString>()> hook;
  return hook;
}
}  // namespace

// The hook, when set, replaces the system's answer completely, including when it returns no
// network.
std::optional<QString> YKDiviradModel::fetchSSIDInfo() { return ssidHook() ? ssidHook()() : currentWifiSsid(); }

void YKDiviradModel::setFetchSSIDHookForTests(std::function<std::optional<QString>()> hook) {
  ssidHook() = std::move(hook);
}

// ---- tests --------------------------------------------------------------------------------------

void YKDiviradModel::resetForTests() {
  // Tasks are cancelled while their ids are still known; once the fields are cleared, a leftover
  // task could act on the next test.
  if (pendingTags_) mainQueue().cancel(pendingTags_);
  if (pendingShake_) mainQueue().cancel(pendingShake_);
  for (TaskId id : pendingPushTasks_) mainQueue().cancel(id);
  removeSystemSoundCompletion(kSystemSoundVibrate);
  // The panel is removed before view_ is cleared, as nothing else here could reach it afterwards.
  if (view_) view_->removeAtOnce();
  pendingPushTasks_.clear();
  pendingTags_ = pendingShake_ = 0;
  hubObject_ = nullptr;
  lastPush_.clear();
  deviceList_.reset();
  userName_.clear();
  videoControllerDic_.clear();
  isForeground_ = false;
  timeCount_ = soundCount_ = 0;
  sound_ = 0;
  view_ = nullptr;
  nudgerLogin_ = isSetAlias_ = isPlaySond_ = ringing_ = false;
  loginBlock = {};
  ykDeviceList = {};
  ykDeviceInfo = {};
  alarmList = {};
  visitorBlock = {};
  alarmMessage = {};
  now_ = {};
  // Needed because onPushDidLogin drops its own observer after the first login; without this a
  // second test would never see the push login.
  observe();
}
