#include "MainInterface/DetailViewControllers/DoorLock/DoorLockTools.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <limits>
#include <tuple>
#include <unordered_set>
#include <utility>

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

// Whether `newer` is at least 6 s after `older`, for any two times (newer - older itself
// overflows at the ends of the range, where text beyond it is read).
bool atLeastSixSecondsNewer(std::int64_t newer, std::int64_t older) {
  return older < newer && static_cast<std::uint64_t>(newer) - static_cast<std::uint64_t>(older) >= 6;
}

// Whether two times are less than 6 s apart: the window of one event told twice.
bool lessThanSixSecondsApart(std::int64_t a, std::int64_t b) {
  return !atLeastSixSecondsNewer(a, b) && !atLeastSixSecondsNewer(b, a);
}

// A record but for its "time": the fields in key order, each as text, its words by what they
// say (a record made while the application ran in English and its copy fetched in Chinese
// are one event).
std::string kindOf(const Value& record) {
  std::string kind;
  if (!record.isDictionary()) return kind;
  for (const auto& [key, value] : record.dictionary()) {
    if (key == "time") continue;
    kind += key;
    kind += '\0';
    kind += key == "operation" || key == "alarmType" ? lintel::doorlock::lockRecordTextIdentity(value.toString())
                                                     : value.toString();
    kind += '\0';
  }
  return kind;
}

// What makes a fetched record one the file holds already: the same "time" and "type" texts.
using RecordKey = std::pair<std::string, std::string>;
struct RecordKeyHash {
  std::size_t operator()(const RecordKey& k) const {
    const std::size_t h = std::hash<std::string>()(k.first);
    return h ^ (std::hash<std::string>()(k.second) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
  }
};
RecordKey keyOf(const Value& record) { return {field(record, "time").toString(), field(record, "type").toString()}; }

// How far apart two times are (for any two: the difference of the ends of the range does not
// fit a signed 64-bit value).
std::uint64_t timesApart(std::int64_t a, std::int64_t b) {
  return a < b ? static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a)
               : static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b);
}

// Which fetched records are copies of stored events, one to one: a stored record takes at most
// one fetched copy, and the pairs nearest in time are taken first (at equal distance the
// fetched record first in its list, then the stored one first in the file).
std::vector<bool> copiesOfStoredEvents(const Array& stored, const Array& fetched) {
  struct Timed {
    std::int64_t time;
    std::size_t index;
  };
  std::unordered_map<std::string, std::vector<Timed>> storedByKind;
  for (std::size_t j = 0; j < stored.size(); ++j) storedByKind[kindOf(stored[j])].push_back({timeOf(stored[j]), j});
  for (auto& [kind, times] : storedByKind)
    std::sort(times.begin(), times.end(), [](const Timed& a, const Timed& b) { return a.time < b.time; });
  struct Pair {
    std::uint64_t apart;
    std::size_t fetchedIndex, storedIndex;
    bool operator<(const Pair& o) const {
      return std::tie(apart, fetchedIndex, storedIndex) < std::tie(o.apart, o.fetchedIndex, o.storedIndex);
    }
  };
  std::vector<Pair> pairs;
  for (std::size_t i = 0; i < fetched.size(); ++i) {
    const auto kind = storedByKind.find(kindOf(fetched[i]));
    if (kind == storedByKind.end()) continue;
    const std::int64_t t = timeOf(fetched[i]);
    const auto& times = kind->second;
    // The stored times of the window: from the first that is not 6 s older on.
    auto at = std::partition_point(times.begin(), times.end(),
                                   [&](const Timed& s) { return atLeastSixSecondsNewer(t, s.time); });
    for (; at != times.end() && lessThanSixSecondsApart(at->time, t); ++at) pairs.push_back({timesApart(at->time, t), i, at->index});
  }
  std::sort(pairs.begin(), pairs.end());
  std::vector<bool> isCopy(fetched.size(), false), tookCopy(stored.size(), false);
  for (const Pair& p : pairs) {
    if (isCopy[p.fetchedIndex] || tookCopy[p.storedIndex]) continue;
    isCopy[p.fetchedIndex] = true;
    tookCopy[p.storedIndex] = true;
  }
  return isCopy;
}

// A fetched record with its time read once.
struct Timed {
  std::int64_t time;
  const Value* record;
};

void cap(Array& records) {
  if (records.size() > DoorLockTools::kMaxRecords) records.resize(DoorLockTools::kMaxRecords);
}

}  // namespace

std::vector<bool> DoorLockTools::copiesOfEvents(const Array& events, const Array& records) {
  return copiesOfStoredEvents(events, records);
}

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
  lintel::platform::writePlistFile(path, Value(mergeFetchedRecords(readRecordsLocked(path), fetched)));
}

Array DoorLockTools::mergeFetchedRecords(Array stored, const Array& fetched) {
  if (stored.empty()) {
    stored = fetched;
    cap(stored);
    return stored;
  }
  std::unordered_set<RecordKey, RecordKeyHash> known;
  known.reserve(stored.size());
  std::vector<std::int64_t> storedTimes;
  storedTimes.reserve(stored.size());
  for (const Value& l : stored) {
    known.insert(keyOf(l));
    storedTimes.push_back(timeOf(l));
  }
  // A fetched copy of an event the file holds (the cloud's copy of a live report the phone
  // stamped) is not stored a second time; the other fetched records near it are events of
  // their own.
  const std::vector<bool> isCopy = copiesOfStoredEvents(stored, fetched);
  std::vector<Timed> fresh;
  for (std::size_t i = 0; i < fetched.size(); ++i)
    if (!isCopy[i] && !known.count(keyOf(fetched[i]))) fresh.push_back({timeOf(fetched[i]), &fetched[i]});
  // Placed in one pass, the new records must come newest first; equal times keep their order.
  const auto newerFirst = [](const Timed& a, const Timed& b) { return a.time > b.time; };
  if (!std::is_sorted(fresh.begin(), fresh.end(), newerFirst)) std::stable_sort(fresh.begin(), fresh.end(), newerFirst);

  // A new record goes before the first stored record at least 6 s older than it, that is
  // before the first one where the oldest time so far (the stored list need not be newest
  // first) is 6 s older. That place only moves down as the new records get older, and a new
  // record is never 6 s newer than one placed before it.
  Array merged;
  merged.reserve(std::min(kMaxRecords, stored.size() + fresh.size()));
  std::size_t next = 0;
  std::int64_t oldest = std::numeric_limits<std::int64_t>::max();
  for (std::size_t i = 0; i < stored.size() && merged.size() < kMaxRecords; ++i) {
    oldest = std::min(oldest, storedTimes[i]);
    while (next < fresh.size() && merged.size() < kMaxRecords && atLeastSixSecondsNewer(fresh[next].time, oldest))
      merged.push_back(*fresh[next++].record);
    if (merged.size() < kMaxRecords) merged.push_back(std::move(stored[i]));
  }
  // The rest of the new records are older than every stored record (or too little newer): dropped.
  return merged;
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
