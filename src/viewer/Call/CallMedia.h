// The media side of a call as the call set-up drives it: the three channels (peer-to-peer
// UDP, TCP TURN, TCP relay), the player on the chosen channel and the display view. The
// application's implementation goes through the engine bridge (CallEngineMedia.h); tests
// give a scripted one.
//
// Every operation runs on the main thread. The events are reported on the engine's threads
// (the relay's success inside relayCreate, on the main thread) and never after the channel's
// destroy operation has returned.
#pragma once

#include <string>

class QWidget;

namespace lintel::viewer {

// The channel codes of a call (the chosen one is kept as CHANNELMOD).
enum CallChannelMode : int {
  kChannelNone = 0,
  kChannelP2P = 1000,
  kChannelTurn = 1001,
  kChannelRelay = 1002,
};

class CallMediaEvents {
 public:
  virtual ~CallMediaEvents() = default;
  virtual void onSrvflxGathered(const std::string& hostIp, int hostPort, const std::string& srvflxIp,
                                int srvflxPort) = 0;
  virtual void onP2POk() = 0;
  virtual void onP2PError(int code) = 0;
  virtual void onTurnSuccess() = 0;
  virtual void onTurnError(int code) = 0;
  virtual void onRelaySuccess() = 0;
  virtual void onRelayError(int code) = 0;
  // The first decoded picture of the call reached the display (the engine's video thread).
  virtual void onFirstFrame() = 0;
  // The display view is going while the call may still draw on it (its parent, the window
  // say, was deleted): the call is ended before the view's surface is released (main thread).
  virtual void onDisplayGoing() {}
};

class CallMedia {
 public:
  virtual ~CallMedia() = default;

  // Where the events go; set once before the first call.
  void setEvents(CallMediaEvents* events) { events_ = events; }

  // The engine's process-wide services: 0 the first time, -1 afterwards.
  virtual int globalInit() = 0;

  // The display view: created at (0, 0) with the size of `parent` and added to it. Returns
  // the drawing surface for the player, or null (no parent, or no surface).
  virtual void* createDisplay(QWidget* parent) = 0;
  // Takes the display view away from its parent and drops it.
  virtual void releaseDisplay() = 0;

  // Peer-to-peer: creates the transport and starts gathering toward the STUN server; false
  // when the transport could not be created.
  virtual bool p2pGather(const std::string& stunIp, int stunPort) = 0;
  virtual bool hasP2P() const = 0;
  virtual void p2pPunch(const std::string& hostIp, int hostPort, const std::string& srvflxIp, int srvflxPort) = 0;
  virtual void destroyP2P() = 0;
  // TCP TURN: creates and launches the peer; false when that failed (no peer).
  virtual bool turnCreate(const std::string& ip, int port) = 0;
  virtual bool hasTurn() const = 0;
  virtual void destroyTurn() = 0;
  // TCP relay: creates the peer and connects it (onRelaySuccess runs inside); false when
  // creation or the connect failed (no peer).
  virtual bool relayCreate(const std::string& ip, int port, const std::string& sid) = 0;
  virtual bool hasRelay() const = 0;
  virtual void destroyRelay() = 0;

  // The player of the call.
  virtual bool createPlayer() = 0;
  virtual bool hasPlayer() const = 0;
  // Hands the channel's transport to the player; false when the channel has none.
  virtual bool setChannel(int channelMode) = 0;
  virtual void setDisplay(void* surface) = 0;
  virtual void enableVideoPlay(bool flag) = 0;
  virtual void enableAudioPlay(bool flag) = 0;
  virtual void enableAudioRecord(bool flag) = 0;
  virtual void prepare() = 0;
  // Makes the player's video report its first picture through onFirstFrame.
  virtual void installFirstFrameHook() = 0;
  // 0 when the player started.
  virtual int start() = 0;
  virtual void pauseAudioPlay() = 0;
  virtual void resumeAudioPlay() = 0;
  virtual void pauseAudioRecord() = 0;
  virtual void resumeAudioRecord() = 0;
  virtual void capture(const std::string& path, int width, int height) = 0;
  virtual void recordVideo(const std::string& path) = 0;
  virtual void stopRecordVideo() = 0;
  virtual void stop() = 0;
  // Destroys the player (not the transport) and drops it.
  virtual void destroyPlayer() = 0;

 protected:
  CallMediaEvents* events() const { return events_; }

 private:
  CallMediaEvents* events_ = nullptr;
};

}  // namespace lintel::viewer
