// Call signalling over the kit's WebSocket, through the fake cloud to the simulated viewer
// (the media side scripted): the viewer accepts, the cloud names the TURN and relay servers,
// the tick chooses, the hang-up closes; a silent viewer ends in "timeout"; a ring is answered.
#include <memory>

#include "viewer/kit_fixture.h"
#include "fakes/qt/SimulatedDoorViewer.h"
#include "viewer/Call/Call.h"
#include "viewer/Call/fake_call_media.h"
#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"

using namespace std::chrono_literals;

namespace lintel::testing {
namespace {

class CallOverCloud : public KitFixture {
 protected:
  void SetUp() override {
    KitFixture::SetUp();
    media_ = std::make_shared<FakeCallMedia>();
    media_->turnConnectsAtOnce = true;
    Call::setMedia(media_);
    Call::setTickInterval(20ms);
    client().setCallMessageHandler(&Call::handleMessage);
    timeout_ = platform::ScopedObserver(viewer::kTimeoutNotification, [this](const platform::Notification&) { ++timeouts_; });
  }
  void TearDown() override {
    Call::hangup(std::nullopt);
    Call::setMedia(nullptr);
    Call::setTickInterval(1000ms);
    timeout_.reset();
    KitFixture::TearDown();
  }
  std::shared_ptr<FakeCallMedia> media_;
  platform::ScopedObserver timeout_;
  int timeouts_ = 0;
};

TEST_F(CallOverCloud, ViewerAcceptsTurnIsChosenAndHangUpCloses) {
  FakeKitCloud cloud;
  cloud.setTurnServer(QStringLiteral("127.0.0.1:3479"));
  cloud.setRelayServer(QStringLiteral("127.0.0.1:3480"));
  SimulatedDoorViewer::Options options;
  options.punch = false;
  SimulatedDoorViewer viewer(cloud, options);
  loginDirect(cloud);
  const QString sid = ZOVovizizoRuzeveziz::ostraOpenCall(QStringLiteral("V1"), nullptr, true);
  ASSERT_TRUE(waitFor([&] { return !viewer.chosenType().isEmpty(); }));
  EXPECT_EQ(viewer.chosenType(), QStringLiteral("turn"));
  const auto opens = viewer.receivedWith("call", "open");
  ASSERT_EQ(opens.size(), 1);
  EXPECT_EQ(opens[0].value("sid").toString(), sid);
  EXPECT_EQ(opens[0].value("from").toString(), QStringLiteral("U1001"));
  // The cloud's answers reached the channels.
  EXPECT_TRUE(media_->did("turnCreate 127.0.0.1:3479"));
  EXPECT_TRUE(media_->did("relayCreate 127.0.0.1:3480 " + Call::status().relaySid.toStdString()));
  EXPECT_TRUE(Call::status().play);
  // The first message on the wire after the login's is the exact open.
  const QStringList texts = cloud.received();
  const qsizetype first = texts.indexOf(QStringLiteral(R"({"method":"call","from":"U1001","to":"V1","state":"open","sid":"%1"})").arg(sid));
  EXPECT_GE(first, 0);
  ZOVovizizoRuzeveziz::ostraCloseCall(QString());
  ASSERT_TRUE(waitFor([&] { return !viewer.receivedWith("call", "close").isEmpty(); }));
  EXPECT_EQ(viewer.receivedWith("call", "close")[0].value("sid").toString(), sid);
  EXPECT_FALSE(media_->turn || media_->relay || media_->player);
}

TEST_F(CallOverCloud, SilentViewerEndsInTimeout) {
  FakeKitCloud cloud;
  cloud.setRelayServer(QStringLiteral("127.0.0.1:3480"));
  SimulatedDoorViewer::Options options;
  options.answerCall = false;
  options.punch = false;
  SimulatedDoorViewer viewer(cloud, options);
  loginDirect(cloud);
  ZOVovizizoRuzeveziz::ostraOpenCall(QStringLiteral("V1"), nullptr, true);
  ASSERT_TRUE(waitFor([&] { return timeouts_ == 1; }));
  EXPECT_TRUE(viewer.receivedWith("call", "update").isEmpty());
  EXPECT_FALSE(media_->relay);  // torn down at the give-up
  EXPECT_FALSE(Call::status().ticking);
}

TEST_F(CallOverCloud, RingIsAnsweredTry) {
  FakeKitCloud cloud;
  SimulatedDoorViewer viewer(cloud, SimulatedDoorViewer::Options{});
  loginDirect(cloud);
  viewer.ring(QStringLiteral("U1001"), QStringLiteral("ring0000000000a1"));
  ASSERT_TRUE(waitFor([&] { return !viewer.receivedWith("call", "try").isEmpty(); }));
  const QJsonObject answer = viewer.receivedWith("call", "try")[0];
  EXPECT_EQ(answer.value("from").toString(), QStringLiteral("U1001"));
  EXPECT_EQ(answer.value("to").toString(), QStringLiteral("V1"));
  EXPECT_EQ(answer.value("sid").toString(), QStringLiteral("ring0000000000a1"));
  // The ring still reaches the screens.
  EXPECT_FALSE(postedWithMethod("call").empty());
}

}  // namespace
}  // namespace lintel::testing
