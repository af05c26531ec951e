// A door viewer behind the fake kit cloud, for call tests. Its signalling: a "call" "open"
// is answered "call" "ok" (unless told to stay silent); a "punch" "open" with the phone's
// addresses makes it gather its own (through the STUN server), send "punch" "try" with them,
// punch toward the phone and, once a path answers, send "punch" "ok"; a "call" "update"
// starts the media on the chosen path; a "call" "close" of that call stops it. It can also ring.
//
// Media: H.264 from an Annex-B file as RTP payload type 98 (RFC 6184, single NAL units and
// FU-A, marker on the last packet of a picture, 90 kHz clock) and GSM from a file of 33-byte
// frames as payload type 3, ten frames per packet; played once, or looped until the call
// ends (the stream must then begin with a key picture). Over peer-to-peer it sends through
// its own controlled transport; over TURN and the relay the fake server's newest connection
// (the phone's peer) gets the frames, and what the phone sends there is its talk-back.
//
// Signalling runs on the thread of the test's event loop; the engine's hooks hop to it; the
// media goes out on a thread of its own.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "viewer/transports/p2p_transport.h"
#include "viewer/utils/ref_pool.h"

namespace lintel::fakes {
class FakeTurnServer;
class FakeRelayServer;
}  // namespace lintel::fakes

namespace lintel::testing {

class FakeKitCloud;

// RTP packets (12-byte header and payload) of an H.264 Annex-B stream, one list per picture.
std::vector<std::vector<std::string>> h264RtpPictures(const std::string& annexB, uint32_t ssrc, int fps);
// RTP packets of a GSM stream (33-byte frames), ten frames each.
std::vector<std::string> gsmRtpPackets(const std::string& gsm, uint32_t ssrc);

class SimulatedDoorViewer : public QObject {
  Q_OBJECT

 public:
  struct Options {
    QString uid = QStringLiteral("V1");
    // Its bound id: messages to it reach the viewer as well (empty: none).
    QString bid;
    bool answerCall = true;
    bool punch = true;  // takes part in peer-to-peer
    std::string stunIp = "127.0.0.1";
    int stunPort = 0;
    std::string h264;  // Annex-B bytes
    std::string gsm;   // 33-byte frames
    int fps = 25;
    bool loop = false;  // the media play until the call ends
    fakes::FakeTurnServer* turn = nullptr;
    fakes::FakeRelayServer* relay = nullptr;
  };

  SimulatedDoorViewer(FakeKitCloud& cloud, Options options);
  ~SimulatedDoorViewer() override;

  // A message of the phone, as the cloud forwards it.
  void fromPhone(const QJsonObject& message);
  // Rings the phone: "call" "open" from this viewer.
  void ring(const QString& phoneUid, const QString& sid);

  QList<QJsonObject> received() const { return received_; }
  QList<QJsonObject> receivedWith(const QString& method, const QString& state) const;
  // The session of the phone's last call to it, and the closes of that session received.
  QString callSid() const { return callSid_; }
  int closesOfTheCall() const;
  // The path of the "update" ("p2p", "turn", "relay"), empty before.
  QString chosenType() const { return chosenType_; }
  bool p2pSelected() const { return p2pOk_.load(); }
  int videoPacketsSent() const { return videoSent_.load(); }
  // RTP packets the phone sent back over peer-to-peer (talk-back and keep-alives).
  int packetsFromPhone() const { return fromPhone_.load(); }
  // The talk-back (GSM, payload type 3, apart from the keep-alives) that reached the viewer
  // over peer-to-peer, or over the TURN or relay connection of the current call.
  int talkBackFromPhone() const;
  bool streaming() const { return streamThread_.joinable(); }
  void stopStreaming();

 signals:
  void updated(const QString& type);

 private:
  void send(const QString& method, const QString& state, const QString& sid, const QJsonObject& extra = {});
  void startP2P(const QJsonObject& punchOpen);
  void onGathered(const std::string& hostIp, int hostPort, const std::string& srvflxIp, int srvflxPort);
  void startStreaming(const QString& type);
  bool sendRtp(const QString& type, const std::string& rtp);
  void stopP2P();

  FakeKitCloud& cloud_;
  Options options_;
  QList<QJsonObject> received_;
  QString phoneUid_;
  QString callSid_;
  QString punchSid_;
  QString phoneHost_, phoneSrvflx_;
  QString chosenType_;

  stun_t* stun_ = nullptr;
  ref_pool_t pool_{};
  bool poolMade_ = false;
  struct Sink {
    pin_t pin;  // first
    SimulatedDoorViewer* owner;
  };
  Sink sink_{};
  std::atomic<bool> p2pOk_{false};
  std::atomic<int> fromPhone_{0};
  std::atomic<int> talkBack_{0};
  std::atomic<int> videoSent_{0};
  std::atomic<bool> stop_{false};
  int serverSide_ = 0;
  std::thread streamThread_;
};

}  // namespace lintel::testing
