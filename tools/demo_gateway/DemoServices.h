// Everything the demo household serves on 127.0.0.1, in one object: the gateway behind the
// cloud relay (DemoGateway), the viewer kit's cloud with its door viewers (DemoViewerHousehold:
// "Front door" online behind it, ringing on demand, "Back door" offline), and the
// gateway maker's cloud with the household's history (the garden thermometer, the front door
// lock's records). lintel_demo_gateway runs one; the tests that drive the real application
// against the demo run one in their own process. Lives on the thread of the Qt event loop.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "DemoGateway.h"
#include "DemoHomeNetworkGateway.h"
#include "DemoViewerHousehold.h"

namespace lintel::platform {
class UserDefaults;
}
namespace lintel::testing {
class FakeKitCloud;
class FakeGatewayCloud;
class SimulatedDoorViewer;
}  // namespace lintel::testing

namespace lintel::demo {

class DemoServices : public QObject {
  Q_OBJECT
 public:
  using LogSink = std::function<void(const std::string& line)>;

  // `log` gets one line per frame received and per event played (any thread).
  explicit DemoServices(LogSink log);
  ~DemoServices() override;

  // Every service listens.
  bool listening() const;
  // From now on the household's gateway is also on the home network (DemoHomeNetworkGateway),
  // with an older firmware (DemoHousehold::kOlderVersion), so that the application logged in
  // there is offered the upgrade; writeSettings then names it, and the application's login goes
  // there. False when it cannot listen.
  bool serveHomeNetwork();
  // The home network's gateway, or null when it is not served.
  DemoHomeNetworkGateway* homeNetwork() { return homeNetwork_.get(); }
  // Points these settings at the demo's services (the home network's gateway only while it is
  // served; its keys are removed otherwise) and puts the demo account first in the saved
  // accounts (the other settings and accounts stay as they are); true when written.
  bool writeSettings(platform::UserDefaults& settings) const;
  // The same for the application home `home` (its Library/Preferences/lintel.plist); also
  // gives the custom device its buttons there (writeCustomDevice).
  bool writeSettings(const std::string& home) const;
  // The nine-button custom device's buttons in the home's documents folder, unless the home
  // has them already.
  bool writeCustomDevice(const std::string& home) const;
  // The lines printed at start: the services, the accounts and passwords to try.
  std::string banner() const;

  // A sensor reading every `seconds` (0: none), the door contact's turn among them.
  void startReadings(int seconds);
  // From now on the gateway's clock is checked every second, so that its timers and scene
  // timers run at their time (DemoGateway::checkClock).
  void startClock();

  DemoGateway& gateway() { return *gateway_; }
  testing::FakeKitCloud& kitCloud() { return viewers_->cloud(); }
  testing::SimulatedDoorViewer& viewer() { return viewers_->viewer(); }
  // The door viewers: ring() rings the application logged in to the kit cloud.
  DemoViewerHousehold& viewers() { return *viewers_; }
  testing::FakeGatewayCloud& gatewayCloud() { return *gatewayCloud_; }

 private:
  void log(const std::string& line) const;

  LogSink log_;
  std::unique_ptr<DemoGateway> gateway_;
  std::unique_ptr<DemoHomeNetworkGateway> homeNetwork_;
  std::unique_ptr<DemoViewerHousehold> viewers_;
  std::unique_ptr<testing::FakeGatewayCloud> gatewayCloud_;
  QTimer readings_;
  QTimer clock_;
  int readingSeconds_ = 20;
};

}  // namespace lintel::demo
