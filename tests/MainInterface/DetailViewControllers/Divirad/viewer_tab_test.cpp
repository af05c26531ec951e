// The viewer tab, the binding screen and the viewer's page, with the hub, against the fake
// kit cloud (and the fake gateway maker's cloud for the push reminder), in virtual time:
// loading the list (logged in or not), tiles and badges, the bar button by user mode, the
// manager password, opening a page; the QR code read back by zbarimg and the binding
// messages; the page's state, buttons, remind switch and re-call guard.
#include <QDir>
#include <QJsonArray>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QTest>

#include "Common/DiviradButton.h"
#include "Common/MessageTips.h"
#include "MainInterface/DetailViewControllers/Divirad/AlarmInfoViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/DeviceManageViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/SnapshotViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/VisitorlogViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/DiviradDetailViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKAddDeviceViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKVideoCallController.h"
#include "MainInterface/DetailViewControllers/Sensor/ZqNudgerModel.h"
#include "history_fixture.h"
#include "MainInterface/ManagerPasswordViews.h"
#include "fakes/qt/FakeGatewayCloud.h"
#include "fakes/qt/SimulatedDoorViewer.h"
#include "platform/ui/alert_view.h"
#include "platform/qt/localized_text.h"
#include "support/screen_checks.h"
#include "support/stun_server.h"
#include "support/temp_dir.h"
#include "support/ui_test.h"
#include "support/window_wheel.h"
#include "viewer_stage.h"

using namespace viewertest;
using lintel::platform::alpha;
using lintel::testing::screenshot;
using lintel::testing::tap;

namespace {

class ViewerTabTest : public ViewerStage {
 protected:
  void SetUp() override {
    ViewerStage::SetUp();
    YKDiviradViewController::resetPushReminderForTests();
    UserDefaults::standardUserDefaults().setObject(Value("YES"), "PushReminedSet");  // no reminder here
    for (const char* key : {"B2", "D1=MessageRemind"}) UserDefaults::standardUserDefaults().removeObjectForKey(key);
    hub->setUserName(QStringLiteral("alice"));
    tab = qobject_cast<YKDiviradViewController*>(hub->viewControllers()[3]);
  }
  void TearDown() override {
    UserDefaults::standardUserDefaults().removeObjectForKey("PushReminedSet");
    // A test that stopped early must not leave the push model asking a fixture that is gone.
    ZqNudgerModel::sharedInstanced().setHubAccountHook({});
    ViewerStage::TearDown();
  }
  void showTab() {
    hub->setSelectedIndex(3);
    settle();
  }
  DiviradCell* tile(int i) const {
    return static_cast<DiviradCell*>(tab->collectionView()->cellForItemAtIndexPath(lintel::platform::IndexPath::forItem(i, 0)));
  }
  lintel::platform::AlertView* alertNamed(const QString& name) const {
    for (auto* a : window->findChildren<lintel::platform::AlertView*>())
      if (a->objectName() == name && a->isVisible()) return a;
    return nullptr;
  }
  // The binding screen pushed from the tab in manager mode.
  YKAddDeviceViewController* openBinding() {
    hub->setTheCurrentLoginMode(1);
    showTab();
    tap(tab->editButton());
    settle();
    advance(400);
    return qobject_cast<YKAddDeviceViewController*>(nav->viewControllers().back());
  }
  YKDiviradViewController* tab = nullptr;
};

TEST_F(ViewerTabTest, TheTabListsTheCloudsViewersOnlineOrDimmedWithTheirBadges) {
  login();
  UserDefaults::standardUserDefaults().setObject(Value("12"), "B1");
  UserDefaults::standardUserDefaults().setObject(Value("0"), "B2");
  showTab();
  ASSERT_TRUE(pump([&] { return tab->listArray().size() == 2; }));
  EXPECT_EQ(requests("bdylist"), 1);
  EXPECT_EQ(tab->collectionView()->geometry(), QRect(0, 0, 375, 554));
  ASSERT_TRUE(tile(0) && tile(1));
  EXPECT_EQ(tile(0)->size(), QSize(115, 165));
  EXPECT_EQ(tile(0)->nameLabel()->text(), "Front door");
  EXPECT_TRUE(tile(0)->isOnline());
  EXPECT_EQ(alpha(tile(0)->bgImageView()), 0);
  EXPECT_EQ(tile(0)->onlineModel()->uid(), "D1");
  EXPECT_TRUE(tile(0)->alarmLabel()->isVisible());
  EXPECT_EQ(tile(0)->alarmLabel()->text(), "12");
  EXPECT_EQ(tile(1)->nameLabel()->text(), "DV0002");  // an empty nick shows the name
  EXPECT_FALSE(tile(1)->isOnline());
  EXPECT_DOUBLE_EQ(alpha(tile(1)->bgImageView()), 0.3);
  EXPECT_EQ(tile(1)->onlineModel(), nullptr);
  EXPECT_FALSE(tile(1)->alarmLabel()->isVisible());  // "0"
  EXPECT_EQ(hub->naviItem()->title(), "猫眼列表");
  EXPECT_EQ(hub->naviItem()->rightBarButtonItem()->title(), "配置");
  screenshot(window.get(), QStringLiteral("viewer_tab"));

  // A new alarm re-reads the badges.
  fromCloud({{"method", "newalm"}, {"aid", "A9"}, {"bid", "B2"}, {"uid", "D2"}});
  EXPECT_TRUE(tile(1)->alarmLabel()->isVisible());
  EXPECT_EQ(tile(1)->alarmLabel()->text(), "1");

  // Empty "onlines": every tile dimmed, and reused tiles keep no online entry.
  cloud.setReply(QStringLiteral("bdylist"), [](const QJsonObject&) {
    return QList<QJsonObject>{{{"method", "bdylist"},
                               {"bdylist", QJsonArray{QJsonObject{{"bid", "B1"}, {"name", "DV0001"}, {"nick", "Front door"}},
                                                      QJsonObject{{"bid", "B2"}, {"name", "DV0002"}}}},
                               {"onlines", QJsonArray{}}}};
  });
  hub->setSelectedIndex(0);
  settle();
  showTab();  // every appearance asks again
  ASSERT_TRUE(pump([&] { return requests("bdylist") == 2 && tab->onlineArray().isEmpty(); }));
  for (int i = 0; i < 2; ++i) {
    EXPECT_DOUBLE_EQ(alpha(tile(i)->bgImageView()), 0.3) << i;
    EXPECT_EQ(tile(i)->onlineModel(), nullptr) << i;
  }
}

TEST_F(ViewerTabTest, PullingTheGridDownAsksAgainUntilTheListArrives) {
  login();
  showTab();
  ASSERT_TRUE(pump([&] { return tab->listArray().size() == 2; }));
  cloud.setReply(QStringLiteral("bdylist"), [](const QJsonObject&) { return QList<QJsonObject>{}; });
  QWidget* content = tab->collectionView()->findChild<QWidget*>("collectionContent");
  ASSERT_NE(content, nullptr);
  lintel::testing::swipe(content, QPoint(200, 300), QPoint(200, 500));  // between the tiles
  auto* header = tab->collectionView()->refreshHeader();
  ASSERT_TRUE(header->isRefreshing());
  EXPECT_EQ(header->text(), "正在刷新…");
  ASSERT_TRUE(pump([&] { return requests("bdylist") == 2; }));
  roundTripToTheCloud();
  EXPECT_TRUE(header->isRefreshing());  // no answer: it keeps refreshing
  fromCloud({{"method", "bdylist"}, {"bdylist", QJsonArray{}}, {"onlines", QJsonArray{}}});
  EXPECT_FALSE(header->isRefreshing());
  EXPECT_TRUE(tab->listArray().isEmpty());
}

TEST_F(ViewerTabTest, TileSizesFollowTheShorterSide) {
  const struct {
    int s;
    QSize size;
  } cases[] = {{320, {96, 146}}, {375, {115, 165}}, {414, {128, 178}}, {768, {135, 175}}};
  for (const auto& c : cases) EXPECT_EQ(YKDiviradViewController::tileSize(c.s), c.size) << c.s;
}

TEST_F(ViewerTabTest, LoggedOutTheTabLogsInAndAsksOnTheLoginWhileItShows) {
  cloud.setLoginFailureCode(4003);  // the login is answered, with a failure
  showTab();
  ASSERT_TRUE(pump([&] { return cloud.connections() >= 1 && requests("bdylist") >= 1; }));
  EXPECT_TRUE(cloud.webSocketUrls().first().toString().contains("alice") ||
              cloud.httpRequests().first().query().contains("alice"));
  // A "login" while another tab shows asks for nothing.
  hub->setSelectedIndex(0);
  settle();
  const int asked = requests("bdylist");
  post({{"method", "login"}, {"code", 4000}});
  roundTripToTheCloud();
  EXPECT_EQ(requests("bdylist"), asked);
}

TEST_F(ViewerTabTest, TheBarButtonBindsInManagerModeOrAsksForThePassword) {
  login();
  // The gateway tells its manager password when asked.
  auto& gateway = ManagerPasswordNeighbours::shared();
  gateway.getUserString = [] { return 1; };
  gateway.useString = [] { return std::optional<QString>("8642"); };
  gateway.setTheCurrentLoginMode = [this](qint64 mode) { hub->setTheCurrentLoginMode(mode); };
  showTab();
  EXPECT_EQ(tab->editButton()->currentTitle(), "配置");
  tap(tab->editButton());
  settle();
  auto* prompt = window->findChild<InputManagerPasswdView*>();
  ASSERT_NE(prompt, nullptr);
  prompt->textField()->setText(QStringLiteral("8642"));
  tap(prompt->findChild<lintel::platform::Button*>("sureBtn"));
  for (int i = 0; i < 10 && hub->theCurrentLoginMode() != 1; ++i) {
    lintel::platform::drainGlobalQueues();
    advance(100);
  }
  ManagerPasswordNeighbours::shared() = ManagerPasswordNeighbours{};
  EXPECT_EQ(hub->theCurrentLoginMode(), 1);
  EXPECT_EQ(tab->editButton()->currentTitle(), "添加");  // at once
  advance(400);  // the prompt and its backdrop fade out: until then they take every touch
  EXPECT_EQ(window->findChild<InputManagerPasswdView*>(), nullptr);
  tap(tab->editButton());
  settle();
  advance(400);
  EXPECT_NE(qobject_cast<YKAddDeviceViewController*>(nav->viewControllers().back()), nullptr);
}

// In English the bar button's "Settings" is drawn at a readable size (it was shrunk to about 9
// points in its 50-point button), on the tab and on a viewer's page: the button widens instead,
// as the device tab's does.
TEST_F(ViewerTabTest, TheBarButtonsTitleReadsAtALegibleSize) {
  struct LanguageBack {
    std::string was = lintel::platform::currentLanguage();
    ~LanguageBack() { lintel::platform::setLanguage(was); }
  } back;
  lintel::platform::setLanguage("en");
  login();
  showTab();
  auto* button = tab->editButton();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->currentTitle(), "Settings");
  EXPECT_GE(button->titleFont().pixelSize(), 14);
  EXPECT_EQ(button->drawnTitle(), "Settings");

  ASSERT_TRUE(pump([&] { return tab->listArray().size() == 2; }));
  tap(tile(0));
  settle();
  advance(400);
  auto* page = qobject_cast<DiviradDetailViewController*>(nav->viewControllers().back());
  ASSERT_NE(page, nullptr);
  auto* pageButton = page->view()->window()->findChild<lintel::platform::Button*>(QStringLiteral("detailSettingsButton"));
  ASSERT_NE(pageButton, nullptr);
  EXPECT_GE(pageButton->titleFont().pixelSize(), 14);
  EXPECT_EQ(pageButton->drawnTitle(), "Settings");
}

// The bar button takes the size of its word whenever its word changes: after manager mode is
// entered ("Add") and left with the hub's Exit ("Settings"), the button is as wide as a fresh
// one, its title at the same readable size with room inside its border, in both languages.
TEST_F(ViewerTabTest, TheBarButtonIsSizedToItsWordAfterManagerModeIsLeft) {
  struct LanguageBack {
    std::string was = lintel::platform::currentLanguage();
    ~LanguageBack() { lintel::platform::setLanguage(was); }
  } back;
  login();
  for (const char* language : {"en", "zh-Hans"}) {
    SCOPED_TRACE(language);
    lintel::platform::setLanguage(language);
    hub->setTheCurrentLoginMode(0);
    hub->setSelectedIndex(0);
    settle();
    showTab();
    lintel::platform::Button* fresh = tab->editButton();
    ASSERT_NE(fresh, nullptr);
    const QString settings = fresh->currentTitle();
    const QSize freshSize = fresh->size();
    const int freshFont = fresh->titleFont().pixelSize();

    hub->setTheCurrentLoginMode(1);
    hub->reloadTheDetailsTableView();
    settle();
    EXPECT_EQ(tab->editButton()->currentTitle(), lintel::platform::text("add"));
    tap(hub->exitButton());
    settle();
    advance(400);
    ASSERT_EQ(hub->theCurrentLoginMode(), 0);
    lintel::platform::Button* button = tab->editButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->currentTitle(), settings);
    EXPECT_EQ(button->size(), freshSize);
    EXPECT_EQ(button->titleFont().pixelSize(), freshFont);
    EXPECT_EQ(button->drawnTitle(), settings);
    // The word keeps room inside the border on both sides, and the button stands in the bar.
    EXPECT_LE(QFontMetrics(button->titleFont()).horizontalAdvance(settings) + 8, button->width());
    EXPECT_TRUE(lintel::testing::shownInside(button, window.get()));
    screenshot(window.get(), QStringLiteral("viewer_tab_after_manager_mode_%1").arg(language));
  }
}

TEST_F(ViewerTabTest, ATapOpensTheViewersPageWithItsIds) {
  login();
  showTab();
  ASSERT_TRUE(pump([&] { return tab->listArray().size() == 2; }));
  const struct {
    int item;
    const char* uid;
    const char* name;
    const char* num;
    const char* bid;
  } cases[] = {{0, "D1", "Front door", "DV0001", "B1"}, {1, "", "DV0002", "DV0002", "B2"}};
  for (const auto& c : cases) {
    tap(tile(c.item));
    settle();
    advance(400);
    auto* page = qobject_cast<DiviradDetailViewController*>(nav->viewControllers().back());
    ASSERT_NE(page, nullptr) << c.item;
    EXPECT_EQ(page->uid(), c.uid);
    EXPECT_EQ(page->deviceName(), c.name);
    EXPECT_EQ(page->deviceNum(), c.num);
    EXPECT_EQ(page->bid(), c.bid);
    nav->popViewControllerAnimated(false);
    settle();
  }
}

TEST_F(ViewerTabTest, ThePushReminderAsksOnceAndTurnsOfflinePushOn) {
  UserDefaults::standardUserDefaults().removeObjectForKey("PushReminedSet");
  UserDefaults::standardUserDefaults().setObject(
      Value(lintel::platform::Array{Value(lintel::platform::Dictionary{{"usernamekey", Value("1234")}})}),
      "usernameandpassworduserdefaults");
  lintel::testing::FakeGatewayCloud gatewayCloud;  // no lock registered: the answer is NO
  lintel::testing::useCloud(gatewayCloud);
  hub->setUserName(QStringLiteral("1234"));
  hub->setPassWord(QStringLiteral("pw"));
  ZqNudgerModel::sharedInstanced().setHubAccountHook([this] { return std::make_pair(hub->userName(), hub->passWord()); });
  UserDefaults::standardUserDefaults().removeObjectForKey("AppRemotePushSetted");
  showTab();
  // The search's answer has been taken once it stored "NO" (a loaded machine may take long).
  ASSERT_TRUE(pump([&] { return UserDefaults::standardUserDefaults().stringForKey("AppRemotePushSetted") == "NO"; }));
  EXPECT_EQ(alertNamed("offlinePushPrompt"), nullptr);
  advance(1000);
  auto* prompt = alertNamed("offlinePushPrompt");
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->title(), "是否开启离线消息推送");
  tap(prompt->findChild<QWidget*>("alertButton1"));  // "开启"
  settle();
  EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("AppRemotePushSetted"), "YES");
  ASSERT_FALSE(push->tags.empty());
  EXPECT_EQ(push->tags.back(), (std::set<std::string>{"1234", "1234__DBAlarm", "1234__DBCall"}));
  // A later appearance asks nothing.
  hub->setSelectedIndex(0);
  settle();
  showTab();
  advance(2000);
  settle();
  EXPECT_EQ(alertNamed("offlinePushPrompt"), nullptr);
  ZqNudgerModel::sharedInstanced().setHubAccountHook({});
}

// ---- binding --------------------------------------------------------------------------------------

// The hub's mode can change while the binding screen is pushed over it (a login on the gateway
// link): the bar keeps showing the binding screen's back button alone, and Back shows the exit
// button as the mode of that moment says.
TEST_F(ViewerTabTest, AModeSetUnderThePushedBindingScreenLeavesItsBackButtonAlone) {
  login();
  for (const qint64 mode : {qint64(1), qint64(0)}) {
    SCOPED_TRACE(mode);
    YKAddDeviceViewController* bind = openBinding();
    ASSERT_NE(bind, nullptr);
    QWidget* back = window->findChild<QWidget*>(QStringLiteral("addBackButton"));
    ASSERT_NE(back, nullptr);
    hub->setTheCurrentLoginMode(0);
    hub->setTheCurrentLoginMode(mode);
    settle();
    EXPECT_FALSE(hub->exitButton()->isVisible());
    EXPECT_TRUE(back->isVisible());
    screenshot(window.get(), QStringLiteral("binding_after_a_mode_change_%1").arg(mode));
    nav->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(hub->exitButton()->isVisible(), mode == 1);
  }
}

TEST_F(ViewerTabTest, BindingShowsTheCodeAllowsEveryRequestAndReturnsAfterSuccess) {
  if (!lintel::testing::have_program("zbarimg")) GTEST_SKIP() << "zbarimg is needed";
  window->resize(320, 568);
  login(QStringLiteral("1234"));
  std::optional<QString> wifi;
  YKDiviradModel::setFetchSSIDHookForTests([&wifi] { return wifi; });
  YKAddDeviceViewController* bind = openBinding();
  ASSERT_NE(bind, nullptr);
  YKAddView* v = bind->addView();
  EXPECT_EQ(v->qrView()->geometry(), QRect(20, 130, 280, 280));
  EXPECT_EQ(v->qrCodeImageView()->size(), QSize(240, 240));

  // No Wi-Fi known to the system: the prompt asks for the network's name too; confirmed
  // without one, it says so and makes no code.
  tap(v->boundButton());
  auto* asks = alertNamed("wifiPasswordPrompt");
  ASSERT_NE(asks, nullptr);
  EXPECT_EQ(asks->message(), tableText("bindWifiNameAndPassword"));
  EXPECT_EQ(asks->textFieldAtIndex(0)->text(), "");
  EXPECT_EQ(asks->textFieldAtIndex(1)->echoMode(), QLineEdit::Password);
  advance(400);  // faded in
  screenshot(window.get(), QStringLiteral("binding_prompt_no_wifi"));
  asks->clickButton(1);
  settle();
  advance(400);
  ASSERT_NE(window->findChild<MessageTipView*>(), nullptr);
  EXPECT_TRUE(tipReads(window.get(), tableText("bindWifiNameMissing")));
  EXPECT_FALSE(v->qrView()->isVisible());
  EXPECT_TRUE(v->boundButton()->isVisible());
  ASSERT_TRUE(tapTipsAway(window.get()));

  lintel::testing::TempDir dir;
  // The network the system names is filled in (and kept, or changed by the user); with none
  // known, the typed name goes into the code.
  const struct {
    std::optional<QString> known;
    const char* typed;  // nullptr: the name is left as filled in
    const char* password;
    const char* payload;
  } cases[] = {{QStringLiteral("Home"), nullptr, "pw", "1234;Home;pw;7d91b3e40c58f2a6"},
               {QStringLiteral("Home"), nullptr, "", "1234;Home;;7d91b3e40c58f2a6"},
               {QStringLiteral("Home"), "Attic", "pw", "1234;Attic;pw;7d91b3e40c58f2a6"},
               {std::nullopt, "Cellar 2.4", "pw", "1234;Cellar 2.4;pw;7d91b3e40c58f2a6"}};
  bool first = true;
  for (const auto& c : cases) {
    if (!first) {  // a new code needs the screen opened again
      nav->popViewControllerAnimated(false);
      settle();
    }
    YKAddDeviceViewController* screen = first ? bind : openBinding();
    first = false;
    YKAddView* view = screen->addView();
    wifi = c.known;
    tap(view->boundButton());
    auto* prompt = alertNamed("wifiPasswordPrompt");
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->message(), c.known ? "当前wifi：Home 请输入密码：" : tableText("bindWifiNameAndPassword"));
    EXPECT_EQ(prompt->textFieldAtIndex(0)->text(), c.known.value_or(QString()));
    if (c.typed) prompt->textFieldAtIndex(0)->setText(QString::fromUtf8(c.typed));
    prompt->textFieldAtIndex(1)->setText(QString::fromUtf8(c.password));
    prompt->clickButton(1);
    settle();
    advance(400);  // the prompt has faded out
    EXPECT_TRUE(view->boundButton()->isHidden());
    EXPECT_TRUE(view->qrView()->isVisible());
    // As a camera sees it: the code over the white panel.
    const QString png = QString::fromStdString(dir.file(std::string("code") + c.payload + ".png"));
    const QImage code = view->qrCodeImageView()->image().toImage();
    ASSERT_FALSE(code.isNull());
    QImage onScreen(code.size() + QSize(80, 80), QImage::Format_RGB32);
    onScreen.fill(Qt::white);
    QPainter painter(&onScreen);
    painter.drawImage(40, 40, code);
    painter.end();
    ASSERT_TRUE(onScreen.save(png, "PNG"));
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"), png});
    ASSERT_TRUE(zbar.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), c.payload);
    if (&c == &cases[0]) screenshot(window.get(), QStringLiteral("binding_code"));
  }
  YKAddDeviceViewController* screen = qobject_cast<YKAddDeviceViewController*>(nav->viewControllers().back());
  // Every request is allowed.
  fromCloud({{"method", "on_addbdy_req"}, {"reqid", "R7"}});
  fromCloud({{"method", "on_addbdy_req"}, {"reqid", "R8"}});
  ASSERT_TRUE(pump([&] { return requests("on_addbdy_resp") == 2; }));
  EXPECT_TRUE(cloud.received().contains(R"({"method":"on_addbdy_resp","reqid":"R7","allow":1})"));
  EXPECT_TRUE(cloud.received().contains(R"({"method":"on_addbdy_resp","reqid":"R8","allow":1})"));
  // A failure says so; success as text or number says so and returns 3 s later.
  fromCloud({{"method", "on_addbdy_result"}, {"code", 4003}});
  ASSERT_NE(window->findChild<MessageTipView*>(), nullptr);
  bool failureTip = false;
  for (auto* tip : window->findChildren<MessageTipView*>()) failureTip |= tip->message() == "绑定失败，请重试";
  EXPECT_TRUE(failureTip);
  EXPECT_TRUE(tipReads(window.get(), tableText("bindFailed")));
  fromCloud({{"method", "on_addbdy_result"}, {"code", "4000"}});
  EXPECT_EQ(screen->addView()->qrIntroduce()->text(), "绑定成功");
  advance(2999);
  EXPECT_EQ(nav->viewControllers().back(), screen);
  advance(1);
  settle();
  advance(400);
  EXPECT_EQ(nav->viewControllers().size(), 1u);  // back at the tab
  // Leaving before the 3 s: the late return finds nothing to do.
  ASSERT_NE(openBinding(), nullptr);
  fromCloud({{"method", "on_addbdy_result"}, {"code", 4000}});
  nav->popViewControllerAnimated(false);
  settle();
  advance(3000);
  settle();
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  YKDiviradModel::setFetchSSIDHookForTests({});
}

// The binding code in a wide window, read off the window's own picture as a scanner reads the
// screen: the page opened at a phone's size and the window then maximised, the page opened in a
// window already maximised, and the page turned. Where the page is lower than the code, a wheel
// over it brings the code whole into sight first.
TEST_F(ViewerTabTest, TheBindingCodeReadsBackOffAWideWindow) {
  if (!lintel::testing::have_program("zbarimg")) GTEST_SKIP() << "zbarimg is needed";
  const QSize given = window->size();
  login(QStringLiteral("1234"));
  YKDiviradModel::setFetchSSIDHookForTests([] { return std::optional<QString>(QStringLiteral("Home")); });
  lintel::testing::TempDir dir;
  const struct {
    const char* name;
    QSize openedAt, shownAt;
  } cases[] = {{"maximised", {375, 667}, {1280, 800}},
               {"opened_maximised", {1280, 800}, {1280, 800}},
               {"turned", {375, 667}, {667, 375}},
               {"turned_small", {320, 568}, {568, 320}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window->resize(c.openedAt);
    settle();
    YKAddDeviceViewController* bind = openBinding();
    ASSERT_NE(bind, nullptr);
    YKAddView* v = bind->addView();
    tap(v->boundButton());
    auto* prompt = alertNamed("wifiPasswordPrompt");
    ASSERT_NE(prompt, nullptr);
    prompt->textFieldAtIndex(1)->setText(QStringLiteral("pw"));
    prompt->clickButton(1);
    settle();
    advance(400);  // the prompt has faded out
    window->resize(c.shownAt);
    settle();
    advance(400);

    // Scrolled by the wheel, as a person would, until the code lies whole in the page's sight.
    QWidget* sight = v->parentWidget();  // the scroll view's viewport
    ASSERT_NE(sight, nullptr);
    auto inWindow = [&](QWidget* w) { return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()); };
    const QRect seen = inWindow(sight) & window->rect();
    for (int notch = 0; notch < 20 && !seen.contains(inWindow(v->qrCodeImageView())); ++notch) {
      lintel::testing::windowWheel(sight, -1);
      settle();
    }
    ASSERT_TRUE(seen.contains(inWindow(v->qrCodeImageView())))
        << "the code at " << inWindow(v->qrCodeImageView()).y() << " of a page seen from " << seen.y() << " to "
        << seen.bottom();

    const QString png = QString::fromStdString(dir.file(std::string(c.name) + ".png"));
    ASSERT_TRUE(window->grab().save(png, "PNG"));
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"), png});
    ASSERT_TRUE(zbar.waitForFinished(lintel::testing::kPatienceMs));
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), "1234;Home;pw;7d91b3e40c58f2a6");
    nav->popViewControllerAnimated(false);
    settle();
  }
  window->resize(given);
  settle();
  YKDiviradModel::setFetchSSIDHookForTests({});
}

// ---- the viewer's page ------------------------------------------------------------------------------

class DetailPageTest : public ViewerTabTest {
 protected:
  DiviradDetailViewController* openPage(const QString& uid) {
    auto* page = new DiviradDetailViewController;
    page->setUid(uid);
    page->setBid(QStringLiteral("B1"));
    page->setDeviceName(QStringLiteral("Front door"));
    page->setDeviceNum(QStringLiteral("DV0001"));
    nav->pushViewController(page, false);
    settle();
    return page;
  }
};

TEST_F(DetailPageTest, ThePageShowsTheViewersStateFromItsReply) {
  login();
  fromCloud({{"method", "bdylist"},
             {"bdylist", QJsonArray{QJsonObject{{"bid", "B1"}, {"name", "DV0001"}, {"nick", "Front door"}}}},
             {"onlines", QJsonArray{QJsonObject{{"bid", "B1"}, {"uid", "D1"}}}}});
  int replies = 0;
  cloud.setReply(QStringLiteral("deviceinfo"), [&replies](const QJsonObject& r) {
    ++replies;
    return QList<QJsonObject>{{{"method", "deviceinfo_result"}, {"from", r.value("to")}, {"battery_level", 57}, {"wifi_level", 3}}};
  });
  DiviradDetailViewController* page = openPage(QStringLiteral("D1"));
  DiviradDetailView* v = page->detailView();
  EXPECT_FALSE(v->deviceOnline());
  EXPECT_TRUE(v->stateLabel()->text().contains("设备离线"));
  ASSERT_TRUE(pump([&] { return v->deviceOnline(); }));
  EXPECT_EQ(cloud.receivedWithMethod("deviceinfo").last().value("to").toString(), "D1");
  EXPECT_TRUE(v->stateLabel()->text().contains(R"(<span style="color:#00B050">在线</span>)"));
  EXPECT_EQ(v->nameLabel()->text(), "Front door");
  EXPECT_EQ(v->powerLabel()->text(), "57%");
  EXPECT_EQ(v->wifiImageName(), "wifi_icon_3");
  // The first reply of a viewer without a remind value selects the switch and writes "Yes".
  EXPECT_TRUE(v->remindButton()->isSelected());
  EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("D1=MessageRemind"), "Yes");
  // Layout at S = 375.
  EXPECT_EQ(v->bgImageView()->geometry(), QRectF(10, 85.5, 355, 248.5).toRect());
  const double xs[] = {22.5, 147.5, 272.5};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(v->featureButton(100 + i)->geometry(), QRectF(xs[i], 354, 80, 100).toRect()) << i;
  screenshot(window.get(), QStringLiteral("viewer_page"));

  // Battery and Wi-Fi levels.
  const struct {
    int battery, wifi;
    const char* batteryImage;
    const char* wifiImage;
  } levels[] = {{9, 5, "divirad_battery_level_0", "wifi_icon_3"},    {10, -1, "divirad_battery_level_20", "wifi_icon_3"},
                {89, 0, "divirad_battery_level_80", "wifi_icon_0"},  {90, 4, "divirad_battery_level_100", "wifi_icon_4"},
                {-3, 2, "divirad_battery_level_0", "wifi_icon_2"},   {100, 9, "divirad_battery_level_100", "wifi_icon_2"}};
  for (const auto& l : levels) {
    fromCloud({{"method", "deviceinfo_result"}, {"from", "D1"}, {"battery_level", l.battery}, {"wifi_level", l.wifi}});
    EXPECT_EQ(v->eleImageName(), l.batteryImage) << l.battery;
    EXPECT_EQ(v->wifiImageName(), l.wifiImage) << l.wifi;
  }
  EXPECT_EQ(v->powerLabel()->text(), "100%");

  // The remind switch: "关闭" writes "NO".
  tap(v->remindButton());
  auto* alert = alertNamed("remindAlert");
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "Front door");
  alert->clickButton(0);
  EXPECT_FALSE(v->remindButton()->isSelected());
  EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("D1=MessageRemind"), "NO");

  // Each appearance asks again and shows the viewer offline until the reply.
  const int before = replies;
  nav->pushViewController(new AlarmInfoViewController, false);
  settle();
  nav->popViewControllerAnimated(false);
  settle();
  EXPECT_FALSE(v->deviceOnline());
  ASSERT_TRUE(pump([&] { return replies == before + 1 && v->deviceOnline(); }));
}

// The state row (state, battery, its level, the Wi-Fi signal and the reminder's bell) of a
// viewer that has answered, at every window shape the user gives the page, opened there and
// resized there, in both languages: its parts keep 4 points apart and off the window's sides (in
// a low wide window the column is 280 wide and the bell lay over the signal's picture).
TEST_F(DetailPageTest, TheStateRowKeepsItsPartsApartAtEveryWindowShape) {
  const QSize sizes[] = {{320, 568}, {375, 667}, {568, 280}, {568, 320}, {667, 375}, {1280, 400}, {375, 900}};
  const QSize given = window->size();
  struct LanguageBack {
    std::string was = lintel::platform::currentLanguage();
    ~LanguageBack() { lintel::platform::setLanguage(was); }
  } back;
  for (const char* language : {"zh-Hans", "en"}) {
    lintel::platform::setLanguage(language);
    for (QSize size : sizes) {
      for (bool resizedThere : {false, true}) {
        const std::string name = std::string(language) + (resizedThere ? ", resized to " : ", opened at ") +
                                 std::to_string(size.width()) + " x " + std::to_string(size.height());
        SCOPED_TRACE(name);
        window->resize(resizedThere ? QSize(375, 667) : size);
        settle();
        DiviradDetailView* v = openPage(QStringLiteral("D1"))->detailView();
        post({{"method", "deviceinfo_result"}, {"from", "D1"}, {"battery_level", 100}, {"wifi_level", 4}});
        ASSERT_EQ(v->wifiImageName(), "wifi_icon_4");
        window->resize(size);
        settle();
        EXPECT_TRUE(lintel::testing::drawnPartsApart(window.get(), QString::fromStdString(name)));
        const QRect wifi(v->wifiImageView()->mapTo(window.get(), QPoint()), v->wifiImageView()->size());
        const QRect bell(v->remindButton()->mapTo(window.get(), QPoint()), v->remindButton()->size());
        EXPECT_GE(bell.left() - (wifi.right() + 1), 4) << "the bell " << bell.left() << " after the signal's " << wifi.right() + 1;
        nav->popViewControllerAnimated(false);
        settle();
      }
    }
  }
  window->resize(given);
  settle();
}

TEST_F(DetailPageTest, TheAlarmButtonClearsTheUnreadCountAndOpensTheList) {
  UserDefaults::standardUserDefaults().setObject(Value("12"), "B1");
  DiviradDetailViewController* page = openPage(QStringLiteral("D1"));
  DiviradDetailView* v = page->detailView();
  post({{"method", "deviceinfo_result"}, {"from", "D1"}, {"battery_level", 50}});
  EXPECT_TRUE(v->featureButton(100)->numLabel()->isVisible());
  EXPECT_EQ(v->featureButton(100)->numLabel()->text(), "12");
  // A new alarm of any viewer makes the page re-read its own count.
  UserDefaults::standardUserDefaults().setObject(Value("0"), "B1");
  post({{"method", "newalm"}, {"aid", "A1"}, {"bid", "B7"}, {"uid", "D7"}});
  EXPECT_FALSE(v->featureButton(100)->numLabel()->isVisible());
  UserDefaults::standardUserDefaults().setObject(Value("3"), "B1");
  v->reloadButtonNum();
  tap(v->featureButton(100));
  settle();
  advance(400);
  EXPECT_FALSE(v->featureButton(100)->numLabel()->isVisible());
  EXPECT_TRUE(UserDefaults::standardUserDefaults().objectForKey("B1").isNull());
  auto* alarms = qobject_cast<AlarmInfoViewController*>(nav->viewControllers().back());
  ASSERT_NE(alarms, nullptr);
  EXPECT_EQ(alarms->deviceBid(), "B1");
}

TEST_F(DetailPageTest, TheVisitorAndSnapshotButtonsOpenTheirScreensForThisViewer) {
  login();
  DiviradDetailViewController* page = openPage(QStringLiteral("D1"));
  ASSERT_TRUE(pump([&] { return page->detailView()->deviceOnline(); }));
  lintel::testing::windowClick(page->detailView()->featureButton(101));
  settle();
  advance(400);
  auto* visitors = qobject_cast<VisitorlogViewController*>(nav->viewControllers().back());
  ASSERT_NE(visitors, nullptr);
  EXPECT_EQ(visitors->deviceBid(), "B1");
  EXPECT_EQ(visitors->deviceName(), "Front door");
  nav->popViewControllerAnimated(false);
  settle();
  lintel::testing::windowClick(page->detailView()->featureButton(102));
  settle();
  advance(400);
  auto* snapshots = qobject_cast<SnapshotViewController*>(nav->viewControllers().back());
  ASSERT_NE(snapshots, nullptr);
  EXPECT_EQ(snapshots->deviceUid(), "D1");
}

TEST_F(DetailPageTest, AnOfflineViewerOnlyOpensItsSettings) {
  DiviradDetailViewController* page = openPage(QString());
  DiviradDetailView* v = page->detailView();
  struct {
    QWidget* control;
    const char* tip;
  } cases[] = {{v->playButton(), "设备离线，请检查设备"},
               {v->featureButton(100), "设备离线，请检查设备"},
               {v->featureButton(101), "设备离线，请检查设备"},
               {v->featureButton(102), "设备离线，请检查设备"},
               {v->remindButton(), "设备不在线，请检查设备后重试"}};
  for (const auto& c : cases) {
    tap(c.control);
    settle();
    EXPECT_EQ(lastTip(page->view()), c.tip);
    EXPECT_TRUE(tipReads(page->view(), c.tip));
    EXPECT_EQ(nav->viewControllers().back(), page);
    EXPECT_EQ(page->presentedViewController(), nullptr);
    ASSERT_TRUE(tapTipsAway(page->view())) << c.tip;
  }
  page->editButtonClidk();
  settle();
  advance(400);
  auto* settings = qobject_cast<DeviceManageViewController*>(nav->viewControllers().back());
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->deviceBid(), "B1");
  EXPECT_EQ(settings->deviceNum(), "DV0001");
  EXPECT_TRUE(settings->deviceUid().isEmpty());
  // Saving an offline viewer's settings says so and stays.
  lintel::testing::windowClick(settings->completeBtn());
  settle();
  EXPECT_EQ(lastTip(settings->view()), "设备不在线或设置尚未读取，请稍后重试");
  EXPECT_TRUE(tipReads(settings->view(), tableText("deviceIsOff")));
  EXPECT_EQ(nav->viewControllers().back(), settings);
  EXPECT_EQ(requests("alarm_set"), 0);
}

TEST_F(DetailPageTest, ThePictureWaitsOutTheRecallGuardThenCallsTheBid) {
  lintel::testing::SimulatedDoorViewer::Options options;
  options.uid = QStringLiteral("D1");
  options.bid = QStringLiteral("B1");
  options.punch = false;
  lintel::testing::SimulatedDoorViewer viewer(cloud, options);
  cloud.setRelayServer(QStringLiteral("127.0.0.1:3480"));
  login();
  DiviradDetailViewController* page = openPage(QStringLiteral("D1"));
  model().videoControllerDic().insert(QStringLiteral("D1"), QStringLiteral("offing"));
  lintel::platform::mainQueue().postAfter(lintel::platform::Millis(3000), [] { YKDiviradModel::sharedIndtanced().videoControllerDic().remove("D1"); });
  tap(page->detailView()->playButton());
  settle();
  EXPECT_EQ(lastTip(page->view()), "距离上一次视频通话时间较短，请稍后重试哦");
  EXPECT_TRUE(tipReads(page->view(), tableText("viewerCallTooSoon")));
  EXPECT_EQ(page->presentedViewController(), nullptr);
  advance(3000);
  tap(page->detailView()->playButton());
  settle();
  advance(500);
  auto* call = qobject_cast<YKVideoCallController*>(page->presentedViewController());
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->bid(), "B1");
  // No reply yet: the live view still knows its viewer.
  ASSERT_NE(call->info(), nullptr);
  EXPECT_EQ(call->info()->from(), "D1");
  ASSERT_TRUE(pump([&] { return !viewer.receivedWith("call", "open").isEmpty(); }));
  EXPECT_EQ(viewer.receivedWith("call", "open").first().value("to").toString(), "B1");
  EXPECT_TRUE(pump([] { return Call::status().callOk; }));  // the viewer answered its bid
}

}  // namespace

// A long viewer name keeps both of its ends on its tile: it wraps at its spaces, and a word
// wider than the tile puts it on one line that loses only its middle.
TEST_F(ViewerTabTest, ALongViewerNameKeepsBothEndsOnItsTile) {
  const QStringList nicks{"MMMMMMMMMMMMMMMMMMMMMMMMMMMMMM2", "Back door by the garden", "龙龙龙龙龙龙龙龙龙龙龙龙龙龙龙龙龙3"};
  cloud.setReply(QStringLiteral("bdylist"), [nicks](const QJsonObject&) {
    QJsonArray list;
    for (int i = 0; i < nicks.size(); ++i)
      list.append(QJsonObject{{"bid", QString("B%1").arg(i + 1)}, {"name", QString("DV000%1").arg(i + 1)}, {"nick", nicks[i]}});
    return QList<QJsonObject>{{{"method", "bdylist"}, {"bdylist", list}, {"onlines", QJsonArray{}}}};
  });
  login();
  showTab();
  ASSERT_TRUE(pump([&] { return tab->listArray().size() == 3; }));
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(tile(i), nullptr);
    EXPECT_EQ(tile(i)->nameLabel()->text(), nicks[i]);
  }
  EXPECT_EQ(tile(0)->nameLabel()->numberOfLines(), 1);
  EXPECT_EQ(tile(1)->nameLabel()->numberOfLines(), 0);  // two words a line
  for (int i : {0, 2}) {
    const QString drawn = tile(i)->nameLabel()->drawnText();
    EXPECT_TRUE(drawn.startsWith(nicks[i].left(1)) && drawn.endsWith(nicks[i].right(1)) && drawn.contains(QChar(0x2026)))
        << drawn.toStdString();
  }
  EXPECT_TRUE(lintel::testing::legible(window.get(), QStringLiteral("viewer_tab_long_names")));
  screenshot(window.get(), QStringLiteral("viewer_tab_long_names"));
}
