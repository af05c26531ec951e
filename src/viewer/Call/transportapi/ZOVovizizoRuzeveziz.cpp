// Session operations and the binding QR code of the kit's API.
#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"

#include <QDateTime>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimeZone>

#include "platform/log.h"
#include "platform/qt/network_manager.h"
#include "platform/user_defaults.h"
#include "viewer/Call/Call.h"
#include "viewer/Call/transportapi/QRCodeGenerator.h"
#include "viewer/WebSocket/OstraCloudConfig.h"
#include "viewer/WebSocket/Tools.h"
#include "viewer/WebSocket/WebSocketClient.h"

using lintel::platform::UserDefaults;
using lintel::platform::Value;

namespace {

constexpr const char* kTag = "ostra";

// Process-wide session values (main thread only).
struct Session {
  // User name, key and role have to be set before a lookup starts, because finishLookup reads them
  // from here when the answer arrives. Host and port are filled only by that answer, and logging
  // out clears none of the values.
  QString userName;
  QString appKey;
  std::optional<QString> role;
  QString password;
  QString serverHost;
  QString serverPort;
};

Session& session() {
  static Session s;
  return s;
}

// The lookups' manager: a lookup under another trust than the last one's opens its own
// connection rather than reusing one made under the old trust.
lintel::platform::TlsBoundNetworkManager& network() {
  static lintel::platform::TlsBoundNetworkManager manager;
  return manager;
}

// Ends a lookup: on an address, logs in at the signalling server with the key as password.
void finishLookup(QNetworkReply* reply) {
  // Deletion waits for the event loop, so the reply can still be read below and each early return
  // is covered.
  reply->deleteLater();
  const QString server = reply->url().authority();  // which lookup the lines below are about
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // No status means that no HTTP answer came at all, as after a refused connection or a TLS
  // failure.
  if (!status.isValid()) {
    LINTEL_LOGE(kTag, "distribution lookup failed (%s): %s", qPrintable(server), qPrintable(reply->errorString()));
    return;
  }
  // Another status is only a warning: the body is still parsed and decides whether a server was
  // named.
  if (status.toInt() != 200) LINTEL_LOGW(kTag, "distribution lookup status %d (%s)", status.toInt(), qPrintable(server));
  const QByteArray body = reply->readAll();  // the whole answer, however it was cut
  const auto address = ZOVovizizoRuzeveziz::parseDistributionAnswer(body);
  if (!address) {
    LINTEL_LOGE(kTag, "distribution answer names no server (%s, %lld bytes)", qPrintable(server),
                static_cast<long long>(body.size()));
    return;
  }
  // Reached only with an accepted answer, so a failed lookup keeps the earlier host and port.
  Session& s = session();
  s.serverHost = address->first;
  s.serverPort = address->second;
  auto& defaults = UserDefaults::standardUserDefaults();
  // Kept as one text such as "host1:8443", which a later ostraLogin can put into an address
  // without another lookup.
  defaults.setObject(Value(QStringLiteral("%1:%2").arg(s.serverHost, s.serverPort).toStdString()),
                     lintel::viewer::kOstraLoginIpAddressKey);
  defaults.synchronize();
  WebSocketClient::sharedInstance().accountLogin(ZOVovizizoRuzeveziz::signallingUrl(s.serverHost, s.serverPort, s.appKey),
                                                 s.userName, s.appKey, s.role);
}

// Returns at once; the login follows from the event loop, in finishLookup.
void startLookup(const QUrl& url) {
  QNetworkRequest request(url);
  request.setSslConfiguration(lintel::viewer::kitSslConfiguration());
  request.setTransferTimeout(60000);  // a lookup that hangs ends as a failed one
  QNetworkReply* reply = network().forRequest(request).get(request);
  // Only logs. Since ignoreSslErrors() is not called, the connection stays refused and the reply
  // ends with an error.
  QObject::connect(reply, &QNetworkReply::sslErrors, reply, [](const QList<QSslError>& errors) {
    for (const auto& e : errors) LINTEL_LOGE(kTag, "distribution TLS: %s", qPrintable(e.errorString()));
  });
  // Emitted for success and failure alike, so finishLookup is the one place where a lookup ends
  // and its reply is released.
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply] { finishLookup(reply); });
}

QString encoded(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

QUrl olderLookupUrl(const QString& server, const QString& username) {
  return QUrl(QStringLiteral("https://%1/distribute/qelto/distribute?name=%2&action=https").arg(server, encoded(username)));
}

}  // namespace

QString ZOVovizizoRuzeveziz::userName() { return session().userName; }
QString ZOVovizizoRuzeveziz::appKey() { return session().appKey; }
QString ZOVovizizoRuzeveziz::serverHost() { return session().serverHost; }
QString ZOVovizizoRuzeveziz::serverPort() { return session().serverPort; }

QUrl ZOVovizizoRuzeveziz::distributionUrl(const QString& server, const QString& username, const QString& appKey) {
  // One arg() call fills the places in a single pass, so the percent signs of encoded values are
  // not read as place numbers.
  return QUrl(QStringLiteral("https://%1/distribute/qelto/thirdparty?name=%2&appkey=%3")
                  .arg(server, encoded(username), encoded(appKey)));
}

std::optional<std::pair<QString, QString>> ZOVovizizoRuzeveziz::parseDistributionAnswer(const QByteArray& body) {
  const QJsonValue parsed = Tools::jsonAnalysis(QString::fromUtf8(body));
  if (!parsed.isObject()) return std::nullopt;
  const QJsonValue ip = parsed.toObject().value(QStringLiteral("ip"));
  if (!ip.isString()) return std::nullopt;
  // Exactly two parts are accepted: "host1:8443" gives host and port, while a text without a port
  // or an IPv6 address with its many colons is refused.
  const QStringList parts = ip.toString().split(QLatin1Char(':'));
  if (parts.size() != 2 || parts[0].isEmpty()) return std::nullopt;
  bool ok = false;
  const int port = parts[1].toInt(&ok);
  // Comparing with the number written back refuses spellings that toInt() accepts: "0443", "+443"
  // and " 443" all read as 443 but differ from "443".
  if (!ok || port <= 0 || port > 65535 || parts[1] != QString::number(port)) return std::nullopt;
  // The host goes into an address: letters, digits, dots and dashes only.
  for (QChar c : parts[0])
    if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-'))
      return std::nullopt;
  return std::make_pair(parts[0], parts[1]);
}

QString ZOVovizizoRuzeveziz::signallingUrl(const QString& host, const QString& port, const QString& appKey) {
  return QStringLiteral("https://%1:%2/ostra/qelto/thirdparty?AppKey=%3").arg(host, port, encoded(appKey));
}

void ZOVovizizoRuzeveziz::ostraSdkLoginWithUrl(const QString& url, const QString& username, const QString& appKey) {
  Session& s = session();
  s.userName = username;
  s.appKey = appKey;
  // Set before the lookup starts, so the handler is in place by the time the login connection can
  // deliver messages.
  WebSocketClient::sharedInstance().setCallMessageHandler(&Call::handleMessage);
  startLookup(distributionUrl(url, username, appKey));
}

void ZOVovizizoRuzeveziz::ostraLogout() { WebSocketClient::sharedInstance().closeWebsocket(); }

bool ZOVovizizoRuzeveziz::ostraIsLogin() { return WebSocketClient::sharedInstance().isLogin(); }

void ZOVovizizoRuzeveziz::ostraSendData(const QString& text) { WebSocketClient::sharedInstance().sendData(text); }

// Stores nothing itself: the name goes out empty, and the answer ends in finishLookup like that of
// the other lookups.
void ZOVovizizoRuzeveziz::ostraInit(const QString& server) { startLookup(olderLookupUrl(server, QString())); }

void ZOVovizizoRuzeveziz::ostraLogin(const QString& server, const QString& username, const QString& password,
                                     const std::optional<QString>& role) {
  Session& s = session();
  s.userName = username;
  s.password = password;
  s.role = role;
  WebSocketClient::sharedInstance().setCallMessageHandler(&Call::handleMessage);
  const std::string stored = UserDefaults::standardUserDefaults().stringForKey(lintel::viewer::kOstraLoginIpAddressKey);
  if (!server.isEmpty() || stored.empty()) {
    startLookup(olderLookupUrl(server, username));
    return;
  }
  // The stored text is already "host:port", so it goes in whole, and the login starts without
  // waiting for a lookup.
  WebSocketClient::sharedInstance().accountLogin(
      QStringLiteral("https://%1/ostra/qelto/login").arg(QString::fromStdString(stored)), username, password, role);
}

// ---- Binding QR code ----------------------------------------------------------------------------

QString ZOVovizizoRuzeveziz::timeZoneField(int utcOffsetSeconds) {
  const long minutes = utcOffsetSeconds / 60;  // truncated toward zero: minutes east of GMT
  // Zero takes the plus branch below, which gives "+0". An offset of 19800 s (5:30 east) is 330
  // minutes and becomes "-330".
  if (minutes > 0) return QStringLiteral("-%1").arg(minutes);
  return QStringLiteral("+%1").arg(-minutes);
}

namespace {

// Says in Chinese that the network name must not be empty and that callers should check it first.
constexpr const char* kEmptySsidError =
    "error:生成二维码时网络名称不能为空，请使用ostraCreateQRCodeWithWifiSsid接口之前先行判断network是否为空";

// Taken for the present moment, so daylight saving counts: a zone one hour east of GMT can give
// 3600 in winter and 7200 in summer.
int currentUtcOffset() { return QTimeZone::systemTimeZone().offsetFromUtc(QDateTime::currentDateTime()); }

}  // namespace

std::optional<QString> ZOVovizizoRuzeveziz::qrPayloadNew(const QString& ssid, const QString& wifiPw,
                                                         const QString& username, const QString& keyId,
                                                         std::int64_t role, int utcOffsetSeconds) {
  const QString tz = timeZoneField(utcOffsetSeconds);
  if (ssid.isEmpty()) {
    LINTEL_LOGE(kTag, "%s", kEmptySsidError);
    return std::nullopt;
  }
  // The four fields stay even when one is empty, so their positions hold: user u, network net, no
  // password and key k give "u;net;;k".
  if (role == 1) return QStringList{username, ssid, wifiPw, keyId}.join(QLatin1Char(';'));
  if (role == 0) {
    if (!wifiPw.isEmpty()) return QStringList{tz, username, ssid, wifiPw}.join(QLatin1Char(';'));
    // The closing separator stands for the empty password: "-480;u;net;" has as many fields as a
    // payload with one.
    return QStringList{tz, username, ssid}.join(QLatin1Char(';')) + QLatin1Char(';');
  }
  return std::nullopt;
}

std::optional<QString> ZOVovizizoRuzeveziz::qrPayload(const QString& ssid, const QString& wifiPw,
                                                      const QString& username, std::int64_t role,
                                                      int utcOffsetSeconds) {
  // Role 1 carries no time zone: "u;net;pw", or "u;net;" without a password.
  if (role == 1 && !ssid.isEmpty()) {
    if (!wifiPw.isEmpty()) return QStringList{username, ssid, wifiPw}.join(QLatin1Char(';'));
    return QStringList{username, ssid}.join(QLatin1Char(';')) + QLatin1Char(';');
  }
  // Left are role 0, unknown roles and an empty ssid. The empty key id does not show in the
  // payload, as only role 1 with an ssid would write it.
  return qrPayloadNew(ssid, wifiPw, username, QString(), role, utcOffsetSeconds);
}

QImage ZOVovizizoRuzeveziz::ostraCreateQRCodeNewWithWifiSsid(const QString& ssid, const QString& wifiPw,
                                                             const QString& username, const QString& keyId,
                                                             std::int64_t role, double imageSize) {
  const auto payload = qrPayloadNew(ssid, wifiPw, username, keyId, role, currentUtcOffset());
  // A refused payload and a size that qrImageForString refuses look the same to the caller: a null
  // image.
  if (!payload) return QImage();
  return QRCodeGenerator::qrImageForString(*payload, imageSize);
}

QImage ZOVovizizoRuzeveziz::ostraCreateQRCodeWithWifiSsid(const QString& ssid, const QString& wifiPw,
                                                          const QString& username, std::int64_t role,
                                                          double imageSize) {
  const auto payload = qrPayload(ssid, wifiPw, username, role, currentUtcOffset());
  if (!payload) return QImage();
  return QRCodeGenerator::qrImageForString(*payload, imageSize);
}
