// A point in time split into its calendar fields (local time), and a sensor value with the
// time it was recorded, with the parsers of time/value lists given as text:
//   "([[" t "," v "],[" t "," v ... "],])"   t whole seconds since 1970-01-01 00:00 UTC.
// Texts here are UTF-8.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class LYDate {
 public:
  LYDate() = default;
  // The year, month, day, hour, minute and second of `date` in the local time zone. A moment
  // that the calendar cannot represent leaves every field 0.
  explicit LYDate(std::chrono::system_clock::time_point date);
  explicit LYDate(std::time_t secondsSince1970);

  std::uint64_t year() const { return year_; }
  void setYear(std::uint64_t v) { year_ = v; }
  std::uint64_t month() const { return month_; }
  void setMonth(std::uint64_t v) { month_ = v; }
  std::uint64_t day() const { return day_; }
  void setDay(std::uint64_t v) { day_ = v; }
  std::uint64_t hour() const { return hour_; }
  void setHour(std::uint64_t v) { hour_ = v; }
  std::uint64_t minute() const { return minute_; }
  void setMinute(std::uint64_t v) { minute_ = v; }
  std::uint64_t second() const { return second_; }
  void setSecond(std::uint64_t v) { second_ = v; }

  // "2016-03-05 07:08:09"
  std::string description() const;

 private:
  std::uint64_t year_ = 0;
  std::uint64_t month_ = 0;
  std::uint64_t day_ = 0;
  std::uint64_t hour_ = 0;
  std::uint64_t minute_ = 0;
  std::uint64_t second_ = 0;
};

class LYTimeValue {
 public:
  LYTimeValue() = default;
  // `time`'s integer value as seconds since 1970 (local date fields), `value`'s integer value
  // as the record. The integer value of a text is read like a number field: leading blanks, a
  // sign and the digits up to the first other character, 0 when there are none, saturated at
  // the 64-bit limits; a negative value wraps into the unsigned record.
  LYTimeValue(std::string_view time, std::string_view value);

  const LYDate& date() const { return date_; }
  void setDate(const LYDate& date) { date_ = date; }
  std::uint64_t sensorDataRecord() const { return sensorDataRecord_; }
  void setSensorDataRecord(std::uint64_t v) { sensorDataRecord_ = v; }

  // YES when the whole text is one integer (blanks around it and a sign accepted).
  static bool isPureInt(std::string_view text);
  // "t,v" with exactly one comma and two integers; nullopt otherwise.
  static std::optional<LYTimeValue> timevalueFromString(std::string_view entry);
  // The entries of a list text that parse, in order; nullopt when the text does not hold
  // exactly one opening and one closing marker, or when no entry parses.
  static std::optional<std::vector<LYTimeValue>> timevalueArrayFromString(std::string_view text);
  // The i-th time with the i-th value, for i below the shorter list's length; nullopt for none.
  static std::optional<std::vector<LYTimeValue>> timevalueArrayFromTimeStringArray(
      const std::vector<std::string>& times, const std::vector<std::string>& values);

  // "time:2016-03-05 07:08:09 value:42"
  std::string description() const;

 private:
  LYDate date_;
  std::uint64_t sensorDataRecord_ = 0;
};
