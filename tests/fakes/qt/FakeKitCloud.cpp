/*
 * Serves HTTPS requests and WebSocket connections on the same TLS port. onHttpData() looks at the
 * request head and either hands the socket to the WebSocket server or answers one request and
 * closes. On a WebSocket, onText() records each message and routes it: login, "getok" and the call
 * messages have handlers of their own, the others get the replies scripted by the test or those of
 * defaultReply(). A login can take two messages, with a nonce kept per socket between them. The
 * test can also push messages, which go to the newest open connection.
 */
#include "support/long_names.h"
#include "fakes/qt/FakeKitCloud.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QTimer>
#include <QUrlQuery>

#include "fakes/qt/FakeTls.h"
#include "fakes/qt/SimulatedDoorViewer.h"

namespace lintel::testing {
namespace {

// Gives lower-case hex, and onLogin() compares it as text, so a client must send its digest in
// lower case too.
QString md5(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString nonce() {
  QString s;
  for (int i = 0; i < 16; ++i) s += QString::number(QRandomGenerator::global()->bounded(16), 16);
  return s;
}

QJsonObject bindBody(const QString& bid, const QString& name, const QString& nick) {
  const QString shown = QString::fromStdString(longName(nick.toStdString()));
  return {{"name", name}, {"nick", shown}, {"role", 1}, {"bid", bid}};
}

// The nid is derived from the uid: "D1" gives "n-D1".
QJsonObject online(const QString& bid, const QString& uid) {
  return {{"bid", bid}, {"uid", uid}, {"nid", "n-" + uid}, {"status", 1}, {"localupg", "0"}, {"remoteupg", "0"}};
}

// A status without a case, such as the 405 for methods other than GET, goes out with the word
// "Status"; the number is what counts.
const char* reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    default: return "Status";
  }
}

}  // namespace

QString FakeKitCloud::caCertificatePath() { return testCaCertificatePath(); }

// The WebSocket server is in non-secure mode because server_ has already done the TLS work; it is
// not told to listen here and gets its sockets through handleConnection().
FakeKitCloud::FakeKitCloud(Options options)
    : webSockets_(QStringLiteral("fake kit cloud"), QWebSocketServer::NonSecureMode) {
  setUpFakeServer(server_, options.untrustedCertificate);
  connect(&server_, &QTcpServer::pendingConnectionAvailable, this, &FakeKitCloud::onPendingConnection);
  if (!server_.listen(QHostAddress::LocalHost, 0)) qFatal("fake kit cloud: cannot listen");
  port_ = server_.serverPort();

  webSockets_.setSupportedSubprotocols({QStringLiteral("third_party_user")});
  connect(&webSockets_, &QWebSocketServer::newConnection, this, &FakeKitCloud::onWebSocket);

  // Sent with each accepted login; onLogin() adds "method" and "code" to a copy.
  loginValues_ = {{"srvflx", "203.0.113.9:40000"}, {"stunip", "127.0.0.1"}, {"stunport", 3478}, {"uid", "U1001"}};
}

FakeKitCloud::~FakeKitCloud() {
  // Only WebSockets are in this list. Plain HTTP sockets are children of this object and are
  // deleted with it.
  for (auto& s : sockets_)
    if (s) s->abort();
}

void FakeKitCloud::onPendingConnection() {
  while (server_.hasPendingConnections()) {
    auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection());
    if (!socket) continue;
    socket->setParent(this);
    // Sends small writes without waiting to join them. Set before the upgrade, so it holds for the
    // WebSocket traffic as well.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QIODevice::readyRead, this, [this, socket] { onHttpData(socket); });
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    // The head may have arrived before readyRead was connected, and no further signal would come
    // for it.
    if (socket->bytesAvailable() > 0) onHttpData(socket);
  }
}

void FakeKitCloud::onHttpData(QSslSocket* socket) {
  // Peeks instead of reading, because the WebSocket server must find the whole handshake still in
  // the socket.
  const QByteArray head = socket->peek(socket->bytesAvailable());
  const qsizetype end = head.indexOf("\r\n\r\n");
  if (end < 0) {
    // Applies only while the head is incomplete, so that a client that never ends it cannot make
    // the buffer grow without end.
    if (head.size() > 16384) socket->abort();
    return;
  }
  if (head.left(end).toLower().contains("upgrade: websocket")) {
    // Both handlers must go before the socket changes hands: the first would take WebSocket frames
    // for HTTP, the second would delete a socket that the WebSocket still uses.
    disconnect(socket, &QIODevice::readyRead, this, nullptr);
    disconnect(socket, &QAbstractSocket::disconnected, socket, nullptr);
    webSockets_.handleConnection(socket);
    return;
  }
  socket->read(end + 4);
  const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
  if (requestLine.size() < 2) {
    socket->abort();
    return;
  }
  // The request line carries only a path and query, so scheme and host are put in front to get a
  // full URL for the log and for parsing.
  const QUrl url = QUrl(QStringLiteral("https://%1").arg(address()) + QString::fromLatin1(requestLine[1]));
  answerHttp(socket, requestLine[0], url);
}

void FakeKitCloud::answerHttp(QSslSocket* socket, const QByteArray& method, const QUrl& url) {
  httpRequests_.append(url);
  emit httpRequested(url);
  // Stays 404 unless a branch changes it, which covers unknown paths as well as an unknown "fid"
  // sent with the right token and uid.
  int status = 404;
  QByteArray body;
  QByteArray type = "application/json";
  const QString path = url.path();
  const QUrlQuery query(url);
  bool split = false;
  if (method != "GET") {
    status = 405;
  } else if (path == QLatin1String("/distribute/qelto/thirdparty") || path == QLatin1String("/distribute/qelto/distribute")) {
    status = distributionStatus_;
    // Null means that the test set no body, and the default then names this server itself; an
    // empty but non-null body is sent as it is.
    body = distributionBody_.isNull() ? QJsonDocument(QJsonObject{{"ip", address()}}).toJson(QJsonDocument::Compact)
                                      : distributionBody_;
    split = splitDistribution_;
  } else if (path == QLatin1String("/ostra/qelto/alarm-pic-down") || path == QLatin1String("/ostra/qelto/file-down")) {
    // Token and uid are checked before the file is looked up, so a wrong one gives 403 whether or
    // not the file exists.
    if (query.queryItemValue(QStringLiteral("token")) != token_ || query.queryItemValue(QStringLiteral("uid")) != uid()) {
      status = 403;
    } else if (auto it = files_.find(query.queryItemValue(QStringLiteral("fid"), QUrl::FullyDecoded)); it != files_.end()) {
      status = 200;
      body = *it;
      type = "application/octet-stream";
    }
  } else if (path == QLatin1String("/ostra/qelto/authimg")) {
    // Drawn on the spot, so the client gets a PNG it can really decode without a file on disk.
    QImage image(40, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    QBuffer buffer(&body);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    status = 200;
    type = "image/png";
  } else if (path == QLatin1String("/ostra/qelto/authmd5")) {
    status = 200;
    body = R"({"value":"5f4dcc3b5aa765d61d8327deb882cf99"})";
  } else if (path == QLatin1String("/ostra/qelto/account/checkaccount")) {
    status = 200;
    body = R"({"code":4000})";
  }
  const QByteArray header = "HTTP/1.1 " + QByteArray::number(status) + " " + reasonPhrase(status) +
                            "\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                            "\r\nConnection: close\r\n\r\n";
  // Sends the body in two pieces 30 ms apart while Content-Length gives the full size, so a client
  // that takes the first piece for the whole body fails. A body of 21 bytes goes as 10 and then
  // 11; one of fewer than 2 bytes cannot be split.
  if (split && body.size() > 1) {
    const qsizetype half = body.size() / 2;
    socket->write(header + body.left(half));
    socket->flush();
    QPointer<QSslSocket> guard(socket);
    QTimer::singleShot(30, this, [guard, rest = body.mid(half)] {
      // The client may have hung up during the delay, and the socket deletes itself then.
      if (!guard) return;
      guard->write(rest);
      guard->disconnectFromHost();
    });
    return;
  }
  const QString fid = query.queryItemValue(QStringLiteral("fid"), QUrl::FullyDecoded);
  // Only a successful answer is held; a 403 or 404 for the same "fid" goes out at once. The bytes
  // are stored complete, so later changes to the files or the token do not alter them.
  if (status == 200 && heldFiles_.contains(fid)) {
    // Answered when the test releases the file.
    heldAnswers_[fid].append({QPointer<QSslSocket>(socket), header + body});
    return;
  }
  socket->write(header + body);
  socket->disconnectFromHost();
}

void FakeKitCloud::releaseFile(const QString& fid) {
  // Taken off the held set first, so later requests for the file are answered at once. take()
  // empties the list of waiting answers too, and a second release sends nothing.
  heldFiles_.remove(fid);
  for (const auto& [socket, bytes] : heldAnswers_.take(fid)) {
    if (!socket) continue;
    socket->write(bytes);
    socket->disconnectFromHost();
  }
}

void FakeKitCloud::onWebSocket() {
  // The lists grow together, one entry per connection in order of acceptance, so an index means
  // the same connection in each. Entries are not removed when a connection ends, and connections_
  // counts all that were accepted, not those still open.
  while (QWebSocket* socket = webSockets_.nextPendingConnection()) {
    socket->setParent(this);
    ++connections_;
    subprotocols_.append(socket->subprotocol());
    webSocketUrls_.append(socket->requestUrl());
    sockets_.append(socket);
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) { onText(socket, text); });
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
  }
}

int FakeKitCloud::openConnections() const {
  int n = 0;
  // Entries whose socket is already deleted or is closing are passed over.
  for (const auto& s : sockets_)
    if (s && s->state() == QAbstractSocket::ConnectedState) ++n;
  return n;
}

QList<QJsonObject> FakeKitCloud::receivedWithMethod(const QString& method) const {
  QList<QJsonObject> out;
  for (const QString& text : received_) {
    // Text that is no JSON object parses to an empty object, so it does not match a method name.
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    if (o.value(QStringLiteral("method")).toString() == method) out.append(o);
  }
  return out;
}

void FakeKitCloud::send(QWebSocket* socket, const QJsonObject& message) {
  socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void FakeKitCloud::push(const QJsonObject& message) {
  pushText(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void FakeKitCloud::pushText(const QString& text) {
  // Searches from the newest end, because after a reconnect an older socket may still be in the
  // list. With no open connection the message is dropped without notice.
  for (auto it = sockets_.rbegin(); it != sockets_.rend(); ++it)
    if (*it && (*it)->state() == QAbstractSocket::ConnectedState) {
      (*it)->sendTextMessage(text);
      return;
    }
}

void FakeKitCloud::pushBinary(const QByteArray& data) {
  for (auto it = sockets_.rbegin(); it != sockets_.rend(); ++it)
    if (*it && (*it)->state() == QAbstractSocket::ConnectedState) {
      (*it)->sendBinaryMessage(data);
      return;
    }
}

void FakeKitCloud::closeConnections() {
  // close() performs the WebSocket closing handshake, so the client sees an orderly end; the
  // destructor's abort() does not.
  for (auto& s : sockets_)
    if (s) s->close();
}

void FakeKitCloud::onText(QWebSocket* socket, const QString& text) {
  // Stored before it is parsed, so malformed messages are kept as well.
  received_.append(text);
  emit textReceived(text);
  const QJsonObject request = QJsonDocument::fromJson(text.toUtf8()).object();
  const QString method = request.value(QStringLiteral("method")).toString();
  // Login and "getok" are handled before scripts_ is looked at, so a script under either name has
  // no effect.
  if (method == QLatin1String("login")) {
    onLogin(socket, request);
    return;
  }
  if (method == QLatin1String("getok")) {
    send(socket, {{"method", "getok"}, {"token", token_}});
    return;
  }
  static const QStringList kCallPath = {"call", "punch", "turn", "relay"};
  // A script for one of these methods replaces the whole call handling, and the viewer then does
  // not get the message.
  if (kCallPath.contains(method) && !scripts_.contains(method)) {
    onCallPath(socket, request);
    return;
  }
  // Replies go out in list order on the socket that asked; an empty list means silence.
  const QList<QJsonObject> replies = scripts_.contains(method) ? scripts_[method](request) : defaultReply(request);
  for (const QJsonObject& reply : replies) send(socket, reply);
}

void FakeKitCloud::setViewer(SimulatedDoorViewer* viewer) { viewer_ = viewer; }

void FakeKitCloud::onCallPath(QWebSocket* socket, const QJsonObject& request) {
  const QString method = request.value(QStringLiteral("method")).toString();
  if (request.value(QStringLiteral("state")).toString() == QLatin1String("open")) {
    // Only "turn" and "relay" have a server to name. "call" and "punch" leave this empty and get
    // no "ok" from the cloud, just as when no server is set.
    const QString server = method == QLatin1String("turn")    ? turnServer_
                           : method == QLatin1String("relay") ? relayServer_
                                                              : QString();
    if (!server.isEmpty())
      send(socket, {{"method", method},
                    {"from", request.value(QStringLiteral("to"))},
                    {"to", request.value(QStringLiteral("from"))},
                    {"state", "ok"},
                    {"sid", request.value(QStringLiteral("sid"))},
                    {"relay", server}});
  }
  // Every call message is passed on, not just "open", and after the "ok" above has been queued, so
  // that the phone gets it ahead of what the viewer sends in response. Without a viewer the
  // message ends here.
  if (viewer_) viewer_->fromPhone(request);
}

void FakeKitCloud::onLogin(QWebSocket* socket, const QJsonObject& request) {
  // The failure is used up by one login message, so the next attempt takes the normal course.
  if (loginFailureCode_ != 0) {
    send(socket, {{"method", "login"}, {"code", loginFailureCode_}});
    loginFailureCode_ = 0;
    return;
  }
  const QString user = request.value(QStringLiteral("username")).toString();
  QJsonObject accepted = loginValues_;
  accepted.insert(QStringLiteral("method"), QStringLiteral("login"));
  accepted.insert(QStringLiteral("code"), 4000);
  // The first message has no "response" and is either accepted at once or challenged with code
  // 4100 and a nonce; the client then logs in again with its digest. A message that does carry
  // "response" is checked even when askDigest_ is off.
  if (!request.contains(QStringLiteral("response"))) {
    if (!askDigest_) {
      ++loginsAccepted_;
      send(socket, accepted);
      return;
    }
    const QString n = nonce();
    // Kept per socket, so a challenge given on one connection does not serve another; a new
    // challenge replaces the one before.
    nonces_[socket] = n;
    send(socket, {{"method", "login"}, {"code", 4100}, {"realm", realm_}, {"nonce", n}});
    return;
  }
  // Recorded before the check, so refused answers can be examined too.
  digestAnswers_.append(request);
  const auto field = [&](const char* key) { return request.value(QLatin1String(key)).toString(); };
  // Follows the scheme of HTTP digest authentication with three changes: the password's place is
  // taken by the MD5 of the app key, "login" stands where the HTTP method would, and the qop is
  // "auth-pwd". The qop is part of the hash, so both sides must spell it alike.
  const QString ha1 = md5(user + ":" + realm_ + ":" + md5(appKey_));
  const QString ha2 = md5(QStringLiteral("login:/ostra/qelto/login"));
  const QString expected =
      md5(ha1 + ":" + nonces_.value(socket) + ":" + field("nc") + ":" + field("cnonce") + ":auth-pwd:" + ha2);
  if (field("qop") != QLatin1String("auth-pwd") || field("response") != expected) {
    // The connection stays open after a refusal.
    send(socket, {{"method", "login"}, {"code", 4003}});
    return;
  }
  ++loginsAccepted_;
  send(socket, accepted);
}

// Builds each answer from the request and fixed values and stores nothing: after "rmbdy_req" or
// "on_addbdy_resp" the "bdylist" answer is the same as before.
QList<QJsonObject> FakeKitCloud::defaultReply(const QJsonObject& request) const {
  const QString method = request.value(QStringLiteral("method")).toString();
  const QString from = request.value(QStringLiteral("from")).toString();
  const QString to = request.value(QStringLiteral("to")).toString();
  // B1 appears in "onlines" with uid D1 and B2 does not, so a client has one present and one
  // absent entry to show.
  if (method == QLatin1String("bdylist"))
    return {{{"method", "bdylist"},
             {"bdylist", QJsonArray{bindBody("B1", "DV0001", "Front door"), bindBody("B2", "DV0002", longNamesPass() ? "Back door" : "")}},
             {"onlines", QJsonArray{online("B1", "D1")}}}};
  if (method == QLatin1String("on_addbdy_resp"))
    return {{{"method", "on_addbdy_result"},
             {"code", 4000},
             {"added_bdy", bindBody("B3", "DV0003", "")},
             {"onlines", QJsonArray{online("B3", "D3")}}}};
  if (method == QLatin1String("rmbdy_req")) return {{{"method", "rmbdy_result"}, {"code", 4000}}};
  if (method == QLatin1String("setnick")) return {{{"method", "setnick"}, {"code", 4000}}};
  // "from" and "to" trade places, so that the answer seems to come from the device that was asked.
  // Some numbers go as text here, such as "doorbell_ring", and a client must read both forms.
  if (method == QLatin1String("deviceinfo"))
    return {{{"method", "deviceinfo_result"},
             {"from", to},
             {"to", from},
             {"battery_level", 80},
             {"battery_status", 0},
             {"storage_total_size", 1024},
             {"storage_free_size", 512},
             {"wifi_config", "home"},
             {"wifi_level", 3},
             {"alarm_enable", 1},
             {"db_light_enable", 0},
             {"sw_version", "2.3.1"},
             {"hw_version", "H1"},
             {"sn", "SN0001"},
             {"device_type", "dv"},
             {"support_type", "1"},
             {"doorbell_ring", "2"},
             {"doorbell_ring_name", "ding"}}};
  if (method == QLatin1String("alarm_get"))
    return {{{"method", "alarm_get_result"},
             {"from", to},
             {"sense_time", 5},
             {"sense_sensitivity", 2},
             {"format", 0},
             {"capture_num", 3},
             {"ringtone", 1},
             {"volume", 4}}};
  // The offset and limit are echoed but not applied: any page holds the same single alarm, and
  // "max" stays 1. "code" is text here and a number in the other answers. The two times need 64
  // bits and differ in their last digits, so a mix-up of "create" and "time" shows.
  if (method == QLatin1String("almlist"))
    return {{{"method", "almlist"},
             {"offset", request.value(QStringLiteral("offset"))},
             {"limit", request.value(QStringLiteral("limit"))},
             {"max", 1},
             {"alarmDevSn", "SN0001"},
             {"code", "4000"},
             {"alarms", QJsonArray{QJsonObject{{"aid", "A1"},
                                               {"fid", QJsonArray{"F1", "F2"}},
                                               {"bid", request.value(QStringLiteral("devid"))},
                                               {"uid", "D1"},
                                               {"type", 1},
                                               {"pvid", QJsonArray{"P1"}},
                                               {"create", 1700000000000LL},
                                               {"time", 1700000000123LL}}}}}};
  // "fid" is a single text here, whereas an alarm carries a list of them, and this answer has no
  // "code".
  if (method == QLatin1String("ringlist"))
    return {{{"method", "ringlist"},
             {"offset", request.value(QStringLiteral("offset"))},
             {"limit", request.value(QStringLiteral("limit"))},
             {"max", 1},
             {"rings", QJsonArray{QJsonObject{{"fid", "R1"},
                                              {"bid", request.value(QStringLiteral("devid"))},
                                              {"ringtime", 1700000000456LL}}}}}};
  // Requests whose answers the phone does not read get a plain acknowledgement.
  static const QStringList kAcknowledged = {"alarm_enable", "db_light_enable", "set_doorbell_ring", "alarm_set",
                                            "delalm",       "delring",         "restart_device",    "devupg",
                                            "upload_log"};
  // The answer's name is the request's with "_result" added: "alarm_set" gives "alarm_set_result".
  if (kAcknowledged.contains(method)) return {{{"method", method + "_result"}, {"code", 4000}}};
  // A method not known here gets no answer at all, so a client that waits for one runs into its
  // own timeout.
  return {};
}

}  // namespace lintel::testing
