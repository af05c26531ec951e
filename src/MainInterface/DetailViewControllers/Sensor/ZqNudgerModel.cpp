/*
 * Keeps the cloud's push registration of door locks in step with the local settings and push tags,
 * and routes incoming pushes. Requests are built as form fields and go through post(), which moves
 * them to the main thread. A search answer reaches searchAnswered, which informs setBlock_ and
 * finishBlock_ and stores the registered uids; the default finishBlock_ then registers locks the
 * answer lacks. The account name and password are refreshed from the hub before a search or bulk
 * registration, and a push for a lock not yet listed waits in pushPending_ and pushUid_.
 */
#include "MainInterface/DetailViewControllers/Sensor/ZqNudgerModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QObject>

#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "gateway/GatewayModels.h"
#include "platform/log.h"
#include "platform/push_service.h"
#include "platform/strings.h"
#include "platform/ui/alert_view.h"
#include "platform/user_defaults.h"

using namespace lintel::platform;
using lintel::sensor::FormFields;
using lintel::sensor::GatewayCloudClient;
using lintel::sensor::GatewayCloudError;

namespace {

constexpr const char* kTag = "push";

bool present(const QString& s) { return !s.isEmpty(); }

}  // namespace

ZqNudgerModel& ZqNudgerModel::sharedInstanced() {
  static ZqNudgerModel* model = new ZqNudgerModel;  // lives for the process
  return *model;
}

// Installed at construction so that the first search already has a finish block.
ZqNudgerModel::ZqNudgerModel() { installFinishBlock(); }

void ZqNudgerModel::installFinishBlock() {
  // The model is one object for the process, so the block may hold it directly.
  finishBlock_ = [this](const std::optional<QJsonObject>& answer, const std::optional<GatewayCloudError>& error) {
    completeRegistration(answer, error);
  };
}

// --- the cloud ----------------------------------------------------------------------------------

FormFields ZqNudgerModel::searchFields(const QString& userName, const QString& passWord, const QString& uid,
                                       const QString& aid) {
  FormFields fields;
  auto add = [&fields](const char* name, const QString& value) {
    // An empty value leaves its field out altogether instead of sending it blank; callers rely on
    // this to omit uid and aID.
    if (present(value)) fields.append({QString::fromLatin1(name), value});
  };
  add("userNo", userName);
  add("userPass", passWord);
  add("uid", uid);
  add("aID", aid);
  return fields;
}

FormFields ZqNudgerModel::registrationFields(const QString& userName, const QString& passWord, const QString& uid,
                                             const QString& aid, const QString& pushoption, const QString& appSN,
                                             const QString& appLan) {
  // A registration starts with the search fields, in the same order and under the same rule for
  // empty values.
  FormFields fields = searchFields(userName, passWord, uid, aid);
  auto add = [&fields](const char* name, const QString& value) {
    if (present(value)) fields.append({QString::fromLatin1(name), value});
  };
  add("pushoption", pushoption);
  add("AppSN", appSN);
  // The cloud takes "0" here from every caller.
  add("AppTAG", QStringLiteral("0"));
  add("AppLan", appLan);
  return fields;
}

std::vector<std::string> ZqNudgerModel::registeredLockUids(const QJsonObject& answer) {
  std::vector<std::string> uids;
  for (const QJsonValue& entry : answer.value(QStringLiteral("item")).toArray()) {
    const QJsonValue uid = entry.toObject().value(QStringLiteral("uid"));
    if (uid.isString()) {
      uids.push_back(uid.toString().toStdString());
    } else if (uid.isDouble()) {
      // The integer cast keeps all digits: 1234567 as a double would print as "1.23457e+06" with
      // the default format. A uid that is neither text nor number is left out.
      uids.push_back(QString::number(static_cast<qint64>(uid.toDouble())).toStdString());
    }
  }
  return uids;
}

void ZqNudgerModel::post(const FormFields& fields, Answer done) {
  // mutable lets done be moved out of the capture when the request starts, so this closure is good
  // for one run only.
  auto send = [fields, done = std::move(done)]() mutable {
    GatewayCloudClient::shared().postForm(
        QString::fromLatin1(kNudgerPath), fields,
        [done = std::move(done)](const std::optional<GatewayCloudError>& error, const QByteArray& body) {
          if (error) {
            // The callback gets either an error or an answer object, never both and never neither.
            if (done) done(std::nullopt, error);
            return;
          }
          // An answer that is no JSON object counts as an empty one.
          const QJsonDocument doc = QJsonDocument::fromJson(body);
          if (done) done(doc.isObject() ? doc.object() : QJsonObject(), std::nullopt);
        });
  };
  // The cloud client lives on the main thread.
  if (mainQueue().isMainThread()) {
    // On the main thread the request is handed over before post() returns; from other threads it
    // is queued.
    send();
  } else {
    mainQueue().post(std::move(send));
  }
}

void ZqNudgerModel::searchUserIsSettedPushWithUserName(const QString& userName, const QString& passWord,
                                                       const QString& uid, const QString& aid, Answer done) {
  post(searchFields(userName, passWord, uid, aid), std::move(done));
}

void ZqNudgerModel::setPushWithUserName(const QString& userName, const QString& passWord, const QString& uid,
                                        const QString& aid, const QString& pushoption, const QString& appSN,
                                        const QString& appTAG, const QString& appLan, Answer done) {
  (void)appTAG;
  post(registrationFields(userName, passWord, uid, aid, pushoption, appSN, appLan),
       [done = std::move(done)](const std::optional<QJsonObject>& answer, const std::optional<GatewayCloudError>& error) {
         if (error) {
           LINTEL_LOGW(kTag, "推送设置失败 (%s)", qPrintable(error->message));
         } else {
           // Without an error post() always supplies an object, so the dereference needs no
           // further check.
           LINTEL_LOGI(kTag, "推送设置 %s", QJsonDocument(*answer).toJson(QJsonDocument::Compact).constData());
         }
         if (done) done(answer, error);
       });
}

QString ZqNudgerModel::getCurrentLanage() {
  // Only the first preferred language counts: "en-US" gives "1", while "zh-CN" or an empty list
  // gives "0".
  const QStringList languages = QLocale::system().uiLanguages();
  return !languages.isEmpty() && languages.first().contains(QLatin1String("en")) ? QStringLiteral("1")
                                                                                  : QStringLiteral("0");
}

void ZqNudgerModel::refreshCredentials() {
  if (!hubAccount_) return;
  const auto [name, pass] = hubAccount_();
  // Name and password are replaced together or not at all, so an incomplete hub account leaves the
  // last complete pair in use.
  if (present(name) && present(pass)) {
    gatewayName_ = name;
    gatewayPass_ = pass;
  }
}

std::vector<std::shared_ptr<DeviceInfo>> ZqNudgerModel::doorLocks() const {
  return doorLocks_ ? doorLocks_() : std::vector<std::shared_ptr<DeviceInfo>>{};
}

void ZqNudgerModel::registerLock(const DeviceInfo& lock) {
  // No callback is passed, so the outcome is only logged. It doesn't pass through finishBlock_
  // either, which keeps completeRegistration from setting itself off again.
  setPushWithUserName(gatewayName_, gatewayPass_, QString::number(lock.uId()), QString(), QStringLiteral("1"),
                      QStringLiteral("3"), QStringLiteral("1"), getCurrentLanage());
}

void ZqNudgerModel::searchDeviceIsSetPush() {
  refreshCredentials();
  if (!present(gatewayName_) || !present(gatewayPass_)) {
    LINTEL_LOGD(kTag, "push state not asked: no account");
    return;
  }
  // With uid and aid empty, the request carries just the account's name and password.
  searchUserIsSettedPushWithUserName(
      gatewayName_, gatewayPass_, QString(), QString(),
      [this](const std::optional<QJsonObject>& answer, const std::optional<GatewayCloudError>& error) {
        searchAnswered(answer, error);
      });
}

void ZqNudgerModel::searchAnswered(const std::optional<QJsonObject>& answer,
                                   const std::optional<GatewayCloudError>& error) {
  if (error || !answer) {
    // On failure the stored flag and uid list keep their earlier values.
    if (finishBlock_) finishBlock_(std::nullopt, error);
    return;
  }
  auto& defaults = UserDefaults::standardUserDefaults();
  const std::vector<std::string> uids = registeredLockUids(*answer);
  // Taken from the raw items, not from uids: an item with an unusable uid still counts as a
  // registration, though it adds nothing to the stored list.
  const bool any = !answer->value(QStringLiteral("item")).toArray().isEmpty();
  // Copies: a block may replace itself while it runs.
  if (SetBlock block = setBlock_) {
    // The finish block runs only when something is registered. An empty answer therefore registers
    // no lock by itself and leaves that to the user, through the prompt of remoteMessagePushSet.
    // With no set block, the flag isn't written either.
    if (any) {
      block(true);
      defaults.setObject(Value("YES"), kAppRemotePushSettedKey);
      if (FinishBlock finish = finishBlock_) finish(answer, std::nullopt);
    } else {
      block(false);
      defaults.setObject(Value("NO"), kAppRemotePushSettedKey);
    }
  }
  // The list is replaced whole, so an answer without items clears the uids stored before.
  Array stored;
  for (const auto& uid : uids) stored.emplace_back(uid);
  defaults.setObject(Value(std::move(stored)), kSetPushLockArrayKey);
  defaults.synchronize();
}

void ZqNudgerModel::completeRegistration(const std::optional<QJsonObject>& answer,
                                         const std::optional<GatewayCloudError>& error) {
  if (error || !answer) return;
  const QJsonArray items = answer->value(QStringLiteral("item")).toArray();
  for (const auto& lock : doorLocks()) {
    if (!lock) continue;
    bool listed = false;
    for (const QJsonValue& entry : items) {
      const QJsonValue uid = entry.toObject().value(QStringLiteral("uid"));
      // Both forms are compared as numbers, so "042" matches lock 42; text that isn't a number
      // reads as 0.
      const qint64 value = uid.isString() ? uid.toString().toLongLong() : static_cast<qint64>(uid.toDouble());
      if (value == static_cast<qint64>(lock->uId())) {
        listed = true;
        break;
      }
    }
    // Only locks missing from the answer are sent, each as its own request.
    if (!listed && present(gatewayName_) && present(gatewayPass_)) registerLock(*lock);
  }
}

void ZqNudgerModel::setAllDevicePush() {
  refreshCredentials();
  // The lock list is the hub's: read here, on the caller's (main) thread, never from a worker.
  const auto locks = doorLocks();
  for (const auto& lock : locks) {
    if (lock && present(gatewayName_) && present(gatewayPass_)) registerLock(*lock);
  }
}

void ZqNudgerModel::removeAllDevicePush() {
  // Goes by the saved accounts, not the current hub, so it also covers gateways that aren't
  // connected now. One request is sent per account.
  for (const Value& account : UserDefaults::standardUserDefaults().arrayForKey(kSavedAccountsKey)) {
    removeLockPushWithUserName(QString::fromStdString(account["usernamekey"].toString()),
                               QString::fromStdString(account["userpasskey"].toString()));
  }
}

void ZqNudgerModel::removeLockPushWithUserName(const QString& userName, const QString& passWord) {
  // With no uid the request names the account alone, and pushoption "0" stands opposite the "1" of
  // registerLock.
  setPushWithUserName(userName, passWord, QString(), QString(), QStringLiteral("0"), QStringLiteral("3"),
                      QStringLiteral("0"), getCurrentLanage());
}

// --- the switch of the screens --------------------------------------------------------------------

std::set<std::string> ZqNudgerModel::savedAccountTags() {
  std::set<std::string> tags;
  for (const Value& account : UserDefaults::standardUserDefaults().arrayForKey(kSavedAccountsKey)) {
    const std::string name = account["usernamekey"].toString();
    // Skipped because an empty name would still yield the bare suffixes as tags. An account "a1"
    // gives "a1", "a1__DBAlarm" and "a1__DBCall"; the set folds repeated names.
    if (name.empty()) continue;
    tags.insert(name);
    tags.insert(name + "__DBAlarm");
    tags.insert(name + "__DBCall");
  }
  return tags;
}

void ZqNudgerModel::setTags(const std::set<std::string>& tags) {
  // The count is copied into the callback, so the callback doesn't depend on the caller's set
  // still existing.
  pushService().setTags(tags, [count = tags.size()](int code) {
    LINTEL_LOGI(kTag, "push tags (%zu) set: result %d", count, code);
  });
}

void ZqNudgerModel::enableOfflinePush() {
  // The flag is written before any request and isn't taken back if one fails: it holds the user's
  // choice, not the cloud's state.
  UserDefaults::standardUserDefaults().setObject(Value("YES"), kAppRemotePushSettedKey);
  setAllDevicePush();
  setTags(savedAccountTags());
}

void ZqNudgerModel::disableOfflinePush() {
  auto& defaults = UserDefaults::standardUserDefaults();
  // Forgetting "never ask" lets the prompt appear again after push has been turned off.
  defaults.removeObjectForKey(kPushRemindedSetKey);
  defaults.setObject(Value("NO"), kAppRemotePushSettedKey);
  defaults.removeObjectForKey(kSetPushLockArrayKey);
  // Needs the saved accounts, so it must run before a caller deletes any of them.
  removeAllDevicePush();
  setTags({});
}

void ZqNudgerModel::remoteMessagePushSet(QObject* screen) {
  // This returns early when no account is known, but the block below is still installed and serves
  // a later search.
  searchDeviceIsSetPush();
  // Tracks whether the screen still exists without keeping it alive. It is tested when the answer
  // comes and again after the delay, as the screen may close in between.
  QPointer<QObject> guard(screen);
  setBlock_ = [this, guard](bool anyLockRegistered) {
    if (anyLockRegistered || !guard) return;
    mainQueue().postAfter(Millis(1000), [this, guard] {
      if (!guard) return;
      // Read when the prompt is due, so a "never ask" chosen during the delay still counts.
      if (UserDefaults::standardUserDefaults().stringForKey(kPushRemindedSetKey) == "YES") return;
      auto text = [](const char* key) { return QString::fromStdString(localizedString(key)); };
      auto* alert = new AlertView(text("pushOfflineQuestion"), QString(), nullptr, text("cancel"),
                                  {text("pushTurnOn"), text("pushNeverAsk")});
      alert->setObjectName(QStringLiteral("offlinePushPrompt"));
      // The actions follow the button order: nothing for cancel, then turn on, then never ask.
      // Turning on takes the same steps as enableOfflinePush.
      alert->setDelegate(new AlertButtonActions(
          alert, {{},
                  [this] {
                    UserDefaults::standardUserDefaults().setObject(Value("YES"), kAppRemotePushSettedKey);
                    setAllDevicePush();
                    setTags(savedAccountTags());
                  },
                  [] { UserDefaults::standardUserDefaults().setObject(Value("YES"), kPushRemindedSetKey); }}));
      alert->show();
    });
  };
}

// --- pushes -----------------------------------------------------------------------------------------

void ZqNudgerModel::dealRomoteMessageWithDic(const Dictionary& payload) {
  // A payload without a vendor gives an empty name, matches neither branch and is dropped.
  auto vendorIt = payload.find("vendor");
  std::string vendor = vendorIt == payload.end() ? std::string() : vendorIt->second.toString();
  if (vendor == "Torvim") {
    auto uuid = payload.find("uuid");
    // Recorded before the locks are searched: if the lock isn't listed yet, a later
    // searchPushDeviceWithDevice call with it completes the push. A newer push overwrites a
    // waiting one.
    pushPending_ = true;
    pushUid_ = uuid == payload.end() ? 0 : static_cast<std::uint32_t>(uuid->second.toInteger());
    for (const auto& lock : doorLocks()) {
      if (lock && lock->uId() == pushUid_) {
        searchPushDeviceWithDevice(lock);
        return;
      }
    }
  } else if (vendor == "Ostra") {
    YKDiviradModel::sharedIndtanced().dealMeaagaeFromNudgerWithDic(payload);
  }
}

void ZqNudgerModel::searchPushDeviceWithDevice(const std::shared_ptr<DeviceInfo>& device) {
  // Passes only the lock that the waiting push names; other devices leave it waiting.
  if (!device || !pushPending_ || device->uId() != pushUid_) return;
  // Cleared before the delay, so offering the same lock twice opens its screens once per push.
  pushPending_ = false;
  // The captured shared pointer keeps the device alive for the half second, and the opener is
  // looked up only when the task runs.
  mainQueue().postAfter(Millis(500), [this, device] {
    if (openLockScreens_) openLockScreens_(device);
  });
}

void ZqNudgerModel::resetForTests() {
  gatewayName_.clear();
  gatewayPass_.clear();
  pushPending_ = false;
  pushUid_ = 0;
  setBlock_ = nullptr;
  doorLocks_ = nullptr;
  openLockScreens_ = nullptr;
  hubAccount_ = nullptr;
  // Unlike the other callbacks, finishBlock_ is put back to its default, matching the state after
  // construction.
  installFinishBlock();
}
