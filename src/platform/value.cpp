/*
 * Converts, compares and shares property-list values. type_ says which member counts, and each
 * read checks it: a conversion without a meaning gives the fallback, and a container read of the
 * wrong type gives a shared empty container. Copies of a Value share their container until a
 * mutable accessor finds it shared and clones it first.
 */
#include "platform/value.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace lintel::platform {

namespace {
const platform::Data kEmptyData;
const platform::Array kEmptyArray;
const platform::Dictionary kEmptyDictionary;
const Value kNull;
}  // namespace

std::string Value::toString(const std::string& fallback) const {
  switch (type_) {
    case Type::String: return string_;
    case Type::Integer: return std::to_string(integer_);
    case Type::Real: {
      // to_string() writes six decimals: 0.5 becomes "0.500000".
      std::string s = std::to_string(real_);
      return s;
    }
    case Type::Boolean: return boolean_ ? "1" : "0";
    default: return fallback;
  }
}

std::int64_t Value::toInteger(std::int64_t fallback) const {
  switch (type_) {
    case Type::Integer: return integer_;
    case Type::Real:
      // A number from a file or the network may be any double: none is no number, the rest
      // are cut to the integers' range (a plain conversion of those is undefined).
      if (std::isnan(real_)) return fallback;
      // As a double this limit is 2^63, one past the largest int64, so equality must be cut too.
      // The NaN test has to come first: NaN fails both comparisons and would reach the cast.
      if (real_ >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
      if (real_ <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
      return static_cast<std::int64_t>(real_);
    case Type::Boolean: return boolean_ ? 1 : 0;
    case Type::String: {
      char* end = nullptr;
      // Leading digits are enough: "12abc" gives 12 and "3.9" gives 3. "abc" leaves end at the
      // start and gives the fallback; a number out of range is cut to the nearest limit.
      long long v = std::strtoll(string_.c_str(), &end, 10);
      return end == string_.c_str() ? fallback : v;
    }
    default: return fallback;
  }
}

double Value::toReal(double fallback) const {
  switch (type_) {
    case Type::Integer: return static_cast<double>(integer_);
    case Type::Real: return real_;
    case Type::Boolean: return boolean_ ? 1 : 0;
    case Type::String: {
      char* end = nullptr;
      double v = std::strtod(string_.c_str(), &end);
      return end == string_.c_str() ? fallback : v;
    }
    default: return fallback;
  }
}

bool Value::toBool(bool fallback) const {
  switch (type_) {
    case Type::Boolean: return boolean_;
    case Type::Integer: return integer_ != 0;
    case Type::Real: return real_ != 0;
    case Type::String: {
      // An empty string is false, not the fallback. Otherwise the first character alone decides:
      // "YES", "true" and "1" are true, "no" and "0" false.
      if (string_.empty()) return false;
      char c = string_[0];
      return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    default: return fallback;
  }
}

const platform::Data& Value::data() const { return data_ && type_ == Type::Data ? *data_ : kEmptyData; }
const platform::Array& Value::array() const {
  return array_ && type_ == Type::Array ? *array_ : kEmptyArray;
}
const platform::Dictionary& Value::dictionary() const {
  return dictionary_ && type_ == Type::Dictionary ? *dictionary_ : kEmptyDictionary;
}

platform::Array& Value::mutableArray() {
  // A value of any other type, not just null, is replaced and its old content lost.
  if (type_ != Type::Array) *this = Value(platform::Array{});
  // Cloned only while another Value shares it. Take the reference anew after copying this Value:
  // one held from before writes into the container that the copy now shares.
  if (array_.use_count() > 1) array_ = std::make_shared<platform::Array>(*array_);
  return *array_;
}

platform::Dictionary& Value::mutableDictionary() {
  if (type_ != Type::Dictionary) *this = Value(platform::Dictionary{});
  if (dictionary_.use_count() > 1) dictionary_ = std::make_shared<platform::Dictionary>(*dictionary_);
  return *dictionary_;
}

const Value& Value::operator[](const std::string& key) const {
  if (type_ != Type::Dictionary || !dictionary_) return kNull;
  auto it = dictionary_->find(key);
  return it == dictionary_->end() ? kNull : it->second;
}

bool Value::operator==(const Value& o) const {
  // No conversion between types: integer 1 and real 1.0 are unequal.
  if (type_ != o.type_) return false;
  switch (type_) {
    case Type::Null: return true;
    case Type::String: return string_ == o.string_;
    case Type::Integer: return integer_ == o.integer_;
    case Type::Real: return real_ == o.real_;
    case Type::Boolean: return boolean_ == o.boolean_;
    case Type::Data: return data() == o.data();
    case Type::Date: return date_ == o.date_;
    // Compares the contents, element by element, so two separately built arrays can be equal.
    case Type::Array: return array() == o.array();
    case Type::Dictionary: return dictionary() == o.dictionary();
  }
  return false;
}

}  // namespace lintel::platform
