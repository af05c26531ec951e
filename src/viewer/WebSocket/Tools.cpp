/*
 * Holds stateless helpers that turn loosely typed input into fixed forms: message text into JSON
 * values, JSON fields into integers or text, a version or machine identifier into what the login
 * sends. Text from stored settings, message fields and version strings is turned into numbers by
 * leadingInteger() alone, so a change there reaches them all. The readers of stored values look up
 * user defaults on each call.
 */
#include "viewer/WebSocket/Tools.h"

#include <sys/utsname.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QStringList>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/strings.h"
#include "platform/user_defaults.h"

using lintel::platform::UserDefaults;
using lintel::platform::Value;

QString Tools::getCnonce() {
  static const char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // sizeof counts the terminating zero, so the 62 characters have indices 0 to 61, just what
  // bounded(62) draws; the assertion stops the build if the alphabet's length changes without that
  // bound.
  static_assert(sizeof(kAlphabet) - 1 == 62);
  QString out;
  out.reserve(32);
  auto* random = QRandomGenerator::system();
  for (int i = 0; i < 32; ++i) out.append(QLatin1Char(kAlphabet[random->bounded(62)]));
  return out;
}

QString Tools::MD5_Encode(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QJsonValue Tools::analysisJson(const QString& text) {
  if (text.isEmpty()) return QJsonValue(QJsonValue::Undefined);
  QJsonParseError error{};
  // QJsonDocument takes only an object or an array at the top level, so a bare 12 fails here and
  // is tried again as [12] below.
  QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error == QJsonParseError::NoError) {
    if (doc.isObject()) return doc.object();
    if (doc.isArray()) return doc.array();
  }
  // A fragment (a bare number, text, true, false or null): read it as the one element of an
  // array. Text that holds more than one value does not give a one-element array.
  QJsonDocument wrapped = QJsonDocument::fromJson("[" + text.toUtf8() + "]", &error);
  // Blank text becomes an empty array and 1,2 an array of two, so both give undefined; the text
  // null gives a JSON null, which callers can tell from undefined.
  if (error.error == QJsonParseError::NoError && wrapped.isArray() && wrapped.array().size() == 1)
    return wrapped.array().at(0);
  return QJsonValue(QJsonValue::Undefined);
}

QString Tools::getCurLanguage() {
  const auto languages = lintel::platform::preferredLanguages();
  const std::string first = languages.empty() ? std::string() : languages.front();
  if (first == "zh-Hans" || first == "zh-Hans-CN") return QStringLiteral("zh_CN");
  if (first == "ru") return QStringLiteral("ru_RU");
  return QStringLiteral("en_US");
}

QString Tools::getDevicePlatform() {
  struct utsname name {};
  if (::uname(&name) != 0) return QString();
  return devicePlatformForMachine(QString::fromLatin1(name.machine));
}

QString Tools::devicePlatformForMachine(const QString& machine) {
  static const std::pair<const char*, const char*> kTable[] = {
      {"iPhone1,1", "iPhone"},         {"iPhone1,2", "iPhone 3G"},      {"iPhone2,1", "iPhone 3GS"},
      {"iPhone3,1", "iPhone 4"},       {"iPhone3,2", "iPhone 4"},       {"iPhone3,3", "iPhone 4"},
      {"iPhone4,1", "iPhone 4S"},      {"iPhone5,1", "iPhone 5"},       {"iPhone5,2", "iPhone 5"},
      {"iPhone5,3", "iPhone 5C"},      {"iPhone5,4", "iPhone 5C"},      {"iPhone6,2", "iPhone 5S"},
      {"iPhone6,1", "iPhone 5S"},      {"iPhone7,1", "iPhone 6 Plus"},  {"iPhone7,2", "iPhone 6"},
      {"iPhone8,1", "iPhone 6S"},      {"iPhone8,2", "iPhone 6S Plus"}, {"iPod4,1", "iPod touch 4"},
      {"iPod5,1", "iPod touch 5"},     {"iPod3,1", "iPod touch 3"},     {"iPod2,1", "iPod touch 2"},
      {"iPod1,1", "iPod touch"},       {"iPad3,2", "iPad 3"},           {"iPad3,1", "iPad 3"},
      {"iPad3,3", "iPad 3"},           {"iPad3,4", "iPad 4"},           {"iPad3,5", "iPad 4"},
      {"iPad3,6", "iPad 4"},           {"iPad4,1", "iPad Air"},         {"iPad4,2", "iPad Air"},
      {"iPad4,3", "iPad Air"},         {"iPad2,2", "iPad 2"},           {"iPad2,1", "iPad 2"},
      {"iPad2,3", "iPad 2"},           {"iPad2,4", "iPad 2"},           {"iPad1,1", "iPad 1"},
      {"iPad2,5", "ipad mini1"},       {"iPad2,6", "ipad mini1"},       {"iPad2,7", "ipad mini1"},
      {"iPad4,4", "ipad mini2"},       {"iPad4,5", "ipad mini2"},       {"iPad4,6", "ipad mini2"},
  };
  for (const auto& [id, model] : kTable)
    if (machine == QLatin1String(id)) return QString::fromLatin1(model);
  return machine;
}

namespace {

QString storedText(const char* key) {
  Value v = UserDefaults::standardUserDefaults().objectForKey(key);
  if (v.isNull()) return QString();
  return QString::fromStdString(v.toString());
}

}  // namespace

QString Tools::readSrvflx() { return storedText(lintel::viewer::kOstraSrvflxKey); }
QString Tools::readStunip() { return storedText(lintel::viewer::kOstraStunipKey); }
QString Tools::readUid() { return storedText(lintel::viewer::kOstraUidKey); }
QString Tools::readToken() { return storedText(lintel::viewer::kOstraTokenKey); }

std::int64_t Tools::readStunport() {
  Value v = UserDefaults::standardUserDefaults().objectForKey(lintel::viewer::kOstraStunportKey);
  // The login reply's port is stored in the form it came, so both a text such as "3478" and a
  // number have to be read here.
  if (v.isString()) return leadingInteger(QString::fromStdString(v.string()));
  return v.toInteger(0);
}

std::int64_t Tools::versionNumber(const QString& version) {
  // 2.1b3 becomes 21b3, and leadingInteger() stops at the letter, giving 21.
  const QString joined = (QStringLiteral(" ") + version.split(QLatin1Char('.')).join(QString())).trimmed();
  return leadingInteger(joined);
}

std::int64_t Tools::leadingInteger(const QString& text) {
  int i = 0;
  const int n = text.size();
  while (i < n && text.at(i).isSpace()) ++i;
  bool negative = false;
  if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
    negative = text.at(i) == QLatin1Char('-');
    ++i;
  }
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  bool saturated = false;
  for (; i < n && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
    const int digit = text.at(i).unicode() - '0';
    // Tests for overflow before multiplying, since signed overflow is undefined. With value
    // 922337203685477580 a final 7 still fits and gives the 64-bit maximum; an 8 makes the limit
    // (kMax - 8) / 10, one less than value, and saturates.
    if (value > (kMax - digit) / 10) {
      saturated = true;
      break;
    }
    value = value * 10 + digit;
  }
  // The digits are gathered as a positive number, so the 64-bit minimum, whose magnitude exceeds
  // kMax, is reached through this branch and still comes out exact.
  if (saturated) return negative ? std::numeric_limits<std::int64_t>::min() : kMax;
  return negative ? -value : value;
}

std::int64_t Tools::integerValue(const QJsonValue& value) {
  if (value.isString()) return leadingInteger(value.toString());
  if (value.isBool()) return value.toBool() ? 1 : 0;
  if (!value.isDouble()) return 0;
  const double d = value.toDouble();
  if (std::isnan(d)) return 0;
  // The bound lies just under 2^63, about 9.22e18, so the cast used as default stays in range.
  // Taking the integer rather than d matters above 2^53: 9007199254740993 would come back from the
  // double as 9007199254740992.
  if (d == std::trunc(d) && std::fabs(d) < 9.2e18) {
    // Whole numbers keep every digit (the parser holds them as 64-bit integers).
    return value.toInteger(static_cast<std::int64_t>(d));
  }
  if (d >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  if (d <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
  // Only values with a fraction get here, and those are far inside the 64-bit limits; -2.7 gives
  // -2.
  return static_cast<std::int64_t>(d);  // truncated toward zero
}

QString Tools::textValue(const QJsonValue& value) {
  if (value.isString()) return value.toString();
  if (value.isBool()) return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
  if (value.isDouble()) {
    const double d = value.toDouble();
    if (d == std::trunc(d) && std::fabs(d) < 9.2e18) return QString::number(value.toInteger(static_cast<std::int64_t>(d)));
    // Seventeen significant digits let a double be read back as the same value, at the price of
    // longer text: 0.1 gives 0.10000000000000001.
    return QString::number(d, 'g', 17);
  }
  return QString();
}
