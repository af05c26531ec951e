// Call set-up against a scripted media side, in virtual time: the messages on the wire, the
// tick's channel choice and give-up, the player's start, sound at the first picture,
// snapshots and the hang-up.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <memory>
#include <mutex>

#include "platform/manual_loop.h"
#include "platform/notification_center.h"
#include "platform/user_defaults.h"
#include "viewer/Call/Call.h"
#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"
#include "viewer/WebSocket/Tools.h"
#include "viewer/Call/fake_call_media.h"

using namespace std::chrono_literals;
using lintel::platform::Millis;
using lintel::platform::UserDefaults;
using lintel::platform::Value;
using lintel::testing::FakeCallMedia;

namespace {

QWidget* const kView = reinterpret_cast<QWidget*>(0x1);  // only compared with null by the fake

// Runs Call with its three outside contacts replaced: the main queue is a ManualLoop that moves
// only when a test runs or advances it, the media is a scripted fake that logs each operation as
// text, and the sender stores messages instead of using a socket. A test plays the cloud and
// viewer through receive(), the network through media_, and time through tick(), then compares the
// logs. Call is static, so a call left open would leak into the next test.
class CallSignalling : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be read before install() replaces the process-wide queue, so that TearDown can put it
    // back.
    previous_ = &lintel::platform::mainQueue();
    loop_ = std::make_unique<lintel::platform::ManualLoop>();
    loop_->install();
    media_ = std::make_shared<FakeCallMedia>();
    Call::setMedia(media_);
    // The lock lets messages be recorded from another thread than the test's.
    Call::setSender([this](const QString& text) {
      std::lock_guard<std::mutex> lock(mutex_);
      sent_.append(text);
    });
    Call::setTickInterval(1000ms);
    Call::setSnapshotWait(0ms);
    auto& d = UserDefaults::standardUserDefaults();
    d.setObject(Value("U"), lintel::viewer::kOstraUidKey);
    d.setObject(Value("198.51.100.7:40001"), lintel::viewer::kOstraSrvflxKey);
    d.setObject(Value("127.0.0.1"), lintel::viewer::kOstraStunipKey);
    d.setObject(Value(3478LL), lintel::viewer::kOstraStunportKey);
    // The defaults outlast a test; a sound choice left by an earlier one would change what happens
    // at the first picture.
    d.removeObjectForKey(lintel::viewer::kIsOpenMicroKey);
    d.removeObjectForKey(lintel::viewer::kCurrentSidKey);
    for (const char* name : {lintel::viewer::kPreparePlayNotification, lintel::viewer::kPlayingNotification,
                             lintel::viewer::kTimeoutNotification, lintel::viewer::kCallCloseNotification,
                             lintel::viewer::kVideoPlayingNotification})
      observers_.emplace_back(name, [this](const lintel::platform::Notification& n) {
        std::lock_guard<std::mutex> lock(mutex_);
        posted_.append(QString::fromStdString(n.name));
        // Given a pointer, any_cast returns null for another type instead of throwing, so
        // notifications without a JSON object are counted by name only.
        if (const auto* o = std::any_cast<QJsonObject>(&n.object)) objects_.append(*o);
      });
  }

  // The order matters: the hang-up without an id sends nothing but may queue work, which is
  // drained while the media, the sender and the loop still exist. Only then are the observers
  // dropped, since their callbacks write to this fixture, and the old queue comes back last.
  void TearDown() override {
    Call::hangup(std::nullopt);
    loop_->runUntilIdle();
    observers_.clear();
    Call::setSender(nullptr);
    Call::setMedia(nullptr);
    loop_.reset();
    lintel::platform::setMainQueue(previous_);
  }

  // Runs the queue after opening, so work that is already due is done and its messages are in
  // sent() on return. No virtual time passes, so no tick has fired yet.
  QString open(const QString& uid = QStringLiteral("V"), bool video = true) {
    const QString sid = ZOVovizizoRuzeveziz::ostraOpenCall(uid, kView, video);
    loop_->runUntilIdle();
    return sid;
  }
  void receive(const QJsonObject& message) {
    Call::handleMessage(message);
    loop_->runUntilIdle();
  }
  // One tick is 1000 virtual ms, the interval set in SetUp, so tick(31) covers 31 seconds without
  // waiting.
  void tick(int n = 1) { loop_->advance(Millis(1000 * n)); }

  // Returns a copy, so callers can walk it without the lock. The mutex is not recursive: calling
  // this, sentWith() or postedCount() while holding mutex_ would deadlock, so the tests that clear
  // the lists take the lock after their last check.
  QStringList sent() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
  }
  // Matches on parsed fields, not text, and keeps the sending order. The result covers everything
  // since sent_ was last cleared, which is why tests with several cases clear it between them.
  QList<QJsonObject> sentWith(const QString& method, const QString& state) {
    QList<QJsonObject> out;
    for (const QString& text : sent()) {
      const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
      if (o.value("method").toString() == method && o.value("state").toString() == state) out.append(o);
    }
    return out;
  }
  int postedCount(const char* name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(posted_.count(QString::fromLatin1(name)));
  }
  // Viewer accepted, with the channels that are ready.
  void acceptWith(bool p2p, bool turn) {
    // P2P becomes ready from the media side alone: addresses first, then the working path.
    if (p2p) {
      media_->gathered("192.168.1.5", 50000, "203.0.113.5", 50001);
      media_->p2pOk();
    }
    if (turn) {
      // The server's address has to come first, because the TURN peer is made from it and turnOk()
      // reports on that peer.
      receive({{"method", "turn"}, {"state", "ok"}, {"relay", "127.0.0.1:3479"}});
      media_->turnOk();
    }
    // Comes last, so that the channels are already up when the viewer accepts; the choice is then
    // left to the next tick.
    receive({{"method", "call"}, {"state", "ok"}});
  }

  lintel::platform::MainQueue* previous_ = nullptr;
  std::unique_ptr<lintel::platform::ManualLoop> loop_;
  std::shared_ptr<FakeCallMedia> media_;
  std::vector<lintel::platform::ScopedObserver> observers_;
  std::mutex mutex_;
  QStringList sent_;
  QStringList posted_;
  QList<QJsonObject> objects_;
};

// The whole text is compared, so the order of the keys counts too. Three messages go out at once;
// "punch" is not among them because it has to carry addresses that are still being gathered.
TEST_F(CallSignalling, OpeningSendsExactMessagesAndStartsTheThreeChannels) {
  const QString sid = open();
  ASSERT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-z]{16}$")).match(sid).hasMatch()) << sid.toStdString();
  const QStringList texts = sent();
  ASSERT_EQ(texts.size(), 3);
  EXPECT_EQ(texts[0], QStringLiteral(R"({"method":"call","from":"U","to":"V","state":"open","sid":"%1"})").arg(sid));
  const QString relaySid = Call::status().relaySid, turnSid = Call::status().turnSid;
  EXPECT_EQ(texts[1], QStringLiteral(R"({"method":"relay","from":"U","to":"V","state":"open","sid":"%1",)"
                                     R"("srvflx":"198.51.100.7:40001"})")
                          .arg(relaySid));
  EXPECT_EQ(texts[2], QStringLiteral(R"({"method":"turn","from":"U","to":"V","state":"open","sid":"%1",)"
                                     R"("srvflx":"198.51.100.7:40001"})")
                          .arg(turnSid));
  // Each channel has its own id, which is what "channid" later uses to tell the viewer which one
  // was chosen.
  EXPECT_NE(relaySid, turnSid);
  EXPECT_EQ(turnSid.size(), 16);
  EXPECT_TRUE(media_->did("p2pGather 127.0.0.1:3478"));
  EXPECT_TRUE(media_->did("globalInit"));
  EXPECT_EQ(postedCount(lintel::viewer::kPreparePlayNotification), 1);
  const auto st = Call::status();
  EXPECT_TRUE(st.ticking && st.hasNativeWindow && st.screenKeptOn);
  EXPECT_EQ(st.audioSessionCategory, QStringLiteral("AVAudioSessionCategoryPlayAndRecord"));
}

// With 36 possible characters in 16 places, a repeat among 1000 ids would in practice mean a
// broken generator.
TEST_F(CallSignalling, SessionIdsAreSixteenLowercaseLettersOrDigitsAndDoNotRepeat) {
  QSet<QString> ids;
  const QRegularExpression form(QStringLiteral("^[0-9a-z]{16}$"));
  for (int i = 0; i < 1000; ++i) {
    const QString id = Call::createSessionID();
    ASSERT_TRUE(form.match(id).hasMatch()) << id.toStdString();
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 1000);
}

// The empty return value tells the caller that no call was opened. QString compares null and empty
// as equal, so either passes.
TEST_F(CallSignalling, EmptyUidOpensNothing) {
  EXPECT_EQ(ZOVovizizoRuzeveziz::ostraOpenCall(QString(), kView, true), QString());
  loop_->runUntilIdle();
  EXPECT_TRUE(sent().isEmpty());
  EXPECT_TRUE(media_->ops().empty());
  EXPECT_FALSE(Call::status().active);
}

TEST_F(CallSignalling, TextValuesAreEscaped) {
  const QString text = lintel::viewer::callMessageText("call", "a\"b", "c\\d", "open", "s\n1", {{"k", "v\x01"}});
  EXPECT_EQ(text, QStringLiteral(R"({"method":"call","from":"a\"b","to":"c\\d","state":"open","sid":"s\n1","k":"v\u0001"})"));
  // Parsing the text back shows that the escapes restore the original values, not merely that they
  // look right.
  QJsonParseError error;
  const QJsonObject o = QJsonDocument::fromJson(text.toUtf8(), &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError);
  EXPECT_EQ(o.value("from").toString(), QStringLiteral("a\"b"));
  EXPECT_EQ(o.value("k").toString(), QStringLiteral("v\x01"));
}

TEST_F(CallSignalling, GatheredAddressesAndTheLocalPathGoToTheViewer) {
  open();
  media_->gathered("192.168.1.5", 50000, "203.0.113.5", 50001);
  loop_->runUntilIdle();
  const QString p2pSid = Call::status().p2pSid;
  ASSERT_EQ(p2pSid.size(), 16);
  EXPECT_EQ(sent().last(), QStringLiteral(R"({"method":"punch","from":"U","to":"V","state":"open","sid":"%1",)"
                                          R"("host":"192.168.1.5:50000","srvflx":"203.0.113.5:50001"})")
                               .arg(p2pSid));
  media_->p2pOk();
  loop_->runUntilIdle();
  EXPECT_EQ(sent().last(),
            QStringLiteral(R"({"method":"punch","from":"U","to":"V","state":"ok","sid":"%1"})").arg(p2pSid));
  EXPECT_TRUE(Call::status().punchOk);
  EXPECT_FALSE(Call::status().update);  // nothing is chosen before the viewer accepts
}

TEST_F(CallSignalling, P2PAndTurnReadyInOneTickChoosesP2PAndStartsThePlayer) {
  const QString sid = open();
  acceptWith(true, true);
  EXPECT_TRUE(sentWith("call", "update").isEmpty());  // "call" "ok" alone chooses nothing
  // Drops the set-up operations, so that the list compared below starts with the tick.
  media_->clear();
  tick();
  const auto updates = sentWith("call", "update");
  ASSERT_EQ(updates.size(), 1);
  EXPECT_EQ(sent().filter("\"update\"").first(),
            QStringLiteral(R"({"method":"call","from":"U","to":"V","state":"update","sid":"%1","channid":"%2",)"
                           R"("type":"p2p"})")
                .arg(sid, Call::status().p2pSid));
  // The order is part of the check. Channel, display and the enable switches come before prepare,
  // and the first-frame hook before start, so that the first picture cannot be missed. Sound both
  // ways is paused right after start; playing is settled at the first picture.
  const std::vector<std::string> expected = {"createPlayer",      "setChannel 1000", "setDisplay surface",
                                             "enableVideoPlay 1", "enableAudioPlay 1", "enableAudioRecord 1",
                                             "prepare",           "firstFrameHook",  "start",
                                             "pauseAudioPlay",    "pauseAudioRecord"};
  EXPECT_EQ(media_->ops(), expected);
  const auto st = Call::status();
  EXPECT_TRUE(st.play);
  // The tick ends once the player runs, so the give-up cannot strike a call that works.
  EXPECT_FALSE(st.ticking);
  EXPECT_EQ(st.channelMode, lintel::viewer::kChannelP2P);
  EXPECT_EQ(postedCount(lintel::viewer::kPlayingNotification), 1);
  EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("currentsid"), sid.toStdString());
}

// One call of ChoiceByPreference: which channels become usable, how many ticks to wait, and the
// "type" the single update must carry.
struct ChoiceCase {
  const char* name;
  bool punchOkReceivedFirst;
  bool turn;
  bool relay;
  int ticks;
  const char* type;
};

// Shows the preference of P2P over TURN over relay. Each pass is a complete call, hung up before
// the next one.
TEST_F(CallSignalling, ChoiceByPreference) {
  const ChoiceCase cases[] = {
      {"turn only", false, true, false, 1, "turn"},
      {"relay only", false, false, true, 1, "relay"},
      {"turn beats relay", false, true, true, 1, "turn"},
      {"received punch ok before call ok", true, false, true, 1, "p2p"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Whether the relay connects is scripted before the call and needs no later callback, while
    // TURN needs turnOk().
    media_->relayConnects = c.relay;
    open();
    // No local p2pOk() is given here: the viewer's "ok" for "punch" is enough to make P2P
    // eligible, but nothing is chosen until the call is accepted.
    if (c.punchOkReceivedFirst) receive({{"method", "punch"}, {"state", "ok"}});
    EXPECT_TRUE(sentWith("call", "update").isEmpty());
    if (c.relay) receive({{"method", "relay"}, {"state", "ok"}, {"relay", "127.0.0.1:3480"}});
    if (c.turn) {
      receive({{"method", "turn"}, {"state", "ok"}, {"relay", "127.0.0.1:3479"}});
      media_->turnOk();
    }
    receive({{"method", "call"}, {"state", "ok"}});
    tick(c.ticks);
    const auto updates = sentWith("call", "update");
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates[0].value("type").toString(), QLatin1String(c.type));
    Call::hangup(std::nullopt);
    loop_->runUntilIdle();
    // Without this the next case would count this case's update as well.
    std::lock_guard<std::mutex> lock(mutex_);
    sent_.clear();
  }
}

// There is no tick() here. Once the viewer has accepted, its "punch" "ok" makes the choice by
// itself, whereas a "call" "ok" that arrives last leaves it to the tick.
TEST_F(CallSignalling, ReceivedPunchOkAfterCallOkChoosesP2PAtOnce) {
  open();
  media_->gathered("192.168.1.5", 50000, "203.0.113.5", 50001);
  receive({{"method", "call"}, {"state", "ok"}});
  receive({{"method", "punch"}, {"state", "ok"}});
  const auto updates = sentWith("call", "update");
  ASSERT_EQ(updates.size(), 1);
  EXPECT_EQ(updates[0].value("type").toString(), QStringLiteral("p2p"));
  EXPECT_EQ(updates[0].value("channid").toString(), Call::status().p2pSid);
}

// The choice is final for the call: P2P would have been preferred, but it became ready a tick too
// late, and three further ticks do not change the channel.
TEST_F(CallSignalling, TurnChosenThenP2PReadyGivesNoSecondUpdate) {
  open();
  acceptWith(false, true);
  tick();
  ASSERT_EQ(sentWith("call", "update").size(), 1u);
  media_->gathered("192.168.1.5", 50000, "203.0.113.5", 50001);
  media_->p2pOk();
  receive({{"method", "punch"}, {"state", "ok"}});
  tick(3);
  const auto updates = sentWith("call", "update");
  ASSERT_EQ(updates.size(), 1);
  EXPECT_EQ(updates[0].value("type").toString(), QStringLiteral("turn"));
  EXPECT_EQ(updates[0].value("channid").toString(), Call::status().turnSid);
  EXPECT_EQ(Call::status().channelMode, lintel::viewer::kChannelTurn);
}

// The give-up falls on the 32nd tick: after 31 ticks nothing is posted and the paths still stand,
// and one more posts the timeout and removes them. P2P and TURN are ready all along, so it is the
// missing "call" "ok" that prevents a choice.
TEST_F(CallSignalling, SilentViewerGivesTimeoutAtTheThirtySecondTickAndTearsDownEveryPath) {
  open();
  receive({{"method", "turn"}, {"state", "ok"}, {"relay", "127.0.0.1:3479"}});
  receive({{"method", "relay"}, {"state", "ok"}, {"relay", "127.0.0.1:3480"}});
  media_->turnOk();
  media_->p2pOk();
  tick(31);
  EXPECT_EQ(postedCount(lintel::viewer::kTimeoutNotification), 0);
  EXPECT_EQ(Call::status().tickCount, 31);
  EXPECT_TRUE(media_->p2p && media_->turn && media_->relay);
  tick();
  EXPECT_EQ(postedCount(lintel::viewer::kTimeoutNotification), 1);
  EXPECT_FALSE(Call::status().ticking);
  EXPECT_FALSE(media_->p2p || media_->turn || media_->relay);
  EXPECT_TRUE(sentWith("call", "update").isEmpty());
  // Forty more seconds would reach a second give-up if the tick were still running.
  tick(40);
  EXPECT_EQ(postedCount(lintel::viewer::kTimeoutNotification), 1);
  // The screen's hang-up still closes the call with the viewer.
  Call::hangup(QString());
  EXPECT_EQ(sentWith("call", "close").size(), 1);
}

// In the first case one creation fails, the second succeeds and start returns -1; in the second
// both creations fail and start is not reached. Either way createPlayer is logged twice in the
// choosing tick.
TEST_F(CallSignalling, PlayerThatCannotStartLeavesTheTickCountingToTimeout) {
  struct {
    const char* name;
    int createFailures;
    int startResult;
    int creates;
  } cases[] = {{"player made at the second try, start fails", 1, -1, 2},
               {"no player after two tries", 2, 0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    media_->playerCreateFailures = c.createFailures;
    media_->startResult = c.startResult;
    open();
    media_->clear();
    acceptWith(false, true);
    tick();
    EXPECT_EQ(media_->count("createPlayer"), c.creates);
    // The update went out before the player failed, and it must not be repeated by the ticks that
    // follow.
    EXPECT_EQ(sentWith("call", "update").size(), 1);
    EXPECT_FALSE(Call::status().play);
    // One tick has been used for the choice, so this makes 32 without a timeout; it comes at the
    // 33rd, one later than for a silent viewer.
    tick(31);
    EXPECT_EQ(postedCount(lintel::viewer::kTimeoutNotification), 0);
    tick();
    EXPECT_EQ(postedCount(lintel::viewer::kTimeoutNotification), 1);
    EXPECT_EQ(sentWith("call", "update").size(), 1);
    EXPECT_FALSE(media_->player);
    Call::hangup(std::nullopt);
    loop_->runUntilIdle();
    // Both lists are cleared, because the messages and the timeouts are counted per case.
    std::lock_guard<std::mutex> lock(mutex_);
    sent_.clear();
    posted_.clear();
  }
}

// The ring's "sid" is returned unchanged, so the viewer can match the answer to its ring. A count
// of one also shows that answering opens no call of our own.
TEST_F(CallSignalling, ReceivedCallOpenIsAnsweredTryWithFromAndToSwapped) {
  // Also without a call of our own (a ring).
  receive({{"method", "call"}, {"state", "open"}, {"from", "V9"}, {"to", "U"}, {"sid", "r1ng"}});
  ASSERT_EQ(sent().size(), 1);
  EXPECT_EQ(sent()[0], QStringLiteral(R"({"method":"call","from":"U","to":"V9","state":"try","sid":"r1ng"})"));
}

// The id decides only what is sent: none sends no "close", an empty one closes the call's own
// session, and another id is passed on as given. The release is the same in all three cases.
TEST_F(CallSignalling, HangUpSendsCloseAndReleasesEverything) {
  struct {
    const char* name;
    std::optional<QString> sid;
    const char* closedSid;  // nullptr: no "close"; "": the call's own id
  } cases[] = {{"empty id", QString(), ""}, {"ring's id", QStringLiteral("ring00000000001"), "ring00000000001"},
               {"no id", std::nullopt, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString sid = open();
    acceptWith(true, true);
    // Adds the relay to P2P and TURN, so that the release has all three channels to destroy.
    receive({{"method", "relay"}, {"state", "ok"}, {"relay", "127.0.0.1:3480"}});
    tick();
    ASSERT_TRUE(Call::status().play);
    media_->clear();
    ZOVovizizoRuzeveziz::ostraCloseCall(c.sid);
    const auto closes = sentWith("call", "close");
    if (!c.closedSid) {
      EXPECT_TRUE(closes.isEmpty());
    } else {
      ASSERT_EQ(closes.size(), 1);
      // The first character is tested: for "" it is the terminating zero, so the call's own id is
      // expected.
      EXPECT_EQ(closes[0].value("sid").toString(), *c.closedSid ? QString::fromLatin1(c.closedSid) : sid);
      EXPECT_EQ(closes[0].value("to").toString(), QStringLiteral("V"));
    }
    // The player is stopped and destroyed before the channels it reads from, and the display is
    // released last.
    const std::vector<std::string> expected = {"stop",         "destroyPlayer", "destroyP2P",
                                               "destroyTurn",  "destroyRelay",  "releaseDisplay"};
    EXPECT_EQ(media_->ops(), expected);
    const auto st = Call::status();
    EXPECT_FALSE(st.active || st.play || st.update || st.callOk || st.ticking || st.screenKeptOn);
    std::lock_guard<std::mutex> lock(mutex_);
    sent_.clear();
  }
}

// No player and no relay were made, so neither may appear among the released parts.
TEST_F(CallSignalling, HangUpBeforeAnythingWasReadyReleasesWhatWasStarted) {
  open();
  receive({{"method", "turn"}, {"state", "ok"}, {"relay", "127.0.0.1:3479"}});
  media_->gathered("192.168.1.5", 50000, "203.0.113.5", 50001);  // still on its way to the main thread
  media_->clear();
  Call::hangup(QString());
  loop_->runUntilIdle();
  const std::vector<std::string> expected = {"destroyP2P", "destroyTurn", "releaseDisplay"};
  EXPECT_EQ(media_->ops(), expected);
  EXPECT_TRUE(sentWith("punch", "open").isEmpty());  // the ended call's work is dropped
  // Well past the 32nd tick, which shows that the hang-up stopped the tick too.
  tick(40);
  EXPECT_EQ(postedCount(lintel::viewer::kTimeoutNotification), 0);
}

// Opening over a running call first ends that call in full, as a hang-up would.
TEST_F(CallSignalling, SecondCallReleasesTheFirstCallsChannels) {
  const QString first = open(QStringLiteral("V1"));
  receive({{"method", "turn"}, {"state", "ok"}, {"relay", "127.0.0.1:3479"}});
  media_->clear();
  const QString second = open(QStringLiteral("V2"));
  const auto ops = media_->ops();
  ASSERT_GE(ops.size(), 3u);
  // Only the first three operations belong to the old call; what follows is the second call
  // starting. The size check above keeps begin() + 3 within the list.
  EXPECT_EQ(std::vector<std::string>(ops.begin(), ops.begin() + 3),
            (std::vector<std::string>{"destroyP2P", "destroyTurn", "releaseDisplay"}));
  EXPECT_EQ(sentWith("call", "open").last().value("to").toString(), QStringLiteral("V2"));
  // The first viewer is told its call ended, before the second call opens.
  const auto closes = sentWith("call", "close");
  ASSERT_EQ(closes.size(), 1);
  EXPECT_EQ(closes[0].value("sid").toString(), first);
  EXPECT_EQ(closes[0].value("to").toString(), QStringLiteral("V1"));
  const QStringList all = sent();
  // Gives -1 when no message matches. For the "close" that would pass the comparison below
  // unnoticed, but the size check above has already shown that it was sent.
  auto firstIndex = [&](const QString& part) {
    for (int k = 0; k < all.size(); ++k)
      if (all[k].contains(part)) return k;
    return -1;
  };
  EXPECT_LT(firstIndex(QStringLiteral("\"state\":\"close\"")), firstIndex(QStringLiteral("\"sid\":\"") + second));
  EXPECT_EQ(Call::status().callSid, second);
  EXPECT_TRUE(Call::status().active);
}

// With a call up, a ring gets "close" instead of "try", even from the viewer already in the call.
// The ring's own id is closed, so the session in progress is not touched.
TEST_F(CallSignalling, ARingWhileACallIsUpIsDeclinedAsBusyAndTheCallGoesOn) {
  const QString sid = open(QStringLiteral("V1"));
  acceptWith(true, false);
  tick();
  ASSERT_TRUE(Call::status().play);
  // From here on an empty operation log means that the rings did not reach the media.
  media_->clear();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    sent_.clear();
  }
  // The same viewer or another one rings: each ring gets a "close" of its own session, from us
  // to the ringing viewer, and nothing else is sent.
  for (const char* viewer : {"V1", "V9"}) {
    SCOPED_TRACE(viewer);
    const QString ring = QStringLiteral("ring-of-") + viewer;
    receive({{"method", "call"}, {"state", "open"}, {"from", viewer}, {"to", "U"}, {"sid", ring}});
    ASSERT_FALSE(sent().isEmpty());
    EXPECT_EQ(sent().last(), QStringLiteral(R"({"method":"call","from":"U","to":"%1","state":"close","sid":"%2"})")
                                 .arg(QString::fromLatin1(viewer), ring));
  }
  // Two rings, two answers: no message went out for the call in progress.
  EXPECT_EQ(sent().size(), 2);
  EXPECT_TRUE(sentWith("call", "try").isEmpty());
  // The call in progress keeps its channel, player, picture and sound.
  EXPECT_TRUE(media_->ops().empty());
  const auto st = Call::status();
  EXPECT_TRUE(st.active && st.play);
  EXPECT_EQ(st.callSid, sid);
  EXPECT_EQ(st.peerUid, QStringLiteral("V1"));
  EXPECT_EQ(st.channelMode, lintel::viewer::kChannelP2P);

  // Once it is hung up, a ring is acknowledged again.
  Call::hangup(QString());
  receive({{"method", "call"}, {"state", "open"}, {"from", "V9"}, {"to", "U"}, {"sid", "r3"}});
  EXPECT_EQ(sent().last(), QStringLiteral(R"({"method":"call","from":"U","to":"V9","state":"try","sid":"r3"})"));
}

// The addresses fail in different ways: empty, no port, port 0, no host, a port that is no number,
// one above 65535, and two colons. For "punch" a bad "host" is enough to reject the message,
// although its "srvflx" could be used.
TEST_F(CallSignalling, UnusableServerAddressesMakeNoPeer) {
  open();
  media_->clear();
  for (const char* address : {"", "127.0.0.1", "127.0.0.1:0", ":3479", "127.0.0.1:x", "127.0.0.1:70000", "a:1:2"}) {
    SCOPED_TRACE(address);
    receive({{"method", "turn"}, {"state", "ok"}, {"relay", address}});
    receive({{"method", "relay"}, {"state", "ok"}, {"relay", address}});
    receive({{"method", "punch"}, {"state", "try"}, {"host", address}, {"srvflx", "127.0.0.1:9"}});
  }
  EXPECT_TRUE(media_->ops().empty());
  // Good addresses still work afterwards, so the bad ones were dropped without spoiling the call.
  receive({{"method", "relay"}, {"state", "ok"}, {"relay", "127.0.0.1:3480"}});
  receive({{"method", "punch"}, {"state", "try"}, {"host", "10.0.0.2:6000"}, {"srvflx", "203.0.113.2:6001"}});
  EXPECT_TRUE(media_->did("relayCreate 127.0.0.1:3480 " + Call::status().relaySid.toStdString()));
  EXPECT_TRUE(media_->did("punch 10.0.0.2:6000 203.0.113.2:6001"));
  EXPECT_TRUE(Call::status().relayOk);
}

// With both channels ready P2P is the chosen one, so the TURN error is ignored and the P2P error
// is reported. The count is read without running the loop, so the notification has to be posted
// from within the callback. Its object carries the call's id, not the channel's.
TEST_F(CallSignalling, ChosenChannelFailurePostsCallClose) {
  const QString sid = open();
  acceptWith(true, true);
  tick();
  media_->turnError(-3128);  // not the chosen one
  EXPECT_EQ(postedCount(lintel::viewer::kCallCloseNotification), 0);
  media_->p2pError(-3208);
  ASSERT_EQ(postedCount(lintel::viewer::kCallCloseNotification), 1);
  EXPECT_EQ(objects_.last().value("sid").toString(), sid);
  EXPECT_FALSE(Call::status().punchOk);
  EXPECT_TRUE(Call::status().active);  // the call stays until the hang-up
}

// The result is 0 with or without a playing call, so only the media log tells whether a picture
// was asked for.
TEST_F(CallSignalling, SnapshotSizesByKind) {
  EXPECT_EQ(ZOVovizizoRuzeveziz::ostraSnapCapture(5, "/tmp/x.jpg"), 0);  // not playing
  EXPECT_TRUE(media_->ops().empty());
  open();
  acceptWith(false, true);
  tick();
  // Kinds 5, 9 and 11 each have their size; kind 0 gets the same 640x480 as 5.
  for (auto [kind, size] : {std::pair{5, "640x480"}, {9, "640x360"}, {11, "864x480"}, {0, "640x480"}}) {
    EXPECT_EQ(ZOVovizizoRuzeveziz::ostraSnapCapture(kind, "/tmp/x.jpg"), 0);
    EXPECT_EQ(media_->ops().back(), std::string("capture /tmp/x.jpg ") + size);
  }
}

// At the first picture the stored "isopenmicro" value decides whether playback is resumed or left
// paused; with nothing stored it is resumed. A request made during the call takes precedence, and
// the outcome is stored as "1" or "0".
TEST_F(CallSignalling, SoundAtTheFirstPicture) {
  struct {
    const char* name;
    const char* stored;        // "isopenmicro" before the call (nullptr: absent)
    // Kept apart from "off", so that a case can leave the choice to the stored value.
    int asked;                 // -1 nothing; 0 off; 1 on
    bool askBeforePlaying;
    const char* applied;
    const char* storedAfter;
  } cases[] = {
      {"nothing stored: sound on", nullptr, -1, false, "resumeAudioPlay", "1"},
      {"stored off", "0", -1, false, "pauseAudioPlay", "0"},
      {"asked off while playing, before the picture", nullptr, 0, false, "pauseAudioPlay", "0"},
      {"asked on before playing, stored off", "0", 1, true, "resumeAudioPlay", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& d = UserDefaults::standardUserDefaults();
    if (c.stored) d.setObject(Value(c.stored), "isopenmicro");
    else d.removeObjectForKey("isopenmicro");
    open();
    if (c.asked >= 0 && c.askBeforePlaying) ZOVovizizoRuzeveziz::ostraAudioPlayEnable(c.asked == 1);
    acceptWith(false, true);
    tick();
    ASSERT_TRUE(Call::status().play);
    if (c.asked >= 0 && !c.askBeforePlaying) ZOVovizizoRuzeveziz::ostraAudioPlayEnable(c.asked == 1);
    // Drops what the request itself did, so that the single operation expected below is the one
    // made for the first picture.
    media_->clear();
    media_->firstFrame();
    // Checked before the loop runs, so the notification must be posted directly, while the sound
    // may be applied later on the main queue.
    EXPECT_EQ(postedCount(lintel::viewer::kVideoPlayingNotification), 1);
    loop_->runUntilIdle();
    EXPECT_EQ(media_->ops(), std::vector<std::string>{c.applied});
    EXPECT_EQ(d.stringForKey("isopenmicro"), c.storedAfter);
    Call::hangup(std::nullopt);
    loop_->runUntilIdle();
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.clear();
  }
}

// Both switches are tried before a call and again while it is being set up. Neither reaches the
// media, and the request for sound off is not stored.
TEST_F(CallSignalling, SoundAndTalkBackBeforePlayingChangeNothing) {
  ZOVovizizoRuzeveziz::ostraAudioPlayEnable(true);
  ZOVovizizoRuzeveziz::ostraAudioRecordEnable(true);
  open();
  media_->clear();
  ZOVovizizoRuzeveziz::ostraAudioPlayEnable(false);
  ZOVovizizoRuzeveziz::ostraAudioRecordEnable(true);
  EXPECT_TRUE(media_->ops().empty());
  EXPECT_FALSE(UserDefaults::standardUserDefaults().objectForKey("isopenmicro").isString());
  acceptWith(false, true);
  tick();
  media_->clear();
  // While playing, talk-back goes straight to the player, with no loop run needed.
  ZOVovizizoRuzeveziz::ostraAudioRecordEnable(true);
  ZOVovizizoRuzeveziz::ostraAudioRecordEnable(false);
  EXPECT_EQ(media_->ops(), (std::vector<std::string>{"resumeAudioRecord", "pauseAudioRecord"}));
}

}  // namespace
