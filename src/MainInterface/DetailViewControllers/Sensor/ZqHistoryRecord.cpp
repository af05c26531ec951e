/*
 * Converts a column-wise cloud answer into records. RecordData pulls the columns out,
 * recordFromDictionary walks them by the index of the time column, and initWithTime parses the
 * entries of one row and builds its local date. A malformed entry travels up as an empty optional,
 * so a bad row is dropped without losing its neighbours.
 */
#include "MainInterface/DetailViewControllers/Sensor/ZqHistoryRecord.h"

#include <QVariant>
#include <algorithm>
#include <cmath>
#include <ctime>

#include "platform/log.h"

namespace {

// An integer entry: a JSON number (a fraction is cut toward zero) or decimal text.
std::optional<std::int64_t> integerOf(const QJsonValue& v) {
  if (v.isString()) {
    bool ok = false;
    // Text must be a whole number: "12.7" is refused here, while the JSON number 12.7 is cut to 12
    // below.
    const qlonglong n = v.toString().trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<std::int64_t>(n) : std::nullopt;
  }
  if (!v.isDouble()) return std::nullopt;
  const QVariant exact = v.toVariant();
  // Integers held exactly are taken before any use of double, which would round values above 2^53:
  // 9007199254740993 would become 9007199254740992.
  if (exact.typeId() == QMetaType::LongLong) return exact.toLongLong();
  const double d = std::trunc(v.toDouble());
  // Casting a double outside the 64-bit range is undefined, so it is checked first. The upper
  // bound, 2^63, is excluded because it doesn't fit; the lower one does. Written as a negation,
  // the test also refuses NaN.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::nullopt;
  return static_cast<std::int64_t>(d);
}

// A non-negative integer entry; a negative one is refused, never wrapped.
std::optional<std::uint64_t> unsignedOf(const QJsonValue& v) {
  if (v.isString()) {
    const QString text = v.toString().trimmed();
    if (text.startsWith(QLatin1Char('-'))) return std::nullopt;
    bool ok = false;
    const qulonglong n = text.toULongLong(&ok, 10);
    return ok ? std::optional<std::uint64_t>(n) : std::nullopt;
  }
  if (!v.isDouble()) return std::nullopt;
  const QVariant exact = v.toVariant();
  if (exact.typeId() == QMetaType::LongLong) {
    const qlonglong n = exact.toLongLong();
    return n >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(n)) : std::nullopt;
  }
  const double d = std::trunc(v.toDouble());
  // The sign is read from the uncut number: -0.5 is cut to -0.0, which would pass the >= 0.0 test.
  if (!(d >= 0.0 && d < 18446744073709551616.0) || std::signbit(v.toDouble())) return std::nullopt;
  return static_cast<std::uint64_t>(d);
}

QJsonArray column(const QJsonObject& dict, const char* name) {
  const QJsonValue v = dict.value(QLatin1String(name));
  // A missing or null member is a normal empty column; only another type is worth a log line.
  // toArray() gives an empty array in all these cases.
  if (!v.isUndefined() && !v.isNull() && !v.isArray())
    LINTEL_LOGW("history", "answer column \"%s\" is not an array; read as empty", name);
  return v.toArray();
}

}  // namespace

QRDate::QRDate(const QDateTime& date) {
  const QDateTime local = date.toLocalTime();
  // Returning early leaves every field at its initial 0.
  if (!local.isValid() || local.date().year() < 1) return;
  year_ = static_cast<std::uint64_t>(local.date().year());
  month_ = static_cast<std::uint64_t>(local.date().month());
  day_ = static_cast<std::uint64_t>(local.date().day());
  hour_ = static_cast<std::uint64_t>(local.time().hour());
  minute_ = static_cast<std::uint64_t>(local.time().minute());
  second_ = static_cast<std::uint64_t>(local.time().second());
}

QRDate QRDate::fromSecondsSince1970(std::int64_t seconds) {
  // localtime_r reads the zone once, where QDateTime's local time looks at the zone file
  // again for every conversion.
  QRDate date;
  // Set before the conversion can fail, so a record whose fields are 0 still carries its instant.
  date.allSecond_ = seconds;
  std::tm tm{};
  const auto t = static_cast<std::time_t>(seconds);
  // The round trip catches a time_t too narrow for the value, and localtime_r returns null when
  // the year doesn't fit. tm_year counts from 1900, so year 1 is -1899 and is the earliest
  // accepted.
  if (static_cast<std::int64_t>(t) != seconds || !localtime_r(&t, &tm) || tm.tm_year < 1 - 1900) return date;
  // Widened before adding 1900, since a tm_year near the int limit would overflow.
  date.year_ = static_cast<std::uint64_t>(std::int64_t(tm.tm_year) + 1900);
  date.month_ = static_cast<std::uint64_t>(tm.tm_mon + 1);
  date.day_ = static_cast<std::uint64_t>(tm.tm_mday);
  date.hour_ = static_cast<std::uint64_t>(tm.tm_hour);
  date.minute_ = static_cast<std::uint64_t>(tm.tm_min);
  // A leap second may arrive as 60 and is shown as 59.
  date.second_ = static_cast<std::uint64_t>(std::min(tm.tm_sec, 59));
  return date;
}

QString QRDate::description() const {
  return QString::asprintf("%04llu-%02llu-%02llu %02llu:%02llu:%02llu", static_cast<unsigned long long>(year_),
                           static_cast<unsigned long long>(month_), static_cast<unsigned long long>(day_),
                           static_cast<unsigned long long>(hour_), static_cast<unsigned long long>(minute_),
                           static_cast<unsigned long long>(second_));
}

RecordData::RecordData(const QJsonObject& dict)
    : timeArray_(column(dict, "Time")),
      valueArray_(column(dict, "Value")),
      errorMsg_(dict.value(QLatin1String("ErrorMsg")).toString()) {
  // Members are counted, not looked up by name: with four or fewer, both columns stay empty and
  // the rows are read without users.
  if (dict.size() > 4) {
    operationArray_ = column(dict, "Operation");
    userIDArray_ = column(dict, "UserID");
  }
}

std::optional<ZqHistoryRecord> ZqHistoryRecord::initWithTime(const QJsonValue& time, const QJsonValue& value,
                                                             const QString& errorMsg,
                                                             const std::optional<QJsonValue>& userID,
                                                             const std::optional<QJsonValue>& operation) {
  const auto seconds = integerOf(time);
  const auto number = integerOf(value);
  if (!seconds || !number) return std::nullopt;
  std::optional<QString> user;
  std::uint64_t op = 0;
  if (userID || operation) {
    // Half a pair rejects the row, so a record never has an operation without its user.
    if (!userID || !operation) return std::nullopt;
    if (userID->isString()) {
      user = userID->toString();
    } else if (const auto n = userID->isDouble() ? integerOf(*userID) : std::nullopt) {
      // Numeric ids become decimal text, so 42 and "42" give the same user.
      user = QString::number(*n);
    } else {
      return std::nullopt;
    }
    const auto o = unsignedOf(*operation);
    if (!o) return std::nullopt;
    op = *o;
  }
  return ZqHistoryRecord(QRDate::fromSecondsSince1970(*seconds), *number, errorMsg, std::move(user), op);
}

std::vector<ZqHistoryRecord> ZqHistoryRecord::recordFromDictionary(const QJsonObject& dict) {
  const RecordData data(dict);
  // The time column sets the row count: surplus entries in other columns are ignored, and a time
  // without a value counts as skipped.
  const qsizetype n = data.timeArray().size();
  // Decided once for the whole answer. If there are user ids but no operations, every row is
  // skipped; if there are operations but no user ids, the operations are ignored.
  const bool withUsers = !data.userIDArray().isEmpty();
  std::vector<ZqHistoryRecord> records;
  records.reserve(static_cast<std::size_t>(n));
  qsizetype skipped = 0, firstSkipped = -1;
  for (qsizetype i = 0; i < n; ++i) {
    std::optional<ZqHistoryRecord> record;
    if (i < data.valueArray().size()) {
      if (!withUsers) {
        record = initWithTime(data.timeArray().at(i), data.valueArray().at(i), data.errorMsg());
      } else if (i < data.userIDArray().size() && i < data.operationArray().size()) {
        record = initWithTime(data.timeArray().at(i), data.valueArray().at(i), data.errorMsg(),
                              data.userIDArray().at(i), data.operationArray().at(i));
      }
    }
    if (record) {
      records.push_back(std::move(*record));
    } else {
      // The post-increment makes the test true only at the first skipped row, whose index goes
      // into the log.
      if (skipped++ == 0) firstSkipped = i;
    }
  }
  if (skipped > 0)
    LINTEL_LOGW("history", "answer: skipped %lld of %lld rows that are missing or malformed (first: row %lld)",
                static_cast<long long>(skipped), static_cast<long long>(n), static_cast<long long>(firstSkipped));
  return records;
}

QString ZqHistoryRecord::description() const {
  // One arg() call with all the texts substitutes in a single pass, so a "%2" inside an error
  // message stays as it is.
  return QStringLiteral("time:%1 value:%2 errorMsg:%3 userID:%4 operation:%5")
      .arg(date_.description(), QString::number(value_), errorMsg_, userID_ ? *userID_ : QStringLiteral("(null)"),
           QString::number(operation_));
}
