#include "MainInterface/DetailViewControllers/DoorLock/DoorLockTools.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>

#include "MainInterface/DetailViewControllers/DoorLock/LockRecordText.h"
#include "gateway/GatewayModels.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "platform/plist_file.h"

using lintel::platform::Array;
using lintel::platform::Dictionary;
using lintel::platform::Value;

namespace {

std::string inDocuments(const std::string& name) {
  return (std::filesystem::path(lintel::platform::documentsDirectory()) / name).string();
}
std::string uidName(std::uint32_t uid) { return std::to_string(static_cast<std::int32_t>(uid)); }

const Value& field(const Value& record, const char* key) { return record[key]; }
std::int64_t timeOf(const Value& record) { return field(record, "time").toInteger(0); }

void cap(Array& records) {
  if (records.size() > DoorLockTools::kMaxRecords) records.resize(DoorLockTools::kMaxRecords);
}

}  // namespace

DoorLockTools& DoorLockTools::defaultTools() {
  static DoorLockTools tools;
  return tools;
}

std::string DoorLockTools::historyFilePath(std::uint32_t uid) { return inDocuments(uidName(uid) + "History.data"); }
std::string DoorLockTools::usersFilePath(std::uint32_t uid) { return inDocuments(uidName(uid) + ".data"); }

std::string DoorLockTools::getHistoryFilePathWithDeviceInfo(const DeviceInfo& device) const {
  return historyFilePath(device.uId());
}
std::string DoorLockTools::getLocalUsersFilePathWithDeviceInfo(const DeviceInfo& device) const {
  return usersFilePath(device.uId());
}
std::string DoorLockTools::getDeviceDadabasePathWithDeviceInfo(const DeviceInfo& device) const {
  return inDocuments(uidName(device.uId()) + "Database.db");
}

std::string DoorLockTools::getCurrentTimeSting() const {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

Dictionary DoorLockTools::setDictForDoorLockOpenHistoryRecordWithUserID(const std::string& UserID,
                                                                       const std::string& operation,
                                                                       const std::string& time, bool isAlarm) const {
  return Dictionary{{"userID", Value(UserID)},
                    {"operation", Value(operation)},
                    {"time", Value(time)},
                    {"type", Value(isAlarm ? "1" : "0")}};
}

Dictionary DoorLockTools::setDictForDoorLockAlarmHistoryRecordWithAlarmType(const std::string& alarmType,
                                                                           const std::string& time) const {
  if (alarmType.empty()) return {};
  return Dictionary{{"alarmType", Value(alarmType)}, {"time", Value(time)}, {"type", Value("1")}, {"userID", Value("-1")}};
}

Array DoorLockTools::readRecordsLocked(const std::string& path) {
  std::optional<Value> stored = lintel::platform::loadPlistStore(path);
  if (!stored) return {};
  if (!stored->isArray()) {
    LINTEL_LOGW("doorlock", "%s holds no record list; it counts as empty", path.c_str());
    return {};
  }
  return stored->array();
}

std::optional<Value> DoorLockTools::readUsersLocked(const std::string& path) {
  return lintel::platform::loadPlistStore(path);
}

std::optional<Array> DoorLockTools::getLocalHistoryDataWithDeviceInfo(const DeviceInfo& device) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::optional<Value> stored = lintel::platform::loadPlistStore(getHistoryFilePathWithDeviceInfo(device));
  if (!stored || !stored->isArray()) return std::nullopt;
  return stored->array();
}

void DoorLockTools::preferNewerLocalHistory(Array& shown, const DeviceInfo& device) {
  std::optional<Array> stored = getLocalHistoryDataWithDeviceInfo(device);
  const std::int64_t shownNewest = shown.empty() ? 0 : timeOf(shown.front());
  if (stored && !stored->empty() && timeOf(stored->front()) > shownNewest) shown = std::move(*stored);
}

void DoorLockTools::addRecord(const DeviceInfo& device, Dictionary record) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string path = getHistoryFilePathWithDeviceInfo(device);
  Array records = readRecordsLocked(path);
  records.insert(records.begin(), Value(std::move(record)));
  cap(records);
  lintel::platform::writePlistFile(path, Value(std::move(records)));
}

void DoorLockTools::saveDoorLockOpenReportWithDevice(const DeviceInfo& device, const std::string& UserID,
                                                     const std::string& operation, bool isAlarm) {
  addRecord(device, setDictForDoorLockOpenHistoryRecordWithUserID(UserID, operation, getCurrentTimeSting(), isAlarm));
}

void DoorLockTools::saveDoorLockAlarmReportWithDevice(const DeviceInfo& device, const std::string& Alarm) {
  addRecord(device, setDictForDoorLockAlarmHistoryRecordWithAlarmType(Alarm, getCurrentTimeSting()));
}

void DoorLockTools::saveDoorLockHistoryArray(const std::optional<Array>& array, const DeviceInfo& device) {
  if (!array) return;
  std::lock_guard<std::mutex> lock(mutex_);
  lintel::platform::writePlistFile(getHistoryFilePathWithDeviceInfo(device), Value(*array));
}

void DoorLockTools::saveDoorLockHistoryFromRemoteData(const Array& fetched, const DeviceInfo& device) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string path = getHistoryFilePathWithDeviceInfo(device);
  Array stored = readRecordsLocked(path);
  if (stored.empty()) {
    stored = fetched;
  } else {
    std::set<std::pair<std::string, std::string>> known;
    for (const Value& l : stored) known.emplace(field(l, "time").toString(), field(l, "type").toString());
    std::vector<const Value*> fresh;
    for (const Value& f : fetched)
      if (!known.count({field(f, "time").toString(), field(f, "type").toString()})) fresh.push_back(&f);
    for (const Value* n : fresh) {
      const std::int64_t t = timeOf(*n);
      auto at = std::find_if(stored.begin(), stored.end(), [&](const Value& l) { return t - timeOf(l) >= 6; });
      if (at != stored.end()) stored.insert(at, *n);
    }
  }
  cap(stored);
  lintel::platform::writePlistFile(path, Value(std::move(stored)));
}

void DoorLockTools::saveUserTolocalFileWithDeviceInfo(const DeviceInfo& device, const std::string& UserID,
                                                      const std::string& userNickName) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string path = getLocalUsersFilePathWithDeviceInfo(device);
  std::optional<Value> users = readUsersLocked(path);
  if (users && !users->isDictionary()) {
    LINTEL_LOGW("doorlock", "%s holds no user list; nickname of %s not stored", path.c_str(), UserID.c_str());
    return;
  }
  Dictionary dict = users ? users->dictionary() : Dictionary{};
  dict[UserID] = Value(userNickName);
  lintel::platform::writePlistFile(path, Value(std::move(dict)));
}

Dictionary DoorLockTools::localUsersWithDeviceInfo(const DeviceInfo& device) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::optional<Value> users = readUsersLocked(getLocalUsersFilePathWithDeviceInfo(device));
  return users && users->isDictionary() ? users->dictionary() : Dictionary{};
}

std::vector<std::string> DoorLockTools::addMissingUsers(const DeviceInfo& device,
                                                        const std::vector<std::string>& userIDs,
                                                        Dictionary* storedUsers) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string path = getLocalUsersFilePathWithDeviceInfo(device);
  std::optional<Value> users = readUsersLocked(path);
  if (users && !users->isDictionary()) {
    if (storedUsers) storedUsers->clear();
    return {};
  }
  Dictionary dict = users ? users->dictionary() : Dictionary{};
  std::vector<std::string> added;
  for (const std::string& id : userIDs) {
    if (id.empty() || id == "-1" || dict.count(id)) continue;
    dict[id] = Value(lintel::doorlock::defaultLockUserNickname(id));
    added.push_back(id);
  }
  const bool written = !added.empty() && lintel::platform::writePlistFile(path, Value(dict));
  if (storedUsers) {
    if (added.empty() || written) {
      *storedUsers = std::move(dict);
    } else {
      // The write failed: the file still holds what was read.
      *storedUsers = users ? users->dictionary() : Dictionary{};
    }
  }
  return added;
}

bool DoorLockTools::removeUserFromLocalFileWithDeviceInfo(const DeviceInfo& device, const std::string& UserID) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string path = getLocalUsersFilePathWithDeviceInfo(device);
  std::optional<Value> users = readUsersLocked(path);
  if (!users || !users->isDictionary()) return false;
  Dictionary dict = users->dictionary();
  dict.erase(UserID);
  return lintel::platform::writePlistFile(path, Value(std::move(dict)));
}

std::optional<std::vector<std::string>> DoorLockTools::getLocalUsersDataWithDeviceInfo(const DeviceInfo& device) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::optional<Value> users = readUsersLocked(getLocalUsersFilePathWithDeviceInfo(device));
  if (!users || !users->isDictionary()) return std::nullopt;
  return sortedUserIDs(users->dictionary());
}

std::vector<std::string> DoorLockTools::sortedUserIDs(const Dictionary& users) {
  std::vector<std::string> ids;
  for (const auto& [id, name] : users) ids.push_back(id);
  std::stable_sort(ids.begin(), ids.end(), [](const std::string& a, const std::string& b) {
    return Value(a).toInteger(0) < Value(b).toInteger(0);
  });
  return ids;
}

void DoorLockTools::saveUserID(const std::string& UserID, const DeviceInfo& device) {
  addMissingUsers(device, {UserID});
}
