// The door-viewer session model against the fake kit cloud, with the hub, in virtual time:
// the relogin rule, the push tags, the ring (panel, sound and vibration, naming, visitor
// picture, hang-up), ring and alarm pushes, new alarms and the low-storage alert, and the
// snapshot names.
#define LINTEL_UI_TEST_MAIN
#include "support/ui_test.h"

#include <QBuffer>
#include <QJsonArray>
#include <QPointer>
#include <QDir>
#include <QFile>

#include "Common/DiviradButton.h"
#include "MainInterface/DetailViewControllers/Divirad/AlarmInfoViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/ConnectView.h"
#include "MainInterface/DetailViewControllers/Divirad/DiviradDetailViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKVideoView.h"
#include "platform/folders.h"
#include "platform/ui/alert_view.h"
#include "support/long_names.h"
#include "support/temp_dir.h"
#include "viewer_stage.h"
#include "support/patience.h"

using namespace viewertest;
using lintel::platform::Dictionary;
using lintel::platform::playedSystemSounds;
using lintel::testing::screenshot;
using lintel::testing::tap;

namespace {

class ModelTest : public ViewerStage {
 protected:
  lintel::platform::AlertView* alert() const { return window->findChild<lintel::platform::AlertView*>(); }
  QJsonObject ring(const QString& state = QStringLiteral("open"), const QString& from = QStringLiteral("D1")) const {
    return {{"method", "call"}, {"state", state}, {"from", from}, {"to", "U1001"}, {"sid", "S77"}};
  }
  // The cloud's viewer list names the ringing viewer D1 (online as binding B1) `name`.
  void nameTheViewer(const QString& name) {
    cloud.setReply(QStringLiteral("bdylist"), [name](const QJsonObject&) {
      return QList<QJsonObject>{{{"method", "bdylist"},
                                 {"bdylist", QJsonArray{QJsonObject{{"bid", "B1"}, {"name", "DV0001"}, {"nick", name}}}},
                                 {"onlines", QJsonArray{QJsonObject{{"bid", "B1"}, {"uid", "D1"}}}}}};
    });
  }
};

// ---- login ------------------------------------------------------------------------------------

TEST_F(ModelTest, AFailedLoginIsTriedOnceMoreThenTheRuleStartsAgain) {
  // Every look-up fails, so the kit stays logged out.
  cloud.setDistributionStatus(500);
  cloud.setDistributionBody("{}");
  hub->setUserName(QStringLiteral("hubuser"));
  const QJsonObject failure{{"method", "login"}, {"code", 4003}};
  std::vector<std::int64_t> codes;
  model().loginBlock = [&codes](std::int64_t c) { codes.push_back(c); };
  const auto lookups = [&] { return int(cloud.httpRequests().size()); };
  // The look-up of each new attempt reaches the fake. A retry takes the hub's user name of
  // the moment, in the same turn as the failure is heard: the second failure, heard under
  // another name, shows by the name kept that it started nothing.
  const int expected[] = {1, 1, 2};
  const char* names[] = {"hubuser", "nobody", "hubuser"};
  const bool retried[] = {true, false, true};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i + 1);
    hub->setUserName(QString::fromLatin1(names[i]));
    post(failure);
    ASSERT_TRUE(pump([&] { return codes.size() == std::size_t(i + 1); }));
    EXPECT_EQ(model().userName() == names[i], retried[i]) << model().userName().toStdString();
    if (retried[i]) {
      EXPECT_TRUE(pump([&] { return lookups() >= expected[i]; }));
    }
    EXPECT_EQ(lookups(), expected[i]);
  }
  EXPECT_EQ(model().userName(), "hubuser");
  EXPECT_EQ(codes, (std::vector<std::int64_t>{4003, 4003, 4003}));
  EXPECT_EQ(cloud.httpRequests().back().query().contains("hubuser"), true);

  // A failure while the kit is logged in resets the count: the next failure logged out is a
  // first one again.
  cloud.setDistributionStatus(200);
  cloud.setDistributionBody({});
  login(QStringLiteral("alice"));
  const int before = lookups();
  post(failure);
  client().closeWebsocket();
  cloud.setDistributionStatus(500);
  cloud.setDistributionBody("{}");
  post(failure);
  ASSERT_TRUE(pump([&] { return lookups() > before; }, lintel::testing::kPatienceMs));

  // A login while logged in changes nothing, not even the name.
  cloud.setDistributionStatus(200);
  cloud.setDistributionBody({});
  login(QStringLiteral("alice"));
  model().ykDiviradLoginWithUserName(QStringLiteral("bob"));
  EXPECT_EQ(model().userName(), "alice");
}

TEST_F(ModelTest, PushTagsComeFromTheLaterOfViewerLoginAndPushLogin) {
  UserDefaults::standardUserDefaults().setObject(
      Value(lintel::platform::Array{Value(Dictionary{{"usernamekey", Value("a")}}),
                                    Value(Dictionary{{"usernamekey", Value("b")}}),
                                    Value(Dictionary{{"usernamekey", Value("a")}})}),
      "usernameandpassworduserdefaults");
  const std::set<std::string> tags{"a", "a__DBAlarm", "a__DBCall", "b", "b__DBAlarm", "b__DBCall"};
  cloud.setDistributionStatus(500);
  struct Case {
    const char* name;
    bool pushFirst;
    bool remotePush;
    std::size_t expected;
  } cases[] = {{"push client first", true, true, 1}, {"viewer login first", false, true, 1},
               {"remote push not set", true, false, 0}};
  for (const auto& c : cases) {
    model().resetForTests();
    model().setHub(hub);
    push->tags.clear();
    if (c.remotePush)
      UserDefaults::standardUserDefaults().setObject(Value("YES"), "AppRemotePushSetted");
    else
      UserDefaults::standardUserDefaults().removeObjectForKey("AppRemotePushSetted");
    if (c.pushFirst) {
      push->signIn();
      EXPECT_TRUE(push->tags.empty()) << c.name;  // no viewer login yet
      model().ykDiviradLoginWithUserName(QStringLiteral("a"));
    } else {
      model().ykDiviradLoginWithUserName(QStringLiteral("a"));
      EXPECT_TRUE(push->tags.empty()) << c.name;
      push->signIn();
    }
    advance(3000);
    ASSERT_EQ(push->tags.size(), c.expected) << c.name;
    if (c.expected) {
      EXPECT_EQ(push->tags[0], tags) << c.name;
    }
    // Once per viewer session.
    model().ykDiviradLoginWithUserName(QStringLiteral("a"));
    advance(3000);
    EXPECT_EQ(push->tags.size(), c.expected) << c.name;
  }
}

// ---- the ring ---------------------------------------------------------------------------------

TEST_F(ModelTest, ARingLaysThePanelOverTheWindowAndRingsUntilAButton) {
  login();
  fromCloud(ring());
  ConnectView* panel = model().ringPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->parentWidget(), window.get());
  EXPECT_EQ(panel->geometry(), QRect(0, 667, 375, 667));
  EXPECT_EQ(panel->sid(), std::optional<QString>("S77"));
  EXPECT_EQ(panel->userUid(), std::optional<QString>("U1001"));
  advance(250);
  EXPECT_EQ(panel->geometry(), QRect(0, 0, 375, 667));
  // Buttons 70 x 90 at x 27.5, 152.5, 277.5 and y 537.
  const int xs[] = {28, 153, 278};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(panel->button(1000 + i)->geometry(), QRect(xs[i], 537, 70, 90)) << i;
  screenshot(window.get(), QStringLiteral("ring_panel"));

  // Vibrations at 0, 1, 2, 3, 4, 5 s; the ring sound at 0, 3 and 5 s.
  std::vector<std::pair<int, int>> seen;  // (vibrations, rings) after each second
  seen.push_back({count("vibrate"), count("phonering")});
  for (int s = 1; s <= 5; ++s) {
    advance(s == 1 ? 750 : 1000);
    seen.push_back({count("vibrate"), count("phonering")});
  }
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}}));

  // Any button stops the ring first.
  tap(panel->button(1001));
  const int vibrations = count("vibrate");
  advance(5000);
  EXPECT_EQ(count("vibrate"), vibrations);
  EXPECT_EQ(model().ringPanel(), nullptr);
  settle();
  ASSERT_NE(window->findChild<YKVideoView*>(), nullptr);
}

TEST_F(ModelTest, ARingIsGatedByTheViewersRemindSettingAndSilentModeOnlyVibrates) {
  UserDefaults::standardUserDefaults().setObject(Value("NO"), "D1=MessageRemind");
  post(ring());
  settle();
  EXPECT_EQ(model().ringPanel(), nullptr);
  EXPECT_TRUE(playedSystemSounds().empty());

  UserDefaults::standardUserDefaults().setObject(Value("Yes"), "D1=MessageRemind");
  hub->setIsSilentMode(true);
  post(ring());
  advance(3000);
  EXPECT_NE(model().ringPanel(), nullptr);
  EXPECT_EQ(count("vibrate"), 4);
  EXPECT_EQ(count("phonering"), 0);

  // Another viewer's close leaves the ring; the ringing viewer's close ends it at once.
  post({{"method", "call"}, {"state", "close"}, {"from", "D9"}, {"sid", "S8"}});
  EXPECT_NE(model().ringPanel(), nullptr);
  post(ring(QStringLiteral("close")));
  EXPECT_EQ(model().ringPanel(), nullptr);
  const int vibrations = count("vibrate");
  advance(3000);
  EXPECT_EQ(count("vibrate"), vibrations);
}

TEST_F(ModelTest, OnlyTheRingingViewersCloseOrACloseOfItsRingEndsTheRing) {
  struct Case {
    const char* from;
    const char* sid;
    bool ends;
  } cases[] = {{"D9", "S8", false}, {"D9", "", false}, {"D1", "S8", true}, {"D9", "S77", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + "/" + c.sid);
    post(ring());
    settle();
    ASSERT_NE(model().ringPanel(), nullptr);
    post({{"method", "call"}, {"state", "close"}, {"from", c.from}, {"sid", c.sid}});
    EXPECT_EQ(model().ringPanel() == nullptr, c.ends);
    // The ring stops with its panel, and only then.
    const int vibrations = count("vibrate");
    advance(2000);
    EXPECT_EQ(count("vibrate") == vibrations, c.ends);
    post(ring(QStringLiteral("close")));
    advance(300);
  }
}

TEST_F(ModelTest, ASecondRingReplacesThePanelKeepsOneLoopAndALeftPanelStopsAsking) {
  login();
  cloud.setReply(QStringLiteral("bdylist"), [](const QJsonObject&) { return QList<QJsonObject>{}; });
  fromCloud(ring());
  QPointer<ConnectView> first = model().ringPanel();
  advance(500);
  fromCloud(ring(QStringLiteral("open"), QStringLiteral("D2")));
  settle();
  EXPECT_FALSE(first);
  EXPECT_EQ(window->findChildren<ConnectView*>().size(), 1);
  // The older ring is declined at its viewer rather than left ringing unanswered.
  auto closesTo = [&](const char* viewer) {
    int n = 0;
    for (const auto& m : cloud.receivedWithMethod("call"))
      n += m.value("state") == "close" && m.value("to") == viewer && m.value("sid") == "S77";
    return n;
  };
  EXPECT_TRUE(pump([&] { return closesTo("D1") == 1; }));
  EXPECT_EQ(closesTo("D2"), 0);
  // The ring on screen arriving again changes nothing.
  fromCloud(ring(QStringLiteral("open"), QStringLiteral("D2")));
  EXPECT_EQ(window->findChildren<ConnectView*>().size(), 1);
  EXPECT_EQ(closesTo("D2"), 0);
  // One ring loop: a vibration a second, not two.
  const int vibrations = count("vibrate");
  advance(3000);
  EXPECT_EQ(count("vibrate"), vibrations + 3);
  // The panel leaves: its name look-ups stop with it.
  ASSERT_NE(model().ringPanel(), nullptr);
  tap(model().ringPanel()->button(1000));
  advance(250);
  roundTripToTheCloud();
  const int asked = requests("bdylist");
  advance(3000);
  roundTripToTheCloud();
  EXPECT_EQ(requests("bdylist"), asked);
}

TEST_F(ModelTest, ARingDuringACallShowsNothingAndIsDeclinedAsBusy) {
  login();
  fromCloud(ring());
  ASSERT_NE(model().ringPanel(), nullptr);
  advance(250);  // slid in
  tap(model().ringPanel()->button(1002));  // answered with video
  for (int i = 0; i < 3; ++i) {  // the live view slides in, the panel leaves
    advance(250);
    settle();
  }
  QPointer<YKVideoView> live = window->findChild<YKVideoView*>();
  ASSERT_TRUE(live);
  ASSERT_TRUE(Call::status().active);
  ASSERT_TRUE(window->findChildren<ConnectView*>().isEmpty());
  const QString call = Call::status().callSid;
  const int vibrations = count("vibrate");
  auto sent = [&](const char* state, const QString& sid) {
    int n = 0;
    for (const auto& m : cloud.receivedWithMethod("call")) n += m.value("state") == state && m.value("sid") == sid;
    return n;
  };

  // The same viewer rings again (the bell pressed twice), then another viewer; a pushed ring too.
  for (const char* viewer : {"D1", "D2"}) {
    SCOPED_TRACE(viewer);
    const QString sid = QStringLiteral("S-") + viewer;
    fromCloud({{"method", "call"}, {"state", "open"}, {"from", viewer}, {"to", "U1001"}, {"sid", sid}});
    EXPECT_TRUE(pump([&] { return sent("close", sid) == 1; }));
    EXPECT_EQ(sent("try", sid), 0);
  }
  model().dealMeaagaeFromNudgerWithDic({{"method", Value(2LL)}, {"uuid", Value("D2")}});
  advance(3000);
  settle();
  EXPECT_TRUE(window->findChildren<ConnectView*>().isEmpty());
  EXPECT_EQ(count("vibrate"), vibrations);  // no ring loop either
  // The call in progress goes on, also when the viewer closes the ring that was declined.
  fromCloud({{"method", "call"}, {"state", "close"}, {"from", "D1"}, {"to", "U1001"}, {"sid", "S-D1"}});
  advance(300);
  settle();
  ASSERT_TRUE(live);
  EXPECT_TRUE(live->isVisible());
  EXPECT_TRUE(Call::status().active);
  EXPECT_EQ(Call::status().callSid, call);
  EXPECT_EQ(sent("close", call), 0);

  // Hung up: its own close goes out, and the next ring shows again.
  tap(live->button(10000));
  advance(300);
  settle();
  EXPECT_TRUE(pump([&] { return sent("close", call) == 1; }));
  fromCloud({{"method", "call"}, {"state", "open"}, {"from", "D2"}, {"to", "U1001"}, {"sid", "S-next"}});
  EXPECT_NE(model().ringPanel(), nullptr);
  EXPECT_TRUE(pump([&] { return sent("try", QStringLiteral("S-next")) == 1; }));
}

TEST_F(ModelTest, TheCallScreensFitAWideWindowAndTurnWithIt) {
  login();
  window->resize(667, 375);  // wider than tall: the window is landscape
  settle();
  const QRect screen = window->rect();
  auto whole = [&](QWidget* w) {
    return w && w->isVisible() && screen.contains(QRect(w->mapTo(window.get(), QPoint()), w->size()));
  };
  auto closes = [&](const QString& sid) {
    int n = 0;
    for (const auto& m : cloud.receivedWithMethod("call")) n += m.value("state") == "close" && m.value("sid") == sid;
    return n;
  };
  auto ring = [&](const QString& sid) {
    fromCloud({{"method", "call"}, {"state", "open"}, {"from", "D1"}, {"to", "U1001"}, {"sid", sid}});
    advance(250);  // slid in
    settle();
    return model().ringPanel();
  };

  // Refused in the wide window.
  QPointer<ConnectView> panel = ring(QStringLiteral("S1"));
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->geometry(), screen);
  for (int tag : {1000, 1001, 1002}) EXPECT_TRUE(whole(panel->button(tag))) << tag;
  screenshot(window.get(), QStringLiteral("ring_panel_wide"));
  tap(panel->button(1000));
  advance(250);
  settle();
  EXPECT_FALSE(panel);
  EXPECT_TRUE(pump([&] { return closes(QStringLiteral("S1")) == 1; }));
  const int vibrations = count("vibrate");
  advance(3000);
  EXPECT_EQ(count("vibrate"), vibrations);  // the ring stopped

  // Answered by voice, then by video, in the wide window; each hung up.
  for (int answer : {1001, 1002}) {
    SCOPED_TRACE(answer);
    panel = ring(QStringLiteral("S%1").arg(answer));
    ASSERT_TRUE(panel);
    tap(panel->button(answer));
    for (int i = 0; i < 3; ++i) {
      advance(250);
      settle();
    }
    EXPECT_FALSE(panel);
    QPointer<YKVideoView> live = window->findChild<YKVideoView*>();
    ASSERT_TRUE(live);
    EXPECT_EQ(live->geometry(), screen);
    for (int tag : {10000, 10001, 10002, 10003}) EXPECT_TRUE(whole(live->button(tag))) << tag;
    EXPECT_TRUE(whole(live->radioButton()));
    EXPECT_TRUE(whole(live->nameLabel()) && whole(live->timeLabel()));
    if (answer == 1002) {
      EXPECT_TRUE(whole(live->videoArea()));
      screenshot(window.get(), QStringLiteral("live_view_wide"));
      // The lock panel comes up whole above the bar, with its buttons.
      tap(live->button(10003));
      advance(250);
      settle();
      ASSERT_NE(live->listView(), nullptr);
      EXPECT_TRUE(whole(live->listView()));
      EXPECT_LE(live->listView()->geometry().bottom(), live->radioButton()->geometry().top());
      EXPECT_TRUE(whole(live->listView()->findChild<QWidget*>("cancelButton")));
      screenshot(window.get(), QStringLiteral("live_view_lock_panel_wide"));
      // Turned upright during the call: the screens follow, every button still whole.
      window->resize(375, 667);
      settle();
      EXPECT_EQ(live->geometry(), window->rect());
      for (int tag : {10000, 10001, 10002, 10003}) {
        const QRect at(live->button(tag)->mapTo(window.get(), QPoint()), live->button(tag)->size());
        EXPECT_TRUE(window->rect().contains(at)) << tag;
      }
      EXPECT_EQ(live->listView()->geometry(), QRect(0, 667 - 240, 375, 170));
      screenshot(window.get(), QStringLiteral("live_view_lock_panel_upright"));
      tap(live->listView()->findChild<QWidget*>("cancelButton"));
      advance(250);
      settle();
      // A small wide window (320 high) keeps every button whole too.
      window->resize(568, 320);
      settle();
      for (int tag : {10000, 10001, 10002, 10003}) {
        const QRect at(live->button(tag)->mapTo(window.get(), QPoint()), live->button(tag)->size());
        EXPECT_TRUE(window->rect().contains(at)) << tag;
        EXPECT_LE(at.bottom(), live->radioButton()->geometry().top()) << tag;
      }
      screenshot(window.get(), QStringLiteral("live_view_wide_320"));
      window->resize(667, 375);
      settle();
    }
    const QString call = live->videoSid();
    tap(live->button(10000));
    for (int i = 0; i < 2; ++i) {
      advance(250);
      settle();
    }
    EXPECT_FALSE(live);
    EXPECT_FALSE(Call::status().active);
    EXPECT_TRUE(pump([&] { return closes(call) == 1; }));
  }
}

// The ring names its viewer by uid ("D1"); the live view of the answered call shows the name of
// the binding that uid is online as ("B1"), as a call opened from the viewer's page does.
TEST_F(ModelTest, ACallAnsweredFromARingShowsTheViewersName) {
  login();
  fromCloud(ring());
  QPointer<ConnectView> panel = model().ringPanel();
  ASSERT_TRUE(panel);
  // The panel names the viewer once the list is in (it asks again each second until then).
  const QString named = QString::fromStdString(lintel::testing::longName("Front door"));
  ASSERT_TRUE(pump([&] {
    advance(100);
    return panel->nameLabel()->text() == named;
  }));
  screenshot(window.get(), QStringLiteral("ring_panel_named"));
  tap(panel->button(1002));
  for (int i = 0; i < 3; ++i) {
    advance(250);
    settle();
  }
  QPointer<YKVideoView> live = window->findChild<YKVideoView*>();
  ASSERT_TRUE(live);
  EXPECT_TRUE(live->nameLabel()->text().isEmpty());
  advance(1000);
  EXPECT_EQ(live->nameLabel()->text(), named);
  tap(live->button(10000));
  for (int i = 0; i < 2; ++i) {
    advance(250);
    settle();
  }
  EXPECT_FALSE(live);
}

// A viewer named as long as a name may be rings: in either language, at 375 x 667 (the
// window's first size) its name shows whole, 8 points from the window's edges; at 320 x 568 it
// keeps both of its ends and as many of its characters as the label holds (less than one more
// character's width left unused), drawn inside the window.
TEST_F(ModelTest, TheRingPanelDrawsALongNameInsideTheWindowWithBothEnds) {
  struct Restore {
    std::string language = lintel::platform::currentLanguage();
    ~Restore() { lintel::platform::setLanguage(language); }
  } restore;
  const QString name = QStringLiteral("WWWWWWWWWWWWWWWWW1");
  nameTheViewer(name);
  window->resize(375, 667);
  login();
  for (const QSize size : {QSize(375, 667), QSize(320, 568)}) {
    window->resize(size);
    settle();
    const bool whole = size.width() == 375;
    for (const char* language : {"zh-Hans", "en"}) {
      SCOPED_TRACE(std::string(language) + " at " + std::to_string(size.width()));
      lintel::platform::setLanguage(language);
      QJsonObject call = ring();
      call["sid"] = QStringLiteral("S-%1-%2").arg(QString::fromLatin1(language)).arg(size.width());
      fromCloud(call);
      QPointer<ConnectView> panel = model().ringPanel();
      ASSERT_TRUE(panel);
      ASSERT_TRUE(pump([&] {
        advance(100);
        return panel->nameLabel()->text() == name;
      }));
      advance(250);
      settle();
      lintel::platform::Label* label = panel->nameLabel();
      const QString drawn = label->drawnText();
      if (whole) {
        EXPECT_EQ(drawn, name);
      } else {
        EXPECT_TRUE(drawn.startsWith("WW") && drawn.endsWith("W1") && drawn.contains(QChar(0x2026))) << drawn.toStdString();
        const auto unused = lintel::testing::legibility::unusedNameRoom(
            name, drawn, label->contentsRect().width(), label->wordWrap(), [&](int line) { return label->drawnLineFont(line); });
        ASSERT_TRUE(unused) << drawn.toStdString();
        EXPECT_LT(unused->unused, unused->next) << "\"" << drawn.toStdString() << "\" leaves " << unused->unused << " of "
                                                << label->contentsRect().width() << " points";
      }
      const QRect glyphs = QFontMetrics(label->fittedFont())
                               .boundingRect(label->contentsRect(), int(label->alignment()) | Qt::TextWordWrap, drawn)
                               .translated(label->mapTo(window.get(), QPoint()));
      EXPECT_GE(glyphs.left(), 8);
      EXPECT_LE(glyphs.right(), window->width() - 1 - 8);
      screenshot(window.get(), QStringLiteral("ring_panel_long_name_%1_%2").arg(QString::fromLatin1(language)).arg(size.width()));
      tap(panel->button(1000));
      ASSERT_TRUE(pump([&] {
        advance(100);
        return !panel;
      }));
    }
  }
}

// The same long name in the answered call, upright and wide (the name then stands in the
// column right of the picture): its drawn letters keep 4 points from the window's sides at every
// shape the window takes during the call (in a wide window they used to end 3 points from the
// right edge).
TEST_F(ModelTest, TheCallDrawsALongNameClearOfTheWindowsSidesInEveryShape) {
  const QString name = QStringLiteral("MMMMMMMMMMMMMMMMM1");
  nameTheViewer(name);
  window->resize(375, 667);
  login();
  fromCloud(ring());
  QPointer<ConnectView> panel = model().ringPanel();
  ASSERT_TRUE(panel);
  advance(250);
  tap(panel->button(1002));
  for (int i = 0; i < 3; ++i) {
    advance(250);
    settle();
  }
  QPointer<YKVideoView> live = window->findChild<YKVideoView*>();
  ASSERT_TRUE(live);
  ASSERT_TRUE(pump([&] {
    advance(100);
    return live->nameLabel()->text() == name;
  }));
  for (const QSize size : {QSize(375, 667), QSize(320, 568), QSize(667, 375), QSize(568, 320), QSize(568, 280),
                           QSize(1280, 400)}) {
    SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
    window->resize(size);
    settle();
    lintel::platform::Label* label = live->nameLabel();
    const QString drawn = label->drawnText();
    EXPECT_TRUE(drawn.startsWith("M") && drawn.endsWith("1")) << drawn.toStdString();
    const QRect glyphs = QFontMetrics(label->fittedFont())
                             .boundingRect(label->contentsRect(), int(label->alignment()), drawn)
                             .translated(label->mapTo(window.get(), QPoint()));
    EXPECT_GE(glyphs.left(), 4) << drawn.toStdString();
    EXPECT_LE(glyphs.right(), window->width() - 1 - 4) << drawn.toStdString();
  }
  screenshot(window.get(), QStringLiteral("live_view_long_name_wide"));
  tap(live->button(10000));
  for (int i = 0; i < 2; ++i) {
    advance(250);
    settle();
  }
  EXPECT_FALSE(live);
  window->resize(375, 667);
  settle();
}

TEST_F(ModelTest, ThePanelAsksForTheListEverySecondUntilItNamesTheViewer) {
  login();
  cloud.setReply(QStringLiteral("bdylist"), [](const QJsonObject&) { return QList<QJsonObject>{}; });
  fromCloud(ring());
  ConnectView* panel = model().ringPanel();
  ASSERT_NE(panel, nullptr);
  std::vector<int> asked;
  for (int t = 0; t <= 2; ++t) {
    if (t) advance(1000);
    pump([&] { return requests("bdylist") >= t + 1; }, lintel::testing::kPatienceMs);
    asked.push_back(requests("bdylist"));
  }
  EXPECT_EQ(asked, (std::vector<int>{1, 2, 3}));
  advance(500);  // 2.5 s: the lists arrive
  fromCloud({{"method", "bdylist"},
             {"bdylist", QJsonArray{QJsonObject{{"bid", "B1"}, {"name", "DV0001"}, {"nick", "Front door"}}}},
             {"onlines", QJsonArray{QJsonObject{{"bid", "B1"}, {"uid", "D1"}}}}});
  EXPECT_TRUE(panel->nameLabel()->text().isEmpty());
  advance(500);
  EXPECT_EQ(panel->nameLabel()->text(), "Front door");
  advance(3000);
  roundTripToTheCloud();
  EXPECT_EQ(requests("bdylist"), 3);

  // Hang-up: the panel leaves and the ring's call is declined at the ringing viewer.
  tap(panel->button(1000));
  ASSERT_TRUE(pump([&] {
    for (const auto& m : cloud.receivedWithMethod("call"))
      if (m.value("state") == "close") return true;
    return false;
  }));
  QJsonObject close;
  for (const auto& m : cloud.receivedWithMethod("call"))
    if (m.value("state") == "close") close = m;
  EXPECT_EQ(close.value("sid").toString(), "S77");
  EXPECT_EQ(close.value("to").toString(), "D1");
  advance(250);
  settle();
  EXPECT_EQ(window->findChild<ConnectView*>(), nullptr);
}

TEST_F(ModelTest, TheVisitorPictureComesFromTheFileServerOrThePlaceholderStays) {
  login();
  QImage visitor(64, 48, QImage::Format_RGB32);
  visitor.fill(QColor(200, 30, 30));
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  visitor.save(&buffer, "JPG");
  cloud.addFile(QStringLiteral("R1"), jpeg);
  fromCloud(ring());
  ConnectView* panel = model().ringPanel();
  ASSERT_NE(panel, nullptr);
  const QImage placeholder = panel->imageView()->image().toImage();
  fromCloud({{"method", "filetrans"}, {"from", "D1"}, {"fid", "R404"}});
  ASSERT_TRUE(pump([&] { return ImageDownloadCache::shared().hasFailed(panel->picUrl()); }));
  EXPECT_EQ(panel->imageView()->image().toImage(), placeholder);
  // A failed address is not asked again unless the caller says so.
  const QUrl missing = panel->picUrl();
  const int started = ImageDownloadCache::shared().downloadsStarted();
  bool refused = false;
  ImageDownloadCache::shared().loadImage(missing, ImageDownloadCache::None, [&](const QImage&, bool ok) { refused = !ok; });
  EXPECT_TRUE(refused);
  EXPECT_EQ(ImageDownloadCache::shared().downloadsStarted(), started);
  ImageDownloadCache::shared().loadImage(missing, ImageDownloadCache::RetryFailed, {});
  EXPECT_EQ(ImageDownloadCache::shared().downloadsStarted(), started + 1);
  fromCloud({{"method", "filetrans"}, {"from", "D1"}, {"fid", "R1"}});
  ASSERT_TRUE(pump([&] { return panel->imageView()->image().size() == QSize(64, 48); }));
  EXPECT_TRUE(panel->picUrl().toString().contains("fid=R1"));
}

TEST_F(ModelTest, TheVisitorsPictureKeepsItsShapeInThePanelsSquareFrame) {
  login();
  QImage visitor(640, 480, QImage::Format_RGB32);
  visitor.fill(QColor(30, 120, 200));
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  visitor.save(&buffer, "JPG");
  cloud.addFile(QStringLiteral("R1"), jpeg);
  fromCloud(ring());
  ConnectView* panel = model().ringPanel();
  ASSERT_NE(panel, nullptr);
  advance(250);
  fromCloud({{"method", "filetrans"}, {"from", "D1"}, {"fid", "R1"}});
  ASSERT_TRUE(pump([&] { return panel->imageView()->image().size() == QSize(640, 480); }));
  // The frame is the panel's square; the picture is as wide as it and three quarters as high,
  // centred in it, upright and wide.
  struct Case {
    QSize window;
    QRect frame;
    QRectF picture;  // in the frame
  } cases[] = {{{375, 667}, {88, 140, 200, 200}, {0, 25, 200, 150}}, {{667, 375}, {}, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window.width());
    window->resize(c.window);
    advance(300);
    const QRect frame = panel->imageView()->geometry();
    if (!c.frame.isEmpty()) {
      EXPECT_EQ(frame, c.frame);
    }
    EXPECT_EQ(frame.width(), frame.height());
    (void)panel->grab();
    const auto drawn = lintel::platform::drawnPictures(panel->imageView());
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].source, QSizeF(640, 480));
    const QRectF expected = c.picture.isEmpty() ? QRectF(0, frame.height() / 8.0, frame.width(), frame.height() * 0.75) : c.picture;
    EXPECT_EQ(drawn[0].rect, expected);
    screenshot(window.get(), QStringLiteral("ring_panel_visitor_%1").arg(c.window.width()));
  }
}

TEST_F(ModelTest, ViewerPushesRingOrOpenTheAlarms) {
  UserDefaults::standardUserDefaults().setObject(Value("NO"), "D1=MessageRemind");
  model().dealMeaagaeFromNudgerWithDic({{"method", Value(2)}, {"uuid", Value("D1")}});
  advance(999);
  EXPECT_EQ(model().ringPanel(), nullptr);
  advance(1);
  ASSERT_NE(model().ringPanel(), nullptr);  // the remind setting does not gate a push
  EXPECT_EQ(model().ringPanel()->deviceUid(), "D1");
  EXPECT_FALSE(model().ringPanel()->sid().has_value());
  // Once the panel has slid in, its hang-up declines nothing (there is no call id) and stops
  // the ring.
  advance(250);
  tap(model().ringPanel()->button(1000));
  const int vibrations = count("vibrate");
  advance(3000);
  EXPECT_EQ(count("vibrate"), vibrations);
  EXPECT_EQ(model().ringPanel(), nullptr);

  model().dealMeaagaeFromNudgerWithDic({{"method", Value("1")}, {"uuid", Value("B1")}});
  advance(1999);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  advance(1);
  settle();
  advance(1000);
  EXPECT_EQ(hub->selectedIndex(), 3);
  const auto stack = nav->viewControllers();
  ASSERT_EQ(stack.size(), 3u);
  auto* detail = qobject_cast<DiviradDetailViewController*>(stack[1]);
  auto* alarms = qobject_cast<AlarmInfoViewController*>(stack[2]);
  ASSERT_TRUE(detail && alarms);
  EXPECT_EQ(detail->uid(), "B1");
  EXPECT_EQ(detail->bid(), "B1");
  EXPECT_EQ(alarms->deviceBid(), "B1");
  EXPECT_TRUE(alarms->deviceName().isEmpty());
}

// ---- alarms -------------------------------------------------------------------------------------

TEST_F(ModelTest, NewAlarmsCountUnderTheBidAndAlertOnlyWhenTheViewerAsks) {
  login();
  fromCloud({{"method", "bdylist"},
             {"bdylist", QJsonArray{QJsonObject{{"bid", "B1"}, {"name", "DV0001"}, {"nick", "Front door"}}}},
             {"onlines", QJsonArray{QJsonObject{{"bid", "B1"}, {"uid", "D1"}}}}});
  std::vector<QString> seen;
  model().alarmMessage = [&seen](std::shared_ptr<Alarms> a) { seen.push_back(a->aid()); };
  const QJsonObject alarm{{"method", "newalm"}, {"aid", "A1"}, {"bid", "B1"}, {"uid", "D1"}, {"type", 1}};
  fromCloud(alarm);
  EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("B1"), "1");
  EXPECT_EQ(alert(), nullptr);  // no remind value: no alert, no sound
  EXPECT_TRUE(playedSystemSounds().empty());
  UserDefaults::standardUserDefaults().setObject(Value("Yes"), "D1=MessageRemind");
  fromCloud(alarm);
  EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("B1"), "2");
  EXPECT_EQ(seen, (std::vector<QString>{"A1", "A1"}));
  ASSERT_NE(alert(), nullptr);
  EXPECT_EQ(alert()->title(), "警告");
  EXPECT_EQ(alert()->message(), "Front door设备发生警告，是否查看");
  EXPECT_EQ(playedSystemSounds(), (std::vector<QString>{"alarming", "vibrate"}));
  screenshot(window.get(), QStringLiteral("alarm_alert"));
  // "查看" opens the viewer's page and its alarm list on the viewer tab.
  alert()->clickButton(1);
  settle();
  advance(1000);
  EXPECT_EQ(hub->selectedIndex(), 3);
  const auto stack = nav->viewControllers();
  ASSERT_EQ(stack.size(), 3u);
  EXPECT_EQ(qobject_cast<DiviradDetailViewController*>(stack[1])->uid(), "D1");
  EXPECT_EQ(qobject_cast<AlarmInfoViewController*>(stack[2])->deviceName(), "Front door");
  // The alarm list is open: its alarms are no longer unread (the badges read this count).
  EXPECT_TRUE(UserDefaults::standardUserDefaults().objectForKey("B1").isNull());

  fromCloud({{"method", "storage_low"}, {"from", "D1"}, {"level", 12}});
  ASSERT_NE(alert(), nullptr);
  const auto alerts = window->findChildren<lintel::platform::AlertView*>();
  EXPECT_EQ(alerts.last()->title(), "提示");
  EXPECT_EQ(alerts.last()->message(), "D1设备剩余内存12，请及时清理");
}

// ---- snapshot names -----------------------------------------------------------------------------

TEST_F(ModelTest, SnapshotNamesKeepMorningAndAfternoonApartAndNumberOnPastNine) {
  // The folder it counts starts empty (other tests' snapshots land there too).
  QDir(model().getPhotoDirectryPath() + "/D1").removeRecursively();
  QDateTime when(QDate(2026, 3, 4), QTime(3, 15, 20));
  model().setClockForTests([&when] { return when; });
  const auto morning = model().getPhotoPathWithUid(QStringLiteral("D1"));
  ASSERT_TRUE(morning);
  EXPECT_TRUE(morning->endsWith("imagePhotoPath/D1/2026-03-04 03:15:20.jpg")) << morning->toStdString();
  when = QDateTime(QDate(2026, 3, 4), QTime(15, 15, 20));
  const auto afternoon = model().getPhotoPathWithUid(QStringLiteral("D1"));
  EXPECT_TRUE(afternoon->endsWith("2026-03-04 15:15:20.jpg"));
  QStringList names;
  for (int i = 0; i <= 10; ++i) {
    const auto path = model().getPhotoPathWithUid(QStringLiteral("D1"));
    names << QFileInfo(*path).fileName();
    QFile f(*path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  EXPECT_EQ(names.first(), "2026-03-04 15:15:20.jpg");
  EXPECT_EQ(names[9], "2026-03-04 15:15:20_9.jpg");
  EXPECT_EQ(names[10], "2026-03-04 15:15:20_10.jpg");

  // Ids that would reach outside the viewer's folder are refused; nothing is deleted.
  for (const char* bad : {"", ".", "..", "a/b", "../D1"}) {
    EXPECT_FALSE(model().getPhotoPathWithUid(QString::fromLatin1(bad))) << bad;
    EXPECT_FALSE(model().deleteAllSourcesWithUid(QString::fromLatin1(bad))) << bad;
  }
  EXPECT_EQ(QDir(model().getPhotoDirectryPath() + "/D1").entryList(QDir::Files).size(), 11);
  EXPECT_TRUE(model().deleteAllSourcesWithUid(QStringLiteral("D1")));
  EXPECT_FALSE(QFileInfo::exists(model().getPhotoDirectryPath() + "/D1"));
}

}  // namespace
