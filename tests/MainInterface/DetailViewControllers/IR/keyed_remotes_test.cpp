// The keyed remotes of the learning family beside the television (DVD player, fan, projector,
// set-top box), offscreen against the fake cloud relay: their keys and titles in both modes, the
// complete key naming and saving the device under its type, a saved device's key sending its
// frame, the fan's grid at 320 x 568 in both orientations, the learning prompt's late hide, and
// the learning result through a resize that comes with the answer.
#include <algorithm>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

#include "support/gateway_stage.h"
#include "support/legibility.h"
#include "MainInterface/DetailViewControllers/IR/Data/learned_code_fixture.h"
#include "MainInterface/DetailViewControllers/IR/IRAddAlertView.h"
#include "MainInterface/DetailViewControllers/IR/IRAddDeviceViewController.h"
#include "MainInterface/DetailViewControllers/IR/IRDeviceViewController.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudySuccessViewController.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyViewControllers.h"
#include "ir_screens_fixture.h"
#include "platform/qt/composed_text.h"
#include "platform/qt/pictures.h"
#include "platform/queues.h"
#include "platform/ui/animation.h"
#include "platform/strings.h"

using namespace ir_test;
using lintel::platform::Button;
using lintel::testing::screenshot;
using lintel::testing::tap;
using Bytes = std::vector<std::uint8_t>;

namespace {

QString tr(const char* key) { return QString::fromStdString(lintel::platform::localizedString(key)); }

bool showsPicture(Button* b, const char* name) {
  return b && b->backgroundImage(lintel::platform::StateNormal).toImage() ==
                  lintel::platform::imageNamed(name).toImage();
}

// A saved device of `type` made by matching: a 10-byte frame for every tag from 1 to `last`.
template <class T>
std::shared_ptr<IRDeviceInformation> matched(const char* name, std::int64_t type, int last) {
  auto d = device<T>(name, type);
  lintel::platform::Array keys;
  for (int tag = 1; tag <= last; ++tag)
    keys.push_back(lintel::platform::Value(lintel::platform::Dictionary{
        {"irbtnTag", lintel::platform::Value(tag)},
        {"irbtnCMDData", lintel::platform::Value(lintel::platform::Data{0x30, 0, 1, 2, 3, 4, 5, 6, 7, std::uint8_t(tag)})},
        {"irbtnStudied", lintel::platform::Value(true)}}));
  d->setIRButtonsAndKeys(std::move(keys));
  return d;
}

using Opener = std::function<IRStudyRemoteViewController*(std::shared_ptr<IRSceneInfo>, std::shared_ptr<DeviceInfo>)>;
template <class Screen>
Opener creator() {
  return [](std::shared_ptr<IRSceneInfo> room, std::shared_ptr<DeviceInfo> t) { return new Screen(room, t, true); };
}

class KeyedRemotes : public LearningRemotesTest {};

}  // namespace

TEST_F(KeyedRemotes, EachRemoteLearnsNamesAndSavesUnderItsTypeAndSendsASavedDevicesFrames) {
  struct Case {
    const char* name;
    std::int64_t type;  // the type saved, and the pop-up's
    Opener create;
    const char* createTitle;
    const char* useTitle;
    const char* typeName;  // the pop-up's title ends with it
    std::function<std::shared_ptr<IRDeviceInformation>()> saved;
  } cases[] = {
      {"dvd", 1, creator<IRStudyDVDViewController>(), "学习影碟机遥控器", "智能影碟机:客厅影碟机", "影碟机",
       [] { return matched<IRDvd>("客厅影碟机", 1, 19); }},
      {"fan", 2, creator<IRStudyFanViewController>(), "学习风扇遥控器", "智能风扇:客厅风扇", "风扇",
       [] { return matched<IRFan>("客厅风扇", 2, 22); }},
      {"projector", 4, creator<IRStudyProjectorViewController>(), "学习投影仪遥控器", "智能投影仪:客厅投影仪",
       "投影仪", [] { return matched<IRProjector>("客厅投影仪", 4, 22); }},
      {"set_top_box", 5, creator<IRStudySetTopBoxViewController>(), "学习机顶盒遥控器", "智能机顶盒:客厅机顶盒",
       "机顶盒", [] { return matched<IRSetTopBox>("客厅机顶盒", 5, 23); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* devices = deviceScreen();
    auto* remote = c.create(devices->iRSceneInfo(), theTransponder);
    push(remote);
    advance(400);
    EXPECT_EQ(remote->title(), c.createTitle);
    EXPECT_EQ(remote->member().deviceType, c.type);
    EXPECT_EQ(qobject_cast<lintel::platform::View*>(remote->view())->backgroundColor(), QColor::fromHsvF(0.575f, 0.12f, 0.75f));
    // Every key of the table, titled from the string table or as it stands; the labels too.
    for (const auto& k : remote->member().keys) {
      QWidget* w = remote->view()->findChild<QWidget*>(k.property);
      ASSERT_NE(w, nullptr) << k.property;
      const QString title = k.literal ? QString::fromUtf8(k.label) : tr(k.label);
      if (k.isLabel) {
        EXPECT_EQ(qobject_cast<QLabel*>(w)->text(), title);
        continue;
      }
      EXPECT_EQ(remote->keyWithTag(k.tag), w) << k.property;
      EXPECT_EQ(remote->keyWithTag(k.tag)->currentTitle(), title) << k.property;
      EXPECT_TRUE(showsPicture(remote->keyWithTag(k.tag), "btn_normal")) << k.property;
    }
    ASSERT_NE(remote->keyWithTag(30), nullptr);
    expectPlaced(remote->keyWithTag(30), remote->completeKeyFrame(320, 504), "complete");
    screenshot(window.get(), QStringLiteral("%1_create").arg(c.name));

    // "complete" names the device with the member's type and saves it.
    tap(remote->keyWithTag(30));
    auto* popUp = qobject_cast<IRAddAlertView*>(openPopUp("IRAddAlertView"));
    ASSERT_NE(popUp, nullptr);
    EXPECT_TRUE(popUp->titleLabel()->text().endsWith(QStringLiteral(":") + c.typeName)) << popUp->titleLabel()->text().toStdString();
    nameInPopUp("新设备");
    EXPECT_EQ(toasts().last(), "添加成功");
    EXPECT_EQ(storeSummary(), "SceneName(0)[新设备(" + std::to_string(c.type) + ")]");
    EXPECT_EQ(nav->topViewController(), remote);  // the screen stays open

    // A saved device of the type, made by matching: every key marked, a key sends its frame,
    // no complete key. The device screen shown next replaces the navigation controller, and
    // the learning screen goes with it: read what is compared later now.
    const char* const learnedClass = remote->member().className;
    remote = nullptr;
    writeStore({room("客厅", 1, {c.saved()})});
    auto* used = deviceScreen();
    tap(used->tiles()[0]);
    settle();
    auto* remoteInUse = dynamic_cast<IRStudyRemoteViewController*>(nav->topViewController());
    ASSERT_NE(remoteInUse, nullptr);
    EXPECT_STREQ(remoteInUse->member().className, learnedClass);
    advance(400);
    EXPECT_EQ(remoteInUse->title(), c.useTitle);
    EXPECT_EQ(remoteInUse->keyWithTag(30), nullptr);
    for (const auto& k : remoteInUse->member().keys) {
      if (!k.isLabel) {
        EXPECT_TRUE(showsPicture(remoteInUse->keyWithTag(k.tag), "btn_studied")) << k.property;
      }
    }
    screenshot(window.get(), QStringLiteral("%1_use").arg(c.name));
    stage.mark();
    tap(remoteInUse->keyWithTag(remoteInUse->member().lastTag));
    ASSERT_TRUE(stage.waitForCommands(1));
    const Bytes frame = stage.commandsSinceMark()[0];
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 8), (Bytes{0xA7, 0x10, 0x34, 0x12, 0x01, 0x03, 0x0A, 0x00}));
    EXPECT_EQ(frame.back(), std::uint8_t(remoteInUse->member().lastTag));
    // A matched device offers no re-learning, and has the back button "goback".
    longPress(remoteInUse->keyWithTag(1));
    EXPECT_EQ(remoteInUse->keyAlert(), nullptr);
    ASSERT_NE(remoteInUse->leftBarButton(), nullptr);
    EXPECT_TRUE(remoteInUse->leftBarButton()->isVisible());
    EXPECT_FALSE(remoteInUse->saveBtn()->isVisible());
    EXPECT_EQ(remoteInUse->leftBarButton()->currentTitle(), "返回");
    tap(remoteInUse->leftBarButton());
    advance(500);
    EXPECT_EQ(nav->topViewController(), used);
    std::filesystem::remove_all(storePath);
  }
}

TEST_F(KeyedRemotes, TheFansGridAt320x568InBothModesAndOrientations) {
  auto* devices = deviceScreen();
  auto* fan = new IRStudyFanViewController(devices->iRSceneInfo(), theTransponder, true);
  push(fan);
  // Create mode: rows 82.9 ... 429.4 from the screen's top, the complete key at (130, 507.6).
  expectPlaced(fan->keyWithTag(1), QRectF(16, 82.9 - 64, 60, 50.4), "power");
  expectPlaced(fan->keyWithTag(22), QRectF(244, 429.4 - 64, 60, 50.4), "high");
  expectPlaced(fan->keyWithTag(30), QRectF(130, 507.6 - 64, 60, 50.4), "complete");
  // Landscape: gap 28.4 (5 % of the width), keys 106.5 x 25.6.
  window->resize(568, 320);
  advance(600);
  expectPlaced(fan->keyWithTag(3), QRectF(28.4 * 4 + 106.5 * 3, 256 * 0.3 / 8, 106.5, 25.6), "sway");
  window->resize(320, 568);
  advance(600);

  writeStore({room("客厅", 1, {matched<IRFan>("风扇", 2, 22)})});
  auto* used = deviceScreen();
  tap(used->tiles()[0]);
  settle();
  auto* inUse = dynamic_cast<IRStudyFanViewController*>(nav->topViewController());
  ASSERT_NE(inUse, nullptr);
  // Use mode: rows 92.8 ... 488.8.
  expectPlaced(inUse->keyWithTag(1), QRectF(16, 92.8 - 64, 60, 50.4), "power");
  expectPlaced(inUse->keyWithTag(19), QRectF(16, 488.8 - 64, 60, 50.4), "windSpeedDown");
}

// The keys' text is 0.7 of the largest whole size, from the key's height less 4 down, at which
// "我有五个字" fits the key's width; sizes are in points, which are our pixels.
TEST_F(KeyedRemotes, TheFansKeyTextIsSevenTenthsOfTheFittedSize) {
  auto* devices = deviceScreen();
  auto* fan = new IRStudyFanViewController(devices->iRSceneInfo(), theTransponder, true);
  push(fan);
  const struct {
    QSize window;
    QSizeF key;  // the power key's frame in points, as laid out
    const char* what;
  } cases[] = {{QSize(320, 568), QSizeF(60, 50.4), "portrait"}, {QSize(568, 320), QSizeF(106.5, 25.6), "landscape"}};
  for (const auto& c : cases) {
    window->resize(c.window);
    advance(600);
    Button* power = fan->keyWithTag(1);
    ASSERT_NE(power, nullptr);
    QFont probe = power->font();
    int fitted = int(c.key.height() - 4);
    for (; fitted > 1; --fitted) {
      probe.setPixelSize(fitted);
      if (QFontMetricsF(probe).horizontalAdvance(QStringLiteral("我有五个字")) <= c.key.width()) break;
    }
    ASSERT_GT(fitted, 10) << c.what;  // the key is large enough for the rule to matter
    for (int tag : {1, 3, 22, 30})
      // Seven tenths of the fitted size, never below the least legible size of 9.
      EXPECT_EQ(fan->keyWithTag(tag)->font().pixelSize(), std::max(9L, std::lround(0.7 * fitted)))
          << c.what << " key " << tag;
  }
}

TEST_F(KeyedRemotes, InLandscapeCreateModeRowsEndAboveTheCompleteKey) {
  auto* devices = deviceScreen();
  window->resize(568, 320);
  advance(600);
  struct Case {
    const char* name;
    Opener create;
    int lastRowTag;
  } cases[] = {{"television", creator<IRStudyTelevisionViewController>(), 25},
               {"set_top_box", creator<IRStudySetTopBoxViewController>(), 18},
               {"dvd", creator<IRStudyDVDViewController>(), 4}};
  for (const auto& c : cases) {
    auto* remote = c.create(devices->iRSceneInfo(), theTransponder);
    push(remote);
    advance(400);
    const QRect last = remote->keyWithTag(c.lastRowTag)->geometry();
    const QRect complete = remote->keyWithTag(30)->geometry();
    EXPECT_LE(last.bottom(), complete.top()) << c.name;
    EXPECT_LE(complete.bottom(), 256) << c.name;
    screenshot(window.get(), QStringLiteral("%1_create_landscape").arg(c.name));
    nav->popViewControllerAnimated(false);
    settle();
  }
}

// In create mode the complete key is pinned at the foot: every remote of the family keeps its
// buttons apart by its rows' gap, at least 4 points, the last row above the complete key too,
// in the small wide windows where the rows must shrink to clear it, in both languages.
TEST_F(KeyedRemotes, EveryRemotesButtonsKeepTheirRowsGapFromTheCompleteKey) {
  struct Restore {
    std::string language = lintel::platform::currentLanguage();
    ~Restore() { lintel::platform::setLanguage(language); }
  } restore;
  const struct {
    const char* name;
    Opener create;
  } remotes[] = {{"dvd", creator<IRStudyDVDViewController>()},
                 {"set_top_box", creator<IRStudySetTopBoxViewController>()},
                 {"television", creator<IRStudyTelevisionViewController>()},
                 {"fan", creator<IRStudyFanViewController>()},
                 {"projector", creator<IRStudyProjectorViewController>()},
                 {"lamp", creator<IRStudyELampViewController>()}};
  for (const char* language : {"zh-Hans", "en"}) {
    lintel::platform::setLanguage(language);
    auto* devices = deviceScreen();
    for (const auto& r : remotes) {
      auto* remote = r.create(devices->iRSceneInfo(), theTransponder);
      push(remote);
      advance(400);
      for (QSize size : {QSize(568, 320), QSize(667, 375), QSize(320, 568), QSize(375, 667)}) {
        SCOPED_TRACE(std::string(language) + " " + r.name + " " + std::to_string(size.width()) + " x " +
                     std::to_string(size.height()));
        window->resize(size);
        advance(600);
        std::vector<Button*> buttons;
        for (const auto& k : remote->member().keys)
          if (!k.isLabel) buttons.push_back(remote->keyWithTag(k.tag));
        buttons.push_back(remote->keyWithTag(int(remote->member().completeTag)));
        for (Button* b : buttons) {
          ASSERT_NE(b, nullptr);
          EXPECT_TRUE(lintel::testing::shownInside(b, window.get())) << b->objectName().toStdString();
        }
        // Two buttons are apart by the room between their frames across or down, whichever is more.
        for (std::size_t i = 0; i < buttons.size(); ++i)
          for (std::size_t j = i + 1; j < buttons.size(); ++j) {
            const QRect a = buttons[i]->geometry(), b = buttons[j]->geometry();
            const int across = std::max(b.left() - (a.right() + 1), a.left() - (b.right() + 1));
            const int down = std::max(b.top() - (a.bottom() + 1), a.top() - (b.bottom() + 1));
            EXPECT_GE(std::max(across, down), 4) << buttons[i]->currentTitle().toStdString() << " and "
                                                 << buttons[j]->currentTitle().toStdString() << " stand "
                                                 << std::max(across, down) << " points apart";
          }
        if (size == QSize(568, 320))
          screenshot(window.get(), QStringLiteral("%1_create_568x320_%2").arg(r.name, language));
      }
      nav->popViewControllerAnimated(false);
      settle();
      window->resize(320, 568);
      advance(600);
    }
  }
}

TEST_F(KeyedRemotes, TheIPSetTopBoxChoiceLearnsASetTopBox) {
  auto* devices = deviceScreen();
  tap(barButton("editButton"));
  settle();
  advance(400);  // the screen slides in
  auto* adder = dynamic_cast<IRAddDeviceViewController*>(nav->topViewController());
  ASSERT_NE(adder, nullptr);
  tap(reveal(adder->tiles().at(3)));  // the IP set-top box
  settle();
  pressAlertButton(adder->wayAlert(), 1);  // learn
  auto* box = dynamic_cast<IRStudySetTopBoxViewController*>(nav->topViewController());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->toCreateELamp()->IRDevType(), 5);
  tap(box->keyWithTag(30));
  auto* popUp = qobject_cast<IRAddAlertView*>(openPopUp("IRAddAlertView"));
  ASSERT_NE(popUp, nullptr);
  EXPECT_EQ(popUp->titleLabel()->text(), tr("addNewIRDevice") + ":" + tr("IRSetbox"));
  nameInPopUp("书房机顶盒");
  EXPECT_EQ(storeSummary(), "SceneName(0)[书房机顶盒(5)]");
  EXPECT_EQ(devices->iRDeviceArray().size(), 1u);
}

TEST_F(KeyedRemotes, ALateHideKeepsANewerLearningsDelegate) {
  auto* devices = deviceScreen();
  auto* dvd = new IRStudyDVDViewController(devices->iRSceneInfo(), theTransponder, true);
  push(dvd);
  // A first learning ends early with its code; its prompt's own hide is still due at 15 s.
  tap(dvd->keyWithTag(6));
  settle();
  ASSERT_TRUE(dvd->learning().isLearning());
  QPointer<IRAlertMsgView> first = dvd->theMSGView();
  // One chunk of all 112 bytes would be dropped by the link (piece 0 carries 64): send two.
  reportLearnedCode();
  IRStudySuccessViewController* result = nullptr;
  ASSERT_TRUE(waitForResultScreen(result));
  tap(result->reStudy());
  advance(5000);
  ASSERT_EQ(nav->topViewController(), dvd);

  // A second learning starts; the first prompt's hide comes due while it runs.
  tap(dvd->keyWithTag(7));
  settle();
  ASSERT_TRUE(dvd->learning().isLearning());
  ASSERT_NE(app->IRStudyDelegate(), nullptr);
  if (first) first->hide();
  advance(10500);  // past the first prompt's 15 s
  EXPECT_TRUE(dvd->learning().isLearning());
  EXPECT_NE(app->IRStudyDelegate(), nullptr);
  EXPECT_TRUE(dvd->theMSGView() && dvd->theMSGView()->isShown());
  advance(5000);
  EXPECT_FALSE(dvd->learning().isLearning());
  EXPECT_EQ(app->IRStudyDelegate(), nullptr);
  EXPECT_EQ(toasts().last(), "学习超时");
}

// Two custom keys whose names of 18 bytes differ only at their end: at 320 points, in both
// languages, the result's title keeps its words and both ends of the key's name, so the two
// read apart (they read "Learned key MMMMMMMMMMMMMMMMMM…" alike).
TEST_F(KeyedRemotes, TheResultsTitleTellsTwoLongKeyNamesApart) {
  struct LanguageBack {
    std::string was = lintel::platform::currentLanguage();
    ~LanguageBack() { lintel::platform::setLanguage(was); }
  } back;
  show(new ZqDefaultViewController);
  ASSERT_EQ(window->width(), 320);
  for (const char* language : {"en", "zh-Hans"}) {
    SCOPED_TRACE(language);
    lintel::platform::setLanguage(language);
    QStringList drawn;
    for (const QString name : {"KKKKKKKKKKKKKKKKK1", "KKKKKKKKKKKKKKKKK2"}) {
      auto* result = new IRStudySuccessViewController(lintel::platform::Data(112, 7), 112, theTransponder, name, 3);
      push(result);
      auto* title = qobject_cast<lintel::platform::Label*>(nav->navigationBar()->titleWidget());
      ASSERT_NE(title, nullptr);
      drawn << title->drawnText();
      EXPECT_TRUE(drawn.back().endsWith(name.right(1))) << drawn.back().toStdString();
      EXPECT_TRUE(lintel::testing::composedTextReads(title->text(), drawn.back()));
      EXPECT_TRUE(lintel::testing::legible(nav->navigationBar(), "learning result's title"));
      nav->popViewControllerAnimated(false);
      settle();
    }
    EXPECT_NE(drawn[0], drawn[1]);
  }
}

TEST_F(KeyedRemotes, TheResultScreenTestsAtMostItsRecord) {
  show(new ZqDefaultViewController);
  struct Case {
    std::int32_t count;
    std::vector<std::size_t> sent;  // the gateway messages' sizes: 64 + 48 code bytes, or 10
  } cases[] = {{112, {8 + 64 + 1, 8 + 48 + 1}}, {200, {8 + 64 + 1, 8 + 48 + 1}}, {10, {8 + 10}}, {0, {}}};
  for (const auto& c : cases) {
    auto* result = new IRStudySuccessViewController(lintel::platform::Data(112, 7), c.count, theTransponder, "", 3);
    push(result);
    stage.mark();
    tap(result->testBtn());
    const auto frames = stage.allCommandsSinceMark();
    ASSERT_EQ(frames.size(), c.sent.size()) << c.count;
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].size(), c.sent[i]) << c.count;
    nav->popViewControllerAnimated(false);
    settle();
  }
}

// A DVD key learned with the window at each size a user gives it, then resized through the
// others while the result shows, in both languages: the result's title names the key it learned,
// and its three buttons lie inside its view, whole and legible, at every size.
TEST_F(KeyedRemotes, TheResultNamesItsKeyAndKeepsItsButtonsInsideAtEverySize) {
  struct LanguageBack {
    std::string was = lintel::platform::currentLanguage();
    ~LanguageBack() { lintel::platform::setLanguage(was); }
  } back;
  const std::vector<QSize> sizes = {{320, 568}, {375, 667}, {568, 280}, {375, 900}, {1280, 400}};
  auto sizeName = [](QSize s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); };
  for (const char* language : {"en", "zh-Hans"}) {
    lintel::platform::setLanguage(language);
    for (const QSize opened : sizes) {
      SCOPED_TRACE(std::string(language) + " opened at " + sizeName(opened).toStdString());
      window->resize(opened);
      settle();
      auto* devices = deviceScreen();
      auto* dvd = new IRStudyDVDViewController(devices->iRSceneInfo(), theTransponder, true);
      push(dvd);
      Button* key = dvd->keyWithTag(6);
      ASSERT_NE(key, nullptr);
      const QString keyTitle = key->currentTitle();
      ASSERT_FALSE(keyTitle.isEmpty());
      tap(key);
      settle();
      ASSERT_TRUE(dvd->learning().isLearning());
      reportLearnedCode();
      IRStudySuccessViewController* result = nullptr;
      ASSERT_TRUE(waitForResultScreen(result));
      EXPECT_EQ(result->title(), lintel::platform::composedText("studyTest", keyTitle));
      EXPECT_TRUE(result->title().contains(keyTitle)) << result->title().toStdString();
      std::vector<QSize> through = {opened};
      for (QSize s : sizes)
        if (s != opened) through.push_back(s);
      through.push_back(opened);
      for (const QSize s : through) {
        SCOPED_TRACE("shown at " + sizeName(s).toStdString());
        window->resize(s);
        settle();
        advance(500);  // a turn's animation ends
        const QRect inside = result->view()->rect();
        ASSERT_FALSE(inside.isEmpty());
        for (Button* b : {result->testBtn(), result->reStudy(), result->studyNext()}) {
          EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
          EXPECT_TRUE(inside.contains(b->geometry())) << b->objectName().toStdString() << " at "
                                                      << b->geometry().x() << "," << b->geometry().y() << " "
                                                      << b->width() << "x" << b->height() << " in " << inside.width()
                                                      << "x" << inside.height();
        }
        EXPECT_TRUE(lintel::testing::legible(window.get(), QStringLiteral("dvd_result_%1").arg(sizeName(s))));
      }
      screenshot(window.get(), QStringLiteral("dvd_result_%1_%2").arg(QString::fromLatin1(language), sizeName(opened)));
      tap(result->reStudy());
      advance(500);
      EXPECT_EQ(nav->topViewController(), dvd);
    }
  }
}

namespace {

// Resizes the window in a task of its own, posted as the learning's result screen joins the
// navigation: after its push, before the end of its slide where that end is posted too (with
// the animations instant, as in the screen checks' resizes).
class ResizeAsTheResultComes : public QObject {
 public:
  ResizeAsTheResultComes(lintel::platform::NavigationController* nav, QWidget* window, QSize size)
      : window_(window), size_(size) {
    content_ = nav->view()->findChild<QWidget*>("navigationContent");
    if (content_) content_->installEventFilter(this);
  }
  bool found() const { return content_ != nullptr; }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::ChildAdded || posted_) return false;
    QObject* child = static_cast<QChildEvent*>(e)->child();
    if (!child || child->objectName() != "IRStudySuccessView") return false;
    posted_ = true;
    lintel::platform::mainQueue().post([w = window_, s = size_] {
      if (w) w->resize(s);
    });
    return false;
  }

 private:
  QPointer<QWidget> window_;
  QPointer<QWidget> content_;
  QSize size_;
  bool posted_ = false;
};

}  // namespace

// A key learned with the window at one size and the window resized to another as the demo's
// answer comes (as the result slides in, with its slide's end after the resize; during the
// slide; while the learning prompt shows, answered after): the result screen fills the window
// below the bar, and its three buttons lie inside it, legible, for each remote of the family.
TEST_F(KeyedRemotes, TheResultFollowsAResizeThatComesWithTheAnswer) {
  enum class When { SlideEndsAfterTheResize, DuringTheSlide, BeforeTheAnswer };
  const struct {
    const char* name;
    Opener create;
  } remotes[] = {{"set_top_box", creator<IRStudySetTopBoxViewController>()},
                 {"dvd", creator<IRStudyDVDViewController>()},
                 {"television", creator<IRStudyTelevisionViewController>()},
                 {"fan", creator<IRStudyFanViewController>()},
                 {"lamp", creator<IRStudyELampViewController>()}};
  const struct {
    QSize opened, resized;
  } sizes[] = {{{375, 667}, {1280, 400}}, {{320, 568}, {568, 280}}, {{1280, 400}, {375, 667}}};
  const struct {
    When when;
    const char* name;
  } timings[] = {{When::SlideEndsAfterTheResize, "slide ends after the resize"},
                 {When::DuringTheSlide, "resized during the slide"},
                 {When::BeforeTheAnswer, "resized before the answer"}};
  auto sizeName = [](QSize s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); };
  for (const auto& r : remotes)
    for (const auto& s : sizes)
      for (const auto& t : timings) {
        // Every remote at each size, the three timings for the set-top box (the walk's finding).
        if (t.when != When::SlideEndsAfterTheResize && std::string_view(r.name) != "set_top_box") continue;
        const std::string what = std::string(r.name) + " opened at " + sizeName(s.opened) + ", resized to " +
                                 sizeName(s.resized) + ", " + t.name;
        SCOPED_TRACE(what);
        window->resize(s.opened);
        settle();
        advance(600);
        auto* devices = deviceScreen();
        auto* remote = r.create(devices->iRSceneInfo(), theTransponder);
        push(remote);
        advance(400);
        tap(remote->keyWithTag(1));
        settle();
        ASSERT_TRUE(remote->learning().isLearning());
        if (t.when == When::BeforeTheAnswer) {
          window->resize(s.resized);
          settle();
        }
        std::unique_ptr<ResizeAsTheResultComes> hook;
        if (t.when == When::SlideEndsAfterTheResize) {
          hook = std::make_unique<ResizeAsTheResultComes>(nav, window.get(), s.resized);
          ASSERT_TRUE(hook->found());
          lintel::platform::setAnimationSpeed(0);
        }
        reportLearnedCode();
        IRStudySuccessViewController* result = nullptr;
        ASSERT_TRUE(stage.relay().waitFor(
            [&] {
              settle();
              result = dynamic_cast<IRStudySuccessViewController*>(nav->topViewController());
              return result != nullptr;
            },
            std::chrono::milliseconds(5000)));
        lintel::platform::setAnimationSpeed(1.0);
        hook.reset();
        if (t.when == When::DuringTheSlide) {
          advance(100);
          window->resize(s.resized);
          settle();
        }
        advance(600);  // the slide and a turn's animation end
        ASSERT_EQ(window->size(), s.resized);
        const QWidget* content = nav->view()->findChild<QWidget*>("navigationContent");
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(result->view()->geometry(), content->rect());
        const QRect inside = result->view()->rect();
        for (Button* b : {result->testBtn(), result->reStudy(), result->studyNext()}) {
          EXPECT_TRUE(inside.contains(b->geometry()))
              << b->objectName().toStdString() << " at " << b->x() << "," << b->y() << " " << b->width() << "x"
              << b->height() << " in " << inside.width() << "x" << inside.height();
          EXPECT_TRUE(lintel::testing::shownInside(b, window.get())) << b->objectName().toStdString();
        }
        EXPECT_TRUE(lintel::testing::legible(window.get(), QString::fromStdString(what)));
        if (std::string_view(r.name) == "set_top_box" && t.when == When::SlideEndsAfterTheResize)
          screenshot(window.get(), QStringLiteral("set_top_box_result_%1_to_%2")
                                       .arg(QString::fromStdString(sizeName(s.opened)),
                                            QString::fromStdString(sizeName(s.resized))));
        tap(result->reStudy());
        advance(500);
        EXPECT_EQ(nav->topViewController(), remote);
      }
}
