// Calls through the engine bridge: the three transport objects, the player functions and the
// display view.
#include "viewer/Call/CallEngineMedia.h"

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <memory>

#include "platform/log.h"
#include "viewer/display/qt/IOSDisplayView.h"
#include "viewer/utils/log.h"

extern "C" {
#include <libavutil/log.h>
}
#include "viewer/qelto_player/transport_bridge.h"
#include "viewer/qelto_player/videocall_bridge.h"

namespace lintel::viewer {
namespace {

constexpr const char* kTag = "call";

// The video play device's first-picture hook carries no context: it reaches the events of
// the media that installed it.
std::atomic<CallMediaEvents*> g_firstFrameEvents{nullptr};

// Gets its target from the process-wide pointer, so with several media the last one to install the
// hook receives the picture.
void firstFrame(pin_t*) {
  if (CallMediaEvents* events = g_firstFrameEvents.load()) events->onFirstFrame();
}

// The cast is exact only because each user_data is filled from events(), already a
// CallMediaEvents*. Storing another pointer type there, such as the media itself, would break
// every callback.
CallMediaEvents* eventsOf(void* user_data) { return static_cast<CallMediaEvents*>(user_data); }

// Owns at most one transport of each kind and one player, while the view belongs to its parent
// widget. The player borrows its transport as a raw pointer, so a transport has to outlive the
// player's use of it.
class EngineMedia : public CallMedia {
 public:
  explicit EngineMedia(EngineCallMediaOptions options) : options_(std::move(options)) {}
  // The player goes before the transports because setChannel() gave it a pointer into one of them.
  ~EngineMedia() override {
    if (view_) view_->setWillGo({});  // the view may outlive this media; its hook may not
    if (player_) destroyPlayer();
    destroyP2P();
    destroyTurn();
    destroyRelay();
  }

  int globalInit() override { return nativeGlobalInit(); }

  // Any earlier view is dropped first, even when the configured surface is then returned. That
  // surface wins over the parent, so a null parent matters only without it.
  void* createDisplay(QWidget* parent) override {
    releaseDisplay();
    if (options_.surface) return options_.surface;
    if (!parent) return nullptr;
    view_ = new IOSDisplayView(QRect(0, 0, parent->width(), parent->height()), parent);  // owned by the parent
    view_->setParentView(parent);
    // Deleted by someone else (with its parent): the player goes first.
    view_->setWillGo([this] {
      // Cleared first, so that a releaseDisplay() made from onDisplayGoing() finds no view and
      // does not delete one that is already being destroyed.
      view_.clear();
      if (CallMediaEvents* e = events()) e->onDisplayGoing();
      // The handler may have destroyed the player already; this catches the case where it has not.
      if (player_) {
        LINTEL_LOGW(kTag, "the display view goes: its player stops first");
        destroyPlayer();
      }
    });
    view_->show();
    return view_->ioswindow();
  }
  // The hook is removed before the delete, so dropping the view here does not destroy the player.
  // The player's display pointer is left as it is, so drawing must have ended or moved to another
  // surface before this.
  void releaseDisplay() override {
    if (view_) {
      view_->setWillGo({});
      view_->hide();
      view_->setParent(nullptr);
      delete view_.data();
    }
    view_.clear();
  }

  // Callbacks and probe address are set before gather(), because events can come from the engine's
  // threads as soon as it starts. True means only that the transport exists; the outcome arrives
  // through onP2POk() or onP2PError().
  bool p2pGather(const std::string& stunIp, int stunPort) override {
    destroyP2P();
    p2p_ = std::make_unique<Transport_MyP2P>();
    // The pointer is copied now, so a later setEvents() does not reach this transport.
    p2p_->user_data = events();
    p2p_->on_srvflx_gathered = [](stun_t* s, const char* hostIp, int hostPort, const char* srvflxIp, int srvflxPort) {
      // A null address becomes empty text, since building a std::string from a null pointer is
      // undefined.
      eventsOf(s->user_data)->onSrvflxGathered(hostIp ? hostIp : "", hostPort, srvflxIp ? srvflxIp : "", srvflxPort);
    };
    p2p_->on_p2p_ok = [](stun_t* s, const char*, int, const char*, int) { eventsOf(s->user_data)->onP2POk(); };
    p2p_->on_p2p_error = [](stun_t* s, int code) { eventsOf(s->user_data)->onP2PError(code); };
    if (!options_.localProbeIp.empty()) p2p_->setLocalProbe(options_.localProbeIp.c_str(), options_.localProbePort);
    p2p_->gather(stunIp.c_str(), stunPort);
    // The inner transport pointer is the only sign of failure. Dropping the wrapper keeps hasP2P()
    // false and a later destroyP2P() without effect.
    if (!p2p_->_p2p) {
      p2p_.reset();
      return false;
    }
    return true;
  }
  bool hasP2P() const override { return p2p_ && p2p_->_p2p; }
  void p2pPunch(const std::string& hostIp, int hostPort, const std::string& srvflxIp, int srvflxPort) override {
    if (hasP2P()) p2p_->punch(p2p_->_p2p, hostIp.c_str(), hostPort, srvflxIp.c_str(), srvflxPort);
  }
  void destroyP2P() override {
    if (p2p_) p2p_->destroy();
    p2p_.reset();
  }

  // True means the peer was launched, not that it is usable: that is reported later by
  // onTurnSuccess().
  bool turnCreate(const std::string& ip, int port) override {
    destroyTurn();
    turn_ = std::make_unique<Transport_MyTurn>();
    turn_->user_data = events();
    turn_->on_success = [](pin_t*, void* user_data) { eventsOf(user_data)->onTurnSuccess(); };
    turn_->on_error = [](pin_t*, int code, void* user_data) { eventsOf(user_data)->onTurnError(code); };
    turn_->create(ip.c_str(), port);
    if (!turn_->tcpturn) {
      turn_.reset();
      return false;
    }
    return true;
  }
  bool hasTurn() const override { return turn_ && turn_->tcpturn; }
  void destroyTurn() override {
    if (turn_) turn_->destroy();
    turn_.reset();
  }

  // onRelaySuccess() runs inside create(), before this method returns. Its handler must not call
  // destroyRelay(), which would free the wrapper while create() is still running on it.
  bool relayCreate(const std::string& ip, int port, const std::string& sid) override {
    destroyRelay();
    relay_ = std::make_unique<Transport_MyRelay>();
    relay_->user_data = events();
    relay_->on_relay_success = [](pin_t*, void* user_data) { eventsOf(user_data)->onRelaySuccess(); };
    relay_->on_relay_error = [](pin_t*, int code, void* user_data) { eventsOf(user_data)->onRelayError(code); };
    relay_->create(ip.c_str(), port, sid.c_str());
    if (!relay_->tcprelay) {
      relay_.reset();
      return false;
    }
    return true;
  }
  bool hasRelay() const override { return relay_ && relay_->tcprelay; }
  void destroyRelay() override {
    // The relay is closed through the peer's own function pointer, so both the peer and that
    // pointer are checked before the wrapper is freed.
    if (relay_ && relay_->tcprelay && relay_->tcprelay->destroy) relay_->tcprelay->destroy(relay_->tcprelay);
    relay_.reset();
  }

  // Expects that no player exists: the pointer is overwritten, so destroyPlayer() comes first when
  // a call is replaced.
  bool createPlayer() override {
    player_ = VideoCall_nativeCreate();
    return player_ != nullptr;
  }
  bool hasPlayer() const override { return player_ != nullptr; }
  // Needs a player. Mode 1001 without a TURN peer, or mode 0, returns false and leaves the
  // player's channel untouched; there is no fallback to another transport.
  bool setChannel(int channelMode) override {
    pin_t* transport = nullptr;
    if (channelMode == kChannelP2P && hasP2P()) transport = stun_pin(p2p_->_p2p);
    else if (channelMode == kChannelTurn && hasTurn()) transport = turn_->tcpturn;
    else if (channelMode == kChannelRelay && hasRelay()) transport = relay_->tcprelay;
    if (!transport) return false;
    VideoCall_nativeSetChannel(player_, transport);
    return true;
  }
  // The surface is not remembered: set before createPlayer(), it is lost.
  void setDisplay(void* surface) override {
    if (player_) player_->display = surface;
  }
  // This and the other plain forwarders pass player_ on unchecked, so they belong between a
  // successful createPlayer() and destroyPlayer().
  void enableVideoPlay(bool flag) override { VideoCall_nativeEnableVideoPlay(player_, flag); }
  void enableAudioPlay(bool flag) override { VideoCall_nativeEnableAudioPlay(player_, flag); }
  void enableAudioRecord(bool flag) override { VideoCall_nativeEnableAudioRecord(player_, flag); }
  void prepare() override { VideoCall_nativePrepare(player_); }
  void installFirstFrameHook() override {
    if (!player_ || !player_->vplay_device) {
      LINTEL_LOGW(kTag, "no video play device for the first-picture hook");
      return;
    }
    // The target is stored before the hook is installed, so the first picture cannot find it
    // unset.
    g_firstFrameEvents = events();
    player_->vplay_device->first_frame_hook = &firstFrame;
  }
  int start() override { return VideoCall_nativeStart(player_); }
  void pauseAudioPlay() override { VideoCall_nativePauseAudioPlay(player_); }
  void resumeAudioPlay() override { VideoCall_nativeResumeAudioPlay(player_); }
  void pauseAudioRecord() override { nativePauseAudioRecord(player_); }
  void resumeAudioRecord() override { VideoCall_nativeResumeAudioRecord(player_); }
  void capture(const std::string& path, int width, int height) override {
    VideoCall_capture(player_, path.c_str(), width, height);
  }
  void recordVideo(const std::string& path) override { VideoCall_recordVideo(player_, path.c_str()); }
  void stopRecordVideo() override { VideoCall_stop_recordVideo(player_); }
  void stop() override { VideoCall_nativeStop(player_); }
  // Clearing the pointer makes repeated calls harmless, which matters because the caller, the
  // view's hook and the destructor can each get here.
  void destroyPlayer() override {
    if (!player_) return;
    VideoCall_nativeDestroy(player_);  // frees the player
    player_ = nullptr;
  }

 private:
  EngineCallMediaOptions options_;
  // Becomes null by itself when Qt deletes the view along with its parent.
  QPointer<IOSDisplayView> view_;
  std::unique_ptr<Transport_MyP2P> p2p_;
  std::unique_ptr<Transport_MyTurn> turn_;
  std::unique_ptr<Transport_MyRelay> relay_;
  qelto_player_t* player_ = nullptr;
};

}  // namespace

std::shared_ptr<CallMedia> makeEngineCallMedia(const EngineCallMediaOptions& options) {
  return std::make_shared<EngineMedia>(options);
}

bool engineCallMediaAvailable() { return true; }

void sendEngineLinesToLog() {
  log_set_sink(
      [](int level, const char* line, size_t len, void*) {
        using lintel::platform::LogLevel;
        // Engine levels rise with severity, whereas FFmpeg's below fall: there a smaller number is
        // worse.
        const LogLevel to = level <= LOG_LEVEL_INFO   ? LogLevel::Debug
                            : level == LOG_LEVEL_WARN ? LogLevel::Warning
                                                      : LogLevel::Error;
        if (static_cast<int>(to) < static_cast<int>(lintel::platform::logThreshold())) return;
        while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r')) --len;
        lintel::platform::logLine(to, "engine", std::string(line, len));
      },
      nullptr);
  // The FFmpeg libraries under the engine complain about every unit of a live stream they
  // cannot make a picture of (parameter sets alone, a loss): those are debug lines too; only
  // their fatal errors are errors.
  av_log_set_callback([](void* avcl, int level, const char* fmt, va_list vl) {
    using lintel::platform::LogLevel;
    // FFmpeg calls a custom callback whatever its level setting, so the setting has to be applied
    // here.
    if (level > av_log_get_level()) return;
    // AV_LOG_FATAL and the more severe AV_LOG_PANIC become errors; AV_LOG_ERROR is numerically
    // greater and so becomes a debug line.
    const LogLevel to = level <= AV_LOG_FATAL ? LogLevel::Error : LogLevel::Debug;
    if (static_cast<int>(to) < static_cast<int>(lintel::platform::logThreshold())) return;
    // FFmpeg may build one line from several calls and notes here whether the next piece starts a
    // new line. The value must survive between calls, and one per thread keeps parallel decoders
    // from disturbing each other.
    thread_local int printPrefix = 1;
    char line[1024];
    va_list copy;
    // Formatting consumes the argument list, so it works on a copy and leaves the caller's list
    // usable.
    va_copy(copy, vl);
    av_log_format_line2(avcl, level, fmt, copy, line, sizeof line, &printPrefix);
    va_end(copy);
    // Measured from the buffer, because a message over 1023 characters is cut to fit.
    size_t len = strnlen(line, sizeof line);
    while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r')) --len;
    if (len > 0) lintel::platform::logLine(to, "ffmpeg", std::string(line, len));
  });
}

}  // namespace lintel::viewer
