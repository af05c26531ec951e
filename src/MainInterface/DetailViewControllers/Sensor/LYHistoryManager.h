// The client of the gateway maker's cloud history: the records of one device, of one history
// type, between two instants. One object for the process; its requests go out from the main
// thread (a query made elsewhere is handed to the main queue).
//
// A query POSTs the form fields userNo, userPass, type, uid, start and end (and limit) to
// "/c2/datahistory.php" and reads the answer as JSON. The completion runs exactly once: at
// once on the calling thread when nothing was sent (no account), else on the main thread.
#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "MainInterface/DetailViewControllers/Sensor/GatewayCloud.h"
#include "MainInterface/DetailViewControllers/Sensor/ZqHistoryRecord.h"

class LYHistoryManager {
 public:
  // History types: the request field "type".
  enum : int {
    kTemperature = 1,
    kHumidity = 2,
    kZoneState = 3,
    kBattery = 4,
    kBatteryAlarm = 5,
    kLockBattery = 6,
    kSceneSelector = 7,
    kDoorLock = 8,
    kDoorLockAlarm = 9,
  };

  // error: set only when the request failed. type: the type asked for. records: the answer's
  // records in its order (empty when it had none or did not parse); absent when nothing was
  // sent or the request failed. answer: the parsed answer, absent when there is none.
  using Block = std::function<void(const std::optional<lintel::sensor::GatewayCloudError>& error, int type,
                                   const std::optional<std::vector<ZqHistoryRecord>>& records,
                                   const std::optional<QJsonValue>& answer)>;

  static LYHistoryManager& defaultHistoryManager();

  void getHistoryForDevice(std::uint32_t uid, int type, const QString& user, const QString& pass,
                           const QDateTime& startDate, const QDateTime& endDate, Block block);
  // The same with the field "limit" (sent as given, e.g. "20").
  void getHistoryForDevice(std::uint32_t uid, int type, const QString& user, const QString& pass,
                           const QDateTime& startDate, const QDateTime& endDate, const QString& limit, Block block);

  // The form fields of a query, in the order they are sent.
  static lintel::sensor::FormFields formFields(std::uint32_t uid, int type, const QString& user, const QString& pass,
                                               const QDateTime& startDate, const QDateTime& endDate,
                                               const std::optional<QString>& limit);
  // The name of a history type in the log.
  static const char* typeName(int type);
  // Parses an answer's bytes: any JSON value at the top level; nothing when it does not parse.
  static std::optional<QJsonValue> parseAnswer(const QByteArray& body);

 private:
  LYHistoryManager() = default;
  void query(std::uint32_t uid, int type, const QString& user, const QString& pass, const QDateTime& startDate,
             const QDateTime& endDate, const std::optional<QString>& limit, Block block);
};
