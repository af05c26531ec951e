/*
 * Parses numbers and time/value lists out of text and breaks moments into local calendar fields. A
 * list is cut at its markers, then into entries, and each entry is checked by isPureInt before the
 * LYTimeValue constructor reads it with the lenient integerValue. The constructor checks nothing
 * itself, so code that calls it directly gets 0 for text without a number. Parsers report failure
 * as an empty optional, so a list they return has at least one value.
 */
#include "Common/Helpers/ly_date.h"

#include <cstdio>
#include <limits>

#include "Common/Helpers/string_helpers.h"
#include "Common/Helpers/unicode_text.h"

namespace {

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Leading blanks, a sign, the digits up to the first other character; 0 when there are none.
std::int64_t integerValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint64_t magnitude = 0;
  // The negative range reaches one further than the positive one, so the limit for the magnitude
  // depends on the sign.
  const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                       : std::uint64_t(std::numeric_limits<std::int64_t>::max());
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
    // Tests for overflow before multiplying. After 922337203685477580 a digit 8 would pass the
    // positive limit, so the magnitude becomes the limit, and further digits leave it there.
    magnitude = (magnitude > (limit - digit) / 10) ? limit : magnitude * 10 + digit;
  }
  if (!negative) return static_cast<std::int64_t>(magnitude);
  // The magnitude 2^63 does not fit a signed 64-bit value, so it cannot be cast and negated like
  // the others.
  return magnitude == limit ? std::numeric_limits<std::int64_t>::min()
                            : -static_cast<std::int64_t>(magnitude);
}

// The parts of `text` between the occurrences of `separator`.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  // The result has at least one part, the whole text when the separator is absent, which is why
  // callers may take [0] unchecked. "a,,b" by "," gives an empty middle part. The parts are views
  // into text, which must outlive them, and separator must not be empty, or the loop would not
  // advance.
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string_view::npos;
       at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace

// Rounds down instead of toward zero, so half a second before 1970 belongs to second -1, not 0.
LYDate::LYDate(std::chrono::system_clock::time_point date)
    : LYDate(static_cast<std::time_t>(
          std::chrono::floor<std::chrono::seconds>(date.time_since_epoch()).count())) {}

LYDate::LYDate(std::time_t secondsSince1970) {
  std::tm fields{};
  // A year before 0 would wrap to a huge number in the unsigned field, so it is treated like a
  // failed conversion and the fields keep their 0.
  if (!localtime_r(&secondsSince1970, &fields) || fields.tm_year < -1900) return;
  year_ = static_cast<std::uint64_t>(fields.tm_year) + 1900;
  month_ = static_cast<std::uint64_t>(fields.tm_mon) + 1;
  day_ = static_cast<std::uint64_t>(fields.tm_mday);
  hour_ = static_cast<std::uint64_t>(fields.tm_hour);
  minute_ = static_cast<std::uint64_t>(fields.tm_min);
  second_ = static_cast<std::uint64_t>(fields.tm_sec);
}

std::string LYDate::description() const {
  // Large enough for setters given any value: six numbers of up to 20 digits, five separators and
  // the terminator take 126 bytes.
  char text[128];
  std::snprintf(text, sizeof text, "%04llu-%02llu-%02llu %02llu:%02llu:%02llu",
                static_cast<unsigned long long>(year_), static_cast<unsigned long long>(month_),
                static_cast<unsigned long long>(day_), static_cast<unsigned long long>(hour_),
                static_cast<unsigned long long>(minute_), static_cast<unsigned long long>(second_));
  return text;
}

LYTimeValue::LYTimeValue(std::string_view time, std::string_view value)
    : date_(static_cast<std::time_t>(integerValue(time))),
      sensorDataRecord_(static_cast<std::uint64_t>(integerValue(value))) {}

bool LYTimeValue::isPureInt(std::string_view text) {
  return NSStringZqLY::isPureInt(lintel::helpers::utf16(text));
}

std::optional<LYTimeValue> LYTimeValue::timevalueFromString(std::string_view entry) {
  std::vector<std::string_view> parts = split(entry, ",");
  if (parts.size() != 2 || !isPureInt(parts[0]) || !isPureInt(parts[1])) return std::nullopt;
  return LYTimeValue(parts[0], parts[1]);
}

std::optional<std::vector<LYTimeValue>> LYTimeValue::timevalueArrayFromString(std::string_view text) {
  std::vector<std::string_view> afterOpening = split(text, "([[");
  // A marker that occurs exactly once splits the text into two parts, so the part count checks
  // both absence and repetition.
  if (afterOpening.size() != 2 || split(text, "],])").size() != 2) return std::nullopt;
  // "([[100,5],[200,7],])" leaves "100,5],[200,7", which the loop cuts into "100,5" and "200,7".
  std::string_view body = split(afterOpening[1], "],])")[0];
  std::vector<LYTimeValue> values;
  for (std::string_view piece : split(body, "],[")) {
    if (piece.empty()) continue;
    // An entry that does not parse is dropped without failing the list, so the result can be
    // shorter than the text suggests.
    if (auto value = timevalueFromString(piece)) values.push_back(*value);
  }
  if (values.empty()) return std::nullopt;
  return values;
}

std::optional<std::vector<LYTimeValue>> LYTimeValue::timevalueArrayFromTimeStringArray(
    const std::vector<std::string>& times, const std::vector<std::string>& values) {
  std::vector<LYTimeValue> paired;
  // These texts skip the isPureInt check: "abc" is stored as 0, and surplus items of the longer
  // list are ignored.
  for (size_t i = 0; i < times.size() && i < values.size(); ++i) paired.emplace_back(times[i], values[i]);
  if (paired.empty()) return std::nullopt;
  return paired;
}

std::string LYTimeValue::description() const {
  return "time:" + date_.description() + " value:" + std::to_string(sensorDataRecord_);
}
