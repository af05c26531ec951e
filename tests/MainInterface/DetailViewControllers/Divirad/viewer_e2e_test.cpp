// A whole ring on loopback through the screens: the simulated viewer D1 rings through the fake
// kit cloud, the user answers with video on the ring panel, the live view shows the viewer's
// pictures (ffmpeg's H.264 over peer-to-peer, coturn as STUN server) and plays its sound (to
// the file backend), a snapshot lands as a 640 x 480 JPEG in the viewer's folder, holding
// the bar sends GSM talk-back, and the hang-up closes the call at the viewer.
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QTest>

#include "MainInterface/DetailViewControllers/Divirad/ConnectView.h"
#include "MainInterface/DetailViewControllers/Divirad/DiviradDetailViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/SnapshotViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKVideoCallController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKVideoView.h"
#include "Common/DiviradButton.h"
#include "Common/MessageTips.h"
#include "fakes/qt/SimulatedDoorViewer.h"
#include "platform/folders.h"
#include "platform/strings.h"
#include "support/stun_server.h"
#include "support/temp_dir.h"
#include "support/ui_test.h"
#include "viewer/Call/CallEngineMedia.h"
#include "viewer/Call/call_e2e_media.h"
#include "viewer/audio/audio_device.h"
#include "viewer/display/qt/IOSDisplayView.h"
#include "viewer_stage.h"
#include "support/patience.h"

using namespace viewertest;
using lintel::testing::screenshot;
using lintel::testing::tap;

namespace {

class ViewerEndToEnd : public ViewerStage {
 protected:
  void SetUp() override {
    ViewerStage::SetUp();
    if (!lintel::testing::have_program("turnserver") || !lintel::testing::have_program("ffmpeg") ||
        !lintel::testing::have_program("sox"))
      GTEST_SKIP() << "coturn, ffmpeg and sox are needed";
    ASSERT_TRUE(stun_.running());
    ASSERT_TRUE(lintel::testing::waitForStun(stun_.port()));
    files_ = lintel::testing::viewerMediaFiles(dir_, 3.0);
    ASSERT_FALSE(files_.h264.empty() || files_.gsm.empty());
    // The phone's microphone is a tone; its loudspeaker a file. The microphone runs from the
    // call's start, held or not, and a slow machine takes its time before the bar is held: the
    // tone lasts longer than any wait of a test.
    talk_ = dir_.file("talk.wav");
    heard_ = dir_.file("heard.raw");
    ASSERT_TRUE(lintel::testing::runQuiet("sox -n -r 8000 -c 1 -b 16 '" + talk_ + "' synth 300 sine 440 vol 0.3"));
    audio_backend_config_t audio{AUDIO_BACKEND_FILE, talk_.c_str(), heard_.c_str()};
    audio_device_configure(&audio);
    lintel::viewer::EngineCallMediaOptions options;
    options.localProbeIp = "127.0.0.1";
    options.localProbePort = stun_.port();
    Call::setMedia(lintel::viewer::makeEngineCallMedia(options));
    cloud.setLoginValues(
        {{"srvflx", "127.0.0.1:40000"}, {"stunip", "127.0.0.1"}, {"stunport", stun_.port()}, {"uid", "U1001"}});
  }
  void TearDown() override {
    Call::hangup(std::nullopt);
    ViewerStage::TearDown();
    audio_device_configure(nullptr);
  }

  lintel::testing::TempDir dir_;
  lintel::testing::StunServer stun_;
  lintel::testing::ViewerMediaFiles files_;
  std::string talk_, heard_;
};

TEST_F(ViewerEndToEnd, TheViewerRingsTheUserAnswersWithVideoTalksBackSnapsAndHangsUp) {
  lintel::testing::SimulatedDoorViewer::Options options;
  options.uid = QStringLiteral("D1");
  options.stunPort = stun_.port();
  options.h264 = files_.h264;
  options.gsm = files_.gsm;
  // As a viewer does, it sends its picture and sound until the call ends, however long the
  // user takes (a slow machine included): the snapshot needs pictures still coming.
  options.loop = true;
  lintel::testing::SimulatedDoorViewer viewer(cloud, options);
  login();
  // The viewer's gallery is open when it rings (emptied first: other tests' snapshots land
  // there too).
  const QDir folder(QString::fromStdString(lintel::platform::documentsDirectory()) + "/imagePhotoPath/D1");
  QDir(folder.path()).removeRecursively();
  auto* gallery = new SnapshotViewController;
  gallery->setDeviceUid(QStringLiteral("D1"));
  nav->pushViewController(gallery, false);
  settle();
  ASSERT_TRUE(gallery->mDataArray().isEmpty());

  viewer.ring(QStringLiteral("U1001"), QStringLiteral("RING1"));
  ASSERT_TRUE(pump([&] { return model().ringPanel() != nullptr; }));
  ConnectView* panel = model().ringPanel();
  advance(250);
  tap(panel->button(1002));
  advance(250);
  YKVideoView* live = window->findChild<YKVideoView*>();
  ASSERT_NE(live, nullptr);
  ASSERT_TRUE(pumpAdvancing([&] {
    const auto views = live->findChildren<IOSDisplayView*>();
    return !views.isEmpty() && views[0]->presentedFrames() >= 5;
  })) << "chosen: " << viewer.chosenType().toStdString();
  EXPECT_EQ(viewer.chosenType(), "p2p");
  ASSERT_TRUE(pumpAdvancing([&] { return live->button(10001)->isEnabled(); }));
  // The panel slides out a quarter of a second after the answer, for a quarter of a second: the
  // first pictures may come sooner.
  QPointer<ConnectView> answered(panel);
  EXPECT_TRUE(pumpAdvancing([&] { return !answered || answered->y() >= answered->height(); }));
  settle();
  EXPECT_EQ(window->findChild<ConnectView*>(), nullptr);  // the panel left
  screenshot(window.get(), QStringLiteral("live_view_call"));

  // The viewer's sound reaches the loudspeaker.
  ASSERT_TRUE(pumpAdvancing([&] { return QFileInfo(QString::fromStdString(heard_)).size() > 3200; }));

  // Holding the bar sends talk-back, apart from the keep-alives.
  EXPECT_EQ(viewer.talkBackFromPhone(), 0);
  lintel::testing::windowPress(live->radioButton(), QPoint(50, 30));
  ASSERT_TRUE(pumpAdvancing([&] { return viewer.talkBackFromPhone() >= 3; }));
  lintel::testing::windowRelease(live->radioButton(), QPoint(50, 30));
  EXPECT_FALSE(live->isTalking());

  // A snapshot is a 640 x 480 JPEG in the viewer's folder.
  tap(live->button(10001));
  // A tip says so; it covers the screen until it goes (a touch on it only takes it away).
  auto* tip = window->findChild<MessageTipView*>();
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->message(), QString::fromStdString(lintel::platform::localizedString("photossuccess")));
  ASSERT_TRUE(pumpAdvancing([&] { return folder.entryList(QDir::Files).size() == 1; }));
  QImageReader reader(folder.filePath(folder.entryList(QDir::Files).first()));
  EXPECT_EQ(reader.format(), QByteArray("jpeg"));
  EXPECT_EQ(reader.size(), QSize(640, 480));
  ASSERT_TRUE(pumpAdvancing([&] { return window->findChild<MessageTipView*>() == nullptr; }));

  // The gallery under the call lists it as it lands.
  ASSERT_TRUE(pump([&] { return gallery->mDataArray().size() == 1; })) << gallery->mDataArray().size();
  EXPECT_EQ(gallery->mDataArray().first()->picStr, folder.filePath(folder.entryList(QDir::Files).first()));

  // Hang-up closes the call at the viewer; the gallery shows the snapshot.
  tap(live->button(10000));
  ASSERT_TRUE(pump([&] { return !viewer.receivedWith("call", "close").isEmpty(); }));
  EXPECT_FALSE(Call::status().active);
  viewer.stopStreaming();
  // The live view slides out below the window.
  QPointer<YKVideoView> leaving(live);
  ASSERT_TRUE(pumpAdvancing([&] { return !leaving || leaving->y() >= leaving->height(); }));
  EXPECT_EQ(nav->viewControllers().back(), gallery);
  EXPECT_EQ(gallery->collectionView()->numberOfItemsInSection(0), 1);
}

TEST_F(ViewerEndToEnd, FromTheTabThroughTheViewersPageToItsPictures) {
  lintel::testing::SimulatedDoorViewer::Options options;
  options.uid = QStringLiteral("D1");
  options.bid = QStringLiteral("B1");
  options.stunPort = stun_.port();
  options.h264 = files_.h264;
  options.gsm = files_.gsm;
  lintel::testing::SimulatedDoorViewer viewer(cloud, options);
  UserDefaults::standardUserDefaults().setObject(Value("YES"), "PushReminedSet");
  login();
  auto* tab = qobject_cast<YKDiviradViewController*>(hub->viewControllers()[3]);
  hub->setSelectedIndex(3);
  settle();
  ASSERT_TRUE(pump([&] { return tab->listArray().size() == 2; }));
  tap(tab->collectionView()->cellForItemAtIndexPath(lintel::platform::IndexPath::forItem(0, 0)));
  settle();
  advance(400);
  auto* page = qobject_cast<DiviradDetailViewController*>(nav->viewControllers().back());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(pump([&] { return page->detailView()->deviceOnline(); }));
  tap(page->detailView()->playButton());
  settle();
  auto* call = qobject_cast<YKVideoCallController*>(page->presentedViewController());
  ASSERT_NE(call, nullptr);
  ASSERT_TRUE(pumpAdvancing([&] {
    const auto views = call->videoView()->findChildren<IOSDisplayView*>();
    return !views.isEmpty() && views[0]->presentedFrames() >= 5;
  }));
  EXPECT_EQ(viewer.receivedWith("call", "open").first().value("to").toString(), "B1");
  tap(call->videoView()->button(10000));
  ASSERT_TRUE(pump([&] { return !viewer.receivedWith("call", "close").isEmpty(); }));
  viewer.stopStreaming();
  UserDefaults::standardUserDefaults().removeObjectForKey("PushReminedSet");
}

}  // namespace
