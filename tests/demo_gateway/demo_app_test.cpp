// The real application against the demo household, pressed through its window as a newcomer
// would: log in with the demo account, manager mode with the printed manager password, a key
// learned and tested, the front door lock opened from its screen, a ring of the door viewer
// answered (a live picture) and hung up, an alarm picture shown.
#include <QApplication>
#include <QImage>
#include <array>
#include <cstdlib>
#include <memory>

#include "Common/LYHudView.h"
#include "MainInterface/DetailViewControllers/Divirad/PicShowController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKVideoView.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockRecordLabel.h"
#include "MainInterface/DetailViewControllers/DoorLock/KeyBoardView.h"
#include "MainInterface/DetailViewControllers/Sensor/LocalNotificationAlertView.h"
#include "MainInterface/DetailViewControllers/IR/Data/IRDataConvert.h"
#include "demo_app_fixture.h"
#include "fakes/qt/FakeKitCloud.h"
#include "platform/strings.h"
#include "platform/ui/controls.h"
#include "viewer/display/qt/IOSDisplayView.h"
#include "support/screen_checks.h"
#include "support/outside_services.h"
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
  ASSERT_TRUE(waitFor([&] { return demo().kitCloud().loginsAccepted() > 0 && demo().kitCloud().openConnections() > 0; }));
  ASSERT_TRUE(demo().viewers().ring());
  ASSERT_TRUE(waitForDemo("\"Front door\" rings"));
  QWidget* panel = waitOnScreen<QWidget>("ConnectView");
  ASSERT_NE(panel, nullptr) << "no ring panel";
  QWidget* video = panel->findChild<QWidget*>("ringButton1002");
  ASSERT_NE(video, nullptr);
  click(video);  // answered with video

  // What reached the demo: the phone's call to the viewer, taken over TURN.
  ASSERT_TRUE(waitForDemo("\"method\":\"call\",\"from\":\"U1001\",\"to\":\"D1\",\"state\":\"open\""));
  ASSERT_TRUE(waitForDemo("the phone took the call over turn"));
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
  click(live->findChild<QWidget*>("liveButton10000"));
  ASSERT_TRUE(waitForDemo("\"state\":\"close\""));
  ASSERT_TRUE(waitForDemo("the phone hung up"));
  EXPECT_TRUE(waitFor([&] { return !shown<YKVideoView>("YKVideoView"); }));
}

TEST_F(DemoApp, AnAlarmPictureOfTheDoorViewerIsShown) {
  logIn();
  openTab(3);
  // The viewer tab lists both viewers; the online one's page, its alarms, the newest alarm.
  ASSERT_TRUE(waitForDemo("\"method\":\"bdylist\""));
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
  click(tile);
  QWidget* page = waitShown<QWidget>("DiviradDetailView");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitFor([&] { return page->mapTo(window(), QPoint()).x() == 0; }));  // pushed in full
  ASSERT_TRUE(waitForDemo("\"method\":\"deviceinfo\",\"from\":\"U1001\",\"to\":\"D1\""));
  click(page->findChild<QWidget*>("featureButton100"));
  ASSERT_TRUE(waitForDemo("\"method\":\"almlist\",\"devid\":\"B1\""));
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
  click(row);

  // What reached the demo: the request for the alarm's picture. What the window shows: the
  // picture screen with that JPEG (no "cannot be shown").
  ASSERT_TRUE(waitForDemo("GET /ostra/qelto/alarm-pic-down fid F"));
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
  openTab(2);
  ModeItemView* tile = deviceTile(demo().gateway().household().transponderUid());
  ASSERT_NE(tile, nullptr) << "no tile of the transponder on the device tab";
  click(tile->butt(), kTilePoint);
  // The transponder's devices (none yet), then adding one: a lamp remote, learned key by key.
  auto* add = waitOnScreen<lintel::platform::Button>("editButton");
  ASSERT_NE(add, nullptr) << "no transponder screen";
  click(add);
  auto* lamp = waitOnScreen<QWidget>("tile7");
  ASSERT_NE(lamp, nullptr) << "no device types to add";
  click(lamp);
  auto* key = waitOnScreen<lintel::platform::Button>("onBtn");
  ASSERT_NE(key, nullptr) << "no learning screen";
  click(key);
  // The message shows while the transponder listens (its answer comes about 2 s after the
  // request has reached it, so not before this look).
  EXPECT_NE(shown<QWidget>("IRAlertMsgView"), nullptr) << "no learning message while the transponder listens";
  ASSERT_TRUE(waitForDemo("learn a key with \"Infrared transponder\""));
  // About 2 s later the transponder answers with the learned key: the result screen.
  auto* test = waitOnScreen<lintel::platform::Button>("testBtn");
  ASSERT_NE(test, nullptr) << "the learning result screen did not come";
  // The learning message fades out over the keys: the key is pressed once nothing lies on it.
  ASSERT_TRUE(waitFor([&] { return reachable(test); })) << "the test key stayed covered";
  click(test);
  // The test key sends the learned key, normalised as the learning screen keeps it.
  ASSERT_TRUE(waitForDemo("send an infrared code with \"Infrared transponder\": 112 bytes"));
  auto expected = DemoHousehold::learnedCode();
  std::array<std::uint8_t, kIRRecordSize> record{};
  std::copy(expected.begin(), expected.end(), record.begin());
  lintel::ir::resetConversionToggle();
  ASSERT_EQ(IRDataConvert::convertStuidedIRData(record), 1);
  const auto sent = demo().gateway().household().transmitted();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], std::vector<std::uint8_t>(record.begin(), record.end()));
}

TEST_F(DemoApp, ManagerModeWithThePrintedManagerPassword) {
  ASSERT_NE(demo().banner().find(std::string("manager password \"") + lintel::demo::DemoHousehold::kManagerPassword),
            std::string::npos);
  logIn();
  openTab(1);
  auto* config = waitOnScreen<lintel::platform::Button>("sceneEditButton");
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->title(), localized("config"));
  click(config);
  // The menu's second entry asks for the manager password.
  auto* entry = waitOnScreen<QWidget>("settingItem1");
  ASSERT_NE(entry, nullptr) << "no settings menu";
  click(entry);
  auto* prompt = waitOnScreen<QWidget>("InputManagerPasswdView");
  ASSERT_NE(prompt, nullptr) << "no manager password prompt";
  type(prompt->findChild<QLineEdit*>("textField"), lintel::demo::DemoHousehold::kManagerPassword);
  click(prompt->findChild<QWidget*>("sureBtn"));
  ASSERT_TRUE(waitForDemo("manager password asked"));
  ASSERT_TRUE(waitFor([&] { return hub()->theCurrentLoginMode() == 1; })) << "manager mode not entered";
  // The scene tab is in manager mode: its button adds scenes, the hub's exit button leaves.
  ASSERT_TRUE(waitFor([&] {
    auto* b = shown<lintel::platform::Button>("sceneEditButton");
    return b && b->title() == localized("add");
  }));
  EXPECT_NE(shown<QWidget>("exitButton"), nullptr);
}

TEST_F(DemoApp, TheFrontDoorLockOpensFromItsScreenWithTheDemoPassword) {
  logIn();
  openTab(2);
  const std::uint32_t lock = demo().gateway().household().lockUid();
  ModeItemView* tile = deviceTile(lock);
  ASSERT_NE(tile, nullptr) << "no tile of the lock on the device tab";
  click(tile->butt(), kTilePoint);
  // The lock screen asks the lock whether it takes a remote opening; the demo lock says yes.
  auto* button = waitOnScreen<lintel::platform::Button>("doorLockButton");
  ASSERT_NE(button, nullptr) << "the lock screen did not open";
  ASSERT_TRUE(waitForDemo("\"Front door lock\": accepts remote opening? yes"));
  ASSERT_TRUE(waitFor([&] { return button->isEnabled(); })) << "the lock button stays disabled";
  // The newest of the lock's records in the maker's cloud.
  auto* newest = shown<DoorLockRecordLabel>("recordLabel1");
  ASSERT_NE(newest, nullptr);
  EXPECT_TRUE(waitFor([&] { return !newest->timeLabel()->text().isEmpty() && !newest->operationLabel()->text().isEmpty(); }))
      << "no record from the cloud";
  EXPECT_TRUE(demoReceived("gateway cloud: request to /c2/datahistory.php"));
  click(button);
  auto* keypad = waitOnScreen<KeyBoardView>("KeyBoardView");
  ASSERT_NE(keypad, nullptr) << "no keypad";
  for (QChar digit : QString::fromLatin1(lintel::demo::DemoHousehold::kLockPassword)) click(keypad->digitButton(digit));
  click(keypad->button(KeyBoardView::kConfirmTag));
  // The opening frame reached the demo lock, and the screen shows the opening by remote control.
  ASSERT_TRUE(waitForDemo("\"Front door lock\": opened by remote control"));
  auto* state = shown<QLabel>("doorLockStateLabel");
  ASSERT_NE(state, nullptr);
  EXPECT_TRUE(waitFor([&] { return state->text() == localized("remoteControl") + localized("success"); }, lintel::testing::kPatienceMs))
      << state->text().toStdString();
  EXPECT_FALSE(button->isEnabled());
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
  // What scripts/demo-event door does in the demo program.
  ASSERT_TRUE(demo().gateway().play(DemoHousehold::Event::DoorContact));
  ASSERT_TRUE(waitForDemo("event: \"Front door contact\" open"));
  EXPECT_TRUE(waitFor([&] { return noticeSays(opened); })) << "no notice of the opened door";
  const std::uint32_t contact = demo().gateway().household().devices()[6].uid();
  for (const auto& d : hub()->allTheDevicesArray()) {
    if (d->uId() == contact) {
      EXPECT_EQ(d->Sensordata() & 1u, 1u) << "the contact does not read open";
    }
  }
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
  ASSERT_TRUE(demo().gateway().play(DemoHousehold::Event::DoorContact));
  ASSERT_TRUE(waitForDemo("event: \"Front door contact\" open"));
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
  // The reconnect that coming back starts ends; the list and the notice are still there.
  EXPECT_TRUE(waitFor([&] { return !LYHudView::defaultHudView()->isShowing(); }));
  settle(500);
  EXPECT_TRUE(holdsNotice());
  EXPECT_FALSE(list->isNowHidden());
  // Nothing wrote an empty list over the stored one.
  auto& defaults = lintel::platform::UserDefaults::standardUserDefaults();
  EXPECT_TRUE(defaults.objectForKey(AppDelegate::kNoticesKey).isNull() || !defaults.arrayForKey(AppDelegate::kNoticesKey).empty());
  click(list->closeBtn());
  EXPECT_TRUE(waitFor([&] { return app()->localNotificationArray().empty(); })) << "closing the list kept the notices";
  EXPECT_TRUE(defaults.arrayForKey(AppDelegate::kNoticesKey).empty());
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
