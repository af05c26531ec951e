// A fake of the viewer kit's cloud for tests, on 127.0.0.1 with a port the kernel picks, over
// TLS with a test certificate authority (tests/data/viewer_cloud; a client that trusts only
// caCertificatePath() verifies it). One port serves all three of its servers:
//
// - distribution: GET /distribute/qelto/thirdparty (and the older /distribute/qelto/distribute)
//   answers {"ip":"127.0.0.1:<port>"} or a body the test sets;
// - signalling: a WebSocket at /ostra/qelto/thirdparty (subprotocol "third_party_user") with the
//   login (code 4100 with realm and nonce, then a checked digest answer and code 4000 with
//   srvflx, stunip, stunport and uid), "getok" with a token, and a scripted reply to every
//   request of the kit (replaceable per method); the test can push any message;
// - files: GET /ostra/qelto/alarm-pic-down and /ostra/qelto/file-down with uid, token, fid
//   and devid (403 on a wrong uid or token, 404 on an unknown file), and the account reads
//   authimg, authmd5 and account/checkaccount.
//
// - call path: "turn" and "relay" "open" are answered "ok" with the TURN and relay servers
//   the test names; every "call", "punch", "turn" and "relay" message goes on to the door
//   viewer behind the cloud (SimulatedDoorViewer), whose messages come back to the phone.
//
// Everything runs on the thread of the test's event loop.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QSslSocket>
#include <QSslServer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>
#include <functional>
#include <memory>

class QSslSocket;

namespace lintel::testing {

class SimulatedDoorViewer;

class FakeKitCloud : public QObject {
  Q_OBJECT

 public:
  struct Options {
    // Present a certificate of another authority (which the client must refuse).
    bool untrustedCertificate = false;
  };

  explicit FakeKitCloud(Options options);
  FakeKitCloud() : FakeKitCloud(Options{}) {}
  ~FakeKitCloud() override;

  static QString caCertificatePath();

  quint16 port() const { return port_; }
  QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

  // ---- Distribution
  void setDistributionBody(const QByteArray& body) { distributionBody_ = body; }
  void setDistributionStatus(int status) { distributionStatus_ = status; }
  // Sends the answer's body in two parts, some milliseconds apart.
  void setSplitDistributionBody(bool split) { splitDistribution_ = split; }
  const QList<QUrl>& httpRequests() const { return httpRequests_; }

  // ---- Signalling
  // The key that the digest answer is checked against (the client's password).
  void setAppKey(const QString& key) { appKey_ = key; }
  void setAskDigest(bool ask) { askDigest_ = ask; }
  // Answers the next login with this code instead (0: the normal login).
  void setLoginFailureCode(int code) { loginFailureCode_ = code; }
  void setLoginValues(const QJsonObject& values) { loginValues_ = values; }
  QString token() const { return token_; }
  QString uid() const { return loginValues_.value(QStringLiteral("uid")).toString(); }

  using Script = std::function<QList<QJsonObject>(const QJsonObject& request)>;
  // Replaces the answer to `method` (an empty list: no answer).
  void setReply(const QString& method, Script script) { scripts_[method] = std::move(script); }

  // Sends a message to the newest connection.
  void push(const QJsonObject& message);
  void pushText(const QString& text);
  void pushBinary(const QByteArray& data);
  // Closes every WebSocket connection from the server's side.
  void closeConnections();

  const QStringList& received() const { return received_; }
  // The received messages with this method, parsed, in order.
  QList<QJsonObject> receivedWithMethod(const QString& method) const;
  const QList<QJsonObject>& digestAnswers() const { return digestAnswers_; }
  int loginsAccepted() const { return loginsAccepted_; }
  int connections() const { return connections_; }
  const QStringList& subprotocols() const { return subprotocols_; }
  const QList<QUrl>& webSocketUrls() const { return webSocketUrls_; }
  int openConnections() const;

  // ---- Call path
  // The servers named in the "ok" answers to "turn" and "relay" "open" ("host:port"); an
  // empty text answers nothing.
  void setTurnServer(const QString& address) { turnServer_ = address; }
  void setRelayServer(const QString& address) { relayServer_ = address; }
  // The viewer that receives the call-path messages (none: they go nowhere).
  void setViewer(SimulatedDoorViewer* viewer);

  // ---- Files
  void addFile(const QString& fid, const QByteArray& data) { files_[fid] = data; }
  // Holds the answers for the file until releaseFile (the request is counted at once).
  void holdFile(const QString& fid) { heldFiles_.insert(fid); }
  void releaseFile(const QString& fid);
  int heldRequests(const QString& fid) const { return int(heldAnswers_.value(fid).size()); }

 signals:
  void textReceived(const QString& text);
  // An HTTPS request (distribution, files, account reads), as it arrived.
  void httpRequested(const QUrl& url);

 private:
  void onPendingConnection();
  void onHttpData(QSslSocket* socket);
  void answerHttp(QSslSocket* socket, const QByteArray& method, const QUrl& url);
  void onWebSocket();
  void onText(QWebSocket* socket, const QString& text);
  void onLogin(QWebSocket* socket, const QJsonObject& request);
  void send(QWebSocket* socket, const QJsonObject& message);
  QList<QJsonObject> defaultReply(const QJsonObject& request) const;
  void onCallPath(QWebSocket* socket, const QJsonObject& request);

  QSslServer server_;
  QWebSocketServer webSockets_;
  quint16 port_ = 0;
  QList<QPointer<QWebSocket>> sockets_;

  QByteArray distributionBody_;
  int distributionStatus_ = 200;
  bool splitDistribution_ = false;
  QList<QUrl> httpRequests_;

  QString appKey_;
  bool askDigest_ = true;
  int loginFailureCode_ = 0;
  QString realm_ = QStringLiteral("ostra");
  QHash<QWebSocket*, QString> nonces_;
  QJsonObject loginValues_;
  QString token_ = QStringLiteral("tok3n");
  QHash<QString, Script> scripts_;

  QStringList received_;
  QList<QJsonObject> digestAnswers_;
  int loginsAccepted_ = 0;
  int connections_ = 0;
  QStringList subprotocols_;
  QList<QUrl> webSocketUrls_;

  QHash<QString, QByteArray> files_;
  QSet<QString> heldFiles_;
  QHash<QString, QList<QPair<QPointer<QSslSocket>, QByteArray>>> heldAnswers_;

  QString turnServer_;
  QString relayServer_;
  QPointer<SimulatedDoorViewer> viewer_;
};

}  // namespace lintel::testing
