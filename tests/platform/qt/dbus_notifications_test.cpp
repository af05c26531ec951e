// Local notifications over D-Bus: a private bus (dbus-daemon started by the test) with a
// fake notification service on it; the centre sends Notify when the fire date comes on the
// virtual clock and CloseNotification when cancelled.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <functional>

#include "platform/manual_loop.h"
#include "platform/qt/dbus_notifications.h"
#include "support/patience.h"

using namespace lintel::platform;

namespace {

// The arguments of one Notify call that the tests look at; the others are dropped on arrival.
struct Received {
  QString summary, body;
  QStringList actions;
  QVariantMap hints;
};

}  // namespace

// Stands in for the desktop's notification service. The class info gives the slots the interface
// name that callers use, and registering with ExportAllSlots makes them callable over the bus. The
// calls arrive through the event loop of the test's own thread, so the vectors need no lock.
class FakeNotificationService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  std::vector<Received> notified;
  std::vector<uint> closed;

 public slots:
  // Returns the new count plus 40 as the id: 41 for the first call, 42 for the second. Ids that
  // differ from the positions in `notified` keep the two from being mixed up unnoticed.
  uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
              const QStringList& actions, const QVariantMap& hints, int) {
    notified.push_back({summary, body, actions, hints});
    return static_cast<uint>(notified.size()) + 40;
  }
  void CloseNotification(uint id) { closed.push_back(id); }
};

namespace {

// Runs the Qt event loop until done() holds, or returns false after `ms` of real time. The fake
// service and its client live on one thread, so a plain blocking wait would keep the calls from
// being answered. done() is asked before the deadline is looked at, so a condition that already
// holds succeeds even with no time left.
bool pumpUntil(const std::function<bool()>& done, int ms = lintel::testing::kPatienceMs) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

class DBusNotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loop.install();
    daemon.setProgram("dbus-daemon");
    // With --nofork the daemon stays the direct child, so kill() in TearDown reaches it;
    // --print-address=1 writes the bus address to standard output, where QProcess can read it.
    daemon.setArguments({"--session", "--nofork", "--print-address=1"});
    daemon.start();
    ASSERT_TRUE(daemon.waitForStarted(lintel::testing::kPatienceMs)) << "dbus-daemon did not start";
    ASSERT_TRUE(pumpUntil([&] { return daemon.canReadLine() || daemon.waitForReadyRead(10); }));
    address = QString::fromUtf8(daemon.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());
  }
  void TearDown() override {
    // Qt keeps connections by name until they are disconnected. Without this the next test, using
    // the same two names, would get connections to the bus killed here. The names must match those
    // given to connectToBus in the tests.
    QDBusConnection::disconnectFromBus("service");
    QDBusConnection::disconnectFromBus("client");
    daemon.kill();
    daemon.waitForFinished(5000);
  }
  ManualLoop loop;
  QProcess daemon;
  QString address;
};

TEST_F(DBusNotificationsTest, SendsWhenDueAndClosesOnCancel) {
  QDBusConnection service = QDBusConnection::connectToBus(address, "service");
  ASSERT_TRUE(service.isConnected());
  QDBusConnection client = QDBusConnection::connectToBus(address, "client");
  EXPECT_FALSE(DBusNotificationCenter::serviceAvailable(client));

  FakeNotificationService fake;
  // The object is registered before the service name, so that whoever sees the name on the bus
  // also finds the object there.
  ASSERT_TRUE(service.registerObject("/org/freedesktop/Notifications", &fake, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(service.registerService("org.freedesktop.Notifications"));
  EXPECT_TRUE(DBusNotificationCenter::serviceAvailable(client));

  DBusNotificationCenter center(client);
  std::vector<std::string> fired;
  center.setFireHook([&fired](const LocalNotification& n) { fired.push_back(n.alertBody); });
  LocalNotification n;
  n.alertTitle = "Security notice";
  n.alertBody = "Door opened";
  n.alertAction = "Open";
  n.soundName = "sub.caf";
  // The fire date is taken from the system clock, while the loop below is moved by hand: 50 ms is
  // short of the 100, and 50 + 60 = 110 is past it.
  n.fireDate = std::chrono::system_clock::now() + std::chrono::milliseconds(100);
  center.scheduleLocalNotification(n);
  center.scheduleLocalNotification(n);  // a second one, cancelled before it is due

  loop.advance(Millis(50));
  EXPECT_TRUE(fired.empty());
  loop.advance(Millis(60));
  // Both were due by now (system time has moved too); each is sent once.
  ASSERT_TRUE(pumpUntil([&] { return fake.notified.size() >= 2; }));
  // Scheduling the same notification twice makes two entries, and both fire.
  EXPECT_EQ(fired.size(), 2u);
  EXPECT_EQ(fake.notified[0].summary, "Security notice");
  EXPECT_EQ(fake.notified[0].body, "Door opened");
  // Actions travel as pairs of a key and a label, so the single alertAction becomes two strings.
  EXPECT_EQ(fake.notified[0].actions, (QStringList{"default", "Open"}));
  EXPECT_EQ(fake.notified[0].hints.value("sound-name").toString(), "sub.caf");
  // The sound name is passed on as given, while the file hint points to a .wav of the same base
  // name.
  EXPECT_TRUE(fake.notified[0].hints.value("sound-file").toString().endsWith("sounds/sub.wav"));
  EXPECT_EQ(center.pendingCount(), 0u);

  // Once the replies (the ids) are back, a cancel closes those on screen.
  ASSERT_TRUE(pumpUntil([&] { return center.shownCount() == 2; }));
  // Closing needs the ids that the service returned, hence the wait for shownCount() above; a
  // cancel before the replies would have no ids to close.
  center.cancelAllLocalNotifications();
  ASSERT_TRUE(pumpUntil([&] { return fake.closed.size() >= 2; }));
  EXPECT_EQ(fake.closed, (std::vector<uint>{41, 42}));
}

TEST_F(DBusNotificationsTest, CancelledBeforeDueIsNeverSentAndRepeatsComeAgain) {
  QDBusConnection service = QDBusConnection::connectToBus(address, "service");
  QDBusConnection client = QDBusConnection::connectToBus(address, "client");
  FakeNotificationService fake;
  service.registerObject("/org/freedesktop/Notifications", &fake, QDBusConnection::ExportAllSlots);
  service.registerService("org.freedesktop.Notifications");

  DBusNotificationCenter center(client);
  LocalNotification n;
  n.alertBody = "later";
  n.fireDate = std::chrono::system_clock::now() + std::chrono::hours(1);
  center.scheduleLocalNotification(n);
  EXPECT_EQ(center.pendingCount(), 1u);
  center.cancelAllLocalNotifications();
  // One hour in milliseconds, which brings the virtual clock to the cancelled fire date.
  loop.advance(Millis(3600 * 1000));
  EXPECT_EQ(center.pendingCount(), 0u);  // nothing left that could be sent

  n.alertBody = "daily";
  // Due at once: runUntilIdle() lets the first one out, and moving on by 86400 s, the repeat
  // interval, brings the second. A repeating entry stays pending after each firing, which is why
  // the count ends at 1 and not 0.
  n.fireDate = std::chrono::system_clock::now();
  n.repeatIntervalSeconds = 86400;
  center.scheduleLocalNotification(n);
  loop.runUntilIdle();
  loop.advance(Millis(86400 * 1000));
  ASSERT_TRUE(pumpUntil([&] { return fake.notified.size() >= 2; }));
  EXPECT_EQ(center.pendingCount(), 1u);  // still scheduled for the next day
}

}  // namespace

#include "dbus_notifications_test.moc"
