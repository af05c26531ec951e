// A fake of the gateway maker's cloud for tests: HTTPS on 127.0.0.1 with a port the kernel
// picks and the test certificate authority of FakeTls.h (a client that trusts only
// caCertificatePath() verifies it). It takes multipart/form-data POSTs and answers JSON as
// "text/html", as the real cloud does:
//
// - "/c2/datahistory.php": the records added with addRecords() for the form's uid and type
//   whose time lies between its start and end, oldest first, column-wise ("Time" as decimal
//   text, "Value" as numbers, "ErrorMsg", "Operation" and "UserID" when a record carries a
//   user, "AttData" and "ClusterID" when one carries them); with a "limit" N only the newest
//   N of the window; or a reply the test sets, for every type or one type (errors, other
//   statuses and content types, malformed bodies, silence, a dropped connection);
// - "/c2/nudger.php": push registration, kept per account: a form with "pushoption" "1"
//   registers its "uid", "0" unregisters its "uid" or, without one, every lock of the
//   account, answered {"ErrorMsg":"Success"}; a form without "pushoption" is a search,
//   answered {"item":[{"uid":"<uid>"},...]} with the account's locks in registration order
//   ({"item":[]} when none). A reply the test sets answers every request instead.
//
// Answers can be held back and released later (late answers). Every request is kept with its
// headers, raw body and parsed form fields. Everything runs on
// the thread of the test's event loop.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslServer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class QSslSocket;

namespace lintel::testing {

class FakeGatewayCloud : public QObject {
  Q_OBJECT

 public:
  struct Options {
    // Present a certificate of another authority (which the client must refuse).
    bool untrustedCertificate = false;
  };

  struct Record {
    Record(std::int64_t time, std::int64_t value, std::optional<QString> userID = std::nullopt,
           std::int64_t operation = 0)
        : time(time), value(value), userID(std::move(userID)), operation(operation) {}
    std::int64_t time;  // seconds since 1970
    std::int64_t value;
    std::optional<QString> userID;  // lock records
    std::int64_t operation;
    // Lock rows: the flag byte (history type 8); lock alarms: the cluster (type 9). A column
    // is answered when any record of the answer has it.
    std::optional<std::int64_t> attData;
    std::optional<std::int64_t> clusterID;

    Record& withAttData(std::int64_t v) {
      attData = v;
      return *this;
    }
    Record& withClusterID(std::int64_t v) {
      clusterID = v;
      return *this;
    }
  };

  struct Reply {
    int status = 200;
    QByteArray contentType = "text/html; charset=UTF-8";
    QByteArray body;
    bool silent = false;  // read the request and never answer
    bool aborted = false;  // read the request and drop the connection (a network error)
  };

  struct Request {
    QByteArray method;
    QString path;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
    // The form's parts in order (name, value); empty when the body is no well-formed
    // multipart/form-data.
    QList<QPair<QString, QString>> fields;
    bool multipartWellFormed = false;

    QString field(const QString& name) const;
    QStringList fieldNames() const;
  };

  explicit FakeGatewayCloud(Options options);
  FakeGatewayCloud() : FakeGatewayCloud(Options{}) {}
  ~FakeGatewayCloud() override;

  static QString caCertificatePath();

  QString host() const { return QStringLiteral("127.0.0.1"); }
  quint16 port() const { return port_; }

  // ---- History
  void addRecords(std::uint32_t uid, int type, const QList<Record>& records);
  void clearRecords() { records_.clear(); }
  // Answers every history request with this instead (nothing: back to the records).
  void setHistoryReply(std::optional<Reply> reply) { historyReply_ = std::move(reply); }
  // Answers the history requests of one type with this instead (before the reply above).
  void setHistoryReply(int type, std::optional<Reply> reply) {
    if (reply) historyReplyByType_[type] = *reply;
    else historyReplyByType_.remove(type);
  }
  // The column-wise answer of these records.
  static QByteArray historyBody(const QList<Record>& records);

  // ---- Push registration
  // Answers every push request with this instead (nothing: back to the registrations).
  void setNudgerReply(const Reply& reply) { nudgerReply_ = reply; }
  void setNudgerReply(std::optional<Reply> reply) { nudgerReply_ = std::move(reply); }
  // The registered locks of an account, in registration order.
  QStringList registeredLocks(const QString& userNo) const { return pushLocks_.value(userNo); }
  void setRegisteredLocks(const QString& userNo, const QStringList& uids) { pushLocks_[userNo] = uids; }

  // While held, every answer waits (in the order of the requests) until it is released; a
  // request is still answered with what the cloud holds when it arrives.
  void holdAnswers(bool on) { holding_ = on; }
  int heldAnswers() const { return int(held_.size()); }
  void releaseHeldAnswers();

  const QList<Request>& requests() const { return requests_; }
  QList<Request> requestsTo(const QString& path) const;
  int connections() const { return connections_; }

 signals:
  void requestReceived(const QString& path);

 private:
  void onPendingConnection();
  void onData(QSslSocket* socket);
  void answer(QSslSocket* socket, Request request);
  static void send(QSslSocket* socket, const Reply& reply);
  Reply historyAnswer(const Request& request) const;
  Reply nudgerAnswer(const Request& request);

  QSslServer server_;
  quint16 port_ = 0;
  QHash<QSslSocket*, QByteArray> buffers_;
  QList<QPointer<QSslSocket>> sockets_;
  int connections_ = 0;

  QMap<QPair<std::uint32_t, int>, QList<Record>> records_;
  std::optional<Reply> historyReply_;
  QMap<int, Reply> historyReplyByType_;
  std::optional<Reply> nudgerReply_;
  QMap<QString, QStringList> pushLocks_;
  QList<Request> requests_;
  bool holding_ = false;
  QList<QPair<QPointer<QSslSocket>, Reply>> held_;
};

}  // namespace lintel::testing
