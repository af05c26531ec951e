#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"

#include <set>

#include "platform/log.h"
#include "platform/push_service.h"
#include "platform/user_defaults.h"
#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"
#include "viewer/WebSocket/OstraCloudConfig.h"

using namespace lintel::platform;

YKDiviradModel& YKDiviradModel::sharedIndtanced() {
  static YKDiviradModel* model = new YKDiviradModel;  // lives for the process
  return *model;
}

QString YKDiviradModel::distributionEndpoint() { return lintel::viewer::distributionServer(); }

void YKDiviradModel::ykDiviradLoginWithUserName(const QString& userName) {
  if (userName.isNull()) return;
  if (!ZOVovizizoRuzeveziz::ostraIsLogin()) {
    ZOVovizizoRuzeveziz::ostraSdkLoginWithUrl(distributionEndpoint(), userName, kAppKey);
    userName_ = userName;
  }
  if (userName.isEmpty() || tagsRegistered_) return;
  tagsRegistered_ = true;
  if (UserDefaults::standardUserDefaults().stringForKey("AppRemotePushSetted") != "YES") return;
  if (pushService().isSignedIn()) {
    registerPushTags();
  } else {
    pendingTags_ = mainQueue().postAfter(Millis(2000), [this] {
      pendingTags_ = 0;
      registerPushTags();
    });
  }
}

void YKDiviradModel::registerPushTags() {
  std::set<std::string> tags;
  for (const Value& account : UserDefaults::standardUserDefaults().arrayForKey("usernameandpassworduserdefaults")) {
    std::string name = account["usernamekey"].toString();
    if (name.empty()) continue;
    tags.insert(name);
    tags.insert(name + "__DBAlarm");
    tags.insert(name + "__DBCall");
  }
  pushService().setTags(tags, [](int code) {
    if (code != 0) LINTEL_LOGW("viewer", "push tags not registered (%d)", code);
  });
}

void YKDiviradModel::ykDiviradExit() {
  ZOVovizizoRuzeveziz::ostraLogout();
  tagsRegistered_ = false;
  if (pendingTags_) mainQueue().cancel(pendingTags_);
  pendingTags_ = 0;
}

void YKDiviradModel::dealMeaagaeFromNudgerWithDic(const Dictionary& payload) {
  // The viewer screens open the call or the alarm the push names; until they exist the
  // payload is kept and logged.
  lastPush_ = payload;
  LINTEL_LOGI("viewer", "door-viewer push received (%zu keys)", payload.size());
}

void YKDiviradModel::resetForTests() {
  if (pendingTags_) mainQueue().cancel(pendingTags_);
  *this = YKDiviradModel();
}
