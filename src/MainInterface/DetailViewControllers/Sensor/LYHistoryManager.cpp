/*
 * Asks the gateway cloud for a device's history and turns the answer into records. Both public
 * getters lead to query, which turns away a missing account, moves to the main thread if needed,
 * and posts the form through GatewayCloudClient. The reply is parsed by parseAnswer and its object
 * handed to ZqHistoryRecord. The manager keeps no state between queries, so several may be under
 * way at once, each with its own completion.
 */
#include "MainInterface/DetailViewControllers/Sensor/LYHistoryManager.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "platform/log.h"
#include "platform/queues.h"

using lintel::sensor::FormFields;
using lintel::sensor::GatewayCloudClient;
using lintel::sensor::GatewayCloudError;

namespace {

constexpr const char* kHistoryPath = "/c2/datahistory.php";

// Whole seconds since 1970, the fraction cut off toward zero.
QString wholeSeconds(const QDateTime& date) { return QString::number(date.toMSecsSinceEpoch() / 1000); }

}  // namespace

LYHistoryManager& LYHistoryManager::defaultHistoryManager() {
  static LYHistoryManager manager;
  return manager;
}

const char* LYHistoryManager::typeName(int type) {
  switch (type) {
    case kTemperature: return "temperature";
    case kHumidity: return "humidity";
    case kBattery: return "battery";
    case kBatteryAlarm: return "batteryAlarm";
    case kSceneSelector: return "sceneSelector";
    case kDoorLock: return "doorLock";
    case kDoorLockAlarm: return "doorLockAlarm";
    // Types without a name of their own, among them kZoneState and kLockBattery, are logged as
    // "cie".
    default: return "cie";
  }
}

FormFields LYHistoryManager::formFields(std::uint32_t uid, int type, const QString& user, const QString& pass,
                                        const QDateTime& startDate, const QDateTime& endDate,
                                        const std::optional<QString>& limit) {
  FormFields fields{{QStringLiteral("userNo"), user},
                    {QStringLiteral("userPass"), pass},
                    {QStringLiteral("type"), QString::number(type)},
                    {QStringLiteral("uid"), QString::number(uid)},
                    {QStringLiteral("start"), wholeSeconds(startDate)},
                    {QStringLiteral("end"), wholeSeconds(endDate)}};
  // Without a limit the field is left out altogether; an empty limit string is still sent as an
  // empty field.
  if (limit) fields.append({QStringLiteral("limit"), *limit});
  return fields;
}

std::optional<QJsonValue> LYHistoryManager::parseAnswer(const QByteArray& body) {
  // QJsonDocument takes only an object or an array at the top; inside an array of one any
  // value parses, and anything that would split into more than one value is refused.
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &error);
  // The size check refuses what the brackets let through: "1,2" becomes an array of two and an
  // empty body an array of none, while "5" gives the value 5.
  if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) return std::nullopt;
  return doc.array().at(0);
}

void LYHistoryManager::getHistoryForDevice(std::uint32_t uid, int type, const QString& user, const QString& pass,
                                           const QDateTime& startDate, const QDateTime& endDate, Block block) {
  query(uid, type, user, pass, startDate, endDate, std::nullopt, std::move(block));
}

void LYHistoryManager::getHistoryForDevice(std::uint32_t uid, int type, const QString& user, const QString& pass,
                                           const QDateTime& startDate, const QDateTime& endDate, const QString& limit,
                                           Block block) {
  query(uid, type, user, pass, startDate, endDate, limit, std::move(block));
}

void LYHistoryManager::query(std::uint32_t uid, int type, const QString& user, const QString& pass,
                             const QDateTime& startDate, const QDateTime& endDate, const std::optional<QString>& limit,
                             Block block) {
  // This comes before the change of thread, so without an account the completion runs at once on
  // the caller's thread.
  if (user.isEmpty() || pass.isEmpty()) {
    LINTEL_LOGW("history", "%s history of %u: no account, nothing asked", typeName(type), uid);
    if (block) block(std::nullopt, type, std::nullopt, std::nullopt);
    return;
  }
  // The capture copies the arguments, since the caller's references may be gone when the task
  // runs. The second pass finds itself on the main thread and goes on to post.
  if (!lintel::platform::mainQueue().isMainThread()) {
    // The request manager lives on the main thread; a query from elsewhere goes there.
    lintel::platform::mainQueue().post([=, this, block = std::move(block)]() mutable {
      query(uid, type, user, pass, startDate, endDate, limit, std::move(block));
    });
    return;
  }
  LINTEL_LOGI("history", "asking %s history of %u from %s to %s", typeName(type), uid,
              qPrintable(wholeSeconds(startDate)), qPrintable(wholeSeconds(endDate)));
  GatewayCloudClient::shared().postForm(
      QString::fromLatin1(kHistoryPath), formFields(uid, type, user, pass, startDate, endDate, limit),
      [type, block = std::move(block)](const std::optional<GatewayCloudError>& error, const QByteArray& body) {
        // A query without a completion is still sent; its answer is dropped.
        if (!block) return;
        if (error) {
          block(error, type, std::nullopt, std::nullopt);
          return;
        }
        const std::optional<QJsonValue> answer = parseAnswer(body);
        if (!answer) LINTEL_LOGW("history", "%s answer is not JSON (%lld bytes)", typeName(type),
                                 static_cast<long long>(body.size()));
        else if (!answer->isObject()) LINTEL_LOGW("history", "%s answer is not a JSON object", typeName(type));
        // An answer that is not a JSON object is no request error: the block gets an empty record
        // list, along with the parsed value if there is one. For "[1]" that is no records and the
        // array as the answer.
        std::vector<ZqHistoryRecord> records;
        if (answer && answer->isObject()) records = ZqHistoryRecord::recordFromDictionary(answer->toObject());
        block(std::nullopt, type, records, answer);
      });
}
