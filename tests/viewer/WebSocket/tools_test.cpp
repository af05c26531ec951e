/*
 * Pins down the stateless helpers behind the cloud login (hashing, nonces, lenient JSON reading,
 * version and locale mapping) and the settings that pick the distribution server and the
 * certificate authority. Most cases are tables of input and expected output. The login values, the
 * server address and the authority are read from the shared UserDefaults, and the locale from the
 * process-wide language, so those tests set their own starting values first and put back or remove
 * much of what they changed.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslSocket>

#include "platform/strings.h"
#include "platform/user_defaults.h"
#include "viewer/WebSocket/OstraCloudConfig.h"
#include "viewer/WebSocket/Tools.h"
#include "viewer/WebSocket/WebSocketClient.h"

using lintel::platform::Array;
using lintel::platform::UserDefaults;
using lintel::platform::Value;

TEST(Tools, Md5DigestsEveryUtf8ByteInLowercaseHex) {
  EXPECT_EQ(Tools::MD5_Encode(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Tools::MD5_Encode("abc"), "900150983cd24fb0d6963f7d28e17f72");
  // Two characters of three UTF-8 bytes each: all six bytes are digested.
  EXPECT_EQ(Tools::MD5_Encode(QString::fromUtf8("门铃")), "b4cccca4a0aa27037806f2336356691b");
}

TEST(Tools, NonceIs32CharactersOfTheAlphabetAndFresh) {
  const QRegularExpression alphabet(QStringLiteral("^[0-9a-zA-Z]{32}$"));
  const QString a = Tools::getCnonce();
  const QString b = Tools::getCnonce();
  EXPECT_TRUE(alphabet.match(a).hasMatch()) << a.toStdString();
  EXPECT_TRUE(alphabet.match(b).hasMatch()) << b.toStdString();
  // With 62 possible characters in 32 places, two equal nonces by chance are out of the question,
  // so equality would mean a reused value.
  EXPECT_NE(a, b);
}

TEST(Tools, DigestResponseFollowsTheLoginScheme) {
  // Worked out independently: HA1 = MD5("alice:ostra:" MD5(key)), HA2 = MD5("login:/ostra/qelto/login").
  const QString pwd = Tools::MD5_Encode("Qx8rTn2LwVb5HkJd7MzPy3GcEa9UsRfW");
  EXPECT_EQ(pwd, "f4c7df84eacfc5ade82f45ebdefa9158");
  // The third argument is the MD5 of the key, not the key itself; passing the plain key would give
  // another digest.
  EXPECT_EQ(lintel::viewer::digestResponse("alice", "ostra", pwd, "login", "5e1f0c", "00000001", "Zz09aAbB"),
            "08a6c26820cc7a7fa5350aed661c60f6");
}

TEST(Tools, VersionNumberJoinsTheParts) {
  // The dots drop out and the rest reads as one decimal number: "1.0.9" becomes 109 and "0.1"
  // becomes 01, that is 1. Reading stops at the first other character, so "1.0b3" gives 10, and an
  // empty version gives 0.
  const std::pair<const char*, std::int64_t> cases[] = {
      {"1.0.9", 109}, {"2.1", 21}, {"", 0}, {"0.1", 1}, {"1.0b3", 10}, {" 3 ", 3}};
  for (const auto& [version, number] : cases) EXPECT_EQ(Tools::versionNumber(version), number) << version;
}

TEST(Tools, DeviceModelTableAndUnknownMachines) {
  // A machine name without a table entry comes back unchanged, as the last two cases show.
  const std::pair<const char*, const char*> cases[] = {
      {"iPhone7,2", "iPhone 6"}, {"iPhone6,1", "iPhone 5S"}, {"iPad4,5", "ipad mini2"},
      {"iPod1,1", "iPod touch"}, {"iPhone9,1", "iPhone9,1"},  {"x86_64", "x86_64"}};
  for (const auto& [machine, model] : cases) EXPECT_EQ(Tools::devicePlatformForMachine(machine), model) << machine;
  // The real machine differs from host to host, so only a non-empty answer can be expected.
  EXPECT_FALSE(Tools::getDevicePlatform().isEmpty());
}

TEST(Tools, LanguageFromTheLanguageTheApplicationShows) {
  // The language of the string table in use ($LINTEL_LANG, else the default table's).
  const std::pair<const char*, const char*> cases[] = {
      {"zh-Hans", "zh_CN"}, {"zh-Hans-CN", "zh_CN"}, {"ru", "ru_RU"}, {"zh-Hant", "en_US"}, {"en", "en_US"}};
  for (const auto& [language, locale] : cases) {
    lintel::platform::setLanguage(language);
    EXPECT_EQ(Tools::getCurLanguage(), locale) << language;
  }
  // A stored "AppleLanguages" (nothing of ours writes it) is not read.
  lintel::platform::setLanguage("en");
  UserDefaults::standardUserDefaults().setObject(Value(Array{Value("zh-Hans")}), "AppleLanguages");
  EXPECT_EQ(Tools::getCurLanguage(), "en_US");
  UserDefaults::standardUserDefaults().removeObjectForKey("AppleLanguages");
  // An empty language drops the override, so later tests see the language from the environment or
  // the default table again.
  lintel::platform::setLanguage("");
}

TEST(Tools, JsonReaderTakesFragmentsAndRefusesBrokenText) {
  EXPECT_EQ(Tools::analysisJson("{\"method\":\"x\"}").toObject().value("method").toString(), "x");
  EXPECT_EQ(Tools::analysisJson("[1,2]").toArray().size(), 2);
  EXPECT_EQ(Tools::jsonAnalysis("42").toInteger(), 42);
  EXPECT_EQ(Tools::jsonAnalysis("\"text\"").toString(), "text");
  // Anything left over after a complete value makes the whole text invalid, as in "1 2" or "[1]]".
  // The result is then undefined, not the part that could be read.
  for (const char* bad : {"", "{", "1 2", "{\"a\":1}{", "nul", "[1]]"})
    EXPECT_TRUE(Tools::analysisJson(bad).isUndefined()) << bad;
}

TEST(Tools, LenientFieldReading) {
  EXPECT_EQ(Tools::integerValue(QJsonValue(4000)), 4000);
  EXPECT_EQ(Tools::integerValue(QJsonValue("4000")), 4000);
  // Text is read like strtoll: leading blanks and a sign are accepted, and reading ends at the
  // first non-digit. Without any digits the result is 0.
  EXPECT_EQ(Tools::integerValue(QJsonValue(" -12abc")), -12);
  EXPECT_EQ(Tools::integerValue(QJsonValue("abc")), 0);
  EXPECT_EQ(Tools::integerValue(QJsonValue()), 0);
  EXPECT_EQ(Tools::integerValue(QJsonValue(qint64(1700000000123))), 1700000000123);
  // A number too large for 64 bits is clamped to the maximum instead of wrapping round.
  EXPECT_EQ(Tools::integerValue(QJsonValue("99999999999999999999")), INT64_MAX);
  EXPECT_EQ(Tools::textValue(QJsonValue(4000)), "4000");
  EXPECT_EQ(Tools::textValue(QJsonValue(2.5)), "2.5");
  EXPECT_EQ(Tools::textValue(QJsonValue("x")), "x");
  // A null string, not an empty one, marks a field that is missing or is no text or number, so
  // callers can tell it from "".
  EXPECT_TRUE(Tools::textValue(QJsonValue(QJsonValue::Undefined)).isNull());
  EXPECT_TRUE(Tools::textValue(QJsonValue(QJsonArray{})).isNull());
}

TEST(Tools, StoredLoginValuesReadAsTextOrNumber) {
  auto& defaults = UserDefaults::standardUserDefaults();
  defaults.setObject(Value("U1"), lintel::viewer::kOstraUidKey);
  defaults.setObject(Value(3478), lintel::viewer::kOstraStunportKey);
  defaults.removeObjectForKey(lintel::viewer::kOstraTokenKey);
  EXPECT_EQ(Tools::readUid(), "U1");
  EXPECT_EQ(Tools::readStunport(), 3478);
  EXPECT_TRUE(Tools::readToken().isNull());
  // The port may be stored as a number or as text; both forms must read the same. Once removed it
  // reads as 0, whereas a missing token reads as a null string.
  defaults.setObject(Value("3479"), lintel::viewer::kOstraStunportKey);
  EXPECT_EQ(Tools::readStunport(), 3479);
  defaults.removeObjectForKey(lintel::viewer::kOstraStunportKey);
  EXPECT_EQ(Tools::readStunport(), 0);
}

TEST(OstraCloudConfig, DistributionServerFromDefaultsWithBuiltInFallback) {
  auto& defaults = UserDefaults::standardUserDefaults();
  // A value set explicitly wins over a registered default, so both keys are removed before the
  // registered ones are replaced.
  defaults.removeObjectForKey(lintel::viewer::kDistributionHostKey);
  defaults.removeObjectForKey(lintel::viewer::kDistributionPortKey);
  // The test main points outside services at loopback; take that away for the built-in values.
  defaults.registerDefaults({{lintel::viewer::kDistributionHostKey, Value("")}, {lintel::viewer::kDistributionPortKey, Value(0)}});
  EXPECT_EQ(lintel::viewer::distributionServer(), QStringLiteral("%1:8443").arg(lintel::viewer::kDefaultDistributionHost));
  defaults.setObject(Value("127.0.0.1"), lintel::viewer::kDistributionHostKey);
  defaults.setObject(Value(40123), lintel::viewer::kDistributionPortKey);
  EXPECT_EQ(lintel::viewer::distributionServer(), "127.0.0.1:40123");
  // 70000 is above the highest port, 65535, so the port falls back to 8443 while the configured
  // host stays in use.
  defaults.setObject(Value(70000), lintel::viewer::kDistributionPortKey);
  EXPECT_EQ(lintel::viewer::distributionServer(), "127.0.0.1:8443");
  defaults.removeObjectForKey(lintel::viewer::kDistributionHostKey);
  defaults.removeObjectForKey(lintel::viewer::kDistributionPortKey);
}

TEST(OstraCloudConfig, ConfiguredAuthorityIsTheOnlyOneTrusted) {
  auto& defaults = UserDefaults::standardUserDefaults();
  defaults.setObject(Value(LINTEL_KIT_CLOUD_CERTS "/test_ca.pem"), lintel::viewer::kCloudCAFileKey);
  const QSslConfiguration config = lintel::viewer::kitSslConfiguration();
  ASSERT_EQ(config.caCertificates().size(), 1);
  EXPECT_EQ(config.caCertificates()[0].subjectInfo(QSslCertificate::CommonName).value(0), "Lintel test kit cloud CA");
  EXPECT_EQ(config.peerVerifyMode(), QSslSocket::VerifyPeer);
  defaults.setObject(Value("/nonexistent.pem"), lintel::viewer::kCloudCAFileKey);
  // A file that cannot be read leaves the list of authorities empty; the system's own authorities
  // do not step in.
  EXPECT_TRUE(lintel::viewer::kitSslConfiguration().caCertificates().isEmpty());
  defaults.removeObjectForKey(lintel::viewer::kCloudCAFileKey);
}
