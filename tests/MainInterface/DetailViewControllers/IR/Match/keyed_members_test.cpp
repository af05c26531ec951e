// The other keyed members: set-top boxes (brand path) and IP set-top boxes (brand and model
// paths) on the set-top box code sets, the fan's layout with its help panel 64 points lower,
// across a rotation, and the naming pop-up over keys that a low window cuts at its foot.
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyViewControllers.h"
#include "match_fixture.h"
#include "platform/qt/pictures.h"
#include "support/window_wheel.h"

using namespace match_test;
using lintel::testing::screenshot;
using lintel::testing::tap;

TEST_F(MatchTest, SetTopBoxesStoreTwentyThreeKeysUnderTheirOwnTypes) {
  // The set-top box by brand: candidate 1 is set-top box code set 1; the test key is 19.
  auto* brands = openBrands(kIRDeviceSetTopBox);
  stage.mark();
  tapRow(brands->theTrademarkTabelView(), 0);
  auto* box = top<IRMatchSetViewController>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->title(), "伽马机顶盒 1/2");
  const pf::Data set1 = codeSet(48, 0x50, 0x05);
  auto frames = sent(2);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], sendPayload(frameOf(set1, 19)));
  EXPECT_EQ(frames[0][8 + 3], set1[37]);
  stage.mark();
  tap(box->keyWithTag(19));  // "volUp" sends the same frame
  frames = sent(1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], sendPayload(frameOf(set1, 19)));
  tap(barButton("saveBtn"));
  nameInPopUp("客厅机顶盒");
  EXPECT_EQ(toasts().last(), "添加成功");
  // Leaving stores nothing more.
  leaveByTheBar();

  // The IP set-top box by model: the model's number in the set-top box list.
  auto* ipBrands = new IRMatchTrademarkViewController(kIRDeviceIPSetTopBox, devices->iRSceneInfo(), theTransponder);
  nav->popViewControllerAnimated(false);
  settle();
  push(ipBrands);
  ASSERT_EQ(ipBrands->theTypeArray().size(), 1u);
  tapRow(ipBrands->theTypeTableView(), 0, 1);
  pressAlertButton(ipBrands->confirmAlert(), 1);
  auto* ip = top<IRMatchIPSetViewController>();
  ASSERT_NE(ip, nullptr);
  EXPECT_EQ(ip->title(), "网络机顶盒 IP-1");
  EXPECT_EQ(ip->currentCMDArray(), set1);
  EXPECT_FALSE(ip->helpView()->isVisible());
  leaveByTheBar();

  const auto stored = storedDevices();
  ASSERT_EQ(stored.size(), 2);
  struct Expect {
    const char* name;
    int type;
    bool studied;
  } expected[] = {{"客厅机顶盒", 5, true}, {"IP-1", 3, false}};
  for (int d = 0; d < 2; ++d) {
    SCOPED_TRACE(d);
    const auto dev = stored[d].toObject()["dict"].toObject();
    EXPECT_EQ(dev["deviceName"].toObject()["string"].toString(), expected[d].name);
    EXPECT_EQ(dev["deviceType"].toObject()["int"].toInt(), expected[d].type);
    EXPECT_EQ(dev["cmdNumber"].toObject()["int"].toInt(), 1);
    EXPECT_FALSE(dev["isStudy"].toObject()["bool"].toBool());
    const auto keys = dev["btnAndKeys"].toObject()["array"].toArray();
    ASSERT_EQ(keys.size(), 23);
    for (int k = 1; k <= 23; ++k) {
      const auto key = keys[k - 1].toObject()["dict"].toObject();
      EXPECT_EQ(key["irbtnTag"].toObject()["int"].toInt(), k);
      EXPECT_EQ(key.contains("irbtnStudied"), expected[d].studied);
      EXPECT_EQ(QByteArray::fromBase64(key["irbtnCMDData"].toObject()["data"].toString().toUtf8()).size(), 10);
    }
  }
  EXPECT_EQ(devices->iRDeviceArray()[1]->IRDevType(), 3);
  EXPECT_NE(std::dynamic_pointer_cast<IRIPSetTopBox>(devices->iRDeviceArray()[1]), nullptr);

  // Each opens in the set-top box remote with every key learned, and a key sends its frame.
  while (nav->topViewController() != devices) {
    nav->popViewControllerAnimated(false);
    settle();
  }
  const qint64 studied = lintel::platform::imageNamed("btn_studied").cacheKey();
  for (int d = 0; d < 2; ++d) {
    SCOPED_TRACE(d);
    tap(devices->tiles()[d]);
    auto* remote = top<IRStudySetTopBoxViewController>();
    ASSERT_NE(remote, nullptr);
    for (int tag = 1; tag <= 23; ++tag) {
      ASSERT_NE(remote->keyWithTag(tag), nullptr) << tag;
      EXPECT_EQ(remote->keyWithTag(tag)->backgroundImage(lintel::platform::StateNormal).cacheKey(), studied) << tag;
    }
    stage.mark();
    tap(remote->keyWithTag(23));
    frames = sent(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], sendPayload(frameOf(set1, 23)));
    nav->popViewControllerAnimated(false);
    settle();
  }
}

TEST_F(MatchTest, TheFanKeepsItsKeysBelowTheLoweredPanelAcrossARotation) {
  auto* brands = openBrands(kIRDeviceFan);
  stage.mark();
  tapRow(brands->theTrademarkTabelView(), 0);
  auto* fan = top<IRMatchFanViewController>();
  ASSERT_NE(fan, nullptr);
  auto frames = sent(1);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0], sendPayload(frameOf(codeSet(45, 0x60, 0x06), 1)));  // the power key's frame
  EXPECT_EQ(fan->stepOneLabel()->y(), 64);
  const int panel = fan->helpView()->geometry().bottom();
  EXPECT_EQ(fan->theHelpViewHight(), fan->helpView()->height());
  auto layout = [&] {
    std::vector<QRect> out;
    for (const auto& k : fan->keyTable()) out.push_back(fan->keyView(k.property)->geometry());
    return out;
  };
  const auto first = layout();
  ASSERT_EQ(first.size(), 22u);
  for (const auto& r : first) EXPECT_GT(r.top(), panel);
  // Six rows: the last one ends a row gap above the bottom of the view.
  EXPECT_NEAR(first.back().bottom(), fan->view()->height() - (1 - 0.6) * (504 - fan->theHelpViewHight()) / 7, 2);

  window->resize(568, 320);
  advance(1000);
  screenshot(window.get(), "fan_rotated");
  for (const auto& k : fan->keyTable()) EXPECT_GT(fan->keyView(k.property)->y(), fan->helpView()->geometry().bottom());
  // The panel leaves the keys hardly any room in landscape: they keep a usable height below it
  // and the screen scrolls to them.
  const auto& lastKey = fan->keyTable().back();
  QWidget* last = fan->keyView(lastKey.property);
  EXPECT_GE(last->height(), 20);
  auto inSight = [&](QWidget* w) {
    return fan->view()->rect().contains(QRect(w->mapTo(fan->view(), QPoint(0, 0)), w->size()));
  };
  EXPECT_FALSE(inSight(last));
  for (int turn = 0; turn < 30 && !inSight(last); ++turn) {
    lintel::testing::windowWheel(fan->view(), -1);
    settle();
  }
  ASSERT_TRUE(inSight(last));
  screenshot(window.get(), "fan_rotated_scrolled");
  stage.mark();
  tap(last);
  frames = sent(1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], sendPayload(frameOf(codeSet(45, 0x60, 0x06), lastKey.tag)));
  window->resize(320, 568);
  advance(1000);
  EXPECT_EQ(layout(), first);
}

TEST_F(MatchTest, TheDvdByModelSendsKeySeventeenAndLaysItsCrossAroundTheCentre) {
  const pf::Data disc = codeSet(40, 0x11, 0x08);
  writeList("BasicDvd", codeSets({disc}));
  writeList("SMLDVD", pf::Value(pf::Array{brand("Disc", "迪斯克", {1, 0})}));
  writeList("DVD", pf::Value(pf::Array{models("Disc", "迪斯克", {{"DVD-1", 0}})}));
  auto* brands = openBrands(kIRDeviceDvd);
  stage.mark();
  tapRow(brands->theTypeTableView(), 0, 1);
  pressAlertButton(brands->confirmAlert(), 1);
  auto* dvd = top<IRMatchDvdViewController>();
  ASSERT_NE(dvd, nullptr);
  EXPECT_EQ(dvd->title(), "影碟机 DVD-1");
  auto frames = sent(1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], sendPayload(frameOf(disc, 17)));  // "onoffbox": c[33], c[34]
  EXPECT_EQ(frames[0][8 + 3], disc[33]);

  // Seven rows fill the view below the bars: key height 0.1 H, row gap 0.3 H / 8; the cross of
  // rows 4 to 6 stands around the centred place, one key and one gap apart.
  const double H = 504, W = 320, m = 16, w = (W - 5 * m) / 4, gap = 0.3 * H / 8;
  auto frame = [&](const char* name) { return dvd->keyView(name)->geometry(); };
  EXPECT_EQ(frame("powerBtn"), QRectF(m, gap, w, 0.1 * H).toRect());
  EXPECT_NEAR(frame("downBtn").y(), gap + 6 * (0.1 * H + gap), 1);
  EXPECT_EQ(frame("sureBtn").x(), qRound((W - w) / 2));
  EXPECT_EQ(frame("leftBtn").x(), qRound((W - w) / 2 - (w + m)));
  EXPECT_EQ(frame("rightBtn").x(), qRound((W - w) / 2 + (w + m)));
  EXPECT_EQ(dvd->findChildren<QLabel*>("volumeLabel").size(), 0);
}

// The naming pop-up over a remote whose last rows of keys the page scrolls to: in a low window
// (1280 x 400) the projector's volume row and the set-top box's "0" row are cut by the window's
// foot. The backdrop covers the whole window, the keys that show lie under it (a touch there
// lands on the backdrop), and they are drawn dimmed and read as under it, at each size and in
// both languages: opened at that size, and the pop-up opened at 375 x 667 and the window
// lowered while it shows.
TEST_F(MatchTest, TheNamingPopUpCoversTheKeysCutByTheWindowsFoot) {
  struct LanguageBack {
    std::string was = pf::currentLanguage();
    ~LanguageBack() { pf::setLanguage(was); }
  } back;
  struct Case {
    std::int64_t type;
    QSize opened, shown;
  };
  const Case cases[] = {
      {kIRDeviceProjector, {1280, 400}, {1280, 400}}, {kIRDeviceProjector, {375, 667}, {1280, 400}},
      {kIRDeviceProjector, {375, 667}, {375, 667}},   {kIRDeviceProjector, {568, 280}, {568, 280}},
      {kIRDeviceSetTopBox, {1280, 400}, {1280, 400}}, {kIRDeviceSetTopBox, {375, 667}, {1280, 400}},
      {kIRDeviceSetTopBox, {375, 667}, {375, 667}},   {kIRDeviceSetTopBox, {568, 280}, {568, 280}},
  };
  for (const char* language : {"zh-Hans", "en"}) {
    pf::setLanguage(language);
    for (const Case& c : cases) {
      const QString name = QStringLiteral("naming_over_%1_%2_opened_%3x%4_shown_%5x%6")
                               .arg(c.type == kIRDeviceProjector ? "projector" : "set_top_box", QString::fromLatin1(language))
                               .arg(c.opened.width()).arg(c.opened.height()).arg(c.shown.width()).arg(c.shown.height());
      SCOPED_TRACE(name.toStdString());
      window->resize(c.opened);
      settle();
      auto* brands = openBrands(c.type);
      tapRow(brands->theTrademarkTabelView(), 0);
      auto* remote = top<IRMatchRemoteViewController>();
      ASSERT_NE(remote, nullptr);
      tap(barButton("saveBtn"));
      ASSERT_NE(openPopUp("IRAddAlertView"), nullptr);
      window->resize(c.shown);
      settle();
      advance(1000);
      QWidget* backdrop = window->findChild<QWidget*>("IRAddAlertBackdrop");
      ASSERT_NE(backdrop, nullptr);
      EXPECT_EQ(QRect(backdrop->mapTo(window.get(), QPoint(0, 0)), backdrop->size()), window->rect());
      // Every key that shows lies under the backdrop; in the low window some are cut by its foot.
      int cutByTheFoot = 0;
      for (const auto& k : remote->keyTable()) {
        QWidget* key = remote->keyView(k.property);
        ASSERT_NE(key, nullptr) << k.property;
        const QRect whole(key->mapTo(window.get(), QPoint(0, 0)), key->size());
        const QRect shown = lintel::testing::shownRect(key, window.get());
        if (shown.isEmpty()) continue;
        cutByTheFoot += shown != whole && whole.bottom() > window->rect().bottom() && shown.bottom() == window->rect().bottom();
        QWidget* hit = window->childAt(shown.center());
        EXPECT_TRUE(hit == backdrop || backdrop->isAncestorOf(hit)) << k.property << " at " << shown.center().y();
      }
      if (c.shown == QSize(1280, 400)) {
        EXPECT_GT(cutByTheFoot, 0);
      }
      screenshot(window.get(), name);
      tap(openPopUp("IRAddAlertView")->findChild<QWidget*>("cancelBtn"));
      advance(400);
      EXPECT_EQ(openPopUp("IRAddAlertView"), nullptr);
    }
  }
}
