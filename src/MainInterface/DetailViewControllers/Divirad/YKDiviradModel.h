// The door-viewer state model: one object for the process (sharedIndtanced()). It logs the
// viewer kit into its cloud with the account name, registers the account's push tags once
// per login, and keeps whether the application is in the foreground.
#pragma once

#include <QString>

#include "platform/queues.h"
#include "platform/value.h"

class YKDiviradModel {
 public:
  static YKDiviradModel& sharedIndtanced();

  // With a name, while the kit is not logged in: starts the kit's cloud login with it. The
  // first non-empty name since start or since ykDiviradExit() registers the push tags of every
  // saved account (name, name+"__DBAlarm", name+"__DBCall") when remote push is set up
  // ("AppRemotePushSetted" is "YES"); 2 s later when the push client has not signed in yet.
  void ykDiviradLoginWithUserName(const QString& userName);
  // Logs the kit out of its cloud; the next login registers the tags again.
  void ykDiviradExit();
  // A door-viewer push handed on by the push model.
  void dealMeaagaeFromNudgerWithDic(const lintel::platform::Dictionary& payload);

  bool isForeground() const { return isForeground_; }
  void setIsForeground(bool foreground) { isForeground_ = foreground; }
  QString userName() const { return userName_; }
  bool pushTagsRegistered() const { return tagsRegistered_; }
  // The last door-viewer push received (empty before).
  const lintel::platform::Dictionary& lastPushPayload() const { return lastPush_; }

  // The kit's distribution endpoint (host:port): the settings "ViewerCloudDistributionHost"
  // and "ViewerCloudDistributionPort", else the built-in defaults (OstraCloudConfig.h).
  static QString distributionEndpoint();
  static constexpr char kAppKey[] = "Qx8rTn2LwVb5HkJd7MzPy3GcEa9UsRfW";

  // Back to the state at start (tests).
  void resetForTests();

 private:
  YKDiviradModel() = default;
  void registerPushTags();

  bool isForeground_ = false;
  bool tagsRegistered_ = false;
  QString userName_;
  lintel::platform::Dictionary lastPush_;
  lintel::platform::TaskId pendingTags_ = 0;
};
