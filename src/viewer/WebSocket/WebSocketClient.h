// The viewer kit's one WebSocket to its cloud: opening it (TLS verified, subprotocol
// "third_party_user"), the two-step login with its digest answer, the keep-alive ping, and
// the dispatch of every received message: call-path messages to the call handler, everything
// else to the application as the notification "OSTRAONMESSAGERESULT" on the main thread.
//
// All of it runs on the main thread; sendData() alone may be called from any thread (the text
// is then handed to the main thread and goes out there as one whole frame).
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebSocket>
#include <functional>
#include <optional>

#include "platform/notification_center.h"
#include "platform/queues.h"

namespace lintel::viewer {

// The notification of every kit message except the call-path ones. Its object is the parsed
// message as a QJsonObject; a text that did not parse as a JSON object is posted with no object.
inline constexpr const char* kOstraOnMessageResult = "OSTRAONMESSAGERESULT";

// The message of an "OSTRAONMESSAGERESULT" notification, when it has one.
std::optional<QJsonObject> ostraMessage(const platform::Notification& notification);

inline constexpr const char* kThirdPartySubprotocol = "third_party_user";
inline constexpr const char* kDigestPath = "/ostra/qelto/login";

// The digest answer: HA1 = MD5(user ":" realm ":" passwordMd5), HA2 = MD5(method ":" path),
// response = MD5(HA1 ":" nonce ":" nc ":" cnonce ":" "auth-pwd" ":" HA2).
QString digestResponse(const QString& user, const QString& realm, const QString& passwordMd5, const QString& method,
                       const QString& nonce, const QString& nc, const QString& cnonce);

}  // namespace lintel::viewer

class WebSocketClient : public QObject {
  Q_OBJECT

 public:
  static WebSocketClient& sharedInstance();

  // Replaces the connection with a new one to `url` ("https" means TLS) and opens it; the
  // login starts once it reports open. An absent role is sent as 4.
  void accountLogin(const QString& url, const QString& username, const QString& password,
                    const std::optional<QString>& role);
  // Sends one text frame on the current connection. A null or empty text is dropped, and so
  // is a text while there is no connection. Any thread.
  void sendData(const QString& text);
  // Detaches, closes and drops the connection; its ping stops.
  void closeWebsocket();
  // A connection exists and is open.
  bool isLogin() const;

  void loginToService();
  void longSecondStep(const QJsonObject& reply);
  void sendPingToLongConnect();

  // Events of the current connection.
  void webSocketDidOpen(QWebSocket* webSocket);
  void webSocketDidReceiveMessage(QWebSocket* webSocket, const QString& message);
  void webSocketDidFailWithError(QWebSocket* webSocket, const QString& error);

  QWebSocket* webSocket() const { return webSocket_.data(); }
  const QString& clientRole() const { return clientRole_; }
  const QString& strUser() const { return strUser_; }
  const QString& strPwd() const { return strPwd_; }

  // Call signalling takes the "call", "punch", "turn" and "relay" messages from here ("call"
  // is posted as a notification first). Without a handler they are dropped after that.
  using CallMessageHandler = std::function<void(const QJsonObject&)>;
  void setCallMessageHandler(CallMessageHandler handler) { callHandler_ = std::move(handler); }

  // The keep-alive period (120 s); one ping timer per open connection, on the main queue.
  void setPingInterval(lintel::platform::Millis interval) { pingInterval_ = interval; }
  lintel::platform::Millis pingInterval() const { return pingInterval_; }
  bool isPingScheduled() const { return pingTask_ != 0; }

  // The counter of the next digest answer: starts at 1 and grows for the life of the process.
  int digestCounter() const { return digestCounter_; }

 private:
  WebSocketClient() = default;

  QJsonObject loginExtra() const;
  void sendJson(const QJsonObject& object);
  void detach();
  void schedulePing();
  void stopPing();
  void handleLoginReply(const QJsonObject& reply);
  void dispatchToCall(const QJsonObject& message);

  QPointer<QWebSocket> webSocket_;
  QString clientRole_;
  QString strUser_;
  QString strPwd_;
  int digestCounter_ = 1;
  CallMessageHandler callHandler_;
  lintel::platform::Millis pingInterval_{120000};
  lintel::platform::TaskId pingTask_ = 0;
};
