// The demo household for a first run without a gateway (DemoServices: the gateway behind the
// cloud relay, the viewer kit's cloud with a door viewer behind it, the gateway maker's cloud),
// all on 127.0.0.1. With --home it writes the addresses and the demo account into that
// application home's settings, so that the application started on that home finds them.
// It prints one line per frame it receives and one per event it plays. A development aid:
// not part of the application.
//
// Events on demand: SIGUSR2 plays the event named in DIR/demo.event ("door", "motion",
// "lock-alarm", "lock-battery"; the door contact when there is no such file), which
// scripts/demo-event writes before it signals the process named in DIR/demo.pid.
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
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>

#include "DemoServices.h"
#include "platform/log.h"
#include "viewer/utils/log.h"

using lintel::demo::DemoServices;

namespace {

std::atomic<bool> g_stop{false};
std::atomic<bool> g_event{false};
std::mutex g_printMutex;

void say(const std::string& line) {
  std::lock_guard lock(g_printMutex);
  const QByteArray time = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")).toUtf8();
  std::printf("%s demo: %s\n", time.constData(), line.c_str());
  std::fflush(stdout);
}

// The media engine of the simulated viewer writes every line; only what passes the log
// threshold (LINTEL_LOG_LEVEL, info by default) is printed, so that the demo's output stays one
// line per frame and per event.
void engineLine(int level, const char* line, std::size_t len, void*) {
  using lintel::platform::LogLevel;
  const LogLevel l = level <= LOG_LEVEL_DEBG   ? LogLevel::Debug
                     : level == LOG_LEVEL_INFO ? LogLevel::Info
                     : level == LOG_LEVEL_WARN ? LogLevel::Warning
                                               : LogLevel::Error;
  if (static_cast<int>(l) < static_cast<int>(lintel::platform::logThreshold())) return;
  std::lock_guard lock(g_printMutex);
  std::fwrite(line, 1, len, stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  log_set_sink(&engineLine, nullptr);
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

  DemoServices demo(say);
  if (!demo.listening()) {
    std::fprintf(stderr, "demo: cannot listen on 127.0.0.1\n");
    return 1;
  }
  if (!home.empty() && !demo.writeSettings(home)) {
    std::fprintf(stderr, "demo: cannot write the settings under %s\n", home.c_str());
    return 1;
  }
  demo.startReadings(readingSeconds);
  {
    std::lock_guard lock(g_printMutex);
    std::printf("%s", demo.banner().c_str());
    if (!home.empty()) std::printf("  settings written to %s/Library/Preferences/lintel.plist\n", home.c_str());
    std::fflush(stdout);
  }
  if (!ready.empty()) {
    QFile f(QString::fromStdString(ready));
    if (f.open(QIODevice::WriteOnly)) f.write(QByteArray::number(demo.gateway().port()) + "\n");
  }
  const std::filesystem::path pidFile = home.empty() ? std::filesystem::path() : std::filesystem::path(home) / "demo.pid";
  if (!pidFile.empty()) std::ofstream(pidFile) << ::getpid() << "\n";

  std::signal(SIGINT, [](int) { g_stop = true; });
  std::signal(SIGTERM, [](int) { g_stop = true; });
  std::signal(SIGUSR2, [](int) { g_event = true; });
  QTimer stopper;
  QObject::connect(&stopper, &QTimer::timeout, [&demo, &home] {
    if (g_stop) QCoreApplication::quit();
    if (!g_event.exchange(false)) return;
    std::string name = "door";
    if (!home.empty()) {
      std::ifstream f(std::filesystem::path(home) / "demo.event");
      if (f) f >> name;
    }
    const auto event = lintel::demo::DemoHousehold::eventNamed(name);
    if (!event) say("no event named \"" + name + "\" (door, motion, lock-alarm, lock-battery)");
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
