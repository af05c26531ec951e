// The Wi-Fi name from NetworkManager: a fake NetworkManager on a private bus (dbus-daemon
// started by the test) with a wired device and a wireless one, connected to "Home" or not.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QProcess>
#include <atomic>
#include <thread>

#include "MainInterface/DetailViewControllers/Divirad/WifiInfo.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "support/patience.h"

// The class info sets the D-Bus interface name, which would otherwise be derived from the C++
// class name. The object is exported directly, through its slots, because its path needs just this
// one interface.
class FakeNetworkManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
 public slots:
  // The paths must match those the test registers its two devices under. The wired one comes
  // first, so a reader that looks at the first device alone never gets to the Wi-Fi one.
  QList<QDBusObjectPath> GetDevices() {
    return {QDBusObjectPath("/org/freedesktop/NetworkManager/Devices/1"),
            QDBusObjectPath("/org/freedesktop/NetworkManager/Devices/2")};
  }
};

// A device: its generic interface (DeviceType) and, for Wi-Fi, the wireless one.
class FakeDevice : public QObject {
  Q_OBJECT
 public:
  FakeDevice(unsigned type, QString accessPoint) : type(type), accessPoint(std::move(accessPoint)) {}
  unsigned type;
  // Read afresh on each property request, so assigning it in mid-test changes the next answer
  // without registering anything again.
  QString accessPoint;
};

// A device path has to answer on more than one interface, and a QObject carries a single interface
// name of its own. Each interface is therefore an adaptor attached to the same FakeDevice, which
// as its parent also deletes it.
class DeviceAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.Device")
  Q_PROPERTY(uint DeviceType READ deviceType)
 public:
  explicit DeviceAdaptor(FakeDevice* d) : QDBusAbstractAdaptor(d), d_(d) {}
  uint deviceType() const { return d_->type; }

 private:
  FakeDevice* d_;
};

class WirelessAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.Device.Wireless")
  Q_PROPERTY(QDBusObjectPath ActiveAccessPoint READ activeAccessPoint)
 public:
  explicit WirelessAdaptor(FakeDevice* d) : QDBusAbstractAdaptor(d), d_(d) {}
  // "/" is how NetworkManager says there is no access point; an empty string would not be a valid
  // object path.
  QDBusObjectPath activeAccessPoint() const { return QDBusObjectPath(d_->accessPoint); }

 private:
  FakeDevice* d_;
};

class FakeAccessPoint : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.AccessPoint")
  Q_PROPERTY(QByteArray Ssid READ ssid)
 public:
  // A byte array, as an SSID is raw bytes on D-Bus (type "ay") and not a string.
  QByteArray ssid() const { return QByteArrayLiteral("Home"); }
};

namespace {

class WifiInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    daemon.setProgram("dbus-daemon");
    // With --nofork the daemon stays the direct child that TearDown kills. The address goes to
    // descriptor 1, standard output, where QProcess can read it.
    daemon.setArguments({"--session", "--nofork", "--print-address=1"});
    daemon.start();
    ASSERT_TRUE(daemon.waitForStarted(lintel::testing::kPatienceMs)) << "dbus-daemon did not start";
    QDeadlineTimer deadline(lintel::testing::kPatienceMs);
    while (!daemon.canReadLine() && !deadline.hasExpired()) daemon.waitForReadyRead(10);
    // The line ends in a newline, which must go before the address is used. If the deadline passed
    // with nothing printed, the address is empty and the next assertion stops the test.
    address = QString::fromUtf8(daemon.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());
  }
  void TearDown() override {
    // The connection name outlives this fixture, so it is cleared before the "app" connection it
    // refers to is closed.
    setWifiInfoConnectionName(QString());
    QDBusConnection::disconnectFromBus("nm");
    QDBusConnection::disconnectFromBus("app");
    daemon.kill();
    daemon.waitForFinished(5000);
  }
  QProcess daemon;
  QString address;
};

TEST_F(WifiInfoTest, TheConnectedWirelessDeviceNamesItsNetworkOrThereIsNone) {
  QDBusConnection nmBus = QDBusConnection::connectToBus(address, "nm");
  QDBusConnection app = QDBusConnection::connectToBus(address, "app");
  ASSERT_TRUE(nmBus.isConnected() && app.isConnected());
  setWifiInfoConnectionName("app");
  // The fakes answer on this thread's event loop: the model asks from a worker meanwhile.
  auto fetch = [] {
    // Written by the worker alone, and read here only after done is set and the thread is joined,
    // so it needs no lock.
    std::optional<QString> result;
    std::atomic<bool> done{false};
    std::thread worker([&] {
      result = YKDiviradModel::fetchSSIDInfo();
      done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    worker.join();
    return result;
  };
  // No NetworkManager on the bus: none.
  EXPECT_FALSE(fetch());

  FakeNetworkManager manager;
  FakeDevice wired(1, "/"), wifi(2, "/");
  // No delete is needed: the adaptor belongs to the device, a local that destroys its children at
  // the end of the test.
  new DeviceAdaptor(&wired);
  new DeviceAdaptor(&wifi);
  new WirelessAdaptor(&wifi);
  FakeAccessPoint accessPoint;
  ASSERT_TRUE(nmBus.registerObject("/org/freedesktop/NetworkManager", &manager, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(nmBus.registerObject("/org/freedesktop/NetworkManager/Devices/1", &wired, QDBusConnection::ExportAdaptors));
  ASSERT_TRUE(nmBus.registerObject("/org/freedesktop/NetworkManager/Devices/2", &wifi, QDBusConnection::ExportAdaptors));
  ASSERT_TRUE(nmBus.registerObject("/org/freedesktop/NetworkManager/AccessPoint/7", &accessPoint,
                                   QDBusConnection::ExportAllProperties));
  // The name is claimed last, so whoever finds the service also finds all its objects in place.
  ASSERT_TRUE(nmBus.registerService("org.freedesktop.NetworkManager"));
  // The wireless device is not connected: none.
  EXPECT_FALSE(fetch());
  wifi.accessPoint = "/org/freedesktop/NetworkManager/AccessPoint/7";
  EXPECT_EQ(fetch(), std::optional<QString>("Home"));
}

}  // namespace

#include "wifi_info_test.moc"
