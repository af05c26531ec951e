// The real application against the demo household, pressed through its window as a newcomer
// would: log in with the demo account, manager mode with the printed manager password, a key
// learned and tested, the front door lock opened from its screen, a ring of the door viewer
// answered (a live picture) and hung up, an alarm picture shown, a new remote's learned key
// kept when leaving.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <algorithm>
#include <array>
#include <vector>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>

#include "Common/LYHudView.h"
#include "MainInterface/DetailViewControllers/Divirad/MoviePlayerView.h"
#include "MainInterface/DetailViewControllers/Divirad/PicShowController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "MainInterface/DetailViewControllers/Divirad/YKVideoView.h"
#include "MainInterface/DetailViewControllers/Device/DeviceHistoryCell.h"
#include "MainInterface/DetailViewControllers/Device/DeviceTabRules.h"
#include "MainInterface/DetailViewControllers/Device/DeviceViewController.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockRecordLabel.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockTools.h"
#include "MainInterface/DetailViewControllers/DoorLock/KeyBoardView.h"
#include "MainInterface/DetailViewControllers/Sensor/GatewayCloud.h"
#include "MainInterface/DetailViewControllers/Sensor/LocalNotificationAlertView.h"
#include "MainInterface/DetailViewControllers/IR/Data/IRDataConvert.h"
#include "demo_app_fixture.h"
#include "fakes/fake_push_service.h"
#include "fakes/qt/FakeGatewayCloud.h"
#include "fakes/qt/FakeKitCloud.h"
#include "platform/local_notifications.h"
#include "platform/strings.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"
#include "viewer/Call/Call.h"
#include "viewer/display/qt/IOSDisplayView.h"
#include "support/click_burst.h"
#include "support/screen_checks.h"
#include "support/outside_services.h"
#include "support/stun_server.h"
#include "support/temp_dir.h"
#include "support/patience.h"

namespace {

QString localized(const char* key) { return QString::fromStdString(lintel::platform::localizedString(key)); }

}  // namespace

using lintel::demo::DemoHousehold;

TEST_F(DemoApp, LogsInWithTheDemoAccountAndShowsTheHousehold) {
  logIn();
  EXPECT_TRUE(demoReceived("list devices: 13"));
  openTab(1);
  openTab(2);
  EXPECT_TRUE(showsText("Hall light")) << shownTexts().join(" | ").toStdString();
}

namespace {

using lintel::testing::notBlack;

}  // namespace

TEST_F(DemoApp, ARingIsAnsweredWithALivePictureAndHungUp) {
  logIn();
  // The login also logged the application in to the viewer kit's cloud: now the door rings.
  ASSERT_TRUE(viewerCloudUp());
  std::size_t mark = demoMark();
  ASSERT_TRUE(demo().viewers().ring());
  ASSERT_TRUE(waitForDemo("\"Front door\" rings", mark));
  QWidget* panel = waitOnScreen<QWidget>("ConnectView");
  ASSERT_NE(panel, nullptr) << "no ring panel";
  QWidget* video = panel->findChild<QWidget*>("ringButton1002");
  ASSERT_NE(video, nullptr);
  mark = demoMark();
  click(video);  // answered with video

  // What reached the demo: the phone's call to the viewer, taken over TURN.
  ASSERT_TRUE(waitForDemo("\"method\":\"call\",\"from\":\"U1001\",\"to\":\"D1\",\"state\":\"open\"", mark));
  ASSERT_TRUE(waitForDemo("the phone took the call over turn", mark));
  // What the window shows: the live view with the viewer's picture, not black.
  auto* live = waitOnScreen<YKVideoView>("YKVideoView");
  ASSERT_NE(live, nullptr);
  IOSDisplayView* display = nullptr;
  ASSERT_TRUE(waitFor([&] {
    const auto views = live->findChildren<IOSDisplayView*>();
    display = views.isEmpty() ? nullptr : views[0];
    return display && display->presentedFrames() >= 10;
  }));
  ASSERT_TRUE(waitFor([&] { return live->findChild<QWidget*>("liveButton10001")->isEnabled(); }));
  const QRect area(live->videoArea()->mapTo(window(), QPoint()), live->videoArea()->size());
  const QImage picture = window()->grab(area).toImage();
  EXPECT_GT(notBlack(picture), 0.5);
  EXPECT_EQ(demo().viewer().chosenType(), "turn");

  // Hung up: the viewer hears the close and the live view leaves the window.
  mark = demoMark();
  click(live->findChild<QWidget*>("liveButton10000"));
  ASSERT_TRUE(waitForDemo("\"state\":\"close\"", mark));
  ASSERT_TRUE(waitForDemo("the phone hung up", mark));
  EXPECT_TRUE(waitFor([&] { return !shown<YKVideoView>("YKVideoView"); }));
}

TEST_F(DemoApp, ARingDuringACallIsDeclinedAndTheCallGoesOnWithItsPicture) {
  logIn();
  ASSERT_TRUE(viewerCloudUp());
  ASSERT_TRUE(ringAndAnswerWithVideo());
  auto* live = waitOnScreen<YKVideoView>("YKVideoView");
  ASSERT_NE(live, nullptr);
  auto frames = [&] {
    const auto views = live->findChildren<IOSDisplayView*>();
    return views.isEmpty() ? 0 : views[0]->presentedFrames();
  };
  ASSERT_TRUE(waitFor([&] { return frames() >= 10; }));
  ASSERT_TRUE(waitFor([&] { return !shown<QWidget>("ConnectView"); }));
  const QString call = live->videoSid();

  // The visitor presses the bell again: the phone declines that ring at the viewer, as busy.
  ASSERT_TRUE(demo().viewers().ring());
  const std::string second = ringSid(2);
  ASSERT_FALSE(second.empty());
  ASSERT_TRUE(waitForDemo("\"to\":\"D1\",\"state\":\"close\",\"sid\":\"" + second + "\""));
  EXPECT_FALSE(demoReceived("\"state\":\"try\",\"sid\":\"" + second + "\""));
  // No second panel (the phone decided before it answered); the call on screen is the call in
  // progress, with a moving picture.
  EXPECT_FALSE(shown<QWidget>("ConnectView"));
  EXPECT_EQ(window()->findChildren<YKVideoView*>().size(), 1);
  EXPECT_EQ(live->videoSid(), call);
  EXPECT_TRUE(onScreen(live));
  const int before = frames();
  EXPECT_TRUE(waitFor([&] { return frames() >= before + 10; })) << "the picture stopped";
  EXPECT_TRUE(demo().viewer().streaming());
  EXPECT_EQ(demo().viewer().closesOfTheCall(), 0);
  EXPECT_FALSE(demoReceived("the phone hung up"));

  // Hung up: the viewer hears the close of that call, and no call screen stays.
  const std::size_t mark = demoMark();
  click(live->findChild<QWidget*>("liveButton10000"));
  ASSERT_TRUE(waitForDemo("the phone hung up", mark));
  EXPECT_EQ(demo().viewer().closesOfTheCall(), 1);
  EXPECT_TRUE(waitFor([&] { return !shown<YKVideoView>("YKVideoView") && !shown<QWidget>("ConnectView"); }));
}

TEST_F(DemoApp, InAWideWindowARingIsRefusedThenAnsweredAndHungUp) {
  logIn();
  ASSERT_TRUE(viewerCloudUp());
  window()->resize(667, 375);  // wider than tall: landscape
  settle(300);
  // Refused: every answer of the panel lies in the window.
  ASSERT_TRUE(demo().viewers().ring());
  QWidget* panel = waitOnScreen<QWidget>("ConnectView");
  ASSERT_NE(panel, nullptr) << "the ring panel is not in the window";
  for (const char* name : {"ringButton1000", "ringButton1001", "ringButton1002"})
    EXPECT_TRUE(onScreen(panel->findChild<QWidget*>(name))) << name;
  click(panel->findChild<QWidget*>("ringButton1000"));
  ASSERT_TRUE(waitForDemo("\"state\":\"close\",\"sid\":\"" + ringSid() + "\""));
  EXPECT_TRUE(waitFor([&] { return !shown<QWidget>("ConnectView"); }));

  // Answered with video, then hung up, in the same window.
  ASSERT_TRUE(ringAndAnswerWithVideo());
  auto* live = waitOnScreen<YKVideoView>("YKVideoView");
  ASSERT_NE(live, nullptr) << "the live view is not in the window";
  for (const char* name : {"liveButton10000", "liveButton10001", "liveButton10002", "liveButton10003", "radioButton"})
    EXPECT_TRUE(onScreen(live->findChild<QWidget*>(name))) << name;
  const std::size_t mark = demoMark();
  click(live->findChild<QWidget*>("liveButton10000"));
  ASSERT_TRUE(waitForDemo("the phone hung up", mark));
  EXPECT_TRUE(waitFor([&] { return !shown<YKVideoView>("YKVideoView") && !shown<QWidget>("ConnectView"); }));
}

TEST_F(DemoApp, AnAlarmPictureOfTheDoorViewerIsShown) {
  logIn();
  // The viewer screens talk to the viewer kit's cloud: the login has logged in there too.
  ASSERT_TRUE(viewerCloudUp());
  std::size_t mark = demoMark();
  openTab(3);
  // The viewer tab lists both viewers; the online one's page, its alarms, the newest alarm.
  ASSERT_TRUE(waitForDemo("\"method\":\"bdylist\"", mark));
  ASSERT_TRUE(waitFor([&] { return showsText("Front door") && showsText("Back door"); })) << shownTexts().join(" | ").toStdString();
  QWidget* tile = nullptr;
  ASSERT_TRUE(waitFor([&] {
    for (QWidget* l : window()->findChildren<QWidget*>("nameLabel"))
      if (auto* label = qobject_cast<QLabel*>(l); label && label->isVisible() && label->text() == "Front door")
        return (tile = label->parentWidget()) != nullptr;
    return false;
  }));
  // A first visit asks whether to turn offline pushes on: a newcomer says no.
  lintel::platform::Button* cancel = nullptr;
  ASSERT_TRUE(waitFor([&] {
    for (auto* b : window()->findChildren<lintel::platform::Button*>())
      if (b->isVisible() && b->objectName().startsWith("alertButton") && b->currentTitle() == "取消") return (cancel = b) != nullptr;
    return false;
  }));
  click(cancel);
  ASSERT_TRUE(waitFor([&] { return !shown<QWidget>("alertButton0") && reachable(tile); }));  // nothing over the tile
  mark = demoMark();
  click(tile);
  QWidget* page = waitShown<QWidget>("DiviradDetailView");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitFor([&] { return page->mapTo(window(), QPoint()).x() == 0; }));  // pushed in full
  ASSERT_TRUE(waitForDemo("\"method\":\"deviceinfo\",\"from\":\"U1001\",\"to\":\"D1\"", mark))
      << "the demo heard since the tap:" << demoLinesFrom(mark) << "\nviewer cloud connections: "
      << demo().kitCloud().openConnections();
  mark = demoMark();
  click(page->findChild<QWidget*>("featureButton100"));
  ASSERT_TRUE(waitForDemo("\"method\":\"almlist\",\"devid\":\"B1\"", mark));
  QWidget* table = waitShown<QWidget>("alarmTable");
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(waitFor([&] { return table->mapTo(window(), QPoint()).x() == 0; }));  // pushed in full
  QWidget* row = nullptr;
  ASSERT_TRUE(waitFor([&] {
    const auto events = table->findChildren<QLabel*>("eventLabel");
    QLabel* top = nullptr;
    for (QLabel* e : events)
      if (e->isVisible() && (!top || e->mapTo(table, QPoint()).y() < top->mapTo(table, QPoint()).y())) top = e;
    return top && (row = top->parentWidget()) != nullptr;
  }));
  mark = demoMark();
  click(row);

  // What reached the demo: the request for the alarm's picture. What the window shows: the
  // picture screen with that JPEG (no "cannot be shown").
  ASSERT_TRUE(waitForDemo("GET /ostra/qelto/alarm-pic-down fid F", mark));
  auto* picture = waitShown<lintel::platform::ImageView>("pictureView");
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(waitFor([&] { return picture->mapTo(window(), QPoint()).x() == 0; }));  // pushed in full
  ASSERT_TRUE(waitFor([&] { return !picture->image().isNull(); }));
  EXPECT_EQ(picture->image().size(), QSize(640, 480));
  EXPECT_GT(notBlack(window()->grab(QRect(picture->mapTo(window(), QPoint()), picture->size())).toImage()), 0.5);
  EXPECT_TRUE(onScreen(picture));
  EXPECT_FALSE(showsText("该图片无法展示"));
}

TEST_F(DemoApp, AKeyIsLearnedAndTestedThroughTheTransponder) {
  logIn();
  // The transponder's devices (none yet), then adding one: a lamp remote, learned key by key.
  std::size_t mark = demoMark();
  ASSERT_NO_FATAL_FAILURE(learnALampKey());
  // The message shows while the transponder listens (its answer comes about 2 s after the
  // request has reached it, so not before this look).
  EXPECT_NE(shown<QWidget>("IRAlertMsgView"), nullptr) << "no learning message while the transponder listens";
  ASSERT_TRUE(waitForDemo("learn a key with \"Infrared transponder\"", mark));
  // About 2 s later the transponder answers with the learned key: the result screen.
  auto* test = waitOnScreen<lintel::platform::Button>("testBtn");
  ASSERT_NE(test, nullptr) << "the learning result screen did not come";
  // The learning message fades out over the keys: the key is pressed once nothing lies on it.
  ASSERT_TRUE(waitFor([&] { return reachable(test); })) << "the test key stayed covered";
  mark = demoMark();
  click(test);
  // The test key sends the learned key, normalised as the learning screen keeps it.
  ASSERT_TRUE(waitForDemo("send an infrared code with \"Infrared transponder\": 112 bytes", mark));
  auto expected = DemoHousehold::learnedCode();
  std::array<std::uint8_t, kIRRecordSize> record{};
  std::copy(expected.begin(), expected.end(), record.begin());
  lintel::ir::resetConversionToggle();
  ASSERT_EQ(IRDataConvert::convertStuidedIRData(record), 1);
  const auto sent = demo().gateway().household().transmitted();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], std::vector<std::uint8_t>(record.begin(), record.end()));
}

// Keep on "Learned key" clicked three times, 100 ms apart, as an impatient user does: the key is
// kept once and the remote comes back; the clicks after the first reach neither the remote's
// keys (no learning asked of the transponder, no second "Learned key") nor anything else.
TEST_F(DemoApp, KeepClickedThreeTimesLearnsNothingMore) {
  logIn();
  ASSERT_NO_FATAL_FAILURE(learnALampKey());
  auto* keep = waitOnScreen<lintel::platform::Button>("studyNext");
  ASSERT_NE(keep, nullptr) << "the learning result screen did not come";
  ASSERT_TRUE(waitFor([&] { return reachable(keep); })) << "the keep key stayed covered";
  const std::size_t mark = demoMark();
  lintel::testing::windowClicks(keep, 3, 100, [] { settle(100); });
  ASSERT_NE(waitOnScreen<lintel::platform::Button>("onBtn"), nullptr) << "not back on the remote";
  EXPECT_EQ(shown<QWidget>("IRAlertMsgView"), nullptr) << "a learning started";
  ASSERT_TRUE(gatewayHeardEverythingSentBefore());
  EXPECT_FALSE(demoReceived("learn a key with", mark)) << demoLinesFrom(mark);
  EXPECT_EQ(shown<QWidget>("studyNext"), nullptr) << "a second \"Learned key\" screen";
}

// A menu laid on the window by a bar button ("config" on the areas, the kind of device on the
// device tab), clicked twice and three times 40 ms apart as a hurried user does: one menu opens
// and stays, the later clicks of the burst neither close it nor open a second one.
TEST_F(DemoApp, AMenuClickedTwiceOrThreeTimesOpensOnceAndStays) {
  // The user declined offline pushes for good on an earlier day: no question over the device tab.
  lintel::platform::UserDefaults::standardUserDefaults().setObject(lintel::platform::Value("YES"),
                                                                   DeviceViewController::kPushRemindedKey);
  logIn();
  struct Case {
    int tab;
    const char* button;
  };
  for (const Case c : {Case{0, "groupEditButton"}, Case{2, "naviTitleButton"}}) {
    for (int clicks : {2, 3}) {
      SCOPED_TRACE(std::string(c.button) + " clicked " + std::to_string(clicks) + " times");
      openTab(c.tab);
      auto* button = waitOnScreen<QWidget>(c.button);
      ASSERT_NE(button, nullptr);
      lintel::testing::windowClicks(button, clicks, 40, [] { settle(40); });
      settle(700);  // the menu's fade, had a later click closed it
      const auto menus = [&] {
        int n = 0;
        for (QWidget* m : window()->findChildren<QWidget*>("settingBacking")) n += m->isVisible();
        return n;
      };
      EXPECT_EQ(menus(), 1);
      // Closed by a touch beside it, once the burst is over.
      settle(600);
      lintel::testing::windowClick(window(), QPoint(6, window()->height() - 6));
      ASSERT_TRUE(waitFor([&] { return menus() == 0; })) << "the menu stays after a touch beside it";
    }
  }
}

// The lock pad's OK with a wrong password, then Back 0.15 s later: the lock's answer comes for a
// screen the user has left. Where it still shows (on the device list), it names the lock it is
// about; a bare "Wrong password" there would read as about what the list shows.
TEST_F(DemoApp, BackRightAfterTheLockPadsOKLeavesNoBareWrongPasswordOnTheDeviceList) {
  logIn();
  auto* button = openTheFrontDoorLock();
  ASSERT_NE(button, nullptr);
  click(button);
  auto* keypad = waitOnScreen<KeyBoardView>("KeyBoardView");
  ASSERT_NE(keypad, nullptr) << "no keypad";
  for (QChar digit : QStringLiteral("654321")) click(keypad->digitButton(digit));
  auto* back = shown<QWidget>("leftBarButton");
  ASSERT_NE(back, nullptr);
  const std::size_t mark = demoMark();
  lintel::testing::windowClick(keypad->button(KeyBoardView::kConfirmTag));
  settle(150);
  click(back);
  ASSERT_NE(waitOnScreen<QWidget>("tabBar"), nullptr) << "the lock screen did not leave";
  ASSERT_TRUE(waitForDemo("\"Front door lock\": wrong password, stays locked", mark)) << demoLinesFrom(mark);
  ASSERT_TRUE(gatewayAnswersHandled());
  settle();
  const QString wrong = localized("passWrong");
  const DemoHousehold household = demo().gateway().household();
  const QString lock = QString::fromStdString(household.device(household.lockUid())->name);
  for (const QString& text : shownTexts()) {
    if (text.contains(wrong)) {
      EXPECT_TRUE(text.contains(lock)) << "on the device list: \"" << text.toStdString() << '"';
    }
  }
}

// A key learned for a new lamp and kept, then the back button: the remote asks before dropping
// it; "save" names the lamp first and leaves; the lamp is on the transponder's screen once.
TEST_F(DemoApp, LeavingANewRemoteWithALearnedKeyAsksAndSavesIt) {
  logIn();
  // The transponder's devices (none yet), then adding one: a lamp remote, learned key by key.
  const std::size_t mark = demoMark();
  ASSERT_NO_FATAL_FAILURE(learnALampKey());
  auto* keep = waitOnScreen<lintel::platform::Button>("studyNext");
  ASSERT_NE(keep, nullptr) << "the learning result screen did not come; the window shows: "
                           << shownTexts().join(QStringLiteral(" | ")).toStdString() << "\nthe demo heard:\n"
                           << demoLinesFrom(mark);
  ASSERT_TRUE(waitFor([&] { return reachable(keep); })) << "the keep key stayed covered";
  click(keep);
  auto* back = waitOnScreen<lintel::platform::Button>("leftBarButton");
  ASSERT_NE(back, nullptr) << "no back button on the lamp's remote";
  ASSERT_NE(waitOnScreen<lintel::platform::Button>("onBtn"), nullptr) << "not back on the remote";
  click(back);
  auto* alert = waitShown<lintel::platform::AlertView>("alertView");
  ASSERT_NE(alert, nullptr) << "left without asking: the learned key would be lost";
  EXPECT_EQ(alert->title(), localized("saveTheData"));
  auto* save = waitOnScreen<QWidget>("alertButton1");
  ASSERT_NE(save, nullptr);
  click(save);
  auto* field = waitOnScreen<QLineEdit>("nameTextFiled");
  ASSERT_NE(field, nullptr) << "no naming pop-up for the new lamp";
  click(field);
  type(field, "Desk lamp");
  auto* sure = waitOnScreen<lintel::platform::Button>("sureBtn");
  ASSERT_NE(sure, nullptr);
  click(sure);
  // Saved and left: the transponder's screen (under the add-device screen) shows the lamp once.
  auto* types = waitOnScreen<QWidget>("tile7");
  ASSERT_NE(types, nullptr) << "the remote did not leave once the lamp was saved";
  auto* backToDevices = waitOnScreen<lintel::platform::Button>("leftBarButton");
  ASSERT_NE(backToDevices, nullptr);
  click(backToDevices);
  ASSERT_TRUE(waitFor([&] {
    auto* first = shown<lintel::platform::Button>("tile0");
    return first && first->currentTitle() == "Desk lamp" && !shown<QWidget>("tile1");
  })) << "the lamp is not on the transponder's screen once";
}

TEST_F(DemoApp, ManagerModeWithThePrintedManagerPassword) {
  ASSERT_NE(demo().banner().find(std::string("manager password \"") + lintel::demo::DemoHousehold::kManagerPassword),
            std::string::npos);
  logIn();
  ASSERT_NO_FATAL_FAILURE(enterManagerMode());
  // The scene tab is in manager mode: its button adds scenes, the hub's exit button leaves.
  ASSERT_TRUE(waitFor([&] {
    auto* b = shown<lintel::platform::Button>("sceneEditButton");
    return b && b->title() == localized("add");
  }));
  EXPECT_NE(shown<QWidget>("exitButton"), nullptr);
}

// A user logs out from the About tab and logs in again in the same run: the hub, the lock
// screen (which asks the lock again), the offline push question (once per visit of the device
// tab, however late an answer asked for before the log out comes) and the exit button in
// manager mode work as at the first login.
TEST_F(DemoApp, ALogOutAndALoginAgainGiveTheHubTheLockAndManagerModeBack) {
  // The device tab asks on each visit whether to turn offline pushes on, once the account is
  // known (the demo's cloud has no lock registered); the user answers by button `index`
  // (0 cancel, 2 never again), and no second question follows.
  const auto answerThePushQuestionOnce = [&](int index) {
    ASSERT_NO_FATAL_FAILURE(answerThePushQuestion(index));
    ASSERT_NO_FATAL_FAILURE(letThePushQuestionCome());
    ASSERT_EQ(shown<QWidget>("offlinePushAlert"), nullptr) << "the question is asked again";
  };
  const auto backToTheDevices = [&] {
    click(waitOnScreen<QWidget>("leftBarButton"));
    ASSERT_NE(waitOnScreen<QWidget>("tabBar"), nullptr) << "the lock screen did not leave";
  };

  logIn();
  std::size_t mark = demoMark();
  ASSERT_NE(openTheFrontDoorLock(), nullptr);
  ASSERT_TRUE(waitForDemo("\"Front door lock\": accepts remote opening? yes", mark));
  ASSERT_NO_FATAL_FAILURE(backToTheDevices());
  ASSERT_NO_FATAL_FAILURE(answerThePushQuestionOnce(0));

  openTab(4);  // the About tab asks the push state too: its answer may come after the log out
  auto* logOut = waitOnScreen<QWidget>("aboutCell1_0");
  ASSERT_NE(logOut, nullptr) << "no log out row";
  click(logOut);
  ASSERT_NO_FATAL_FAILURE(logIn());
  // The garden thermometer has its reading from the login on (the demo here plays no rounds
  // of readings): the sensor page shows it, not 0.0 until a round.
  const DemoHousehold household = demo().gateway().household();
  const std::uint32_t garden = household.sensorData(*household.device(household.thermometerUid()));
  ASSERT_NE(garden, 0u);
  EXPECT_TRUE(waitFor([&] {
    const auto devices = hub()->allTheDevicesArray();
    return std::any_of(devices.begin(), devices.end(), [&](const auto& d) {
      return d->uId() == household.thermometerUid() && d->Sensordata() == garden;
    });
  })) << "the thermometer's reading after the login again is not the garden's";
  ASSERT_NO_FATAL_FAILURE(answerThePushQuestionOnce(0));

  mark = demoMark();
  ASSERT_NE(openTheFrontDoorLock(), nullptr);
  EXPECT_TRUE(waitForDemo("\"Front door lock\": accepts remote opening? yes", mark)) << "the lock was not asked again";
  ASSERT_NO_FATAL_FAILURE(backToTheDevices());
  ASSERT_NO_FATAL_FAILURE(answerThePushQuestionOnce(2));

  ASSERT_NO_FATAL_FAILURE(enterManagerMode());
  EXPECT_NE(waitOnScreen<QWidget>("exitButton"), nullptr) << "no exit button in manager mode";
}

TEST_F(DemoApp, TheFrontDoorLockOpensFromItsScreenWithTheDemoPassword) {
  logIn();
  const std::size_t mark = demoMark();
  auto* button = openTheFrontDoorLock();
  ASSERT_NE(button, nullptr);
  // The lock screen asked the lock whether it takes a remote opening; the demo lock said yes.
  EXPECT_TRUE(waitForDemo("\"Front door lock\": accepts remote opening? yes", mark));
  // The newest of the lock's records in the maker's cloud.
  auto* newest = shown<DoorLockRecordLabel>("recordLabel1");
  ASSERT_NE(newest, nullptr);
  EXPECT_TRUE(waitFor([&] { return !newest->timeLabel()->text().isEmpty() && !newest->operationLabel()->text().isEmpty(); }))
      << "no record from the cloud";
  EXPECT_TRUE(demoReceived("gateway cloud: request to /c2/datahistory.php"));
  // The opening frame reaches the demo lock, and the screen shows the opening by remote control.
  ASSERT_TRUE(openTheLockWithTheDemoPassword(button));
  auto* state = shown<QLabel>("doorLockStateLabel");
  ASSERT_NE(state, nullptr);
  EXPECT_TRUE(waitFor([&] { return state->text() == localized("remoteControl") + localized("success"); }, lintel::testing::kPatienceMs))
      << state->text().toStdString();
  EXPECT_FALSE(button->isEnabled());
}

// The phone files the lock's live report of a remote opening stamped by its own clock; the
// maker's cloud files the same event a moment earlier: the lock's record list shows it once.
TEST_F(DemoApp, ALockOpeningFiledByThePhoneAndByTheCloudIsOneRecord) {
  logIn();
  const std::uint32_t lock = demo().gateway().household().lockUid();
  auto* button = openTheFrontDoorLock();
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(openTheLockWithTheDemoPassword(button));
  // The phone's copy: the newest record of the lock's file.
  std::shared_ptr<DeviceInfo> device;
  for (const auto& d : hub()->allTheDevicesArray())
    if (d->uId() == lock) device = d;
  ASSERT_NE(device, nullptr);
  const QString remote = localized("remoteControl");
  lintel::platform::Value phone;
  ASSERT_TRUE(waitFor([&] {
    const auto stored = DoorLockTools::defaultTools().getLocalHistoryDataWithDeviceInfo(*device);
    if (!stored || stored->empty() || QString::fromStdString(stored->front()["operation"].toString()) != remote) return false;
    phone = stored->front();
    return true;
  })) << "the opening was not filed on the phone";
  const std::int64_t filed = phone["time"].toInteger(0);
  demo().gatewayCloud().addRecords(
      lock, 8,
      {lintel::testing::FakeGatewayCloud::Record(filed - 2, 2, QString::fromStdString(phone["userID"].toString()), 4)
           .withAttData(0)});
  const std::size_t mark = demoMark();
  click(waitOnScreen<lintel::platform::Button>("instantMessageButton"));
  // The list: the rows of this opening (a remote opening within 6 s of the phone's stamp).
  const auto rowsOfTheOpening = [&] {
    int rows = 0;
    for (auto* cell : window()->findChildren<DeviceHistoryCell*>()) {
      if (!cell->isVisible() || cell->actionLabel()->text() != remote) continue;
      const QDateTime at = QDateTime::fromString(cell->timeLabel()->text(), "yyyy-MM-dd HH:mm:ss");
      if (at.isValid() && std::llabs(at.toSecsSinceEpoch() - filed) < 6) ++rows;
    }
    return rows;
  };
  // The rows come with the cloud's answer, which the list puts together with the file's.
  ASSERT_TRUE(waitFor([&] { return rowsOfTheOpening() > 0; })) << "the opening is not listed";
  // The list's three requests (the lock's list, then the other two) seen by the cloud and all
  // their answers handled: no later answer can add a row.
  ASSERT_TRUE(waitFor([&] {
    const auto lines = demoLines();
    const auto requests = std::count_if(lines.begin() + std::ptrdiff_t(mark), lines.end(), [](const std::string& l) {
      return l.find("gateway cloud: request to /c2/datahistory.php") != std::string::npos;
    });
    return requests >= 3 && lintel::sensor::GatewayCloudClient::shared().requestsInFlight() == 0;
  }));
  settle();
  EXPECT_EQ(rowsOfTheOpening(), 1);
}

TEST_F(DemoApp, TheDoorContactOpeningOnDemandReachesTheNoticeList) {
  logIn();
  auto noticeSays = [&](const QString& text) {
    for (const auto& v : app()->localNotificationArray()) {
      if (!v.isDictionary()) continue;
      for (const auto& [key, field] : v.dictionary())
        if (QString::fromStdString(field.toString()).contains(text)) return true;
    }
    return false;
  };
  const QString opened = localized("theDoorHasOpen");
  ASSERT_FALSE(noticeSays(opened));
  // What scripts/demo-event door does in the demo program (the demo also plays it on its own
  // every 80 s: the line looked for is the one after this case's own).
  const std::size_t mark = demoMark();
  ASSERT_TRUE(demo().gateway().play(DemoHousehold::Event::DoorContact));
  ASSERT_TRUE(waitForDemo("event: \"Front door contact\" open", mark));
  EXPECT_TRUE(waitFor([&] { return noticeSays(opened); })) << "no notice of the opened door";
  const std::uint32_t contact = demo().gateway().household().devices()[6].uid();
  for (const auto& d : hub()->allTheDevicesArray()) {
    if (d->uId() == contact) {
      EXPECT_EQ(d->Sensordata() & 1u, 1u) << "the contact does not read open";
    }
  }
}

// The relay goes while the device tab is shown and comes back: the link tries again, gives up
// and the hub greys every device; once the relay is back, a tap on a tile reconnects once (one
// new connection, no second one), the hub loads its lists again and every device and tile shows
// its state as before.
TEST_F(DemoApp, TheRelayGoneAndBackIsReconnectedOnceAndEveryTileShowsItsDeviceAgain) {
  logIn();
  openTab(2);
  auto statuses = [&] {
    std::map<std::uint32_t, int> out;
    for (const auto& d : hub()->allTheDevicesArray()) out[d->uId()] = d->deviceStatus();
    return out;
  };
  const auto before = statuses();
  ASSERT_EQ(before.size(), demo().gateway().household().devices().size());
  ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](const auto& s) { return s.second != 0; }));
  auto& relay = demo().gateway();
  const int connections = relay.connections();
  relay.stopListening();
  relay.closeConnection();
  // The link's tries with their growing pauses take most of a minute before it gives up.
  ASSERT_TRUE(waitFor(
      [&] {
        const auto now = statuses();
        return std::all_of(now.begin(), now.end(), [](const auto& s) { return s.second == 0; });
      },
      2 * kDeadlineMs))
      << "the hub never heard that the link was lost";
  ASSERT_TRUE(relay.resumeListening());
  const std::size_t mark = demoMark();
  ModeItemView* tile = deviceTile(demo().gateway().household().devices()[0].uid());
  ASSERT_NE(tile, nullptr);
  click(tile->butt(), kTilePoint);
  ASSERT_TRUE(waitForDemo("login as \"demo\": accepted", mark)) << "no reconnect";
  ASSERT_TRUE(waitForDemo("list tasks", mark)) << "the hub did not load its lists again";
  ASSERT_TRUE(gatewayAnswersHandled());
  EXPECT_TRUE(waitFor([&] { return statuses() == before; })) << "a device stays grey";
  EXPECT_EQ(relay.connections(), connections + 1) << "not one reconnect";
  // The device tab's tiles show their devices as reloaded.
  EXPECT_TRUE(waitFor([&] {
    int shownTiles = 0;
    for (auto* t : window()->findChildren<ModeItemView*>()) {
      if (!t->isVisible() || !t->theDeviceInfo()) continue;
      const auto at = before.find(t->theDeviceInfo()->uId());
      if (at == before.end() || t->theDeviceInfo()->deviceStatus() != at->second) return false;
      ++shownTiles;
    }
    return shownTiles > 0;
  }));
}

// In manager mode a scene's timers: the value list opened and closed by a tap beside it, and a
// task added with a double click on the confirm button: one task reaches the demo, and the
// screen ends with its header and the task in its list.
TEST_F(DemoApp, ASceneTimerIsAddedWithADoubleClick) {
  logIn();
  openTab(1);
  click(waitOnScreen<lintel::platform::Button>("sceneEditButton"));
  click(waitOnScreen<QWidget>("settingItem1"));
  auto* prompt = waitOnScreen<QWidget>("InputManagerPasswdView");
  ASSERT_NE(prompt, nullptr) << "no manager password prompt";
  type(prompt->findChild<QLineEdit*>("textField"), lintel::demo::DemoHousehold::kManagerPassword);
  click(prompt->findChild<QWidget*>("sureBtn"));
  ASSERT_TRUE(waitFor([&] { return hub()->theCurrentLoginMode() == 1; })) << "manager mode not entered";
  waitUntilIdle();
  // A scene of the gateway's (not one of the two built-in tiles), pressed long: its menu.
  ModeItemView* tile = waitAtRest<ModeItemView>([&]() -> ModeItemView* {
    for (auto* t : window()->findChildren<ModeItemView*>())
      if (t->theSenseInfo() && t->theCurrentTag() >= 2 && onScreen(t->butt()) && reachable(t->butt(), kTilePoint)) return t;
    return nullptr;
  });
  ASSERT_NE(tile, nullptr) << "no scene tile";
  QWindow* handle = window()->windowHandle();
  const QPoint at = lintel::testing::windowPoint(tile->butt(), kTilePoint);
  QTest::mousePress(handle, Qt::LeftButton, {}, at);
  // Held until the long press has brought its menu (a loaded machine may run the press's
  // timer late: a release after a fixed time could come first and make it a tap).
  EXPECT_NE(waitShown<QWidget>("alertButton1"), nullptr) << "no tile menu while pressed";
  QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
  auto* timers = waitOnScreen<QWidget>("alertButton1");
  ASSERT_NE(timers, nullptr) << "no tile menu";
  click(timers);
  auto* add = waitOnScreen<lintel::platform::Button>("addTimerButton");
  ASSERT_NE(add, nullptr) << "the scene timers did not open";
  waitUntilIdle();
  click(add);
  settle(500);
  type(waitOnScreen<QLineEdit>("titleField"), "Evening lights");

  // The minute list, closed by a tap on the empty task list.
  click(waitOnScreen<QWidget>("minuteBtn"));
  ASSERT_NE(waitShown<QWidget>("selectTimeTableView"), nullptr) << "no value list";
  auto* list = shown<QWidget>("timerTableView");
  ASSERT_NE(list, nullptr);
  const QPoint empty(list->width() / 2, list->height() - 20);
  ASSERT_TRUE(reachable(list, empty));
  click(list, empty);
  EXPECT_TRUE(waitFor([&] { return !shown<QWidget>("selectTimeTableView"); })) << "the value list stays";

  auto* sure = waitOnScreen<lintel::platform::Button>("addTimerButton");
  ASSERT_NE(sure, nullptr);
  ASSERT_EQ(sure->title(), localized("sureAdd"));
  QTest::mouseDClick(handle, Qt::LeftButton, {}, lintel::testing::windowPoint(sure));
  ASSERT_TRUE(waitForDemo("new task \"Evening lights\""));
  // A second task from the second click would have reached the demo before a marker sent now.
  ASSERT_TRUE(gatewayHeardEverythingSentBefore());
  const auto lines = demoLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("new task \"Evening lights\"") != std::string::npos; }),
            1);
  EXPECT_EQ(shown<QWidget>("addTimerBackView"), nullptr) << "the add panel shows again";
  auto* header = waitOnScreen<lintel::platform::Button>("addTimerButton");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->title(), localized("addtimer"));
  EXPECT_EQ(shown<QWidget>("cancelTimerButton"), nullptr);
  EXPECT_TRUE(waitFor([&] {
    for (auto* l : window()->findChildren<QLabel*>("titleLabel"))
      if (l->text() == "Evening lights" && onScreen(l)) return true;
    return false;
  })) << "the new task is not in the list";
}

// The window turned wide (667 x 375): the device tab's rows hold whole tiles.
TEST_F(DemoApp, TheWideWindowShowsWholeTiles) {
  logIn();
  window()->resize(667, 375);
  settle(500);
  openTab(2);
  auto* table = waitOnScreen<QWidget>("theTableView");
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(waitFor([&] {
    int shownTiles = 0;
    for (auto* t : window()->findChildren<ModeItemView*>())
      shownTiles += t->isVisible() && table->isAncestorOf(t);
    return shownTiles >= 5;
  }));
  settle(500);
  const QRect viewport(table->mapTo(window(), QPoint()), qobject_cast<QAbstractScrollArea*>(table)->viewport()->size());
  int inFirstRow = 0, firstTop = INT_MAX;
  for (auto* t : window()->findChildren<ModeItemView*>()) {
    if (!t->isVisible() || !table->isAncestorOf(t)) continue;
    const QRect r(t->mapTo(window(), QPoint()), t->size());
    EXPECT_GE(r.left(), viewport.left());
    EXPECT_LE(r.right(), viewport.right()) << "a tile is cut at the right edge";
    firstTop = std::min(firstTop, r.top());
  }
  for (auto* t : window()->findChildren<ModeItemView*>())
    if (t->isVisible() && table->isAncestorOf(t) && t->mapTo(window(), QPoint()).y() == firstTop) ++inFirstRow;
  // As many tiles as fit with their gaps, not edge to edge.
  EXPECT_EQ(inFirstRow, lintel::device::tilesPerRow(viewport.width()));
}

// ---- what a newcomer meets on the group, scene and sensor screens ------------------------

// "全开" (all on) and "全关" (all off) on a group's screen: every member's switch reads the
// state the group command gave it, as the gateway reports it.
TEST_F(DemoApp, AGroupsAllOnAndAllOffTurnEveryMembersSwitch) {
  logIn();
  openTab(0);
  auto* tile = waitAtRest<ModeItemView>([&]() -> ModeItemView* {
    for (auto* t : window()->findChildren<ModeItemView*>()) {
      const auto group = t->theGroupInfo();
      if (group && group->groupName() == std::optional<std::string>("Living room") && onScreen(t->butt()) &&
          reachable(t->butt(), kTilePoint))
        return t;
    }
    return nullptr;
  });
  ASSERT_NE(tile, nullptr) << "no tile of the group \"Living room\"";
  click(tile->butt(), kTilePoint);
  QWidget* screen = waitOnScreen<QWidget>("groupShowView");
  ASSERT_NE(screen, nullptr) << "the group screen did not open";
  const auto switchesRead = [&](bool on) {
    const auto switches = screen->findChildren<lintel::platform::Switch*>("switchCtl");
    int shownSwitches = 0;
    for (auto* s : switches) {
      if (!s->isVisible()) continue;
      ++shownSwitches;
      if (s->isOn() != on) return false;
    }
    return shownSwitches == 3;  // Hall light, Living room colour light, Kettle socket
  };
  for (const auto& [button, on, line] : {std::tuple{"allOnBtn", true, "switch group \"Living room\" on"},
                                         std::tuple{"allOffBtn", false, "switch group \"Living room\" off"},
                                         std::tuple{"allOnBtn", true, "switch group \"Living room\" on"}}) {
    const std::size_t mark = demoMark();
    click(waitOnScreen<QWidget>(button));
    ASSERT_TRUE(waitForDemo(line, mark)) << "the gateway got no " << line;
    EXPECT_TRUE(waitFor([&] { return switchesRead(on); })) << "after " << button << " a switch reads " << (on ? "OFF" : "ON");
  }
}

// The scene tab's first visit after the login shows the household's scenes as soon as they
// are known (or that it is loading), never the two built-in tiles "全开" and "全关" alone.
TEST_F(DemoApp, TheSceneTabsFirstVisitShowsTheScenesNotTheBuiltInTilesAlone) {
  logIn();
  click(waitOnScreen<QWidget>("tabBarItem1"));
  ASSERT_TRUE(waitFor([&] { return hub()->selectedIndex() == 1; }));
  QStringList seen;
  bool builtInsAlone = false;
  const bool scenesShown = waitFor([&] {
    QWidget* tab = shown<QWidget>("sceneTabView");
    if (!tab) return false;
    QStringList names;
    for (auto* t : tab->findChildren<ModeItemView*>())
      if (t->isVisible()) names << t->titleLabel()->text();
    if (names.size() == 2) {
      builtInsAlone = true;
      seen = names;
    }
    return names.contains("Good morning") && names.contains("Movie night") && names.contains("Leaving home");
  });
  EXPECT_TRUE(scenesShown) << "the demo's scenes never came";
  EXPECT_FALSE(builtInsAlone) << "the tab showed only " << seen.join(", ").toStdString();
}

// "Match by brand" on the brand and model lists of a new air conditioner asks to use the
// chosen brand's code sets, and "sure" opens the matching screen on that brand's first one.
TEST_F(DemoApp, MatchByBrandOpensTheMatchingScreenOfTheChosenBrand) {
  logIn();
  ASSERT_NO_FATAL_FAILURE(chooseADeviceTypeToAdd("tile0"));  // an air conditioner
  auto* byBrand = waitOnScreen<lintel::platform::Button>("autoMatchBtn");
  ASSERT_NE(byBrand, nullptr) << "no \"autoMatch\" button";
  EXPECT_TRUE(reachable(byBrand)) << "covered by " << describe(window()->childAt(lintel::testing::windowPoint(byBrand, QPoint())));
  click(byBrand);
  auto* sure = waitAtRest<QWidget>([&]() -> QWidget* {
    for (auto* a : window()->findChildren<lintel::platform::AlertView*>())
      if (a->isVisible())
        if (auto* b = a->findChild<QWidget*>("alertButton1"); b && onScreen(b) && reachable(b)) return b;
    return nullptr;
  });
  ASSERT_NE(sure, nullptr) << "\"autoMatch\" asked nothing";
  click(sure);
  EXPECT_NE(waitOnScreen<QWidget>("IRMatchView"), nullptr) << "no matching screen";
}

// ---- the door viewer's alarms and binding ----------------------------------------------------

namespace {

// The number of demo log lines that end with `end` (a file id ends its line: "F5" is not "F50").
int linesEndingWith(const std::vector<std::string>& lines, const std::string& end) {
  return int(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.size() >= end.size() && l.compare(l.size() - end.size(), end.size(), end) == 0;
  }));
}

}  // namespace

class DemoAppViewer : public DemoApp {
 protected:
  // From the hub to the viewer tab, the first visit's push question answered "取消".
  void openViewerTab() {
    // The viewer screens talk to the viewer kit's cloud: the login has logged in there too.
    ASSERT_TRUE(viewerCloudUp());
    const std::size_t mark = demoMark();
    openTab(3);
    ASSERT_TRUE(waitForDemo("\"method\":\"bdylist\"", mark));
    ASSERT_TRUE(waitFor([&] { return showsText("Front door"); })) << shownTexts().join(" | ").toStdString();
    lintel::platform::Button* cancel = nullptr;
    ASSERT_TRUE(waitFor([&] {
      for (auto* b : window()->findChildren<lintel::platform::Button*>())
        if (b->isVisible() && b->objectName().startsWith("alertButton") && b->currentTitle() == "取消") return (cancel = b) != nullptr;
      return false;
    }));
    click(cancel);
    ASSERT_TRUE(waitFor([&] { return !shown<QWidget>("alertButton0"); }));
  }
  // The tile of the viewer named `name` on the viewer tab.
  QWidget* viewerTile(const QString& name) {
    QWidget* tile = nullptr;
    waitFor([&] {
      for (QWidget* l : window()->findChildren<QWidget*>("nameLabel"))
        if (auto* label = qobject_cast<QLabel*>(l); label && label->isVisible() && label->text() == name)
          return (tile = label->parentWidget()) != nullptr && reachable(tile);
      return false;
    });
    return tile;
  }
  // The "Front door" page, then its alarm list with its first page.
  QWidget* openFrontDoorAlarms() {
    QWidget* tile = viewerTile("Front door");
    if (!tile) return nullptr;
    std::size_t mark = demoMark();
    click(tile);
    QWidget* page = waitShown<QWidget>("DiviradDetailView");
    if (!page || !waitFor([&] { return page->mapTo(window(), QPoint()).x() == 0; })) return nullptr;
    if (!waitForDemo("\"method\":\"deviceinfo\",\"from\":\"U1001\",\"to\":\"D1\"", mark)) return nullptr;
    mark = demoMark();
    click(page->findChild<QWidget*>("featureButton100"));
    if (!waitForDemo("\"method\":\"almlist\",\"devid\":\"B1\"", mark)) return nullptr;
    QWidget* table = waitShown<QWidget>("alarmTable");
    if (!table || !waitFor([&] { return table->mapTo(window(), QPoint()).x() == 0; })) return nullptr;
    return table;
  }
  // The alarm rows of `table` as shown, from the top.
  QList<QWidget*> alarmRows(QWidget* table) const {
    QList<QWidget*> rows;
    for (QLabel* e : table->findChildren<QLabel*>("eventLabel"))
      if (e->isVisible()) rows << e->parentWidget();
    std::sort(rows.begin(), rows.end(),
              [&](QWidget* a, QWidget* b) { return a->mapTo(table, QPoint()).y() < b->mapTo(table, QPoint()).y(); });
    return rows;
  }
};

TEST_F(DemoAppViewer, TheAlarmVideoPlaysInTheWindowAndIsFetchedOnce) {
  logIn();
  openViewerTab();
  QWidget* table = openFrontDoorAlarms();
  ASSERT_NE(table, nullptr);
  // Newest first: a picture, an archive, the video clip.
  ASSERT_TRUE(waitFor([&] { return alarmRows(table).size() >= 3; }));
  const auto* front = demo().viewers().viewerByBid("B1");
  ASSERT_NE(front, nullptr);
  ASSERT_EQ(front->alarms[2].value("type").toInt(), 5);
  const std::string clipLine = "alarm-pic-down fid " + front->alarms[2].value("fid").toArray()[0].toString().toStdString();
  const int fetchedBefore = linesEndingWith(demoLines(), clipLine);
  const std::size_t mark = demoMark();
  click(alarmRows(table)[2]);

  // What the window shows: the player where the user looks, its moving picture not black, and
  // no "finished" before a picture was shown.
  ASSERT_TRUE(waitForDemo(clipLine, mark));
  MoviePlayerView* player = nullptr;
  ASSERT_TRUE(waitFor([&] {
    player = shown<MoviePlayerView>("moviePlayer");
    return player && player->framesShown() >= 10;
  })) << "no picture of the clip; shown: " << shownTexts().join(" | ").toStdString();
  const QRect area = lintel::testing::shownRect(player, window());
  EXPECT_EQ(area.width(), window()->width()) << "the player is not where the user looks";
  EXPECT_GE(area.height(), 260);
  EXPECT_TRUE(reachable(player->playButton())) << "the player's controls are covered";
  // The clip's picture as the window shows it.
  const QRect drawn(player->mapTo(window(), player->pictureRect().topLeft()), player->pictureRect().size());
  ASSERT_TRUE(area.contains(drawn));
  const QImage picture = window()->grab(drawn).toImage();
  EXPECT_GT(notBlack(picture), 0.5);
  // The picture moves: a later look differs.
  const int frames = player->framesShown();
  ASSERT_TRUE(waitFor([&] { return player->framesShown() >= frames + 10; }));
  EXPECT_NE(window()->grab(drawn).toImage(), picture);
  // Played to its end: "finished", and the clip was fetched once for this opening.
  ASSERT_TRUE(waitFor([&] { return player->hasFinished(); }));
  EXPECT_TRUE(waitFor([&] { return showsText(localized("videoFinished")); }));
  EXPECT_FALSE(showsText(localized("videoMissing")));
  // A later fetch that this case causes, seen and answered: back to the list and the newest
  // alarm's picture. A second fetch of the clip would have been asked for before it.
  const std::string pictureLine = "alarm-pic-down fid " + front->alarms[0].value("fid").toArray()[0].toString().toStdString();
  const std::size_t later = demoMark();
  click(waitOnScreen<lintel::platform::Button>("videoBackButton"));
  // The newest row once the list is back and at rest (the pop slides it in, the list may reload).
  QWidget* newest = waitAtRest<QWidget>([&]() -> QWidget* {
    const auto rows = alarmRows(table);
    return rows.size() >= 3 && reachable(rows[0]) ? rows[0] : nullptr;
  });
  ASSERT_NE(newest, nullptr) << "the alarm list did not come back";
  click(newest);
  ASSERT_TRUE(waitForDemo(pictureLine, later)) << "shown: " << shownTexts().join(" | ").toStdString();
  auto* alarmPicture = waitShown<lintel::platform::ImageView>("pictureView");
  ASSERT_NE(alarmPicture, nullptr);
  ASSERT_TRUE(waitFor([&] { return !alarmPicture->image().isNull(); })) << "the later fetch was not answered";
  EXPECT_EQ(linesEndingWith(demoLines(), clipLine) - fetchedBefore, 1);
}

TEST_F(DemoAppViewer, BindingWithNoWifiKnownTakesATypedNetworkNameIntoTheCode) {
  if (!lintel::testing::have_program("zbarimg")) GTEST_SKIP() << "zbarimg is needed";
  // A desktop on a cable: the system names no Wi-Fi network.
  YKDiviradModel::setFetchSSIDHookForTests([] { return std::optional<QString>(); });
  struct Restore {
    ~Restore() { YKDiviradModel::setFetchSSIDHookForTests({}); }
  } restore;
  logIn();
  openViewerTab();
  // Manager mode with the manager password, then "add".
  auto* config = waitOnScreen<lintel::platform::Button>("monitorEditButton");
  ASSERT_NE(config, nullptr);
  click(config);
  auto* prompt = waitOnScreen<QWidget>("InputManagerPasswdView");
  ASSERT_NE(prompt, nullptr) << "no manager password prompt";
  type(prompt->findChild<QLineEdit*>("textField"), lintel::demo::DemoHousehold::kManagerPassword);
  click(prompt->findChild<QWidget*>("sureBtn"));
  ASSERT_TRUE(waitFor([&] {
    auto* b = shown<lintel::platform::Button>("monitorEditButton");
    return b && b->title() == localized("add");
  }));
  auto* add = waitOnScreen<lintel::platform::Button>("monitorEditButton");
  ASSERT_NE(add, nullptr);
  ASSERT_TRUE(waitFor([&] { return reachable(add); })) << "the add button stays covered";
  click(add);
  auto* bind = waitOnScreen<lintel::platform::Button>("boundButton");
  ASSERT_NE(bind, nullptr) << "no binding screen: " << shownTexts().join(" | ").toStdString();
  click(bind);
  // The prompt asks for the network's name and its password.
  auto* name = waitOnScreen<QLineEdit>("alertTextField0");
  auto* password = waitOnScreen<QLineEdit>("alertTextField1");
  ASSERT_NE(name, nullptr);
  ASSERT_NE(password, nullptr);
  EXPECT_TRUE(name->text().isEmpty());
  const QString network = QStringLiteral("Cellar net 2.4");
  type(name, network);
  type(password, QStringLiteral("s3cret"));
  click(waitOnScreen<QWidget>("alertButton1"));
  // The code, read from the window as the viewer's camera would.
  auto* code = waitOnScreen<lintel::platform::ImageView>("qrCodeImageView");
  ASSERT_NE(code, nullptr) << "no code shown";
  ASSERT_TRUE(waitFor([&] { return !shown<QWidget>("alertButton1"); }));
  const QRect panel = lintel::testing::shownRect(waitOnScreen<QWidget>("qrView"), window());
  lintel::testing::TempDir dir;
  const QString png = QString::fromStdString(dir.file("code.png"));
  ASSERT_TRUE(window()->grab(panel).save(png, "PNG"));
  QProcess zbar;
  zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"), png});
  ASSERT_TRUE(zbar.waitForFinished(lintel::testing::kPatienceMs));
  EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(),
            YKDiviradModel::sharedIndtanced().userName() + ";" + network + ";s3cret;7d91b3e40c58f2a6");
}

TEST_F(DemoAppViewer, AViewerAlarmOnDemandRaisesTheUnreadBadgeAndTheListHasTwoPages) {
  logIn();
  openViewerTab();
  ASSERT_NE(viewerTile("Front door"), nullptr);
  // What scripts/demo-event viewer-alarm does in the demo program.
  ASSERT_TRUE(viewerCloudUp());
  const std::size_t mark = demoMark();
  ASSERT_TRUE(demo().viewers().raiseAlarm());
  ASSERT_TRUE(waitForDemo("\"Front door\" raises a motion alarm", mark));
  QLabel* badge = nullptr;
  EXPECT_TRUE(waitFor([&] {
    QWidget* tile = viewerTile("Front door");
    badge = tile ? tile->findChild<QLabel*>("alarmLabel") : nullptr;
    return badge && badge->isVisible() && badge->text() == "1";
  })) << "no unread badge on the tile";
  // The list: the new alarm first, a page of twenty, then more from the foot of the list.
  QWidget* table = openFrontDoorAlarms();
  ASSERT_NE(table, nullptr);
  auto* list = qobject_cast<lintel::platform::TableView*>(table);
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(waitFor([&] { return list->numberOfRowsInSection(0) == 20; }));
  const int all = int(demo().viewers().viewerByBid("B1")->alarms.size());
  ASSERT_GT(all, 20);
  // Pulled up at the foot until the next page comes.
  for (int i = 0; i < 12 && list->numberOfRowsInSection(0) < all; ++i) {
    const QRect r(table->mapTo(window(), QPoint()), table->size());
    drag(QPoint(r.center().x(), r.bottom() - 40), QPoint(r.center().x(), r.top() + 40));
  }
  EXPECT_TRUE(waitFor([&] { return list->numberOfRowsInSection(0) == all; })) << list->numberOfRowsInSection(0);
}

// The door opens while the window is minimised: restored, the window shows the notice list
// with the notice, which stays until the user closes the list.
TEST_F(DemoApp, ADoorAlarmRaisedWhileMinimisedIsShownWhenTheWindowIsRestored) {
  logIn();
  const QString opened = localized("theDoorHasOpen");
  auto holdsNotice = [&] {
    for (const auto& v : app()->localNotificationArray())
      if (v.isDictionary() && QString::fromStdString(v["localNotiBody"].toString()).contains(opened)) return true;
    return false;
  };
  auto& lifecycle = lintel::platform::ApplicationLifecycle::shared();
  window()->showMinimized();
  ASSERT_TRUE(waitFor([&] { return lifecycle.applicationState() == lintel::platform::ApplicationState::Background; }));
  const std::size_t mark = demoMark();
  ASSERT_TRUE(demo().gateway().play(DemoHousehold::Event::DoorContact));
  ASSERT_TRUE(waitForDemo("event: \"Front door contact\" open", mark));
  ASSERT_TRUE(waitFor(holdsNotice)) << "no notice of the opened door";

  window()->showNormal();
  ASSERT_TRUE(waitFor([&] { return lifecycle.applicationState() == lintel::platform::ApplicationState::Active; }));
  LocalNotificationAlertView* list = LocalNotificationAlertView::instanceLocalNotificationAlertView();
  ASSERT_TRUE(waitFor([&] { return !list->isNowHidden() && list->closeBtn()->isVisible(); })) << "the notice list did not come up";
  auto rowSays = [&] {
    for (int i = 0; i < list->tableView()->numberOfRowsInSection(0); ++i) {
      auto* row = qobject_cast<NotiCell*>(list->tableView()->cellForRowAtIndexPath({0, i}));
      if (row && row->textLabel()->text().contains(opened)) return true;
    }
    return false;
  };
  EXPECT_TRUE(waitFor(rowSays)) << "the list does not show the notice";
  // The reconnect that coming back starts ends, the hub loads its lists again and the
  // application has handled the gateway's answers: the list and the notice are still there.
  EXPECT_TRUE(waitFor([&] { return !LYHudView::defaultHudView()->isShowing(); }));
  EXPECT_TRUE(waitForDemo("list tasks", mark)) << "no reload after the reconnect";
  EXPECT_TRUE(gatewayAnswersHandled());
  EXPECT_TRUE(holdsNotice());
  EXPECT_FALSE(list->isNowHidden());
  // Nothing wrote an empty list over the stored one.
  auto& defaults = lintel::platform::UserDefaults::standardUserDefaults();
  EXPECT_TRUE(defaults.objectForKey(AppDelegate::kNoticesKey).isNull() || !defaults.arrayForKey(AppDelegate::kNoticesKey).empty());
  // Closing the list drops the notices it showed (the demo's own timed door events may add new
  // ones meanwhile on a slow run: the check is for the ones shown, not for an empty list).
  const auto shownNotices = app()->localNotificationArray();
  auto keepsAShownNotice = [&](const auto& notices) {
    return std::any_of(notices.begin(), notices.end(), [&](const auto& n) {
      return std::find(shownNotices.begin(), shownNotices.end(), n) != shownNotices.end();
    });
  };
  // The device tab's offline push question may come up over the list meanwhile (the window's
  // return shows the tab again): the user declines it first, then closes the list.
  ASSERT_NO_FATAL_FAILURE(letThePushQuestionCome());
  if (shown<QWidget>("offlinePushAlert")) {
    ASSERT_NO_FATAL_FAILURE(answerThePushQuestion(0));
  }
  auto* close = waitAtRest<QWidget>([&]() -> QWidget* { return reachable(list->closeBtn()) ? list->closeBtn() : nullptr; });
  ASSERT_NE(close, nullptr) << "the list's close button is covered";
  click(close);
  EXPECT_TRUE(waitFor([&] { return !keepsAShownNotice(app()->localNotificationArray()); }))
      << "closing the list kept the notices";
  EXPECT_FALSE(keepsAShownNotice(defaults.arrayForKey(AppDelegate::kNoticesKey)));
}

// The window closed during a call, as the user closes it: the application's loop ends with its
// last window (here: the window closed, then the termination that ending brings). The call is
// hung up first: the viewer hears the "close", and the player has stopped before the window's
// views go (the sanitizers report nothing as the application is taken down in TearDown).
TEST_F(DemoApp, ClosingTheWindowDuringACallHangsUpAndTellsTheViewer) {
  logIn();
  ASSERT_TRUE(viewerCloudUp());
  ASSERT_TRUE(ringAndAnswerWithVideo());
  auto* live = waitOnScreen<YKVideoView>("YKVideoView");
  ASSERT_NE(live, nullptr);
  ASSERT_TRUE(waitFor([&] {
    const auto views = live->findChildren<IOSDisplayView*>();
    return !views.isEmpty() && views[0]->presentedFrames() >= 10;
  })) << "no moving picture";
  const std::string call = live->videoSid().toStdString();
  ASSERT_FALSE(call.empty());

  QGuiApplication::setQuitOnLastWindowClosed(false);  // this test program's loop goes on
  window()->close();
  lintel::platform::ApplicationLifecycle::shared().terminate();
  QGuiApplication::setQuitOnLastWindowClosed(true);
  EXPECT_TRUE(waitForDemo("\"state\":\"close\",\"sid\":\"" + call + "\"")) << "the viewer heard no close";
  EXPECT_TRUE(waitForDemo("the phone hung up"));
  EXPECT_EQ(demo().viewer().closesOfTheCall(), 1);
  EXPECT_FALSE(Call::status().active);
}

// Another window takes the focus, the door contact raises a notice meanwhile, and the user
// clicks back into the window: the click does what it is for (here: a tab), and no notice
// list comes up over the screen.
TEST_F(DemoApp, ARefocusWithAnUnseenNoticeShowsNoList) {
  logIn();
  QWidget other;  // another application's window
  other.resize(200, 200);
  other.show();
  const auto focus = [](QWidget* w) {
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
  };
  ASSERT_TRUE(focus(&other));
  ASSERT_TRUE(demo().gateway().play(DemoHousehold::Event::DoorContact));
  ASSERT_TRUE(waitFor([&] { return !app()->localNotificationArray().empty(); })) << "no notice of the door";
  ASSERT_TRUE(focus(window()));
  openTab(1);  // the click back into the window reaches the tab bar
  EXPECT_TRUE(LocalNotificationAlertView::instanceLocalNotificationAlertView()->isNowHidden());
  EXPECT_FALSE(app()->localNotificationArray().empty()) << "the unseen notice was dropped";
  EXPECT_EQ(lintel::platform::ApplicationLifecycle::shared().applicationState(),
            lintel::platform::ApplicationState::Active);
}

// Minimised, the door contact opens and the door rings: the desktop tells of the ring. Restored,
// the ring panel is on top of the notice list and of the reconnect's HUD that come with the
// window, and its video answer takes the call.
TEST_F(DemoApp, AMinimiseARingARestoreShowsTheRingPanel) {
  logIn();
  ASSERT_TRUE(viewerCloudUp());
  auto desktop = std::make_shared<lintel::fakes::RecordingNotificationCenter>();
  lintel::platform::setLocalNotificationCenter(desktop);
  struct Restore {
    ~Restore() { lintel::platform::setLocalNotificationCenter(nullptr); }
  } restore;
  auto& lifecycle = lintel::platform::ApplicationLifecycle::shared();
  window()->showMinimized();
  ASSERT_TRUE(waitFor([&] { return lifecycle.applicationState() == lintel::platform::ApplicationState::Background; }));
  ASSERT_TRUE(demo().gateway().play(DemoHousehold::Event::DoorContact));
  ASSERT_TRUE(waitFor([&] { return !app()->localNotificationArray().empty(); })) << "no notice of the door";
  ASSERT_TRUE(demo().viewers().ring());
  ASSERT_TRUE(waitFor([&] { return YKDiviradModel::sharedIndtanced().ringPanel() != nullptr; })) << "no ring";
  const QString title = localized("visitorRings");
  EXPECT_TRUE(waitFor([&] {
    return std::any_of(desktop->scheduled.begin(), desktop->scheduled.end(),
                       [&](const auto& n) { return QString::fromStdString(n.alertTitle) == title; });
  })) << "no desktop notice of the ring";

  window()->showNormal();
  ASSERT_TRUE(waitFor([&] { return lifecycle.applicationState() == lintel::platform::ApplicationState::Active; }));
  QWidget* panel = waitOnScreen<QWidget>("ConnectView");
  ASSERT_NE(panel, nullptr) << "no ring panel in the restored window";
  QWidget* video = panel->findChild<QWidget*>("ringButton1002");
  ASSERT_NE(video, nullptr);
  LocalNotificationAlertView* list = LocalNotificationAlertView::instanceLocalNotificationAlertView();
  EXPECT_TRUE(waitFor([&] { return !list->isNowHidden(); })) << "the notices came back without their list";
  EXPECT_TRUE(reachable(video)) << "something covers the ring panel";
  EXPECT_TRUE(waitFor([&] { return !LYHudView::defaultHudView()->isShowing(); }));
  EXPECT_TRUE(reachable(video)) << "something covers the ring panel";
  click(video);
  EXPECT_TRUE(waitForDemo("the phone took the call over"));
}

namespace {

// The image the application carries for a gateway of version 2, read here from the source tree.
std::vector<std::uint8_t> firmwareImageFromTheSourceTree() {
  QFile f(QString::fromUtf8(LINTEL_FIRMWARE_DIR "/GD2.1.1.bin"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = f.readAll();
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// A string-table text with its "%@" places filled in order.
QString filled(QString format, const QStringList& values) {
  for (const QString& v : values) format.replace(format.indexOf(QLatin1String("%@")), 2, v);
  return format;
}

}  // namespace

// The demo with its gateway on the home network: the login goes there (login mode 0), the
// gateway reports an older firmware and the upgrade is offered.
class DemoAppHomeNetwork : public DemoApp {
 protected:
  void SetUp() override {
    DemoApp::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(demo().serveHomeNetwork());
    ASSERT_TRUE(demo().writeSettings(lintel::platform::UserDefaults::standardUserDefaults()));
  }
  lintel::demo::DemoHomeNetworkGateway& gateway() { return *demo().homeNetwork(); }
  // The login button to the hub with the household loaded, through the home network.
  void logInOnTheHomeNetwork() {
    auto* login = waitShown<QAbstractButton>("loginBtn");
    ASSERT_NE(login, nullptr) << "no login button";
    const std::size_t mark = demoMark();
    click(login);
    ASSERT_TRUE(waitForDemo("home network: connection", mark)) << "the login did not go to the home network";
    ASSERT_TRUE(waitFor([&] {
      return hub() && hub()->view()->isVisible() &&
             hub()->allTheDevicesArray().size() == demo().gateway().household().devices().size();
    })) << "the hub did not load the demo household";
    EXPECT_FALSE(demoReceived("login as", mark)) << "the login went through the relay";
    EXPECT_EQ(app()->currentLoginMode(), 0u);
  }
  // The upgrade prompt, once at rest in the window, with its texts checked.
  QWidget* theOffer() {
    auto* prompt = waitOnScreen<QWidget>("shouldUpgradeView");
    EXPECT_NE(prompt, nullptr) << "no upgrade offer";
    if (!prompt) return nullptr;
    EXPECT_EQ(prompt->findChild<QLabel*>("msgLabel")->text(),
              filled(localized("findNewGatewayVer"), {DemoHousehold::kOlderVersion, DemoHousehold::kVersion}));
    EXPECT_EQ(prompt->findChild<QLabel*>("shouldUpgradeLabel")->text(), localized("shouldUp"));
    EXPECT_EQ(prompt->findChild<lintel::platform::Button*>("upgradeBtn")->title(), localized("updateGateway"));
    EXPECT_EQ(prompt->findChild<lintel::platform::Button*>("cancelBtn")->title(), localized("cancel"));
    EXPECT_TRUE(reachable(prompt->findChild<QWidget*>("upgradeBtn"))) << "something covers the offer";
    return prompt;
  }
  ::testing::AssertionResult everyDeviceTileDrawn();
  // Logs in on the home network, accepts the offer and returns the progress overlay.
  QWidget* acceptTheOffer() {
    logInOnTheHomeNetwork();
    QWidget* prompt = theOffer();
    if (!prompt) {
      ADD_FAILURE() << "no upgrade offer";
      return nullptr;
    }
    click(prompt->findChild<QWidget*>("upgradeBtn"));
    auto* overlay = waitShown<QWidget>("upgradeProgressView");
    if (!overlay) ADD_FAILURE() << "no progress overlay";
    return overlay;
  }
};

// The upgrade offered, accepted and played through: the overlay counts the packets up to
// success, and the gateway got every piece of the image in order at its file address and the
// byte sum of the whole image.
TEST_F(DemoAppHomeNetwork, TheGatewayOnTheHomeNetworkIsOfferedTheUpgradeAndTakesTheWholeImage) {
  const std::vector<std::uint8_t> image = firmwareImageFromTheSourceTree();
  ASSERT_FALSE(image.empty()) << "no firmware image in the source tree";
  QWidget* overlay = acceptTheOffer();
  ASSERT_NE(overlay, nullptr);
  auto* message = overlay->findChild<QLabel*>("msgLabel");
  const std::size_t count = (image.size() + 255) / 256;
  const QString done = localized("upgradeSuccessRestrt");
  // The counts the overlay shows on its way (a look now and then sees some of them).
  std::vector<std::size_t> counts;
  const QString sending = localized("sendingPackage:%lu/%lu");
  const QString sendingHead = sending.left(sending.indexOf(QLatin1String("%lu")));
  ASSERT_TRUE(waitFor([&] {
    const QString t = message->text();
    if (t.startsWith(sendingHead)) {
      const std::size_t n = t.mid(sendingHead.size()).section('/', 0, 0).toULong();
      if (counts.empty() || counts.back() != n) counts.push_back(n);
    }
    return t == done;
  })) << "the overlay shows " << message->text().toStdString();
  ASSERT_FALSE(counts.empty()) << "no packet count shown";
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end())) << "the count went back";
  EXPECT_EQ(counts.back(), count);
  EXPECT_EQ(overlay->findChild<QLabel*>("persentLabel")->text(), "100.00%");
  EXPECT_EQ(overlay->findChild<QWidget*>("topView")->width(), overlay->findChild<QWidget*>("progressView")->width());
  EXPECT_FALSE(hub()->isUpdatingGateway());

  // The gateway's side: the image whole, in order, at its file addresses, then its checksum.
  const auto pieces = gateway().firmwarePieces();
  ASSERT_EQ(pieces.size(), count);
  const std::uint32_t serial = std::uint32_t(std::stoul(DemoHousehold::kSerial, nullptr, 16));
  for (std::size_t i = 0; i < count; ++i) {
    SCOPED_TRACE("piece " + std::to_string(i));
    EXPECT_EQ(pieces[i].address, i * 256);
    const auto from = image.begin() + std::ptrdiff_t(i * 256);
    const auto to = image.begin() + std::ptrdiff_t(std::min(image.size(), (i + 1) * 256));
    EXPECT_EQ(pieces[i].bytes, std::vector<std::uint8_t>(from, to));
    EXPECT_EQ(pieces[i].snid, (std::array<std::uint8_t, 4>{std::uint8_t(serial), std::uint8_t(serial >> 8),
                                                           std::uint8_t(serial >> 16), std::uint8_t(serial >> 24)}));
  }
  std::uint32_t sum = 0;
  for (std::uint8_t b : image) sum += b;
  EXPECT_EQ(gateway().firmwareChecksum(), sum);
  EXPECT_TRUE(demoReceived(std::string("the gateway now runs ") + DemoHousehold::kVersion));

  // A tap on the dimmed window closes the overlay.
  auto* layer = waitShown<QWidget>("upgradeProgressBackView");
  ASSERT_NE(layer, nullptr);
  click(layer, QPoint(10, 10));
  EXPECT_TRUE(waitFor([&] { return !shown<QWidget>("upgradeProgressView"); })) << "the overlay stays";
}

// The gateway goes away in the middle of the upgrade (switched off): the piece it took last is
// never answered, and the overlay says the upgrade failed instead of waiting for ever.
TEST_F(DemoAppHomeNetwork, AGatewayGoneInTheMiddleOfTheUpgradeEndsItAsFailed) {
  constexpr std::size_t kPiecesTaken = 4;
  gateway().goAwayAfterFirmwarePieces(kPiecesTaken);
  QWidget* overlay = acceptTheOffer();
  ASSERT_NE(overlay, nullptr);
  auto* message = overlay->findChild<QLabel*>("msgLabel");
  ASSERT_TRUE(waitFor([&] { return message->text() == localized("failedUpgrade"); }))
      << "the overlay shows " << message->text().toStdString();
  EXPECT_EQ(gateway().firmwarePieces().size(), kPiecesTaken);
  EXPECT_FALSE(gateway().firmwareChecksum()) << "a checksum went after a piece without answer";
  EXPECT_FALSE(hub()->isUpdatingGateway());
  auto* layer = waitShown<QWidget>("upgradeProgressBackView");
  ASSERT_NE(layer, nullptr);
  click(layer, QPoint(10, 10));
  EXPECT_TRUE(waitFor([&] { return !shown<QWidget>("upgradeProgressView"); })) << "the overlay stays";
}

namespace {

// The device tab's table while the tab is shown (each tab has a table of that name).
lintel::platform::TableView* deviceTable(QWidget* window) {
  for (auto* view : window->findChildren<QWidget*>("deviceTabView"))
    if (view->isVisible())
      for (auto* t : view->findChildren<lintel::platform::TableView*>("theTableView"))
        if (t->isVisible()) return t;
  return nullptr;
}

// The share of the pixels of `picture` that differ from its most common colour: 0 for an empty
// band of one colour.
double drawnShare(const QImage& picture) {
  if (picture.isNull() || picture.width() * picture.height() == 0) return 0;
  const QImage img = picture.convertToFormat(QImage::Format_RGB32);
  std::map<QRgb, int> counts;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) ++counts[img.pixel(x, y)];
  int most = 0;
  for (const auto& [colour, n] : counts) most = std::max(most, n);
  return 1.0 - double(most) / double(img.width() * img.height());
}

}  // namespace

// The device tab's table scrolled from its top to its end, read at each step from
// the window's picture: every device of the hub has exactly one tile, which comes wholly into
// sight with its device's name and its picture drawn (neither area is an empty band) and takes
// a tap at its centre; no two tiles overlap; every row that comes into sight holds a drawn tile.
::testing::AssertionResult DemoAppHomeNetwork::everyDeviceTileDrawn() {
  using lintel::platform::TableView;
  TableView* table = waitAtRest<TableView>([&] { return deviceTable(window()); });
  if (!table) return ::testing::AssertionFailure() << "no device table in the window";
  QWidget* content = table->widget();
  const QRect viewport(table->viewport()->mapTo(window(), QPoint()), table->viewport()->size());
  std::map<std::uint32_t, std::string> expected;
  for (const auto& d : hub()->allTheDevicesArray()) expected[d->uId()] = d->deviceName().value_or("");
  std::map<std::uint32_t, QRect> drawnAt;  // in the table's content, where each device was drawn
  std::vector<std::string> faults;
  const auto fault = [&](const std::string& what) {
    if (faults.size() < 12) faults.push_back(what);
  };
  // From the top, half a screen at a time.
  table->setContentOffset(QPoint(0, 0));
  settle(100);
  for (int step = 0; step < 60; ++step) {
    const QImage picture = window()->grab().toImage();
    const int scroll = table->contentOffset().y();
    std::vector<std::pair<ModeItemView*, QRect>> tiles;  // shown tiles that meet the viewport
    for (auto* t : window()->findChildren<ModeItemView*>()) {
      const QRect r(t->mapTo(window(), QPoint()), t->size());
      if (t->isVisible() && table->isAncestorOf(t) && r.intersects(viewport)) tiles.emplace_back(t, r);
    }
    for (std::size_t i = 0; i < tiles.size(); ++i)
      for (std::size_t j = i + 1; j < tiles.size(); ++j)
        if (tiles[i].second.intersects(tiles[j].second))
          fault("the tiles of \"" + tiles[i].first->titleLabel()->text().toStdString() + "\" and \"" +
                tiles[j].first->titleLabel()->text().toStdString() + "\" overlap at scroll " + std::to_string(scroll));
    for (const auto& [t, r] : tiles) {
      if (!viewport.contains(r)) continue;
      const auto device = t->theDeviceInfo();
      if (!device) {
        fault("a shown tile without a device at scroll " + std::to_string(scroll));
        continue;
      }
      const std::string name = device->deviceName().value_or("");
      const QRect at(t->mapTo(content, QPoint()), t->size());
      if (auto seen = drawnAt.find(device->uId()); seen != drawnAt.end() && seen->second != at)
        fault("\"" + name + "\" has two tiles");
      drawnAt[device->uId()] = at;
      if (t->titleLabel()->text().toStdString() != name) fault("the tile of \"" + name + "\" is titled otherwise");
      const QRect pictureArea(t->imageView()->mapTo(window(), QPoint()), t->imageView()->size());
      const QRect nameArea(t->titleLabel()->mapTo(window(), QPoint()), t->titleLabel()->size());
      if (drawnShare(picture.copy(pictureArea)) < 0.05) fault("the picture of \"" + name + "\" is an empty band");
      if (drawnShare(picture.copy(nameArea)) < 0.02) fault("the name of \"" + name + "\" is not drawn");
      if (!reachable(t->butt(), t->butt()->rect().center()))
        fault("a tap at the centre of \"" + name + "\" reaches " +
              describe(window()->childAt(lintel::testing::windowPoint(t->butt(), t->butt()->rect().center()))));
    }
    // Every row wholly in sight holds a drawn tile.
    for (int s = 0; s < table->numberOfSections(); ++s)
      for (int row = 0; row < table->numberOfRowsInSection(s); ++row) {
        const QRect rowRect = table->rectForRowAtIndexPath({s, row}).translated(viewport.topLeft() - QPoint(0, scroll));
        if (!viewport.contains(rowRect)) continue;
        const bool holdsOne = std::any_of(tiles.begin(), tiles.end(), [&](const auto& t) {
          return rowRect.contains(t.second) && t.first->theDeviceInfo();
        });
        if (!holdsOne) fault("row " + std::to_string(row) + " of section " + std::to_string(s) + " is an empty band");
      }
    const int before = table->contentOffset().y();
    table->setContentOffset(QPoint(0, before + viewport.height() / 2));
    settle(50);
    if (table->contentOffset().y() == before) break;
  }
  for (const auto& [uid, name] : expected)
    if (!drawnAt.count(uid)) fault("\"" + name + "\" has no tile drawn whole in sight");
  if (drawnAt.size() > expected.size()) fault("tiles of devices the hub does not list");
  if (faults.empty()) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure();
  for (const auto& f : faults) failure << "\n  " << f;
  return failure;
}

// A long session, as a user plays one: a login in a 320-point window, the gateway's upgrade with
// the window turned during its overlay, the manager password's prompt and its change dialog
// turned and back, manager mode, a new group, tab switches, sorting by type and back, and the
// window resized with pop-ups open. The device tab then draws every device's tile, whole and
// apart, in each of its layouts and at both sizes.
TEST_F(DemoAppHomeNetwork, ALongSessionLeavesEveryDeviceTileDrawnApartAndReachable) {
  // The user declined offline pushes for good on an earlier day: no question over the tiles.
  lintel::platform::UserDefaults::standardUserDefaults().setObject(lintel::platform::Value("YES"),
                                                                   DeviceViewController::kPushRemindedKey);
  window()->resize(320, 568);
  settle(300);
  QWidget* overlay = acceptTheOffer();
  ASSERT_NE(overlay, nullptr);
  window()->resize(568, 320);  // turned while the overlay counts
  settle(300);
  auto* message = overlay->findChild<QLabel*>("msgLabel");
  ASSERT_TRUE(waitFor([&] { return message->text() == localized("upgradeSuccessRestrt"); }))
      << "the overlay shows " << message->text().toStdString();
  window()->resize(320, 568);
  settle(300);
  auto* layer = waitShown<QWidget>("upgradeProgressBackView");
  ASSERT_NE(layer, nullptr);
  click(layer, QPoint(10, 10));
  ASSERT_TRUE(waitFor([&] { return !shown<QWidget>("upgradeProgressView"); })) << "the overlay stays";
  openTab(2);
  EXPECT_TRUE(everyDeviceTileDrawn()) << "after the upgrade";

  // The manager password's prompt and its change dialog, each turned and back; the change
  // cancelled, then the password given.
  const auto openThePrompt = [&]() -> QWidget* {
    click(waitOnScreen<lintel::platform::Button>("settingButton"));
    QWidget* entry = waitOnScreen<QWidget>("settingItem2");  // the manager password
    if (!entry) return nullptr;
    click(entry);
    return waitOnScreen<QWidget>("InputManagerPasswdView");
  };
  QWidget* prompt = openThePrompt();
  ASSERT_NE(prompt, nullptr) << "no manager password prompt";
  window()->resize(568, 320);
  settle(300);
  window()->resize(320, 568);
  settle(300);
  click(waitOnScreen<QWidget>("changePassBtn"));
  QWidget* change = waitOnScreen<QWidget>("ChangeManagerPasswordView");
  ASSERT_NE(change, nullptr) << "no change dialog";
  window()->resize(568, 320);
  settle(300);
  window()->resize(320, 568);
  settle(300);
  click(waitOnScreen<QWidget>("cancelBtn"));
  ASSERT_TRUE(waitFor([&] { return !shown<QWidget>("ChangeManagerPasswordView"); }));
  prompt = openThePrompt();
  ASSERT_NE(prompt, nullptr) << "no manager password prompt";
  type(prompt->findChild<QLineEdit*>("textField"), DemoHousehold::kManagerPassword);
  click(prompt->findChild<QWidget*>("sureBtn"));
  ASSERT_TRUE(waitFor([&] { return hub()->theCurrentLoginMode() == 1; })) << "manager mode not entered";
  settle(300);
  EXPECT_TRUE(everyDeviceTileDrawn()) << "in manager mode";

  // A new group, made in the group tab's editor.
  openTab(0);
  auto* add = waitOnScreen<lintel::platform::Button>("groupEditButton");
  ASSERT_NE(add, nullptr);
  click(add);
  QWidget* editor = waitOnScreen<QWidget>("groupEditView");
  ASSERT_NE(editor, nullptr) << "no group editor";
  type(editor->findChild<QLineEdit*>("textField"), "Study");
  auto* member = waitAtRest<QWidget>([&]() -> QWidget* {
    for (auto* b : editor->findChildren<QWidget*>("selectBtn"))
      if (onScreen(b) && reachable(b)) return b;
    return nullptr;
  });
  ASSERT_NE(member, nullptr) << "no device offered";
  click(member);
  const std::size_t mark = demoMark();
  click(waitOnScreen<QWidget>("saveButton"));
  ASSERT_TRUE(waitForDemo("\"Study\"", mark)) << "the gateway got no new group";
  ASSERT_TRUE(waitFor([&] { return !shown<QWidget>("groupEditView"); })) << "the editor stays";
  waitUntilIdle();

  // Tab switches, then sorting by type and back through the manager menu.
  for (int tab : {1, 2, 0, 2}) openTab(tab);
  EXPECT_TRUE(everyDeviceTileDrawn()) << "after the tab switches";
  const auto sortThroughTheMenu = [&] {
    click(waitOnScreen<lintel::platform::Button>("settingButton"));
    QWidget* sheet = waitOnScreen<QWidget>("deviceManagerSheet");
    ASSERT_NE(sheet, nullptr) << "no manager menu";
    click(sheet->findChild<QWidget*>("alertButton1"));  // "changeSort"
    ASSERT_TRUE(waitFor([&] { return !shown<QWidget>("deviceManagerSheet"); }));
    settle(300);
  };
  ASSERT_NO_FATAL_FAILURE(sortThroughTheMenu());
  // A new login starts from all devices in one section, whatever an earlier session chose.
  ASSERT_NE(shown<QWidget>("sectionHeader0"), nullptr) << "not sorted by type";
  EXPECT_TRUE(everyDeviceTileDrawn()) << "sorted by type";
  ASSERT_NO_FATAL_FAILURE(sortThroughTheMenu());
  EXPECT_TRUE(everyDeviceTileDrawn()) << "sorted back";

  // Resizes with pop-ups open: the manager menu turned and back, then cancelled; the type
  // filter turned wide, "all devices" chosen there, and the tabs switched wide.
  click(waitOnScreen<lintel::platform::Button>("settingButton"));
  ASSERT_NE(waitOnScreen<QWidget>("deviceManagerSheet"), nullptr);
  window()->resize(667, 375);
  settle(300);
  window()->resize(320, 568);
  settle(300);
  click(waitOnScreen<QWidget>("deviceManagerSheet")->findChild<QWidget*>("alertButton0"));  // cancel
  ASSERT_TRUE(waitFor([&] { return !shown<QWidget>("deviceManagerSheet"); }));
  click(waitOnScreen<QWidget>("naviTitleButton"));
  ASSERT_NE(waitOnScreen<QWidget>("deviceFilterMenu"), nullptr) << "no type filter";
  window()->resize(667, 375);
  settle(300);
  click(waitOnScreen<QWidget>("settingItem0"));  // all devices
  ASSERT_TRUE(waitFor([&] { return !shown<QWidget>("deviceFilterMenu"); }));
  for (int tab : {1, 2}) openTab(tab);
  EXPECT_TRUE(everyDeviceTileDrawn()) << "wide";
  window()->resize(320, 568);
  settle(500);
  EXPECT_TRUE(everyDeviceTileDrawn()) << "turned back to 320 points";
}

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The application home of this process, never the user's.
  lintel::testing::TempDir home;
  ::setenv("LINTEL_HOME", home.path().c_str(), 1);
  if (!std::getenv("LINTEL_LANG")) ::setenv("LINTEL_LANG", "zh-Hans", 1);
  lintel::testing::isolateOutsideServices();
  auto app = std::make_unique<QApplication>(argc, argv);
  auto mainQueue = std::make_unique<lintel::platform::QtMainQueue>();
  ::testing::InitGoogleTest(&argc, argv);
  const int rc = RUN_ALL_TESTS();
  // The hub lives for the process as a child of the application and cancels its pending work
  // on the main queue when it goes: the queue outlives it.
  app.reset();
  mainQueue.reset();
  return rc;
}
