// The live view and its picture buttons: a call opened from the call screen against the
// simulated viewer behind the fake kit cloud (media side scripted), the clock, the buttons
// that wait for the first picture, sound off kept per viewer, snapshots, talk-back while the
// bar is held, the door-lock pop-up, hang-up with its re-call guard, and the end of a call
// the viewer closed.
#include <QDir>
#include <QJsonArray>
#include <QTest>

#include "Common/DiviradButton.h"
#include "MainInterface/DetailViewControllers/Divirad/ConnectView.h"
#include "MainInterface/DetailViewControllers/Divirad/YKVideoCallController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKVideoView.h"
#include "MainInterface/DetailViewControllers/DoorLock/DeviceListView.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockRecordLabel.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockTools.h"
#include "MainInterface/DetailViewControllers/DoorLock/TheDoorLockViewController.h"
#include "fakes/fake_gateway_peers.h"
#include "fakes/qt/SimulatedDoorViewer.h"
#include "gateway/GatewayModels.h"
#include "platform/strings.h"
#include "support/click_burst.h"
#include "support/name_room.h"
#include "support/screen_checks.h"
#include "support/ui_test.h"
#include "viewer_stage.h"
#include "support/patience.h"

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

// The window shapes a user gives the call: both phones, small and usual wide windows, a tall
// one and a low desktop one.
const QSize kCallSizes[] = {{320, 568}, {375, 667}, {568, 280}, {568, 320}, {667, 375}, {375, 900}, {1280, 400}};

std::string sizeText(QSize s) { return std::to_string(s.width()) + " x " + std::to_string(s.height()); }

// `w`'s frame, and where its words are drawn (their ink; empty when it shows none), in its
// window's coordinates.
QRectF inWindow(const QWidget* w) { return QRectF(QRect(w->mapTo(w->window(), QPoint()), w->size())); }
QRectF inkInWindow(const QWidget* w) {
  const auto shown = lintel::testing::legibility::shownText(w);
  if (!shown || shown->text.trimmed().isEmpty()) return {};
  return lintel::testing::parts::inkOf(w, *shown).translated(QPointF(w->mapTo(w->window(), QPoint())));
}
std::string rectText(const QRectF& r) { return lintel::testing::parts::rectText(r); }

// The faults a check of the window found, one per line under the window's size; none passes.
::testing::AssertionResult faultsIn(const QWidget* window, const std::vector<std::string>& faults) {
  if (faults.empty()) return ::testing::AssertionSuccess();
  auto r = ::testing::AssertionFailure() << "in a " << window->width() << " x " << window->height() << " window:";
  for (const auto& f : faults) r << "\n  " << f;
  return r;
}

// The call's four buttons in the room above the talk bar, as drawn: each picture and its title
// (whole, at a legible size) inside the window 4 points from its edges, 4 points from the bar,
// from the name and the clock and from one another; a click on its title's words or on any
// part of its picture reaches the button.
::testing::AssertionResult buttonsAboveTheBar(YKVideoView* live) {
  using lintel::testing::parts::gapBetween;
  constexpr double kGap = lintel::testing::parts::kGap;
  QWidget* window = live->window();
  const QRectF bar = inWindow(live->radioButton());
  std::vector<std::string> faults;
  std::vector<std::pair<std::string, QRectF>> faces;
  for (int tag = 10000; tag <= 10003; ++tag) {
    DiviradButton* b = live->button(tag);
    lintel::platform::Label* title = b->wTitleLabel();
    const std::string name = "\"" + title->text().toStdString() + "\"";
    const QRectF picture = inWindow(b->wImageView());
    const QRectF words = inkInWindow(title);
    if (words.isEmpty()) {
      faults.push_back(name + ": its title is not drawn");
      continue;
    }
    if (title->drawnText().contains(QChar(0x2026)) || QFontInfo(title->fittedFont()).pixelSize() < 9)
      faults.push_back(name + " drawn as \"" + title->drawnText().toStdString() + "\" at " +
                       std::to_string(QFontInfo(title->fittedFont()).pixelSize()) + " points");
    if (words.top() < picture.bottom()) faults.push_back(name + ": its words lie on its picture");
    const QRectF face = picture | words;
    if (face.left() < kGap || window->width() - face.right() < kGap)
      faults.push_back(name + " " + rectText(face) + " is nearer than 4 points to the window's side");
    if (bar.top() - face.bottom() < kGap)
      faults.push_back(name + " " + rectText(face) + " ends " + std::to_string(int(std::floor(bar.top() - face.bottom()))) +
                       " points above the talk bar at y " + std::to_string(int(bar.top())));
    for (const QWidget* text : {static_cast<QWidget*>(live->nameLabel()), static_cast<QWidget*>(live->timeLabel())}) {
      const QRectF ink = inkInWindow(text);
      if (!ink.isEmpty() && gapBetween(face, ink) < kGap)
        faults.push_back(name + " " + rectText(face) + " stands less than 4 points from \"" +
                         lintel::testing::legibility::shownText(text)->text.toStdString() + "\" " + rectText(ink));
    }
    const QPointF reach[] = {words.center(), picture.center(), {picture.center().x(), picture.bottom() - 2},
                             {picture.center().x(), picture.top() + 2}};
    for (QPointF at : reach) {
      QWidget* hit = window->childAt(at.toPoint());
      if (hit != b && !b->isAncestorOf(hit))
        faults.push_back(name + ": a click at (" + std::to_string(int(at.x())) + ", " + std::to_string(int(at.y())) +
                         ") reaches " + (hit ? hit->objectName().toStdString() : std::string("nothing")));
    }
    faces.emplace_back(name, face);
  }
  for (std::size_t i = 0; i < faces.size(); ++i)
    for (std::size_t j = i + 1; j < faces.size(); ++j)
      if (gapBetween(faces[i].second, faces[j].second) < kGap)
        faults.push_back(faces[i].first + " and " + faces[j].first + " stand less than 4 points apart");
  return faultsIn(window, faults);
}

// Restores the language of the run when a case that changes it ends.
struct LanguageRestore {
  std::string language = lintel::platform::currentLanguage();
  ~LanguageRestore() { lintel::platform::setLanguage(language); }
};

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
    EXPECT_NE(call->videoView(), nullptr) << "the call screen is not shown";
    if (!call->videoView()) return call;
    EXPECT_FALSE(call->videoView()->videoSid().isEmpty());
    EXPECT_TRUE(pump([&] { return !viewer->receivedWith("call", "open").isEmpty() && Call::status().callOk; }));
    advance(1000);  // the tick chooses the relay and the player starts
    EXPECT_TRUE(pump([] { return Call::status().play; }));
    return call;
  }
  int ops(const std::string& op) const { return media->count(op); }
  // The viewer rings (session `sid`); the user answers with video on the ring panel, through the
  // window. The live view lies alone on the window.
  QPointer<YKVideoView> answerARing(const QString& sid) {
    viewer->ring(QStringLiteral("U1001"), sid);
    if (!pump([&] { return model().ringPanel() != nullptr; })) return {};
    ConnectView* ring = model().ringPanel();
    advance(250);
    lintel::testing::windowClick(ring->button(1002));
    advance(250);
    settle();
    return window->findChild<YKVideoView*>();
  }
  // Hangs the call up on its button and waits for its view to go.
  void hangUp(QPointer<YKVideoView> live) {
    if (!live) return;
    tap(live->button(10000));
    for (int i = 0; i < 2; ++i) {
      advance(250);
      settle();
    }
    EXPECT_FALSE(live);
    EXPECT_TRUE(pump([&] { return !Call::status().active; }));
    advance(3100);  // past the guard against calling the viewer back at once
  }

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
  lintel::testing::windowPress(live->radioButton(), QPoint(100, 30));
  EXPECT_EQ(ops("resumeAudioRecord"), 1);
  EXPECT_TRUE(live->isTalking());
  EXPECT_EQ(live->radioButton()->currentTitle(), "松开结束说话");
  // Held, the bar's title reads on its held grey (the picture's check), darker than at rest.
  EXPECT_GE(lintel::testing::contrastRatio(live->radioButton()->drawnTitleColor(), QColor(175, 175, 175)), 4.5);
  screenshot(window.get(), QStringLiteral("live_view_talking"));
  const int pauses = ops("pauseAudioRecord");
  lintel::testing::windowRelease(live->radioButton(), QPoint(100, -200));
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
  EXPECT_EQ(lastTip(window.get()), tableText("photossuccess"));

  // Sound off is kept for the viewer (once the tip over the screen is tapped away).
  ASSERT_TRUE(tapTipsAway(window.get()));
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
  EXPECT_EQ(popups[0]->currentDevInfo(), lock);
  EXPECT_EQ(popups[0]->titleLabel()->text(), "Front lock");
  EXPECT_EQ(hub->doorLockInfoDelegate(), static_cast<DoorLockInfoDelegate*>(popups[0]));
  // The pop-up lies over the buttons until its cancel slides it out.
  QPointer<DeviceListView> popup = popups[0];
  tap(popup->cancelButton());
  advance(250);
  settle();
  EXPECT_FALSE(popup);
  EXPECT_EQ(hub->doorLockInfoDelegate(), nullptr);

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
  ASSERT_NE(again->videoView(), nullptr);
  EXPECT_TRUE(again->videoView()->button(10002)->isSelected());
  EXPECT_EQ(again->videoView()->button(10002)->title(), "打开声音");
  const int before = ops("resumeAudioPlay");
  media->firstFrame();
  settle();
  EXPECT_EQ(ops("resumeAudioPlay"), before);
  EXPECT_EQ(media->ops().back(), "pauseAudioPlay");
}

// A ring answered with video in every window shape the user gives it, opened there and turned
// or resized there during the call, in both languages: the call's four buttons lie whole in the
// room above the talk bar, clear of it, of the clock and of one another, and each takes a
// click on any part of it (in a low wide window the bar used to cover the lower row).
TEST_F(LiveViewTest, TheCallsButtonsLieInTheRoomAboveTheTalkBarAtEveryWindowShape) {
  LanguageRestore restore;
  int ring = 0;
  for (const char* language : {"zh-Hans", "en"}) {
    lintel::platform::setLanguage(language);
    for (std::size_t i = 0; i < std::size(kCallSizes); ++i) {
      const QSize opened = kCallSizes[i], turned = kCallSizes[(i + 1) % std::size(kCallSizes)];
      SCOPED_TRACE(std::string(language) + ", opened at " + sizeText(opened));
      window->resize(opened);
      settle();
      QPointer<YKVideoView> live = answerARing(QStringLiteral("RING%1").arg(++ring));
      ASSERT_TRUE(live);
      media->firstFrame();
      advance(1000);  // the clock shows
      settle();
      EXPECT_TRUE(buttonsAboveTheBar(live));
      if (opened == QSize(568, 280))
        screenshot(window.get(), QStringLiteral("live_view_568x280_%1").arg(language));
      window->resize(turned);
      settle();
      EXPECT_TRUE(buttonsAboveTheBar(live)) << "resized to " << sizeText(turned);
      hangUp(live);
    }
  }
  window->resize(375, 667);
  settle();
}

TEST_F(LiveViewTest, TalkBackEndsOnEveryReleaseAndOnALostOrCancelledTouch) {
  YKVideoView* live = openCall()->videoView();
  ASSERT_NE(live, nullptr);
  lintel::platform::Button* bar = live->radioButton();
  struct Case {
    const char* what;
    std::function<void()> end;
  } cases[] = {
      {"released on the bar", [&] { lintel::testing::windowRelease(bar, QPoint(100, 30)); }},
      {"released beside it", [&] { lintel::testing::windowRelease(bar, QPoint(100, -200)); }},
      {"cancelled under the finger", [&] { bar->cancelTrackingWithEvent(); }},
      {"hidden while held", [&] {
         bar->hide();
         bar->show();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int resumes = ops("resumeAudioRecord"), pauses = ops("pauseAudioRecord");
    lintel::testing::windowPress(bar, QPoint(100, 30));
    EXPECT_TRUE(live->isTalking());
    EXPECT_EQ(ops("resumeAudioRecord"), resumes + 1);
    c.end();
    EXPECT_FALSE(live->isTalking());
    EXPECT_EQ(ops("pauseAudioRecord"), pauses + 1);
    EXPECT_EQ(bar->currentTitle(), "按住说话");
    // A release after the touch has ended ends nothing more.
    lintel::testing::windowRelease(bar, QPoint(100, 30));
    settle();
    EXPECT_EQ(ops("pauseAudioRecord"), pauses + 1);
  }
}

// A call that no path carries to the viewer (it never accepts) gives up at the 32nd tick: the
// call screen ends it, says the viewer is offline and goes, rather than counting on over a
// black picture. Both the call screen and a live view alone on the window (a ring answered).
TEST_F(LiveViewTest, ACallThatCannotReachTheViewerEndsWithTheOfflineTip) {
  lintel::testing::SimulatedDoorViewer::Options options;
  options.uid = QStringLiteral("D1");
  options.punch = false;
  options.answerCall = false;
  viewer = std::make_unique<lintel::testing::SimulatedDoorViewer>(cloud, options);
  cloud.setViewer(viewer.get());
  struct Case {
    const char* what;
    bool onTheWindow;
  } cases[] = {{"the call screen", false}, {"a live view on the window", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QPointer<YKVideoView> live;
    if (c.onTheWindow) {
      live = new YKVideoView(QRect(0, 0, 375, 667), nullptr);
      auto info = std::make_shared<YKDeviceInfo>();
      info->setFrom(QStringLiteral("D1"));
      window->addSubview(live);
      live->show();
      live->loadDataWithInfo(info, QStringLiteral("D1"), false);
    } else {
      auto* call = new YKVideoCallController;
      call->setBid(QStringLiteral("D1"));
      hub->presentViewController(call, false);
      settle();
      advance(100);
      live = call->videoView();
    }
    ASSERT_TRUE(live);
    const QString sid = live->videoSid();
    ASSERT_FALSE(sid.isEmpty());
    ASSERT_TRUE(pump([&] { return viewer->receivedWith("call", "open").size() == 1; }));
    // 31 ticks: still trying, the clock runs and nothing is said.
    for (int i = 0; i < 31; ++i) advance(1000);
    EXPECT_TRUE(Call::status().ticking);
    EXPECT_EQ(live->timeLabel()->text(), "00:00:30");
    EXPECT_TRUE(tips(window.get()).isEmpty());
    advance(1000);
    // The 32nd: the call ends at the viewer too, the clock stops, the tip says why.
    EXPECT_FALSE(Call::status().active);
    ASSERT_TRUE(pump([&] { return viewer->receivedWith("call", "close").size() == 1; }));
    EXPECT_EQ(viewer->receivedWith("call", "close").first().value("sid").toString(), sid);
    EXPECT_EQ(tips(window.get()), QStringList{QStringLiteral("设备离线，请检查设备")});
    screenshot(window.get(), QStringLiteral("live_view_gave_up"));
    const QString shown = live ? live->timeLabel()->text() : QString();
    advance(5000);
    if (live) {
      EXPECT_EQ(live->timeLabel()->text(), shown);  // no clock counting on
    }
    advance(250);
    settle();
    EXPECT_FALSE(live);  // the screen went
    EXPECT_EQ(hub->presentedViewController(), nullptr);
    viewer->stopStreaming();
    pump([] { return false; }, 20);
    // The next case starts from a clean viewer.
    viewer = std::make_unique<lintel::testing::SimulatedDoorViewer>(cloud, options);
    cloud.setViewer(viewer.get());
    advance(3000);
  }
}

TEST_F(LiveViewTest, ALiveViewOnTheWindowEndsWithItsOwnCallsCloseOnly) {
  auto* live = new YKVideoView(QRect(0, 667, 375, 667), nullptr);
  auto info = std::make_shared<YKDeviceInfo>();
  info->setFrom(QStringLiteral("D1"));
  live->loadDataWithInfo(info, QStringLiteral("D1"), true);
  window->addSubview(live);
  live->show();
  live->move(0, 0);  // where an answer's slide leaves it
  EXPECT_TRUE(live->videoArea()->isHidden());  // a voice answer shows the viewer picture
  QPointer<YKVideoView> guard(live);
  post({{"method", "call"}, {"state", "close"}, {"from", "D9"}, {"sid", "other"}});
  settle();
  ASSERT_TRUE(guard);
  // The snapshot tip goes on the window when the view has no screen.
  tap(live->button(10001));  // disabled before the first picture: nothing
  EXPECT_TRUE(tips(window.get()).isEmpty());
  post({{"method", "call"}, {"state", "close"}, {"from", "D1"}, {"sid", live->videoSid()}});
  advance(250);
  settle();
  EXPECT_FALSE(guard);
  EXPECT_FALSE(Call::status().active);
  // The viewer closed the call itself: no close of ours goes back.
  roundTripToTheCloud();
  EXPECT_TRUE(viewer->receivedWith("call", "close").isEmpty());

  // The call's own session, the ring it answered, or its viewer without a session end it;
  // another session of the same viewer (a ring declined during the call) does not.
  enum Sid { kNone, kCalls, kRings, kOther };
  struct Case {
    const char* what;
    const char* from;
    Sid sid;
    bool ends;
  } cases[] = {{"the viewer, no sid", "D1", kNone, true},
               {"another sender, the call's sid", "D9", kCalls, true},
               {"the viewer, the answered ring's sid", "D1", kRings, true},
               {"the viewer, another ring's sid", "D1", kOther, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto* next = new YKVideoView(QRect(0, 667, 375, 667), nullptr);
    next->setRingSid(QStringLiteral("ring1"));
    next->loadDataWithInfo(info, QStringLiteral("D1"), true);
    window->addSubview(next);
    next->show();
    next->move(0, 0);
    QPointer<YKVideoView> alive(next);
    const QString sid = c.sid == kNone    ? QString()
                        : c.sid == kCalls ? next->videoSid()
                        : c.sid == kRings ? QStringLiteral("ring1")
                                          : QStringLiteral("ring2");
    post({{"method", "call"}, {"state", "close"}, {"from", c.from}, {"sid", sid}});
    advance(250);
    settle();
    EXPECT_EQ(!alive, c.ends);
    EXPECT_EQ(!Call::status().active, c.ends);
    if (alive) {
      // The user hangs up the call that stayed.
      tap(alive->button(10000));
      advance(250);
      settle();
      EXPECT_FALSE(Call::status().active);
    }
  }
}

// A double or triple click on the ring panel's voice or video answer, 100 ms between the
// presses, the live view sliding in meanwhile (or not yet moved, as on a busy machine): one
// call reaches the viewer, one call screen comes, and one hang-up takes it away with one close
// of that call; the next ring, hung up at the panel, leaves no screen behind.
TEST_F(LiveViewTest, ADoubleOrTripleClickOnTheRingPanelAnswersOnce) {
  struct Case {
    const char* what;
    int tag;
    int clicks;
    int slidMs;  // how far the slide gets between two presses
  } cases[] = {{"voice, double", 1001, 2, 100},       {"voice, triple", 1001, 3, 100},
               {"video, double", 1002, 2, 100},       {"video, triple", 1002, 3, 100},
               {"voice, double, busy", 1001, 2, 0},   {"video, triple, busy", 1002, 3, 0}};
  int n = 0;
  auto ring = [&] {
    const QString sid = QStringLiteral("RING%1").arg(++n);
    fromCloud({{"method", "call"}, {"state", "open"}, {"from", "D1"}, {"to", "U1001"}, {"sid", sid}});
    advance(250);  // slid in
    settle();
    return model().ringPanel();
  };
  auto screens = [&] {
    int shown = 0;
    for (auto* v : window->findChildren<YKVideoView*>()) shown += v->isVisible();
    return shown;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto opens = viewer->receivedWith("call", "open").size();
    ConnectView* panel = ring();
    ASSERT_NE(panel, nullptr);
    const int closes = int(viewer->receivedWith("call", "close").size());
    lintel::testing::windowClicks(panel->button(c.tag), c.clicks, 100, [&] {
      advance(c.slidMs);
      settle();
    });
    for (int i = 0; i < 4; ++i) {
      advance(250);
      settle();
    }
    roundTripToTheCloud();
    EXPECT_EQ(viewer->receivedWith("call", "open").size() - opens, 1u) << "calls opened for one answer";
    EXPECT_EQ(screens(), 1) << "call screens in the window";
    EXPECT_EQ(window->findChildren<ConnectView*>().size(), 0u);
    ASSERT_TRUE(Call::status().active);
    YKVideoView* live = window->findChild<YKVideoView*>();
    ASSERT_NE(live, nullptr);
    const QString call = live->videoSid();
    EXPECT_EQ(Call::status().callSid, call);

    // One hang-up: back to what lay beneath, one close of that call.
    tap(live->button(10000));
    for (int i = 0; i < 2; ++i) {
      advance(250);
      settle();
    }
    roundTripToTheCloud();
    EXPECT_EQ(screens(), 0) << "a call screen stayed after the hang-up";
    EXPECT_FALSE(Call::status().active);
    EXPECT_EQ(viewer->closesOfTheCall(), 1) << "closes of the call on screen";
    EXPECT_EQ(int(viewer->receivedWith("call", "close").size()) - closes, 1) << "closes sent for one answer";

    // The next ring, declined at the panel: nothing of either call stays.
    panel = ring();
    EXPECT_NE(panel, nullptr) << "the next ring was not shown";
    if (panel) tap(panel->button(1000));
    for (int i = 0; i < 2; ++i) {
      advance(250);
      settle();
    }
    EXPECT_EQ(screens(), 0) << "a call screen came back after the next ring";
    EXPECT_EQ(window->findChildren<ConnectView*>().size(), 0u);
    // What a failed case left goes, so that the next case starts as this one did.
    if (Call::status().active) Call::hangup(std::nullopt);
    for (auto* v : window->findChildren<YKVideoView*>()) delete v;
    for (auto* p : window->findChildren<ConnectView*>()) p->removeAtOnce();
    advance(3000);  // the hang-up's re-call guard runs out
    settle();
  }
}

// A call replaced by a newer one (one call at a time: opening it hung the older one up) takes
// its screen and its clock with it, wherever each was opened; no second close goes for the
// older call, and hanging up the newer one closes that one only.
TEST_F(LiveViewTest, ACallReplacedByANewerOneClosesItsScreen) {
  auto onTheWindow = [&](QPointer<YKVideoView>& view) {
    auto* live = new YKVideoView(QRect(0, 0, 375, 667), nullptr);
    auto info = std::make_shared<YKDeviceInfo>();
    info->setFrom(QStringLiteral("D1"));
    window->addSubview(live);
    live->show();
    live->loadDataWithInfo(info, QStringLiteral("D1"), false);
    view = live;
  };
  auto onItsScreen = [&](QPointer<YKVideoView>& view) {
    YKVideoCallController* screen = openCall();
    view = screen->videoView();
  };
  struct Case {
    const char* what;
    std::function<void(QPointer<YKVideoView>&)> older, newer;
  } cases[] = {{"the window's, then the viewer's screen", onTheWindow, onItsScreen},
               {"the viewer's screen, then the window's", onItsScreen, onTheWindow}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QPointer<YKVideoView> older, newer;
    c.older(older);
    ASSERT_TRUE(older);
    advance(2000);
    const QString first = older->videoSid();
    const QString clock = older->timeLabel()->text();
    c.newer(newer);
    ASSERT_TRUE(newer);
    for (int i = 0; i < 3; ++i) {
      advance(250);
      settle();
    }
    EXPECT_TRUE(!older || !older->isVisible()) << "the older call's screen stayed";
    if (older) {
      EXPECT_EQ(older->timeLabel()->text(), clock) << "the older call's clock went on";
    }
    roundTripToTheCloud();
    auto closesOf = [&](const QString& sid) {
      int k = 0;
      for (const auto& m : viewer->receivedWith("call", "close")) k += m.value("sid").toString() == sid;
      return k;
    };
    EXPECT_EQ(closesOf(first), 1) << "closes of the older call";
    const QString second = newer->videoSid();
    ASSERT_FALSE(second.isEmpty());
    EXPECT_EQ(Call::status().callSid, second);
    tap(newer->button(10000));
    for (int i = 0; i < 3; ++i) {
      advance(250);
      settle();
    }
    roundTripToTheCloud();
    EXPECT_EQ(closesOf(first), 1) << "closes of the older call after the newer one's hang-up";
    EXPECT_EQ(closesOf(second), 1);
    EXPECT_FALSE(Call::status().active);
    int shown = 0;
    for (auto* v : window->findChildren<YKVideoView*>()) shown += v->isVisible();
    EXPECT_EQ(shown, 0);
    advance(3000);  // the re-call guard runs out
  }
}

}  // namespace

namespace {

// The live view's unlock button drives the door-lock panel; the hub's link is on the fake LAN
// gateway, which reads back the lock commands.
using hubtest::Bytes;

class LiveViewLockTest : public LiveViewTest {
 protected:
  void configure(JNI_iOS_SDK::Config& config) override { config.lanPort = gateway.port(); }
  // Waits until the gateway has received `payload` after the first `from` frames.
  bool received(const Bytes& payload, std::size_t from) {
    return gateway.waitFor([&] {
      const auto frames = gateway.frames();
      for (std::size_t i = from; i < frames.size(); ++i)
        if (frames[i].payload == payload) return true;
      return false;
    });
  }
  lintel::fakes::FakeLanGateway gateway;
};

TEST_F(LiveViewLockTest, TheLockPanelOfACallOpensTheDoorAndClosesAfterTheLocksAnswer) {
  ASSERT_EQ(link->connectLANZllByIp("127.0.0.1", "0a0b0c0d"), 1);
  YKVideoView* live = openCall()->videoView();
  const std::uint32_t uid = lock->uId();
  lintel::testing::windowClick(live->button(10003));
  advance(250);
  QPointer<DeviceListView> panel = live->listView();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->geometry(), QRect(0, 427, 375, 170));
  EXPECT_EQ(panel->activationLabel()->text(), "门锁未激活，请先激活门锁");
  EXPECT_FALSE(panel->unLockButton()->isEnabled());
  EXPECT_TRUE(received({0xAD, 0x04, 0x34, 0x12, 0x01, 0x82}, 0));

  // The panel's lines are drawn whole at 375 and at 320 points wide, not active and active.
  auto pictures = [&](const QString& name) {
    for (int width : {320, 375}) {
      window->resize(width, width == 375 ? 667 : 568);
      settle();
      EXPECT_EQ(panel->width(), width);
      screenshot(window.get(), QStringLiteral("%1_%2").arg(name).arg(width));
    }
  };
  pictures(QStringLiteral("live_view_lock_not_active"));
  // The lock says it may be opened; the keypad comes up in the live view above the talk bar.
  hub->doorLockInfoDelegate()->doorLock(uid, true);
  EXPECT_EQ(panel->activationLabel()->text(), QString::fromStdString(lintel::platform::localizedString("doorlockActive")));
  pictures(QStringLiteral("live_view_lock_active"));
  lintel::testing::windowClick(panel->unLockButton());
  KeyBoardView* keypad = panel->keyboard();
  ASSERT_NE(keypad, nullptr);
  // Its backdrop dims the whole window, the talk bar too, at every size the user gives it;
  // the keypad stands in the live view on the bar's top line.
  EXPECT_EQ(keypad->modelView()->parentWidget(), window.get());
  EXPECT_EQ(keypad->modelView()->geometry(), window->rect());
  EXPECT_EQ(keypad->frame(), QRectF(0, 284.5, 375, 312.5));
  screenshot(window.get(), QStringLiteral("live_view_lock_keypad"));
  for (QSize size : {QSize(1280, 400), QSize(568, 320), QSize(1280, 1024), QSize(375, 667)}) {
    SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
    window->resize(size);
    settle();
    EXPECT_EQ(keypad->modelView()->geometry(), window->rect());
    QWidget* onTheBar = window->childAt(lintel::testing::windowPoint(live->radioButton()));
    EXPECT_TRUE(onTheBar == keypad->modelView() || keypad->modelView()->isAncestorOf(onTheBar));
    EXPECT_EQ(live->mapFrom(window.get(), keypad->mapTo(window.get(), QPoint(0, keypad->height()))).y(), live->radioButton()->y());
    EXPECT_GE(keypad->mapTo(window.get(), QPoint(0, 0)).y(), window->statusBar()->geometry().bottom() + 1);
    EXPECT_TRUE(lintel::testing::shownInside(keypad->button(KeyBoardView::kConfirmTag), window.get()));
    if (size == QSize(1280, 400)) screenshot(window.get(), QStringLiteral("live_view_lock_keypad_1280x400"));
  }
  const std::size_t before = gateway.frameCount();
  for (const char* digit : {"2", "4", "6", "8", "0", "1"}) lintel::testing::windowClick(keypad->digitButton(digit));
  lintel::testing::windowClick(keypad->button(KeyBoardView::kConfirmTag));
  // Set-state on the lock, state 1, the six digits XORed with the link's mask.
  const auto mask = JNI_iOS_SDK::Config{}.lockPasswordMask;
  Bytes command{0x82, 0x14, 0x02, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0x01, 0x06};
  const std::uint8_t digits[] = {2, 4, 6, 8, 0, 1};
  for (int i = 0; i < 6; ++i) command.push_back(static_cast<std::uint8_t>(digits[i] ^ mask[i]));
  EXPECT_TRUE(received(command, before));

  // The lock opens: the panel says so and slides away 2 s later.
  hub->doorLockInfoDelegate()->doorLockReportDataClusterAttrib(uid, {0, 1, 0}, 0x0101, 0);
  EXPECT_EQ(panel->activationLabel()->text(), QString::fromStdString(lintel::platform::localizedString("DoorOpenSuccessByRemoteControl")));
  advance(2000);
  EXPECT_EQ(hub->doorLockInfoDelegate(), nullptr);
  advance(250);
  settle();
  EXPECT_FALSE(panel);
  // The next tap brings a new panel.
  lintel::testing::windowClick(live->button(10003));
  advance(250);
  ASSERT_NE(live->listView(), nullptr);
  EXPECT_TRUE(live->listView()->isPopup());
  EXPECT_EQ(hub->doorLockInfoDelegate(), static_cast<DoorLockInfoDelegate*>(live->listView()));
}

// The lock's name in the call's lock panel, drawn as the user sees it: 4 points clear of Cancel's
// words and off its tap area (a click on the name's letters leaves the panel up), 4 points off
// the window's sides, whole where the panel has room for it and otherwise keeping both its ends
// and as many of its characters as the room beside Cancel holds.
::testing::AssertionResult nameClearOfCancel(DeviceListView* panel) {
  using lintel::testing::parts::gapBetween;
  constexpr double kGap = lintel::testing::parts::kGap;
  QWidget* window = panel->window();
  lintel::platform::Label* title = panel->titleLabel();
  lintel::platform::Button* cancel = panel->cancelButton();
  const QRectF name = inkInWindow(title);
  if (name.isEmpty()) return ::testing::AssertionFailure() << "the lock's name is not drawn";
  const QRectF cancelWords = lintel::testing::parts::faceOf(cancel).translated(QPointF(cancel->mapTo(window, QPoint())));
  const QRectF cancelFrame = inWindow(cancel);
  std::vector<std::string> faults;
  const std::string drawn = "\"" + title->drawnText().toStdString() + "\" " + rectText(name);
  if (gapBetween(name, cancelWords) < kGap)
    faults.push_back(drawn + " stands " + std::to_string(int(std::floor(gapBetween(name, cancelWords)))) +
                     " points from Cancel's words " + rectText(cancelWords));
  if (name.intersects(cancelFrame)) faults.push_back(drawn + " lies in Cancel's tap area " + rectText(cancelFrame));
  if (name.left() < kGap || window->width() - name.right() < kGap) faults.push_back(drawn + " is on the window's side");
  const QString whole = title->text();
  const QString shown = title->drawnText();
  if (!shown.startsWith(whole.left(1)) || !shown.endsWith(whole.right(1))) faults.push_back(drawn + " lost an end");
  if (shown != whole) {
    // Shortened: by the kit's rule in the room it has, and that room runs from Cancel's words
    // (and its tap area) to the window's side.
    const int room = title->contentsRect().width();
    if (shown != lintel::platform::nameInRoom(whole, QFontMetrics(title->fittedFont()), room))
      faults.push_back(drawn + " is not the kit's shortening in " + std::to_string(room) + " points");
    if (auto beside = lintel::testing::nameTakesTheRoomBesideIt(title); !beside) faults.push_back(beside.message());
  }
  return faultsIn(window, faults);
}

// A lock named as long as a name may be (17 "W" and a "1") in the lock panel of a ring answered
// with video, at every window shape, opened there and resized there, in both languages: its name
// keeps clear of Cancel, shortened in its middle only where the panel has no more room, and a
// click on its first letters does not close the panel.
TEST_F(LiveViewLockTest, ALongLockNameKeepsClearOfTheLockPanelsCancel) {
  ASSERT_EQ(link->connectLANZllByIp("127.0.0.1", "0a0b0c0d"), 1);
  const std::string longName = std::string(17, 'W') + "1";
  lock->setDeviceName(longName);
  LanguageRestore restore;
  int ring = 0;
  for (const char* language : {"zh-Hans", "en"}) {
    lintel::platform::setLanguage(language);
    for (std::size_t i = 0; i < std::size(kCallSizes); ++i) {
      const QSize opened = kCallSizes[i], turned = kCallSizes[(i + 1) % std::size(kCallSizes)];
      SCOPED_TRACE(std::string(language) + ", opened at " + sizeText(opened));
      window->resize(opened);
      settle();
      QPointer<YKVideoView> live = answerARing(QStringLiteral("RING%1").arg(++ring));
      ASSERT_TRUE(live);
      lintel::testing::windowClick(live->button(10003));
      advance(250);
      settle();
      QPointer<DeviceListView> panel = live->listView();
      ASSERT_TRUE(panel);
      ASSERT_EQ(panel->titleLabel()->text(), QString::fromStdString(longName));
      EXPECT_TRUE(nameClearOfCancel(panel));
      if (opened.width() == 320) screenshot(window.get(), QStringLiteral("live_view_lock_long_name_320_%1").arg(language));
      window->resize(turned);
      settle();
      EXPECT_TRUE(nameClearOfCancel(panel)) << "resized to " << sizeText(turned);
      // A click on the name's first letter: the panel stays up.
      const QRectF name = inkInWindow(panel->titleLabel());
      lintel::testing::windowClick(window.get(), QPointF(name.left() + 3, name.center().y()).toPoint());
      advance(250);
      settle();
      EXPECT_TRUE(panel && panel->isPopup()) << "a click on the name's first letter closed the panel";
      if (panel && panel->isPopup()) {
        lintel::testing::windowClick(panel->cancelButton());
        advance(250);
        settle();
      }
      EXPECT_FALSE(panel);
      hangUp(live);
    }
  }
  window->resize(375, 667);
  settle();
}

// The call's lock panel as the user sees it: whole in the window above the talk bar, 4 points
// clear of the viewer's name and the clock (both still read), its parts inside it and its unlock
// button taking a click on its picture.
::testing::AssertionResult panelLeavesTheCallInSight(YKVideoView* live, DeviceListView* panel) {
  using lintel::testing::parts::gapBetween;
  constexpr double kGap = lintel::testing::parts::kGap;
  QWidget* window = live->window();
  std::vector<std::string> faults;
  const QRectF frame = inWindow(panel), bar = inWindow(live->radioButton());
  if (frame.left() < 0 || frame.right() > window->width() || frame.top() < 0 || frame.bottom() > bar.top())
    faults.push_back("the panel " + rectText(frame) + " is not inside the window above the bar at y " +
                     std::to_string(int(bar.top())));
  for (const QWidget* text : {static_cast<QWidget*>(live->nameLabel()), static_cast<QWidget*>(live->timeLabel())}) {
    const QRectF ink = inkInWindow(text);
    if (ink.isEmpty()) faults.push_back(text->objectName().toStdString() + " shows nothing");
    else if (gapBetween(frame, ink) < kGap)
      faults.push_back("the panel " + rectText(frame) + " stands less than 4 points from \"" +
                       lintel::testing::legibility::shownText(text)->text.toStdString() + "\" " + rectText(ink));
  }
  for (QWidget* part : {static_cast<QWidget*>(panel->cancelButton()), static_cast<QWidget*>(panel->titleLabel()),
                        static_cast<QWidget*>(panel->activationLabel()), static_cast<QWidget*>(panel->unLockButton())}) {
    if (!part->isVisible()) continue;
    const QRectF r = inWindow(part);
    if (!frame.contains(r)) faults.push_back(part->objectName().toStdString() + " " + rectText(r) + " runs out of the panel");
  }
  if (panel->unLockButton()->isVisible()) {
    const QPoint at = inWindow(panel->unLockButton()).center().toPoint();
    QWidget* hit = window->childAt(at);
    if (hit != panel->unLockButton() && !panel->unLockButton()->isAncestorOf(hit))
      faults.push_back("a click on the unlock button reaches " + (hit ? hit->objectName().toStdString() : std::string("nothing")));
  }
  return faultsIn(window, faults);
}

// The lock panel of a ring answered with video, at every window shape, opened there and resized
// there, in both languages, and its keypad over it: the viewer's name and the clock stay in
// sight and read (in a low wide window the panel was laid at the window's height less 240 and
// covered the name), every part of the panel reads and keeps apart, and it still unlocks.
TEST_F(LiveViewLockTest, TheLockPanelLeavesTheCallsNameAndClockInSightAtEveryWindowShape) {
  ASSERT_EQ(link->connectLANZllByIp("127.0.0.1", "0a0b0c0d"), 1);
  // The viewers' list, which names the call, is in before the first ring.
  fromCloud({{"method", "bdylist"},
             {"bdylist", QJsonArray{QJsonObject{{"bid", "B1"}, {"name", "DV0001"}, {"nick", "Front door"}}}},
             {"onlines", QJsonArray{QJsonObject{{"bid", "B1"}, {"uid", "D1"}}}}});
  LanguageRestore restore;
  int ring = 0;
  for (const char* language : {"zh-Hans", "en"}) {
    lintel::platform::setLanguage(language);
    for (std::size_t i = 0; i < std::size(kCallSizes); ++i) {
      const QSize opened = kCallSizes[i], turned = kCallSizes[(i + 1) % std::size(kCallSizes)];
      const std::string name = std::string(language) + ", opened at " + sizeText(opened);
      SCOPED_TRACE(name);
      window->resize(opened);
      settle();
      QPointer<YKVideoView> live = answerARing(QStringLiteral("RING%1").arg(++ring));
      ASSERT_TRUE(live);
      media->firstFrame();
      advance(1000);  // the clock shows
      lintel::testing::windowClick(live->button(10003));
      advance(250);
      settle();
      QPointer<DeviceListView> panel = live->listView();
      ASSERT_TRUE(panel);
      for (bool active : {false, true}) {
        if (active) hub->doorLockInfoDelegate()->doorLock(lock->uId(), true);
        for (QSize size : {opened, turned}) {
          window->resize(size);
          settle();
          const QString shot = QStringLiteral("live_view_lock_panel_%1_%2x%3_%4")
                                   .arg(language).arg(opened.width()).arg(opened.height()).arg(size.width());
          EXPECT_TRUE(panelLeavesTheCallInSight(live, panel)) << "shown at " << sizeText(size);
          EXPECT_TRUE(lintel::testing::legible(window.get(), shot)) << "shown at " << sizeText(size);
          EXPECT_TRUE(lintel::testing::drawnPartsApart(window.get(), shot)) << "shown at " << sizeText(size);
        }
        window->resize(opened);
        settle();
      }
      if (opened == QSize(568, 280)) screenshot(window.get(), QStringLiteral("live_view_lock_panel_568x280_%1").arg(language));
      // The keypad over it, at both sizes, and the panel as it was when it closes.
      lintel::testing::windowClick(panel->unLockButton());
      QPointer<KeyBoardView> keypad = panel->keyboard();
      ASSERT_TRUE(keypad);
      for (QSize size : {opened, turned}) {
        window->resize(size);
        settle();
        EXPECT_TRUE(lintel::testing::shownInside(keypad->button(KeyBoardView::kConfirmTag), window.get()));
        EXPECT_TRUE(lintel::testing::legible(window.get(), QStringLiteral("live_view_lock_keypad_%1").arg(language)))
            << "shown at " << sizeText(size);
      }
      window->resize(opened);
      settle();
      lintel::testing::windowClick(keypad->button(KeyBoardView::kCloseTag));
      settle();
      EXPECT_TRUE(panelLeavesTheCallInSight(live, panel));
      lintel::testing::windowClick(panel->cancelButton());
      advance(250);
      settle();
      EXPECT_FALSE(panel);
      hangUp(live);
    }
  }
  window->resize(375, 667);
  settle();
}

// Opened in a low window, the call's keypad lies between the status bar's foot and the talk bar:
// the call's view runs under the status bar, the keypad never does (it hid the clock, and a
// door notice's tip drew over its top keys).
TEST_F(LiveViewLockTest, TheKeypadOfACallOpenedInALowWindowLiesBelowTheStatusBar) {
  ASSERT_EQ(link->connectLANZllByIp("127.0.0.1", "0a0b0c0d"), 1);
  YKVideoView* live = openCall()->videoView();
  ASSERT_NE(live, nullptr);
  const struct {
    QSize size;
    QRect keypad;  // in the window
  } cases[] = {{{568, 320}, {146, 20, 276, 230}}, {{900, 500}, {204, 20, 492, 410}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.width()) + " x " + std::to_string(c.size.height()));
    window->resize(c.size);
    settle();
    ASSERT_EQ(live->mapTo(window.get(), QPoint(0, 0)).y(), 0);  // the call's view runs under the status bar
    lintel::testing::windowClick(live->button(10003));
    advance(250);
    QPointer<DeviceListView> panel = live->listView();
    ASSERT_TRUE(panel);
    hub->doorLockInfoDelegate()->doorLock(lock->uId(), true);
    lintel::testing::windowClick(panel->unLockButton());
    QPointer<KeyBoardView> keypad = panel->keyboard();
    ASSERT_TRUE(keypad);
    settle();
    EXPECT_EQ(QRect(keypad->mapTo(window.get(), QPoint(0, 0)), keypad->size()), c.keypad);
    EXPECT_EQ(window->statusBar()->geometry().bottom() + 1, c.keypad.top());
    EXPECT_EQ(live->mapFrom(window.get(), QPoint(0, c.keypad.bottom() + 1)).y(), live->radioButton()->y());
    EXPECT_EQ(keypad->modelView()->geometry(), window->rect());
    screenshot(window.get(), QStringLiteral("live_view_lock_keypad_opened_%1x%2").arg(c.size.width()).arg(c.size.height()));
    lintel::testing::windowClick(keypad->button(KeyBoardView::kCloseTag));
    settle();
    EXPECT_FALSE(keypad && keypad->isVisible());
    lintel::testing::windowClick(panel->cancelButton());
    advance(250);
    settle();
  }
}

// The lock's own reports, as the gateway sends them, reach the panel through the hub: the
// opening of its activation window lets the keypad up, a wrong password is told, and its
// answer to the opening closes the panel.
TEST_F(LiveViewLockTest, TheLocksReportsFromTheGatewayDriveThePanel) {
  using hubtest::attributeReport;
  using namespace std::chrono_literals;
  hub->start();
  ASSERT_EQ(link->connectLANZllByIp("127.0.0.1", "0a0b0c0d"), 1);
  YKVideoView* live = openCall()->videoView();
  lintel::testing::windowClick(live->button(10003));
  advance(250);
  QPointer<DeviceListView> panel = live->listView();
  ASSERT_TRUE(panel);
  EXPECT_FALSE(panel->unLockButton()->isEnabled());
  const auto text = [](const char* key) { return QString::fromStdString(lintel::platform::localizedString(key)); };

  // Another lock's window opens: nothing changes; then this lock's (basic cluster 0x0000,
  // attribute 0x0012, value 1).
  gateway.sendRecords(attributeReport(0x1235, 1, 0x0000, 0x0012, 0x20, {0x01}));
  gateway.sendRecords(attributeReport(0x1234, 1, 0x0000, 0x0012, 0x20, {0x01}));
  ASSERT_TRUE(loop.runUntil([&] { return panel->isControlable(); }, lintel::testing::kPatience));
  EXPECT_TRUE(panel->unLockButton()->isEnabled());
  EXPECT_EQ(panel->activationLabel()->text(), text("doorlockActive"));

  // A wrong password: the lock answers [02 01 01] on the door-lock cluster's 0xF0F5.
  lintel::testing::windowClick(panel->unLockButton());
  ASSERT_NE(panel->keyboard(), nullptr);
  for (const char* digit : {"1", "1", "1", "1", "1", "1"}) lintel::testing::windowClick(panel->keyboard()->digitButton(digit));
  lintel::testing::windowClick(panel->keyboard()->button(KeyBoardView::kConfirmTag));
  log.toasts.clear();
  gateway.sendRecords(attributeReport(0x1234, 1, 0x0101, 0xF0F5, 0x42, {0x02, 0x01, 0x01}));
  ASSERT_TRUE(loop.runUntil([&] { return !log.toasts.empty(); }, lintel::testing::kPatience));
  EXPECT_EQ(log.toasts, std::vector<QString>{text("passWrong")});
  EXPECT_EQ(panel->activationLabel()->text(), text("DoorOpenFailByRemoteControl"));
  EXPECT_TRUE(panel->isPopup());

  // The right one: [02 01 00], the door is open and the panel leaves 2 s later.
  lintel::testing::windowClick(panel->unLockButton());
  ASSERT_NE(panel->keyboard(), nullptr);
  for (const char* digit : {"2", "4", "6", "8", "0", "1"}) lintel::testing::windowClick(panel->keyboard()->digitButton(digit));
  lintel::testing::windowClick(panel->keyboard()->button(KeyBoardView::kConfirmTag));
  gateway.sendRecords(attributeReport(0x1234, 1, 0x0101, 0xF0F5, 0x42, {0x02, 0x01, 0x00}));
  ASSERT_TRUE(loop.runUntil([&] { return panel->unLockButton()->isSelected(); }, lintel::testing::kPatience));
  EXPECT_EQ(panel->activationLabel()->text(), text("DoorOpenSuccessByRemoteControl"));
  EXPECT_FALSE(panel->isControlable());
  advance(2000);
  EXPECT_EQ(hub->doorLockInfoDelegate(), nullptr);
  advance(250);
  settle();
  EXPECT_FALSE(panel);
}


// The lock screen is shown when the door rings. The call's lock panel borrows the hub's lock
// delegate while it is up and gives it back when it goes, cancelled or taken away with the
// call (the panel covers the picture buttons, so with the panel up the viewer ends the call):
// afterwards the lock screen hears its lock again (an alarm shows in its records, an
// activation report on its state line).
TEST_F(LiveViewLockTest, TheLockScreenHearsItsLockAgainAfterACallsLockPanel) {
  using hubtest::attributeReport;
  hub->start();
  ASSERT_EQ(link->connectLANZllByIp("127.0.0.1", "0a0b0c0d"), 1);
  DoorLockTools::defaultTools().saveDoorLockHistoryArray(lintel::platform::Array{}, *lock);
  auto* screen = TheDoorLockViewController::initWithDoorLock(lock, hub);
  nav->pushViewController(screen, false);
  settle();
  const auto* asDelegate = static_cast<DoorLockInfoDelegate*>(screen);
  ASSERT_EQ(hub->doorLockInfoDelegate(), asDelegate);

  // How the panel goes: cancelled before the user hangs up, or with the call that the viewer
  // ends while the panel is up.
  for (const bool hangUpWithThePanelUp : {false, true}) {
    SCOPED_TRACE(hangUpWithThePanelUp ? "the viewer ends the call with the panel up" : "cancelled, then hung up");
    viewer->ring(QStringLiteral("U1001"), hangUpWithThePanelUp ? QStringLiteral("RING2") : QStringLiteral("RING1"));
    ASSERT_TRUE(pump([&] { return model().ringPanel() != nullptr; }));
    ConnectView* ring = model().ringPanel();
    advance(250);
    tap(ring->button(1002));  // answered with video
    advance(250);
    QPointer<YKVideoView> live = window->findChild<YKVideoView*>();
    ASSERT_TRUE(live);
    lintel::testing::windowClick(live->button(10003));
    advance(250);
    QPointer<DeviceListView> panel = live->listView();
    ASSERT_TRUE(panel);
    EXPECT_EQ(hub->doorLockInfoDelegate(), static_cast<DoorLockInfoDelegate*>(panel.data()));
    if (!hangUpWithThePanelUp) {
      lintel::testing::windowClick(panel->cancelButton());
      advance(250);
      settle();
      EXPECT_FALSE(panel);
      EXPECT_EQ(hub->doorLockInfoDelegate(), asDelegate);
    }
    if (hangUpWithThePanelUp)
      post({{"method", "call"}, {"state", "close"}, {"from", "D1"}, {"sid", live->videoSid()}});
    else
      tap(live->button(10000));
    advance(250);
    ASSERT_TRUE(pumpAdvancing([&] { return !live; }));
    settle();
    EXPECT_FALSE(panel);
    EXPECT_EQ(hub->doorLockInfoDelegate(), asDelegate);
    advance(3100);  // past the guard against calling back at once
  }

  // A lock alarm from the gateway reaches the lock screen: its first record line shows it.
  const QString danger = QString::fromStdString(lintel::platform::localizedString("DangerAlarm"));
  gateway.sendRecords(attributeReport(0x1234, 1, 0x0009, 0xF0F5, 0x42, {0x02, 0x00, 0x06}));
  ASSERT_TRUE(loop.runUntil([&] { return screen->recordLabel(1)->userIdLabel()->text() == danger; },
                            lintel::testing::kPatience));
  // And the lock's activation: the state line says it may be opened.
  gateway.sendRecords(attributeReport(0x1234, 1, 0x0000, 0x0012, 0x20, {0x01}));
  ASSERT_TRUE(loop.runUntil([&] { return screen->isControlable(); }, lintel::testing::kPatience));
  nav->popViewControllerAnimated(false);
  settle();
  DoorLockTools::defaultTools().saveDoorLockHistoryArray(lintel::platform::Array{}, *lock);
}

}  // namespace
