// Requests to the kit's cloud, the addresses of its files and the account reads.
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "platform/log.h"
#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"
#include "viewer/WebSocket/OstraCloudConfig.h"
#include "viewer/WebSocket/Tools.h"
#include "viewer/WebSocket/WebSocketClient.h"

namespace {

constexpr const char* kTag = "ostra";

// A JSON text value between double quotes, with every character that JSON requires escaped.
QString quoted(const QString& value) {
  QString out;
  out.reserve(value.size() + 2);
  out.append(QLatin1Char('"'));
  for (QChar c : value) {
    switch (c.unicode()) {
      case '"': out.append(QLatin1String("\\\"")); break;
      case '\\': out.append(QLatin1String("\\\\")); break;
      case '\b': out.append(QLatin1String("\\b")); break;
      case '\f': out.append(QLatin1String("\\f")); break;
      case '\n': out.append(QLatin1String("\\n")); break;
      case '\r': out.append(QLatin1String("\\r")); break;
      case '\t': out.append(QLatin1String("\\t")); break;
      default:
        if (c.unicode() < 0x20) out.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
        else out.append(c);
    }
  }
  out.append(QLatin1Char('"'));
  return out;
}

// One line of JSON: "method" first, then the fields in the order they are added.
class Template {
 public:
  // The text stays an open object until send() adds the closing brace, so each further field can
  // begin with its own comma. For "bdylist" it holds {"method":"bdylist" and no more.
  explicit Template(const char* method) : text_(QStringLiteral("{\"method\":") + quoted(QLatin1String(method))) {}
  Template& text(const char* key, const QString& value) {
    // The value is appended after arg() has run, so a "%1" inside user text is not taken for a
    // placeholder. The key goes in unescaped and has to be a plain literal.
    text_ += QStringLiteral(",\"%1\":").arg(QLatin1String(key)) + quoted(value);
    return *this;
  }
  Template& number(const char* key, std::int64_t value) {
    text_ += QStringLiteral(",\"%1\":%2").arg(QLatin1String(key)).arg(value);
    return *this;
  }
  void send() { WebSocketClient::sharedInstance().sendData(text_ + QLatin1Char('}')); }

 private:
  QString text_;
};

// A device request: "from" is this client's uid, "to" the viewer's.
Template deviceRequest(const char* method, const QString& uid) {
  Template t(method);
  // The request is returned still open, so callers can add fields; nothing leaves before their
  // send().
  t.text("from", Tools::readUid()).text("to", uid);
  return t;
}

void listRequest(const char* method, const QString& bid, std::int64_t start, std::int64_t end, std::int64_t limit,
                 std::int32_t offset) {
  // The times are text while offset and limit are bare numbers, and offset comes first, the
  // reverse of the parameters. Alarms of "b1" from 100 to 200, limit 20, give
  // {"method":"almlist","devid":"b1","start":"100","end":"200","offset":0,"limit":20}.
  Template(method)
      .text("devid", bid)
      .text("start", QString::number(start))
      .text("end", QString::number(end))
      .number("offset", offset)
      .number("limit", limit)
      .send();
}

std::optional<QString> deleteRequest(const char* method, const char* listKey, const QString& bid,
                                     const QStringList& ids, std::int32_t delAll) {
  // QJsonObject writes its keys in sorted order whatever the order of the inserts, so this text
  // does not follow the added order as Template does: an alarm deletion comes out as aid, bid,
  // delall, method.
  QJsonObject object;
  object.insert(QStringLiteral("method"), QLatin1String(method));
  object.insert(QStringLiteral("delall"), delAll);
  // Without ids the list key is left out altogether instead of being sent as an empty array;
  // delall is sent either way.
  if (!ids.isEmpty()) object.insert(QLatin1String(listKey), QJsonArray::fromStringList(ids));
  object.insert(QStringLiteral("bid"), bid);
  const QByteArray data = QJsonDocument(object).toJson(QJsonDocument::Indented);
  if (data.isEmpty()) {
    LINTEL_LOGE(kTag, "No data was returned after serialization.");
    return std::nullopt;
  }
  return QString::fromUtf8(data);
}

// Encodes the UTF-8 form, so the result is plain ASCII and Latin-1 loses nothing. "a b&c" becomes
// "a%20b%26c", and an "&" in a value cannot start a new query field.
QString encoded(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

QString filePrefix() {
  // Host and port are the session values that finishLookup stores, read anew at each call, so a
  // lookup has to succeed before an address is built.
  return QStringLiteral("https://%1:%2/ostra/qelto/")
      .arg(ZOVovizizoRuzeveziz::serverHost(), ZOVovizizoRuzeveziz::serverPort());
}

QUrl fileUrl(const char* file, const QString& devid, const QString& fid) {
  // One arg() call fills all five places in a single pass. Chained calls would search the inserted
  // values again and could take an encoded "%20" for a place number.
  return QUrl(filePrefix() + QStringLiteral("%1?uid=%2&token=%3&fid=%4&devid=%5")
                                 .arg(QLatin1String(file), encoded(Tools::readUid()), encoded(Tools::readToken()),
                                      encoded(fid), encoded(devid)));
}

// Reads a whole address, blocking the caller (a local event loop, at most 30 s).
std::optional<QByteArray> readContents(const QUrl& url) {
  // The manager owns the reply and dies with this call, so the bytes have to be read out before
  // returning.
  QNetworkAccessManager manager;
  QNetworkRequest request(url);
  request.setSslConfiguration(lintel::viewer::kitSslConfiguration());
  // A server that falls silent then ends the request with an error, which also emits finished;
  // otherwise the loop below might never quit.
  request.setTransferTimeout(30000);
  QNetworkReply* reply = manager.get(request);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // A request that finished before the connection was made would not emit the signal again, and
  // the loop would wait forever. While it runs, other events of this thread are handled, so timers
  // and slots can call into the kit meanwhile.
  if (!reply->isFinished()) loop.exec();
  reply->deleteLater();
  if (reply->error() != QNetworkReply::NoError) {
    LINTEL_LOGE(kTag, "read of %s failed: %s", qPrintable(url.path()), qPrintable(reply->errorString()));
    return std::nullopt;
  }
  return reply->readAll();
}

QJsonValue readJsonValue(const QUrl& url) {
  const auto data = readContents(url);
  if (!data) return QJsonValue(QJsonValue::Undefined);
  LINTEL_LOGD(kTag, "data = %lld bytes", static_cast<long long>(data->size()));
  const QString text = QString::fromUtf8(*data);
  LINTEL_LOGD(kTag, "md5String = %s", qPrintable(text));
  const QJsonValue result = Tools::jsonAnalysis(text);
  LINTEL_LOGD(kTag, "result = %s", result.isObject() ? "an object" : "no object");
  return result;
}

}  // namespace

void ZOVovizizoRuzeveziz::ostraGetDeviceList() { Template("bdylist").send(); }

void ZOVovizizoRuzeveziz::ostraAckAddResponse(const QString& reqid, std::int32_t allow) {
  Template("on_addbdy_resp").text("reqid", reqid).number("allow", allow).send();
}

void ZOVovizizoRuzeveziz::ostraDelDeviceWithBid(const QString& bid) { Template("rmbdy_req").text("bid", bid).send(); }

void ZOVovizizoRuzeveziz::ostraGetDeviceInfoWithUid(const QString& uid) { deviceRequest("deviceinfo", uid).send(); }

void ZOVovizizoRuzeveziz::ostraSetDeviceNickWithBid(const QString& bid, const QString& nick) {
  // The bid travels under the key "uid" here, while rmbdy_req calls it "bid"; neither request
  // carries "from" and "to".
  Template("setnick").text("uid", bid).text("nick", nick).send();
}

void ZOVovizizoRuzeveziz::ostraSetPirEnableWithUid(const QString& uid, bool status) {
  // The switch goes out as the text "1" or "0", not as a JSON boolean or number; the doorbell
  // light uses the same form.
  deviceRequest("alarm_enable", uid).text("enable", status ? QStringLiteral("1") : QStringLiteral("0")).send();
}

void ZOVovizizoRuzeveziz::ostraSetDoorbellLightWtihUid(const QString& uid, bool status) {
  deviceRequest("db_light_enable", uid).text("enable", status ? QStringLiteral("1") : QStringLiteral("0")).send();
}

void ZOVovizizoRuzeveziz::ostraSelectDoorbellRingtoneWithUid(const QString& uid, std::int32_t ring) {
  deviceRequest("set_doorbell_ring", uid).number("ringtone", ring).send();
}

void ZOVovizizoRuzeveziz::ostraGetDevicePirInfoWithUid(const QString& uid) { deviceRequest("alarm_get", uid).send(); }

void ZOVovizizoRuzeveziz::ostraSetDevicePirInfoWithUid(const QString& uid, std::int32_t senseTime,
                                                       std::int32_t senseSensitivity, std::int32_t ringtone,
                                                       std::int32_t volume, std::int32_t captureNum,
                                                       std::int32_t format) {
  // All six settings travel together, each as text, so a caller that changes one has to supply the
  // other five too. The ringtone is quoted here but a bare number in set_doorbell_ring.
  deviceRequest("alarm_set", uid)
      .text("sense_time", QString::number(senseTime))
      .text("sense_sensitivity", QString::number(senseSensitivity))
      .text("ringtone", QString::number(ringtone))
      .text("volume", QString::number(volume))
      .text("capture_num", QString::number(captureNum))
      .text("format", QString::number(format))
      .send();
}

void ZOVovizizoRuzeveziz::ostraGetAlarmMessageList(const QString& bid, std::int64_t startTime, std::int64_t endTime,
                                                   std::int64_t limitCount) {
  listRequest("almlist", bid, startTime, endTime, limitCount, 0);
}

void ZOVovizizoRuzeveziz::ostraGetAlarmMessageListKvt(const QString& bid, std::int64_t startTime,
                                                      std::int64_t endTime, std::int64_t limitCount,
                                                      std::int32_t offset) {
  listRequest("almlist", bid, startTime, endTime, limitCount, offset);
}

void ZOVovizizoRuzeveziz::ostraGetRingRecordList(const QString& bid, std::int64_t startTime, std::int64_t endTime,
                                                 std::int64_t limitCount) {
  listRequest("ringlist", bid, startTime, endTime, limitCount, 0);
}

void ZOVovizizoRuzeveziz::ostraGetRingRecordListKvt(const QString& bid, std::int64_t startTime, std::int64_t endTime,
                                                    std::int64_t limitCount, std::int32_t offset) {
  listRequest("ringlist", bid, startTime, endTime, limitCount, offset);
}

std::optional<QString> ZOVovizizoRuzeveziz::handleaidAlarmData(const QString& bid, const QStringList& aid,
                                                               std::int32_t delAll) {
  // Differs from the ring record version only in the method name and the key that holds the ids:
  // "aid" here, "fid" there.
  return deleteRequest("delalm", "aid", bid, aid, delAll);
}

std::optional<QString> ZOVovizizoRuzeveziz::handleaidAlarmData123(const QString& bid, const QStringList& fid,
                                                                  std::int32_t delAll) {
  return deleteRequest("delring", "fid", bid, fid, delAll);
}

void ZOVovizizoRuzeveziz::ostraDelAlarmMessageWithBid(const QString& bid, const QStringList& aid, std::int32_t delAll) {
  WebSocketClient::sharedInstance().sendData(handleaidAlarmData(bid, aid, delAll).value_or(QString()));
}

void ZOVovizizoRuzeveziz::ostraDelRingRecordWithBid(const QString& bid, const QStringList& fid, std::int32_t delAll) {
  WebSocketClient::sharedInstance().sendData(handleaidAlarmData123(bid, fid, delAll).value_or(QString()));
}

void ZOVovizizoRuzeveziz::ostraRestartDeviceWithUid(const QString& uid) { deviceRequest("restart_device", uid).send(); }

void ZOVovizizoRuzeveziz::ostraUpgradeDeviceWithUid(const QString& uid) { deviceRequest("devupg", uid).send(); }

void ZOVovizizoRuzeveziz::ostraDeviceLogUploadWithUid(const QString& uid) {
  deviceRequest("upload_log", uid).text("count", QStringLiteral("2")).send();
}

QUrl ZOVovizizoRuzeveziz::generateUrl(const QString& devid, const QString& fid) {
  // Alarm files and thumbnails share this address; ring pictures use "file-down" with the same
  // query.
  return fileUrl("alarm-pic-down", devid, fid);
}

QUrl ZOVovizizoRuzeveziz::ostraGetRingPictureUrl(const QString& devid, const QString& fid) {
  return fileUrl("file-down", devid, fid);
}

QImage ZOVovizizoRuzeveziz::ostraRegCheckcode() {
  const auto data = readContents(QUrl(QStringLiteral("https://%1:%2/ostra/qelto/authimg").arg(serverHost(), serverPort())));
  if (!data) return QImage();
  // Bytes that are no picture give a null image, the same result as a failed read.
  return QImage::fromData(*data);
}

QJsonValue ZOVovizizoRuzeveziz::ostraGetCheckcode() {
  const QJsonValue result =
      readJsonValue(QUrl(QStringLiteral("https://%1:%2/ostra/qelto/authmd5").arg(serverHost(), serverPort())));
  if (!result.isObject()) return QJsonValue(QJsonValue::Undefined);
  // An absent "value" is Undefined as well, so a failed read, an answer that is no object and a
  // missing key all look alike to the caller.
  return result.toObject().value(QStringLiteral("value"));
}

void ZOVovizizoRuzeveziz::ostraEmailCheck(const QString& email, const QString& code) {
  // The code fills %3 and the email %4, the reverse of the parameters.
  readJsonValue(QUrl(QStringLiteral("https://%1:%2/ostra/qelto/account/checkaccount?type=email&authcode=%3&account=%4&attr=exist")
                         .arg(serverHost(), serverPort(), encoded(code), encoded(email))));
}
