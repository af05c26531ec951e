// The live view and its picture buttons: a call opened from the call screen against the
// simulated viewer behind the fake kit cloud (media side scripted), the clock, the buttons
// that wait for the first picture, sound off kept per viewer, snapshots, talk-back while the
// bar is held, the door-lock pop-up, hang-up with its re-call guard, and the end of a call
// the viewer closed.
#include <QDir>
#include <QTest>

#include "Common/DiviradButton.h"
#include "MainInterface/DetailViewControllers/Divirad/YKVideoCallController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKVideoView.h"
#include "MainInterface/DetailViewControllers/DoorLock/DeviceListView.h"
#include "fakes/qt/SimulatedDoorViewer.h"
#include "gateway/GatewayModels.h"
#include "support/ui_test.h"
#include "viewer_stage.h"

using namespace viewertest;
using lintel::testing::screenshot;
using lintel::testing::tap;

namespace {

TEST(DiviradButtonTest, PictureClippedRoundOverTheTitleWithTheBadgeInTheCorner) {
  DiviradButton b;
  b.setFrame(QRect(10, 20, 60, 80));
  EXPECT_EQ(b.numLabel()->geometry(), QRect(40, 0, 20, 20));
  EXPECT_TRUE(b.numLabel()->isHidden());
  b.setImageEdgeInsets({0, 5, 30, 5});
  b.setTitleEdgeInsets({65, 0, 0, 0});
  EXPECT_EQ(b.wImageView()->geometry(), QRect(5, 0, 50, 50));
  EXPECT_EQ(b.wImageView()->cornerRadius(), 25);
  EXPECT_EQ(b.wTitleLabel()->geometry(), QRect(0, 65, 60, 15));
  QPixmap normal(8, 8), selected(8, 8);
  normal.fill(Qt::green);
  selected.fill(Qt::red);
  b.setImage(normal);
  b.setImage(selected, lintel::platform::StateSelected);
  b.setImage(QPixmap(), lintel::platform::StateDisabled);  // ignored
  EXPECT_EQ(b.wImageView()->image().toImage(), normal.toImage());
  b.setSelected(true);
  EXPECT_EQ(b.wImageView()->image().toImage(), selected.toImage());
  b.setSelected(false);
  EXPECT_EQ(b.wImageView()->image().toImage(), normal.toImage());
}

class LiveViewTest : public ViewerStage {
 protected:
  void SetUp() override {
    ViewerStage::SetUp();
    Call::setSnapshotWait(std::chrono::milliseconds(0));
    cloud.setRelayServer(QStringLiteral("127.0.0.1:3480"));
    lintel::testing::SimulatedDoorViewer::Options options;
    options.uid = QStringLiteral("D1");
    options.punch = false;
    viewer = std::make_unique<lintel::testing::SimulatedDoorViewer>(cloud, options);
    cloud.setViewer(viewer.get());
    login();
    // The gateway has one door lock (device id 10) and a light.
    lock = device(0x1234, 1, 10, "Front lock");
    hub->allTheDevicesArray().push_back(lock);
    hub->allTheDevicesArray().push_back(device(0x2222, 1, 0x0100, "Lamp"));
  }
  void TearDown() override {
    Call::setSnapshotWait(std::chrono::milliseconds(400));
    cloud.setViewer(nullptr);
    ViewerStage::TearDown();
    viewer.reset();
  }
  // Presents the call screen for D1 over the hub and lets the call reach playing.
  YKVideoCallController* openCall() {
    auto* call = new YKVideoCallController;
    call->setBid(QStringLiteral("D1"));
    call->setDeviceName(QStringLiteral("Front door"));
    auto info = std::make_shared<YKDeviceInfo>();
    info->setFrom(QStringLiteral("D1"));
    call->setInfo(info);
    call->setIsPresent(true);
    hub->presentViewController(call, false);
    settle();
    advance(100);  // the call opens 0.1 s after the screen appears
    EXPECT_FALSE(call->videoView()->videoSid().isEmpty());
    EXPECT_TRUE(pump([&] { return !viewer->receivedWith("call", "open").isEmpty() && Call::status().callOk; }));
    advance(1000);  // the tick chooses the relay and the player starts
    EXPECT_TRUE(pump([] { return Call::status().play; }));
    return call;
  }
  int ops(const std::string& op) const { return media->count(op); }

  std::unique_ptr<lintel::testing::SimulatedDoorViewer> viewer;
  std::shared_ptr<DeviceInfo> lock;
};

TEST_F(LiveViewTest, ACallFromItsScreenShowsTheViewerAndItsButtonsWork) {
  YKVideoCallController* call = openCall();
  YKVideoView* live = call->videoView();
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(call->title(), "Front door");
  // Four buttons at x 27, 114, 201, 288, under the 375 x 281.25 video area.
  const int xs[] = {27, 114, 201, 288};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(live->button(10000 + i)->geometry(), QRect(xs[i], 451, 60, 80)) << i;
  EXPECT_EQ(live->videoArea()->geometry(), QRect(0, 150, 375, 281));
  EXPECT_EQ(live->radioButton()->geometry(), QRect(0, 597, 375, 70));
  // Snapshot and sound wait for the first picture.
  EXPECT_FALSE(live->button(10001)->isEnabled());
  EXPECT_FALSE(live->button(10002)->isEnabled());
  media->firstFrame();
  settle();
  EXPECT_TRUE(live->button(10001)->isEnabled());
  EXPECT_TRUE(live->button(10002)->isEnabled());
  // The clock: 00:00:00 at the first tick, 1 s after the call opened (1.1 s ago).
  EXPECT_EQ(live->timeLabel()->text(), "00:00:00");
  advance(3725 * 1000);
  EXPECT_EQ(live->timeLabel()->text(), "01:02:05");
  screenshot(window.get(), QStringLiteral("live_view"));

  // Talk-back while the bar is held; a release outside the bar ends it too.
  QTest::mousePress(live->radioButton(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 30));
  EXPECT_EQ(ops("resumeAudioRecord"), 1);
  EXPECT_TRUE(live->isTalking());
  EXPECT_EQ(live->radioButton()->currentTitle(), "松开结束说话");
  const int pauses = ops("pauseAudioRecord");
  QTest::mouseRelease(live->radioButton(), Qt::LeftButton, Qt::NoModifier, QPoint(100, -200));
  EXPECT_EQ(ops("pauseAudioRecord"), pauses + 1);
  EXPECT_FALSE(live->isTalking());
  EXPECT_EQ(live->radioButton()->currentTitle(), "按住说话");

  // A snapshot lands in the viewer's folder.
  tap(live->button(10001));
  const auto captures = media->ops();
  const auto it = std::find_if(captures.begin(), captures.end(), [](const std::string& op) { return op.rfind("capture ", 0) == 0; });
  ASSERT_NE(it, captures.end());
  EXPECT_NE(it->find("/Documents/imagePhotoPath/D1/"), std::string::npos) << *it;
  EXPECT_NE(it->find(".jpg 640x480"), std::string::npos) << *it;

  // Sound off is kept for the viewer.
  tap(live->button(10002));
  EXPECT_TRUE(live->button(10002)->isSelected());
  EXPECT_EQ(live->button(10002)->title(), "打开声音");
  EXPECT_EQ(ops("pauseAudioPlay"), 2);  // the first at the start of playing
  EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("MicrophoneOffD1"), "0");

  // The lock button twice: one pop-up above the bar, each lock once, the hub's lock delegate.
  tap(live->button(10003));
  tap(live->button(10003));
  advance(250);
  const auto popups = live->findChildren<DeviceListView*>();
  ASSERT_EQ(popups.size(), 1);
  EXPECT_EQ(popups[0]->geometry(), QRect(0, 427, 375, 170));
  EXPECT_EQ(live->lockArray().size(), 1u);
  EXPECT_EQ(popups[0]->selectedLock(), lock);
  EXPECT_EQ(popups[0]->titleLabel()->text(), "Front lock");
  EXPECT_EQ(hub->doorLockInfoDelegate(), static_cast<DoorLockInfoDelegate*>(popups[0]));

  // Hang-up: the viewer hears the close, the screen goes, the viewer is guarded for 3 s.
  tap(live->button(10000));
  EXPECT_TRUE(pump([&] { return !viewer->receivedWith("call", "close").isEmpty(); }));
  EXPECT_EQ(model().videoControllerDic().value("D1"), "offing");
  advance(2999);
  EXPECT_EQ(model().videoControllerDic().value("D1"), "offing");
  advance(1);
  EXPECT_FALSE(model().videoControllerDic().contains("D1"));
  settle();
  EXPECT_EQ(hub->presentedViewController(), nullptr);

  // Opened again: the viewer's sound stays off.
  YKVideoCallController* again = openCall();
  EXPECT_TRUE(again->videoView()->button(10002)->isSelected());
  EXPECT_EQ(again->videoView()->button(10002)->title(), "打开声音");
  const int before = ops("resumeAudioPlay");
  media->firstFrame();
  settle();
  EXPECT_EQ(ops("resumeAudioPlay"), before);
  EXPECT_EQ(media->ops().back(), "pauseAudioPlay");
}

TEST_F(LiveViewTest, ALiveViewOnTheWindowEndsWithItsOwnCallsCloseOnly) {
  auto* live = new YKVideoView(QRect(0, 667, 375, 667), nullptr);
  auto info = std::make_shared<YKDeviceInfo>();
  info->setFrom(QStringLiteral("D1"));
  live->loadDataWithInfo(info, QStringLiteral("D1"), true);
  window->addSubview(live);
  live->show();
  EXPECT_TRUE(live->videoArea()->isHidden());  // a voice answer shows the viewer picture
  QPointer<YKVideoView> guard(live);
  post({{"method", "call"}, {"state", "close"}, {"from", "D9"}, {"sid", "other"}});
  settle();
  ASSERT_TRUE(guard);
  // The snapshot tip goes on the window when the view has no screen.
  tap(live->button(10001));  // disabled before the first picture: nothing
  EXPECT_TRUE(live->findChildren<QWidget*>(QStringLiteral("MessageTipView")).isEmpty());
  post({{"method", "call"}, {"state", "close"}, {"from", "D1"}, {"sid", live->videoSid()}});
  advance(250);
  settle();
  EXPECT_FALSE(guard);
  EXPECT_FALSE(Call::status().active);
  // The viewer closed the call itself: no close of ours goes back.
  pump([] { return false; }, 50);
  EXPECT_TRUE(viewer->receivedWith("call", "close").isEmpty());
}

}  // namespace
