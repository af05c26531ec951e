/*
 * Plays the door viewers' side of the kit cloud: it keeps each viewer's state, alarms and rings in
 * viewers_ and answers the application's requests from there. The constructor opens the TURN and
 * STUN sockets, fills viewers_, then registers the reply handlers in script(), which read and
 * change that same state on each request. ring() and raiseAlarm() add a record and push a message
 * about it to the application. A viewer counts as online when its uid is not empty. Record lists
 * are kept newest first, which page() relies on. Call progress is followed by polling the
 * simulated viewer's counters in watchCall().
 */
#include "DemoViewerHousehold.h"

#include <QDateTime>
#include <QJsonArray>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <algorithm>
#include <arpa/inet.h>

#include "DemoViewerMedia.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "viewer/stun/stun.h"

namespace lintel::demo {
namespace {

// Times in this household are in milliseconds.
constexpr std::int64_t kHour = 3600 * 1000;

// An integer sent as a number or as decimal text.
std::int64_t integer(const QJsonValue& v) {
  // Text that is not a number gives 0, and so does an absent field below, which callers treat as
  // "not given".
  if (v.isString()) return v.toString().toLongLong();
  return static_cast<std::int64_t>(v.toDouble());
}

// A field that is absent or not a string gives an empty string, which online() matches to no
// viewer.
QString text(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).toString(); }

// For "alarm_set" this is a single reply with method "alarm_set_result" and code 4000.
QList<QJsonObject> ack(const QString& method) { return {{{"method", method + "_result"}, {"code", 4000}}}; }

// The records of `all` (newest first) within [start, end] (0 leaves a side open), after
// `offset`, at most `limit`, as the list replies carry them.
QJsonArray page(const QList<QJsonObject>& all, const char* timeKey, const QJsonObject& request) {
  // Both time limits are inclusive, and the offset counts only records that passed them. With
  // offset 20 and no limit, the default of 20 applies and the 21st to 40th matching records are
  // returned. A negative offset counts as 0.
  const std::int64_t start = integer(request.value(QStringLiteral("start")));
  const std::int64_t end = integer(request.value(QStringLiteral("end")));
  std::int64_t skip = std::max<std::int64_t>(0, integer(request.value(QStringLiteral("offset"))));
  std::int64_t limit = integer(request.value(QStringLiteral("limit")));
  if (limit <= 0) limit = 20;
  QJsonArray out;
  for (const QJsonObject& r : all) {
    const std::int64_t t = integer(r.value(QLatin1String(timeKey)));
    if ((start != 0 && t < start) || (end != 0 && t > end)) continue;
    if (skip > 0) {
      --skip;
      continue;
    }
    if (out.size() >= limit) break;
    out.append(r);
  }
  return out;
}

// The displayed number is one above the index, so ring 1 is named 铃声2.
QString doorbellName(std::int64_t ring) { return QStringLiteral("铃声%1").arg(ring + 1); }

}  // namespace

DemoViewerHousehold::DemoViewerHousehold(Say say) : say_(std::move(say)) {
  cloud_.setAppKey(QString::fromLatin1(YKDiviradModel::kAppKey));
  const bool turnUp = turn_.start();
  // Port 0 lets the system pick a free one; localPort() can name it only after this bind, so the
  // login values are set afterwards. The TURN port is read after turn_ has started for the same
  // reason.
  const bool stunUp = stun_.bind(QHostAddress::LocalHost, 0);
  connect(&stun_, &QUdpSocket::readyRead, this, &DemoViewerHousehold::answerStun);
  cloud_.setLoginValues({{"srvflx", "127.0.0.1:40000"},
                         {"stunip", "127.0.0.1"},
                         {"stunport", int(stun_.localPort())},
                         {"uid", "U1001"}});
  cloud_.setTurnServer(QStringLiteral("127.0.0.1:%1").arg(turn_.port()));

  testing::SimulatedDoorViewer::Options options;
  options.uid = QString::fromLatin1(kOnlineUid);
  options.bid = QString::fromLatin1(kOnlineBid);
  options.punch = false;  // calls go over TURN, on loopback
  // The viewer keeps this pointer, so turn_ has to outlive viewer_; the destructor sees to that
  // order.
  options.turn = &turn_;
  options.h264 = testPictureH264();
  options.gsm = chimeGsm();
  options.loop = true;
  const bool mediaMade = !options.h264.empty() && !options.gsm.empty();
  viewer_ = std::make_unique<testing::SimulatedDoorViewer>(cloud_, options);

  const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
  Viewer front;
  front.bid = QString::fromLatin1(kOnlineBid);
  front.name = QStringLiteral("DV0001");
  front.nick = QString::fromLatin1(kOnlineName);
  front.uid = QString::fromLatin1(kOnlineUid);
  front.info = {{"battery_level", 80},     {"battery_status", 0},       {"storage_total_size", 1024},
                {"storage_free_size", 512}, {"wifi_config", "demo-home"}, {"wifi_level", 3},
                {"alarm_enable", 1},       {"db_light_enable", 0},      {"sw_version", "2.3.1"},
                {"hw_version", "H1"},      {"sn", "SN0001"},            {"device_type", "dv"},
                {"support_type", "1"},     {"doorbell_ring", "1"},      {"doorbell_ring_name", doorbellName(1)}};
  // These values are what alarm_get returns and alarm_set changes.
  front.pir = {{"sense_time", 5}, {"sense_sensitivity", 1}, {"format", 0},
               {"capture_num", 3}, {"ringtone", 2},          {"volume", 4}};
  addAlarms(front, now);
  // Visitors of the last two days, oldest first: more than a page of twenty.
  QList<std::int64_t> agos = {30 * kHour, 6 * kHour, 1 * kHour};
  for (int k = 0; k < kMoreRings; ++k) agos.append(8 * kHour + k * 90 * 60 * 1000);
  // Sorting by descending age puts the oldest visit first. addRing puts each new ring at the
  // front, so this order leaves the list newest first. The sort is needed because the 30, 6 and 1
  // hour visits are mixed with the generated ones at 8, 9.5, 11 hours and so on.
  std::sort(agos.begin(), agos.end(), std::greater<>());
  for (const std::int64_t ago : agos) addRing(front, now - ago);
  // No uid is set, which is what makes this viewer offline: it is listed among the bodies but not
  // the onlines, and requests addressed to it get no reply.
  Viewer back;
  back.bid = QString::fromLatin1(kOfflineBid);
  back.name = QStringLiteral("DV0002");
  back.nick = QString::fromLatin1(kOfflineName);
  // The viewers are copied in, so the alarms and rings had to be added to front before this.
  viewers_ = {front, back};
  script();

  // The simulated viewer's counters run on from call to call, so their values at the start are
  // kept and watchCall() works with the differences.
  connect(viewer_.get(), &testing::SimulatedDoorViewer::updated, this, [this](const QString& type) {
    inCall_ = true;
    heardTalkBack_ = false;
    videoAtStart_ = viewer_->videoPacketsSent();
    closesSeen_ = viewer_->closesOfTheCall();
    say_("door viewer: the phone took the call over " + type.toStdString() +
         ": sending the moving test picture (H.264) and the chime (GSM)");
  });
  callWatch_.setInterval(500);
  connect(&callWatch_, &QTimer::timeout, this, &DemoViewerHousehold::watchCall);
  callWatch_.start();
  // Without its media the viewer still rings and answers; its calls then show no picture.
  ready_ = turnUp && stunUp;
  if (!mediaMade) say_("door viewer: cannot make its video and sound (no H.264 encoder in libavcodec?)");
}

// The watch timer goes first because its handler dereferences viewer_, then the viewer, which
// holds a pointer to turn_, and the TURN server last.
DemoViewerHousehold::~DemoViewerHousehold() {
  callWatch_.stop();
  viewer_.reset();
  turn_.stop();
}

// The pointer leads into viewers_ and must not be kept across requests, since rmbdy_req can remove
// the entry. Null means the viewer is unknown or was removed.
DemoViewerHousehold::Viewer* DemoViewerHousehold::find(const QString& bid) {
  for (Viewer& v : viewers_)
    if (v.bid == bid) return &v;
  return nullptr;
}

const DemoViewerHousehold::Viewer* DemoViewerHousehold::viewerByBid(const QString& bid) const {
  for (const Viewer& v : viewers_)
    if (v.bid == bid) return &v;
  return nullptr;
}

// The viewer that answers under `id` (its uid or its bound id) while it is online.
DemoViewerHousehold::Viewer* DemoViewerHousehold::online(const QString& id) {
  // The empty checks matter: an offline viewer has an empty uid, and a request without a "to"
  // yields an empty id, and those two would otherwise match.
  for (Viewer& v : viewers_)
    if (!v.uid.isEmpty() && !id.isEmpty() && (v.uid == id || v.bid == id)) return &v;
  return nullptr;
}

QString DemoViewerHousehold::addFile(const QByteArray& bytes) {
  // Files are numbered F1, F2 and so on, while rings use R, so the two series cannot collide in
  // the cloud.
  const QString fid = QStringLiteral("F%1").arg(++fileCount_);
  cloud_.addFile(fid, bytes);
  return fid;
}

// Each alarm refers to two files: the one the caller has already added, under fid, and a 160 by
// 120 preview made here, under pvid. For the first alarm these are F1 and F2. Every call uses up
// an alarm number and a file number.
QJsonObject DemoViewerHousehold::makeAlarm(const Viewer& v, int type, std::int64_t time, const QString& fid, int picture) {
  return {{"aid", QStringLiteral("A%1").arg(++alarmCount_)},
          {"fid", QJsonArray{fid}},
          {"bid", v.bid},
          {"uid", v.uid},
          {"type", type},
          {"pvid", QJsonArray{addFile(doorstepJpeg(picture, 160, 120))}},
          {"create", qint64(time)},
          {"time", qint64(time)}};
}

// Alarms are appended, so each one has to be older than the one before it: 40 minutes, 3 hours, 26
// hours, then 28, 30, 32 hours and so on. The type goes with the kind of file: 3 with a JPEG, 1
// with the archive, 5 with the MP4 clip.
void DemoViewerHousehold::addAlarms(Viewer& v, std::int64_t now) {
  // Newest first: a picture, an archive of three, a video clip.
  v.alarms.append(makeAlarm(v, 3, now - 40 * 60 * 1000, addFile(doorstepJpeg(1)), 1));
  v.alarms.append(makeAlarm(v, 1, now - 3 * kHour,
                            addFile(zipArchive({{QStringLiteral("1.jpg"), doorstepJpeg(2)},
                                                {QStringLiteral("2.jpg"), doorstepJpeg(3)},
                                                {QStringLiteral("3.jpg"), doorstepJpeg(4)}})),
                            2));
  v.alarms.append(makeAlarm(v, 5, now - 26 * kHour, addFile(testClipMp4()), 5));
  // Then older pictures, one every two hours: more than a page of twenty in all.
  for (int k = 0; k < kOlderAlarms; ++k)
    v.alarms.append(makeAlarm(v, 3, now - (28 + 2 * k) * kHour, addFile(doorstepJpeg(10 + k)), 10 + k));
}

// The current number of rings supplies both the file id and the picture: the first ring is R1 with
// picture 7, the second R2 with picture 8. The record goes to the front, so calls must come in
// time order.
void DemoViewerHousehold::addRing(Viewer& v, std::int64_t time) {
  const QString fid = QStringLiteral("R%1").arg(v.rings.size() + 1);
  cloud_.addFile(fid, doorstepJpeg(7 + int(v.rings.size())));
  v.rings.prepend({{"fid", fid}, {"bid", v.bid}, {"ringtime", qint64(time)}});
}

void DemoViewerHousehold::answerStun() {
  // Drains the socket, because readyRead is not emitted again while datagrams are left unread.
  while (stun_.hasPendingDatagrams()) {
    const QNetworkDatagram datagram = stun_.receiveDatagram();
    const QByteArray in = datagram.data();
    StunMessage request;
    // Whatever does not parse as a STUN binding request is dropped without an answer and is not
    // counted.
    if (!stun_parse_message(in.constData(), static_cast<unsigned int>(in.size()), &request) ||
        request.msgType != stun_message_type(STUN_METHOD_BINDING, STUN_CLASS_REQUEST))
      continue;
    ++stunRequests_;
    StunMessage response;
    // Repeating the request's transaction id lets the client match the answer to its request.
    stun_init_message(&response, STUN_METHOD_BINDING, request.tranId, 0);
    response.msgType = stun_message_type(STUN_METHOD_BINDING, STUN_CLASS_SUCCESS);
    response.magicCookie = request.magicCookie;
    response.hasXorMappedAddress = 1;
    response.xorMappedAddress.family = 0x01;
    // XOR-MAPPED-ADDRESS carries the port XORed with the upper 16 bits of the magic cookie and the
    // IPv4 address XORed with all of it. Port 40000 (0x9C40) becomes 0x9C40 ^ 0x2112 = 0xBD52.
    response.xorMappedAddress.port = static_cast<uint16_t>(datagram.senderPort() ^ (STUN_MAGIC_COOKIE >> 16));
    response.xorMappedAddress.addr = datagram.senderAddress().toIPv4Address() ^ STUN_MAGIC_COOKIE;
    char out[512];
    const unsigned int len = stunEncodeMessage(&response, out, sizeof out, nullptr);
    if (len > 0) stun_.writeDatagram(out, len, datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()));
  }
}

// Runs every 500 ms, so a hang-up is reported up to half a second late. The viewer's updated
// signal opens a call; a changed close counter ends it, and nothing more is reported until the
// next updated. Talk-back is reported once per call. With 1200 video packets at the start and 1500
// at the end, the line says 300.
void DemoViewerHousehold::watchCall() {
  auto& v = *viewer_;
  if (!inCall_) return;
  if (!heardTalkBack_ && v.talkBackFromPhone() > 0) {
    heardTalkBack_ = true;
    say_("door viewer: the phone talks back");
  }
  const int closes = v.closesOfTheCall();
  if (closes != closesSeen_) {
    closesSeen_ = closes;
    inCall_ = false;
    say_("door viewer: the phone hung up (" + std::to_string(v.videoPacketsSent() - videoAtStart_) +
         " video packets sent in the call)");
  }
}

bool DemoViewerHousehold::ring() {
  Viewer* v = find(QString::fromLatin1(kOnlineBid));
  if (!v) {
    say_("door viewer: \"" + std::string(kOnlineName) + "\" was removed; restart the demo to have it again");
    return false;
  }
  // A login accepted earlier is not enough; a connection must also be open now, or there would be
  // nobody to ring.
  if (cloud_.loginsAccepted() == 0 || cloud_.openConnections() == 0) {
    say_("door viewer: no application is logged in to the viewer cloud yet; log in first, then ring");
    return false;
  }
  QString sid;
  // Sixteen random characters; bounded(36) gives 0 to 35, the valid indexes of the 36-character
  // alphabet.
  for (int i = 0; i < 16; ++i) sid += QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz")[QRandomGenerator::global()->bounded(36)];
  ++ringCount_;
  say_("door viewer: \"" + v->nick.toStdString() + "\" rings (call " + sid.toStdString() + ")");
  viewer_->ring(cloud_.uid(), sid);
  // The viewer stores the visitor's picture and tells the phone.
  addRing(*v, QDateTime::currentMSecsSinceEpoch());
  // addRing has just put the new ring first, so rings.first() is this visitor's, and its picture
  // is already in the cloud when the phone learns the fid.
  cloud_.push({{"method", "filetrans"}, {"fid", v->rings.first().value("fid")}, {"from", v->uid}});
  return true;
}

bool DemoViewerHousehold::raiseAlarm() {
  Viewer* v = find(QString::fromLatin1(kOnlineBid));
  if (!v) {
    say_("door viewer: \"" + std::string(kOnlineName) + "\" was removed; restart the demo to have it again");
    return false;
  }
  if (cloud_.loginsAccepted() == 0 || cloud_.openConnections() == 0) {
    say_("door viewer: no application is logged in to the viewer cloud yet; log in first, then raise an alarm");
    return false;
  }
  // The viewer stores the alarm's picture, then tells the phone.
  const int picture = 40 + alarmCount_;
  // The picture number was taken before makeAlarm raises alarmCount_: with 30 alarms made so far,
  // the picture is 70 and the alarm becomes A31.
  const QJsonObject alarm = makeAlarm(*v, 3, QDateTime::currentMSecsSinceEpoch(), addFile(doorstepJpeg(picture)), picture);
  v->alarms.prepend(alarm);
  // The method name goes into a copy, so the stored record keeps just the fields that almlist
  // returns.
  QJsonObject message = alarm;
  message.insert(QStringLiteral("method"), QStringLiteral("newalm"));
  cloud_.push(message);
  say_("door viewer: \"" + v->nick.toStdString() + "\" raises a motion alarm (" +
       alarm.value(QStringLiteral("aid")).toString().toStdString() + ")");
  return true;
}

// Registers one handler per request method. The handlers look viewers up at the time of each
// request, so renames, new settings and removals show in the next reply. An empty reply list
// stands for a viewer that does not answer.
void DemoViewerHousehold::script() {
  using Replies = QList<QJsonObject>;
  cloud_.setReply(QStringLiteral("bdylist"), [this](const QJsonObject&) {
    QJsonArray bodies, onlines;
    for (const Viewer& v : viewers_) {
      bodies.append(QJsonObject{{"name", v.name}, {"nick", v.nick}, {"role", 1}, {"bid", v.bid}});
      if (!v.uid.isEmpty())
        onlines.append(QJsonObject{{"bid", v.bid}, {"uid", v.uid}, {"nid", "n-" + v.uid}, {"status", 1},
                                   {"localupg", "0"}, {"remoteupg", "0"}});
    }
    return Replies{{{"method", "bdylist"}, {"bdylist", bodies}, {"onlines", onlines}}};
  });
  // What goes to a viewer is answered by that viewer only while it is online.
  cloud_.setReply(QStringLiteral("deviceinfo"), [this](const QJsonObject& r) {
    Viewer* v = online(text(r, "to"));
    if (!v) return Replies{};
    // A copy takes the routing fields, so they do not end up in the stored info. From and to are
    // swapped because the reply travels back from the viewer.
    QJsonObject reply = v->info;
    reply.insert(QStringLiteral("method"), QStringLiteral("deviceinfo_result"));
    reply.insert(QStringLiteral("from"), text(r, "to"));
    reply.insert(QStringLiteral("to"), text(r, "from"));
    return Replies{reply};
  });
  cloud_.setReply(QStringLiteral("alarm_get"), [this](const QJsonObject& r) {
    Viewer* v = online(text(r, "to"));
    if (!v) return Replies{};
    QJsonObject reply = v->pir;
    reply.insert(QStringLiteral("method"), QStringLiteral("alarm_get_result"));
    reply.insert(QStringLiteral("from"), text(r, "to"));
    reply.insert(QStringLiteral("to"), text(r, "from"));
    return Replies{reply};
  });
  cloud_.setReply(QStringLiteral("alarm_set"), [this](const QJsonObject& r) {
    Viewer* v = online(text(r, "to"));
    if (!v) return Replies{};
    // Only these keys are taken over, and only when present, so a partial request leaves the rest
    // unchanged. Values are stored as numbers even if they came as text: "5" becomes 5.
    for (const char* key : {"sense_time", "sense_sensitivity", "ringtone", "volume", "capture_num", "format"})
      if (r.contains(QLatin1String(key))) v->pir.insert(QLatin1String(key), qint64(integer(r.value(QLatin1String(key)))));
    say_("door viewer: \"" + v->nick.toStdString() + "\" keeps its new motion-alarm settings");
    return ack(QStringLiteral("alarm_set"));
  });
  for (const char* method : {"alarm_enable", "db_light_enable"}) {
    const QString name = QString::fromLatin1(method);
    // The method name is also the key in info, so the next deviceinfo reply shows the new state.
    // It is captured by value because it goes out of scope with each turn of the loop.
    cloud_.setReply(name, [this, name](const QJsonObject& r) {
      Viewer* v = online(text(r, "to"));
      if (!v) return Replies{};
      const bool on = integer(r.value(QStringLiteral("enable"))) != 0;
      v->info.insert(name, on ? 1 : 0);
      say_("door viewer: \"" + v->nick.toStdString() + "\" " +
           (name == QLatin1String("alarm_enable") ? "motion alarm " : "doorbell light ") + (on ? "on" : "off"));
      return ack(name);
    });
  }
  cloud_.setReply(QStringLiteral("set_doorbell_ring"), [this](const QJsonObject& r) {
    Viewer* v = online(text(r, "to"));
    if (!v) return Replies{};
    const std::int64_t ring = integer(r.value(QStringLiteral("ringtone")));
    // Stored as text, as in the initial info; ring 3 is kept as "3" with the name 铃声4.
    v->info.insert(QStringLiteral("doorbell_ring"), QString::number(ring));
    v->info.insert(QStringLiteral("doorbell_ring_name"), doorbellName(ring));
    return ack(QStringLiteral("set_doorbell_ring"));
  });
  cloud_.setReply(QStringLiteral("restart_device"), [this](const QJsonObject& r) {
    Viewer* v = online(text(r, "to"));
    if (!v) return Replies{};
    say_("door viewer: \"" + v->nick.toStdString() + "\" restarts");
    return ack(QStringLiteral("restart_device"));
  });
  cloud_.setReply(QStringLiteral("setnick"), [this](const QJsonObject& r) {
    // The request's uid field is compared with the bound ids here, so an offline viewer can be
    // renamed too.
    Viewer* v = find(text(r, "uid"));
    if (!v) return Replies{{{"method", "setnick"}, {"code", 4004}}};
    v->nick = text(r, "nick");
    say_("door viewer: " + v->bid.toStdString() + " is now called \"" + v->nick.toStdString() + "\"");
    return Replies{{{"method", "setnick"}, {"code", 4000}}};
  });
  cloud_.setReply(QStringLiteral("rmbdy_req"), [this](const QJsonObject& r) {
    const QString bid = text(r, "bid");
    const auto before = viewers_.size();
    viewers_.removeIf([&](const Viewer& v) { return v.bid == bid; });
    // An unchanged size means that no viewer had this bid.
    if (viewers_.size() == before) return Replies{{{"method", "rmbdy_result"}, {"code", 4004}}};
    say_("door viewer: " + bid.toStdString() + " removed (restart the demo to have it again)");
    return Replies{{{"method", "rmbdy_result"}, {"code", 4000}}};
  });
  cloud_.setReply(QStringLiteral("almlist"), [this](const QJsonObject& r) {
    Viewer* v = find(text(r, "devid"));
    const QJsonArray alarms = v ? page(v->alarms, "time", r) : QJsonArray();
    // Offset and limit are echoed as received, even where page() applied its own default. The max
    // field counts all stored alarms, not those within the requested times, and an unknown viewer
    // gives an empty list with max 0.
    return Replies{{{"method", "almlist"},
                    {"offset", r.value(QStringLiteral("offset"))},
                    {"limit", r.value(QStringLiteral("limit"))},
                    {"max", v ? int(v->alarms.size()) : 0},
                    {"alarmDevSn", v ? v->info.value(QStringLiteral("sn")).toString() : QString()},
                    {"code", "4000"},
                    {"alarms", alarms}}};
  });
  cloud_.setReply(QStringLiteral("ringlist"), [this](const QJsonObject& r) {
    Viewer* v = find(text(r, "devid"));
    const QJsonArray rings = v ? page(v->rings, "ringtime", r) : QJsonArray();
    return Replies{{{"method", "ringlist"},
                    {"offset", r.value(QStringLiteral("offset"))},
                    {"limit", r.value(QStringLiteral("limit"))},
                    {"max", v ? int(v->rings.size()) : 0},
                    {"rings", rings}}};
  });
  // Deletions: code 2 removes every record of the viewer, 0 those listed.
  const auto deletion = [this](const QString& method, const char* idKey, QList<QJsonObject> Viewer::*records) {
    cloud_.setReply(method, [this, method, idKey, records](const QJsonObject& r) {
      Viewer* v = find(text(r, "bid"));
      // A removed or unknown viewer has nothing left to delete, so the request is acknowledged
      // like a successful one.
      if (!v) return ack(method);
      if (integer(r.value(QStringLiteral("delall"))) == 2) {
        (v->*records).clear();
      } else {
        // Without an id array this list stays empty and no record is removed. Only records go;
        // their files stay in the cloud.
        QStringList ids;
        for (const QJsonValue& id : r.value(QLatin1String(idKey)).toArray()) ids << id.toString();
        (v->*records).removeIf([&](const QJsonObject& o) { return ids.contains(o.value(QLatin1String(idKey)).toString()); });
      }
      return ack(method);
    });
  };
  deletion(QStringLiteral("delalm"), "aid", &Viewer::alarms);
  deletion(QStringLiteral("delring"), "fid", &Viewer::rings);
}

}  // namespace lintel::demo
