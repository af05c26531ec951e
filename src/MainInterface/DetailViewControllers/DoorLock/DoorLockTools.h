// The two files of every door lock in the documents folder, and every lock record built:
//
// - the record file "<uId>History.data": a property-list array of records, newest first, at
//   most 1000 after every write of ours (saveDoorLockHistoryArray stores what it is given);
// - the users file "<uId>.data": a property-list dictionary, user number text -> nickname.
//
// <uId> is the lock's uid written as signed decimal. A record is a dictionary of texts: an
// operation {"userID", "operation", "time", "type" "0"/"1"} or an alarm {"alarmType",
// "time", "type" "1", "userID" "-1"}; "time" is whole seconds since 1970.
//
// Every read-modify-write of a lock's files holds one mutex, so a merge running on a
// background queue and a record added on the main thread never lose each other. A file that
// does not parse is moved aside (".corrupt") with a log line and counts as empty; a record
// file that parses but is no array (an old foreign write) counts as holding no records.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/value.h"

class DeviceInfo;

class DoorLockTools {
 public:
  static constexpr std::size_t kMaxRecords = 1000;

  // One lock event told twice: the phone files a live report stamped by its own clock and the
  // cloud files the same event stamped by the lock's, a second or a few apart, so both copies
  // can reach the record file and the record list. A stored record and a fetched one tell one
  // event when they are alike but for their "time" (user, operation or alarm text, "type")
  // and less than 6 s apart; one event is told once by each side, so a record is the copy of
  // at most one record of the other side, and two records of one side are two events.
  // Which of `records` are copies of one of `events` (the other side's records), one to one:
  // the pairs nearest in time are taken first (at equal distance the record first in
  // `records`, then the event first in `events`).
  static std::vector<bool> copiesOfEvents(const lintel::platform::Array& events,
                                          const lintel::platform::Array& records);

  static DoorLockTools& defaultTools();

  // --- paths -------------------------------------------------------------------------------
  std::string getHistoryFilePathWithDeviceInfo(const DeviceInfo& device) const;
  std::string getLocalUsersFilePathWithDeviceInfo(const DeviceInfo& device) const;
  std::string getDeviceDadabasePathWithDeviceInfo(const DeviceInfo& device) const;
  // The same by uid (the signed decimal name).
  static std::string historyFilePath(std::uint32_t uid);
  static std::string usersFilePath(std::uint32_t uid);

  // --- records -----------------------------------------------------------------------------
  // The record file, newest first; nothing when it is missing or no array.
  std::optional<lintel::platform::Array> getLocalHistoryDataWithDeviceInfo(const DeviceInfo& device);
  // Replaces `shown` (records newest first, as the cloud gave them) by the record file when
  // the file's newest record is newer than the first shown: a record stored on the phone that
  // the cloud does not have yet wins.
  void preferNewerLocalHistory(lintel::platform::Array& shown, const DeviceInfo& device);
  // Adds a record stamped now at the front and keeps the 1000 newest.
  void saveDoorLockOpenReportWithDevice(const DeviceInfo& device, const std::string& UserID,
                                        const std::string& operation, bool isAlarm);
  void saveDoorLockAlarmReportWithDevice(const DeviceInfo& device, const std::string& Alarm);
  // Replaces the record file by `array` as it is (no cap); nothing for no array.
  void saveDoorLockHistoryArray(const std::optional<lintel::platform::Array>& array, const DeviceInfo& device);
  // Merges fetched records into the record file (mergeFetchedRecords) and writes it.
  void saveDoorLockHistoryFromRemoteData(const lintel::platform::Array& array, const DeviceInfo& device);
  // The merge on records in memory, `stored` as the record file holds them: into no stored
  // records all fetched ones in their order. Otherwise each stored record takes at most one
  // fetched copy of its event (copiesOfEvents): pairs of a stored and a fetched record that tell
  // one event are taken nearest in time first (at equal distance the fetched record first in
  // its list, then the stored one first in the file), each record in one pair at most. Each
  // fetched record that is no such copy and that no stored record matches by "time" and
  // "type" text goes before the first stored record at least 6 s older than it (none: it is
  // dropped), new ones bound for the same place newest first and, at equal times, in their
  // fetched order; then the cap. One pass over both lists for the places (a fetched list
  // that is not newest first is sorted first).
  static lintel::platform::Array mergeFetchedRecords(lintel::platform::Array stored,
                                                     const lintel::platform::Array& fetched);

  lintel::platform::Dictionary setDictForDoorLockOpenHistoryRecordWithUserID(const std::string& UserID,
                                                                           const std::string& operation,
                                                                           const std::string& time, bool isAlarm) const;
  // An empty dictionary when the alarm text is empty.
  lintel::platform::Dictionary setDictForDoorLockAlarmHistoryRecordWithAlarmType(const std::string& alarmType,
                                                                               const std::string& time) const;
  // Now, whole seconds since 1970, as decimal text.
  std::string getCurrentTimeSting() const;

  // --- users -------------------------------------------------------------------------------
  // Sets one user's nickname (a users file that is no dictionary is left alone).
  void saveUserTolocalFileWithDeviceInfo(const DeviceInfo& device, const std::string& UserID,
                                         const std::string& userNickName);
  // The user numbers of the users file, by numeric value, smallest first; nothing without file.
  std::optional<std::vector<std::string>> getLocalUsersDataWithDeviceInfo(const DeviceInfo& device);
  // The user numbers of a users dictionary, ordered as above.
  static std::vector<std::string> sortedUserIDs(const lintel::platform::Dictionary& users);
  // Adds the user with the default nickname when missing ("-1" is no user).
  void saveUserID(const std::string& UserID, const DeviceInfo& device);
  // The users file as a dictionary (empty when missing or unreadable).
  lintel::platform::Dictionary localUsersWithDeviceInfo(const DeviceInfo& device);
  // Adds every user number the file lacks with the default nickname, in one write; "-1" and
  // empty numbers are skipped. Returns the numbers added. `storedUsers`, when given, receives
  // the users file as it stands afterwards (as localUsersWithDeviceInfo would read it), so a
  // caller needs no second read.
  std::vector<std::string> addMissingUsers(const DeviceInfo& device, const std::vector<std::string>& userIDs,
                                           lintel::platform::Dictionary* storedUsers = nullptr);
  // Removes one user from the users file and writes the rest; nothing is written when there
  // is no file (or it holds no dictionary). False when the write failed or was not made.
  bool removeUserFromLocalFileWithDeviceInfo(const DeviceInfo& device, const std::string& UserID);

 private:
  DoorLockTools() = default;
  void addRecord(const DeviceInfo& device, lintel::platform::Dictionary record);
  lintel::platform::Array readRecordsLocked(const std::string& path);
  std::optional<lintel::platform::Value> readUsersLocked(const std::string& path);

  std::mutex mutex_;
};
