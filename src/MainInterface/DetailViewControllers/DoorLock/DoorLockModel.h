// A door lock's records from the gateway maker's cloud: three lists per lock (operations,
// history type 8; alarms, type 9; low-battery reports, type 6), fetched through the cloud
// history client, decoded by the lock text table, merged newest first into pages of at most
// 20 records and handed to the screen that asked (returnBlock). The first page after a head
// refresh is also merged into the lock's record file (DoorLockTools) when it is at least as
// new as what the file holds. The low-battery answer's newest value is published as the
// notification "batteryPowerValue" (object: the percent as decimal text).
//
// One object for the process (sharedInstanced()). It reaches the hub through hooks the hub
// installs: the account, the toast, and the gateway-information request. Main thread only;
// the file merge runs on a background queue.
//
// Every query carries the lock and the refresh round it was asked for. A head refresh starts
// a new round; choosing another lock empties the lists and starts one too. An answer for a
// lock that is no longer the current one, or of a round that a newer one replaced, changes
// nothing (no list, no file, no callback). A failed list contributes nothing to the page.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/value.h"

class DeviceInfo;

class DoorLockModel {
 public:
  static constexpr char kBatteryPowerValue[] = "batteryPowerValue";
  static constexpr int kPageSize = 20;

  // (records of every page since the head refresh, or nothing; failure).
  using ReturnBlock = std::function<void(const std::optional<lintel::platform::Array>& records, bool failure)>;
  using HubAccount = std::function<std::pair<QString, QString>()>;
  using Toast = std::function<void(const QString&)>;
  using GatewayInfoRequest = std::function<void()>;

  static DoorLockModel& sharedInstanced();

  // --- properties ---------------------------------------------------------------------------
  const std::shared_ptr<DeviceInfo>& currentDeviceInfo() const { return currentDeviceInfo_; }
  // Another lock than the current one (by uid) empties the lists and ends the round.
  void setCurrentDeviceInfo(std::shared_ptr<DeviceInfo> device);
  void setReturnBlock(ReturnBlock block) { returnBlock_ = std::move(block); }
  const lintel::platform::Array& dataArray() const { return dataArray_; }
  const lintel::platform::Array& lockArray() const { return lockArray_; }
  const lintel::platform::Array& alarmArray() const { return alarmArray_; }
  const lintel::platform::Array& lowPowerArray() const { return lowPowerArray_; }
  bool lockLoadFinished() const { return lockLoadFinished_; }
  bool alarmLoadFinished() const { return alarmLoadFinished_; }
  bool lowPowerLoadFinished() const { return lowPowerLoadFinished_; }
  bool isHeadRefrsh() const { return isHeadRefrsh_; }
  QString userName() const { return userName_; }
  QString passWord() const { return passWord_; }
  // The refresh round now: a head refresh or another lock starts a new one.
  std::uint64_t refreshRound() const { return round_; }

  // --- loading ------------------------------------------------------------------------------
  // Head refresh: the lock list now, the alarm list 0.2 s and the low-battery list 0.4 s later.
  void loadDataFirst();
  void loadLockHistorDataWithEndDate(const QDateTime& end);
  void loadAlarmHistoryDataWithEndDate(const QDateTime& end);
  void loadLowPowerHistoryDataWithEndDate(const QDateTime& end);
  // The same for a page asked in `round` (refreshRound()): nothing is asked when a newer
  // round has begun meanwhile.
  void loadAlarmHistoryDataWithEndDate(const QDateTime& end, std::uint64_t round);
  void loadLowPowerHistoryDataWithEndDate(const QDateTime& end, std::uint64_t round);
  // Takes the hub's account; without one shows the toast and asks the gateway for it.
  void getGatewayCallback();
  // Builds the next page once all three answers are in.
  void mergerArray();

  // --- decoders (the answer dictionary of each list; newest first) --------------------------
  lintel::platform::Array decodeLockRows(const QJsonObject& answer, const DeviceInfo* device);
  static lintel::platform::Array decodeAlarmRows(const QJsonObject& answer);
  // Also gives the battery percent of the newest row (0 without rows).
  static lintel::platform::Array decodeLowPowerRows(const QJsonObject& answer, long* batteryPercent);

  // --- hooks the hub installs ---------------------------------------------------------------
  void setHubAccountHook(HubAccount hook) { hubAccount_ = std::move(hook); }
  void setToastHook(Toast hook) { toast_ = std::move(hook); }
  void setGatewayInfoHook(GatewayInfoRequest hook) { gatewayInfo_ = std::move(hook); }

  // Back to the state at start, hooks dropped (tests).
  void resetForTests();

 private:
  enum class List { Lock, Alarm, LowPower };
  DoorLockModel() = default;
  void load(List list, const QDateTime& end);
  void answered(List list, const std::optional<QJsonObject>& answer);
  // Empties the three lists and their flags and begins a new round.
  void newRound();
  bool isCurrent(std::uint32_t uid, std::uint64_t round) const;
  void finish(List list) ;
  void storeFirstPage();

  std::shared_ptr<DeviceInfo> currentDeviceInfo_;
  lintel::platform::Array dataArray_, lockArray_, alarmArray_, lowPowerArray_;
  bool lockLoadFinished_ = false, alarmLoadFinished_ = false, lowPowerLoadFinished_ = false;
  bool isHeadRefrsh_ = false;
  std::uint64_t round_ = 0;
  QString userName_, passWord_;
  ReturnBlock returnBlock_;
  HubAccount hubAccount_;
  Toast toast_;
  GatewayInfoRequest gatewayInfo_;
};
