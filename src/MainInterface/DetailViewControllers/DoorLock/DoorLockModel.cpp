/*
 * Loads three record lists of the current lock and merges them into one growing list, newest
 * first. Each load sends a query whose answer passes through answered, which decodes it or empties
 * the list, and then finish, which marks the list done and tries the merge. The merge waits until
 * all three flags are set, then appends a page, may store it in the lock's file and calls the
 * return block. The round number and the lock's uid tie each answer to the request it belongs to.
 */
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockModel.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>

#include "MainInterface/DetailViewControllers/DoorLock/DoorLockTools.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockAnswerFields.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockRecordText.h"
#include "MainInterface/DetailViewControllers/Sensor/LYHistoryManager.h"
#include "gateway/GatewayModels.h"
#include "platform/log.h"
#include "platform/notification_center.h"
#include "platform/queues.h"
#include "platform/strings.h"

using lintel::doorlock::answerInteger;
using lintel::doorlock::answerText;
using lintel::doorlock::LockEventText;
using lintel::doorlock::LockRoad;
using lintel::platform::Array;
using lintel::platform::Dictionary;
using lintel::platform::Value;

namespace {

// Counted from the head refresh, not from the previous query's answer, so the three answers can
// still come in a different order.
constexpr lintel::platform::Millis kAlarmDelay{200};
constexpr lintel::platform::Millis kLowPowerDelay{400};
constexpr int kClusterPower = 1;
constexpr int kClusterLockEvents = 257;
// Compared with the raw value, before the halving that gives the percent: raw 50 is 25 percent.
constexpr std::int64_t kLowPowerRawValue = 50;

// A record without a usable time counts as 0, so it sorts behind every record with a positive
// time.
std::int64_t timeOf(const Value& record) { return record["time"].toInteger(0); }

// Newest first by "time"; records of one time keep their order.
void newestFirst(Array& records) {
  std::stable_sort(records.begin(), records.end(), [](const Value& a, const Value& b) { return timeOf(a) > timeOf(b); });
}

const char* listName(int type) { return LYHistoryManager::typeName(type); }

}  // namespace

DoorLockModel& DoorLockModel::sharedInstanced() {
  static DoorLockModel model;
  return model;
}

void DoorLockModel::resetForTests() {
  // The round keeps counting, so that an answer still on its way from before is dropped.
  const std::uint64_t round = round_;
  *this = DoorLockModel();
  // Assigning a fresh model sets the round back to 0, where it could match the round held by an
  // earlier query. Continuing from the old number prevents that.
  round_ = round + 1;
}

void DoorLockModel::setCurrentDeviceInfo(std::shared_ptr<DeviceInfo> device) {
  // This has to be worked out before the pointer is replaced. A new object with the same uid takes
  // over without disturbing lists or answers on their way, while a null device on either side
  // counts as another lock.
  const bool another = !currentDeviceInfo_ || !device || currentDeviceInfo_->uId() != device->uId();
  currentDeviceInfo_ = std::move(device);
  if (another) {
    dataArray_.clear();
    isHeadRefrsh_ = false;
    newRound();
  }
}

// Leaves dataArray_ alone, so the records already shown stay until the first answer of a head
// refresh clears them in mergerArray.
void DoorLockModel::newRound() {
  ++round_;
  lockArray_.clear();
  alarmArray_.clear();
  lowPowerArray_.clear();
  lockLoadFinished_ = alarmLoadFinished_ = lowPowerLoadFinished_ = false;
}

// Both tests are needed: the round rejects answers from before a refresh, and the uid makes sure
// that the list is filled for the lock it was asked for.
bool DoorLockModel::isCurrent(std::uint32_t uid, std::uint64_t round) const {
  return round == round_ && currentDeviceInfo_ && currentDeviceInfo_->uId() == uid;
}

// An account counts only when both name and password are present. Otherwise the pair taken earlier
// stays in userName_ and passWord_, and the gateway request runs on a background queue, so its
// hook must not expect the main thread.
void DoorLockModel::getGatewayCallback() {
  const auto [name, pass] = hubAccount_ ? hubAccount_() : std::pair<QString, QString>();
  if (!name.isEmpty() && !pass.isEmpty()) {
    userName_ = name;
    passWord_ = pass;
    return;
  }
  if (toast_) toast_(QString::fromStdString(lintel::platform::localizedString("nouserpassCallback")));
  if (gatewayInfo_) lintel::platform::dispatchGlobal(lintel::platform::QueuePriority::Low, gatewayInfo_);
}

void DoorLockModel::loadDataFirst() {
  // What the last round still had on its way is dropped; its leftovers are not paged.
  newRound();
  // Set before the first load, because with no lock chosen load answers at once and mergerArray
  // already reads this flag.
  isHeadRefrsh_ = true;
  loadLockHistorDataWithEndDate(QDateTime::currentDateTimeUtc());
  auto& main = lintel::platform::mainQueue();
  // The delayed loads carry this number and do nothing if another round has begun by the time they
  // run.
  const std::uint64_t round = round_;
  main.postAfter(kAlarmDelay, [this, round] { loadAlarmHistoryDataWithEndDate(QDateTime::currentDateTimeUtc(), round); });
  main.postAfter(kLowPowerDelay,
                 [this, round] { loadLowPowerHistoryDataWithEndDate(QDateTime::currentDateTimeUtc(), round); });
}

void DoorLockModel::loadLockHistorDataWithEndDate(const QDateTime& end) { load(List::Lock, end); }
void DoorLockModel::loadAlarmHistoryDataWithEndDate(const QDateTime& end) { load(List::Alarm, end); }
void DoorLockModel::loadLowPowerHistoryDataWithEndDate(const QDateTime& end) { load(List::LowPower, end); }

void DoorLockModel::loadAlarmHistoryDataWithEndDate(const QDateTime& end, std::uint64_t round) {
  if (round == round_) load(List::Alarm, end);
}
void DoorLockModel::loadLowPowerHistoryDataWithEndDate(const QDateTime& end, std::uint64_t round) {
  if (round == round_) load(List::LowPower, end);
}

// Shared by all three lists: refreshes the account, picks the history type and sends the query up
// to end. The answer comes back through the block below.
void DoorLockModel::load(List list, const QDateTime& end) {
  getGatewayCallback();
  const int type = list == List::Lock    ? LYHistoryManager::kDoorLock
                   : list == List::Alarm ? LYHistoryManager::kDoorLockAlarm
                                         : LYHistoryManager::kLockBattery;
  // Still reported as a failed answer, so that the list's flag is set and the lock list tells the
  // screen.
  if (!currentDeviceInfo_) {
    LINTEL_LOGW("doorlock", "%s records asked with no lock chosen", listName(type));
    answered(list, std::nullopt);
    return;
  }
  // A start 100 seconds into 1970 leaves the end date as the only practical limit of the range.
  const QDateTime start = QDateTime::fromSecsSinceEpoch(100, Qt::UTC);
  const std::uint32_t uid = currentDeviceInfo_->uId();
  // The uid and round are captured by value, as they were when the query was sent. Reading the
  // members at answer time would make every answer look current.
  auto block = [this, list, uid, round = round_](const std::optional<lintel::sensor::GatewayCloudError>& error, int type,
                                                 const std::optional<std::vector<ZqHistoryRecord>>&,
                                                 const std::optional<QJsonValue>& answer) {
    // This comes before any list, flag or callback is touched. A stale answer that set a flag
    // could complete a page with another lock's records.
    if (!isCurrent(uid, round)) {
      LINTEL_LOGI("doorlock", "%s records of lock %u answered after another lock or a newer refresh: dropped",
                  listName(type), uid);
      return;
    }
    if (error) {
      LINTEL_LOGW("doorlock", "%s records failed: %s", listName(type), qPrintable(error->message));
    } else if (!answer || !answer->isObject()) {
      LINTEL_LOGW("doorlock", "%s records: no usable answer", listName(type));
    }
    // An error, a missing answer and an answer that is not a JSON object all become the same empty
    // result, which answered treats as failure.
    answered(list, !error && answer && answer->isObject() ? std::optional<QJsonObject>(answer->toObject())
                                                         : std::nullopt);
  };
  auto& history = LYHistoryManager::defaultHistoryManager();
  switch (list) {
    case List::Lock: history.getHistoryForDevice(uid, type, userName_, passWord_, start, end, "20", block); break;
    case List::Alarm: history.getHistoryForDevice(uid, type, userName_, passWord_, start, end, "200", block); break;
    case List::LowPower: history.getHistoryForDevice(uid, type, userName_, passWord_, start, end, block); break;
  }
}

// Takes nothing for a failed list. Both outcomes end in finish, since a list that never finished
// would hold back the page of the other two.
void DoorLockModel::answered(List list, const std::optional<QJsonObject>& answer) {
  if (!answer) {
    // A failed list contributes nothing (what an earlier answer left would not fit this
    // page); the lock list tells the screen at once.
    switch (list) {
      case List::Lock: lockArray_.clear(); break;
      case List::Alarm: alarmArray_.clear(); break;
      case List::LowPower: lowPowerArray_.clear(); break;
    }
    // The screen can hear twice in one round: this failure first, then a page built from the alarm
    // and low-battery lists once those are in.
    if (list == List::Lock && returnBlock_) returnBlock_(std::nullopt, true);
  } else {
    switch (list) {
      case List::Lock: lockArray_ = decodeLockRows(*answer, currentDeviceInfo_.get()); break;
      case List::Alarm: alarmArray_ = decodeAlarmRows(*answer); break;
      case List::LowPower: {
        long percent = 0;
        lowPowerArray_ = decodeLowPowerRows(*answer, &percent);
        // Sent for each usable low-battery answer, also one without rows, which gives "0".
        lintel::platform::NotificationCenter::defaultCenter().post(kBatteryPowerValue, {},
                                                                   std::string(std::to_string(percent)));
        break;
      }
    }
  }
  finish(list);
}

void DoorLockModel::finish(List list) {
  switch (list) {
    case List::Lock: lockLoadFinished_ = true; break;
    case List::Alarm: alarmLoadFinished_ = true; break;
    case List::LowPower: lowPowerLoadFinished_ = true; break;
  }
  mergerArray();
}

// Reads the answer as parallel columns, where index i of each column belongs to one row. Device
// may be null, in which case no users are added.
Array DoorLockModel::decodeLockRows(const QJsonObject& answer, const DeviceInfo* device) {
  const QJsonArray users = answer.value("UserID").toArray();
  const QJsonArray operations = answer.value("Operation").toArray();
  const QJsonArray times = answer.value("Time").toArray();
  const QJsonArray values = answer.value("Value").toArray();
  const QJsonArray flags = answer.value("AttData").toArray();
  auto& tools = DoorLockTools::defaultTools();
  // A row is an entry of "UserID"; a row that the "Time" column does not reach is malformed
  // and dropped (a record without a time would sort as 1970).
  qsizetype rows = users.size();
  if (times.size() < rows) {
    LINTEL_LOGW("doorlock", "lock answer: %lld rows but %lld times; the rows without a time are dropped",
                static_cast<long long>(rows), static_cast<long long>(times.size()));
    rows = times.size();
  }
  Array records;
  std::vector<std::string> seenUsers;
  for (qsizetype i = 0; i < rows; ++i) {
    const int kind = static_cast<int>(answerInteger(values.at(i)));
    const int source = static_cast<int>(answerInteger(operations.at(i)));
    // Only the low byte is kept, so 0x108 becomes 0x08.
    const auto flag = static_cast<std::uint8_t>(answerInteger(flags.at(i)) & 0xFF);
    const std::string user = answerText(users.at(i));
    const std::string time = answerText(times.at(i));
    // Collected apart from the records, so a row whose text is neither operation nor alarm can
    // still contribute its user.
    if ((flag & 0x08) || kind == lintel::doorlock::kLockKindOperation) seenUsers.push_back(user);
    const LockEventText text = lintel::doorlock::lockEventText(kind, source, 0, flag, LockRoad::Cloud);
    if (text.isOperation()) {
      records.emplace_back(tools.setDictForDoorLockOpenHistoryRecordWithUserID(user, text.text, time, text.duress));
    } else if (text.isAlarm()) {
      records.emplace_back(tools.setDictForDoorLockAlarmHistoryRecordWithAlarmType(text.text, time));
    }
  }
  // One call after the loop, with all users gathered, rather than one for each row.
  if (device && !seenUsers.empty()) tools.addMissingUsers(*device, seenUsers);
  newestFirst(records);
  return records;
}

// The "Time" column sets the number of rows here. The cluster decides the text: 1 gives the
// low-voltage text whatever the value, 257 looks the value up, and rows of other clusters or
// without a text are skipped.
Array DoorLockModel::decodeAlarmRows(const QJsonObject& answer) {
  const QJsonArray times = answer.value("Time").toArray();
  const QJsonArray values = answer.value("Value").toArray();
  const QJsonArray clusters = answer.value("ClusterID").toArray();
  auto& tools = DoorLockTools::defaultTools();
  Array records;
  for (qsizetype i = 0; i < times.size(); ++i) {
    const std::int64_t cluster = answerInteger(clusters.at(i));
    std::optional<std::string> text;
    if (cluster == kClusterPower) text = lintel::platform::localizedString("LowVoltageAlarm");
    else if (cluster == kClusterLockEvents) text = lintel::doorlock::lockAlarmText(answerInteger(values.at(i)));
    if (!text || text->empty()) continue;
    records.emplace_back(tools.setDictForDoorLockAlarmHistoryRecordWithAlarmType(*text, answerText(times.at(i))));
  }
  newestFirst(records);
  return records;
}

// Makes records only from rows whose raw value is exactly 50, but looks at every row to find the
// newest one for the percent.
Array DoorLockModel::decodeLowPowerRows(const QJsonObject& answer, long* batteryPercent) {
  const QJsonArray times = answer.value("Time").toArray();
  const QJsonArray values = answer.value("Value").toArray();
  auto& tools = DoorLockTools::defaultTools();
  Array records;
  qsizetype newest = -1;
  for (qsizetype i = 0; i < times.size(); ++i) {
    // The answer's order is not relied on. The comparison is strict, so the first of several rows
    // with the same newest time wins.
    if (newest < 0 || answerInteger(times.at(i)) > answerInteger(times.at(newest))) newest = i;
    if (answerInteger(values.at(i)) == kLowPowerRawValue)
      records.emplace_back(tools.setDictForDoorLockAlarmHistoryRecordWithAlarmType(
          lintel::platform::localizedString("lockLowVoltageAlarm"), answerText(times.at(i))));
  }
  // The raw value counts half percents and the fraction is cut off: 200 gives 100 and 51 gives 25.
  if (batteryPercent)
    *batteryPercent = newest < 0 ? 0 : static_cast<long>(static_cast<double>(answerInteger(values.at(newest))) * 0.5);
  newestFirst(records);
  return records;
}

// Runs after each finished list. The first call after a head refresh clears the old records even
// though the other lists may still be missing.
void DoorLockModel::mergerArray() {
  if (isHeadRefrsh_) {
    isHeadRefrsh_ = false;
    dataArray_.clear();
  }
  // Loading a single list is therefore not enough for a new page. The flags are lowered before the
  // callback, so the next page starts its own count.
  if (!lockLoadFinished_ || !alarmLoadFinished_ || !lowPowerLoadFinished_) return;
  lockLoadFinished_ = alarmLoadFinished_ = lowPowerLoadFinished_ = false;

  // Ties go to the lock list, then the low-battery list, then the alarm list.
  Array* lists[] = {&lockArray_, &lowPowerArray_, &alarmArray_};
  Array page;
  // Takes the newest front record of the three sorted lists each time. With lock times 100 and 90,
  // low-battery 100 and alarm 95, the page becomes lock 100, low-battery 100, alarm 95, lock 90.
  while (static_cast<int>(page.size()) < kPageSize) {
    std::int64_t newest = 0;
    Array* from = nullptr;
    for (Array* list : lists) {
      // A record without time cannot be placed: it is dropped.
      while (!list->empty() && list->front()["time"].isNull()) list->erase(list->begin());
      if (list->empty()) continue;
      const std::int64_t t = timeOf(list->front());
      if (t > newest) newest = t, from = list;
    }
    // Reached when the lists are empty or hold only times of 0 or less, which are never picked.
    // Without this exit a short page would loop forever.
    if (!from || newest == 0) break;
    // A copy of its own is needed, because the removal below shifts the list's elements while
    // comparing against it.
    Value record = from->front();
    // Removes every equal record of this list, not just the front one, so a repeated cloud row
    // appears once.
    from->erase(std::remove(from->begin(), from->end(), record), from->end());
    // A record an earlier page of this round holds already (a page asked twice) is not listed again.
    if (std::find(dataArray_.begin(), dataArray_.end(), record) != dataArray_.end()) continue;
    page.push_back(std::move(record));
  }
  dataArray_.insert(dataArray_.end(), page.begin(), page.end());
  // The test is on the total, not a page number: 20 records after the first page are stored, 21
  // after the next are not.
  if (!page.empty() && static_cast<int>(dataArray_.size()) <= kPageSize) storeFirstPage();
  // Called for an empty page too, so the screen learns that loading has ended.
  if (returnBlock_) returnBlock_(Array(dataArray_), false);
}

void DoorLockModel::storeFirstPage() {
  if (!currentDeviceInfo_ || dataArray_.empty()) return;
  auto& tools = DoorLockTools::defaultTools();
  // Relies on both lists being newest first, so that comparing the two front records is enough.
  const std::int64_t newest = timeOf(dataArray_.front());
  const std::optional<Array> stored = tools.getLocalHistoryDataWithDeviceInfo(*currentDeviceInfo_);
  if (!stored || stored->empty()) {
    // With nothing stored, the save runs at once on the calling thread.
    tools.saveDoorLockHistoryFromRemoteData(dataArray_, *currentDeviceInfo_);
  } else if (timeOf(stored->front()) <= newest) {
    // Equal times also pass, so records sharing the newest second are merged. The task holds its
    // own page and device, since dataArray_ and the current lock may change before it runs.
    lintel::platform::dispatchGlobal([page = dataArray_, device = currentDeviceInfo_] {
      DoorLockTools::defaultTools().saveDoorLockHistoryFromRemoteData(page, *device);
    });
  }
}
