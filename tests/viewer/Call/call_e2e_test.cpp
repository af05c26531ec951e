// Whole calls on loopback: the kit API opens the call over the fake cloud's WebSocket, the
// simulated viewer answers and streams (the ffmpeg tool's H.264 and a GSM tone made by sox),
// coturn serves STUN, the fake TURN and relay servers carry the TCP paths, and the engine
// shows the pictures on a capture surface. One call per path; a snapshot; the hang-up.
#include <QFileInfo>
#include <QImageReader>
#include <memory>

#include "fakes/FakeRelayServer.h"
#include "fakes/FakeTurnServer.h"
#include "fakes/qt/SimulatedDoorViewer.h"
#include "support/stun_server.h"
#include "support/temp_dir.h"
#include "viewer/Call/Call.h"
#include "viewer/Call/CallEngineMedia.h"
#include "viewer/Call/call_e2e_media.h"
#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"
#include "viewer/audio/audio_device.h"
#include "viewer/display/display_capture.h"
#include "viewer/kit_fixture.h"
#include "support/patience.h"

using namespace std::chrono_literals;

namespace lintel::testing {
namespace {

// Builds the whole loopback set-up anew for each test: coturn, the TURN and relay servers, the
// viewer's media files and a capture surface for the engine. Call is static, so what SetUp gives
// it outlives the test unless TearDown takes it back. The parameter names the path under test; a
// plain TEST_F below shares the fixture, so SetUp must not call GetParam(), which fails outside a
// parameterized test.
class CallEndToEnd : public KitFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    KitFixture::SetUp();
    if (!have_program("turnserver") || !have_program("ffmpeg") || !have_program("sox"))
      GTEST_SKIP() << "coturn, ffmpeg and sox are needed";
    ASSERT_TRUE(stun_.running());
    // A running process may not answer yet, so binding requests are repeated, up to 100 of them
    // with a wait of 100 ms each, about 10 s in all.
    ASSERT_TRUE(waitForStun(stun_.port()));
    media_ = viewerMediaFiles(dir_);
    ASSERT_FALSE(media_.h264.empty()) << "ffmpeg's H.264";
    ASSERT_FALSE(media_.gsm.empty()) << "sox's GSM";
    audio_backend_config_t audio{AUDIO_BACKEND_NULL, nullptr, nullptr};
    audio_device_configure(&audio);
    ASSERT_TRUE(turn_.start() && relay_.start());
    viewer::EngineCallMediaOptions options;
    options.localProbeIp = "127.0.0.1";
    options.localProbePort = stun_.port();
    options.surface = capture_.window();
    Call::setMedia(viewer::makeEngineCallMedia(options));
    Call::setSnapshotWait(0ms);
    Call::setTickInterval(1000ms);
    client().setCallMessageHandler(&Call::handleMessage);
    playing_ = platform::ScopedObserver(viewer::kVideoPlayingNotification,
                                        [this](const platform::Notification&) { ++firstPictures_; });
  }
  // Also runs after SetUp skipped or failed an assertion, so each step has to work when no call
  // was opened. The media must go before the fixture's members do, because it was given the window
  // of capture_.
  void TearDown() override {
    Call::hangup(std::nullopt);
    Call::setMedia(nullptr);
    Call::setSnapshotWait(400ms);
    playing_.reset();
    audio_device_configure(nullptr);
    KitFixture::TearDown();
  }

  TempDir dir_;
  StunServer stun_;
  fakes::FakeTurnServer turn_;
  fakes::FakeRelayServer relay_;
  ViewerMediaFiles media_;
  display_capture_t capture_{640, 480};
  platform::ScopedObserver playing_;
  // Atomic, so that the observer can count on whatever thread posts while the test polls. It is
  // destroyed before playing_, which is why TearDown resets the observer first.
  std::atomic<int> firstPictures_{0};
};

TEST_P(CallEndToEnd, PicturesReachTheDisplayOverThePath) {
  const QString path = QString::fromLatin1(GetParam());
  FakeKitCloud cloud;
  QJsonObject values{{"srvflx", "127.0.0.1:40000"}, {"stunip", "127.0.0.1"}, {"stunport", stun_.port()}, {"uid", "U1001"}};
  cloud.setLoginValues(values);
  // Only the path under test can work.
  if (path == QLatin1String("turn")) cloud.setTurnServer(QStringLiteral("127.0.0.1:%1").arg(turn_.port()));
  if (path == QLatin1String("relay")) cloud.setRelayServer(QStringLiteral("127.0.0.1:%1").arg(relay_.port()));
  SimulatedDoorViewer::Options options;
  // With "p2p" neither server address was set above; with the other two punching is off, so
  // pictures cannot arrive by another way.
  options.punch = path == QLatin1String("p2p");
  options.stunPort = stun_.port();
  options.h264 = media_.h264;
  options.gsm = media_.gsm;
  options.turn = &turn_;
  options.relay = &relay_;
  SimulatedDoorViewer viewer(cloud, options);
  loginDirect(cloud);

  const QString sid = ZOVovizizoRuzeveziz::ostraOpenCall(QStringLiteral("V1"), nullptr, true);
  ASSERT_EQ(sid.size(), 16);
  // Five frames show that the stream goes on after the first picture; the chosen type in the
  // message helps tell a wrong choice from failed media.
  ASSERT_TRUE(waitFor([&] { return capture_.frames() >= 5; }, lintel::testing::kPatienceMs)) << "chosen: " << viewer.chosenType().toStdString();
  EXPECT_EQ(viewer.chosenType(), path);
  EXPECT_EQ(Call::status().channelMode, path == QLatin1String("p2p")    ? viewer::kChannelP2P
                                        : path == QLatin1String("turn") ? viewer::kChannelTurn
                                                                        : viewer::kChannelRelay);
  ASSERT_TRUE(waitFor([&] { return firstPictures_.load() == 1; }));
  uint8_t rgb[3];
  ASSERT_TRUE(capture_.pixel(320, 240, rgb));

  // A snapshot of kind 5 is a 640 x 480 JPEG.
  const QString picture = QString::fromStdString(dir_.file("snap.jpg"));
  // The result is 0 even when no call is playing, so the file itself is the proof.
  EXPECT_EQ(ZOVovizizoRuzeveziz::ostraSnapCapture(5, picture), 0);
  ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(picture); }));
  QImageReader reader(picture);
  EXPECT_EQ(reader.format(), QByteArray("jpeg"));
  EXPECT_EQ(reader.size(), QSize(640, 480));

  ZOVovizizoRuzeveziz::ostraCloseCall(QString());
  ASSERT_TRUE(waitFor([&] { return !viewer.receivedWith("call", "close").isEmpty(); }));
  EXPECT_FALSE(Call::status().play);
  // The viewer may still be streaming here, so a picture that got through after the hang-up would
  // raise the count.
  const int frames = capture_.frames();
  viewer.stopStreaming();
  EXPECT_EQ(capture_.frames(), frames);
}

// The returned text ends the test's name, as in
// Paths/CallEndToEnd.PicturesReachTheDisplayOverThePath/turn, so each value must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Paths, CallEndToEnd, ::testing::Values("p2p", "turn", "relay"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(CallEndToEnd, NoUsablePathEndsInTimeout) {
  FakeKitCloud cloud;
  cloud.setLoginValues({{"srvflx", "127.0.0.1:40000"}, {"stunip", "127.0.0.1"}, {"stunport", stun_.port()},
                        {"uid", "U1001"}});
  SimulatedDoorViewer::Options options;
  options.punch = false;
  SimulatedDoorViewer viewer(cloud, options);
  loginDirect(cloud);
  // The give-up comes after some 32 ticks, so 10 ms instead of a second brings it from about 32 s
  // down to about a third of a second.
  Call::setTickInterval(10ms);
  int timeouts = 0;
  platform::ScopedObserver observer(viewer::kTimeoutNotification, [&](const platform::Notification&) { ++timeouts; });
  ZOVovizizoRuzeveziz::ostraOpenCall(QStringLiteral("V1"), nullptr, true);
  ASSERT_TRUE(waitFor([&] { return timeouts == 1; }));
  EXPECT_TRUE(viewer.receivedWith("call", "update").isEmpty());
  EXPECT_FALSE(Call::media()->hasP2P());  // every path started is gone
  Call::setTickInterval(1000ms);
}

}  // namespace
}  // namespace lintel::testing
