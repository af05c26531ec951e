/*
 * Runs the cloud connection from login to message dispatch. accountLogin() replaces the socket and
 * saves the credentials; when the socket opens, the ping timer starts and the first login message
 * goes out. A login reply with code 4100 is answered with the digest, and one with code 4000 has
 * its fields stored in user defaults and the token requested. webSocket_ marks the current
 * connection: the open, failure and message handlers drop events of other sockets. A lost
 * connection is only logged and its ping stopped; opening another takes a new accountLogin().
 */
#include "viewer/WebSocket/WebSocketClient.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QSslError>
#include <QSysInfo>
#include <QUrl>
#include <QUuid>
#include <QWebSocketHandshakeOptions>
#include <mutex>

#include "platform/log.h"
#include "platform/user_defaults.h"
#include "viewer/WebSocket/OstraCloudConfig.h"
#include "viewer/WebSocket/Tools.h"

using lintel::platform::mainQueue;
using lintel::platform::NotificationCenter;
using lintel::platform::UserDefaults;
using lintel::platform::Value;

namespace lintel::viewer {

std::optional<QJsonObject> ostraMessage(const platform::Notification& notification) {
  if (const auto* object = std::any_cast<QJsonObject>(&notification.object)) return *object;
  return std::nullopt;
}

QString digestResponse(const QString& user, const QString& realm, const QString& passwordMd5, const QString& method,
                       const QString& nonce, const QString& nc, const QString& cnonce) {
  // The arg() overload with several texts fills all places in one pass, so a user name that itself
  // holds %2 is left as it is; chained arg() calls would replace it.
  const QString ha1 = Tools::MD5_Encode(QStringLiteral("%1:%2:%3").arg(user, realm, passwordMd5));
  const QString ha2 = Tools::MD5_Encode(QStringLiteral("%1:%2").arg(method, QLatin1String(kDigestPath)));
  return Tools::MD5_Encode(
      QStringList{ha1, nonce, nc, cnonce, QStringLiteral("auth-pwd"), ha2}.join(QLatin1Char(':')));
}

}  // namespace lintel::viewer

namespace {

constexpr const char* kTag = "ostra";
constexpr const char* kIdentifierForVendorKey = "identifierForVendor";

void postMessage(std::any object) {
  NotificationCenter::defaultCenter().post(lintel::viewer::kOstraOnMessageResult, {}, std::move(object));
}

// Stores a reply field as it came (text or number); an absent field removes the key.
void storeField(UserDefaults& defaults, const char* key, const QJsonValue& value) {
  if (value.isString()) {
    defaults.setObject(Value(value.toString().toStdString()), key);
  } else if (value.isDouble()) {
    const double d = value.toDouble();
    if (d == static_cast<double>(static_cast<long long>(d)))
      defaults.setObject(Value(static_cast<long long>(value.toInteger(static_cast<long long>(d)))), key);
    else
      defaults.setObject(Value(d), key);
  } else if (value.isBool()) {
    defaults.setObject(Value(value.toBool()), key);
  } else {
    // An object or array is logged and then removes the key as an absent or null field does, so no
    // value from an earlier login stays behind.
    if (!value.isUndefined() && !value.isNull()) LINTEL_LOGW(kTag, "login value %s is no text or number", key);
    defaults.removeObjectForKey(key);
  }
}

// The phone's identifier for this application's vendor: made once, kept in user defaults.
QString identifierForVendor() {
  auto& defaults = UserDefaults::standardUserDefaults();
  std::string id = defaults.stringForKey(kIdentifierForVendorKey);
  if (id.empty()) {
    id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    defaults.setObject(Value(id), kIdentifierForVendorKey);
    defaults.synchronize();
  }
  return QString::fromStdString(id);
}

QString bundleVersion() {
  QString v = QCoreApplication::applicationVersion();
  return v.isEmpty() ? QStringLiteral(LINTEL_BUNDLE_VERSION) : v;
}

}  // namespace

WebSocketClient& WebSocketClient::sharedInstance() {
  static std::once_flag once;
  static WebSocketClient* instance = nullptr;
  std::call_once(once, [] {
    instance = new WebSocketClient();  // lives for the process
    // The first call may come from a worker thread. Moving the object to the application's thread
    // makes its socket and signal handling belong there; it has to happen here, as a QObject can
    // only be moved away by the thread it lives in.
    if (auto* app = QCoreApplication::instance()) instance->moveToThread(app->thread());
  });
  return *instance;
}

void WebSocketClient::accountLogin(const QString& url, const QString& username, const QString& password,
                                   const std::optional<QString>& role) {
  clientRole_ = role ? *role : QString::number(4);
  detach();

  QUrl target(url);
  if (target.scheme() == QLatin1String("https")) target.setScheme(QStringLiteral("wss"));
  else if (target.scheme() == QLatin1String("http")) target.setScheme(QStringLiteral("ws"));

  auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
  // Set before the socket is opened, because the handlers compare their socket with webSocket_ and
  // would otherwise ignore the new one.
  webSocket_ = socket;
  socket->setSslConfiguration(lintel::viewer::kitSslConfiguration());
  connect(socket, &QWebSocket::connected, this, [this, socket] { webSocketDidOpen(socket); });
  connect(socket, &QWebSocket::textMessageReceived, this,
          [this, socket](const QString& message) { webSocketDidReceiveMessage(socket, message); });
  connect(socket, &QWebSocket::binaryMessageReceived, this,
          [](const QByteArray& data) { LINTEL_LOGW(kTag, "binary frame of %lld bytes dropped", static_cast<long long>(data.size())); });
  connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
          [this, socket](QAbstractSocket::SocketError) { webSocketDidFailWithError(socket, socket->errorString()); });
  // Logging is all that happens: without ignoreSslErrors() Qt ends the handshake, so the
  // connection does not open and no login is sent.
  connect(socket, &QWebSocket::sslErrors, this, [](const QList<QSslError>& errors) {
    for (const auto& e : errors) LINTEL_LOGE(kTag, "TLS: %s", qPrintable(e.errorString()));
  });
  connect(socket, &QWebSocket::disconnected, this, [this, socket] {
    LINTEL_LOGI(kTag, "Websocket closed (%d)", static_cast<int>(socket->closeCode()));
    // The closed socket stays in webSocket_ until the next detach(), so isLogin() judges by its
    // state and not by the pointer alone.
    if (socket == webSocket_) stopPing();
  });

  QNetworkRequest request(target);
  QWebSocketHandshakeOptions options;
  options.setSubprotocols({QString::fromLatin1(lintel::viewer::kThirdPartySubprotocol)});
  socket->open(request, options);

  // The login reads these only after the connected signal, which cannot come before control
  // returns to the event loop, so setting them after open() is early enough. strPwd_ holds the MD5
  // text of the password, the form digestResponse() expects.
  strUser_ = username;
  strPwd_ = Tools::MD5_Encode(password);
}

void WebSocketClient::sendData(const QString& text) {
  if (text.isEmpty()) return;
  if (!mainQueue().isMainThread()) {
    // The task looks up the connection when it runs, so text queued by a worker goes out on the
    // socket current at that moment, or is dropped if there is none by then.
    mainQueue().post([text] { WebSocketClient::sharedInstance().sendData(text); });
    return;
  }
  if (!webSocket_) return;
  webSocket_->sendTextMessage(text);
}

void WebSocketClient::closeWebsocket() { detach(); }

bool WebSocketClient::isLogin() const { return webSocket_ && webSocket_->state() == QAbstractSocket::ConnectedState; }

void WebSocketClient::detach() {
  stopPing();
  if (!webSocket_) return;
  QWebSocket* old = webSocket_.data();
  // Clearing the pointer and cutting the signals come before close(), so the closing socket no
  // longer reaches the handlers. deleteLater() is needed because detach() may be running inside
  // one of this socket's own signals, for instance when a call handler closes the connection.
  webSocket_.clear();
  old->disconnect(this);
  old->close();
  old->deleteLater();
}

QJsonObject WebSocketClient::loginExtra() const {
  QJsonObject extra;
  extra.insert(QStringLiteral("role"), static_cast<qint64>(Tools::leadingInteger(clientRole_)));
  extra.insert(QStringLiteral("pt"), QStringLiteral("iPhoneOS"));
  extra.insert(QStringLiteral("nid"), Tools::getCnonce());
  extra.insert(QStringLiteral("ver"), static_cast<qint64>(Tools::versionNumber(bundleVersion())));
  extra.insert(QStringLiteral("locale"), Tools::getCurLanguage());
  extra.insert(QStringLiteral("mac"), identifierForVendor());
  extra.insert(QStringLiteral("model"), Tools::getDevicePlatform());
  extra.insert(QStringLiteral("osVer"), QSysInfo::productVersion());
  return extra;
}

void WebSocketClient::sendJson(const QJsonObject& object) {
  sendData(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
}

void WebSocketClient::loginToService() {
  QJsonObject login;
  login.insert(QStringLiteral("method"), QStringLiteral("login"));
  login.insert(QStringLiteral("username"), strUser_);
  login.insert(QStringLiteral("extra"), loginExtra());
  sendJson(login);
}

void WebSocketClient::longSecondStep(const QJsonObject& reply) {
  const QString method = Tools::textValue(reply.value(QStringLiteral("method")));
  const QString nonce = Tools::textValue(reply.value(QStringLiteral("nonce")));
  const QString realm = Tools::textValue(reply.value(QStringLiteral("realm")));
  const QString cnonce = Tools::getCnonce();
  // Eight decimal digits padded with zeros: 1 gives 00000001 and 12 gives 00000012. A new login
  // does not reset the counter.
  const QString nc = QStringLiteral("%1").arg(digestCounter_, 8, 10, QLatin1Char('0'));
  ++digestCounter_;
  QJsonObject answer;
  answer.insert(QStringLiteral("method"), method);
  answer.insert(QStringLiteral("username"), strUser_);
  answer.insert(QStringLiteral("cnonce"), cnonce);
  answer.insert(QStringLiteral("nc"), nc);
  answer.insert(QStringLiteral("qop"), QStringLiteral("auth-pwd"));
  // The digest has to cover the same method, nc and cnonce that the message carries, which is why
  // each is held in a local and used for both.
  answer.insert(QStringLiteral("response"),
                lintel::viewer::digestResponse(strUser_, realm, strPwd_, method, nonce, nc, cnonce));
  answer.insert(QStringLiteral("extra"), loginExtra());
  sendJson(answer);
}

void WebSocketClient::sendPingToLongConnect() {
  if (webSocket_) webSocket_->ping(QByteArrayLiteral("ping"));
}

void WebSocketClient::schedulePing() {
  stopPing();
  pingTask_ = mainQueue().postAfter(pingInterval_, [this] {
    // The task is one-shot and has now run, so its id is cleared before schedulePing() calls
    // stopPing(), which would otherwise cancel a finished task. Capturing this works because the
    // instance is never deleted.
    pingTask_ = 0;
    sendPingToLongConnect();
    // Ends the chain once the socket is no longer open; webSocketDidOpen() starts it again.
    if (isLogin()) schedulePing();
  });
}

void WebSocketClient::stopPing() {
  if (pingTask_) mainQueue().cancel(pingTask_);
  pingTask_ = 0;
}

void WebSocketClient::webSocketDidOpen(QWebSocket* webSocket) {
  if (webSocket != webSocket_) return;
  LINTEL_LOGI(kTag, "Websocket connected");
  schedulePing();
  loginToService();
}

void WebSocketClient::webSocketDidFailWithError(QWebSocket* webSocket, const QString& error) {
  if (webSocket != webSocket_) return;
  LINTEL_LOGE(kTag, "Websocket Failed With Error %s", qPrintable(error));
}

void WebSocketClient::webSocketDidReceiveMessage(QWebSocket* webSocket, const QString& message) {
  if (webSocket != webSocket_) return;
  LINTEL_LOGD(kTag, "received %s", qPrintable(message));
  const QJsonValue parsed = Tools::analysisJson(message);
  if (!parsed.isObject()) {
    // Not a JSON object: nothing to dispatch on; the application still hears of it.
    LINTEL_LOGW(kTag, "message is no JSON object (%lld characters)", static_cast<long long>(message.size()));
    postMessage({});
    return;
  }
  const QJsonObject object = parsed.toObject();
  const QJsonValue methodValue = object.value(QStringLiteral("method"));
  // A missing method, or one that is no text, becomes empty and ends in the last branch, posted to
  // the application.
  const QString method = methodValue.isString() ? methodValue.toString() : QString();
  if (method == QLatin1String("login")) {
    handleLoginReply(object);
  } else if (method == QLatin1String("getok")) {
    auto& defaults = UserDefaults::standardUserDefaults();
    // Stored before the post, so a receiver of the notification can already read the new token.
    storeField(defaults, lintel::viewer::kOstraTokenKey, object.value(QStringLiteral("token")));
    defaults.synchronize();
    postMessage(object);
  } else if (method == QLatin1String("turn") || method == QLatin1String("punch") || method == QLatin1String("relay")) {
    dispatchToCall(object);
  } else {
    postMessage(object);
    if (method == QLatin1String("call")) dispatchToCall(object);
  }
}

void WebSocketClient::handleLoginReply(const QJsonObject& reply) {
  const QJsonValue code = reply.value(QStringLiteral("code"));
  // Accepts 4100 and "4100" alike. 4100 is answered and not posted; 4000 stores the fields first;
  // other codes are just reported to the application.
  const std::int64_t codeValue = Tools::integerValue(code);
  if (codeValue == 4100) {
    longSecondStep(reply);
    return;
  }
  if (codeValue == 4000) {
    auto& defaults = UserDefaults::standardUserDefaults();
    storeField(defaults, lintel::viewer::kOstraSrvflxKey, reply.value(QStringLiteral("srvflx")));
    storeField(defaults, lintel::viewer::kOstraStunipKey, reply.value(QStringLiteral("stunip")));
    storeField(defaults, lintel::viewer::kOstraStunportKey, reply.value(QStringLiteral("stunport")));
    storeField(defaults, lintel::viewer::kOstraUidKey, reply.value(QStringLiteral("uid")));
    defaults.synchronize();
    // The token arrives in a later getok message, so the login notification below goes out before
    // this login's token is stored.
    sendData(QStringLiteral("{\"method\":\"getok\"}"));
  }
  // The notification carries the method and the code in its received form, such as
  // {"method":"login","code":4000}; the other fields are not passed on.
  QJsonObject reduced;
  reduced.insert(QStringLiteral("method"), QStringLiteral("login"));
  if (!code.isUndefined()) reduced.insert(QStringLiteral("code"), code);
  postMessage(reduced);
}

void WebSocketClient::dispatchToCall(const QJsonObject& message) {
  if (callHandler_) callHandler_(message);
  else LINTEL_LOGD(kTag, "call-path message without a call handler");
}
