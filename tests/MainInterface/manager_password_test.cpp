// The manager password pop-ups against a gateway link connected to the fake cloud relay; the
// gateway's user string is scripted, and stored on the main thread as the hub stores it.
#include <QFontMetrics>
#include <QLineEdit>
#include <QPointer>

#include "MainInterface/ManagerPasswordViews.h"
#include "app/ZqDefaultViewController.h"
#include "fakes/fake_gateway_peers.h"
#include "gateway/JNIOperatingDelegate.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/strings.h"
#include "platform/ui/text_style.h"
#include "platform/ui/window.h"
#include "support/legibility.h"
#include "link_screen_fixture.h"
#include "support/ui_test.h"

namespace ui = lintel::platform;
using lintel::fakes::Bytes;
using lintel::testing::screenshot;
using lintel::testing::tap;

// A tab screen with a manager mode that counts its reloads.
class ManagedScreen : public ZqDefaultViewController {
  Q_OBJECT
 public:
  // A white page: as a screen of the application does, it sets the status-bar style that reads
  // on its top (dark text).
  void viewWillAppear(bool animated) override {
    ZqDefaultViewController::viewWillAppear(animated);
    setStatusBarColor(Qt::white);
  }
  // Q_INVOKABLE registers this with Qt's meta-object system, so it can be called by name. The
  // tests expect a pop-up shown with type 2 to reach this one and type 3 to reach
  // reloadMonitorManagerType, with one counter each so that a mix-up shows.
  Q_INVOKABLE void reloadDeviceManagerType() { ++reloads; }
  Q_INVOKABLE void reloadMonitorManagerType() { ++monitorReloads; }
  int reloads = 0;
  int monitorReloads = 0;
};

namespace {

// Keeps the last user string the link delivered. A null text becomes nullopt, which differs from
// an empty string: empty is a real answer that can be compared with what was typed.
class UserStringStore : public JNIOperatingDelegate {
 public:
  bool implements(Operation op) const override { return op == Operation::GetUserString; }
  void iOSSDK_GetUserString(const lintel::gateway::Text& text) override {
    value = text ? std::optional<QString>(QString::fromStdString(*text)) : std::nullopt;
  }
  std::optional<QString> value;
};

// Builds the gateway's answer to a user string request. The length byte counts what follows the
// first two bytes, so "Admin 1" (7 bytes) gives 16 in a record of 18 bytes. Texts above 246 bytes
// would wrap that byte.
Bytes userStringRecord(const std::string& text) {
  // Code 40, the length byte, kind 2, seven zero bytes, the text's length and the text.
  Bytes record(11 + text.size(), 0);
  record[0] = 40;
  record[1] = static_cast<std::uint8_t>(9 + text.size());
  record[2] = 2;
  record[10] = static_cast<std::uint8_t>(text.size());
  std::copy(text.begin(), text.end(), record.begin() + 11);
  return record;
}

}  // namespace

class ManagerPasswordTest : public LinkScreenTest {
 protected:
  // UiTest::SetUp is named directly, so a SetUp defined by LinkScreenTest itself would not run.
  // The delegate is set before connecting, so the store is in place for whatever the link reports.
  // A failed connection ends the set-up here and the test body is skipped.
  void SetUp() override {
    UiTest::SetUp();
    link = std::make_unique<JNI_iOS_SDK>(relayConfig());
    link->setDelegate(store);
    ASSERT_EQ(link->connectRemoteZllByUserName("alice", "secret"), 1);

    auto& n = ManagerPasswordNeighbours::shared();
    // These hooks are the pop-ups' route to the link and the store. They capture this fixture
    // inside a shared object, so they must not be called once the test is over.
    n.useString = [this] { return store->value; };
    n.clearUseString = [this] { store->value.reset(); };
    n.getUserString = [this] { return link->getUserString(); };
    n.setUserString = [this](const std::string& s) { return link->setUserString(lintel::gateway::Text(s)); };
    n.setTheCurrentLoginMode = [this](qint64 mode) { modes.push_back(mode); };

    screen = new ManagedScreen;
    showWindowWith(screen);
  }
  // Replaces the shared hooks with default ones, dropping the lambdas that hold a pointer to this
  // fixture.
  void resetNeighbours() override { ManagerPasswordNeighbours::shared() = ManagerPasswordNeighbours{}; }
  // Until this is called no reply to 0xAB is scripted, which is how the timeout test gets a silent
  // gateway.
  void gatewayUserString(const std::string& text) { relay.replyTo(0xAB, userStringRecord(text)); }

  // Waits (in real time for the relay, then in virtual time for the looks) for a toast.
  bool waitForToast() {
    // Up to 60 rounds, each giving the relay as much as 100 ms of real time and then moving the
    // virtual clock by 100 ms. That covers 6 s of virtual time, more than the 4 s the prompt
    // spends looking for an answer, so a timeout toast is seen as well.
    for (int i = 0; i < 60; ++i) {
      loop.runUntil([&] { return !toasts().isEmpty(); }, ui::Millis(100));
      if (!toasts().isEmpty()) return true;
      advance(100);
    }
    return false;
  }
  int userStringReads() const { return countUserString(0x02); }
  int userStringWrites() const { return countUserString(0x01); }
  // Counts type 12 frames whose payload starts with 0xAB and has the given kind in its third byte:
  // 2 for a read, 1 for a write. The size check comes first because it guards both indexes.
  int countUserString(std::uint8_t kind) const {
    int n = 0;
    for (auto& f : relay.frames())
      if (f.type == 12 && f.payload.size() > 2 && f.payload[0] == 0xAB && f.payload[2] == kind) ++n;
    return n;
  }

  InputManagerPasswdView* prompt(std::uint64_t type = 2) {
    auto* view = InputManagerPasswdView::instanceInputManagerPasswdView();
    view->showInViewController(screen, type);
    settle();
    return view;
  }
  // Returns right after the tap without waiting for a result, so the caller waits for the toast.
  void enterAtPrompt(const QString& password, std::uint64_t type = 2) {
    QPointer<InputManagerPasswdView> view = prompt(type);
    QTest::keyClicks(view->textField(), password);
    tap(view->findChild<ui::Button*>("sureBtn"));
  }
  // The result is a QPointer because the dialog may delete itself: it reads null after a success
  // or a refused write, and stays valid when a check keeps the dialog open.
  QPointer<ChangeManagerPasswordView> change(const QString& current, const QString& fresh, const QString& again) {
    QPointer<ChangeManagerPasswordView> view = ChangeManagerPasswordView::instanceChangeManagerPasswordView();
    view->showInViewController(screen, 2);
    settle();
    // As an input method commits what was typed (Chinese included).
    view->currentPasswdText()->insert(current);
    view->aNewPasswdText()->insert(fresh);
    view->insurePasswdText()->insert(again);
    tap(view->findChild<ui::Button*>("sureBtn"));
    return view;
  }

  std::shared_ptr<UserStringStore> store = std::make_shared<UserStringStore>();
  QPointer<ManagedScreen> screen;
  // Each mode the pop-ups set, in order; empty means the login mode was never touched.
  std::vector<qint64> modes;
};

TEST_F(ManagerPasswordTest, TheRightPasswordTurnsManagerModeOnAndReloadsTheOpeningScreen) {
  gatewayUserString("Admin 1");
  QPointer<InputManagerPasswdView> view = prompt();
  screenshot(window.get(), "manager_prompt");
  QTest::keyClicks(view->textField(), "Admin 1");
  tap(view->findChild<ui::Button*>("sureBtn"));
  ASSERT_TRUE(waitForToast());
  EXPECT_EQ(toasts(), QStringList{text("passCorrect")});
  EXPECT_EQ(modes, std::vector<qint64>{1});
  EXPECT_EQ(screen->reloads, 1);
  EXPECT_EQ(screen->monitorReloads, 0);
  // Gives the closing pop-up time to be deleted; before that the pointer and the backdrop may
  // still be there.
  advance(500);
  EXPECT_TRUE(view.isNull());  // closed before the check
  EXPECT_TRUE(window->findChildren<QWidget*>("managerPasswdBackdrop").isEmpty());
}

TEST_F(ManagerPasswordTest, ComparisonIsExact) {
  struct Case {
    std::string stored;
    QString typed;
  };
  // An empty stored string must give passWrong rather than getUserStrFail, since the gateway did
  // answer. The other pairs show that neither case nor spaces at either end are forgiven.
  for (const Case& c : std::vector<Case>{{"", "x"}, {"", " "}, {"Admin", "admin"}, {"Admin", "Admin "}, {"Admin", " Admin"}}) {
    gatewayUserString(c.stored);
    enterAtPrompt(c.typed);
    ASSERT_TRUE(waitForToast()) << c.stored;
    EXPECT_EQ(toasts(), QStringList{text("passWrong")}) << c.stored << " / " << c.typed.toStdString();
    advance(3100);  // the toast leaves
  }
  EXPECT_TRUE(modes.empty());
  EXPECT_EQ(screen->reloads, 0);
}

TEST_F(ManagerPasswordTest, TheDoorViewerTabIsReloadedByItsOwnOperation) {
  gatewayUserString("pw");
  enterAtPrompt("pw", 3);
  ASSERT_TRUE(waitForToast());
  EXPECT_EQ(screen->monitorReloads, 1);
  EXPECT_EQ(screen->reloads, 0);
}

TEST_F(ManagerPasswordTest, AnEmptyEntryStaysOpenAndNoAnswerIsAFailure) {
  QPointer<InputManagerPasswdView> view = prompt();
  tap(view->findChild<ui::Button*>("sureBtn"));
  settle();
  EXPECT_EQ(toasts(), QStringList{text("inputAdminPass")});
  EXPECT_TRUE(view && view->isVisible());
  advance(3100);
  // The gateway never answers: 40 looks 0.1 s apart, never blocking the main thread.
  QTest::keyClicks(view->textField(), "pw");
  tap(view->findChild<ui::Button*>("sureBtn"));
  // The request has to reach the relay before the virtual clock moves, so the silence measured
  // below follows a real read.
  ASSERT_TRUE(relay.waitFor([&] { return userStringReads() == 1; }));
  loop.runUntil([] { return false; }, ui::Millis(50));
  // 40 looks at 0.1 s make 4 s: at 3.8 s no toast may show yet, and 300 ms later, at 4.1 s, the
  // failure must.
  advance(3800);
  EXPECT_TRUE(toasts().isEmpty());
  advance(300);
  EXPECT_EQ(toasts(), QStringList{text("getUserStrFail")});
}

TEST_F(ManagerPasswordTest, ALinkThatIsDownFailsAtOnce) {
  link->ReleaseResource();
  enterAtPrompt("pw");
  // waitForToast would not do here: it moves the virtual clock, so a failure that came only after
  // the 4 s of looks would pass too.
  ASSERT_TRUE(loop.runUntil([&] { return !toasts().isEmpty(); }));
  EXPECT_EQ(toasts(), QStringList{text("getUserStrFail")});
}

TEST_F(ManagerPasswordTest, ChangingThePasswordWritesItToTheGateway) {
  gatewayUserString("old");
  QPointer<ChangeManagerPasswordView> view = change("old", "新密码", "新密码");
  screenshot(window.get(), "manager_change");
  ASSERT_TRUE(waitForToast());
  EXPECT_EQ(toasts(), QStringList{text("changeSuccess")});
  // The frame crosses to the relay in its own time, so the count is waited for rather than read
  // once.
  EXPECT_TRUE(relay.waitFor([&] { return userStringWrites() == 1; }));
  EXPECT_EQ(screen->reloads, 1);
  EXPECT_TRUE(modes.empty());  // the mode does not change
  advance(500);
  EXPECT_TRUE(view.isNull());
}

// The change dialog's empty fields read their placeholders whole, in both languages (it read
// "Enter the manager passw…").
TEST_F(ManagerPasswordTest, TheChangeDialogsPlaceholdersReadWhole) {
  // The destructor restores the language however the test ends, so later tests don't inherit
  // Chinese.
  struct LanguageBack {
    std::string was = ui::currentLanguage();
    ~LanguageBack() { ui::setLanguage(was); }
  } back;
  for (const char* language : {"en", "zh-Hans"}) {
    SCOPED_TRACE(language);
    // Set before the dialog is created, so that its texts are made in this language.
    ui::setLanguage(language);
    QPointer<ChangeManagerPasswordView> view = ChangeManagerPasswordView::instanceChangeManagerPasswordView();
    view->showInViewController(screen, 2);
    settle();
    for (QLineEdit* field : {view->currentPasswdText(), view->aNewPasswdText(), view->insurePasswdText()}) {
      const QFontMetrics fm(field->font());
      EXPECT_LE(fm.horizontalAdvance(field->placeholderText()), field->width() - 12) << field->placeholderText().toStdString();
      EXPECT_GE(field->font().pixelSize(), ui::kLeastFontSize);
    }
    EXPECT_TRUE(lintel::testing::legible(window.get(), "manager password change"));
    view->hide();
    advance(500);
  }
}

TEST_F(ManagerPasswordTest, ChangeDialogChecksStayOpenAndSendNothing) {
  struct Case {
    QString current, fresh, again;
    const char* message;
  };
  gatewayUserString("old");
  // Each row breaks one rule. The second has matching but empty new passwords, so it must report
  // passNull; the last two get past the form and fail only against the stored "old".
  for (const Case& c : std::vector<Case>{{"", "n", "n", "inputAdminPass"},
                                         {"old", "", "", "passNull"},
                                         {"old", "n1", "n2", "passNotMatch"},
                                         {"Old", "n", "n", "passWrong"},
                                         {"old ", "n", "n", "passWrong"}}) {
    QPointer<ChangeManagerPasswordView> view = change(c.current, c.fresh, c.again);
    ASSERT_TRUE(waitForToast());
    EXPECT_EQ(toasts(), QStringList{text(c.message)}) << c.message;
    EXPECT_TRUE(view && view->isVisible()) << c.message;
    advance(3100);
    // A failed check leaves the dialog open, so it is hidden here before the next row opens
    // another.
    view->hide();
    advance(500);
  }
  EXPECT_EQ(userStringWrites(), 0);
}

TEST_F(ManagerPasswordTest, ANewPasswordOver60BytesIsRefused) {
  // The limit is in bytes, not characters: 20 characters of 3 bytes each plus "x" make 61. Unlike
  // a failed check, this refusal closes the dialog.
  gatewayUserString("old");
  // 61 bytes of UTF-8 in 21 characters.
  const QString tooLong = QString("密").repeated(20) + "x";
  ASSERT_EQ(tooLong.toUtf8().size(), 61);
  QPointer<ChangeManagerPasswordView> view = change("old", tooLong, tooLong);
  ASSERT_TRUE(waitForToast());
  EXPECT_EQ(toasts(), QStringList{text("changeFail")});
  EXPECT_EQ(userStringWrites(), 0);
  advance(500);
  EXPECT_TRUE(view.isNull());
  // Sixty bytes go through.
  advance(3100);
  // Exactly 60 bytes, the largest size accepted.
  const QString sixty = QString("密").repeated(20);
  change("old", sixty, sixty);
  ASSERT_TRUE(waitForToast());
  EXPECT_EQ(toasts(), QStringList{text("changeSuccess")});
}

TEST_F(ManagerPasswordTest, TapsOnTheBackdropCloseThePopupAndItFollowsRotation) {
  QPointer<InputManagerPasswdView> view = prompt();
  ui::View* backdrop = view->modelView();
  EXPECT_EQ(backdrop->geometry(), QRect(0, 0, 375, 667));
  // The centre of 375 by 667 falls on half pixels, so a distance of 1 is allowed for whole-pixel
  // placement.
  EXPECT_LE((ui::center(view) - QPointF(187.5, 333.5)).manhattanLength(), 1);
  window->resize(667, 375);
  settle();
  EXPECT_EQ(backdrop->geometry(), QRect(0, 0, 667, 375));
  EXPECT_LE((ui::center(view) - QPointF(333.5, 187.5)).manhattanLength(), 1);
  // A keyboard reported by the platform pushes the pop-up up; a tap sends it back.
  const QPointF before = ui::center(view);
  view->keyboardDidShowWithFrame(QRect(0, 200, 667, 175));
  advance(600);
  // The keyboard's top edge is at y = 200, so the pop-up's bottom edge rests 5 pixels above it.
  EXPECT_EQ(view->y() + view->height(), 195);
  tap(backdrop, QPoint(5, 5));
  advance(500);
  EXPECT_EQ(ui::center(view), before);
  // The first tap only sent the pop-up back to its place; closing it takes the second.
  EXPECT_TRUE(view);
  tap(backdrop, QPoint(5, 5));
  advance(500);
  EXPECT_TRUE(view.isNull());
}

#include "manager_password_test.moc"
