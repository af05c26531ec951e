// A scripted media side for call tests: it records every operation in order, reports events
// when the test says so, and fails what the test tells it to.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "viewer/Call/CallMedia.h"

namespace lintel::testing {

// Stands in for the engine in tests. The script fields decide what the operations return, the
// event methods pass straight to events() on the calling thread, and ops_ keeps the history as
// plain text. The mutex covers ops_ only, not the script fields or the state flags.
class FakeCallMedia : public viewer::CallMedia {
 public:
  // ---- Script
  bool p2pCreatable = true;
  bool turnCreatable = true;
  bool relayConnects = true;  // relayCreate reports success inside, as the engine does
  bool turnConnectsAtOnce = false;  // turnCreate reports success itself
  // With 2, createPlayer returns false, false and then true.
  int playerCreateFailures = 0;  // createPlayer fails this many times first
  int startResult = 0;
  // An arbitrary non-null address that is handed on and compared; it points at nothing and must
  // not be dereferenced.
  void* surface = reinterpret_cast<void*>(0x5eed);

  // ---- Events, as the engine would report them
  void gathered(const std::string& host, int hostPort, const std::string& srvflx, int srvflxPort) {
    events()->onSrvflxGathered(host, hostPort, srvflx, srvflxPort);
  }
  void p2pOk() { events()->onP2POk(); }
  void p2pError(int code) { events()->onP2PError(code); }
  void turnOk() { events()->onTurnSuccess(); }
  void turnError(int code) { events()->onTurnError(code); }
  void relayError(int code) { events()->onRelayError(code); }
  void firstFrame() { events()->onFirstFrame(); }

  // ---- What happened
  std::vector<std::string> ops() const {
    // Returns a copy, so did and count walk a snapshot while other threads may still add to the
    // list.
    std::lock_guard<std::mutex> lock(mutex_);
    return ops_;
  }
  bool did(const std::string& op) const {
    for (const auto& o : ops())
      if (o == op) return true;
    return false;
  }
  int count(const std::string& op) const {
    int n = 0;
    for (const auto& o : ops()) n += o == op;
    return n;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the history goes. The flags below stay, so a destroyP2P after clear is still noted if
    // P2P was there.
    ops_.clear();
  }
  // What exists at the moment. The create operations set these, the destroy operations reset them,
  // and a test may read them directly.
  bool p2p = false, turn = false, relay = false, player = false, display = false;

  // ---- CallMedia
  int globalInit() override { return note("globalInit"), inited_++ ? -1 : 0; }
  void* createDisplay(QWidget* parent) override {
    note("createDisplay");
    // Set even without a parent, when the caller gets null, so the matching releaseDisplay is
    // still recorded.
    display = true;
    return parent ? surface : nullptr;
  }
  void releaseDisplay() override {
    // Noted only while a display is held: a second release in a row leaves no second entry. The
    // destroy operations for P2P, TURN and relay follow the same rule.
    if (display) note("releaseDisplay");
    display = false;
  }
  bool p2pGather(const std::string& ip, int port) override {
    note("p2pGather " + ip + ":" + std::to_string(port));
    p2p = p2pCreatable;
    return p2p;
  }
  bool hasP2P() const override { return p2p; }
  void p2pPunch(const std::string& h, int hp, const std::string& s, int sp) override {
    note("punch " + h + ":" + std::to_string(hp) + " " + s + ":" + std::to_string(sp));
  }
  void destroyP2P() override {
    if (p2p) note("destroyP2P");
    p2p = false;
  }
  bool turnCreate(const std::string& ip, int port) override {
    note("turnCreate " + ip + ":" + std::to_string(port));
    // The flag is set before the event goes out, so a handler that calls hasTurn or setChannel
    // from inside onTurnSuccess already finds TURN there. If the handler destroys it, the return
    // value is false.
    turn = turnCreatable;
    if (turn && turnConnectsAtOnce) events()->onTurnSuccess();
    return turn;
  }
  bool hasTurn() const override { return turn; }
  void destroyTurn() override {
    if (turn) note("destroyTurn");
    turn = false;
  }
  bool relayCreate(const std::string& ip, int port, const std::string& sid) override {
    note("relayCreate " + ip + ":" + std::to_string(port) + " " + sid);
    relay = relayConnects;
    // Success is reported before relayCreate returns, so callers must cope with the handler
    // running inside their own call. With relayConnects false no event comes at all; the test
    // sends relayError itself if it wants one.
    if (relay) events()->onRelaySuccess();
    return relay;
  }
  bool hasRelay() const override { return relay; }
  void destroyRelay() override {
    if (relay) note("destroyRelay");
    relay = false;
  }
  bool createPlayer() override {
    note("createPlayer");
    if (playerCreateFailures > 0) {
      --playerCreateFailures;
      return false;
    }
    player = true;
    return true;
  }
  bool hasPlayer() const override { return player; }
  bool setChannel(int mode) override {
    note("setChannel " + std::to_string(mode));
    // Succeeds only for a transport that exists now: kChannelTurn without TURN gives false, and so
    // does a mode that is none of the three.
    return mode == viewer::kChannelP2P ? p2p : mode == viewer::kChannelTurn ? turn : mode == viewer::kChannelRelay && relay;
  }
  void setDisplay(void* s) override { note(s ? "setDisplay surface" : "setDisplay none"); }
  void enableVideoPlay(bool f) override { note(f ? "enableVideoPlay 1" : "enableVideoPlay 0"); }
  void enableAudioPlay(bool f) override { note(f ? "enableAudioPlay 1" : "enableAudioPlay 0"); }
  void enableAudioRecord(bool f) override { note(f ? "enableAudioRecord 1" : "enableAudioRecord 0"); }
  void prepare() override { note("prepare"); }
  void installFirstFrameHook() override { note("firstFrameHook"); }
  // The comma operator notes the call first and then yields startResult unchanged.
  int start() override { return note("start"), startResult; }
  void pauseAudioPlay() override { note("pauseAudioPlay"); }
  void resumeAudioPlay() override { note("resumeAudioPlay"); }
  void pauseAudioRecord() override { note("pauseAudioRecord"); }
  void resumeAudioRecord() override { note("resumeAudioRecord"); }
  void capture(const std::string& path, int w, int h) override {
    note("capture " + path + " " + std::to_string(w) + "x" + std::to_string(h));
  }
  void recordVideo(const std::string& path) override { note("recordVideo " + path); }
  void stopRecordVideo() override { note("stopRecordVideo"); }
  void stop() override { note("stop"); }
  void destroyPlayer() override {
    // Unlike the transports, this is noted even when no player exists, so a needless call shows up
    // in the history. stop leaves the player flag alone.
    note("destroyPlayer");
    player = false;
  }

 private:
  // Takes the lock for the one append and lets go before the caller raises any event. A handler
  // can therefore call back into the fake without a deadlock, since std::mutex cannot be locked
  // twice by one thread.
  void note(const std::string& op) {
    std::lock_guard<std::mutex> lock(mutex_);
    ops_.push_back(op);
  }
  mutable std::mutex mutex_;
  std::vector<std::string> ops_;
  // Counts the calls of globalInit: the first returns 0, every later one -1.
  int inited_ = 0;
};

}  // namespace lintel::testing
