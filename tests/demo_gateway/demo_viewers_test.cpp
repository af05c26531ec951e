// The demo household's door viewers against the application's viewer screens, pressed
// through the window: the demo's kit cloud with "Front door" online and "Back door" offline,
// its simulated viewer ringing on demand, a ring answered with the viewer's moving test
// picture (H.264 made by libavcodec) and chime (GSM) over the demo's TURN server, the
// talk-back, the alarm pictures served as files, settings kept between openings, and a call
// that cannot reach the offline viewer ending with its message. The media side is the
// application's own engine.
#define LINTEL_UI_TEST_MAIN
#include <QDir>
#include <QImageReader>
#include <QBuffer>
#include <QUrlQuery>
#include <cmath>
#include <fstream>
#include <vector>

#include "Common/DiviradButton.h"
#include "DemoViewerHousehold.h"
#include "DemoViewerMedia.h"
#include "MainInterface/DetailViewControllers/Divirad/AlarmInfoViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/ConnectView.h"
#include "MainInterface/DetailViewControllers/Divirad/DeviceManageViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/DiviradDetailViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/PicShowController.h"
#include "MainInterface/DetailViewControllers/Divirad/VideoPlayViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKVideoCallController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKVideoView.h"
#include "platform/folders.h"
#include "platform/ui/tab_bar_controller.h"
#include "support/screen_checks.h"
#include "support/temp_dir.h"
#include "support/ui_test.h"
#include "viewer/Call/CallEngineMedia.h"
#include "viewer/audio/audio_device.h"
#include "viewer/display/qt/IOSDisplayView.h"
#include "viewer_stage.h"
#include "support/patience.h"

using namespace viewertest;
using lintel::demo::DemoViewerHousehold;
using lintel::testing::screenshot;
using lintel::testing::windowClick;
using lintel::testing::windowPress;
using lintel::testing::windowRelease;

namespace {

using lintel::testing::notBlack;

class DemoViewersTest : public ViewerStage {
 protected:
  void SetUp() override {
    ViewerStage::SetUp();
    demo = std::make_unique<DemoViewerHousehold>([this](const std::string& line) { said.push_back(line); });
    ASSERT_TRUE(demo->ready());
    auto& d = UserDefaults::standardUserDefaults();
    d.setInteger(demo->cloud().port(), lintel::viewer::kDistributionPortKey);
    d.setObject(Value("YES"), "PushReminedSet");  // no push question over the tab
    // The phone's microphone is a tone; its loudspeaker a file. The file microphone runs from
    // the call's start and stops at the file's end: five minutes outlast any wait before the
    // talk bar is held, however loaded the machine.
    talk_ = dir_.file("talk.raw");
    heard_ = dir_.file("heard.raw");
    std::vector<int16_t> tone(8000 * 300);
    for (std::size_t n = 0; n < tone.size(); ++n)
      tone[n] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * double(n) / 8000.0));
    std::ofstream talk(talk_, std::ios::binary);
    talk.write(reinterpret_cast<const char*>(tone.data()), std::streamsize(tone.size() * sizeof tone[0]));
    talk.close();
    audio_backend_config_t audio{AUDIO_BACKEND_FILE, talk_.c_str(), heard_.c_str()};
    audio_device_configure(&audio);
    Call::setMedia(lintel::viewer::makeEngineCallMedia());
  }
  void TearDown() override {
    Call::hangup(std::nullopt);
    ViewerStage::TearDown();
    demo.reset();
    audio_device_configure(nullptr);
    UserDefaults::standardUserDefaults().removeObjectForKey("PushReminedSet");
  }
  // The application logs in to the demo's kit cloud as the demo account does.
  void loginDemo() {
    hub->setUserName(QStringLiteral("demo"));
    model().ykDiviradLoginWithUserName(QStringLiteral("demo"));
    ASSERT_TRUE(pump([&] {
      return demo->cloud().loginsAccepted() > 0 && ZOVovizizoRuzeveziz::ostraIsLogin() && !Tools::readToken().isEmpty();
    }));
  }
  bool saidSomething(const std::string& part) const {
    for (const auto& l : said)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  // The viewer tab, pressed in the tab bar (unless it shows already), with both viewers
  // listed from the newest list.
  YKDiviradViewController* openTab() {
    auto* tab = qobject_cast<YKDiviradViewController*>(hub->viewControllers()[3]);
    if (hub->selectedIndex() != 3) {
      const auto before = model().deviceList();
      windowClick(hub->tabBar()->buttonAt(3));
      settle();
      EXPECT_TRUE(pump([&] { return model().deviceList() != before; }));
    }
    EXPECT_TRUE(pump([&] { return tab->listArray().size() == 2; }));
    settle();
    return tab;
  }
  // Back from a viewer's page to the tab, which asks for the list again: the answer is in.
  void backToTab() {
    const auto before = model().deviceList();
    goBack();
    ASSERT_TRUE(pump([&] { return model().deviceList() != before; }));
    settle();
  }
  // A viewer's page, pressed on its tile.
  DiviradDetailViewController* openPage(int item) {
    YKDiviradViewController* tab = openTab();
    windowClick(tab->collectionView()->cellForItemAtIndexPath(lintel::platform::IndexPath::forItem(item, 0)));
    settle();
    advance(400);
    return qobject_cast<DiviradDetailViewController*>(nav->viewControllers().back());
  }
  void goBack() {
    windowClick(nav->viewControllers().back()->navigationItem()->leftBarButtonItem()->customView());
    settle();
    advance(400);
  }
  // Whether the application fetched the file `fid` from the cloud.
  bool fetched(const QString& fid) const {
    for (const QUrl& url : demo->cloud().httpRequests())
      if (QUrlQuery(url).queryItemValue(QStringLiteral("fid")) == fid) return true;
    return false;
  }

  std::unique_ptr<DemoViewerHousehold> demo;
  std::vector<std::string> said;
  lintel::testing::TempDir dir_;
  std::string talk_, heard_;
};

TEST(DemoViewerMedia, MakesAMovingPictureASoundAndRealFiles) {
  const std::string h264 = lintel::demo::testPictureH264(2);
  ASSERT_FALSE(h264.empty());
  // Annex-B, beginning with the parameter sets and a key picture.
  EXPECT_EQ(h264.substr(0, 4), std::string("\0\0\0\1", 4));
  EXPECT_EQ(h264[4] & 0x1f, 7);
  const auto pictures = lintel::testing::h264RtpPictures(h264, 1, 25);
  EXPECT_EQ(pictures.size(), 50u);
  const std::string gsm = lintel::demo::chimeGsm(2);
  EXPECT_EQ(gsm.size(), 2u * 50 * 33);
  const QByteArray jpeg = lintel::demo::doorstepJpeg(3);
  QBuffer buffer(const_cast<QByteArray*>(&jpeg));
  QImageReader reader(&buffer);
  EXPECT_EQ(reader.format(), QByteArray("jpeg"));
  EXPECT_EQ(reader.size(), QSize(640, 480));
  const QByteArray clip = lintel::demo::testClipMp4(1);
  EXPECT_EQ(clip.mid(4, 4), QByteArray("ftyp"));
  const QByteArray zip = lintel::demo::zipArchive({{QStringLiteral("1.jpg"), jpeg}});
  EXPECT_EQ(zip.left(4), QByteArray("PK\x03\x04"));
}

TEST_F(DemoViewersTest, TheListThePageAndTheCallAgreeOnWhichViewerIsOnline) {
  loginDemo();
  YKDiviradViewController* tab = openTab();
  auto cell = [&](int i) {
    return qobject_cast<DiviradCell*>(tab->collectionView()->cellForItemAtIndexPath(lintel::platform::IndexPath::forItem(i, 0)));
  };
  ASSERT_NE(cell(0), nullptr);
  EXPECT_EQ(cell(0)->nameLabel()->text(), "Front door");
  EXPECT_TRUE(cell(0)->isOnline());
  EXPECT_EQ(cell(1)->nameLabel()->text(), "Back door");
  EXPECT_FALSE(cell(1)->isOnline());
  screenshot(window.get(), QStringLiteral("demo_viewer_tab"));

  // The online viewer's page fills from its answer.
  windowClick(cell(0));
  settle();
  advance(400);
  auto* page = qobject_cast<DiviradDetailViewController*>(nav->viewControllers().back());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(pump([&] { return page->detailView()->deviceOnline(); }));
  EXPECT_TRUE(page->detailView()->stateLabel()->text().contains("在线"));
  EXPECT_EQ(page->detailView()->powerLabel()->text(), "80%");
  backToTab();

  // The offline viewer's page stays offline (nobody answers for it) and calls nothing.
  windowClick(cell(1));
  settle();
  advance(400);
  page = qobject_cast<DiviradDetailViewController*>(nav->viewControllers().back());
  ASSERT_NE(page, nullptr);
  const int asked = int(demo->cloud().receivedWithMethod(QStringLiteral("deviceinfo")).size());
  pump([] { return false; }, 300);
  EXPECT_GE(asked, 1);
  EXPECT_FALSE(page->detailView()->deviceOnline());
  EXPECT_EQ(page->detailView()->powerLabel()->text(), "");
  EXPECT_TRUE(page->detailView()->stateLabel()->text().contains("设备离线"));
  windowClick(page->detailView()->playButton());
  settle();
  EXPECT_EQ(page->presentedViewController(), nullptr);
  EXPECT_EQ(tips(window.get()).last(), "设备离线，请检查设备");
  screenshot(window.get(), QStringLiteral("demo_viewer_offline_page"));
}

TEST_F(DemoViewersTest, ARingOnDemandAnsweredShowsTheMovingPictureCarriesTheTalkBackAndHangsUp) {
  EXPECT_FALSE(demo->ring());  // nobody logged in yet
  EXPECT_TRUE(saidSomething("no application is logged in"));
  loginDemo();
  ASSERT_TRUE(demo->ring());
  ASSERT_TRUE(pump([&] { return model().ringPanel() != nullptr; }));
  ConnectView* panel = model().ringPanel();
  EXPECT_EQ(panel->deviceUid(), "D1");
  // The viewer stored the visitor's picture; the panel shows it.
  ASSERT_TRUE(pump([&] { return panel->picUrl().isValid(); }));
  EXPECT_EQ(QUrlQuery(panel->picUrl()).queryItemValue("fid"), demo->viewers().first().rings.first().value("fid").toString());
  advance(1000);  // the name comes from the list asked for
  ASSERT_TRUE(pump([&] { advance(100); return panel->nameLabel()->text() == "Front door"; }));
  advance(250);
  windowClick(panel->button(1002));  // answered with video
  advance(250);
  YKVideoView* live = window->findChild<YKVideoView*>();
  ASSERT_NE(live, nullptr);
  IOSDisplayView* display = nullptr;
  ASSERT_TRUE(pumpAdvancing([&] {
    const auto views = live->findChildren<IOSDisplayView*>();
    display = views.isEmpty() ? nullptr : views[0];
    return display && display->presentedFrames() >= 10;
  })) << "chosen: " << demo->viewer().chosenType().toStdString();
  EXPECT_EQ(demo->viewer().chosenType(), "turn");
  EXPECT_EQ(demo->viewer().receivedWith("call", "open").first().value("to").toString(), "D1");
  ASSERT_TRUE(pumpAdvancing([&] { return live->button(10001)->isEnabled() && live->button(10002)->isEnabled(); }));
  settle();

  // The video area as the window shows it: mostly not black, and moving.
  const QRect area(live->videoArea()->mapTo(window.get(), QPoint()), live->videoArea()->size());
  const QImage first = window->grab(area).toImage();
  EXPECT_GT(notBlack(first), 0.5);
  const int shown = display->presentedFrames();
  ASSERT_TRUE(pumpAdvancing([&] { return display->presentedFrames() >= shown + 10; }));
  settle();
  const QImage later = window->grab(area).toImage();
  EXPECT_GT(notBlack(later), 0.5);
  EXPECT_NE(first, later);
  screenshot(window.get(), QStringLiteral("demo_viewer_live_view"));

  // The chime reaches the loudspeaker; holding the bar sends talk-back to the viewer.
  ASSERT_TRUE(pumpAdvancing([&] { return QFileInfo(QString::fromStdString(heard_)).size() > 3200; }));
  windowPress(live->radioButton());
  ASSERT_TRUE(pumpAdvancing([&] { return demo->viewer().talkBackFromPhone() >= 3; }));
  windowRelease(live->radioButton());
  EXPECT_FALSE(live->isTalking());
  ASSERT_TRUE(pumpAdvancing([&] { return saidSomething("the phone talks back"); }));

  // A snapshot lands in the viewer's folder as a JPEG.
  // (An earlier case of this process may have left pictures there: this one adds one.)
  const QDir folder(QString::fromStdString(lintel::platform::documentsDirectory()) + "/imagePhotoPath/D1");
  const QStringList before = folder.entryList(QDir::Files);
  windowClick(live->button(10001));
  ASSERT_TRUE(pumpAdvancing([&] { return folder.entryList(QDir::Files).size() == before.size() + 1; }));
  QString added;
  for (const QString& name : folder.entryList(QDir::Files))
    if (!before.contains(name)) added = name;
  ASSERT_FALSE(added.isEmpty());
  EXPECT_EQ(QImageReader(folder.filePath(added)).format(), QByteArray("jpeg"));

  // Hung up (once the snapshot's tip, which lies over the buttons, has gone): the viewer hears
  // it and stops sending.
  ASSERT_TRUE(pumpAdvancing([&] { return tips(window.get()).isEmpty(); }));
  windowClick(live->button(10000));
  ASSERT_TRUE(pump([&] { return !demo->viewer().receivedWith("call", "close").isEmpty(); }));
  EXPECT_FALSE(Call::status().active);
  ASSERT_TRUE(pump([&] { return !demo->viewer().streaming(); }));
  ASSERT_TRUE(pump([&] { return saidSomething("the phone hung up"); }));
}

TEST_F(DemoViewersTest, TheAlarmPictureIsARealJpegShownOnThePictureScreen) {
  loginDemo();
  DiviradDetailViewController* page = openPage(0);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(pump([&] { return page->detailView()->deviceOnline(); }));
  windowClick(page->detailView()->featureButton(100));
  settle();
  advance(400);
  auto* list = qobject_cast<AlarmInfoViewController*>(nav->viewControllers().back());
  ASSERT_NE(list, nullptr);
  advance(500);  // the first page is asked for half a second later
  // A first page of twenty (the demo holds more).
  ASSERT_TRUE(pump([&] { return list->mDataArray().size() == AlarmInfoViewController::kPageSize; }));
  settle();
  // Newest first: the single picture, the archive, the clip.
  EXPECT_EQ(list->mDataArray()[0]->type(), 3);
  EXPECT_EQ(list->mDataArray()[1]->type(), 1);
  EXPECT_EQ(list->mDataArray()[2]->type(), 5);
  // Each row shows the alarm's thumbnail, a picture the cloud serves too.
  for (int row = 0; row < 3; ++row) {
    auto* cell = qobject_cast<AlarmInfoCell*>(list->tableView()->cellForRowAtIndexPath({0, row}));
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(pump([&] { return !cell->picImgView()->image().isNull(); })) << row;
  }
  screenshot(window.get(), QStringLiteral("demo_viewer_alarms"));

  windowClick(list->tableView()->cellForRowAtIndexPath({0, 0}));
  settle();
  advance(400);
  auto* pictures = qobject_cast<PicShowController*>(nav->viewControllers().back());
  ASSERT_NE(pictures, nullptr);
  ASSERT_TRUE(pump([&] { return pictures->page(0) && !pictures->page(0)->pictureView()->image().isNull(); }));
  // What the cloud served for the alarm's file is a JPEG, and it is what the screen shows.
  const QString fid = list->mDataArray()[0]->fid()->first();
  EXPECT_TRUE(fetched(fid));
  const QByteArray served = lintel::demo::doorstepJpeg(1);
  QImage expected;
  ASSERT_TRUE(expected.loadFromData(served, "JPEG"));
  const QImage shown = pictures->page(0)->pictureView()->image().toImage();
  EXPECT_EQ(shown.size(), expected.size());
  advance(4000);  // no "cannot be shown": the screen stays
  settle();
  EXPECT_EQ(nav->viewControllers().back(), pictures);
  EXPECT_FALSE(tips(window.get()).contains("该图片无法展示"));
  screenshot(window.get(), QStringLiteral("demo_viewer_alarm_picture"));

  // The video alarm: its clip is fetched and plays.
  goBack();
  ASSERT_EQ(nav->viewControllers().back(), list);
  windowClick(list->tableView()->cellForRowAtIndexPath({0, 2}));
  settle();
  advance(400);
  auto* clip = qobject_cast<VideoPlayViewController*>(nav->viewControllers().back());
  ASSERT_NE(clip, nullptr);
  ASSERT_TRUE(pumpAdvancing([&] { return clip->moviePlayer() && clip->moviePlayer()->framesShown() >= 10; }));
  EXPECT_TRUE(fetched(list->mDataArray()[2]->fid()->first()));
  EXPECT_GT(notBlack(clip->moviePlayer()->currentImage()), 0.5);
  screenshot(window.get(), QStringLiteral("demo_viewer_alarm_clip"));
}

TEST_F(DemoViewersTest, TheViewersSettingsAreKeptBetweenOpenings) {
  loginDemo();
  DiviradDetailViewController* page = openPage(0);
  ASSERT_NE(page, nullptr);
  auto openSettings = [&] {
    EXPECT_TRUE(pump([&] { return page->yDeviceInfo() != nullptr; }));
    windowClick(page->navigationItem()->rightBarButtonItem()->customView());
    settle();
    advance(400);
    auto* s = qobject_cast<DeviceManageViewController*>(nav->viewControllers().back());
    EXPECT_NE(s, nullptr);
    if (s) {
      EXPECT_TRUE(pump([&] { return s->row(0, 1)->detail != "0秒"; }));
    }
    return s;
  };
  auto switchCell = [&](DeviceManageViewController* s, int row) {
    s->mTableView()->scrollToRowAtIndexPath({1, row}, lintel::platform::ScrollPosition::Middle, false);
    settle();
    return qobject_cast<DeviceSwitchCell*>(s->mTableView()->cellForRowAtIndexPath({1, row}));
  };
  DeviceManageViewController* s = openSettings();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->row(0, 1)->detail, "5秒");
  EXPECT_FALSE(switchCell(s, 1)->mSwitch()->isOn());  // doorbell light off
  // The doorbell light goes on; the alarm time becomes 10 s, saved.
  windowClick(switchCell(s, 1)->mSwitch());
  settle();
  s->mTableView()->scrollToRowAtIndexPath({0, 1}, lintel::platform::ScrollPosition::Middle, false);
  settle();
  windowClick(s->mTableView()->cellForRowAtIndexPath({0, 1}));
  settle();
  advance(400);
  auto* chooser = qobject_cast<SettingChooseViewController*>(nav->viewControllers().back());
  ASSERT_NE(chooser, nullptr);
  windowClick(chooser->mTableView()->cellForRowAtIndexPath({0, 3}));
  settle();
  goBack();
  windowClick(s->completeBtn());
  settle();
  advance(400);
  ASSERT_TRUE(pump([&] { return demo->viewerByBid("B1")->pir.value("sense_time").toInt() == 10; }));
  EXPECT_EQ(demo->viewerByBid("B1")->info.value("db_light_enable").toInt(), 1);

  // Back to the tab, on the page again and into the settings once more.
  ASSERT_EQ(nav->viewControllers().back(), page);
  backToTab();
  page = openPage(0);
  ASSERT_NE(page, nullptr);
  s = openSettings();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->row(0, 1)->detail, "10秒");
  EXPECT_TRUE(switchCell(s, 1)->mSwitch()->isOn());
  screenshot(window.get(), QStringLiteral("demo_viewer_settings_kept"));
}

TEST_F(DemoViewersTest, ACallThatCannotReachTheOfflineViewerEndsWithItsMessage) {
  loginDemo();
  // A call to the offline viewer (as a page opened while it was still listed online would
  // make): nobody accepts it.
  auto* call = new YKVideoCallController;
  call->setBid(QString::fromLatin1(DemoViewerHousehold::kOfflineBid));
  call->setDeviceName(QString::fromLatin1(DemoViewerHousehold::kOfflineName));
  hub->presentViewController(call, false);
  settle();
  QPointer<YKVideoView> live = call->videoView();
  ASSERT_TRUE(pumpAdvancing([&] { return !demo->cloud().receivedWithMethod("call").isEmpty(); }));
  ASSERT_TRUE(pumpAdvancing([&] { return tips(window.get()).contains("设备离线，请检查设备"); }, 60000));
  EXPECT_FALSE(Call::status().active);
  EXPECT_TRUE(demo->viewer().receivedWith("call", "ok").isEmpty());
  EXPECT_TRUE(pump([&] {
    const auto closes = demo->cloud().receivedWithMethod("call");
    return !closes.isEmpty() && closes.last().value("state").toString() == "close";
  }));
  ASSERT_TRUE(pumpAdvancing([&] { return hub->presentedViewController() == nullptr; }));
  settle();
  EXPECT_FALSE(live);  // the call screen went
}

}  // namespace
