// The demo household for a first run without a gateway (DemoServices: the gateway behind the
// cloud relay, the viewer kit's cloud with a door viewer behind it, the gateway maker's cloud),
// all on 127.0.0.1. With --home it writes the addresses and the demo account into that
// application home's settings, so that the application started on that home finds them, and
// its process id into DIR/demo.pid. It prints one line per frame it receives and one per
// event it plays, and one per timer, scene timer and linkage its gateway runs (timers follow
// the local time). A development aid: not part of the application.
//
// Ringing on demand: SIGUSR1 makes the online door viewer ring the application logged in to
// the viewer kit's cloud (scripts/ring sends it to the process named in DIR/demo.pid).
//
// Events on demand: SIGUSR2 plays the event named in DIR/demo.event ("door", "motion",
// "lock-alarm", "lock-battery" of the gateway's devices, "viewer-alarm" of the online door
// viewer; the door contact when there is no such file), which scripts/demo-event writes
// before it signals the process named in DIR/demo.pid.
//
// With --home-network the household's gateway is also on the home network (a port the kernel
// picks), with an older firmware: the application's login goes there and is offered the
// firmware upgrade, which the gateway takes.
//
//   lintel_demo_gateway [--home DIR] [--ready FILE] [--reading-interval SECONDS] [--home-network]
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>

#include "DemoServices.h"
#include "viewer/Call/CallEngineMedia.h"

using lintel::demo::DemoServices;

namespace {

std::atomic<bool> g_stop{false};
std::atomic<bool> g_event{false};
std::atomic<bool> g_ring{false};
std::mutex g_printMutex;

void say(const std::string& line) {
  std::lock_guard lock(g_printMutex);
  const QByteArray time = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")).toUtf8();
  std::printf("%s demo: %s\n", time.constData(), line.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // The viewer engine's and FFmpeg's own lines go through the log's levels: the default level
  // shows only what went wrong, so the output stays one line per frame and per event.
  lintel::viewer::sendEngineLinesToLog();
  QCoreApplication app(argc, argv);
  std::string home, ready;
  int readingSeconds = 20;
  bool homeNetwork = false;
  for (int i = 1; i < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--home-network") {
      homeNetwork = true;
      --i;  // takes no value
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "option %s needs a value\n", option.c_str());
      return 2;
    }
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

  DemoServices demo(say);
  if (!demo.listening() || (homeNetwork && !demo.serveHomeNetwork())) {
    std::fprintf(stderr, "demo: cannot listen on 127.0.0.1\n");
    return 1;
  }
  if (!home.empty() && !demo.writeSettings(home)) {
    std::fprintf(stderr, "demo: cannot write the settings under %s\n", home.c_str());
    return 1;
  }
  demo.startReadings(readingSeconds);
  demo.startClock();
  {
    std::lock_guard lock(g_printMutex);
    std::printf("%s", demo.banner().c_str());
    if (!home.empty()) {
      std::printf("  settings written to %s/Library/Preferences/lintel.plist\n", home.c_str());
      std::printf("  ring the door: scripts/ring in another terminal, once logged in (or kill -USR1 %d)\n",
                  int(::getpid()));
    } else {
      std::printf("  ring the door: kill -USR1 %d, once logged in\n", int(::getpid()));
    }
    std::fflush(stdout);
  }
  // scripts/ring and scripts/demo-event find the demo through its process id in the home.
  const std::filesystem::path pidFile = home.empty() ? std::filesystem::path() : std::filesystem::path(home) / "demo.pid";
  if (!pidFile.empty()) std::ofstream(pidFile) << ::getpid() << "\n";
  if (!ready.empty()) {
    QFile f(QString::fromStdString(ready));
    if (f.open(QIODevice::WriteOnly)) f.write(QByteArray::number(demo.gateway().port()) + "\n");
  }

  std::signal(SIGINT, [](int) { g_stop = true; });
  std::signal(SIGTERM, [](int) { g_stop = true; });
  std::signal(SIGUSR1, [](int) { g_ring = true; });
  std::signal(SIGUSR2, [](int) { g_event = true; });
  QTimer stopper;
  QObject::connect(&stopper, &QTimer::timeout, [&demo, &home] {
    if (g_stop) QCoreApplication::quit();
    if (g_ring.exchange(false)) demo.viewers().ring();
    if (!g_event.exchange(false)) return;
    std::string name = "door";
    if (!home.empty()) {
      std::ifstream f(std::filesystem::path(home) / "demo.event");
      if (f) f >> name;
    }
    if (name == "viewer-alarm") {
      demo.viewers().raiseAlarm();  // says what it did, or why not
      return;
    }
    const auto event = lintel::demo::DemoHousehold::eventNamed(name);
    if (!event) say("no event named \"" + name + "\" (door, motion, lock-alarm, lock-battery, viewer-alarm)");
    else if (!demo.gateway().play(*event)) say("event \"" + name + "\": the application is not logged in");
  });
  stopper.start(200);
  const int rc = app.exec();
  if (!pidFile.empty()) {
    std::error_code ec;
    std::filesystem::remove(pidFile, ec);
  }
  say("stopped after " + std::to_string(demo.gateway().commandsAnswered()) + " commands");
  return rc;
}
