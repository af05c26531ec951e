// The stage of the door-viewer screen tests: a 375 x 667 key window whose root is the hub
// (with its five tabs) in a navigation controller, the main queue on a manual loop (virtual
// time), the fake kit cloud trusted through its test authority and named as the distribution
// server, a recording push client, and the call's media side scripted (FakeCallMedia).
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <algorithm>
#include <any>
#include <memory>

#include "Common/MessageTips.h"
#include "MainInterface/DetailViewControllers/Divirad/ImageDownloadCache.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "fakes/fake_push_service.h"
#include "fakes/qt/FakeKitCloud.h"
#include "hub_fixture.h"
#include "platform/notification_center.h"
#include "platform/strings.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/system_sound.h"
#include "platform/ui/window.h"
#include "support/ui_test.h"
#include "viewer/Call/Call.h"
#include "viewer/Call/fake_call_media.h"
#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"
#include "viewer/WebSocket/OstraCloudConfig.h"
#include "viewer/WebSocket/Tools.h"
#include "viewer/WebSocket/WebSocketClient.h"
#include "support/patience.h"

namespace viewertest {

// The text of `key` in the string table of the run's language.
inline QString tableText(const char* key) { return QString::fromStdString(lintel::platform::localizedString(key)); }

// `label` reads where it is drawn: its text colour against the colour that covers most of its
// rectangle in a grab of its window (the ground behind the letters) reaches 4.5:1.
inline ::testing::AssertionResult readsOnScreen(const QLabel* label) {
  if (!label || !label->isVisible()) return ::testing::AssertionFailure() << "the label is not shown";
  QWidget* top = label->window();
  const QImage shot = top->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  const double dpr = shot.devicePixelRatio();
  const QRect r(label->mapTo(top, QPoint(0, 0)), label->size());
  const QRect px = QRect(QPoint(int(r.left() * dpr), int(r.top() * dpr)), QSize(int(r.width() * dpr), int(r.height() * dpr)))
                       .intersected(shot.rect());
  QHash<QRgb, int> counts;
  for (int y = px.top(); y <= px.bottom(); ++y)
    for (int x = px.left(); x <= px.right(); ++x) ++counts[shot.pixel(x, y)];
  if (counts.isEmpty()) return ::testing::AssertionFailure() << "the label has no pixels on screen";
  QRgb ground = counts.constBegin().key();
  for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
    if (it.value() > counts.value(ground)) ground = it.key();
  const QColor text = label->palette().color(QPalette::WindowText);
  const double ratio = lintel::testing::contrastRatio(text, QColor::fromRgb(ground));
  if (ratio < 4.5)
    return ::testing::AssertionFailure() << '"' << label->text().toStdString() << "\" is not legible: "
                                         << text.name().toStdString()
                                         << " on " << QColor::fromRgb(ground).name().toStdString() << ": contrast "
                                         << ratio;
  return ::testing::AssertionSuccess();
}

// The newest shown tip over `root` with `message` reads (see readsOnScreen).
inline ::testing::AssertionResult tipReads(QWidget* root, const QString& message) {
  const MessageTipView* found = nullptr;
  for (auto* t : root->findChildren<MessageTipView*>())
    if (t->message() == message && t->isVisible()) found = t;
  if (!found) return ::testing::AssertionFailure() << "no tip \"" << message.toStdString() << '"';
  return readsOnScreen(found->tipLabel());
}

using lintel::platform::UserDefaults;
using lintel::platform::Value;

class ViewerStage : public hubtest::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    auto& d = UserDefaults::standardUserDefaults();
    for (const char* key : {lintel::viewer::kOstraUidKey, lintel::viewer::kOstraTokenKey, "AppRemotePushSetted",
                            "D1=MessageRemind", "B1", "MicrophoneOffD1"})
      d.removeObjectForKey(key);
    d.setObject(Value(lintel::testing::FakeKitCloud::caCertificatePath().toStdString()), lintel::viewer::kCloudCAFileKey);
    d.setObject(Value("127.0.0.1"), lintel::viewer::kDistributionHostKey);
    d.setInteger(cloud.port(), lintel::viewer::kDistributionPortKey);
    cloud.setAppKey(YKDiviradModel::kAppKey);
    client().closeWebsocket();
    client().setCallMessageHandler(&Call::handleMessage);
    media = std::make_shared<lintel::testing::FakeCallMedia>();
    Call::setMedia(media);
    lintel::platform::setPushService(push);
    lintel::platform::clearPlayedSystemSounds();
    ImageDownloadCache::shared().clear();
    model().resetForTests();
    // Screens that reach the process's hub make it (once per process), and making it ties it to
    // the model: let that happen first, then give the model this stage's hub.
    DetailTabBarViewController::defaultDetailTabBarViewController();
    model().setHub(hub);
    hub->setParent(&holder_);  // the window's navigation controller does not adopt it
    hub->initTabBarWithViewControllers();
    window = std::make_unique<lintel::platform::Window>();
    window->resize(375, 667);
    nav = new lintel::platform::NavigationController(hub);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    messages_ = lintel::platform::ScopedObserver(lintel::viewer::kOstraOnMessageResult,
                                                 [this](const lintel::platform::Notification&) { ++messageCount; });
    settle();
    // Other tabs may make the process's own hub, which takes the model for itself: this
    // stage's hub is the model's.
    model().setHub(hub);
  }
  void TearDown() override {
    // Downloads the test started end while its main queue is there to hear of them.
    EXPECT_TRUE(pump([] { return ImageDownloadCache::shared().downloadsUnderWay() == 0; }))
        << ImageDownloadCache::shared().downloadsUnderWay() << " downloads never ended";
    messages_.reset();
    model().resetForTests();
    Call::hangup(std::nullopt);
    Call::setMedia(nullptr);
    client().closeWebsocket();
    client().setCallMessageHandler(nullptr);
    lintel::platform::setPushService(nullptr);
    window.reset();
    settle();
    HubTest::TearDown();
  }

  static YKDiviradModel& model() { return YKDiviradModel::sharedIndtanced(); }
  static WebSocketClient& client() { return WebSocketClient::sharedInstance(); }

  // Runs Qt's events and the main queue (virtual time stands still) until `done` holds. The
  // deadline is long, as a busy machine may hold the fakes and ffmpeg back for seconds; a
  // passing test never waits it out.
  bool pump(const std::function<bool()>& done, int ms = lintel::testing::kPatienceMs) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      loop.runUntilIdle();
    }
    return true;
  }
  // As pump, with the main queue's virtual time following real time (at least 1 ms and at
  // most 100 ms a turn): the call's timers (ticks, the ring's and the hang-up's time-outs) keep
  // pace with the media the fakes and ffmpeg deliver in real time, however loaded the machine.
  bool pumpAdvancing(const std::function<bool()>& done, int ms = lintel::testing::kPatienceMs) {
    QDeadlineTimer deadline(ms);
    QElapsedTimer turn;
    turn.start();
    while (!done()) {
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      loop.runUntilIdle();
      const qint64 passed = std::clamp<qint64>(turn.restart(), 1, 100);
      loop.advance(lintel::platform::Millis(passed));
    }
    return true;
  }
  // The model logs in at the fake (through its distribution server) as `user`.
  void login(const QString& user = QStringLiteral("alice")) {
    hub->setUserName(user);
    const int before = cloud.loginsAccepted();
    model().ykDiviradLoginWithUserName(user);
    ASSERT_TRUE(pump([&] {
      return cloud.loginsAccepted() > before && ZOVovizizoRuzeveziz::ostraIsLogin() && !Tools::readToken().isEmpty();
    }));
  }
  // The cloud sends `message`; returns once the application has it.
  void fromCloud(const QJsonObject& message) {
    const int before = messageCount;
    cloud.push(message);
    ASSERT_TRUE(pump([&] { return messageCount > before; }));
  }
  // A kit message as the kit posts it (no network).
  static void post(const QJsonObject& message) {
    lintel::platform::NotificationCenter::defaultCenter().post(lintel::viewer::kOstraOnMessageResult, {}, message);
  }
  int count(const QString& sound) const {
    int n = 0;
    for (const auto& s : lintel::platform::playedSystemSounds()) n += s == sound;
    return n;
  }
  int requests(const QString& method) const { return int(cloud.receivedWithMethod(method).size()); }
  // The marker that the screens and the model had their chance with the cloud: the main queue
  // has run dry, then a message sent on the same socket behind whatever they sent has come back
  // from the cloud (which echoes it) behind whatever it answered them, and the application has
  // heard it. Before a check that nothing was sent, or that an answer changed nothing.
  void roundTripToTheCloud() {
    settle();
    ASSERT_TRUE(client().isLogin()) << "no socket to the cloud to send the marker on";
    const int n = ++markers_;
    cloud.setReply(QStringLiteral("test_marker"), [](const QJsonObject& request) { return QList<QJsonObject>{request}; });
    bool back = false;
    lintel::platform::ScopedObserver echo(lintel::viewer::kOstraOnMessageResult, [&](const lintel::platform::Notification& note) {
      const auto* m = std::any_cast<QJsonObject>(&note.object);
      back = back || (m && m->value(QStringLiteral("method")).toString() == QLatin1String("test_marker") &&
                      m->value(QStringLiteral("n")).toInt() == n);
    });
    client().sendData(QStringLiteral(R"({"method":"test_marker","n":%1})").arg(n));
    ASSERT_TRUE(pump([&] { return back; }));
    settle();
  }
  // The messages of the tips shown over `root`, oldest first.
  static QStringList tips(QWidget* root) {
    QStringList out;
    for (auto* t : root->findChildren<MessageTipView*>()) out << t->message();
    return out;
  }
  // The newest tip's message over `root` (empty when none).
  static QString lastTip(QWidget* root) {
    const QStringList all = tips(root);
    return all.isEmpty() ? QString() : all.last();
  }
  // A tip covers its screen, and the first touch only takes it away (as a person's first tap
  // would): taps each shown tip over `root` through the window. True when none is left.
  bool tapTipsAway(QWidget* root) {
    for (int i = 0; i < 8; ++i) {
      MessageTipView* shown = nullptr;
      for (auto* t : root->findChildren<MessageTipView*>())
        if (t->isVisible()) shown = t;
      if (!shown) return true;
      lintel::testing::tap(shown, QPoint(5, 5));  // beside the box, still on the tip
      settle();
    }
    return false;
  }

  lintel::testing::FakeKitCloud cloud;
  std::shared_ptr<lintel::testing::FakeCallMedia> media;
  std::shared_ptr<lintel::fakes::RecordingPushService> push = std::make_shared<lintel::fakes::RecordingPushService>();
  std::unique_ptr<lintel::platform::Window> window;
  lintel::platform::NavigationController* nav = nullptr;
  int messageCount = 0;

 private:
  QObject holder_;
  lintel::platform::ScopedObserver messages_;
  int markers_ = 0;
};

}  // namespace viewertest
