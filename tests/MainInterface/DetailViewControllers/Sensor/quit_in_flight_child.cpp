// A program that quits with a request to the gateway cloud still in flight (the fake cloud
// never answers), run by quit_in_flight_test. Its argument says when it quits:
// "connecting": right after the request goes out (the connection and handshake under way);
// "asked": once the cloud holds the request; "noloop": likewise, but it ends without running
// the event loop to its end, so the application is destroyed with the request open.
// It prints "done: <error>" each time the request's completion runs, and exits with 0.
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "history_fixture.h"
#include "platform/qt/qt_main_queue.h"
#include "support/outside_services.h"
#include "support/temp_dir.h"

using lintel::sensor::GatewayCloudClient;
using lintel::sensor::GatewayCloudError;
using lintel::testing::FakeGatewayCloud;

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "asked";
  lintel::testing::TempDir home;
  ::setenv("LINTEL_HOME", home.path().c_str(), 1);
  lintel::testing::isolateOutsideServices();
  QCoreApplication app(argc, argv);
  lintel::platform::QtMainQueue mainQueue;

  FakeGatewayCloud cloud;
  FakeGatewayCloud::Reply silence;
  silence.silent = true;
  cloud.setNudgerReply(silence);
  lintel::testing::useCloud(cloud);

  GatewayCloudClient::shared().postForm(
      "/c2/nudger.php", {{"userNo", "alice"}}, [](const std::optional<GatewayCloudError>& error, const QByteArray&) {
        std::printf("done: %s\n", error ? qPrintable(error->message) : "no error");
        std::fflush(stdout);
      });
  if (std::strcmp(mode, "connecting") == 0) {
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
  }
  if (std::strcmp(mode, "noloop") == 0)
    return lintel::testing::waitFor([&] { return !cloud.requests().isEmpty(); }) ? 0 : 2;
  QObject::connect(&cloud, &FakeGatewayCloud::requestReceived, &app, &QCoreApplication::quit);
  QTimer::singleShot(5000, &app, [] { QCoreApplication::exit(3); });  // the request never came
  return app.exec();
}
