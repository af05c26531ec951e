// Records of the gateway maker's cloud history.
//
// The cloud answers column-wise: a JSON object whose array members are columns, entry i of
// each column belonging to record i ("Time" in whole seconds since 1970 as a number or decimal
// text, "Value", and for lock answers "Operation" and "UserID"), plus one "ErrorMsg" text.
// `RecordData` is that column view, `ZqHistoryRecord` one record, `QRDate` a record's instant
// broken into calendar fields in the local time zone.
#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class QRDate {
 public:
  QRDate() = default;
  // The local calendar fields of `date`; allSecond() is left for the caller to set.
  explicit QRDate(const QDateTime& date);
  // The local calendar fields of an instant `seconds` after 1970-01-01 00:00 UTC, and
  // allSecond() = `seconds`. (Fast: many thousands of records make one answer.) An instant
  // before year 1 or beyond the calendar's reach gives fields of 0.
  static QRDate fromSecondsSince1970(std::int64_t seconds);

  std::uint64_t year() const { return year_; }
  std::uint64_t month() const { return month_; }
  std::uint64_t day() const { return day_; }
  std::uint64_t hour() const { return hour_; }
  std::uint64_t minute() const { return minute_; }
  std::uint64_t second() const { return second_; }
  std::int64_t allSecond() const { return allSecond_; }
  void setAllSecond(std::int64_t seconds) { allSecond_ = seconds; }

  // "yyyy-MM-dd HH:mm:ss" of the fields: the record's time as the history list shows it.
  QString description() const;

 private:
  std::uint64_t year_ = 0, month_ = 0, day_ = 0, hour_ = 0, minute_ = 0, second_ = 0;
  std::int64_t allSecond_ = 0;
};

// The column view of one answer. A missing member, or one that is not an array, reads as an
// empty column.
class RecordData {
 public:
  RecordData() = default;
  // "Time", "Value" and "ErrorMsg"; "Operation" and "UserID" only when the answer has more
  // than four members.
  explicit RecordData(const QJsonObject& dict);

  const QJsonArray& timeArray() const { return timeArray_; }
  const QJsonArray& valueArray() const { return valueArray_; }
  const QJsonArray& operationArray() const { return operationArray_; }
  const QJsonArray& userIDArray() const { return userIDArray_; }
  const QString& errorMsg() const { return errorMsg_; }

 private:
  QJsonArray timeArray_, valueArray_, operationArray_, userIDArray_;
  QString errorMsg_;
};

class ZqHistoryRecord {
 public:
  ZqHistoryRecord() = default;
  ZqHistoryRecord(QRDate date, std::int64_t value, QString errorMsg = QString(),
                  std::optional<QString> userID = std::nullopt, std::uint64_t operation = 0)
      : date_(date), value_(value), errorMsg_(std::move(errorMsg)), userID_(std::move(userID)), operation_(operation) {}

  // The records of an answer in column order. A row is read only where every column it needs
  // has an entry; a row whose time or value is not a 64-bit integer (a value may be below zero:
  // an outdoor thermometer in winter), whose operation is not a non-negative integer, or whose
  // user id is not a text or integer, is skipped (one log line counts the skipped rows of an
  // answer).
  static std::vector<ZqHistoryRecord> recordFromDictionary(const QJsonObject& dict);

  // One record from its entries; nothing when an entry is malformed (see above). The user
  // and operation entries come together or not at all.
  static std::optional<ZqHistoryRecord> initWithTime(const QJsonValue& time, const QJsonValue& value,
                                                     const QString& errorMsg,
                                                     const std::optional<QJsonValue>& userID = std::nullopt,
                                                     const std::optional<QJsonValue>& operation = std::nullopt);

  const QRDate& date() const { return date_; }
  std::int64_t value() const { return value_; }
  const QString& errorMsg() const { return errorMsg_; }
  // Absent when the answer had no user column.
  const std::optional<QString>& userID() const { return userID_; }
  // 0 when the answer had no user column.
  std::uint64_t operation() const { return operation_; }

  // For logs: "time:<date> value:<n> errorMsg:<text> userID:<text or (null)> operation:<n>".
  QString description() const;

 private:
  QRDate date_;
  std::int64_t value_ = 0;
  QString errorMsg_;
  std::optional<QString> userID_;
  std::uint64_t operation_ = 0;
};
