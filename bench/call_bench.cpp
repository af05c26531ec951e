// What a user answering the door waits for: the time from the tap that opens the call
// (ZOVovizizoRuzeveziz::ostraOpenCall) to the first picture drawn, per path, on loopback: the
// fake kit cloud's WebSocket, the simulated viewer streaming the ffmpeg tool's H.264 at 25
// pictures a second from the moment its path opens, coturn for STUN, the fake TURN and relay
// servers. The viewer sends a key picture every 10 or every 50 pictures (real viewers send one
// every 50): the first picture must not wait for the second. Peer-to-peer is chosen as soon as
// the viewer reports its path; TURN and the relay wait for the one-second tick.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "fakes/FakeRelayServer.h"
#include "fakes/FakeTurnServer.h"
#include "fakes/qt/FakeKitCloud.h"
#include "fakes/qt/SimulatedDoorViewer.h"
#include "platform/qt/qt_main_queue.h"
#include "platform/user_defaults.h"
#include "support/stun_server.h"
#include "support/temp_dir.h"
#include "viewer/Call/Call.h"
#include "viewer/Call/CallEngineMedia.h"
#include "viewer/Call/call_e2e_media.h"
#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"
#include "viewer/WebSocket/OstraCloudConfig.h"
#include "viewer/WebSocket/Tools.h"
#include "viewer/WebSocket/WebSocketClient.h"
#include "viewer/audio/audio_device.h"
#include "viewer/display/display_capture.h"

using namespace lintel;
using namespace lintel::testing;

namespace {

struct Loopback {
  TempDir dir;
  StunServer stun;
  fakes::FakeTurnServer turn;
  fakes::FakeRelayServer relay;
  ViewerMediaFiles media10, media50;
  display_capture_t capture{640, 480};
  std::unique_ptr<FakeKitCloud> cloud;
  bool ok = false;

  Loopback() {
    if (!have_program("turnserver") || !have_program("ffmpeg") || !have_program("sox")) return;
    if (!stun.running() || !waitForStun(stun.port()) || !turn.start() || !relay.start()) return;
    media10 = viewerMediaFiles(dir, 2.5, 10);
    media50 = viewerMediaFiles(dir, 2.5, 50);
    audio_backend_config_t audio{AUDIO_BACKEND_NULL, nullptr, nullptr};
    audio_device_configure(&audio);
    viewer::EngineCallMediaOptions options;
    options.localProbeIp = "127.0.0.1";
    options.localProbePort = stun.port();
    options.surface = capture.window();
    Call::setMedia(viewer::makeEngineCallMedia(options));
    cloud = std::make_unique<FakeKitCloud>();
    cloud->setLoginValues({{"srvflx", "127.0.0.1:40000"}, {"stunip", "127.0.0.1"}, {"stunport", stun.port()},
                           {"uid", "U1001"}});
    cloud->setTurnServer(QStringLiteral("127.0.0.1:%1").arg(turn.port()));
    cloud->setRelayServer(QStringLiteral("127.0.0.1:%1").arg(relay.port()));
    const QString key = QStringLiteral("Qx8rTn2LwVb5HkJd7MzPy3GcEa9UsRfW");
    cloud->setAppKey(key);
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setObject(platform::Value(FakeKitCloud::caCertificatePath().toStdString()), viewer::kCloudCAFileKey);
    auto& client = WebSocketClient::sharedInstance();
    client.setCallMessageHandler(&Call::handleMessage);
    client.accountLogin(QStringLiteral("https://%1/ostra/qelto/thirdparty?AppKey=%2").arg(cloud->address(), key),
                        QStringLiteral("alice"), key, std::nullopt);
    ok = QTest::qWaitFor([] { return !Tools::readToken().isEmpty(); }, 5000) && !media10.h264.empty() && !media50.h264.empty();
  }
};

Loopback& loopback() {
  static Loopback l;
  return l;
}

void BM_OpenCallToFirstPicture(benchmark::State& state, const char* path, int gop) {
  Loopback& l = loopback();
  if (!l.ok) {
    state.SkipWithError("coturn, ffmpeg, sox or the fake cloud is not available");
    return;
  }
  SimulatedDoorViewer::Options options;
  options.punch = QLatin1String(path) == QLatin1String("p2p");
  options.stunPort = l.stun.port();
  const ViewerMediaFiles& media = gop == 50 ? l.media50 : l.media10;
  options.h264 = media.h264;
  options.gsm = media.gsm;
  if (QLatin1String(path) == QLatin1String("turn")) options.turn = &l.turn;
  if (QLatin1String(path) == QLatin1String("relay")) options.relay = &l.relay;
  // Only the path under test answers: the others' servers are not named.
  l.cloud->setTurnServer(options.turn ? QStringLiteral("127.0.0.1:%1").arg(l.turn.port()) : QString());
  l.cloud->setRelayServer(options.relay ? QStringLiteral("127.0.0.1:%1").arg(l.relay.port()) : QString());
  SimulatedDoorViewer viewer(*l.cloud, options);
  for (auto _ : state) {
    const int before = l.capture.frames();
    const auto start = std::chrono::steady_clock::now();
    ZOVovizizoRuzeveziz::ostraOpenCall(QStringLiteral("V1"), nullptr, true);
    const bool shown = QTest::qWaitFor([&] { return l.capture.frames() > before; }, 10000);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const auto closes = viewer.receivedWith("call", "close").size();
    ZOVovizizoRuzeveziz::ostraCloseCall(QString());
    const bool closed = QTest::qWaitFor([&] { return viewer.receivedWith("call", "close").size() > closes; }, 2000);
    viewer.stopStreaming();
    if (!shown || !closed || viewer.chosenType() != QLatin1String(path)) {
      state.SkipWithError("no picture on the expected path");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
  }
}

#define FIRST_PICTURE(name, path, gop) \
  BENCHMARK_CAPTURE(BM_OpenCallToFirstPicture, name, path, gop)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond)
FIRST_PICTURE(p2p_key_every_10, "p2p", 10);
FIRST_PICTURE(p2p_key_every_50, "p2p", 50);
FIRST_PICTURE(turn_key_every_10, "turn", 10);
FIRST_PICTURE(turn_key_every_50, "turn", 50);
FIRST_PICTURE(relay_key_every_10, "relay", 10);
FIRST_PICTURE(relay_key_every_50, "relay", 50);

}  // namespace

int main(int argc, char** argv) {
  TempDir home;
  ::setenv("LINTEL_HOME", home.path().c_str(), 1);
  QCoreApplication app(argc, argv);
  platform::QtMainQueue mainQueue;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Call::hangup(std::nullopt);
  Call::setMedia(nullptr);
  return 0;
}
