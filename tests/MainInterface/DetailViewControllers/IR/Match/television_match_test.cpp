// Matching a television by brand and by model against the fake relay: the test frames and the
// key frames that reach the gateway, stepping by the help panel's keys (a tap, a hold), saving
// through the naming pop-up and leaving, the stores read back with plistlib.
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyTelevisionViewController.h"
#include "match_fixture.h"

using namespace match_test;
using lintel::testing::screenshot;
using lintel::testing::tap;
using lintel::testing::windowPress;
using lintel::testing::windowRelease;

TEST_F(MatchTest, TelevisionByBrandStepsAtTheGatewayAndSavesTwentyFiveStudiedKeys) {
  auto* brands = openBrands(kIRDeviceTelevision);
  stage.mark();
  ASSERT_NE(brands->autoMatchBtn(), nullptr);
  auto* tv = autoMatch<IRMatchTelViewController>(brands);
  ASSERT_NE(tv, nullptr);
  EXPECT_TRUE(tv->isBrandPath());
  EXPECT_EQ(tv->title(), "阿尔法电视 1/2");

  // Candidate 1's test frame twice (on opening and when the view loads), two vibrations.
  const Bytes example{0x30, 0x00, 0x01, 0xA0, 0x5F, 0x00, 0x26, 0x02, 0x58, 0xB0};
  auto frames = sent(2);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], sendPayload(example));
  EXPECT_EQ(frames[1], sendPayload(example));
  EXPECT_EQ(vibrations(), 2);
  screenshot(window.get(), "television_by_brand");

  // "power" sends tag 6's frame of the same candidate, without a step or a vibration.
  stage.mark();
  tap(tv->keyWithTag(6));
  frames = sent(1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], sendPayload(frameOf(televisionSet0(), 6)));
  EXPECT_EQ(tv->title(), "阿尔法电视 1/2");
  EXPECT_EQ(vibrations(), 2);

  // A tap of the test key steps to candidate 2 (code set 1); "nextGroup" wraps to 1,
  // "preGroup" from 1 goes to 2.
  stage.mark();
  lintel::testing::windowClick(tv->tapOrLongPressBtn());
  settle();
  EXPECT_EQ(tv->title(), "阿尔法电视 2/2");
  EXPECT_EQ(tv->currentBasicCMDIndex(), 1u);
  tap(tv->nextBtn());
  EXPECT_EQ(tv->theCurrentMatchIndex(), 1);
  tap(tv->preBtn());
  EXPECT_EQ(tv->theCurrentMatchIndex(), 2);
  frames = sent(3);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0], sendPayload(frameOf(codeSet(60, 0x10, 0x02), 5)));
  EXPECT_EQ(frames[1], sendPayload(example));
  EXPECT_EQ(vibrations(), 5);

  // Saved through the pop-up: 25 studied keys, the code set's number, not learned.
  tap(barButton("saveBtn"));
  auto* popUp = qobject_cast<IRAddAlertView*>(openPopUp("IRAddAlertView"));
  ASSERT_NE(popUp, nullptr);
  EXPECT_TRUE(popUp->titleLabel()->text().contains("电视"));  // named as a television (type 6)
  nameInPopUp("客厅电视");
  EXPECT_EQ(toasts().last(), "添加成功");
  EXPECT_TRUE(tv->theDeviceSaved());
  const auto stored = storedDevices();
  ASSERT_EQ(stored.size(), 1);
  const auto dev = stored[0].toObject()["dict"].toObject();
  EXPECT_EQ(dev["deviceName"].toObject()["string"].toString(), "客厅电视");
  EXPECT_EQ(dev["deviceType"].toObject()["int"].toInt(), 6);
  EXPECT_EQ(dev["cmdNumber"].toObject()["int"].toInt(), 1);
  EXPECT_FALSE(dev["isStudy"].toObject()["bool"].toBool());
  EXPECT_TRUE(dev["success"].toObject()["bool"].toBool());
  const auto keys = dev["btnAndKeys"].toObject()["array"].toArray();
  ASSERT_EQ(keys.size(), 25);
  for (int k = 1; k <= 25; ++k) {
    const auto key = keys[k - 1].toObject()["dict"].toObject();
    EXPECT_EQ(key["irbtnTag"].toObject()["int"].toInt(), k);
    EXPECT_TRUE(key["irbtnStudied"].toObject()["bool"].toBool()) << k;
    const auto data = QByteArray::fromBase64(key["irbtnCMDData"].toObject()["data"].toString().toUtf8());
    EXPECT_EQ(Bytes(data.begin(), data.end()), frameOf(codeSet(60, 0x10, 0x02), k)) << k;
  }

  // A second tap on the save key renames nothing (the first name stays); leaving a brand-path
  // screen stores nothing more.
  tap(barButton("saveBtn"));
  EXPECT_EQ(openPopUp("IRAddAlertView"), nullptr);
  leaveByTheBar();
  ASSERT_EQ(storedDevices().size(), 1);
  EXPECT_EQ(storedDevices()[0].toObject()["dict"].toObject()["deviceName"].toObject()["string"].toString(), "客厅电视");
  EXPECT_EQ(devices->iRDeviceArray().size(), 1u);

  // The matched television opens in its remote with every key learned; a key sends its frame.
  while (nav->topViewController() != devices) {
    nav->popViewControllerAnimated(false);
    settle();
  }
  tap(devices->tiles()[0]);
  auto* remote = top<IRStudyTelevisionViewController>();
  ASSERT_NE(remote, nullptr);
  advance(400);
  for (const auto& k : IRStudyTelevisionViewController::keyTable())
    if (!k.isLabel) {
      EXPECT_TRUE(remote->theNewCreateArray().hasCode(k.tag)) << k.tag;
    }
  stage.mark();
  tap(remote->keyWithTag(25));
  frames = sent(1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], sendPayload(frameOf(codeSet(60, 0x10, 0x02), 25)));
}

TEST_F(MatchTest, TheTestKeyStepsOnceOnATapAndRepeatsWhileHeld) {
  auto* brands = openBrands(kIRDeviceTelevision);
  auto* tv = autoMatch<IRMatchTelViewController>(brands);
  ASSERT_NE(tv, nullptr);
  sent(2);
  QWidget* key = tv->tapOrLongPressBtn();
  struct Case {
    int holdMs;
    int steps;
  } cases[] = {{300, 1}, {1200, 0}, {4000, 2}};
  for (const auto& c : cases) {
    const auto before = tv->theCurrentMatchIndex();
    stage.mark();
    windowPress(key);
    advance(c.holdMs);
    windowRelease(key);
    settle();
    advance(3000);
    EXPECT_EQ(stage.allCommandsSinceMark().size(), std::size_t(c.steps)) << c.holdMs;
    EXPECT_EQ((before - 1 + c.steps) % 2 + 1, tv->theCurrentMatchIndex()) << c.holdMs;
  }

  // Popping the screen while the key is held stops the repeat.
  stage.mark();
  windowPress(key);
  advance(2100);
  EXPECT_TRUE(tv->isRepeating());
  nav->popViewControllerAnimated(false);
  settle();
  advance(6000);
  windowRelease(brands->view());
  EXPECT_EQ(stage.allCommandsSinceMark().size(), 1u);
}

TEST_F(MatchTest, TelevisionByModelSendsOnceAndIsStoredUnderTheModelOnLeaving) {
  auto* brands = openBrands(kIRDeviceTelevision);
  // Alpha (row 0) is chosen at first: its models in literal order.
  ASSERT_EQ(brands->theTypeArray().size(), 2u);
  EXPECT_EQ(brands->theTypeArray()[0]["type"].toString(), "TV-100");
  stage.mark();
  tapRow(brands->theTypeTableView(), 0, 1);
  ASSERT_NE(brands->confirmAlert(), nullptr);
  EXPECT_EQ(brands->confirmAlert()->title(), "使用这个型号吗?");
  pressAlertButton(brands->confirmAlert(), 1);
  auto* tv = top<IRMatchTelViewController>();
  ASSERT_NE(tv, nullptr);
  EXPECT_FALSE(tv->isBrandPath());
  EXPECT_EQ(tv->title(), "电视 TV-100");
  EXPECT_FALSE(tv->helpView()->isVisible());
  EXPECT_EQ(tv->theHelpViewHight(), 0);
  auto frames = sent(1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], sendPayload({0x30, 0x00, 0x01, 0xA0, 0x5F, 0x00, 0x26, 0x02, 0x58, 0xB0}));
  EXPECT_EQ(vibrations(), 1);
  screenshot(window.get(), "television_by_model");

  // Left by the bar's back action: 25 keys without "irbtnStudied", not complete, named after
  // the model.
  leaveByTheBar();
  EXPECT_EQ(toasts().last(), "添加成功");
  const auto stored = storedDevices();
  ASSERT_EQ(stored.size(), 1);
  const auto dev = stored[0].toObject()["dict"].toObject();
  EXPECT_EQ(dev["deviceName"].toObject()["string"].toString(), "TV-100");
  EXPECT_FALSE(dev["success"].toObject()["bool"].toBool());
  EXPECT_FALSE(dev["isStudy"].toObject()["bool"].toBool());
  EXPECT_EQ(dev["cmdNumber"].toObject()["int"].toInt(), 0);
  const auto keys = dev["btnAndKeys"].toObject()["array"].toArray();
  ASSERT_EQ(keys.size(), 25);
  for (const auto& k : keys) EXPECT_FALSE(k.toObject()["dict"].toObject().contains("irbtnStudied"));
  EXPECT_EQ(top<IRMatchTrademarkViewController>(), brands);  // back on the lists, choice kept
  EXPECT_EQ(brands->theTypeRow(), 0);

  // The same model again: its name is taken now, so leaving stores nothing.
  tapRow(brands->theTypeTableView(), 0, 1);
  pressAlertButton(brands->confirmAlert(), 1);
  ASSERT_NE(top<IRMatchTelViewController>(), nullptr);
  leaveByTheBar();
  EXPECT_EQ(toasts().last(), "已有同名的设备");
  EXPECT_EQ(storedDevices().size(), 1);

  // Saved and then left: one device. The screen's own back key stores nothing.
  tapRow(brands->theTypeTableView(), 1, 1);
  pressAlertButton(brands->confirmAlert(), 1);
  ASSERT_NE(top<IRMatchTelViewController>(), nullptr);
  tap(barButton("saveBtn"));
  nameInPopUp("书房电视");
  leaveByTheBar();
  EXPECT_EQ(storedDevices().size(), 2);
  tapRow(brands->theTypeTableView(), 1, 1);
  pressAlertButton(brands->confirmAlert(), 1);
  ASSERT_NE(top<IRMatchTelViewController>(), nullptr);
  tap(barButton("leftBarButton"));
  advance(500);
  EXPECT_EQ(top<IRMatchTrademarkViewController>(), brands);
  EXPECT_EQ(storedDevices().size(), 2);
}

TEST_F(MatchTest, ASetTooShortForEveryKeyIsNeverSaved) {
  auto* brands = openBrands(kIRDeviceTelevision);
  tapRow(brands->theTrademarkTabelView(), 1);  // Beta: its one model is the 50-byte set
  ASSERT_EQ(brands->theTypeArray().size(), 1u);
  stage.mark();
  tapRow(brands->theTypeTableView(), 0, 1);
  pressAlertButton(brands->confirmAlert(), 1);
  auto* tv = top<IRMatchTelViewController>();
  ASSERT_NE(tv, nullptr);
  EXPECT_EQ(tv->currentCMDArray().size(), 50u);
  // The test key (5) has its frame; key 25 has none, so it sends nothing.
  sent(1);
  stage.mark();
  tap(tv->keyWithTag(25));
  tap(tv->keyWithTag(24));
  auto frames = stage.allCommandsSinceMark();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], sendPayload(frameOf(codeSet(50, 0x20, 0x03), 24)));
  // The save key refuses before any pop-up; leaving stores nothing.
  tap(barButton("saveBtn"));
  EXPECT_EQ(toasts().last(), "添加失败");
  EXPECT_EQ(openPopUp("IRAddAlertView"), nullptr);
  leaveByTheBar();
  EXPECT_EQ(storeSummary(), "no file");
  EXPECT_TRUE(devices->iRDeviceArray().empty());
}

TEST_F(MatchTest, WithoutAnOpenDeviceScreenASaveThenLeaveKeepsOneDeviceInTheRoom) {
  auto* brands = openBrands(kIRDeviceTelevision, false);
  tapRow(brands->theTypeTableView(), 0, 1);
  pressAlertButton(brands->confirmAlert(), 1);
  auto* tv = top<IRMatchTelViewController>();
  ASSERT_NE(tv, nullptr);
  tap(barButton("saveBtn"));
  nameInPopUp("客厅电视");
  EXPECT_FALSE(tv->theDeviceSaved());  // nothing written, nothing shown
  EXPECT_TRUE(toasts().isEmpty());
  ASSERT_EQ(devices->iRDeviceArray().size(), 1u);
  // Leaving stores it under the model's name, in its place: still one device.
  leaveByTheBar();
  ASSERT_EQ(devices->iRDeviceArray().size(), 1u);
  EXPECT_EQ(devices->iRDeviceArray()[0]->IRDevName(), "TV-100");
  EXPECT_FALSE(devices->iRDeviceArray()[0]->isStudySuccess());
  EXPECT_EQ(storeSummary(), "no file");
}

TEST_F(MatchTest, ACandidateOutsideTheCodeSetListIsPassedOver) {
  writeList("SMLTelevision", pf::Value(pf::Array{brand("Alpha", "阿尔法", {3, 0, 99, 1})}));
  auto* brands = openBrands(kIRDeviceTelevision);
  auto* tv = autoMatch<IRMatchTelViewController>(brands);
  ASSERT_NE(tv, nullptr);
  sent(2);
  stage.mark();
  tap(tv->nextBtn());  // candidate 2 names code set 99 of three: on to candidate 3
  EXPECT_EQ(tv->title(), "阿尔法电视 3/3");
  EXPECT_EQ(tv->currentBasicCMDIndex(), 1u);
  tap(tv->preBtn());  // back over it to candidate 1
  EXPECT_EQ(tv->theCurrentMatchIndex(), 1);
  const auto frames = sent(2);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], sendPayload(frameOf(codeSet(60, 0x10, 0x02), 5)));
  EXPECT_EQ(frames[1], sendPayload(frameOf(televisionSet0(), 5)));
}

TEST_F(MatchTest, TheBrandChoiceAndTheMatchingScreenShowTheFamilyBackground) {
  const QColor family = QColor::fromHsvF(0.575f, 0.12f, 0.75f);
  // The colour drawn in the screen's bottom right corner, where no key or row lies.
  auto corner = [](QWidget* view) {
    return view->grab().toImage().pixelColor(view->width() - 2, view->height() - 2).rgb();
  };
  auto* brands = openBrands(kIRDeviceTelevision);
  EXPECT_EQ(corner(brands->view()), family.rgb());
  auto* tv = autoMatch<IRMatchTelViewController>(brands);
  ASSERT_NE(tv, nullptr);
  EXPECT_EQ(corner(tv->view()), family.rgb());
}

TEST_F(MatchTest, SteppingGivesEveryCandidateInOrderAndWrapsAtBothEnds) {
  // Five candidates over the three code sets, two of them named twice.
  writeList("SMLTelevision", pf::Value(pf::Array{brand("Alpha", "阿尔法", {5, 2, 0, 1, 0, 2})}));
  const std::vector<pf::Data> sets{televisionSet0(), codeSet(60, 0x10, 0x02), codeSet(50, 0x20, 0x03)};
  const std::uint64_t setAt[] = {0, 2, 0, 1, 0, 2};  // by position 1 to 5
  auto* tv = autoMatch<IRMatchTelViewController>(openBrands(kIRDeviceTelevision));
  ASSERT_NE(tv, nullptr);
  sent(2);
  // "nextGroup" through to the last and over to the first, then "preGroup" over the first to the
  // last and down to the first again.
  struct Step {
    QWidget* key;
    std::int64_t position;
  };
  std::vector<Step> steps;
  for (std::int64_t p : {2, 3, 4, 5, 1}) steps.push_back({tv->nextBtn(), p});
  for (std::int64_t p : {5, 4, 3, 2, 1}) steps.push_back({tv->preBtn(), p});
  stage.mark();
  for (const auto& s : steps) {
    tap(s.key);
    EXPECT_EQ(tv->theCurrentMatchIndex(), s.position);
    EXPECT_EQ(tv->title(), QString("阿尔法电视 %1/5").arg(s.position));
    EXPECT_EQ(tv->currentBasicCMDIndex(), setAt[s.position]) << s.position;
    EXPECT_EQ(tv->currentCMDArray(), sets[setAt[s.position]]) << s.position;
  }
  const auto frames = sent(steps.size());
  ASSERT_EQ(frames.size(), steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i)
    EXPECT_EQ(frames[i], sendPayload(frameOf(sets[setAt[steps[i].position]], 5))) << i;
}

// At any window width the help panel's "Previous" and "Next" stand inside the window, 15 points
// off its edges (the step texts start that far in too), apart, and step through the candidates
// when pressed: also when the screen was opened at another
// width (at 375, or maximised to a desktop's 1280 x 1024) and the window was narrowed or
// restored since. The set-top box's panel, 64 points lower, is laid out by the same rule. The
// step texts keep 4 points from the buttons above and below them, the first from the bar.
TEST_F(MatchTest, PreviousAndNextStayInsideTheWindowAtAnyWidth) {
  constexpr int kInset = 15;
  struct Case {
    std::int64_t type;
    QSize opened, shown;
  };
  for (const Case& c : {Case{kIRDeviceTelevision, {320, 568}, {320, 568}}, Case{kIRDeviceTelevision, {375, 667}, {320, 568}},
                        Case{kIRDeviceTelevision, {1280, 1024}, {375, 667}}, Case{kIRDeviceSetTopBox, {1280, 1024}, {320, 568}},
                        Case{kIRDeviceSetTopBox, {375, 667}, {568, 320}}}) {
    const QString name = QString("match_%1_opened_%2x%3_shown_%4x%5")
                             .arg(c.type == kIRDeviceTelevision ? "television" : "set_top_box")
                             .arg(c.opened.width()).arg(c.opened.height()).arg(c.shown.width()).arg(c.shown.height());
    SCOPED_TRACE(name.toStdString());
    window->resize(c.opened);
    settle();
    auto* brands = openBrands(c.type);
    IRMatchViewController* screen = nullptr;
    if (c.type == kIRDeviceTelevision) {
      screen = autoMatch<IRMatchTelViewController>(brands);
    } else {
      tapRow(brands->theTrademarkTabelView(), 0);
      screen = top<IRMatchSetViewController>();
    }
    ASSERT_NE(screen, nullptr);
    window->resize(c.shown);
    settle();
    advance(1000);
    auto inWindow = [&](QWidget* w) { return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()); };
    const QRect previous = inWindow(screen->preBtn()), next = inWindow(screen->nextBtn());
    // Off the window's edges by the panel's inset, and apart.
    const int page = inWindow(screen->helpView()).width();
    EXPECT_GE(previous.left(), kInset);
    EXPECT_LE(next.right(), page - 1 - kInset);
    EXPECT_LT(previous.right(), next.left());
    EXPECT_EQ(previous.top(), next.top());
    // The step texts start at the same inset, not at the window's edge, and end as far from the
    // other edge.
    for (lintel::platform::Label* step : {screen->stepOneLabel(), screen->stepTwoLabel(), screen->stepThreeLabel()}) {
      SCOPED_TRACE(step->objectName().toStdString());
      EXPECT_EQ(inWindow(step).left(), kInset);
      EXPECT_EQ(inWindow(step).right(), page - 1 - kInset);
    }
    EXPECT_GE(inWindow(screen->stepOneLabel()).top(), 64 + 4);  // below the bar
    if (page >= 390) {  // where the pair fits, 120 points either side of the test button
      EXPECT_EQ(next.left() - previous.left(), 240);
      EXPECT_EQ(previous.width(), 120);
    }
    screenshot(window.get(), name);
    EXPECT_TRUE(lintel::testing::drawnPartsApart(window.get(), name, lintel::testing::parts::kAllRules));
    const std::int64_t first = screen->theCurrentMatchIndex();
    tap(screen->nextBtn());
    EXPECT_NE(screen->theCurrentMatchIndex(), first);
    tap(screen->preBtn());
    EXPECT_EQ(screen->theCurrentMatchIndex(), first);
  }
}
