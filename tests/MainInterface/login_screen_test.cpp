// The login screen driven like a user, against a fake cloud relay.
#define LINTEL_UI_TEST_MAIN
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include "Common/HelpInfoViewController.h"
#include "MainInterface/RCodeScannerViewController.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/ManagerPasswordViews.h"
#include "app/AppDelegate.h"
#include "platform/ui/application_lifecycle.h"
#include "fakes/fake_udp_responder.h"
#include "login_fixture.h"
#include "platform/qt/composed_text.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/navigation_controller.h"
#include "qr_pictures.h"
#include "support/legibility.h"
#include "support/patience.h"
#include "support/qt_dialogs.h"
#include "support/screen_checks.h"
#include "support/scroll_checks.h"
#include "support/window_wheel.h"

using lintel::testing::screenshot;
using lintel::testing::swipe;
using lintel::testing::tap;
namespace ui = lintel::platform;

TEST_F(LoginTest, EmptyFieldsAreRefusedAndNothingElseHappens) {
  open();
  for (auto [name, pass] : std::vector<std::pair<QString, QString>>{{"", ""}, {"alice", ""}, {"", "secret"}}) {
    type(screen->accountTextView(), name);
    type(screen->passwdTextField(), pass);
    tap(screen->loginBtn());
    settle();
    EXPECT_FALSE(screen->isLoginInProgress());
  }
  EXPECT_EQ(toasts(), QStringList(3, text("namePassIllegal")));
  EXPECT_EQ(hubStarts, 0);
  EXPECT_TRUE(viewerLogins.empty());
  EXPECT_EQ(relay.connections(), 0);
  EXPECT_TRUE(loginDelegate.outcomes.empty());
  EXPECT_TRUE(window->findChildren<QWidget*>("activityBackdrop").isEmpty() ||
              !window->findChild<QWidget*>("activityBackdrop")->isVisible());
}

TEST_F(LoginTest, AGoodLoginPresentsTheHubOnTheDeviceTab) {
  open();
  EXPECT_EQ(hubTab, 0);
  loginAs("alice", "secret");
  EXPECT_EQ(relay.logins().size(), 1u);
  EXPECT_EQ(hubStarts, 1);
  EXPECT_EQ(viewerLogins, std::vector<QString>{"alice"});
  EXPECT_EQ(loginDelegate.outcomes, std::vector<bool>{true});
  EXPECT_EQ(hubUserName, "alice");
  EXPECT_EQ(loginMode, 1);
  EXPECT_EQ(credentials, (QStringList{QString(), QString(), "alice", "secret"}));
  EXPECT_TRUE(credentials[0].isNull());
  EXPECT_EQ(hubTab, 2);
  ASSERT_TRUE(hub);
  EXPECT_EQ(window->topViewController(), screen->theMainNavicationController());
  EXPECT_EQ(screen->theMainNavicationController()->topViewController(), hub.data());
  EXPECT_TRUE(isNowMainInterface);
  EXPECT_TRUE(isStillConnect);
  EXPECT_EQ(hubReloads, 1);
  EXPECT_EQ(names(saved), std::vector<std::string>{"alice"});
  EXPECT_EQ(names(storedAccounts()), std::vector<std::string>{"alice"});
  EXPECT_TRUE(toasts().isEmpty());

  // A second login while the hub shows (an account switch) only reloads the hub.
  screen->connectRemoteGatewayByName("bob", "pw");
  ASSERT_TRUE(loop.runUntil([&] { return loginDelegate.outcomes.size() == 2; }, lintel::testing::kPatience));
  settle();
  EXPECT_EQ(hubReloads, 2);
  EXPECT_EQ(window->presentedViewControllers().size(), 1u);
}

// The application already counts the hub as its main interface while the login screen is on
// top: the login only reloads the hub, and the indicator still goes (loginAs waits for it).
TEST_F(LoginTest, ALoginWhileTheMainInterfaceIsUpReloadsTheHubAndFreesTheWindow) {
  isNowMainInterface = true;
  open();
  loginAs("alice", "secret");
  EXPECT_EQ(loginDelegate.outcomes, std::vector<bool>{true});
  EXPECT_EQ(hubReloads, 1);
  EXPECT_TRUE(isStillConnect);
  EXPECT_EQ(window->topViewController(), screen.data());
}

TEST_F(LoginTest, AWrongPasswordIsToldAndTheLinkReleased) {
  relay.setStatusText("Pass Error");
  saved = accounts({{"A", "a"}});
  open();
  loginAs("alice", "wrong");
  EXPECT_EQ(toasts(), QStringList{text("connectFailedNameOrPassErr")});
  EXPECT_EQ(loginDelegate.outcomes, std::vector<bool>{false});
  EXPECT_TRUE(relay.waitFor([&] { return !relay.connected(); }));
  EXPECT_EQ(link->runningThreads(), 0);
  EXPECT_EQ(window->topViewController(), screen.data());
  EXPECT_EQ(names(saved), std::vector<std::string>{"A"});
  EXPECT_EQ(loginMode, -1);
  EXPECT_TRUE(credentials.isEmpty());
  // The button takes touches again.
  EXPECT_FALSE(screen->loginBtn()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(LoginTest, ARelayThatNeverAnswersTimesOut) {
  // On 127.0.0.1: the IPv4 attempt times out and, the host having no IPv6 address, stays the
  // result.
  relay.setSilent(true);
  open();
  loginAs("alice", "secret");
  EXPECT_EQ(toasts(), QStringList{text("connectOutoffTime")});
  window.reset();
  settle();
  loginDelegate.outcomes.clear();

  // The link's last attempt is the IPv6 one: a relay on ::1 that takes the connection and
  // never says a word.
  lintel::fakes::FakeCloudRelay relay6(lintel::fakes::FakeTcpPeer::Family::IPv6);
  if (!relay6.listening()) GTEST_SKIP() << "no IPv6 loopback";
  relay6.setSilent(true);
  JNI_iOS_SDK::Config config;
  config.cloudHost = config.alternateCloudHost = "::1";
  config.cloudPort = config.alternateCloudPort = config.ipv6CloudPort = relay6.port();
  config.cloudTimeout = ui::Millis(300);
  link = std::make_unique<JNI_iOS_SDK>(config);
  open();
  loginAs("alice", "secret");
  EXPECT_EQ(toasts(), QStringList{text("connectOutoffTime")});
  EXPECT_EQ(loginDelegate.outcomes, std::vector<bool>{false});
  EXPECT_EQ(window->topViewController(), screen.data());
}

TEST_F(LoginTest, ARefusedConnectionSaysTheConnectFailed) {
  relay.stopListening();
  open();
  loginAs("alice", "secret");
  EXPECT_EQ(toasts(), QStringList{text("connectFailed")});
}

TEST_F(LoginTest, LoginsReorderTheSavedAccounts) {
  struct Case {
    const char* name;
    const char* pass;
    std::vector<std::string> after;
  };
  for (const Case& c : std::vector<Case>{{"C", "c", {"C", "B", "A"}}, {"A", "a", {"A", "B", "C"}}, {"D", "d", {"D", "A", "B", "C"}}}) {
    saved = accounts({{"A", "a"}, {"B", "b"}, {"C", "c"}});
    open();
    loginAs(c.name, c.pass);
    EXPECT_EQ(names(saved), c.after) << c.name;
    EXPECT_EQ(names(storedAccounts()), c.after) << c.name;
    logOut();
    window.reset();
    settle();
  }
}

TEST_F(LoginTest, ANewPasswordForASavedNameIsNotStored) {
  saved = accounts({{"A", "a"}, {"B", "b"}});
  open();
  loginAs("B", "newpass");
  EXPECT_EQ(names(saved), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(saved[0]["userpasskey"].string(), "b");
  EXPECT_EQ(storedAccounts()[0]["userpasskey"].string(), "b");
}

TEST_F(LoginTest, WithRememberOffNothingIsStored) {
  saved = accounts({{"A", "a"}, {"B", "b"}});
  open();
  EXPECT_TRUE(remember);  // on whenever the screen is built
  tap(screen->showPasswdBtn());
  EXPECT_FALSE(remember);
  loginAs("B", "b");
  logOut();
  loginAs("Z", "z");
  EXPECT_EQ(names(saved), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(storedAccounts().empty());
  EXPECT_EQ(loginDelegate.outcomes, (std::vector<bool>{true, true}));
}

TEST_F(LoginTest, TheListFillsTheFieldsAndTheFirstAccountStartsThem) {
  saved = accounts({{"A", "a"}, {"B", "b"}, {"C", "c"}});
  open();
  EXPECT_EQ(screen->accountTextView()->text(), "A");
  EXPECT_EQ(screen->passwdTextField()->text(), "a");
  EXPECT_EQ(screen->passwdTextField()->textField()->echoMode(), QLineEdit::Password);
  ui::TableView* list = screen->tableView();
  EXPECT_TRUE(list->isHidden());
  // Nothing of the hidden list is built before it shows.
  EXPECT_EQ(list->numberOfSections(), 0);
  tap(screen->accountListBtn());
  EXPECT_TRUE(list->isVisible());
  EXPECT_EQ(list->geometry(), QRect(75, 290, 225, 3 * 44 + 40));
  EXPECT_EQ(list->geometry().topLeft(), screen->accountTextView()->geometry().bottomLeft() + QPoint(0, 1));
  // The header and its title span the list's whole width, as the rows do.
  QWidget* header = list->headerViewForSection(0);
  ASSERT_NE(header, nullptr);
  const QRect listRect(list->mapTo(window.get(), QPoint(0, 0)), list->size());
  EXPECT_EQ(QRect(header->mapTo(window.get(), QPoint(0, 0)), header->size()), QRect(listRect.topLeft(), QSize(225, 40)));
  EXPECT_EQ(header->findChild<QWidget*>("listHeaderLabel")->geometry(), QRect(0, 0, 225, 40));
  // Its picture was drawn at the header's size.
  auto* headerImage = qobject_cast<ui::ImageView*>(header);
  ASSERT_NE(headerImage, nullptr);
  EXPECT_EQ(headerImage->image().deviceIndependentSize().toSize(), QSize(225, 40));
  EXPECT_EQ(list->cellForRowAtIndexPath({0, 0})->width(), 225);
  screenshot(window.get(), "login_list");
  tap(list->cellForRowAtIndexPath({0, 2}));
  advance(200);
  EXPECT_EQ(screen->accountTextView()->text(), "C");
  EXPECT_EQ(screen->passwdTextField()->text(), "c");
  EXPECT_TRUE(list->isHidden());
}

// The list left open while the window is maximised and restored (and turned): it stays under
// the account field, as wide as it, and its header band and every row's picture span its
// whole width as the window draws them (one colour from the left edge to the right one).
TEST_F(LoginTest, AnOpenListFollowsTheWindow) {
  saved = accounts({{"A", "a"}, {"B", "b"}});
  open();
  tap(screen->accountListBtn());
  ui::TableView* list = screen->tableView();
  ASSERT_TRUE(list->isVisible());
  for (const QSize size : {QSize(1280, 1024), QSize(375, 667), QSize(667, 375), QSize(320, 568)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    window->resize(size);
    settle();
    advance(500);  // a turn's animation has run
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->width(), screen->accountTextView()->width());
    EXPECT_EQ(list->geometry().topLeft(), screen->accountTextView()->geometry().bottomLeft() + QPoint(0, 1));
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double dpr = shot.devicePixelRatio();
    auto colourAt = [&](QWidget* w, int x, int y) {
      const QPoint p = w->mapTo(window.get(), QPoint(x, y));
      return QColor(shot.pixel(QPoint(int(p.x() * dpr), int(p.y() * dpr))));
    };
    QWidget* header = list->headerViewForSection(0);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->width(), list->viewport()->width());
    // Beside the title, at both ends: the band's colour.
    const QColor band = colourAt(header, 3, 3);
    EXPECT_EQ(colourAt(header, header->width() - 3, header->height() - 4), band) << band.name().toStdString();
    EXPECT_GT(band.green(), band.red() + 60) << "teal";
    for (int row : {0, 1}) {
      ui::TableViewCell* cell = list->cellForRowAtIndexPath({0, row});
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->width(), list->viewport()->width());
      const QColor ground = colourAt(cell, cell->width() * 3 / 4, 6);
      EXPECT_EQ(colourAt(cell, cell->width() - 3, 6), ground) << row;
      EXPECT_NE(ground, QColor(Qt::white)) << row;
    }
    screenshot(window.get(), QString("login_list_open_%1x%2").arg(size.width()).arg(size.height()));
  }
}

TEST_F(LoginTest, DeletingTheOnlyRecordClearsTheFieldsAndSwitchesItsPushOff) {
  saved = accounts({{"A", "a"}});
  open();
  tap(screen->accountListBtn());
  ui::TableView* list = screen->tableView();
  ui::TableViewCell* cell = list->cellForRowAtIndexPath({0, 0});
  ASSERT_TRUE(cell);
  swipe(cell, QPoint(200, 22), QPoint(40, 22));
  advance(200);  // the delete button slides in
  auto* del = list->findChild<ui::Button*>("deleteButton");
  ASSERT_TRUE(del);
  ASSERT_TRUE(cell->rect().contains(del->geometry()));
  tap(del);
  settle();
  EXPECT_TRUE(saved.empty());
  EXPECT_TRUE(storedAccounts().empty());
  EXPECT_EQ(screen->accountTextView()->text(), "");
  EXPECT_EQ(screen->passwdTextField()->text(), "");
  EXPECT_EQ(list->height(), 40);
  EXPECT_EQ(removedPushes, (std::vector<std::pair<QString, QString>>{{"A", "a"}}));
}

// A saved account's row reads its words with their colon before the name: on one line where
// both fit, and over the name where a long name needs a line of its own (the name keeping both
// ends), in both languages.
TEST_F(LoginTest, ASavedAccountsRowKeepsItsColonWithALongName) {
  const std::string language = ui::currentLanguage();
  saved = accounts({{"acct7", "a"}, {"upstairs-household-account-4471-0930", "b"}});
  open();
  for (const char* lang : {"en", "zh-Hans"}) {
    SCOPED_TRACE(lang);
    ui::setLanguage(lang);
    // The words as the language writes them before a name, colon included ("Account:").
    const QString composed = ui::composedText("account", QStringLiteral("X"));
    const QString words = composed.left(composed.indexOf('X')).trimmed();
    ASSERT_TRUE(words.endsWith(':') || words.endsWith(QChar(0xFF1A))) << words.toStdString();
    tap(screen->accountListBtn());  // the list shows, filled in the language of the moment
    ui::TableView* list = screen->tableView();
    ASSERT_TRUE(list->isVisible());
    const QString shortRow = list->cellForRowAtIndexPath({0, 0})->textLabel()->drawnText();
    EXPECT_TRUE(shortRow.startsWith(words)) << shortRow.toStdString();
    EXPECT_TRUE(shortRow.endsWith(QStringLiteral("acct7"))) << shortRow.toStdString();
    ui::Label* label = list->cellForRowAtIndexPath({0, 1})->textLabel();
    const QStringList lines = label->drawnText().split('\n');
    ASSERT_EQ(lines.size(), 2) << label->drawnText().toStdString();
    EXPECT_EQ(lines[0], words);
    EXPECT_TRUE(lintel::testing::composedTextReads(label->text(), label->drawnText()));
    screenshot(window.get(), QStringLiteral("login_list_long_name_%1").arg(lang));
    tap(screen->accountListBtn());
    advance(200);
  }
  ui::setLanguage(language);
}

TEST_F(LoginTest, ALongListStopsAtFourTenthsOfTheScreen) {
  for (int i = 0; i < 12; ++i) saved.push_back(accounts({{"n", "p"}})[0]);
  open();
  tap(screen->accountListBtn());
  EXPECT_EQ(screen->tableView()->height(), int(0.4 * 667));
  window->resize(667, 375);
  settle();
  // In landscape it ends on the screen.
  EXPECT_LE(screen->tableView()->geometry().bottom(), 375);
}

TEST_F(LoginTest, PortraitAndLandscapeKeepEveryControlOnScreen) {
  saved = accounts({{"13800138000", "secret"}});
  open();
  EXPECT_EQ(screen->accountTextView()->geometry(), QRect(75, 250, 225, 40));
  EXPECT_EQ(screen->accountListBtn()->geometry(), QRect(300, 250, 40, 40));
  const double passY = 250 + 667.0 / 48 + 40, loginY = passY + 667.0 / 48 + 40, qrY = loginY + 667.0 / 24 + 40;
  EXPECT_EQ(screen->passwdTextField()->geometry(), QRectF(75, passY, 225, 40).toRect());
  EXPECT_EQ(screen->showPasswdBtn()->geometry(), QRectF(300, passY, 40, 40).toRect());
  EXPECT_EQ(screen->loginBtn()->geometry(), QRectF(75, loginY, 225, 40).toRect());
  EXPECT_EQ(screen->scanBarBtn()->geometry(), QRectF(375.0 * 11 / 32, qrY, 375.0 * 11 / 120, 375.0 * 11 / 120).toRect());
  EXPECT_EQ(screen->findGatewayBtn()->geometry(),
            QRectF(375 - 375.0 * 11 / 32 - 375.0 * 5 / 48, qrY, 375.0 * 5 / 48, 37.5).toRect());
  // The row's inner layout: button at (h/4, h/4), field beside it.
  EXPECT_EQ(screen->accountTextView()->imageButton()->geometry(), QRect(10, 10, 20, 20));
  EXPECT_EQ(screen->accountTextView()->textField()->geometry(), QRect(40, 10, 175, 20));
  screenshot(window.get(), "login_portrait");

  window->resize(667, 375);
  advance(400);
  EXPECT_FALSE(screen->isGoingToPortrait());
  const QRect screenRect(0, 0, 667, 375);
  for (QWidget* w : std::vector<QWidget*>{screen->accountTextView(), screen->passwdTextField(), screen->loginBtn(),
                                          screen->accountListBtn(), screen->showPasswdBtn(), screen->scanBarBtn(),
                                          screen->findGatewayBtn()}) {
    EXPECT_TRUE(screenRect.contains(w->geometry())) << w->objectName().toStdString();
    EXPECT_TRUE(w->isVisible());
  }
  EXPECT_EQ(screen->welcomeIamgeView()->geometry(), screenRect);
  EXPECT_LT(screen->passwdTextField()->geometry().bottom(), screen->loginBtn()->geometry().top());
  screenshot(window.get(), "login_landscape");
  window->resize(375, 667);
  advance(400);
  EXPECT_EQ(screen->accountTextView()->geometry(), QRect(75, 250, 225, 40));
}

// The welcome picture fills the window at every shape, and its scene (the moon and the house,
// the picture's middle square) stays whole: upright at both phone sizes, turned, and in a
// maximised desktop window, read from what the picture view drew.
TEST_F(LoginTest, TheWelcomePictureKeepsItsWholeSceneAtEveryWindowShape) {
  open();
  const QSize sizes[] = {{320, 568}, {375, 667}, {667, 375}, {1280, 1024}, {375, 667}};
  for (const QSize& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    window->resize(size);
    advance(400);
    ui::ImageView* picture = screen->welcomeIamgeView();
    ASSERT_EQ(picture->geometry(), QRect(QPoint(0, 0), size)) << "the picture fills the window";
    const QImage shown = picture->grab().toImage();
    const auto drawn = ui::drawnPictures(picture);
    ASSERT_EQ(drawn.size(), 1u);
    const QRectF r = drawn[0].rect;
    EXPECT_TRUE(r.contains(QRectF(picture->rect()))) << "no edge of the window left bare";
    // Where a point of the 1000 x 1000 picture landed.
    auto at = [&](double x, double y) { return QPointF(r.x() + r.width() * x / 1000, r.y() + r.height() * y / 1000).toPoint(); };
    const QRectF scene(at(219, 219), at(781, 781));
    EXPECT_TRUE(QRectF(picture->rect()).adjusted(-1, -1, 1, 1).contains(scene)) << "the scene is cut";
    const QColor moon = shown.pixelColor(at(715, 285)), wall = shown.pixelColor(at(265, 740)),
                 door = shown.pixelColor(at(315, 750));
    EXPECT_GT(moon.red(), 200) << "moon " << moon.name().toStdString();
    EXPECT_GT(qGray(wall.rgb()), 200) << "house " << wall.name().toStdString();
    EXPECT_LT(door.blue(), 100) << "door " << door.name().toStdString();
  }
}

TEST_F(LoginTest, TheLoginButtonTakesOneTapAtATime) {
  relay.setStatusDelay(ui::Millis(200));
  open();
  type(screen->accountTextView(), "alice");
  type(screen->passwdTextField(), "secret");
  lintel::testing::windowClick(screen->loginBtn());
  EXPECT_TRUE(screen->isLoginInProgress());
  // The spinner and "isLoading" are drawn on their dark box, not straight over the fields.
  auto* box = window->findChild<ui::View*>("indicatorBox");
  ASSERT_NE(box, nullptr);
  const QRect boxRect(box->mapTo(window.get(), QPoint(0, 0)), box->size());
  for (const char* name : {"indicatorView", "messageLabel"}) {
    auto* w = box->findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name;
    EXPECT_TRUE(w->isVisible()) << name;
    EXPECT_TRUE(boxRect.contains(QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()))) << name;
  }
  screenshot(window.get(), "login_in_progress");
  screen->buttonClicked(ViewController::kTagLogin);
  ASSERT_TRUE(loop.runUntil([&] { return !screen->isLoginInProgress(); }, lintel::testing::kPatience));
  EXPECT_EQ(hubStarts, 1);
  EXPECT_EQ(relay.connections(), 1);
}

// --- QR codes -------------------------------------------------------------------------------------

class QRLoginTest : public LoginTest {
 protected:
  void SetUp() override {
    LoginTest::SetUp();
    RCodeScannerViewController::setCameraAllowed(false);
  }
  void TearDown() override {
    RCodeScannerViewController::setPictureChooser({});
    RCodeScannerViewController::setCameraAllowed(true);
    LoginTest::TearDown();
  }
  // Opens the scanner and reads a picture of `bytes` through the picture button.
  void scanPictureOf(const std::string& bytes) {
    const QString path = lintel::testing::qrPictureFile(bytes, dir.filePath("code.png"));
    RCodeScannerViewController::setPictureChooser([path](QWidget*) { return path; });
    tap(screen->scanBarBtn());
    advance(400);
    auto* scanner = qobject_cast<RCodeScannerViewController*>(window->topViewController());
    ASSERT_TRUE(scanner);
    ASSERT_TRUE(scanner->pictureButton()->isVisible());
    EXPECT_EQ(scanner->messageLabel()->text(), text("noCamera"));
    tap(scanner->pictureButton());
    advance(400);
  }
  // Opens the login screen in a window of `size` and the scanner from its QR button.
  RCodeScannerViewController* openScannerAt(QSize size) {
    open();
    window->resize(size);
    settle();
    tap(screen->scanBarBtn());
    advance(400);
    return qobject_cast<RCodeScannerViewController*>(window->topViewController());
  }
  QTemporaryDir dir;
};

TEST_F(QRLoginTest, APictureOfALoginCodeFillsTheFieldsAndSavesTheAccount) {
  saved = accounts({{"A", "a"}});
  open();
  scanPictureOf("GTalicepasspassX");
  EXPECT_EQ(window->topViewController(), screen.data());
  EXPECT_EQ(screen->accountTextView()->text(), "alice");
  EXPECT_EQ(screen->passwdTextField()->text(), "passX");
  EXPECT_EQ(names(saved), (std::vector<std::string>{"A", "alice"}));
  EXPECT_EQ(storedAccounts()[1]["userpasskey"].string(), "passX");
  EXPECT_EQ(toasts(), QStringList{text("scanSuccess")});
  EXPECT_EQ(relay.connections(), 0);  // a scan never logs in
}

TEST_F(QRLoginTest, AnEmptyPairIsSavedAndThenRefusedByTheLoginButton) {
  open();
  scanPictureOf("GTpass");
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0]["usernamekey"].string(), "");
  EXPECT_EQ(saved[0]["userpasskey"].string(), "");
  tap(screen->loginBtn());
  settle();
  EXPECT_TRUE(toasts().contains(text("namePassIllegal")));
  EXPECT_EQ(hubStarts, 0);
}

TEST_F(QRLoginTest, TextsThatAreNoLoginCodeChangeNothing) {
  for (const std::string bytes : {"gtalicepassx", "GTalice", "passGTbob"}) {
    saved = accounts({{"A", "a"}});
    open();
    scanPictureOf(bytes);
    EXPECT_EQ(toasts(), QStringList{text("scanBad")}) << bytes;
    EXPECT_EQ(screen->accountTextView()->text(), "A");
    EXPECT_EQ(names(saved), std::vector<std::string>{"A"});
    window.reset();
    settle();
  }
}

TEST_F(QRLoginTest, CameraFramesEndTheScanAtTheFirstCode) {
  open();
  tap(screen->scanBarBtn());
  advance(400);
  auto* scanner = qobject_cast<RCodeScannerViewController*>(window->topViewController());
  ASSERT_TRUE(scanner);
  // The scan line sweeps 2 points a tick inside the frame, down and back.
  const int ticks = scanner->num();
  ASSERT_GT(ticks, 0);
  EXPECT_EQ(scanner->line()->y(), 10 + 2 * ticks);
  advance(20 * (140 - ticks));
  EXPECT_EQ(scanner->num(), 140);
  EXPECT_EQ(scanner->line()->y(), 290);
  advance(20 * 10);
  EXPECT_EQ(scanner->num(), 130);
  QImage blank(640, 480, QImage::Format_RGB32);
  blank.fill(Qt::gray);
  scanner->processFrame(blank);
  EXPECT_EQ(window->topViewController(), scanner);
  advance(200);
  scanner->processFrame(lintel::testing::qrPicture("GTbobpassb0b"));
  advance(400);
  EXPECT_EQ(window->topViewController(), screen.data());
  EXPECT_EQ(screen->accountTextView()->text(), "bob");
  EXPECT_EQ(screen->passwdTextField()->text(), "b0b");
}

TEST_F(QRLoginTest, CancelLeavesEverythingAsItWas) {
  saved = accounts({{"A", "a"}});
  open();
  tap(screen->scanBarBtn());
  advance(400);
  auto* scanner = qobject_cast<RCodeScannerViewController*>(window->topViewController());
  ASSERT_TRUE(scanner);
  screenshot(window.get(), "scanner_no_camera");
  tap(scanner->cancelButton());
  advance(400);
  EXPECT_EQ(window->topViewController(), screen.data());
  EXPECT_EQ(screen->accountTextView()->text(), "A");
  EXPECT_TRUE(toasts().isEmpty());
}

// The scanner is an upright column: opened at one size and shown at another (narrowed, turned
// wide, maximised, restored) it is as wide as the window's shorter side, lies inside the window
// sideways, and scrolls where the window is lower than it, so that its frame and both buttons
// come into sight; the scroll bar stands where the page is, and the picture button still reads.
TEST_F(QRLoginTest, TheScannerStaysWholeAndReachableAtEverySize) {
  const struct {
    const char* name;
    QSize openedAt, shownAt;
  } cases[] = {{"narrowed", {375, 667}, {320, 568}},
               {"turned", {375, 667}, {667, 375}},
               {"maximised", {375, 667}, {1280, 1024}},
               {"restored", {1280, 1024}, {375, 667}},
               {"opened_wide", {568, 320}, {568, 320}},
               {"lowered", {375, 667}, {568, 280}},
               {"opened_low", {568, 280}, {568, 280}}};
  open();
  const QString path = lintel::testing::qrPictureFile("GTbobpassb0b", dir.filePath("code.png"));
  RCodeScannerViewController::setPictureChooser([path](QWidget*) { return path; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screen->accountTextView()->setText(QString());
    window->resize(c.openedAt);
    settle();
    tap(screen->scanBarBtn());
    advance(400);
    auto* scanner = qobject_cast<RCodeScannerViewController*>(window->topViewController());
    ASSERT_TRUE(scanner);
    window->resize(c.shownAt);
    settle();
    advance(400);
    QCoreApplication::sendPostedEvents();  // the scroll view shows or hides its scroll bar

    QScrollArea* scroller = scanner->scroller();
    QWidget* sight = scroller->viewport();
    // The column is as wide as the shorter side, or the scan frame and its margins where the
    // window is wider than it is high.
    const int shorter = std::min(c.shownAt.width(), c.shownAt.height());
    const int wanted = std::min(c.shownAt.width(), std::max(shorter, 320));
    EXPECT_TRUE(lintel::testing::shownInside(sight, window.get()));
    EXPECT_LE(scanner->column()->width(), std::min(wanted, sight->width()));
    EXPECT_GE(scanner->column()->width(), wanted - 20);
    // The frame and the camera's picture lie whole across the column, 10 points in.
    for (QWidget* w : std::initializer_list<QWidget*>{scanner->line()->parentWidget(), scanner->preview()}) {
      EXPECT_GE(w->x(), 10) << w->objectName().toStdString();
      EXPECT_LE(w->geometry().right(), scanner->column()->width() - 1 - 10) << w->objectName().toStdString();
    }
    const bool scrolls = scanner->column()->height() > sight->height();
    EXPECT_EQ(scroller->verticalScrollBar()->isVisible(), scrolls);
    for (QWidget* w : std::initializer_list<QWidget*>{scanner->messageLabel(), scanner->cancelButton(),
                                                      scanner->pictureButton(), scanner->line()->parentWidget()}) {
      const QRect r(w->mapTo(window.get(), QPoint()), w->size());
      EXPECT_GE(r.left(), 0) << w->objectName().toStdString();
      EXPECT_LE(r.right(), window->width() - 1) << w->objectName().toStdString();
    }
    lintel::testing::screenshot(window.get(), QStringLiteral("scanner_%1").arg(c.name));
    if (scrolls) {
      // At the top of the page the scroll bar's thumb stands at the top of its track; dragged
      // down, it takes the page down, to its foot.
      QScrollBar* bar = scroller->verticalScrollBar();
      EXPECT_EQ(bar->value(), 0);
      EXPECT_TRUE(lintel::testing::thumbShowsWhereThePageIs(bar));
      EXPECT_TRUE(lintel::testing::thumbStandsOut(bar));
      const int labelY = scanner->messageLabel()->mapTo(window.get(), QPoint()).y();
      lintel::testing::dragThumbToTheFoot(bar);
      settle();
      EXPECT_EQ(bar->value(), bar->maximum());
      EXPECT_TRUE(lintel::testing::thumbShowsWhereThePageIs(bar));
      EXPECT_TRUE(lintel::testing::thumbStandsOut(bar));
      EXPECT_EQ(scanner->messageLabel()->mapTo(window.get(), QPoint()).y(), labelY - bar->maximum());
    }
    // Every button comes whole into sight, the cancel button and the picture button, which reads.
    for (QWidget* w : std::initializer_list<QWidget*>{scanner->cancelButton(), scanner->pictureButton()}) {
      for (int notch = 0; notch < 20 && !lintel::testing::shownInside(w, window.get()); ++notch) {
        lintel::testing::windowWheel(sight, w->mapTo(window.get(), QPoint()).y() < 0 ? 1 : -1);
        settle();
      }
      EXPECT_TRUE(lintel::testing::shownInside(w, window.get())) << w->objectName().toStdString();
    }
    tap(scanner->pictureButton());
    advance(400);
    EXPECT_EQ(window->topViewController(), screen.data());
    EXPECT_EQ(screen->accountTextView()->text(), "bob");
  }
}

// The scanner's page is light: the status bar's clock, name and battery turn dark over it (the
// login screen beneath keeps them light over its dark picture), at every size, in both languages,
// and light again once the scanner has gone.
TEST_F(QRLoginTest, TheStatusBarReadsOnTheScannersPage) {
  const std::string language = ui::currentLanguage();
  const struct {
    const char* name;
    QSize size;
  } sizes[] = {{"375", {375, 667}}, {"320", {320, 568}}, {"568x280", {568, 280}}};
  for (const char* lang : {"zh-Hans", "en"}) {
    ui::setLanguage(lang);
    for (const auto& c : sizes) {
      SCOPED_TRACE(std::string(lang) + " " + c.name);
      ASSERT_TRUE(openScannerAt(c.size));
      const QString name = QStringLiteral("scanner_status_strip_%1_%2").arg(lang, c.name);
      EXPECT_GE(lintel::testing::strip::statusBarContrast(window.get()), 4.5);
      EXPECT_TRUE(lintel::testing::popUpsLieBelowTheStatusBar(window.get(), name));
      // (Every check of the passes at the phone sizes; 568 x 280 is no size of theirs.)
      if (c.size.height() > 280) screenshot(window.get(), name);
      // (Its cancel button, which a low window scrolls out of sight.)
      qobject_cast<RCodeScannerViewController*>(window->topViewController())->dismissBarScannerViewController();
      advance(400);
      ASSERT_EQ(window->topViewController(), screen.data());
      EXPECT_GE(lintel::testing::strip::statusBarContrast(window.get()), 4.5);
      window.reset();
      settle();
    }
  }
  ui::setLanguage(language);
}

// The scanner's page scrolls below the status strip, as a screen's content starts below its
// bars: the scroll bar of a low window runs from the strip's foot to the window's, and the page
// scrolled to its foot shows nothing of itself under the clock.
TEST_F(QRLoginTest, TheScannersPageScrollsBelowTheStatusStrip) {
  const std::string language = ui::currentLanguage();
  const struct {
    const char* name;
    QSize size;
    bool scrolls;
  } sizes[] = {{"375", {375, 667}, false}, {"320", {320, 568}, false}, {"568x280", {568, 280}, true},
               {"568x320", {568, 320}, true}};
  for (const char* lang : {"zh-Hans", "en"}) {
    ui::setLanguage(lang);
    for (const auto& c : sizes) {
      SCOPED_TRACE(std::string(lang) + " " + c.name);
      RCodeScannerViewController* scanner = openScannerAt(c.size);
      ASSERT_TRUE(scanner);
      QCoreApplication::sendPostedEvents();  // the scroll view shows or hides its scroll bar
      const int stripFoot = window->statusBar()->mapTo(window.get(), QPoint(0, window->statusBar()->height())).y();
      QWidget* sight = scanner->scroller()->viewport();
      const QRect sightAt(sight->mapTo(window.get(), QPoint()), sight->size());
      EXPECT_EQ(sightAt.top(), stripFoot);
      EXPECT_EQ(sightAt.bottom(), window->height() - 1);
      QScrollBar* bar = scanner->scroller()->verticalScrollBar();
      ASSERT_EQ(bar->isVisible(), c.scrolls);
      if (c.scrolls) {
        const QRect barAt(bar->mapTo(window.get(), QPoint()), bar->size());
        EXPECT_GE(barAt.top(), stripFoot);
        EXPECT_EQ(barAt.bottom(), window->height() - 1);
        lintel::testing::dragThumbToTheFoot(bar);
        settle();
        EXPECT_EQ(bar->value(), bar->maximum());
        EXPECT_TRUE(lintel::testing::shownInside(scanner->pictureButton(), window.get()));
      }
      // The message's top sits where it sat in the window before: 40 points down, at the top of the page.
      bar->setValue(0);
      settle();
      EXPECT_EQ(scanner->messageLabel()->mapTo(window.get(), QPoint()).y(), 40);
      EXPECT_TRUE(lintel::testing::popUpsLieBelowTheStatusBar(window.get(), QStringLiteral("scanner")));
      if (c.size.height() > 280)
        screenshot(window.get(), QStringLiteral("scanner_below_strip_%1_%2").arg(lang, c.name));
      scanner->dismissBarScannerViewController();
      advance(400);
      window.reset();
      settle();
    }
  }
  ui::setLanguage(language);
}

// --- Qt's own dialogs and menus -----------------------------------------------------------------

// The Chinese application, with Qt's translations loaded as the application loads them at start.
class QtDialogsTest : public QRLoginTest {
 protected:
  void SetUp() override {
    QRLoginTest::SetUp();
    chinese = std::make_unique<lintel::testing::ChineseApplication>();
    ASSERT_TRUE(chinese->qtTranslated());
  }
  void TearDown() override {
    chinese.reset();
    QRLoginTest::TearDown();
  }
  std::unique_ptr<lintel::testing::ChineseApplication> chinese;
};

// Without a camera the scanner's picture button opens Qt's own file dialog: every word of it in
// Chinese, its title and file type from the string tables, in the user's Pictures folder (else
// the home folder, never the working folder); a picture chosen in it is read.
TEST_F(QtDialogsTest, TheScannersPictureChooserSpeaksChineseAndOpensInThePicturesFolder) {
  for (const bool withPictures : {true, false}) {
    SCOPED_TRACE(withPictures ? "a Pictures folder" : "no Pictures folder");
    lintel::testing::HomeWithPictures home(withPictures);
    const QString code = lintel::testing::qrPictureFile("GTbobpassb0b", dir.filePath("code.png"));
    open();
    tap(screen->scanBarBtn());
    advance(400);
    auto* scanner = qobject_cast<RCodeScannerViewController*>(window->topViewController());
    ASSERT_TRUE(scanner);
    tap(scanner->pictureButton());
    settle();
    auto* dialog = window->findChild<QFileDialog*>("decodePictureChooser");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    const lintel::testing::FileDialogWords words = lintel::testing::wordsOf(dialog);
    EXPECT_EQ(words.title, "选择图片");
    EXPECT_EQ(words.lookIn, "查找范围：");
    EXPECT_EQ(words.fileName, "文件名称：");
    EXPECT_EQ(words.fileType, "文件类型：");
    EXPECT_EQ(words.filter, "图片 (*.png *.jpg *.jpeg *.bmp *.gif *.pbm *.pgm *.ppm)");
    EXPECT_EQ(words.buttons, (QStringList{"打开", "取消"}));
    EXPECT_EQ(words.folder, withPictures ? home.pictures() : home.home());
    EXPECT_NE(words.folder, QDir::current().canonicalPath());

    dialog->selectFile(code);
    QAbstractButton* openButton = lintel::testing::acceptButtonOf(dialog);
    ASSERT_NE(openButton, nullptr);
    QTest::mouseClick(openButton, Qt::LeftButton);
    advance(400);
    EXPECT_EQ(window->topViewController(), screen.data());
    EXPECT_EQ(screen->accountTextView()->text(), "bob");
    window.reset();
    settle();
  }
}

// A right click in a text field of the login screen opens Qt's own menu, in Chinese.
TEST_F(QtDialogsTest, ATextFieldsMenuSpeaksChinese) {
  open();
  QLineEdit* field = screen->accountTextView()->textField();
  field->setText("alice");
  const QPoint at = lintel::testing::windowPoint(field, field->rect().center());
  QTest::mouseClick(lintel::testing::windowOf(field), Qt::RightButton, {}, at);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(lintel::testing::entriesOf(menu), (QStringList{"撤消", "重做", "剪切", "复制", "粘贴", "删除", "全选"}));
  menu->close();
  settle();
}

namespace {

// The process's link is made once, from the user defaults of the first test that reaches it:
// the tests of the process's own screen share one relay for it, living as long as that link.
lintel::fakes::FakeCloudRelay& processRelay() {
  static auto* relay = new lintel::fakes::FakeCloudRelay;
  return *relay;
}

}  // namespace

// The screen as the application makes it: the process's link, configured by user defaults,
// and no neighbours (the saved accounts read from and written to user defaults).
TEST_F(LoginTest, TheProcessLoginScreenReachesTheRelayNamedInUserDefaults) {
  ViewController::neighbours() = LoginNeighbours{};
  auto& defaults = ui::UserDefaults::standardUserDefaults();
  defaults.setObject(ui::Value("127.0.0.1"), "gatewayRelayHost");
  defaults.setInteger(processRelay().port(), "gatewayRelayPort");
  processRelay().clearReplies();
  const std::size_t loginsBefore = processRelay().logins().size();
  defaults.setObject(ui::Value(accounts({{"saved", "pw"}})), "usernameandpassworduserdefaults");
  window = std::make_unique<ui::Window>();
  window->resize(375, 667);
  screen = ViewController::defaultViewController();
  EXPECT_EQ(ViewController::defaultViewController(), screen.data());
  window->setRootViewController(screen);
  window->makeKeyAndVisible();
  settle();
  // The process's screen is made once, by the first run of this case, and fills in the saved
  // account then; a repeat of the case finds it made, showing the account of the last login.
  static int runs = 0;
  if (runs++ == 0) {
    EXPECT_EQ(screen->accountTextView()->text(), "saved");
  }
  loginAs("alice", "secret");
  ASSERT_EQ(processRelay().logins().size(), loginsBefore + 1);
  EXPECT_EQ(window->topViewController(), screen->theMainNavicationController());
  EXPECT_EQ(names(storedAccounts()), (std::vector<std::string>{"alice", "saved"}));
  JNI_iOS_SDK::defaultJNI_iOS_SDK().ReleaseResource();
  // The process's screen outlives this window: it leaves the hub, so that the next test finds
  // it as at launch and not still presenting over a window that is gone.
  screen->theMainNavicationController()->dismissViewControllerAnimated(false);
  EXPECT_EQ(screen->presentedViewController(), nullptr);
}

// The application as main() builds it: the delegate launches with the one login screen as the
// window's root, fills it from the saved accounts it restored, and learns how the gateway was
// reached after a login.
TEST_F(LoginTest, TheApplicationDelegateLaunchesWithTheLoginScreenAsRoot) {
  auto& defaults = ui::UserDefaults::standardUserDefaults();
  defaults.setObject(ui::Value("127.0.0.1"), "gatewayRelayHost");
  defaults.setInteger(processRelay().port(), "gatewayRelayPort");
  processRelay().clearReplies();
  defaults.setObject(ui::Value("127.0.0.1"), "ViewerCloudDistributionHost");
  defaults.setInteger(1, "ViewerCloudDistributionPort");
  defaults.setObject(ui::Value(accounts({{"saved", "pw"}})), "usernameandpassworduserdefaults");
  ViewController::neighbours() = LoginNeighbours{};
  auto delegate = std::make_unique<AppDelegate>();
  ViewController::connectToApplication(*delegate);
  ui::ApplicationLifecycle::shared().setDelegate(delegate.get());
  ASSERT_TRUE(ui::ApplicationLifecycle::shared().launch());
  settle();
  screen = ViewController::defaultViewController();
  ASSERT_EQ(delegate->window()->rootViewController(), screen.data());
  EXPECT_EQ(screen->accountTextView()->text(), "saved");
  EXPECT_EQ(screen->passwdTextField()->text(), "pw");

  type(screen->accountTextView(), "alice");
  type(screen->passwdTextField(), "secret");
  tap(screen->loginBtn());
  ASSERT_TRUE(loop.runUntil([&] { return !screen->isLoginInProgress(); }, lintel::testing::kPatience));
  advance(1100);
  EXPECT_EQ(delegate->window()->topViewController(), screen->theMainNavicationController());
  EXPECT_EQ(delegate->currentLoginMode(), 1u);
  EXPECT_EQ(delegate->currentName(), "alice");
  EXPECT_EQ(delegate->currentPass(), "secret");
  EXPECT_TRUE(delegate->currentIP().isNull());
  EXPECT_TRUE(delegate->isNowMainInterface());
  EXPECT_EQ(names(delegate->userNameAndPassArray()), (std::vector<std::string>{"alice", "saved"}));
  EXPECT_EQ(names(storedAccounts()), (std::vector<std::string>{"alice", "saved"}));
  // The hub in the main navigation controller, on its device tab, as the link's delegate.
  auto* hub = DetailTabBarViewController::defaultDetailTabBarViewController();
  EXPECT_EQ(screen->theMainNavicationController()->viewControllers().front(), hub);
  EXPECT_EQ(hub->selectedIndex(), 2);
  EXPECT_EQ(hub->userName(), "alice");

  // The manager password through the hub: a gateway whose user string is empty refuses any.
  processRelay().replyTo(0xAB, lintel::fakes::Bytes{40, 9, 2, 0, 0, 0, 0, 0, 0, 0, 0});
  auto* prompt = InputManagerPasswdView::instanceInputManagerPasswdView();
  prompt->showInViewController(screen, 2);
  settle();
  prompt->textField()->insert("x");
  tap(prompt->findChild<ui::Button*>("sureBtn"));
  QStringList shown;
  for (int i = 0; i < 60 && !shown.contains(text("passWrong")); ++i) {
    loop.runUntil([] { return false; }, ui::Millis(20));
    advance(100);
    shown.clear();
    for (auto* l : delegate->window()->findChildren<QLabel*>("toastLabel")) shown << l->text();
  }
  EXPECT_TRUE(shown.contains(text("passWrong")));
  EXPECT_EQ(hub->useString(), "");
  EXPECT_FALSE(hub->useString().isNull());
  EXPECT_EQ(hub->theCurrentLoginMode(), 0);

  JNI_iOS_SDK::defaultJNI_iOS_SDK().ReleaseResource();
  ui::drainGlobalQueues();
  screen->theMainNavicationController()->dismissViewControllerAnimated(false);  // as above
  ui::ApplicationLifecycle::shared().setDelegate(nullptr);
  delegate.reset();
  ui::ApplicationLifecycle::shared().resetForTests();
}

// --- the login on the home network and the help page -----------------------------------------

namespace {

// The login screen with a link that searches the loopback responder and reaches the fake LAN
// gateway at every address it tries.
class LanLoginTest : public LoginTest {
 protected:
  void SetUp() override {
    LoginTest::SetUp();
    JNI_iOS_SDK::Config config = relayConfig();
    config.lanPort = gateway.port();
    config.lanTimeout = ui::Millis(1000);
    config.discovery.searchAddress = responder.host();
    config.discovery.searchPort = responder.port();
    // Long enough for every answer on a loaded machine (the search reads one answer per wait; a
    // wait with no answer lasts this long).
    config.discovery.answerWait = ui::Millis(1000);
    config.discovery.searchPasses = 1;
    link = std::make_unique<JNI_iOS_SDK>(config);
    open();
  }
  // Runs the search and waits (in real time) until its outcome is on screen.
  void scan(const std::function<bool()>& shown) {
    screen->scanGatewayBox();
    ASSERT_TRUE(loop.runUntil(shown, lintel::testing::kPatience));
    settle();
  }
  lintel::fakes::FakeLanGateway gateway;
  lintel::fakes::FakeUdpResponder responder;
};

}  // namespace

TEST_F(LanLoginTest, OneGatewayFoundLogsInAtOnceInModeZero) {
  ASSERT_TRUE(responder.answer("127.0.0.1", "SN:0123abcd\r\n"));
  ASSERT_NO_FATAL_FAILURE(scan([&] { return loginMode != -1; }));
  EXPECT_EQ(loginMode, 0);
  EXPECT_EQ(credentials, (QStringList{"127.0.0.1", "0123abcd", QString(), QString()}));
  EXPECT_TRUE(credentials[2].isNull());
  EXPECT_TRUE(gateway.waitForConnections(1));
  EXPECT_EQ(link->connectType(), 2);
  advance(1100);
  EXPECT_EQ(window->topViewController(), screen->theMainNavicationController());
  EXPECT_EQ(hubTab, 2);
  EXPECT_EQ(hubReloads, 1);
  // A LAN login tells the login delegate nothing and starts no relay login.
  EXPECT_TRUE(loginDelegate.outcomes.empty());
  EXPECT_EQ(relay.connections(), 0);
  EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(LanLoginTest, SeveralGatewaysAreOfferedAndATapBesideTheChoiceDismissesIt) {
  ASSERT_TRUE(responder.answer("127.0.0.1", "SN:aaaa0001\r\n"));
  if (!responder.answer("127.0.0.2", "SN:aaaa0002\r\n")) GTEST_SKIP() << "127.0.0.2 cannot be bound here";
  ASSERT_NO_FATAL_FAILURE(scan([&] { return screen->gatewayChoiceAlert() != nullptr; }));
  QPointer<ui::AlertView> alert = screen->gatewayChoiceAlert();
  EXPECT_EQ(alert->title(), text("selectGatewayLogin"));
  EXPECT_EQ(alert->message(), "");
  ASSERT_EQ(alert->numberOfButtons(), 2);
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "127.0.0.1");
  EXPECT_EQ(alert->buttonTitleAtIndex(1), "127.0.0.2");
  EXPECT_EQ(link->connectType(), 0);

  // A tap beside the alert's box: dismissed without a choice, nothing connects.
  tap(alert, QPoint(4, 4));
  settle();
  EXPECT_TRUE(alert);  // the dismissal animates
  advance(300);
  EXPECT_FALSE(alert);
  EXPECT_EQ(loginMode, -1);
  EXPECT_EQ(gateway.connections(), 0);
  EXPECT_TRUE(toasts().isEmpty());

  // Again, and this time the first gateway is chosen with a tap on its button.
  ASSERT_NO_FATAL_FAILURE(scan([&] { return screen->gatewayChoiceAlert() != nullptr; }));
  alert = screen->gatewayChoiceAlert();
  auto* first = alert->findChild<QWidget*>("alertButton0");
  ASSERT_NE(first, nullptr);
  tap(first);
  ASSERT_TRUE(loop.runUntil([&] { return loginMode != -1; }, lintel::testing::kPatience));
  EXPECT_EQ(loginMode, 0);
  EXPECT_EQ(credentials, (QStringList{"127.0.0.1", "aaaa0001", QString(), QString()}));
  EXPECT_TRUE(gateway.waitForConnections(1));
  advance(1100);
  EXPECT_FALSE(alert);
  EXPECT_EQ(window->topViewController(), screen->theMainNavicationController());
}

TEST_F(LanLoginTest, NoGatewayFoundSaysTheConnectFailed) {
  ASSERT_NO_FATAL_FAILURE(scan([&] { return !toasts().isEmpty(); }));
  EXPECT_EQ(toasts(), QStringList{text("connectFailed")});
  EXPECT_EQ(loginMode, -1);
  EXPECT_EQ(screen->gatewayChoiceAlert(), nullptr);
  EXPECT_EQ(window->topViewController(), screen.data());
}

// Settings that name a gateway on the home network: the login button goes there, in login mode
// 0, and not to the relay; a gateway that refuses says so and leaves the button usable.
TEST_F(LanLoginTest, TheLoginButtonGoesToTheHomeNetworkGatewayOfTheSettings) {
  auto& defaults = ui::UserDefaults::standardUserDefaults();
  defaults.setObject(ui::Value("127.0.0.1"), ViewController::kHomeNetworkHostKey);
  defaults.setObject(ui::Value("0123abcd"), ViewController::kHomeNetworkSerialKey);
  struct Forget {
    ~Forget() {
      auto& d = ui::UserDefaults::standardUserDefaults();
      d.removeObjectForKey(ViewController::kHomeNetworkHostKey);
      d.removeObjectForKey(ViewController::kHomeNetworkSerialKey);
    }
  } forget;

  gateway.stopListening();
  loginAs("alice", "secret");
  EXPECT_EQ(toasts(), QStringList{text("connectFailed")});
  EXPECT_EQ(loginMode, -1);
  EXPECT_EQ(window->topViewController(), screen.data());
  EXPECT_FALSE(screen->loginBtn()->testAttribute(Qt::WA_TransparentForMouseEvents));

  ASSERT_TRUE(gateway.resumeListening());
  loginAs("alice", "secret");
  EXPECT_EQ(loginMode, 0);
  EXPECT_EQ(credentials, (QStringList{"127.0.0.1", "0123abcd", QString(), QString()}));
  EXPECT_TRUE(gateway.waitForConnections(1));
  EXPECT_EQ(link->connectType(), 2);
  EXPECT_EQ(window->topViewController(), screen->theMainNavicationController());
  EXPECT_EQ(hubStarts, 2);
  EXPECT_EQ(relay.connections(), 0);
  EXPECT_FALSE(screen->loginBtn()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(LoginTest, TheHelpTagPresentsTheHelpInANavigationControllerOfItsOwn) {
  open();
  screen->buttonClicked(ViewController::kTagHelp);
  advance(500);
  auto* nav = qobject_cast<ui::NavigationController*>(window->topViewController());
  ASSERT_NE(nav, nullptr);
  auto* help = qobject_cast<HelpInfoViewController*>(nav->topViewController());
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isPresented());
  auto* sure = window->findChild<ui::Button*>("sureBtn");
  ASSERT_NE(sure, nullptr);
  EXPECT_EQ(sure->title(), text("sure"));
  tap(sure);
  advance(500);
  EXPECT_EQ(window->topViewController(), screen.data());
}
