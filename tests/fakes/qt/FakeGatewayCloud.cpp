/*
 * Collects the bytes of each TLS connection until a whole HTTP request is there, then answers it
 * once. onData() parses the head and the form, answer() chooses the reply by path and records the
 * request, and send() writes the reply and closes. Replies set by the test win over the stored
 * records and registrations. Held replies wait as finished Reply values, each with a guarded
 * pointer to its socket, until releaseHeldAnswers() sends them.
 */
#include "fakes/qt/FakeGatewayCloud.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslSocket>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "fakes/qt/FakeTls.h"

namespace lintel::testing {
namespace {

// Limits both the buffered request, head included, and the length a client may declare, so an
// endless request is dropped instead of growing the buffer.
constexpr qsizetype kMaxRequest = 1 << 20;

const char* reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// The value of `name` in a header such as `multipart/form-data; boundary="x"`.
QByteArray headerParameter(const QByteArray& header, const QByteArray& name) {
  for (const QByteArray& piece : header.split(';')) {
    const QByteArray p = piece.trimmed();
    // Only the piece is lowered, so `name` must come in lower case, while the value keeps its case
    // because a boundary must match the body exactly: `Boundary="aB1"` gives aB1. Matching from
    // the start of the piece keeps `filename=` from passing for `name=`.
    if (p.toLower().startsWith(name + "=")) {
      QByteArray value = p.mid(name.size() + 1);
      if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
      return value;
    }
  }
  return {};
}

// Parts of a multipart/form-data body; nothing when it is not well formed.
std::optional<QList<QPair<QString, QString>>> parseForm(const QByteArray& contentType, const QByteArray& body) {
  if (!contentType.toLower().startsWith("multipart/form-data")) return std::nullopt;
  const QByteArray boundary = headerParameter(contentType, "boundary");
  if (boundary.isEmpty()) return std::nullopt;
  const QByteArray delimiter = "--" + boundary;
  QList<QPair<QString, QString>> fields;
  qsizetype pos = body.indexOf(delimiter);
  // The body must begin with the delimiter; text before the first part is refused.
  if (pos != 0) return std::nullopt;
  // Each round starts with `pos` on a delimiter. The loop ends at the closing one or at the first
  // thing out of form, which discards the fields read so far.
  while (true) {
    pos += delimiter.size();
    if (body.mid(pos, 2) == "--") return fields;  // the closing delimiter
    if (body.mid(pos, 2) != "\r\n") return std::nullopt;
    pos += 2;
    const qsizetype headEnd = body.indexOf("\r\n\r\n", pos);
    if (headEnd < 0) return std::nullopt;
    // The line break before the delimiter belongs to the delimiter, not to the value. The search
    // starts right after the blank line, so an empty value is found with `next` equal to headEnd +
    // 4 and a length of 0.
    const qsizetype next = body.indexOf("\r\n" + delimiter, headEnd + 4);
    if (next < 0) return std::nullopt;
    QByteArray name;
    for (const QByteArray& line : body.mid(pos, headEnd - pos).split('\n')) {
      const QByteArray l = line.trimmed();
      if (l.toLower().startsWith("content-disposition:")) name = headerParameter(l.mid(20), "name");
    }
    if (name.isEmpty()) return std::nullopt;
    fields.append({QString::fromUtf8(name), QString::fromUtf8(body.mid(headEnd + 4, next - headEnd - 4))});
    // Steps over the line break only, which puts `pos` on the delimiter as the next round expects.
    pos = next + 2;
  }
}

}  // namespace

QString FakeGatewayCloud::Request::field(const QString& name) const {
  // The first of several fields with the same name wins. A missing field and an empty one both
  // give empty text; callers that must tell them apart look in fieldNames().
  for (const auto& [n, v] : fields)
    if (n == name) return v;
  return {};
}

QStringList FakeGatewayCloud::Request::fieldNames() const {
  QStringList names;
  for (const auto& f : fields) names.append(f.first);
  return names;
}

QString FakeGatewayCloud::caCertificatePath() { return testCaCertificatePath(); }

FakeGatewayCloud::FakeGatewayCloud(Options options) {
  setUpFakeServer(server_, options.untrustedCertificate);
  connect(&server_, &QTcpServer::pendingConnectionAvailable, this, &FakeGatewayCloud::onPendingConnection);
  if (!server_.listen(QHostAddress::LocalHost, 0)) qFatal("fake gateway cloud: cannot listen");
  port_ = server_.serverPort();
}

FakeGatewayCloud::~FakeGatewayCloud() {
  // Done while the members still exist, because abort() can emit disconnected at once and that
  // handler touches buffers_.
  for (auto& s : sockets_)
    if (s) s->abort();
}

void FakeGatewayCloud::addRecords(std::uint32_t uid, int type, const QList<Record>& records) {
  records_[{uid, type}].append(records);
}

QList<FakeGatewayCloud::Request> FakeGatewayCloud::requestsTo(const QString& path) const {
  QList<Request> out;
  for (const Request& r : requests_)
    if (r.path == path) out.append(r);
  return out;
}

QByteArray FakeGatewayCloud::historyBody(const QList<Record>& records) {
  QJsonArray times, values, operations, users, attData, clusters;
  // Every column gets an entry for each record, with a filler where the value is absent, so that
  // the columns stay aligned; the flags then decide which are sent. Two records of which only the
  // first has user "7" give "UserID":["7",""].
  bool withUsers = false, withAttData = false, withClusters = false;
  for (const Record& r : records) {
    times.append(QString::number(r.time));
    values.append(static_cast<qint64>(r.value));
    operations.append(static_cast<qint64>(r.operation));
    users.append(r.userID.value_or(QString()));
    attData.append(static_cast<qint64>(r.attData.value_or(0)));
    clusters.append(static_cast<qint64>(r.clusterID.value_or(0)));
    withUsers = withUsers || r.userID.has_value();
    withAttData = withAttData || r.attData.has_value();
    withClusters = withClusters || r.clusterID.has_value();
  }
  QJsonObject answer{{"Time", times}, {"Value", values}, {"ErrorMsg", ""}};
  // Operation has no flag of its own: it goes out with users or clusters, so an operation on
  // records with neither is not shown.
  if (withUsers || withClusters) answer.insert(QStringLiteral("Operation"), operations);
  if (withUsers) answer.insert(QStringLiteral("UserID"), users);
  if (withAttData) answer.insert(QStringLiteral("AttData"), attData);
  if (withClusters) answer.insert(QStringLiteral("ClusterID"), clusters);
  return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

void FakeGatewayCloud::onPendingConnection() {
  while (server_.hasPendingConnections()) {
    auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection());
    if (!socket) continue;
    ++connections_;
    socket->setParent(this);
    sockets_.append(socket);
    connect(socket, &QIODevice::readyRead, this, [this, socket] { onData(socket); });
    connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
      // The key is a bare pointer, so leftover bytes must go before another socket can get the
      // same address.
      buffers_.remove(socket);
      socket->deleteLater();
    });
    // Bytes that came before readyRead was connected would not be signalled again.
    if (socket->bytesAvailable() > 0) onData(socket);
  }
}

void FakeGatewayCloud::onData(QSslSocket* socket) {
  // abort() can run the disconnected handler at once, which removes this entry and leaves the
  // reference dangling, so each abort below is followed by a return without touching `buffer`.
  QByteArray& buffer = buffers_[socket];
  buffer += socket->readAll();
  const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
  if (headEnd < 0 || buffer.size() > kMaxRequest) {
    if (buffer.size() > kMaxRequest) socket->abort();
    return;
  }
  Request request;
  const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
  const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
  if (requestLine.size() < 3) {
    socket->abort();
    return;
  }
  request.method = requestLine[0];
  request.path = QUrl(QString::fromLatin1(requestLine[1])).path();
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    // Names are lowered for lookup, and a repeated header keeps its last value.
    if (colon > 0) request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
  }
  bool ok = true;
  const qsizetype length = request.headers.contains("content-length") ? request.headers["content-length"].toLongLong(&ok) : 0;
  if (!ok || length < 0 || length > kMaxRequest) {
    socket->abort();
    return;
  }
  // The buffer is kept and the head parsed again on the next data. With headEnd at 200 and a
  // length of 50, the request is whole at 254 bytes.
  if (buffer.size() < headEnd + 4 + length) return;  // more to come
  request.body = buffer.mid(headEnd + 4, length);
  // Cleared before answer(), which may abort the socket and so remove the entry.
  buffer.clear();
  // A bad form is not refused here: the request goes on with no fields and is recorded like the
  // others.
  if (const auto form = parseForm(request.headers.value("content-type"), request.body)) {
    request.fields = *form;
    request.multipartWellFormed = true;
  }
  answer(socket, std::move(request));
}

FakeGatewayCloud::Reply FakeGatewayCloud::historyAnswer(const Request& request) const {
  if (historyReply_) return *historyReply_;
  bool uidOk = false, typeOk = false, startOk = false, endOk = false;
  const std::uint32_t uid = request.field(QStringLiteral("uid")).toUInt(&uidOk);
  const int type = request.field(QStringLiteral("type")).toInt(&typeOk);
  const qint64 start = request.field(QStringLiteral("start")).toLongLong(&startOk);
  const qint64 end = request.field(QStringLiteral("end")).toLongLong(&endOk);
  // Empty text does not convert, so a missing field ends here as well as a malformed one.
  if (!uidOk || !typeOk || !startOk || !endOk) return Reply{400, "text/html", R"({"ErrorMsg":"bad request"})", false};
  if (historyReplyByType_.contains(type)) return historyReplyByType_.value(type);
  QList<Record> chosen;
  for (const Record& r : records_.value({uid, type}))
    if (r.time >= start && r.time <= end) chosen.append(r);
  // Stable, so records with equal times keep the order in which they were added, which also
  // settles which of them a limit cuts off.
  std::stable_sort(chosen.begin(), chosen.end(), [](const Record& a, const Record& b) { return a.time < b.time; });
  if (request.fieldNames().contains(QStringLiteral("limit"))) {
    bool limitOk = false;
    const qsizetype limit = request.field(QStringLiteral("limit")).toLongLong(&limitOk);
    if (!limitOk || limit < 0) return Reply{400, "text/html", R"({"ErrorMsg":"bad limit"})", false};
    // The list is in ascending time, so the newest are at the end: 5 records with a limit of 2
    // keep those from index 3. A limit of 0 leaves none.
    if (chosen.size() > limit) chosen = chosen.mid(chosen.size() - limit);
  }
  Reply reply;
  reply.body = historyBody(chosen);
  return reply;
}

FakeGatewayCloud::Reply FakeGatewayCloud::nudgerAnswer(const Request& request) {
  const QString user = request.field(QStringLiteral("userNo"));
  const QString uid = request.field(QStringLiteral("uid"));
  const QString option = request.field(QStringLiteral("pushoption"));
  Reply reply;
  // Tests for presence, not for text: a form with an empty "pushoption" is no search and ends in
  // "Failed", as does "1" without a uid.
  if (!request.fieldNames().contains(QStringLiteral("pushoption"))) {
    QByteArray items;
    for (const QString& lock : pushLocks_.value(user)) {
      if (!items.isEmpty()) items += ',';
      items += R"({"uid":")" + lock.toUtf8() + R"("})";
    }
    reply.body = R"({"item":[)" + items + "]}";
    return reply;
  }
  QStringList& locks = pushLocks_[user];
  if (option == QLatin1String("1") && !uid.isEmpty()) {
    if (!locks.contains(uid)) locks.append(uid);
  } else if (option == QLatin1String("0")) {
    if (uid.isEmpty()) {
      locks.clear();
    } else {
      locks.removeAll(uid);
    }
  } else {
    reply.body = R"({"ErrorMsg":"Failed"})";
    return reply;
  }
  reply.body = R"({"ErrorMsg":"Success"})";
  return reply;
}

void FakeGatewayCloud::answer(QSslSocket* socket, Request request) {
  Reply reply;
  if (request.method != "POST") {
    reply = Reply{405, "text/html", {}, false};
  } else if (request.path == QLatin1String("/c2/datahistory.php")) {
    reply = historyAnswer(request);
  } else if (request.path == QLatin1String("/c2/nudger.php")) {
    reply = nudgerReply_ ? *nudgerReply_ : nudgerAnswer(request);
  } else {
    reply = Reply{404, "text/html", {}, false};
  }
  const QString path = request.path;
  requests_.append(std::move(request));
  // Emitted after the request is stored and before holding_ is read, so a directly connected slot
  // finds it in requests() and can still hold this very answer. The reply itself is already fixed.
  emit requestReceived(path);
  // A silent reply leaves the connection open and is not counted among the held ones.
  if (reply.silent) return;
  if (holding_) {
    held_.append({QPointer<QSslSocket>(socket), reply});
    return;
  }
  send(socket, reply);
}

void FakeGatewayCloud::send(QSslSocket* socket, const Reply& reply) {
  if (reply.aborted) {
    socket->abort();
    return;
  }
  QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
  if (!reply.contentType.isEmpty()) head += "Content-Type: " + reply.contentType + "\r\n";
  head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
  socket->write(head + reply.body);
  // Closes only after the bytes still waiting have been written, unlike abort().
  socket->disconnectFromHost();
}

void FakeGatewayCloud::releaseHeldAnswers() {
  // Empties the list before sending, so that nothing is sent twice. holding_ stays as it was:
  // later answers are still held until holdAnswers(false).
  const auto held = std::exchange(held_, {});
  for (const auto& [socket, reply] : held)
    if (socket) send(socket, reply);
}

}  // namespace lintel::testing
