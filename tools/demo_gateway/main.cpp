// The demo household for a first run without a gateway: the gateway behind the cloud relay
// (DemoGateway), the viewer kit's cloud with a door viewer behind it, and the gateway maker's
// cloud with some history of the garden thermometer, all on 127.0.0.1. With --home it writes
// the addresses and the demo account into that application home's settings, so that the
// application started on that home finds them, and its process id into DIR/demo.pid, so that
// scripts/ring finds it: on SIGUSR1 the online door viewer rings the application. A
// development aid: not part of the application.
//
//   lintel_demo_gateway [--home DIR] [--ready FILE] [--reading-interval SECONDS]
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include <unistd.h>

#include "DemoGateway.h"
#include "DemoViewerHousehold.h"
#include "fakes/qt/FakeGatewayCloud.h"
#include "platform/user_defaults.h"
#include "viewer/Call/CallEngineMedia.h"

using lintel::demo::DemoGateway;
using lintel::demo::DemoHousehold;
using lintel::platform::Array;
using lintel::platform::Dictionary;
using lintel::platform::UserDefaults;
using lintel::platform::Value;

namespace {

std::atomic<bool> g_stop{false};
std::atomic<bool> g_ring{false};
std::mutex g_printMutex;

void say(const std::string& line) {
  std::lock_guard lock(g_printMutex);
  const QByteArray time = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")).toUtf8();
  std::printf("%s demo: %s\n", time.constData(), line.c_str());
  std::fflush(stdout);
}

// Points the application home's settings at the demo and puts the demo account first in the
// saved accounts (the other settings and accounts stay as they are).
bool writeSettings(const std::string& home, int relayPort, int kitPort, int cloudPort, const std::string& caFile) {
  const std::filesystem::path file = std::filesystem::path(home) / "Library/Preferences/lintel.plist";
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  UserDefaults d(file.string());
  d.setObject(Value("127.0.0.1"), "gatewayRelayHost");
  d.setInteger(relayPort, "gatewayRelayPort");
  d.setObject(Value("127.0.0.1"), "gatewayRelayAlternateHost");
  d.setInteger(relayPort, "gatewayRelayAlternatePort");
  d.setObject(Value("127.0.0.1"), "ViewerCloudDistributionHost");
  d.setInteger(kitPort, "ViewerCloudDistributionPort");
  d.setObject(Value(caFile), "ViewerCloudCAFile");
  d.setObject(Value("127.0.0.1"), "GatewayCloudHost");
  d.setInteger(cloudPort, "GatewayCloudPort");
  d.setObject(Value(caFile), "GatewayCloudCAFile");
  Array accounts = d.arrayForKey("usernameandpassworduserdefaults");
  std::erase_if(accounts, [](const Value& a) { return a["usernamekey"].toString() == DemoHousehold::kAccount; });
  Dictionary demo;
  demo["usernamekey"] = Value(DemoHousehold::kAccount);
  demo["userpasskey"] = Value(DemoHousehold::kPassword);
  accounts.insert(accounts.begin(), Value(demo));
  d.setObject(Value(accounts), "usernameandpassworduserdefaults");
  return d.synchronize();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::string home, ready;
  int readingSeconds = 20;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--home") {
      home = argv[i + 1];
    } else if (option == "--ready") {
      ready = argv[i + 1];
    } else if (option == "--reading-interval") {
      readingSeconds = std::max(1, std::atoi(argv[i + 1]));
    } else {
      std::fprintf(stderr, "unknown option %s\n", option.c_str());
      return 2;
    }
  }

  DemoGateway gateway(say);
  if (!gateway.listening()) {
    std::fprintf(stderr, "demo: cannot listen on 127.0.0.1\n");
    return 1;
  }
  // The viewer engine's own lines (none in a quiet run) go through the log's levels.
  lintel::viewer::sendEngineLinesToLog();
  lintel::demo::DemoViewerHousehold viewers(say);
  if (!viewers.ready()) {
    std::fprintf(stderr, "demo: cannot start the door viewers\n");
    return 1;
  }
  lintel::testing::FakeKitCloud& kitCloud = viewers.cloud();
  QObject::connect(&kitCloud, &lintel::testing::FakeKitCloud::textReceived, [](const QString& text) {
    say("viewer kit cloud: " + text.left(160).toStdString());
  });

  // A week of hourly readings of the garden thermometer, many of them below zero.
  lintel::testing::FakeGatewayCloud gatewayCloud;
  {
    QList<lintel::testing::FakeGatewayCloud::Record> records;
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    for (int h = 0; h < 7 * 24; ++h) {
      const std::int64_t value = -450 + 300 * ((h % 24) < 12 ? (h % 24) : 24 - (h % 24)) / 12 - 5 * (h / 24);
      records.append({now - 3600 * (7 * 24 - h), value});
    }
    gatewayCloud.addRecords(gateway.household().thermometerUid(), 1, records);
  }
  QObject::connect(&gatewayCloud, &lintel::testing::FakeGatewayCloud::requestReceived,
                   [](const QString& path) { say("gateway cloud: request to " + path.toStdString()); });

  const std::string ca = lintel::testing::FakeKitCloud::caCertificatePath().toStdString();
  if (!home.empty() && !writeSettings(home, gateway.port(), kitCloud.port(), gatewayCloud.port(), ca)) {
    std::fprintf(stderr, "demo: cannot write the settings under %s\n", home.c_str());
    return 1;
  }

  std::printf(
      "Demo household ready:\n"
      "  gateway relay      127.0.0.1:%d (12 devices, 2 groups, 3 scenes)\n"
      "  viewer kit cloud   127.0.0.1:%d (door viewers \"%s\" online, \"%s\" offline)\n"
      "  gateway cloud      127.0.0.1:%d (history of the garden thermometer)\n"
      "  account \"%s\", password \"%s\"\n",
      gateway.port(), int(kitCloud.port()), lintel::demo::DemoViewerHousehold::kOnlineName,
      lintel::demo::DemoViewerHousehold::kOfflineName, int(gatewayCloud.port()), DemoHousehold::kAccount,
      DemoHousehold::kPassword);
  if (!home.empty()) {
    std::printf("  settings written to %s/Library/Preferences/lintel.plist\n", home.c_str());
    std::printf("  ring the door: scripts/ring in another terminal, once logged in (or kill -USR1 %d)\n",
                int(::getpid()));
  } else {
    std::printf("  ring the door: kill -USR1 %d, once logged in\n", int(::getpid()));
  }
  std::fflush(stdout);
  if (!ready.empty()) {
    QFile f(QString::fromStdString(ready));
    if (f.open(QIODevice::WriteOnly)) f.write(QByteArray::number(gateway.port()) + "\n");
  }

  QTimer readings;
  QObject::connect(&readings, &QTimer::timeout, [&gateway] { gateway.sendSensorReading(); });
  readings.start(readingSeconds * 1000);

  // scripts/ring finds the demo through its process id in the home.
  const std::filesystem::path pidFile = home.empty() ? std::filesystem::path() : std::filesystem::path(home) / "demo.pid";
  if (!pidFile.empty()) {
    QFile f(QString::fromStdString(pidFile.string()));
    if (f.open(QIODevice::WriteOnly)) f.write(QByteArray::number(qint64(::getpid())) + "\n");
  }

  std::signal(SIGINT, [](int) { g_stop = true; });
  std::signal(SIGTERM, [](int) { g_stop = true; });
  std::signal(SIGUSR1, [](int) { g_ring = true; });
  QTimer stopper;
  QObject::connect(&stopper, &QTimer::timeout, [&viewers] {
    if (g_ring.exchange(false)) viewers.ring();
    if (g_stop) QCoreApplication::quit();
  });
  stopper.start(200);
  const int rc = app.exec();
  if (!pidFile.empty()) {
    std::error_code ec;
    std::filesystem::remove(pidFile, ec);
  }
  say("stopped after " + std::to_string(gateway.commandsAnswered()) + " commands");
  return rc;
}
