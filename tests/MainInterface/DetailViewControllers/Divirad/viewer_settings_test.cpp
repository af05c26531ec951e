// A viewer's settings against the fake kit cloud, opened from the viewer's page as a person
// would: the rows built from the viewer's replies, the chooser, the switches, the volume
// slider, renaming, saving, rebooting and removing.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QTest>

#include "Common/MessageTips.h"
#include "MainInterface/DetailViewControllers/Divirad/DeviceManageViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/DiviradDetailViewController.h"
#include "platform/strings.h"
#include "platform/ui/alert_view.h"
#include "support/ui_test.h"
#include "viewer_stage.h"

using namespace viewertest;
using lintel::platform::IndexPath;
using lintel::testing::screenshot;
using lintel::testing::windowClick;

namespace {

// Looks the key up at each call, so the result follows the language set at that moment. The button
// test relies on this when it switches to English and opens the settings again.
QString text(const char* key) { return QString::fromStdString(lintel::platform::localizedString(key)); }

// Builds the reply a viewer gives to "alarm_get". Six ints stand in a row and the compiler accepts
// them in any order, so check calls against the signature: pirReply(2, 1, 0, 2, 7, 3) means 2
// seconds, sensitivity 1, format 0, 2 pictures, ringtone 7, volume 3.
QJsonObject pirReply(int senseTime, int sensitivity, int format, int capture, int ringtone, int volume) {
  return {{"method", "alarm_get_result"}, {"from", "D1"},          {"sense_time", senseTime},
          {"sense_sensitivity", sensitivity}, {"format", format}, {"capture_num", capture},
          {"ringtone", ringtone},             {"volume", volume}};
}

// Each test starts logged in, with no viewer page open yet. The helpers click through the window
// and then let queued work and virtual time run, because pump by itself leaves virtual time
// standing still. Only the server side is faked, so a test checks both what a row shows and what
// the cloud received.
class SettingsTest : public ViewerStage {
 protected:
  void SetUp() override {
    ViewerStage::SetUp();
    // Capitalised on purpose: the default viewer reports "home", so the network row tells by its
    // case whether the name came from the viewer or from this device.
    YKDiviradModel::setFetchSSIDHookForTests([] { return std::optional<QString>(QStringLiteral("Home")); });
    login();
  }
  void TearDown() override {
    // The hook is static and would outlive the test, so it is emptied here for whichever test runs
    // next.
    YKDiviradModel::setFetchSSIDHookForTests({});
    ViewerStage::TearDown();
  }
  // The viewer's page, its reply awaited, then its settings button.
  DeviceManageViewController* openSettings(bool waitForSettings = true) {
    // The list is fetched once per test. Later calls, such as those in the time-level loop, find
    // it in the model and go straight to the page.
    if (!model().deviceList()) {
      ZOVovizizoRuzeveziz::ostraGetDeviceList();
      EXPECT_TRUE(pump([] { return model().deviceList() != nullptr; }));
    }
    // Each call makes a new page and pushes it on top of whatever the stack holds, and the field
    // then points to the newest. Comparisons with `page` therefore refer to the latest opening.
    page = new DiviradDetailViewController;
    page->setUid(QStringLiteral("D1"));
    page->setBid(QStringLiteral("B1"));
    page->setDeviceName(QStringLiteral("Front door"));
    page->setDeviceNum(QStringLiteral("DV0001"));
    nav->pushViewController(page, false);
    settle();
    // The settings take the doorbell ringtone, the version and the network from this reply, so the
    // button is not pressed before it is in.
    EXPECT_TRUE(pump([&] { return page->yDeviceInfo() != nullptr; }));
    auto* button = page->navigationItem()->rightBarButtonItem()->customView();
    windowClick(button);
    settle();
    advance(400);
    auto* settings = qobject_cast<DeviceManageViewController*>(nav->viewControllers().back());
    EXPECT_NE(settings, nullptr);
    if (settings && waitForSettings) {
      // A time other than zero seconds is the sign that the viewer's answer has reached the rows,
      // since the row reads "0秒" until then. A faked reply with sense_time 0 would never end this
      // wait; pass false when no answer is meant to come.
      EXPECT_TRUE(pump([&] { return settings->row(0, 1)->detail != text("seconds%1").arg(0); }));
    }
    return settings;
  }
  QWidget* cellAt(DeviceManageViewController* s, int section, int row) {
    // The row must be on screen for a window click to reach it. The scroll is not animated, so
    // settling is enough and no virtual time has to pass. Ask for the cell again after scrolling
    // elsewhere rather than keeping an old pointer.
    s->mTableView()->scrollToRowAtIndexPath({section, row}, lintel::platform::ScrollPosition::Middle, false);
    settle();
    return s->mTableView()->cellForRowAtIndexPath({section, row});
  }
  QString detailShown(DeviceManageViewController* s, int section, int row) {
    auto* cell = qobject_cast<DeviceManageCell*>(cellAt(s, section, row));
    // A hidden label gives the same empty string as a row without a detail label, which lets a
    // test compare with QString() to mean that no value is shown.
    return cell && cell->detailLabel()->isVisible() ? cell->detailLabel()->text() : QString();
  }
  // Opens a choice row's list, taps `choice` (none: taps nothing) and comes back.
  SettingChooseViewController* choose(DeviceManageViewController* s, int section, int row, int choice) {
    windowClick(cellAt(s, section, row));
    settle();
    advance(400);
    auto* chooser = qobject_cast<SettingChooseViewController*>(nav->viewControllers().back());
    EXPECT_NE(chooser, nullptr);
    if (!chooser) return nullptr;
    // The lists have a single section, so `choice` is the row index and not the value that is
    // sent. The chooser stays open afterwards, which lets the caller inspect its marks before
    // calling leaveChooser.
    if (choice >= 0) windowClick(chooser->mTableView()->cellForRowAtIndexPath({0, choice}));
    settle();
    return chooser;
  }
  void leaveChooser(SettingChooseViewController* chooser) {
    windowClick(chooser->navigationItem()->leftBarButtonItem()->customView());
    settle();
    advance(400);
  }
  // Returns once the screen change has run, without waiting for the cloud. Callers pump on the
  // request count before they read what was sent.
  void save(DeviceManageViewController* s) {
    windowClick(s->completeBtn());
    settle();
    advance(400);
  }
  lintel::platform::AlertView* alert(const char* name) {
    // An earlier alert of the same name may still be among the window's children, so the last one
    // found is taken as the current one.
    const auto all = window->findChildren<lintel::platform::AlertView*>(name);
    return all.isEmpty() ? nullptr : all.last();
  }
  // Buttons are found by object name and counted from 0: in these alerts 0 cancels and 1 confirms.
  // A null alert fails the test but leaves only this helper, so the caller's next lines still run.
  void press(lintel::platform::AlertView* a, int index) {
    ASSERT_NE(a, nullptr);
    advance(300);  // shown in full
    windowClick(a->findChild<QWidget*>(QStringLiteral("alertButton%1").arg(index)));
    settle();
    advance(300);  // gone in full
  }
  QString lastSent(const QString& method) {
    // Searches the raw text from the newest message back. The raw form keeps key order and shows
    // whether a value went as a string or a number, which the parsed messages would not show as
    // plainly. Empty when the method was never sent.
    for (auto it = cloud.received().crbegin(); it != cloud.received().crend(); ++it)
      if (it->contains(QStringLiteral("\"method\":\"%1\"").arg(method))) return *it;
    return {};
  }

  DiviradDetailViewController* page = nullptr;
};

// Follows one set of values from the viewer to the rows and back. The doorbell ringtone is counted
// from zero on the wire and from one on screen: 2 is shown as "铃声3" and goes back as 2.
TEST_F(SettingsTest, RowsShowTheViewersValuesAndSavingSendsThemBack) {
  DeviceManageViewController* s = openSettings();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->title(), text("deviceManage"));
  EXPECT_EQ(cloud.receivedWithMethod("alarm_get").last().value("to").toString(), "D1");
  // Rows: (section, row) -> the value shown.
  const struct {
    int section, row;
    QString shown;
  } rows[] = {{0, 0, "Front door"},          {0, 1, "5秒"},        {0, 2, "低"},
              {1, 2, "铃声3"},               {2, 0, text("photo")}, {2, 1, "3张"},
              {3, 0, text("whoAreYou")}};
  for (const auto& r : rows) EXPECT_EQ(detailShown(s, r.section, r.row), r.shown) << r.section << "," << r.row;
  auto* alarmSwitch = qobject_cast<DeviceSwitchCell*>(cellAt(s, 1, 0));
  ASSERT_NE(alarmSwitch, nullptr);
  EXPECT_TRUE(alarmSwitch->mSwitch()->isOn());  // alarm_enable 1
  EXPECT_FALSE(qobject_cast<DeviceSwitchCell*>(cellAt(s, 1, 1))->mSwitch()->isOn());  // db_light_enable 0
  auto* volume = qobject_cast<VolumeCell*>(cellAt(s, 3, 1));
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->VolumeSlider()->value(), 4);
  EXPECT_TRUE(volume->VolumeSlider()->isEnabled());
  // The network the viewer reports (this device's own is "Home").
  EXPECT_EQ(s->row(4, 0)->title, text("currentNetwork") + ":home");
  EXPECT_EQ(s->row(4, 1)->title, text("currentDeviceVersion") + ":2.3.1");
  EXPECT_EQ(s->row(4, 2)->title, text("deviceNumber") + ":DV0001");
  cellAt(s, 0, 0);
  screenshot(window.get(), QStringLiteral("viewer_settings"));

  // Saved unchanged: the viewer's own values, then its doorbell ringtone, then back.
  save(s);
  // The doorbell message is the second of the two that a save sends, so once it has arrived
  // "alarm_set" can be read as well.
  EXPECT_TRUE(pump([&] { return requests("set_doorbell_ring") == 1; }));
  EXPECT_EQ(lastSent("alarm_set"),
            R"({"method":"alarm_set","from":"U1001","to":"D1","sense_time":"5","sense_sensitivity":"2","ringtone":"1","volume":"4","capture_num":"3","format":"0"})");
  EXPECT_EQ(lastSent("set_doorbell_ring"), R"({"method":"set_doorbell_ring","from":"U1001","to":"D1","ringtone":2})");
  // Compares positions in the order the cloud received them: the alarm settings must come before
  // the doorbell ringtone.
  EXPECT_LT(cloud.received().indexOf(lastSent("alarm_set")), cloud.received().indexOf(lastSent("set_doorbell_ring")));
  EXPECT_EQ(nav->viewControllers().back(), page);
}

// A double click on Done: the first click saves and goes back; the second lands where the
// viewer page's settings button now is, and opens nothing. One save goes out.
TEST_F(SettingsTest, ADoubleClickOnDoneSavesOnceAndDoesNotOpenTheSettingsAgain) {
  DeviceManageViewController* s = openSettings();
  ASSERT_NE(s, nullptr);
  // Counted beforehand so that the check below measures only what the double click adds.
  const int sets = requests("alarm_set");
  lintel::testing::windowDoubleClick(s->completeBtn());
  settle();
  advance(400);
  settle();
  EXPECT_EQ(nav->viewControllers().back(), page);
  // The hub and the viewer's page. A third entry would mean that the second click had opened the
  // settings again.
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_TRUE(pump([&] { return requests("set_doorbell_ring") == 1; }));
  EXPECT_EQ(requests("alarm_set"), sets + 1);
  // The settings button itself still opens them.
  windowClick(page->navigationItem()->rightBarButtonItem()->customView());
  settle();
  advance(400);
  EXPECT_NE(qobject_cast<DeviceManageViewController*>(nav->viewControllers().back()), nullptr);
}

TEST_F(SettingsTest, TheChooserMarksTheValueAndTheChoiceIsWhatIsSaved) {
  DeviceManageViewController* s = openSettings();
  ASSERT_NE(s, nullptr);
  // Each time level gives its seconds.
  const int seconds[] = {1, 3, 5, 10, 15, 20};
  // `level` is both the chooser's row and the index into `seconds`: level 2 taps the third row,
  // shows "5秒" and sends "5". Each pass saves, which closes the settings, so each ends by opening
  // them anew.
  for (int level = 0; level < 6; ++level) {
    SettingChooseViewController* chooser = choose(s, 0, 1, level);
    ASSERT_NE(chooser, nullptr);
    // Looked up after the tap and before leaving, so this checks that the mark moves to the chosen
    // row while the list is still open.
    auto* marked = qobject_cast<ChooseCell*>(chooser->mTableView()->cellForRowAtIndexPath({0, level}));
    EXPECT_EQ(marked->imgView()->imageName(), "icon_right");
    if (level == 0) screenshot(window.get(), QStringLiteral("viewer_settings_chooser"));
    leaveChooser(chooser);
    EXPECT_EQ(detailShown(s, 0, 1), QStringLiteral("%1秒").arg(seconds[level]));
    save(s);
    // One save per pass, so the count equals the passes done. After the loop it stands at 6, which
    // is why the last save of this test waits for 7.
    ASSERT_TRUE(pump([&] { return requests("alarm_set") == level + 1; }));
    EXPECT_EQ(cloud.receivedWithMethod("alarm_set").last().value("sense_time").toString(), QString::number(seconds[level]));
    s = openSettings();
    ASSERT_NE(s, nullptr);
  }

  // "silence" turns the volume off at 0; another ringtone lets it move again, still at 0.
  leaveChooser(choose(s, 3, 0, 4));
  EXPECT_EQ(s->row(3, 1)->level, 0);
  EXPECT_FALSE(qobject_cast<VolumeCell*>(cellAt(s, 3, 1))->VolumeSlider()->isEnabled());
  // Row 1 of this list is sent as ringtone "2", as checked at the end: here the value is one more
  // than the row. The doorbell list differs, its row 0 being sent as 0.
  leaveChooser(choose(s, 3, 0, 1));
  EXPECT_TRUE(qobject_cast<VolumeCell*>(cellAt(s, 3, 1))->VolumeSlider()->isEnabled());
  EXPECT_EQ(s->row(3, 1)->level, 0);
  // The slider at 6.9 gives 6 (whole steps, by a finger on the window).
  lintel::platform::Slider* slider = qobject_cast<VolumeCell*>(cellAt(s, 3, 1))->VolumeSlider();
  // The click lands on a whole pixel, so the slider may end slightly off 6.9; hence the check for
  // more than 6.8. A value this close to 7 also shows that the level is cut down to 6 and not
  // rounded up.
  const QPoint at(int(std::lround(slider->xForValue(6.9))), slider->height() / 2);
  windowClick(slider, at);
  EXPECT_GT(slider->value(), 6.8);
  EXPECT_EQ(s->row(3, 1)->level, 6);
  // "videotape" greys the pictures row and hides its value; the value is still sent.
  leaveChooser(choose(s, 2, 0, 1));
  EXPECT_FALSE(s->row(2, 1)->canOpreation);
  EXPECT_EQ(detailShown(s, 2, 1), QString());
  save(s);
  ASSERT_TRUE(pump([&] { return requests("alarm_set") == 7; }));
  const QJsonObject sent = cloud.receivedWithMethod("alarm_set").last();
  EXPECT_EQ(sent.value("ringtone").toString(), "2");
  EXPECT_EQ(sent.value("volume").toString(), "6");
  EXPECT_EQ(sent.value("format").toString(), "1");
  EXPECT_EQ(sent.value("capture_num").toString(), "3");
}

// Two seconds is not among the chooser's 1, 3, 5, 10, 15 and 20, and alarm ringtone 7 has no name
// to show, so the row gives the bare number. Saving must return such values as they came, without
// moving them to the nearest entry.
TEST_F(SettingsTest, ValuesOutsideTheListsShowAsReportedAndGoBackUnchanged) {
  // Replies are replaced before the page opens, because opening is what sends the requests. The
  // "deviceinfo" reply below leaves out the network, which brings in this device's own name.
  cloud.setReply(QStringLiteral("alarm_get"), [](const QJsonObject&) { return QList<QJsonObject>{pirReply(2, 1, 0, 2, 7, 3)}; });
  cloud.setReply(QStringLiteral("deviceinfo"), [](const QJsonObject&) {
    return QList<QJsonObject>{{{"method", "deviceinfo_result"}, {"from", "D1"}, {"doorbell_ring", "4"}, {"sw_version", "2.3.1"}}};
  });
  DeviceManageViewController* s = openSettings();
  ASSERT_NE(s, nullptr);
  const struct {
    int section, row;
    QString shown;
  } rows[] = {{0, 1, "2秒"}, {0, 2, "高"}, {1, 2, "铃声5"}, {2, 1, "2张"}, {3, 0, "7"}};
  for (const auto& r : rows) EXPECT_EQ(detailShown(s, r.section, r.row), r.shown) << r.section << "," << r.row;
  // A viewer that reports no network: the one this device is on.
  EXPECT_EQ(s->row(4, 0)->title, text("currentNetwork") + ":Home");
  // No mark in the time chooser; left untouched, it changes nothing.
  SettingChooseViewController* chooser = choose(s, 0, 1, -1);
  for (int i = 0; i < 6; ++i)
    EXPECT_TRUE(qobject_cast<ChooseCell*>(chooser->mTableView()->cellForRowAtIndexPath({0, i}))->imgView()->imageName().isEmpty());
  leaveChooser(chooser);
  EXPECT_EQ(detailShown(s, 0, 1), "2秒");
  save(s);
  ASSERT_TRUE(pump([&] { return requests("set_doorbell_ring") == 1; }));
  const QJsonObject sent = cloud.receivedWithMethod("alarm_set").last();
  EXPECT_EQ(sent.value("sense_time").toString(), "2");
  EXPECT_EQ(sent.value("capture_num").toString(), "2");
  EXPECT_EQ(sent.value("ringtone").toString(), "7");
  // The ringtone came in as the string "4", was shown as "铃声5" and goes out as the number 4.
  EXPECT_EQ(cloud.receivedWithMethod("set_doorbell_ring").last().value("ringtone").toInt(), 4);
}

// 9223372036854775807 is the largest signed 64-bit number. The row adds one for display, and
// 9223372036854775808 no longer fits that type, so the sum must not wrap round to a negative
// number.
TEST_F(SettingsTest, TheLargestDoorbellNumberTheViewerCanSendShowsCountedFromOne) {
  cloud.setReply(QStringLiteral("alarm_get"), [](const QJsonObject&) { return QList<QJsonObject>{pirReply(2, 1, 0, 2, 7, 3)}; });
  cloud.setReply(QStringLiteral("deviceinfo"), [](const QJsonObject&) {
    return QList<QJsonObject>{
        {{"method", "deviceinfo_result"}, {"from", "D1"}, {"doorbell_ring", "9223372036854775807"}, {"sw_version", "2.3.1"}}};
  });
  DeviceManageViewController* s = openSettings();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(detailShown(s, 1, 2), "铃声9223372036854775808");
  // The shown text and the level are separate: a number this large is displayed, yet the level
  // stays at -1 and is no position in the list.
  EXPECT_EQ(s->row(1, 2)->level, -1);
}

TEST_F(SettingsTest, SavingBeforeTheViewersSettingsOrWithoutItsInformationSendsNothingUnread) {
  // The viewer has not answered "alarm_get" yet.
  cloud.setReply(QStringLiteral("alarm_get"), [](const QJsonObject&) { return QList<QJsonObject>{}; });
  // Passing false skips the wait for a non-zero time, which could not succeed while "alarm_get"
  // goes unanswered.
  DeviceManageViewController* s = openSettings(false);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(detailShown(s, 0, 1), "0秒");
  ASSERT_TRUE(pump([&] { return requests("alarm_get") == 1; }));
  // The marker travels behind anything already sent, so a second "alarm_get" would have been
  // counted by the time it returns. The same step precedes the checks below that nothing was sent.
  roundTripToTheCloud();
  EXPECT_EQ(requests("alarm_get"), 1);  // once at opening
  save(s);
  EXPECT_TRUE(tips(s->view()).contains(text("deviceIsOff")));
  EXPECT_TRUE(tipReads(s->view(), text("deviceIsOff")));
  EXPECT_EQ(nav->viewControllers().back(), s);
  roundTripToTheCloud();
  EXPECT_EQ(requests("alarm_set"), 0);
  EXPECT_EQ(requests("set_doorbell_ring"), 0);
  // Back from a chooser still without them: asked again.
  const int asked = requests("alarm_get");
  // While the tip is up it takes the first touch, and the click on the row would only dismiss it.
  advance(3000);  // the tip goes
  leaveChooser(choose(s, 0, 2, 1));
  ASSERT_TRUE(pump([&] { return requests("alarm_get") == asked + 1; }));

  // Without the page's device information: no doorbell ringtone unless one is chosen.
  auto* bare = new DeviceManageViewController;
  bare->setDeviceBid(QStringLiteral("B1"));
  bare->setDeviceUid(QStringLiteral("D1"));
  nav->pushViewController(bare, false);
  settle();
  post(pirReply(5, 0, 0, 1, 1, 4));
  EXPECT_EQ(bare->row(1, 2)->detail, QString());
  EXPECT_TRUE(bare->row(1, 0)->switchOff);  // nothing read: shown off
  save(bare);
  // The first "alarm_set" of the whole test, as the earlier save was turned down. Its arrival
  // shows that this save went through, which gives the missing doorbell message its meaning.
  ASSERT_TRUE(pump([&] { return requests("alarm_set") == 1; }));
  roundTripToTheCloud();
  EXPECT_EQ(requests("set_doorbell_ring"), 0);
  bare = new DeviceManageViewController;
  bare->setDeviceBid(QStringLiteral("B1"));
  bare->setDeviceUid(QStringLiteral("D1"));
  nav->pushViewController(bare, false);
  settle();
  post(pirReply(5, 0, 0, 1, 1, 4));
  // Row 0 is sent as ringtone 0. Zero must count as a real choice, distinct from the case above
  // where nothing was chosen and nothing was sent.
  leaveChooser(choose(bare, 1, 2, 0));
  save(bare);
  ASSERT_TRUE(pump([&] { return requests("set_doorbell_ring") == 1; }));
  EXPECT_EQ(cloud.receivedWithMethod("set_doorbell_ring").last().value("ringtone").toInt(), 0);
}

// Nothing here presses Done: each switch and the new name send their own message. The alarm starts
// on and the light off, so one tap on each sends "0" for the first and "1" for the second.
TEST_F(SettingsTest, SwitchesAndTheNicknameGoAtOnce) {
  DeviceManageViewController* s = openSettings();
  ASSERT_NE(s, nullptr);
  windowClick(qobject_cast<DeviceSwitchCell*>(cellAt(s, 1, 0))->mSwitch());
  ASSERT_TRUE(pump([&] { return requests("alarm_enable") == 1; }));
  EXPECT_EQ(cloud.receivedWithMethod("alarm_enable").last().value("enable").toString(), "0");
  EXPECT_EQ(cloud.receivedWithMethod("alarm_enable").last().value("to").toString(), "D1");
  EXPECT_TRUE(s->row(1, 0)->switchOff);
  windowClick(qobject_cast<DeviceSwitchCell*>(cellAt(s, 1, 1))->mSwitch());
  ASSERT_TRUE(pump([&] { return requests("db_light_enable") == 1; }));
  EXPECT_EQ(cloud.receivedWithMethod("db_light_enable").last().value("enable").toString(), "1");

  // Renamed with spaces and a tab around: trimmed, sent, and the session's list at once.
  auto rename = [&](const QString& entered) {
    // Tapping the name row opens the alert. The assertion below leaves only this lambda, so a
    // missing alert is reported while the test goes on.
    windowClick(cellAt(s, 0, 0));
    settle();
    auto* a = alert("renameAlert");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->title(), text("modifyDeviceName"));
    EXPECT_EQ(a->textFieldAtIndex(0)->placeholderText(), text("deviceNickname"));
    a->textFieldAtIndex(0)->setText(entered);
    press(a, 1);
  };
  rename(QStringLiteral(" 前门\t"));
  EXPECT_EQ(detailShown(s, 0, 0), "前门");
  ASSERT_TRUE(pump([&] { return requests("setnick") == 1; }));
  // The "uid" of this message carries B1, the page's bid, and not the D1 that the viewer's other
  // messages are addressed to.
  EXPECT_EQ(lastSent("setnick"), R"({"method":"setnick","uid":"B1","nick":"前门"})");
  // Reads the name from the session's list in the model, to show that a rename reaches beyond this
  // screen and that a refusal is undone there too.
  auto nickOfB1 = [&] {
    for (const auto& body : *model().deviceList()->bdylist())
      if (body->bid() == "B1") return body->nick();
    return QString();
  };
  ASSERT_NE(model().deviceList(), nullptr);
  EXPECT_EQ(nickOfB1(), "前门");
  // The row and the list change at once, while the screen's own device name changes only after the
  // cloud's answer, so this one has to be waited for.
  ASSERT_TRUE(pump([&] { return s->deviceName() == "前门"; }));  // the cloud took it
  // Spaces only: nothing.
  rename(QStringLiteral("  \t "));
  roundTripToTheCloud();
  EXPECT_EQ(requests("setnick"), 1);
  EXPECT_EQ(detailShown(s, 0, 0), "前门");
  // Refused (4001): the old name comes back.
  cloud.setReply(QStringLiteral("setnick"), [](const QJsonObject&) {
    return QList<QJsonObject>{{{"method", "setnick"}, {"code", 4001}}};
  });
  rename(QStringLiteral("Back door"));
  EXPECT_EQ(detailShown(s, 0, 0), "Back door");
  // The new name is shown first and taken back when the refusal arrives, so the row passes through
  // "Back door" before it reads "前门" again.
  ASSERT_TRUE(pump([&] { return detailShown(s, 0, 0) == "前门"; }));
  EXPECT_EQ(nickOfB1(), "前门");
}

// Where a button draws its words (their ink), in its own coordinates: centred in its title's
// rectangle, in the font and with the words it draws now.
QRectF wordsOf(const lintel::platform::Button* b) {
  const QString shown = b->drawnTitle();
  // An empty rectangle starts at 0, so a button that draws no words fails the 4-point check and
  // does not pass by accident.
  if (shown.isEmpty()) return {};
  const QRectF tr = b->titleRectForContentRect(b->contentRectForBounds(QRectF(b->rect())));
  const QFontMetricsF fm(b->titleFont());
  // Words wider than their rectangle are held to its width, so the start is measured from the
  // rectangle's edge and not from beyond it.
  const double wide = std::min(tr.width(), fm.horizontalAdvance(shown));
  // Centres the line of text vertically and goes down by the ascent: with a centre at 20, a height
  // of 16 and an ascent of 12, the baseline is 20 - 8 + 12 = 24. The tight rectangle is relative
  // to that baseline, its top being negative for letters above it.
  const double baseline = tr.center().y() - fm.height() / 2 + fm.ascent();
  const QRectF tight = fm.tightBoundingRect(shown);
  return QRectF(tr.center().x() - wide / 2 + std::max(0.0, tight.left()), baseline + tight.top(), std::min(wide, tight.width()),
                tight.height());
}

// The screen's two buttons at every window shape, in both languages: each word drawn whole, at
// a legible size, 4 points inside its button's face (at 320 "Remove the viewer" ran from its red
// face's left edge to 4 points from its right).
TEST_F(SettingsTest, RestartAndRemoveKeepTheirWordsInsideTheirFaces) {
  const std::string before = lintel::platform::currentLanguage();
  const QSize sizes[] = {{320, 568}, {375, 667}, {568, 280}, {568, 320}, {667, 375}, {375, 900}, {1280, 400}};
  for (const char* language : {"zh-Hans", "en"}) {
    SCOPED_TRACE(language);
    // Set before the settings open, so that the screen is built in this language. The window goes
    // back to 375 x 667 first because the previous language ended at 1280 x 400.
    lintel::platform::setLanguage(language);
    window->resize(375, 667);
    settle();
    DeviceManageViewController* s = openSettings();
    ASSERT_NE(s, nullptr);
    for (QSize size : sizes) {
      SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
      window->resize(size);
      settle();
      for (lintel::platform::Button* b : {s->rebootBtn(), s->deleBtn()}) {
        const QRectF words = wordsOf(b);
        const std::string name = b->currentTitle().toStdString();
        // Equal only when the title is drawn unshortened; without this check a cut title could
        // meet the margins below.
        EXPECT_EQ(b->drawnTitle(), b->currentTitle());
        // QFontInfo reports the font really in use, which can differ from the size that was asked
        // for.
        EXPECT_GE(QFontInfo(b->titleFont()).pixelSize(), 9) << name;
        // The words are in the button's own coordinates, so their left edge is itself the left
        // margin. The right margin is the width less their right edge: words from 10 to 95 in a
        // 100-point face leave 10 and 5.
        EXPECT_GE(words.left(), 4) << name << " starts " << words.left() << " points inside its " << b->width() << "-point face";
        EXPECT_GE(b->width() - words.right(), 4) << name << " ends " << b->width() - words.right() << " points inside its "
                                                 << b->width() << "-point face";
      }
      if (size.width() == 320) screenshot(window.get(), QStringLiteral("viewer_settings_buttons_320_%1").arg(language));
    }
    // Back to the hub, so the next language starts from a new page and not from one built in this
    // language.
    nav->popToRootViewControllerAnimated(false);
    settle();
  }
  // The language is shared by the whole process, so later tests would otherwise run in English.
  lintel::platform::setLanguage(before);
  window->resize(375, 667);
  settle();
}

TEST_F(SettingsTest, RebootAndRemoveAskFirstAndRemovingClearsTheViewersFilesOnlyWhenTheCloudAgrees) {
  // The viewer's snapshots and sound flag.
  const QString folder = QDir(model().getPhotoDirectryPath()).filePath("D1");
  // Only the file's presence matters, so its content need not be a real picture. The folder is
  // named after the uid D1, as is the end of the flag's key.
  QDir().mkpath(folder);
  QFile shot(folder + "/2023-11-15 06:13:20.jpg");
  ASSERT_TRUE(shot.open(QIODevice::WriteOnly));
  shot.write("jpeg");
  shot.close();
  UserDefaults::standardUserDefaults().setObject(Value("YES"), "MicrophoneOffD1");

  DeviceManageViewController* s = openSettings();
  ASSERT_NE(s, nullptr);
  windowClick(s->rebootBtn());
  press(alert("rebootAlert"), 0);  // cancel
  windowClick(s->rebootBtn());
  press(alert("rebootAlert"), 1);
  ASSERT_TRUE(pump([&] { return requests("restart_device") == 1; }));
  EXPECT_EQ(cloud.receivedWithMethod("restart_device").last().value("to").toString(), "D1");

  // Refused (4005): a toast, files kept, still here.
  cloud.setReply(QStringLiteral("rmbdy_req"), [](const QJsonObject&) {
    return QList<QJsonObject>{{{"method", "rmbdy_result"}, {"code", 4005}}};
  });
  windowClick(s->deleBtn());
  auto* ask = alert("removeAlert");
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(ask->title(), text("removeDevice"));
  press(ask, 1);
  ASSERT_TRUE(pump([&] { return !log.toasts.empty(); }));
  EXPECT_EQ(log.toasts.back(), "删除设备失败");
  EXPECT_EQ(cloud.receivedWithMethod("rmbdy_req").last().value("bid").toString(), "B1");
  // A refusal must leave local data alone, as the viewer still belongs to the account. The same
  // folder and flag are then used to show that they go once the cloud agrees.
  EXPECT_TRUE(QFile::exists(shot.fileName()));
  EXPECT_FALSE(UserDefaults::standardUserDefaults().objectForKey("MicrophoneOffD1").isNull());
  EXPECT_EQ(nav->viewControllers().back(), s);

  // Agreed (the fake's 4000): the folder and the flag go, back at the hub.
  cloud.setReply(QStringLiteral("rmbdy_req"), [](const QJsonObject&) {
    return QList<QJsonObject>{{{"method", "rmbdy_result"}, {"code", 4000}}};
  });
  windowClick(s->deleBtn());
  press(alert("removeAlert"), 1);
  // The return to the hub is the sign that the agreement was handled, so the files and the flag
  // are checked only after it.
  ASSERT_TRUE(pump([&] { return nav->viewControllers().back() == hub; }));
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_TRUE(UserDefaults::standardUserDefaults().objectForKey("MicrophoneOffD1").isNull());
}

}  // namespace
