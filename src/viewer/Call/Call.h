// A call to a door viewer: the signalling over the kit's WebSocket, the three media channels
// started together (TCP relay, peer-to-peer UDP, TCP TURN), the one-second tick that picks
// peer-to-peer, else TURN, else the relay once the viewer has accepted, the give-up, the
// player on the chosen channel, sound, talk-back and snapshots, and the hang-up.
//
// One call exists at a time and its state is process-wide: opening a call hangs up the one
// still open, and a ring ("call" "open" from a viewer) that arrives while a call is up is
// declined as busy with a "close" of the ring's session, the call going on untouched. A Call
// instance is made per call only to own the call's tick (the tick holds it until the tick
// stops).
//
// Signalling messages are one compact JSON object with the pairs in the order "method",
// "from", "to", "state", "sid", then the message's own pairs; every value is a JSON string.
//
// Threads: everything here runs on the main thread, except the engine's events, which arrive
// on the engine's threads: they set the readiness flags (atomics) and hand the rest of their
// work (signalling text, sound at the first picture) to the main thread, where it is dropped
// when the call it belongs to has ended in the meantime.
//
// Notifications (default centre): "prepareplay" (call opened), "playing" (player started),
// "timeout" (the tick gave up), "CallClose" (the chosen peer-to-peer or TURN channel failed;
// its object is a QJsonObject {"sid": call session id}; on the engine's thread) and
// "OSTRAVIDEOPLAYINGNOTIFICATION" (first picture; on the engine's video thread).
#pragma once

#include <QJsonObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "viewer/Call/CallMedia.h"

class QWidget;

namespace lintel::viewer {

inline constexpr const char* kPreparePlayNotification = "prepareplay";
inline constexpr const char* kPlayingNotification = "playing";
inline constexpr const char* kTimeoutNotification = "timeout";
inline constexpr const char* kCallCloseNotification = "CallClose";
inline constexpr const char* kVideoPlayingNotification = "OSTRAVIDEOPLAYINGNOTIFICATION";

inline constexpr const char* kCurrentSidKey = "currentsid";
inline constexpr const char* kIsOpenMicroKey = "isopenmicro";

// The codes of callUpdate.
inline constexpr int kUpdateCallOk = 2222;
inline constexpr int kUpdateTurn = 3333;
inline constexpr int kUpdateP2P = 4444;
inline constexpr int kUpdateRelay = 5555;

// Ticks that find nothing to choose before the call gives up: "timeout" comes at the tick
// after the count has passed this limit.
inline constexpr int kTickLimit = 30;

// The message's own pairs, each written as a JSON string.
using CallExtras = std::vector<std::pair<QString, QString>>;

// The compact signalling text; values are JSON-escaped.
QString callMessageText(const QString& method, const QString& from, const QString& to, const QString& state,
                        const QString& sid, const CallExtras& extras = {});
// Text escaped for the inside of a JSON string.
QString jsonEscaped(const QString& text);
// "address:port" split at its only colon; nothing when either part is missing, the port is no
// number or lies outside 1..65535.
std::optional<std::pair<QString, int>> splitAddress(const QString& text);

// What the call state shows to tests and to the screens.
struct CallStatus {
  bool active = false;  // a call is open (not hung up)
  bool update = false, callOk = false, punchOk = false, turnOk = false, relayOk = false, play = false;
  bool video = false;
  int channelMode = kChannelNone;
  int tickCount = 0;
  bool ticking = false;
  bool hasNativeWindow = false;
  bool screenKeptOn = false;  // the idle timer is off during a call
  QString audioSessionCategory;
  QString callSid, p2pSid, turnSid, relaySid, ownUid, peerUid;
};

}  // namespace lintel::viewer

class Call : public std::enable_shared_from_this<Call> {
 public:
  Call() = default;

  // ---- Per call (main thread) --------------------------------------------------------------
  // Opens a call to the viewer `deviceUid`; returns the call session id, or the empty text for
  // an empty uid (nothing changes then). `showView` receives the display view.
  QString makeCall(const QString& deviceUid, bool isVideoCall, QWidget* showView);
  // The tick: stops once playing; gives up with "timeout" past the tick limit; otherwise,
  // once the viewer has accepted and nothing was chosen, picks the best ready channel.
  void ifTimeout();
  void initVariables();
  void configureAVAudioSession(const QString& category);

  // ---- Class operations ------------------------------------------------------------------
  static QString createSessionID();
  // From own uid to peer uid; nothing is sent while the peer uid or the session id is empty.
  static void sendMsg(const QString& method, const QString& state, const QString& session,
                      const lintel::viewer::CallExtras& othermsg = {});
  // With explicit "from" and "to" (an empty "from" is own uid).
  static void sendMsg(const QString& method, const QString& state, const QString& session, const QString& from,
                      const QString& to, const lintel::viewer::CallExtras& othermsg);
  static void startRelay();
  static void startP2P();
  static void startTurn();
  static void startPunch(const QString& host, const QString& srvflx);
  static void doTurnpeer(const QString& address);
  static void doRelaypeer(const QString& address);
  static void callUpdate(int code);
  static int startPlay();
  static void initPlayer();
  // Ends the current call whatever id is given. An empty id stands for the call session id;
  // no id at all sends no "close".
  static void hangup(const std::optional<QString>& sid);
  static void closeTheCall(const std::optional<QString>& sid);
  // The call-path messages from the kit's cloud ("call", "punch", "turn", "relay").
  static void handleMessage(const QJsonObject& message);
  static void doCallstatusMessage(const QJsonObject& message);
  static void doPunchstatusMessage(const QJsonObject& message);
  static void doPunchTryMessage(const QJsonObject& message);
  static void doTurnstatusMessage(const QJsonObject& message);
  static void doRelaystatusMessage(const QJsonObject& message);
  static void pauseAudioPlay();
  static void resumeAudioPlay();
  static void startRecordAudio();
  static void stopRecordAudio();
  static void capture(const QString& path, int width, int height);
  static void startRecordVideo(const QString& path);
  static void stopRecordVideo();
  static void destoryP2P();
  static void destoryTurn();

  // ---- Wiring ----------------------------------------------------------------------------
  // The media side of calls (the engine's by default, when the engine is built in).
  static void setMedia(std::shared_ptr<lintel::viewer::CallMedia> media);
  static std::shared_ptr<lintel::viewer::CallMedia> media();
  // Where signalling text goes (WebSocketClient's sendData by default); any thread.
  using Sender = std::function<void(const QString&)>;
  static void setSender(Sender sender);
  // The tick's period (1 s).
  static void setTickInterval(std::chrono::milliseconds interval);
  // How long a snapshot request waits for the engine to write the picture (400 ms).
  static void setSnapshotWait(std::chrono::milliseconds wait);
  static std::chrono::milliseconds snapshotWait();

  static lintel::viewer::CallStatus status();

 private:
  void scheduleTick();
};
