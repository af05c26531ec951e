/*
 * Plays the door viewer behind the cloud for one phone at a time. Messages from the phone enter
 * through fromPhone, and answers leave through send and the cloud's push. A "call" "open" fixes
 * the session, a "punch" "open" sets up the peer-to-peer path, and a "call" "update" names the
 * path on which a thread then streams RTP made from the H.264 and GSM data in the options. That
 * thread uses serverSide_, stun_ and the packet pool, so it is joined before serverSide_ changes
 * and before the destructor takes the path and the pool down.
 */
#include "fakes/qt/SimulatedDoorViewer.h"

#include <QMetaObject>
#include <QPointer>
#include <chrono>
#include <cstring>

#include "fakes/FakeRelayServer.h"
#include "fakes/FakeTurnServer.h"
#include "fakes/qt/FakeKitCloud.h"

namespace lintel::testing {
namespace {

// With 12 bytes of RTP header and the 4-byte prefix of sendRtp, the largest packet takes 1416
// bytes, below the 1600 that startP2P asks of the pool.
constexpr int kMaxRtpPayload = 1400;
constexpr int kGsmFrame = 33;
// Ten frames of 20 ms make 330 bytes and 200 ms of sound, which is five pictures at 25 fps.
constexpr int kGsmFramesPerPacket = 10;

// Numbers go in big-endian order: seq 0x1234 gives the bytes 0x12 and 0x34.
std::string rtpHeader(int payloadType, bool marker, uint16_t seq, uint32_t ts, uint32_t ssrc) {
  std::string h(12, '\0');
  h[0] = static_cast<char>(0x80);
  h[1] = static_cast<char>((marker ? 0x80 : 0) | payloadType);
  h[2] = static_cast<char>(seq >> 8);
  h[3] = static_cast<char>(seq);
  for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<char>(ts >> (24 - 8 * i));
  for (int i = 0; i < 4; ++i) h[8 + i] = static_cast<char>(ssrc >> (24 - 8 * i));
  return h;
}

// The NAL units of an Annex-B stream, start codes removed.
std::vector<std::string> nalUnits(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0, start = std::string::npos;
  while (i + 3 <= s.size()) {
    if (s[i] == 0 && s[i + 1] == 0 && (s[i + 2] == 1 || (i + 4 <= s.size() && s[i + 2] == 0 && s[i + 3] == 1))) {
      const size_t codeLen = s[i + 2] == 1 ? 3 : 4;
      if (start != std::string::npos) {
        // Zeros in front of a start code are padding, since a NAL unit cannot end in a zero byte.
        // Two start codes in a row yield an empty unit, which h264RtpPictures skips.
        size_t end = i;
        while (end > start && s[end - 1] == 0) --end;
        out.push_back(s.substr(start, end - start));
      }
      i += codeLen;
      start = i;
    } else {
      ++i;
    }
  }
  // The last unit runs to the end of the data. A stream that ends in a start code adds nothing
  // here.
  if (start != std::string::npos && start < s.size()) out.push_back(s.substr(start));
  return out;
}

// A packet given a new sequence number and time stamp (a looped stream goes on counting).
void renumber(std::string& rtp, uint16_t seq, uint32_t ts) {
  rtp[2] = static_cast<char>(seq >> 8);
  rtp[3] = static_cast<char>(seq);
  for (int i = 0; i < 4; ++i) rtp[4 + i] = static_cast<char>(ts >> (24 - 8 * i));
}

}  // namespace

// Returns one list of packets per picture. Units such as parameter sets wait in `current` and go
// out with the next slice, under its time stamp. Each slice (type 1 or 5) closes a picture, so the
// stream must have one slice per picture; units after the last slice are dropped.
std::vector<std::vector<std::string>> h264RtpPictures(const std::string& annexB, uint32_t ssrc, int fps) {
  std::vector<std::vector<std::string>> pictures;
  std::vector<std::string> current;
  uint16_t seq = 0;
  uint32_t ts = 0;
  // Ticks of the 90 kHz video clock per picture: 3600 at 25 fps, which also stands in for a rate
  // of zero or less.
  const uint32_t step = 90000 / (fps > 0 ? fps : 25);
  for (const std::string& nal : nalUnits(annexB)) {
    if (nal.empty()) continue;
    const int type = nal[0] & 0x1f;
    const bool picture = type == 1 || type == 5;
    if (static_cast<int>(nal.size()) <= kMaxRtpPayload) {
      current.push_back(rtpHeader(98, picture, ++seq, ts, ssrc) + nal);
    } else {
      // Too large for one packet, so the unit is split into FU-A fragments (type 28). The
      // indicator keeps the top three bits of the NAL header: 0x65 gives 0x7c.
      const char indicator = static_cast<char>((nal[0] & 0xe0) | 28);
      // The NAL header byte is not sent itself; the receiver rebuilds it from the indicator and
      // the fragment header.
      size_t pos = 1;
      while (pos < nal.size()) {
        // Two bytes are left for those headers. A unit of 3000 bytes goes out as 1398, 1398 and
        // 203 bytes.
        const size_t n = std::min<size_t>(kMaxRtpPayload - 2, nal.size() - pos);
        const bool first = pos == 1, last = pos + n == nal.size();
        // Start and end bits mark the outer fragments: for type 5 the headers are 0x85, 0x05 and
        // 0x45.
        const char header = static_cast<char>((first ? 0x80 : 0) | (last ? 0x40 : 0) | type);
        current.push_back(rtpHeader(98, picture && last, ++seq, ts, ssrc) + indicator + header + nal.substr(pos, n));
        pos += n;
      }
    }
    if (picture) {
      pictures.push_back(std::move(current));
      current.clear();
      ts += step;
    }
  }
  return pictures;
}

std::vector<std::string> gsmRtpPackets(const std::string& gsm, uint32_t ssrc) {
  std::vector<std::string> out;
  uint16_t seq = 0;
  uint32_t ts = 0;
  const size_t bytes = kGsmFrame * kGsmFramesPerPacket;
  // Only full packets are made: 1000 bytes give three, and the last 10 bytes are left out.
  for (size_t pos = 0; pos + bytes <= gsm.size(); pos += bytes) {
    out.push_back(rtpHeader(3, false, ++seq, ts, ssrc) + gsm.substr(pos, bytes));
    ts += 160 * kGsmFramesPerPacket;
  }
  return out;
}

SimulatedDoorViewer::SimulatedDoorViewer(FakeKitCloud& cloud, Options options)
    : cloud_(cloud), options_(std::move(options)) {
  cloud_.setViewer(this);
  sink_.owner = this;
  // The peer-to-peer path hands the phone's packets to this function. The cast back to Sink relies
  // on `pin` being its first member.
  sink_.pin.write = [](pin_t* self, avpacket_t* packet) {
    SimulatedDoorViewer* owner = reinterpret_cast<Sink*>(self)->owner;
    ++owner->fromPhone_;
    // Payload type 3 is GSM, the phone's talk-back. The length check makes sure that a whole RTP
    // header is there.
    if (packet->len >= 12 && packet->offset >= 0 && (packet->buf[packet->offset + 1] & 0x7F) == 3) ++owner->talkBack_;
    ref_pool_free(packet);
    return 0;
  };
}

SimulatedDoorViewer::~SimulatedDoorViewer() {
  // The order matters: the streaming thread sends through stun_ and the pool, so it must be gone
  // before either is destroyed.
  stopStreaming();
  stopP2P();
  // The packet pool of the path (every packet is back once the path is gone).
  if (poolMade_) ref_pool_destroy(&pool_);
  poolMade_ = false;
  cloud_.setViewer(nullptr);
}

// Searches all messages that came in, including those for another uid that fromPhone recorded but
// did not act on.
QList<QJsonObject> SimulatedDoorViewer::receivedWith(const QString& method, const QString& state) const {
  QList<QJsonObject> out;
  for (const auto& m : received_)
    if (m.value(QStringLiteral("method")).toString() == method && m.value(QStringLiteral("state")).toString() == state)
      out.append(m);
  return out;
}

int SimulatedDoorViewer::closesOfTheCall() const {
  int n = 0;
  // callSid_ outlives the close, so the count still holds after the call has ended. Before the
  // first "open" it is empty and the result is 0.
  for (const QJsonObject& m : receivedWith(QStringLiteral("call"), QStringLiteral("close")))
    n += !callSid_.isEmpty() && m.value(QStringLiteral("sid")).toString() == callSid_;
  return n;
}

void SimulatedDoorViewer::send(const QString& method, const QString& state, const QString& sid,
                               const QJsonObject& extra) {
  // The fixed fields are inserted last and win over the same keys in `extra`.
  QJsonObject m = extra;
  m.insert(QStringLiteral("method"), method);
  m.insert(QStringLiteral("from"), options_.uid);
  m.insert(QStringLiteral("to"), phoneUid_);
  m.insert(QStringLiteral("state"), state);
  m.insert(QStringLiteral("sid"), sid);
  cloud_.push(m);
}

void SimulatedDoorViewer::ring(const QString& phoneUid, const QString& sid) {
  // callSid_ is left alone, so a close of this ring neither stops a running stream nor counts in
  // closesOfTheCall.
  phoneUid_ = phoneUid;
  send(QStringLiteral("call"), QStringLiteral("open"), sid);
}

void SimulatedDoorViewer::fromPhone(const QJsonObject& message) {
  received_.append(message);
  const QString method = message.value(QStringLiteral("method")).toString();
  const QString state = message.value(QStringLiteral("state")).toString();
  const QString to = message.value(QStringLiteral("to")).toString();
  // An empty bid never matches, so a message without "to" is not taken as meant for this viewer.
  if (to != options_.uid && (options_.bid.isEmpty() || to != options_.bid)) return;
  phoneUid_ = message.value(QStringLiteral("from")).toString();
  if (method == QLatin1String("call")) {
    if (state == QLatin1String("open")) {
      // Kept even when the call is not answered, so that its later close is recognised.
      callSid_ = message.value(QStringLiteral("sid")).toString();
      if (options_.answerCall) send(QStringLiteral("call"), QStringLiteral("ok"), callSid_);
    } else if (state == QLatin1String("update")) {
      chosenType_ = message.value(QStringLiteral("type")).toString();
      startStreaming(chosenType_);
      emit updated(chosenType_);
    } else if (state == QLatin1String("close")) {
      // Only its call's close ends the call: a close of another session (a ring of its own
      // that the phone declined) leaves the call streaming.
      if (message.value(QStringLiteral("sid")).toString() == callSid_) stopStreaming();
    }
  } else if (method == QLatin1String("punch") && state == QLatin1String("open") && options_.punch) {
    startP2P(message);
  }
}

// ---- Peer-to-peer ------------------------------------------------------------------------------

void SimulatedDoorViewer::startP2P(const QJsonObject& punchOpen) {
  // Each new punch replaces the earlier session.
  stopP2P();
  punchSid_ = punchOpen.value(QStringLiteral("sid")).toString();
  phoneHost_ = punchOpen.value(QStringLiteral("host")).toString();
  phoneSrvflx_ = punchOpen.value(QStringLiteral("srvflx")).toString();
  // The pool is made once and serves later punches too. If that fails, sendRtp returns false for
  // "p2p".
  if (!poolMade_) poolMade_ = ref_pool_create(&pool_, static_cast<int>(AVPACKET_SIZE(1600)), 128) == 0;
  if (stun_create(&stun_, ICE_ROLE_CONTROLLED) != 0) {
    stun_ = nullptr;
    return;
  }
  stun_->user_data = this;
  // The addresses are copied because the work runs later, on this object's thread. By then the
  // session may have been replaced, which the comparison with stun_ catches.
  stun_->on_srvflx_gathered = [](stun_t* s, const char* hostIp, int hostPort, const char* srvflxIp, int srvflxPort) {
    auto* self = static_cast<SimulatedDoorViewer*>(s->user_data);
    QMetaObject::invokeMethod(self, [self, s, h = std::string(hostIp), hostPort, r = std::string(srvflxIp), srvflxPort] {
      if (self->stun_ == s) self->onGathered(h, hostPort, r, srvflxPort);
    }, Qt::QueuedConnection);
  };
  stun_->on_p2p_ok = [](stun_t* s, const char*, int, const char*, int) {
    auto* self = static_cast<SimulatedDoorViewer*>(s->user_data);
    // Set at once, ahead of the queued "ok" to the phone.
    self->p2pOk_ = true;
    QMetaObject::invokeMethod(self, [self, s] {
      if (self->stun_ == s) self->send(QStringLiteral("punch"), QStringLiteral("ok"), self->punchSid_);
    }, Qt::QueuedConnection);
  };
  // The phone hears nothing of a failed punch.
  stun_->on_p2p_error = [](stun_t*, int) {};
  stun_set_output(stun_pin(stun_), &sink_.pin);
  stun_set_local_probe(stun_, "127.0.0.1", options_.stunPort);
  stun_gather_srvflx(stun_, options_.stunIp.c_str(), options_.stunPort);
}

void SimulatedDoorViewer::onGathered(const std::string& hostIp, int hostPort, const std::string& srvflxIp,
                                     int srvflxPort) {
  send(QStringLiteral("punch"), QStringLiteral("try"), punchSid_,
       {{"host", QStringLiteral("%1:%2").arg(QString::fromStdString(hostIp)).arg(hostPort)},
        {"srvflx", QStringLiteral("%1:%2").arg(QString::fromStdString(srvflxIp)).arg(srvflxPort)}});
  const QStringList h = phoneHost_.split(QLatin1Char(':')), r = phoneSrvflx_.split(QLatin1Char(':'));
  // Both addresses of the phone must read "host:port". Otherwise the "try" has gone out, but no
  // punching starts from this side.
  if (h.size() != 2 || r.size() != 2) return;
  punch_hole(stun_, h[0].toStdString().c_str(), h[1].toInt(), r[0].toStdString().c_str(), r[1].toInt());
}

void SimulatedDoorViewer::stopP2P() {
  if (stun_) {
    stun_destroy(stun_);
    // Also makes callbacks still queued for the old session do nothing.
    stun_ = nullptr;
  }
  p2pOk_ = false;
}

// ---- Media -------------------------------------------------------------------------------------

bool SimulatedDoorViewer::sendRtp(const QString& type, const std::string& rtp) {
  // Without the matching server, "turn" and "relay" fall through to the type check below and
  // return false.
  if (type == QLatin1String("turn") && options_.turn) return options_.turn->sendFrame(serverSide_, rtp);
  if (type == QLatin1String("relay") && options_.relay) return options_.relay->sendFrame(serverSide_, rtp);
  if (type != QLatin1String("p2p") || !stun_ || !poolMade_) return false;
  auto* p = static_cast<avpacket_t*>(ref_pool_alloc(&pool_, 1));
  // Getting no packet counts as a failed send, which ends a looping stream if it was carrying a
  // picture.
  if (!p) return false;
  // Interleaved framing in front of the RTP packet: '$', channel 0 and a big-endian length, so
  // 1412 bytes give 0x05 0x84. offset and len then cover the RTP packet alone.
  p->buf[0] = '$';
  p->buf[1] = 0;
  p->buf[2] = static_cast<uint8_t>(rtp.size() >> 8);
  p->buf[3] = static_cast<uint8_t>(rtp.size());
  std::memcpy(p->buf + 4, rtp.data(), rtp.size());
  p->offset = 4;
  p->len = static_cast<int32_t>(rtp.size());
  p->kind = (static_cast<uint8_t>(rtp[1]) & 0x7f) == 98 ? AVPACKET_KIND_VIDEO : AVPACKET_KIND_AUDIO;
  // True means handed to the path, not received by the phone.
  transport_client_send(stun_pin(stun_), p);
  return true;
}

void SimulatedDoorViewer::startStreaming(const QString& type) {
  // A repeated "update" ends the old stream first, as its thread reads serverSide_ and stop_.
  stopStreaming();
  if (type == QLatin1String("p2p") && stun_) stun_start(stun_pin(stun_));
  // The phone's peer is the server's newest connection.
  if (type == QLatin1String("turn") && options_.turn) serverSide_ = options_.turn->connectionCount() - 1;
  if (type == QLatin1String("relay") && options_.relay) serverSide_ = options_.relay->connectionCount() - 1;
  stop_ = false;
  streamThread_ = std::thread([this, type] {
    const auto pictures = h264RtpPictures(options_.h264, 0x5eed0001, options_.fps);
    const auto sounds = gsmRtpPackets(options_.gsm, 0x5eed0002);
    // Without pictures no sound is sent either.
    if (pictures.empty()) return;
    const int fps = options_.fps > 0 ? options_.fps : 25;
    const auto period = std::chrono::milliseconds(1000 / fps);
    auto next = std::chrono::steady_clock::now();
    uint16_t videoSeq = 0, soundSeq = 0;
    uint32_t videoTs = 0, soundTs = 0;
    size_t sound = 0;
    // A picture per frame period and a sound packet every fifth; once through the files, or
    // round and round while looping (until the phone's side is gone).
    for (size_t i = 0; !stop_; ++i) {
      // A single pass lasts until both files are through: 10 pictures and 4 sound packets end
      // after i = 15, the last rounds carrying sound only.
      const bool more = options_.loop || i < pictures.size() || sound < sounds.size();
      if (!more) break;
      bool sent = true;
      if (options_.loop || i < pictures.size()) {
        for (std::string rtp : pictures[i % pictures.size()]) {
          renumber(rtp, ++videoSeq, videoTs);
          if (sendRtp(type, rtp))
            ++videoSent_;
          else
            sent = false;
        }
        // Moves on after the whole picture, as its packets share one time stamp.
        videoTs += static_cast<uint32_t>(90000 / fps);
      }
      if (i % 5 == 0 && !sounds.empty() && (options_.loop || sound < sounds.size())) {
        std::string rtp = sounds[sound++ % sounds.size()];
        renumber(rtp, ++soundSeq, soundTs);
        soundTs += 160 * kGsmFramesPerPacket;
        sendRtp(type, rtp);
      }
      // Only pictures count here; a failed sound packet is ignored, and a single pass runs on to
      // its end.
      if (options_.loop && !sent) break;  // nobody to send to any more
      // Counting from the last deadline, not from now, keeps the time spent sending from adding
      // up.
      next += period;
      std::this_thread::sleep_until(next);  // the viewer's own frame clock
    }
  });
}

int SimulatedDoorViewer::talkBackFromPhone() const {
  // The sink counts what came over the peer-to-peer path; for "turn" and "relay" the server's
  // recorded frames are added, read behind their 4-byte prefix.
  int n = talkBack_.load();
  fakes::FakeFrameServer* server = chosenType_ == QLatin1String("turn")    ? static_cast<fakes::FakeFrameServer*>(options_.turn)
                                   : chosenType_ == QLatin1String("relay") ? options_.relay
                                                                           : nullptr;
  if (server)
    for (const std::string& frame : server->frames(serverSide_))
      if (frame.size() >= 4 + 12 && (static_cast<uint8_t>(frame[4 + 1]) & 0x7F) == 3) ++n;
  return n;
}

void SimulatedDoorViewer::stopStreaming() {
  stop_ = true;
  // Waits for the thread to see stop_, which it checks once per frame period. Before the first
  // stream there is nothing to join.
  if (streamThread_.joinable()) streamThread_.join();
}

}  // namespace lintel::testing
