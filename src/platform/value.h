// A property-list value: string, integer, real, boolean, data, date, array or dictionary.
// User defaults and the property-list files under Documents/ hold these.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lintel::platform {

class Value;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value>;
using Data = std::vector<std::uint8_t>;
using Date = std::chrono::system_clock::time_point;

class Value {
 public:
  enum class Type { Null, String, Integer, Real, Boolean, Data, Date, Array, Dictionary };

  Value() = default;
  Value(const char* s) : type_(Type::String), string_(s ? s : "") {}
  Value(std::string s) : type_(Type::String), string_(std::move(s)) {}
  Value(int v) : type_(Type::Integer), integer_(v) {}
  Value(unsigned v) : type_(Type::Integer), integer_(v) {}
  Value(long v) : type_(Type::Integer), integer_(v) {}
  Value(long long v) : type_(Type::Integer), integer_(v) {}
  Value(unsigned long v) : type_(Type::Integer), integer_(static_cast<std::int64_t>(v)) {}
  Value(double v) : type_(Type::Real), real_(v) {}
  Value(bool v) : type_(Type::Boolean), boolean_(v) {}
  Value(Data d) : type_(Type::Data), data_(std::make_shared<platform::Data>(std::move(d))) {}
  Value(Date d) : type_(Type::Date), date_(d) {}
  Value(Array a) : type_(Type::Array), array_(std::make_shared<platform::Array>(std::move(a))) {}
  Value(Dictionary d)
      : type_(Type::Dictionary), dictionary_(std::make_shared<platform::Dictionary>(std::move(d))) {}

  Type type() const { return type_; }
  bool isNull() const { return type_ == Type::Null; }
  bool isString() const { return type_ == Type::String; }
  bool isInteger() const { return type_ == Type::Integer; }
  bool isReal() const { return type_ == Type::Real; }
  bool isBoolean() const { return type_ == Type::Boolean; }
  bool isData() const { return type_ == Type::Data; }
  bool isDate() const { return type_ == Type::Date; }
  bool isArray() const { return type_ == Type::Array; }
  bool isDictionary() const { return type_ == Type::Dictionary; }

  // Typed reads with the conversions user defaults make (numbers from strings and back,
  // booleans from numbers and "YES"/"true"); a value of another type gives the fallback.
  std::string toString(const std::string& fallback = {}) const;
  std::int64_t toInteger(std::int64_t fallback = 0) const;
  double toReal(double fallback = 0) const;
  bool toBool(bool fallback = false) const;

  // Direct access; empty containers when the value is of another type.
  const std::string& string() const { return string_; }
  const platform::Data& data() const;
  Date date() const { return date_; }
  const platform::Array& array() const;
  const platform::Dictionary& dictionary() const;
  // Mutable access turns a null value into an empty container of that kind.
  platform::Array& mutableArray();
  platform::Dictionary& mutableDictionary();

  // Dictionary lookup: a null value when the key is absent or this is no dictionary.
  const Value& operator[](const std::string& key) const;

  bool operator==(const Value& other) const;
  bool operator!=(const Value& other) const { return !(*this == other); }

 private:
  Type type_ = Type::Null;
  std::string string_;
  std::int64_t integer_ = 0;
  double real_ = 0;
  bool boolean_ = false;
  Date date_{};
  // Containers are shared until written (copy on write keeps copies of big stores cheap).
  std::shared_ptr<platform::Data> data_;
  std::shared_ptr<platform::Array> array_;
  std::shared_ptr<platform::Dictionary> dictionary_;
};

}  // namespace lintel::platform
