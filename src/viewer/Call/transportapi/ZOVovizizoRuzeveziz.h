// The viewer kit's API: class operations over process-wide session values.
//
// - Session: the distribution lookup over HTTPS that names the signalling server, then the
//   WebSocket login of WebSocketClient; logout, login state, raw send.
// - Requests to the kit's cloud (fire and forget: answers arrive as "OSTRAONMESSAGERESULT").
//   Template requests are one line of JSON with the keys in a fixed order; text values are
//   JSON-escaped, numbers bare.
// - HTTPS addresses of the cloud's files (query values percent-encoded) and the account reads.
// - The binding QR code.
//
// Everything runs on the main thread. TLS to the cloud is always verified
// (OstraCloudConfig.h).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <optional>
#include <utility>

class QWidget;

class ZOVovizizoRuzeveziz {
 public:
  ZOVovizizoRuzeveziz() = delete;

  // ---- Session ----------------------------------------------------------------------------
  // `url` is the distribution server as host:port. Stores the user name and the key, looks
  // the signalling server up and logs in there with the key as password; the outcome arrives
  // as "OSTRAONMESSAGERESULT" with method "login". A failed lookup is only logged.
  static void ostraSdkLoginWithUrl(const QString& url, const QString& username, const QString& appKey);
  static void ostraLogout();
  static bool ostraIsLogin();
  static void ostraSendData(const QString& text);
  static QString getOstraSdkVersion() { return QStringLiteral("1.0.09"); }
  // Lookups of the older kind ("distribute" with action https), over HTTPS as well.
  static void ostraInit(const QString& server);
  // Stores user name, password and role; with a server text, or without a stored address,
  // looks the server up; otherwise logs in directly at the stored address.
  static void ostraLogin(const QString& server, const QString& username, const QString& password,
                         const std::optional<QString>& role);

  // Session values.
  static QString userName();
  static QString appKey();
  static QString serverHost();
  static QString serverPort();

  // The distribution lookup's address (query values percent-encoded).
  static QUrl distributionUrl(const QString& server, const QString& username, const QString& appKey);
  // Host and port of the distribution answer's "ip" ("host:port"), when it names one.
  static std::optional<std::pair<QString, QString>> parseDistributionAnswer(const QByteArray& body);
  // The WebSocket address of the signalling server.
  static QString signallingUrl(const QString& host, const QString& port, const QString& appKey);

  // ---- Calls (Call.h) -------------------------------------------------------------------------
  // Opens a call to the viewer `uid`, drawing its video in `showView`; the call session id,
  // or the empty text (empty uid).
  static QString ostraOpenCall(const QString& uid, QWidget* showView, bool enableVideo);
  // Ends the current call. The empty text stands for the current call's id; no id at all (a
  // ring pushed without one) ends the call without a "close".
  static void ostraCloseCall(const std::optional<QString>& sid);
  // Talk-back on (YES) or muted.
  static void ostraAudioRecordEnable(bool enable);
  // Device sound on (YES) or off.
  static void ostraAudioPlayEnable(bool enable);
  // A snapshot of the next picture at `fileurl`: 640 x 480, kind 9 640 x 360, kind 11 864 x
  // 480. Waits for the engine to write it (Call::snapshotWait) and returns 0 whatever happened.
  static int ostraSnapCapture(std::int32_t kind, const QString& fileurl);
  static int ostraVideoRecord(std::int32_t kind, const QString& filepath);
  static int ostraStopVideoRecord();

  // ---- Requests -------------------------------------------------------------------------------
  static void ostraGetDeviceList();
  static void ostraAckAddResponse(const QString& reqid, std::int32_t allow);
  static void ostraDelDeviceWithBid(const QString& bid);
  static void ostraGetDeviceInfoWithUid(const QString& uid);
  static void ostraSetDeviceNickWithBid(const QString& bid, const QString& nick);
  static void ostraSetPirEnableWithUid(const QString& uid, bool status);
  static void ostraSetDoorbellLightWtihUid(const QString& uid, bool status);
  static void ostraSelectDoorbellRingtoneWithUid(const QString& uid, std::int32_t ring);
  static void ostraGetDevicePirInfoWithUid(const QString& uid);
  static void ostraSetDevicePirInfoWithUid(const QString& uid, std::int32_t senseTime, std::int32_t senseSensitivity,
                                           std::int32_t ringtone, std::int32_t volume, std::int32_t captureNum,
                                           std::int32_t format);
  static void ostraGetAlarmMessageList(const QString& bid, std::int64_t startTime, std::int64_t endTime,
                                       std::int64_t limitCount);
  static void ostraGetAlarmMessageListKvt(const QString& bid, std::int64_t startTime, std::int64_t endTime,
                                          std::int64_t limitCount, std::int32_t offset);
  static void ostraDelAlarmMessageWithBid(const QString& bid, const QStringList& aid, std::int32_t delAll);
  static void ostraGetRingRecordList(const QString& bid, std::int64_t startTime, std::int64_t endTime,
                                     std::int64_t limitCount);
  static void ostraGetRingRecordListKvt(const QString& bid, std::int64_t startTime, std::int64_t endTime,
                                        std::int64_t limitCount, std::int32_t offset);
  static void ostraDelRingRecordWithBid(const QString& bid, const QStringList& fid, std::int32_t delAll);
  static void ostraRestartDeviceWithUid(const QString& uid);
  static void ostraUpgradeDeviceWithUid(const QString& uid);
  static void ostraDeviceLogUploadWithUid(const QString& uid);

  // The texts of "delalm" and "delring" (pretty-printed JSON), or nothing when writing fails.
  static std::optional<QString> handleaidAlarmData(const QString& bid, const QStringList& aid, std::int32_t delAll);
  static std::optional<QString> handleaidAlarmData123(const QString& bid, const QStringList& fid, std::int32_t delAll);

  // ---- File addresses -------------------------------------------------------------------------
  static QUrl generateUrl(const QString& devid, const QString& fid);
  static QUrl ostraGetAlarmfileUrl(const QString& bid, const QString& fid) { return generateUrl(bid, fid); }
  static QUrl ostraGetThumbUrl(const QString& bid, const QString& pvid) { return generateUrl(bid, pvid); }
  static QUrl ostraGetRingPictureUrl(const QString& devid, const QString& fid);

  // ---- Account operations (blocking reads on the calling thread) ------------------------------
  static QImage ostraRegCheckcode();
  static QJsonValue ostraGetCheckcode();
  static void ostraEmailCheck(const QString& email, const QString& code);
  static void ostraRegAccount(const QString&, const QString&, const QString&, const QString&) {}
  static void ostraGetEmailCheckcode(const QString&) {}
  static void ostraResetPassword(const QString&, const QString&, const QString&) {}
  static void ostraModifyPassword(const QString&) {}

  // ---- Binding QR code ------------------------------------------------------------------------
  // Role 1: "user;ssid;password;keyId"; role 0: "tz;user;ssid;password" or "tz;user;ssid;".
  static QImage ostraCreateQRCodeNewWithWifiSsid(const QString& ssid, const QString& wifiPw, const QString& username,
                                                 const QString& keyId, std::int64_t role, double imageSize);
  // The older layout: role 1 without the key id.
  static QImage ostraCreateQRCodeWithWifiSsid(const QString& ssid, const QString& wifiPw, const QString& username,
                                              std::int64_t role, double imageSize);
  // The payloads, with the phone's offset from GMT in seconds (east positive); nothing for an
  // empty ssid or an unknown role.
  static std::optional<QString> qrPayloadNew(const QString& ssid, const QString& wifiPw, const QString& username,
                                             const QString& keyId, std::int64_t role, int utcOffsetSeconds);
  static std::optional<QString> qrPayload(const QString& ssid, const QString& wifiPw, const QString& username,
                                          std::int64_t role, int utcOffsetSeconds);
  // The time-zone field: minutes east of GMT written with the opposite sign ("-480" at GMT+8,
  // "+0" at GMT, "+300" at GMT-5).
  static QString timeZoneField(int utcOffsetSeconds);
};
