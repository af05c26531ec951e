// The viewer kit's small helpers: nonces, the MD5 text digest, lenient JSON reading, the
// language and device-model texts, and readers of the values stored at login.
#pragma once

#include <QJsonValue>
#include <QString>
#include <cstdint>

namespace lintel::viewer {

// User-defaults keys written at login.
inline constexpr const char* kOstraLoginIpAddressKey = "ostraLoginIpAddress";
inline constexpr const char* kOstraSrvflxKey = "OstraSrvflx";
inline constexpr const char* kOstraStunipKey = "OstraStunip";
inline constexpr const char* kOstraStunportKey = "OstraStunport";
inline constexpr const char* kOstraUidKey = "OstraUid";
inline constexpr const char* kOstraTokenKey = "OstraToken";

}  // namespace lintel::viewer

class Tools {
 public:
  // 32 characters drawn from the digits, the lowercase and the uppercase ASCII letters, by the
  // system's cryptographic random source.
  static QString getCnonce();
  // MD5 of the text's UTF-8 bytes, as 32 lowercase hexadecimal digits.
  static QString MD5_Encode(const QString& text);
  // The JSON value of the text (a bare number or string is accepted too); an undefined value
  // when the text does not parse.
  static QJsonValue analysisJson(const QString& text);
  static QJsonValue jsonAnalysis(const QString& text) { return analysisJson(text); }

  // "zh_CN", "ru_RU" or "en_US", after the first of the user's preferred languages (the
  // language the application shows).
  static QString getCurLanguage();
  // The device's model text after the machine's identifier.
  static QString getDevicePlatform();
  // The model text of a machine identifier; an identifier outside the table comes back as it is.
  static QString devicePlatformForMachine(const QString& machine);

  // The stored login values; a null text when absent (a number is given as its decimal text).
  static QString readSrvflx();
  static QString readStunip();
  static QString readUid();
  static QString readToken();
  // The integer value of "OstraStunport" (0 when absent).
  static std::int64_t readStunport();

  // The number sent as the login's "ver": the version's parts joined without the dots
  // ("1.0.9" gives 109, "2.1" gives 21, "" gives 0).
  static std::int64_t versionNumber(const QString& version);

  // Lenient reading of message fields: a number or a decimal text gives its integer value
  // (the leading digits of a text, 0 when there are none); anything else gives 0.
  static std::int64_t integerValue(const QJsonValue& value);
  // A text as it is, a number as its decimal text, a boolean as "1" or "0"; a null text for
  // anything else (absent, null, object, array).
  static QString textValue(const QJsonValue& value);
  // The leading decimal integer of a text (white space and a sign allowed), 0 when none;
  // saturates at the 64-bit limits.
  static std::int64_t leadingInteger(const QString& text);
};
