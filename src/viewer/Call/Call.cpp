/*
 * Drives one call from opening to hang-up, on state shared by the whole process. makeCall resets
 * that state, sends the "open" messages, starts gathering and schedules the tick; the cloud's
 * answers enter at handleMessage, while the engine's events raise readiness flags. Both routes
 * meet in callUpdate, which picks a channel once per call, tells the viewer and hands over to
 * startPlay. A started player stops the tick; a call that finds no channel ends its wait in
 * ifTimeout. hangup sends the "close", releases player, channels and view in that order, and moves
 * the generation on so that work still queued for the call is dropped.
 */
#include "viewer/Call/Call.h"

#include <QJsonValue>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "platform/log.h"
#include "platform/notification_center.h"
#include "platform/queues.h"
#include "platform/user_defaults.h"
#include "viewer/Call/CallEngineMedia.h"
#include "viewer/WebSocket/Tools.h"
#include "viewer/WebSocket/WebSocketClient.h"

using lintel::platform::mainQueue;
using lintel::platform::NotificationCenter;
using lintel::platform::UserDefaults;
using lintel::platform::Value;
using namespace lintel::viewer;

namespace lintel::viewer {

QString jsonEscaped(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    switch (c.unicode()) {
      case '"': out += QLatin1String("\\\""); break;
      case '\\': out += QLatin1String("\\\\"); break;
      case '\b': out += QLatin1String("\\b"); break;
      case '\f': out += QLatin1String("\\f"); break;
      case '\n': out += QLatin1String("\\n"); break;
      case '\r': out += QLatin1String("\\r"); break;
      case '\t': out += QLatin1String("\\t"); break;
      default:
        if (c.unicode() < 0x20) out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else out += c;
    }
  }
  return out;
}

QString callMessageText(const QString& method, const QString& from, const QString& to, const QString& state,
                        const QString& sid, const CallExtras& extras) {
  // The five values go in through one arg call, which replaces all the places in a single pass.
  // With chained calls a value that itself contains "%2" would be taken for a place and filled
  // with the next value. The pairs below are added the same way.
  QString text = QStringLiteral("{\"method\":\"%1\",\"from\":\"%2\",\"to\":\"%3\",\"state\":\"%4\",\"sid\":\"%5\"")
                     .arg(jsonEscaped(method), jsonEscaped(from), jsonEscaped(to), jsonEscaped(state), jsonEscaped(sid));
  for (const auto& [key, value] : extras)
    text += QStringLiteral(",\"%1\":\"%2\"").arg(jsonEscaped(key), jsonEscaped(value));
  text += QLatin1Char('}');
  return text;
}

// "host:3478" gives ("host", 3478). "host", "host:", ":3478", "host:0" and "host:70000" give
// nothing, and so does an IPv6 literal, because its colons split it into more than two parts.
std::optional<std::pair<QString, int>> splitAddress(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(':'));
  if (parts.size() != 2 || parts[0].isEmpty()) return std::nullopt;
  bool ok = false;
  const int port = parts[1].toInt(&ok);
  if (!ok || port <= 0 || port > 65535) return std::nullopt;
  return std::make_pair(parts[0], port);
}

}  // namespace lintel::viewer

namespace {

constexpr const char* kTag = "call";

// The process-wide state of the call. Texts and the rest are the main thread's; the flags
// and the channel code are also read and written by the engine's threads.
struct CallState {
  QString callSid, p2pSid, turnSid, relaySid, ownUid, peerUid;
  QString hostIp, srvflxIp;
  int hostPort = 0, srvflxPort = 0;
  void* nativeWindow = nullptr;
  bool video = false;
  int tickCount = 0;
  bool active = false;
  bool screenKeptOn = false;
  QString audioCategory;
  // The loudspeaker state asked for while playing had not shown a picture yet.
  std::optional<bool> requestedSound;

  std::atomic<bool> update{false}, callOk{false}, punchOk{false}, turnOk{false}, relayOk{false}, play{false};
  std::atomic<int> channelMode{kChannelNone};
  // Counts calls opened and ended: work handed to the main thread by the engine's threads is
  // dropped when it no longer matches.
  std::atomic<std::uint64_t> generation{0};

  // Keeps the Call alive while its tick runs, since the queued task holds only a weak pointer. A
  // tickTask of 0 means no task is waiting, which is also the case while a tick is being carried
  // out.
  std::shared_ptr<Call> tickOwner;
  lintel::platform::TaskId tickTask = 0;

  std::mutex sidMutex;  // the call session id as the engine's threads see it
  QString sharedCallSid;
};

CallState& state() {
  static CallState s;
  return s;
}

// The mutex guards every field here, as media and sender are fetched from the engine's threads as
// well as the main one. It isn't recursive: code that holds it must not call back into a function
// that takes it.
struct Settings {
  std::mutex mutex;
  std::shared_ptr<CallMedia> media;
  Call::Sender sender;
  std::chrono::milliseconds tickInterval{1000};
  std::chrono::milliseconds snapshotWait{400};
};

Settings& settings() {
  static Settings s;
  return s;
}

void send(const QString& text) {
  Call::Sender sender;
  {
    // The sender is copied under the lock and called after it is released, so a sender that itself
    // reaches for the settings doesn't deadlock, and a setSender in the meantime can't destroy the
    // function while it runs.
    std::lock_guard<std::mutex> lock(settings().mutex);
    sender = settings().sender;
  }
  if (sender) sender(text);
  else WebSocketClient::sharedInstance().sendData(text);
}

void post(const char* name, std::any object = {}) { NotificationCenter::defaultCenter().post(name, {}, std::move(object)); }

void setSharedSid(const QString& sid) {
  std::lock_guard<std::mutex> lock(state().sidMutex);
  state().sharedCallSid = sid;
}

QString sharedSid() {
  std::lock_guard<std::mutex> lock(state().sidMutex);
  return state().sharedCallSid;
}

// Runs `work` on the main thread unless the call it was meant for has ended by then.
void onMainForThisCall(std::function<void()> work) {
  // The generation is read when the event arrives, not when the work runs. If it is 7 here and a
  // hang-up raises it to 8 before the main queue gets to the task, the comparison fails and the
  // work is skipped instead of touching the next call's state.
  const std::uint64_t generation = state().generation.load();
  mainQueue().post([generation, work = std::move(work)] {
    if (state().generation.load() != generation) return;
    work();
  });
}

void stopTick() {
  CallState& s = state();
  if (s.tickTask) mainQueue().cancel(s.tickTask);
  s.tickTask = 0;
  // This may drop the last reference to the Call. During a tick the task's own "self" still holds
  // it, so ifTimeout can go on after calling here.
  s.tickOwner.reset();
}

void writeDefault(const char* key, const QString& value) {
  auto& defaults = UserDefaults::standardUserDefaults();
  defaults.setObject(Value(value.toStdString()), key);
  defaults.synchronize();
}

// Releases the player and every channel of the current call.
void releaseMedia() {
  // The player goes first, then the channels it may be playing on; stop is called only for a
  // player that did start. The flag play is cleared last and the call stays active, so after a
  // give-up a ring is still declined as busy until hangup runs.
  CallState& s = state();
  const auto media = Call::media();
  if (media->hasPlayer()) {
    if (s.play) media->stop();
    media->destroyPlayer();
  }
  std::this_thread::sleep_for(std::chrono::microseconds(500));
  Call::destoryP2P();
  Call::destoryTurn();
  media->destroyRelay();
  s.play = false;
}

// The engine's events.
class Events : public CallMediaEvents {
 public:
  void onSrvflxGathered(const std::string& hostIp, int hostPort, const std::string& srvflxIp, int srvflxPort) override {
    onMainForThisCall([host = QString::fromStdString(hostIp), hostPort, srvflx = QString::fromStdString(srvflxIp),
                       srvflxPort] {
      CallState& s = state();
      s.hostIp = host;
      s.hostPort = hostPort;
      s.srvflxIp = srvflx;
      s.srvflxPort = srvflxPort;
      // The peer-to-peer session id is made only now, unlike the relay and TURN ids, because the
      // "open" has to carry the gathered addresses. Until this runs p2pSid is empty and sendMsg
      // would refuse a "punch" message.
      s.p2pSid = Call::createSessionID();
      Call::sendMsg(QStringLiteral("punch"), QStringLiteral("open"), s.p2pSid,
                    {{QStringLiteral("host"), QStringLiteral("%1:%2").arg(host).arg(hostPort)},
                     {QStringLiteral("srvflx"), QStringLiteral("%1:%2").arg(srvflx).arg(srvflxPort)}});
    });
  }
  void onP2POk() override {
    // The flag is raised at once on the engine's thread, where the next tick can see it; only the
    // message goes through the main thread, since it reads the session id kept there.
    state().punchOk = true;
    onMainForThisCall([] { Call::sendMsg(QStringLiteral("punch"), QStringLiteral("ok"), state().p2pSid); });
  }
  void onP2PError(int code) override {
    LINTEL_LOGW(kTag, "peer-to-peer channel failed (%d)", code);
    state().punchOk = false;
    // A failure matters to the call only when this channel is the chosen one; otherwise clearing
    // the flag just takes it out of the choice. The id comes from sharedSid because callSid
    // belongs to the main thread and can't be read here.
    if (state().channelMode == kChannelP2P) post(kCallCloseNotification, QJsonObject{{"sid", sharedSid()}});
  }
  void onTurnSuccess() override { state().turnOk = true; }
  void onTurnError(int code) override {
    LINTEL_LOGW(kTag, "TURN channel failed (%d)", code);
    state().turnOk = false;
    if (state().channelMode == kChannelTurn) post(kCallCloseNotification, QJsonObject{{"sid", sharedSid()}});
  }
  void onRelaySuccess() override { state().relayOk = true; }
  void onRelayError(int code) override {
    LINTEL_LOGW(kTag, "relay channel failed (%d)", code);
    state().relayOk = false;
  }
  void onFirstFrame() override {
    post(kVideoPlayingNotification);
    onMainForThisCall([] {
      CallState& s = state();
      // A wish made before the picture came wins over the stored setting; without one, any stored
      // text other than "0" turns the sound on. The picture may arrive while startPlay is still
      // running, but this work waits in the main queue until startPlay has returned, so play is
      // already set and the two calls below take effect.
      bool soundOn;
      if (s.requestedSound) soundOn = *s.requestedSound;
      else soundOn = UserDefaults::standardUserDefaults().stringForKey(kIsOpenMicroKey) != "0";
      s.requestedSound.reset();
      if (soundOn) Call::resumeAudioPlay();
      else Call::pauseAudioPlay();
    });
  }
  void onDisplayGoing() override {
    // The screen that held the call went without hanging up (the window closed under it):
    // the call ends as a hang-up would, its viewer told, before the view is released.
    if (!state().active) return;
    LINTEL_LOGW(kTag, "the call's view goes during the call: hung up");
    Call::hangup(QString());
  }
};

Events& events() {
  static Events e;
  return e;
}

}  // namespace

// ---- Wiring ------------------------------------------------------------------------------------

void Call::setMedia(std::shared_ptr<CallMedia> media) {
  // The events are attached before the media is published under the lock, so another thread can't
  // pick it up without them. The Events object is static and outlives any media. Setting null
  // makes the next media() build the engine's own.
  if (media) media->setEvents(&events());
  std::lock_guard<std::mutex> lock(settings().mutex);
  settings().media = std::move(media);
}

std::shared_ptr<CallMedia> Call::media() {
  std::lock_guard<std::mutex> lock(settings().mutex);
  if (!settings().media) {
    // Building happens under the settings lock so that two threads can't each make one. Neither
    // the factory nor setEvents may therefore call back into media() or another function that
    // takes this lock. The returned pointer keeps the media alive for the caller even if setMedia
    // replaces it meanwhile.
    settings().media = makeEngineCallMedia();
    settings().media->setEvents(&events());
  }
  return settings().media;
}

void Call::setSender(Sender sender) {
  std::lock_guard<std::mutex> lock(settings().mutex);
  settings().sender = std::move(sender);
}

void Call::setTickInterval(std::chrono::milliseconds interval) {
  std::lock_guard<std::mutex> lock(settings().mutex);
  // Read when a tick is scheduled, so a tick already waiting keeps its old delay.
  settings().tickInterval = interval;
}

void Call::setSnapshotWait(std::chrono::milliseconds wait) {
  std::lock_guard<std::mutex> lock(settings().mutex);
  settings().snapshotWait = wait;
}

std::chrono::milliseconds Call::snapshotWait() {
  std::lock_guard<std::mutex> lock(settings().mutex);
  return settings().snapshotWait;
}

CallStatus Call::status() {
  // Call this on the main thread, as the texts are read without a lock. The atomics are loaded one
  // after another, so an engine event in between can show in one flag and not in another. Ticking
  // is judged by the owner and not the task, and so stays true during the tick itself.
  const CallState& s = state();
  CallStatus out;
  out.active = s.active;
  out.update = s.update;
  out.callOk = s.callOk;
  out.punchOk = s.punchOk;
  out.turnOk = s.turnOk;
  out.relayOk = s.relayOk;
  out.play = s.play;
  out.video = s.video;
  out.channelMode = s.channelMode;
  out.tickCount = s.tickCount;
  out.ticking = s.tickOwner != nullptr;
  out.hasNativeWindow = s.nativeWindow != nullptr;
  out.screenKeptOn = s.screenKeptOn;
  out.audioSessionCategory = s.audioCategory;
  out.callSid = s.callSid;
  out.p2pSid = s.p2pSid;
  out.turnSid = s.turnSid;
  out.relaySid = s.relaySid;
  out.ownUid = s.ownUid;
  out.peerUid = s.peerUid;
  return out;
}

// ---- Opening a call ----------------------------------------------------------------------------

QString Call::makeCall(const QString& deviceUid, bool isVideoCall, QWidget* showView) {
  if (deviceUid.isEmpty()) {
    LINTEL_LOGW(kTag, "makeCall without a device uid");
    return QString();
  }
  CallState& s = state();
  const auto media = Call::media();
  if (s.active) {
    // One call at a time: the previous call is ended at its viewer and released before the
    // new one takes the state; a call dropped silently would leave its viewer streaming.
    LINTEL_LOGW(kTag, "a call is still open; it is hung up first");
    hangup(QString());
  }
  s.video = isVideoCall;
  // The order matters: hangup above releases the old view, so the new one can be made only after
  // it, and initVariables clears nativeWindow, so the surface waits in a local until that has run.
  // The video flag is left alone by initVariables and can be set earlier.
  void* surface = media->createDisplay(showView);
  initVariables();
  s.active = true;
  s.nativeWindow = surface;  // none without a view to draw in
  configureAVAudioSession(QStringLiteral("AVAudioSessionCategoryPlayAndRecord"));
  s.screenKeptOn = true;
  media->globalInit();

  // The peer uid must be in place before the first sendMsg, which drops messages without one, and
  // the call's "open" goes out before those of its channels.
  s.peerUid = deviceUid;
  s.ownUid = Tools::readUid();
  s.callSid = createSessionID();
  setSharedSid(s.callSid);
  sendMsg(QStringLiteral("call"), QStringLiteral("open"), s.callSid);
  post(kPreparePlayNotification);
  startRelay();
  startP2P();
  startTurn();
  // shared_from_this needs the Call to be owned by a shared_ptr already; on an instance that
  // isn't, it throws std::bad_weak_ptr.
  s.tickOwner = shared_from_this();
  scheduleTick();
  return s.callSid;
}

void Call::initVariables() {
  CallState& s = state();
  // Moved on before anything is cleared, so work queued for an earlier call no longer matches. The
  // flags video, active and screenKeptOn and the tick are not reset here; makeCall and hangup look
  // after them.
  ++s.generation;
  s.update = s.callOk = s.punchOk = s.turnOk = s.relayOk = s.play = false;
  s.ownUid.clear();
  s.peerUid.clear();
  s.callSid.clear();
  s.p2pSid.clear();
  s.turnSid.clear();
  s.relaySid.clear();
  s.hostIp.clear();
  s.srvflxIp.clear();
  s.hostPort = s.srvflxPort = 0;
  s.nativeWindow = nullptr;
  s.channelMode = kChannelNone;
  s.tickCount = 0;
  s.requestedSound.reset();
  setSharedSid(QString());
}

void Call::configureAVAudioSession(const QString& category) {
  // The audio devices are the engine's; the session only records what the call asked for
  // (play and record, loudspeaker by default).
  state().audioCategory = category;
  LINTEL_LOGI(kTag, "audio session %s, loudspeaker by default", qPrintable(category));
}

void Call::scheduleTick() {
  std::chrono::milliseconds interval;
  {
    std::lock_guard<std::mutex> lock(settings().mutex);
    interval = settings().tickInterval;
  }
  std::weak_ptr<Call> weak = weak_from_this();
  // One task is one tick, and each tick books the next. A tick whose Call is gone, or is no longer
  // the owner, ends the chain.
  state().tickTask = mainQueue().postAfter(interval, [weak] {
    const auto self = weak.lock();
    CallState& s = state();
    if (!self || s.tickOwner != self) return;
    // Cleared before the tick's work, so that stopTick doesn't cancel the task now running and the
    // check below can tell whether a new one was booked. If the work stopped the tick, the owner
    // is gone and nothing follows; if it opened a new call on this same object, that call's task
    // is already waiting and a second chain must not start.
    s.tickTask = 0;
    self->ifTimeout();
    if (s.tickOwner == self && s.tickTask == 0) self->scheduleTick();
  });
}

void Call::ifTimeout() {
  CallState& s = state();
  if (s.play) {
    stopTick();
    s.tickCount = 0;
    return;
  }
  // With a limit of 30, ticks 1 to 31 raise the count from 0 to 31, and tick 32 finds 31 > 30 and
  // gives up: about 32 seconds at the default interval. The log adds one to name that last tick.
  if (s.tickCount > kTickLimit) {
    LINTEL_LOGW(kTag, "no channel after %d ticks: the call gives up", s.tickCount + 1);
    stopTick();
    s.tickCount = 0;
    // Nothing will carry this call: every channel started (and a player that failed to
    // start) goes now; the rest waits for the hang-up.
    releaseMedia();
    post(kTimeoutNotification);
    return;
  }
  // The order of the tests is the preference among ready channels. With TURN and the relay both
  // ready and no punch, the code is 3333 and TURN is taken. If the player then fails to start,
  // update stays set, so later ticks don't choose again but count on to the limit.
  if (!s.update && s.callOk) {
    int code = 0;
    if (s.punchOk) code = kUpdateP2P;
    else if (s.turnOk) code = kUpdateTurn;
    else if (s.relayOk) code = kUpdateRelay;
    if (code) {
      callUpdate(code);
      return;
    }
  }
  ++s.tickCount;
}

// ---- Signalling --------------------------------------------------------------------------------

QString Call::createSessionID() {
  // Seeded once per process: an unseeded generator would hand every phone, at every start,
  // the same series of ids, and the cloud tells calls apart by them.
  static std::mutex mutex;
  static std::mt19937 generator{std::random_device{}()};
  static const char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  // Both ends are included, which matches the 36 letters of the alphabet. The generator is shared
  // and not thread-safe, hence the lock around its use.
  std::uniform_int_distribution<int> pick(0, 35);
  std::lock_guard<std::mutex> lock(mutex);
  QString id;
  id.reserve(16);
  for (int i = 0; i < 16; ++i) id += QLatin1Char(kAlphabet[pick(generator)]);
  return id;
}

void Call::sendMsg(const QString& method, const QString& state_, const QString& session, const CallExtras& othermsg) {
  CallState& s = state();
  if (s.ownUid.isEmpty()) s.ownUid = Tools::readUid();
  if (s.peerUid.isEmpty() || session.isEmpty()) {
    LINTEL_LOGW(kTag, "SendMsg--> strTo/strsid is null;");
    return;
  }
  send(callMessageText(method, s.ownUid, s.peerUid, state_, session, othermsg));
}

void Call::sendMsg(const QString& method, const QString& state_, const QString& session, const QString& from,
                   const QString& to, const CallExtras& othermsg) {
  // Doesn't touch the call state, so it can answer a ring while no call is open or another one is
  // up.
  send(callMessageText(method, from.isEmpty() ? Tools::readUid() : from, to, state_, session, othermsg));
}

void Call::startRelay() {
  state().relaySid = createSessionID();
  sendMsg(QStringLiteral("relay"), QStringLiteral("open"), state().relaySid,
          {{QStringLiteral("srvflx"), Tools::readSrvflx()}});
}

void Call::startTurn() {
  state().turnSid = createSessionID();
  sendMsg(QStringLiteral("turn"), QStringLiteral("open"), state().turnSid,
          {{QStringLiteral("srvflx"), Tools::readSrvflx()}});
}

void Call::startP2P() {
  // Sends nothing itself: the gathered addresses come back through onSrvflxGathered, which sends
  // the "punch" message. A failure here is only logged, and the call goes on with the relay and
  // TURN.
  const QString ip = Tools::readStunip();
  const auto port = Tools::readStunport();
  if (!media()->p2pGather(ip.toStdString(), static_cast<int>(port)))
    LINTEL_LOGW(kTag, "peer-to-peer transport not created");
}

void Call::startPunch(const QString& host, const QString& srvflx) {
  const auto h = splitAddress(host);
  const auto r = splitAddress(srvflx);
  if (!h || !r) {
    LINTEL_LOGW(kTag, "punch: addresses \"%s\" / \"%s\" unusable", qPrintable(host), qPrintable(srvflx));
    return;
  }
  const auto m = media();
  // The "try" path doesn't look at whether a call is active, so this test is what stops a punch
  // that has no transport to run on.
  if (!m->hasP2P()) {
    LINTEL_LOGW(kTag, "punch: no peer-to-peer transport");
    return;
  }
  m->p2pPunch(h->first.toStdString(), h->second, r->first.toStdString(), r->second);
}

void Call::doTurnpeer(const QString& address) {
  const auto a = splitAddress(address);
  if (!a) {
    LINTEL_LOGW(kTag, "turn: server address \"%s\" unusable", qPrintable(address));
    return;
  }
  const auto m = media();
  if (m->hasTurn()) destoryTurn();  // a second answer replaces the first peer
  // Success means only that the peer exists. The channel becomes a candidate when onTurnSuccess
  // raises turnOk, and the tick then finds it.
  if (!m->turnCreate(a->first.toStdString(), a->second)) LINTEL_LOGW(kTag, "turn: peer not made");
}

void Call::doRelaypeer(const QString& address) {
  const auto a = splitAddress(address);
  if (!a) {
    LINTEL_LOGW(kTag, "relay: server address \"%s\" unusable", qPrintable(address));
    return;
  }
  const auto m = media();
  if (m->hasRelay()) {
    // The flag spoke for the peer being replaced. Left set, it would let the tick choose the relay
    // before the new peer has reported success.
    state().relayOk = false;
    m->destroyRelay();
  }
  if (!m->relayCreate(a->first.toStdString(), a->second, state().relaySid.toStdString()))
    LINTEL_LOGW(kTag, "relay: peer not made");
}

void Call::handleMessage(const QJsonObject& message) {
  const QString method = Tools::textValue(message.value(QStringLiteral("method")));
  if (method == QLatin1String("call")) doCallstatusMessage(message);
  else if (method == QLatin1String("punch")) doPunchstatusMessage(message);
  else if (method == QLatin1String("turn")) doTurnstatusMessage(message);
  else if (method == QLatin1String("relay")) doRelaystatusMessage(message);
}

void Call::doCallstatusMessage(const QJsonObject& message) {
  const QString st = Tools::textValue(message.value(QStringLiteral("state")));
  if (st == QLatin1String("ok")) {
    if (!state().active) return;
    state().callOk = true;
    // This code matches no branch in callUpdate, so with no channel chosen yet the call returns
    // without starting anything. What counts is callOk, which lets the next tick, or a "punch"
    // "ok", make the choice.
    callUpdate(kUpdateCallOk);
  } else if (st == QLatin1String("open")) {
    // A ring. While a call is up the ring is declined as busy (a "close" of its session) and
    // the call goes on untouched; otherwise it is acknowledged with "try".
    const QString sid = Tools::textValue(message.value(QStringLiteral("sid")));
    const QString from = Tools::textValue(message.value(QStringLiteral("from")));
    const bool busy = state().active;
    if (busy) LINTEL_LOGI(kTag, "ring %s of %s declined: a call is up", qPrintable(sid), qPrintable(from));
    // The answer goes back the way the ring came, so the ring's "to" is sent as "from" and its
    // "from" as "to".
    sendMsg(QStringLiteral("call"), busy ? QStringLiteral("close") : QStringLiteral("try"), sid,
            Tools::textValue(message.value(QStringLiteral("to"))), from, {});
  }
}

void Call::doPunchstatusMessage(const QJsonObject& message) {
  const QString st = Tools::textValue(message.value(QStringLiteral("state")));
  if (st == QLatin1String("try")) {
    doPunchTryMessage(message);
  } else if (st == QLatin1String("ok")) {
    if (!state().active) return;
    state().punchOk = true;
    // Tried at once instead of at the next tick. If the viewer hasn't accepted yet, callOk is
    // false and nothing is chosen; punchOk stays set for the tick to find later.
    callUpdate(kUpdateP2P);
  }
}

void Call::doPunchTryMessage(const QJsonObject& message) {
  startPunch(Tools::textValue(message.value(QStringLiteral("host"))),
             Tools::textValue(message.value(QStringLiteral("srvflx"))));
}

void Call::doTurnstatusMessage(const QJsonObject& message) {
  if (Tools::textValue(message.value(QStringLiteral("state"))) != QLatin1String("ok") || !state().active) return;
  const QString relay = Tools::textValue(message.value(QStringLiteral("relay")));
  if (!relay.isEmpty()) doTurnpeer(relay);
}

void Call::doRelaystatusMessage(const QJsonObject& message) {
  if (Tools::textValue(message.value(QStringLiteral("state"))) != QLatin1String("ok") || !state().active) return;
  const QString relay = Tools::textValue(message.value(QStringLiteral("relay")));
  if (!relay.isEmpty()) doRelaypeer(relay);
}

// ---- Choosing and playing ----------------------------------------------------------------------

void Call::callUpdate(int code) {
  CallState& s = state();
  // One choice per call: once update is set, later codes are ignored, even when a preferred
  // channel becomes ready afterwards. Each branch checks callOk and its own flag again, so a code
  // alone can't select a channel that isn't ready.
  if (s.update || s.play) return;
  QString channelId;
  QString type;
  if (code == kUpdateP2P && s.callOk && s.punchOk) {
    s.channelMode = kChannelP2P;
    channelId = s.p2pSid;
    type = QStringLiteral("p2p");
  } else if (code == kUpdateTurn && s.callOk && s.turnOk) {
    s.channelMode = kChannelTurn;
    channelId = s.turnSid;
    type = QStringLiteral("turn");
  } else if (code == kUpdateRelay && s.callOk && s.relayOk) {
    s.channelMode = kChannelRelay;
    channelId = s.relaySid;
    type = QStringLiteral("relay");
  }
  if (s.channelMode == kChannelNone) {
    LINTEL_LOGD(kTag, "CHANNELMOD = 0!");
    return;
  }
  // Set before the player is tried, so a failed start doesn't send a second "update". The viewer
  // is told the channel's session id and type before playing begins here.
  s.update = true;
  sendMsg(QStringLiteral("call"), QStringLiteral("update"), s.callSid,
          {{QStringLiteral("channid"), channelId}, {QStringLiteral("type"), type}});
  if (const int result = startPlay(); result != 0) LINTEL_LOGE(kTag, "call play fail! (%d)", result);
}

int Call::startPlay() {
  CallState& s = state();
  const auto m = media();
  // A player that can't be made gets one more attempt before the call returns -1. On the later
  // failures the player stays until releaseMedia destroys it.
  if (!m->createPlayer() && !m->createPlayer()) return -1;
  if (!m->setChannel(s.channelMode)) {
    LINTEL_LOGE(kTag, "the chosen channel %d has no transport", s.channelMode.load());
    return -1;
  }
  m->setDisplay(s.nativeWindow);
  m->enableVideoPlay(s.video);
  m->enableAudioPlay(true);
  m->enableAudioRecord(true);
  initPlayer();
  if (s.video) m->installFirstFrameHook();
  if (const int result = m->start(); result != 0) {
    s.play = false;
    return result;
  }
  s.play = true;
  // Goes straight to the media, not through Call::pauseAudioPlay, which would record a wish for
  // silence and store "0" as the user's setting. The flag play has to be set before this point,
  // since stopRecordAudio below does nothing without it.
  m->pauseAudioPlay();  // the loudspeaker waits for the first picture
  post(kPlayingNotification);
  stopRecordAudio();  // talk-back starts muted
  writeDefault(kCurrentSidKey, s.callSid);
  stopTick();
  return 0;
}

void Call::initPlayer() { media()->prepare(); }

// ---- Sound and pictures ------------------------------------------------------------------------

void Call::pauseAudioPlay() {
  CallState& s = state();
  // Noted even before playing starts. Muting early sets the wish to false and returns; at the
  // first picture onFirstFrame reads it and calls here again, and this time the sound is paused
  // and "0" is stored.
  if (s.active) s.requestedSound = false;
  if (!s.play) {
    LINTEL_LOGI(kTag, "audio play pause: not playing");
    return;
  }
  media()->pauseAudioPlay();
  writeDefault(kIsOpenMicroKey, QStringLiteral("0"));
}

void Call::resumeAudioPlay() {
  CallState& s = state();
  if (s.active) s.requestedSound = true;
  if (!s.play) {
    LINTEL_LOGI(kTag, "audio play resume: not playing");
    return;
  }
  media()->resumeAudioPlay();
  writeDefault(kIsOpenMicroKey, QStringLiteral("1"));
}

void Call::startRecordAudio() {
  if (!state().play) {
    LINTEL_LOGI(kTag, "talk-back on: not playing");
    return;
  }
  // Recording was enabled in startPlay and then paused, so talk-back is switched by resuming and
  // pausing it, not by starting it anew.
  media()->resumeAudioRecord();
}

void Call::stopRecordAudio() {
  if (!state().play) {
    LINTEL_LOGI(kTag, "talk-back off: not playing");
    return;
  }
  media()->pauseAudioRecord();
}

void Call::capture(const QString& path, int width, int height) {
  if (!state().play) {
    // The caller gets no result; without a playing call the request leaves just this log line and
    // no picture is asked for.
    LINTEL_LOGW(kTag, "capture fail. video is not play.");
    return;
  }
  media()->capture(path.toStdString(), width, height);
}

void Call::startRecordVideo(const QString& path) {
  if (!state().play) {
    LINTEL_LOGW(kTag, "record: video is not play.");
    return;
  }
  media()->recordVideo(path.toStdString());
}

void Call::stopRecordVideo() {
  if (state().play) media()->stopRecordVideo();
}

// ---- Hang-up -----------------------------------------------------------------------------------

void Call::closeTheCall(const std::optional<QString>& sid) {
  if (!sid) {
    LINTEL_LOGW(kTag, "SendMsg--> strTo/strsid is null;");
    return;
  }
  // An empty id passes the test above but is dropped in sendMsg, as is a "close" when no peer uid
  // is set.
  sendMsg(QStringLiteral("call"), QStringLiteral("close"), *sid);
}

void Call::hangup(const std::optional<QString>& sid) {
  CallState& s = state();
  s.screenKeptOn = false;
  stopTick();
  std::optional<QString> closing = sid;
  if (closing && closing->isEmpty()) closing = s.callSid;
  // The "close" goes out before the release, while the peer uid and session ids are in place. They
  // aren't cleared here either but by the next initVariables, so status still shows them after the
  // hang-up.
  closeTheCall(closing);
  const auto m = media();
  releaseMedia();
  // The view goes after the player that draws into it, and the surface pointer is dropped with it
  // so that it can't be handed to a later player.
  m->releaseDisplay();
  s.nativeWindow = nullptr;
  s.video = s.update = s.callOk = s.punchOk = s.turnOk = s.relayOk = s.play = false;
  s.tickCount = 0;
  s.active = false;
  s.requestedSound.reset();
  // Raised last, so work queued by engine events during the release still carries the old number
  // and is dropped too.
  ++s.generation;
}

void Call::destoryP2P() { media()->destroyP2P(); }

void Call::destoryTurn() { media()->destroyTurn(); }
