// Infrared codes in the gateway against the fake cloud relay through the process's link and
// hub, in virtual time: the code list, storing a key as a code, and a scene's infrared steps.
#include <QTest>
#include <QScrollBar>
#include <QWindow>

#include "MainInterface/DetailViewControllers/Device/DeviceViewController.h"
#include "MainInterface/DetailViewControllers/Device/device_gateway_stage.h"
#include "MainInterface/DetailViewControllers/IR/EditSceneIRDeviceBtnViewController.h"
#include "MainInterface/DetailViewControllers/IR/SceneIRBtnViewController.h"
#include "MainInterface/DetailViewControllers/IR/ShowGatewayIRDataViewController.h"
#include "MainInterface/DetailViewControllers/IR/ShowIRDevicesViewController.h"
#include "gateway/link_test_access.h"
#include "ir_screens_fixture.h"
#include "platform/ui/text_style.h"
#include "support/list_checks.h"
#include "support/name_room.h"
#include "support/screen_checks.h"
#include "support/window_wheel.h"

using namespace ir_test;
using device_test::GatewayStage;
using device_test::makeDevice;
using lintel::platform::IndexPath;
using lintel::platform::TableView;
using lintel::testing::screenshot;
using lintel::testing::tap;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A code report of the gateway: transponder 70196, id, name.
Bytes codeRecord(std::uint16_t id, const std::string& name) {
  Bytes d{0xA7, 0xAA, 0, 0, 0x34, 0x12, 0x01, std::uint8_t(id), std::uint8_t(id >> 8), std::uint8_t(name.size())};
  for (char c : name) d.push_back(std::uint8_t(c));
  Bytes r;
  r.reserve(d.size() + 2);
  r.push_back(41);
  r.push_back(std::uint8_t(d.size()));
  for (std::uint8_t b : d) r.push_back(b);
  return r;
}

class Chooser : public QObject, public SelectIRDataIDDelegate {
 public:
  void sureToChooseIRData(const std::shared_ptr<SenceData>& d) override { chosen.push_back(d); }
  std::vector<std::shared_ptr<SenceData>> chosen;
};

class GatewayCodes : public IRScreensTest {
 protected:
  void SetUp() override {
    IRScreensTest::SetUp();
    ASSERT_TRUE(stage.connected());
    hub = GatewayStage::freshHub();
    hub->allTheIRDataArray().clear();
    hub->setTheCurrentLoginMode(1);
  }
  void TearDown() override {
    if (!hub) {  // SetUp stopped early: nothing of the hub was changed
      IRScreensTest::TearDown();
      return;
    }
    JNI_iOS_SDKTestAccess::setLinkState(JNI_iOS_SDK::defaultJNI_iOS_SDK(), lintel::gateway::kLinkUp);
    lintel::platform::drainGlobalQueues();
    settle();
    hub->setGatewayIRDataDelegate(nullptr);
    hub->allTheIRDataArray().clear();
    hub->setTheCurrentLoginMode(0);
    IRScreensTest::TearDown();
  }
  void codes(std::initializer_list<std::pair<std::uint16_t, const char*>> list) {
    for (auto [id, name] : list) hub->iOSSDK_GetIRDataWithInfo(std::make_shared<IRDataInfo>(70196, id, std::string(name)));
  }
  // Lets background commands and their main-queue answers run.
  void flush() {
    lintel::platform::drainGlobalQueues();
    settle();
  }
  std::vector<Bytes> sent(std::size_t count) {
    EXPECT_TRUE(stage.waitForCommands(count)) << "only " << stage.commandsSinceMark().size();
    return stage.commandsSinceMark();
  }
  void tapRow(TableView* table, int row) {
    ASSERT_NE(table, nullptr);
    auto* cell = table->cellForRowAtIndexPath({0, row});
    ASSERT_NE(cell, nullptr) << row;
    tap(cell);
    settle();
  }
  QStringList rowTexts(TableView* table) {
    QStringList out;
    for (int r = 0; r < table->numberOfRowsInSection(0); ++r)
      if (auto* c = table->cellForRowAtIndexPath({0, r}))
        out << c->textLabel()->text() + (c->detailTextLabel()->text().isEmpty() ? "" : " " + c->detailTextLabel()->text());
    return out;
  }
  void linkDown() { JNI_iOS_SDKTestAccess::setLinkState(JNI_iOS_SDK::defaultJNI_iOS_SDK(), lintel::gateway::kLinkLost); }

  GatewayStage& stage = GatewayStage::shared();
  DetailTabBarViewController* hub = nullptr;
};

lintel::platform::Value customKey(int tag, const char* name, Bytes code) {
  return lintel::platform::Value(lintel::platform::Dictionary{{"irbtnTag", lintel::platform::Value(tag)},
                                                              {"irbtnName", lintel::platform::Value(std::string(name))},
                                                              {"irbtnStudied", lintel::platform::Value(true)},
                                                              {"irbtnCMDData", lintel::platform::Value(code)}});
}

}  // namespace

TEST_F(GatewayCodes, AKeyOfASavedDeviceIsStoredAndShowsInTheList) {
  auto hall = device("Hall", 8);
  hall->setIsCreatedByStudy(true);
  hall->setIsStudySuccess(true);
  hall->setIRButtonsAndKeys({customKey(1, "on", {0x11, 0x22})});
  writeStore({room("卧室", 0, {hall, device("电视", 6)}), room("厨房", 4, {device("灯", 7)})});
  codes({{1, "a"}, {2, "b"}, {3, "c"}, {5, "e"}});

  // The device tab opens the code list after its 2 s wait.
  auto* tab = new DeviceViewController(hub);
  show(tab);
  hub->iOSSDK_GetANewDevice(makeDevice(0x0161, 0x1234, 1, "客厅红外"));
  hub->iOSSDK_GetANewDevice(makeDevice(0x0102, 0x2222, 1, "彩灯"));
  hub->iOSSDK_GetANewDevice(makeDevice(0x0161, 0x5678, 1, "卧室红外"));
  tab->editButtonClidk();
  pressAlertButton(tab->managerSheet(), 3);  // the gateway's infrared codes
  advance(2100);
  auto* list = dynamic_cast<ShowGatewayIRDataViewController*>(nav->topViewController());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->currentType(), 0);
  EXPECT_EQ(&list->theDatasourceArray(), &hub->allTheIRDataArray());
  EXPECT_EQ(hub->gatewayIRDataDelegate(), list);
  EXPECT_EQ(rowTexts(list->tableView()), (QStringList{"a 编号:1", "b 编号:2", "c 编号:3", "e 编号:5"}));
  advance(400);
  screenshot(window.get(), "gateway_codes");

  tap(barButton("editButton"));
  settle();
  advance(400);  // the screen slides in
  auto* transponders = dynamic_cast<ShowIRDevicesViewController*>(nav->topViewController());
  ASSERT_NE(transponders, nullptr);
  EXPECT_EQ(transponders->title(), "请选择红外设备");
  EXPECT_EQ(rowTexts(transponders->tableView()), (QStringList{"客厅红外", "卧室红外"}));
  advance(400);
  screenshot(window.get(), "gateway_codes_transponders");
  tapRow(transponders->tableView(), 0);
  auto* devices = dynamic_cast<SceneIRDevViewController*>(nav->topViewController());
  ASSERT_NE(devices, nullptr);
  EXPECT_EQ(rowTexts(devices->tableView()), (QStringList{"Hall 自定义", "电视 电视"}));
  advance(400);
  screenshot(window.get(), "gateway_codes_devices");
  tapRow(devices->tableView(), 0);
  auto* pad = dynamic_cast<SceneIRBtnViewController*>(nav->topViewController());
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(pad->nameDataSource(), QStringList{"on"});
  advance(400);
  screenshot(window.get(), "gateway_codes_pad");

  stage.relay().replyTo(0xA7, 0x05, codeRecord(4, "Hall-on"));
  stage.mark();
  tapRow(pad->tableView(), 0);
  EXPECT_EQ(nav->topViewController(), list);  // at once
  const auto frames = sent(2);
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(frames[0], (Bytes{0xA7, 0x13, 0x34, 0x12, 0x01, 0x04, 0x0B, 0x00, 0x02, 0x11, 0x22, 0x07, 0x48, 0x61,
                              0x6C, 0x6C, 0x2D, 0x6F, 0x6E, 0x04, 0x00}));
  EXPECT_EQ(frames[1], (Bytes{0xA7, 0x04, 0x00, 0x00, 0x00, 0x05}));
  ASSERT_TRUE(GatewayStage::shared().relay().waitFor(
      [&] {
        flush();
        return hub->allTheIRDataArray().size() == 5;
      },
      GatewayStage::kPatience));
  settle();
  EXPECT_EQ(rowTexts(list->tableView()),
            (QStringList{"a 编号:1", "b 编号:2", "c 编号:3", "Hall-on 编号:4", "e 编号:5"}));

  // The back button leaves the hub without the list as its delegate.
  advance(500);  // the pad's slide back ends
  tap(barButton("backButton"));
  advance(500);
  EXPECT_EQ(nav->topViewController(), tab);
  EXPECT_EQ(hub->gatewayIRDataDelegate(), nullptr);
}

TEST_F(GatewayCodes, PullsArePacedAndDeletionsTakeTheTappedCode) {
  codes({{3, "c"}, {4, "d"}});
  auto* list = new ShowGatewayIRDataViewController(0);
  show(list);
  // A finger's pull on the first row, through the window.
  auto pull = [&] {
    auto* cell = list->tableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_NE(cell, nullptr);
    QWindow* w = cell->window()->windowHandle();
    const QPoint from = cell->mapTo(cell->window(), QPoint(100, cell->height() / 2));
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 6; ++i) QTest::mouseMove(w, from + QPoint(0, 200 * i / 6));
    QTest::mouseRelease(w, Qt::LeftButton, {}, from + QPoint(0, 200));
    settle();
  };
  auto refreshRequests = [&] {
    int n = 0;
    for (const auto& c : stage.commandsSinceMark())
      if (c == Bytes{0xA7, 0x04, 0x00, 0x00, 0x00, 0x05}) ++n;
    return n;
  };
  stage.mark();
  pull();
  EXPECT_TRUE(list->isPacing());
  advance(5000);
  pull();  // paced: nothing sent, and the header stops at once
  EXPECT_FALSE(list->tableView()->refreshHeader()->isRefreshing());
  advance(5500);  // 10.5 s: still pacing
  EXPECT_TRUE(list->isPacing());
  flush();
  ASSERT_TRUE(stage.relay().waitFor([&] { return refreshRequests() >= 1; }, GatewayStage::kPatience));
  EXPECT_EQ(refreshRequests(), 1);  // two pulls, one request
  stage.mark();  // waits for what was queued before it
  EXPECT_EQ(refreshRequests(), 0);
  advance(1000);  // the 11th tick
  EXPECT_FALSE(list->isPacing());
  pull();
  EXPECT_TRUE(list->isPacing());
  ASSERT_TRUE(stage.relay().waitFor([&] { return refreshRequests() == 1; }, GatewayStage::kPatience));

  // A delete takes the code that was tapped, even when the hub inserts one meanwhile.
  stage.mark();
  tapRow(list->tableView(), 1);
  ASSERT_NE(list->deleteAlert(), nullptr);
  codes({{1, "a"}});  // now at row 0; the tapped code 4 moves to row 2
  pressAlertButton(list->deleteAlert(), 1);
  const auto frames = sent(1);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0], (Bytes{0xA7, 0x07, 0x34, 0x12, 0x01, 0x07, 0x03, 0x00, 0x04, 0x00}));
  flush();
  EXPECT_EQ(toasts().last(), "删除成功");
  ASSERT_EQ(hub->allTheIRDataArray().size(), 2u);
  EXPECT_EQ(hub->allTheIRDataArray()[1]->IRDataID(), 3);

  // With the link down: refused, nothing removed.
  linkDown();
  tapRow(list->tableView(), 0);
  pressAlertButton(list->deleteAlert(), 1);
  flush();
  EXPECT_EQ(toasts().last(), "删除失败");
  EXPECT_EQ(hub->allTheIRDataArray().size(), 2u);
  JNI_iOS_SDKTestAccess::setLinkState(JNI_iOS_SDK::defaultJNI_iOS_SDK(), lintel::gateway::kLinkUp);

  // Deleting the last code closes the list.
  auto* top = new ZqDefaultViewController;
  nav->setViewControllers({top, list}, false);
  settle();
  for (int i = 0; i < 2; ++i) {
    tapRow(list->tableView(), 0);
    pressAlertButton(list->deleteAlert(), 1);
    flush();
    advance(500);
  }
  EXPECT_TRUE(hub->allTheIRDataArray().empty());
  EXPECT_EQ(nav->topViewController(), top);
}

TEST_F(GatewayCodes, SelectModeHandsTheCodeBackAsAStep) {
  codes({{2, "b"}, {3, "c"}});
  Chooser chooser;
  auto* root = new ZqDefaultViewController;
  show(root);
  auto* list = new ShowGatewayIRDataViewController(1, &chooser);
  push(list);
  EXPECT_EQ(barButton("editButton"), nullptr);
  tapRow(list->tableView(), 1);
  ASSERT_EQ(chooser.chosen.size(), 1u);
  const SenceData& s = *chooser.chosen[0];
  EXPECT_EQ(std::make_tuple(s.uID(), s.deviceID(), s.state(), s.level(), s.color(), s.huesat(), s.IRID(), s.delayTime()),
            std::make_tuple(70196u, std::uint16_t(0x0161), 0, 0, 0, 0, std::uint16_t(3), 0));
  advance(500);
  EXPECT_EQ(nav->topViewController(), root);
}

// Every row's picture of the code lists and the device choosers is drawn square, at its own
// shape: the television and the air conditioner are not flat bars, the transponder no oval,
// and a scene's step shows its picture square as the code chooser does. Returns the side.
static double squarePictureOf(lintel::platform::TableViewCell* cell) {
  EXPECT_NE(cell, nullptr);
  if (!cell) return 0;
  (void)cell->grab();
  const QRect frame = cell->imageView()->geometry();
  EXPECT_EQ(frame.width(), frame.height()) << cell->textLabel()->text().toStdString();
  const auto drawn = lintel::platform::drawnPictures(cell->imageView());
  EXPECT_EQ(drawn.size(), 1u) << cell->textLabel()->text().toStdString();
  if (drawn.empty()) return 0;
  EXPECT_EQ(drawn[0].rect.width(), drawn[0].rect.height()) << cell->textLabel()->text().toStdString();
  return drawn[0].rect.width();
}

TEST_F(GatewayCodes, TheListsPicturesAreSquareAsTheirPicturesAre) {
  writeStore({room("卧室", 0, {device("电视", 6), device("空调", 0)})});
  codes({{1, "a"}, {2, "b"}});
  hub->iOSSDK_GetANewDevice(makeDevice(0x0161, 0x1234, 1, "客厅红外"));
  auto* root = new ZqDefaultViewController;
  show(root);
  auto* transponders = new ShowIRDevicesViewController(root);
  push(transponders);
  advance(400);
  EXPECT_GT(squarePictureOf(transponders->tableView()->cellForRowAtIndexPath({0, 0})), 20);
  auto* devices = new SceneIRDevViewController(theTransponder, root);
  push(devices);
  advance(400);
  EXPECT_EQ(rowTexts(devices->tableView()), (QStringList{"电视 电视", "空调 空调"}));
  for (int row = 0; row < 2; ++row)
    EXPECT_GT(squarePictureOf(devices->tableView()->cellForRowAtIndexPath({0, row})), 40) << row;
  screenshot(window.get(), "gateway_codes_devices_pictures");

  auto scene = std::make_shared<SenceInfo>();
  scene->setSenceID(7);
  scene->setSenceName(std::string("A"));
  auto step = std::make_shared<SenceData>();
  step->setSenceDataByUID(70196, 0x0161, 0, 0, 0, 0, 1, 0);
  scene->senceDatas() = {step};
  auto* steps = new EditSceneIRDeviceBtnViewController(scene, theTransponder);
  push(steps);
  advance(400);
  const double stepSide = squarePictureOf(steps->tableView()->cellForRowAtIndexPath({0, 0}));
  Chooser chooser;
  auto* list = new ShowGatewayIRDataViewController(1, &chooser);
  push(list);
  advance(400);
  EXPECT_GT(stepSide, 20);
  EXPECT_GT(squarePictureOf(list->tableView()->cellForRowAtIndexPath({0, 0})), 20);
}

// The device list's kinds are the system's words: drawn whole at every width the window takes
// after the list opened (375, narrowed to 320, turned, maximised), in both languages, and at
// their full size wherever the row is wider than 320: none keeps the size a narrower row or
// another row's word once gave it.
TEST_F(GatewayCodes, TheDeviceListsKindsAreFullSizeAtEveryWidthItIsShownAt) {
  writeStore({room("Living room", 0,
                   {device("Living room television", 6), device("Bedroom air conditioner", 0), device("Hall set-top box", 5),
                    device("Study DVD player", 1), device("Network box", 3), device("Fan", 2)})});
  hub->iOSSDK_GetANewDevice(makeDevice(0x0161, 0x1234, 1, "Transponder"));
  const std::string language = lintel::platform::currentLanguage();
  for (const char* lang : {"zh-Hans", "en"}) {
    SCOPED_TRACE(lang);
    lintel::platform::setLanguage(lang);
    window->resize(375, 667);
    auto* root = new ZqDefaultViewController;
    show(root);
    auto* devices = new SceneIRDevViewController(theTransponder, root);
    push(devices);
    advance(400);
    for (QSize size : {QSize(375, 667), QSize(320, 568), QSize(667, 375), QSize(1280, 1024)}) {
      window->resize(size);
      settle();
      advance(500);
      TableView* table = devices->tableView();
      ASSERT_NE(table, nullptr);
      for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
        auto* cell = table->cellForRowAtIndexPath({0, row});
        if (!cell) continue;  // scrolled out of sight in a low window
        auto* kind = cell->detailTextLabel();
        EXPECT_EQ(kind->drawnText(), kind->text()) << size.width() << " row " << row;
        // At 320 a long kind may shrink beside a name: wider, it is back at its full size.
        if (size.width() > 320) {
          EXPECT_EQ(kind->fittedFont().pixelSize(), kind->font().pixelSize())
              << size.width() << " row " << row << ": " << kind->text().toStdString() << " in " << kind->width();
        }
      }
    }
    screenshot(window.get(), QStringLiteral("gateway_codes_device_kinds_%1").arg(lang));
  }
  lintel::platform::setLanguage(language);
}

// The device list at 320 x 568 in English, with the names the add screen gives (a kind's own
// word) and with long ones: every kind is drawn whole at its full size, one size down the
// column, however long the name beside it; the name gives way, shrinking (never below the
// least legible size) and then losing its middle, and reads whole wherever both fit.
TEST_F(GatewayCodes, TheDeviceListsKindsKeepTheirSizeBesideAnyName) {
  const std::string language = lintel::platform::currentLanguage();
  lintel::platform::setLanguage("en");
  struct Case {
    const char* what;
    IRSceneInfo::DeviceArray devices;
  };
  const Case cases[] = {
      {"named as added",
       {device("Television", 6), device("Air conditioner", 0), device("Set-top box", 5), device("IP set-top box", 3),
        device("DVD player", 1), device("Custom device", 8)}},
      {"long names",
       {device("Living room television", 6), device("Bedroom air conditioner", 0), device("Hall set-top box", 5)}},
  };
  hub->iOSSDK_GetANewDevice(makeDevice(0x0161, 0x1234, 1, "Transponder"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeStore({room("Living room", 0, c.devices)});
    window->resize(320, 568);
    auto* root = new ZqDefaultViewController;
    show(root);
    auto* devices = new SceneIRDevViewController(theTransponder, root);
    push(devices);
    advance(400);
    TableView* table = devices->tableView();
    ASSERT_NE(table, nullptr);
    for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
      auto* cell = table->cellForRowAtIndexPath({0, row});
      if (!cell) continue;  // below the window
      auto* kind = cell->detailTextLabel();
      auto* name = cell->textLabel();
      const std::string at = "row " + std::to_string(row) + ": " + name->text().toStdString() + " / " +
                             kind->text().toStdString();
      EXPECT_EQ(kind->drawnText(), kind->text()) << at;
      EXPECT_EQ(kind->fittedFont().pixelSize(), kind->font().pixelSize()) << at << " in " << kind->width();
      EXPECT_GE(name->fittedFont().pixelSize(), lintel::platform::kLeastFontSize) << at;
      // Whole wherever both fit side by side: the row's room between the picture and its right
      // edge, less the gap between the two.
      const int room = kind->geometry().right() + 1 - name->x() - 8;
      const int kindWhole = QFontMetrics(kind->font()).horizontalAdvance(kind->text());
      const int nameWhole = QFontMetrics(name->font()).horizontalAdvance(name->text());
      if (kindWhole + nameWhole <= room) {
        EXPECT_EQ(name->fittedFont().pixelSize(), name->font().pixelSize()) << at;
      }
      QFont least = name->font();
      least.setPixelSize(lintel::platform::kLeastFontSize);
      if (QFontMetrics(least).horizontalAdvance(name->text()) <= name->contentsRect().width()) {
        EXPECT_EQ(name->drawnText(), name->text()) << at;
      }
    }
    screenshot(window.get(), QStringLiteral("gateway_codes_device_kinds_320_%1").arg(&c == &cases[0] ? "added" : "long"));
  }
  lintel::platform::setLanguage(language);
}

// The chooser's rows: code names as the user gave them, beside their numbers. A long name
// shrinks and then loses its middle; two that differ only at their end read differently.
TEST_F(GatewayCodes, TheChoosersRowsKeepTheEndsOfLongNames) {
  codes({{1, "TV power"}, {2, "Air conditioner on"}, {3, "Living room heater 1"}, {4, "Living room heater 2"}});
  Chooser chooser;
  show(new ZqDefaultViewController);
  auto* list = new ShowGatewayIRDataViewController(1, &chooser);
  push(list);
  QStringList names, drawn;
  for (int row = 0; row < 4; ++row) {
    auto* cell = list->tableView()->cellForRowAtIndexPath({0, row});
    ASSERT_NE(cell, nullptr) << row;
    names << cell->textLabel()->text();
    drawn << cell->textLabel()->drawnText();
    EXPECT_EQ(cell->detailTextLabel()->drawnText(), QStringLiteral("编号:%1").arg(row + 1));  // whole
  }
  EXPECT_TRUE(lintel::testing::namesKeepTheirEndsAndReadApart(names, drawn));
  screenshot(window.get(), "gateway_codes_long_names");
}

// A name at the longest a code takes stays clear of its number, at both phone widths, in the
// rows as the list first lays them out, and of the row's picture at its left.
TEST_F(GatewayCodes, ALongCodeNameStaysClearOfItsNumber) {
  codes({{3, "MMMMMMMMMMMMMMMMM3"}, {4, "MMMMMMMMMMMMMMMMM4"}, {12, "龙龙龙龙龙MMM2"}});
  for (QSize size : {QSize(320, 568), QSize(375, 667)}) {
    SCOPED_TRACE(size.width());
    window->resize(size);
    show(new ZqDefaultViewController);
    auto* list = new ShowGatewayIRDataViewController(0, nullptr);
    push(list);
    for (int row = 0; row < 3; ++row) {
      auto* cell = list->tableView()->cellForRowAtIndexPath({0, row});
      ASSERT_NE(cell, nullptr) << row;
      const auto* name = cell->textLabel();
      const auto* number = cell->detailTextLabel();
      ASSERT_TRUE(number->isVisible());
      const QRect nameBox(name->mapTo(cell, QPoint(0, 0)), name->size());
      const QRect numberBox(number->mapTo(cell, QPoint(0, 0)), number->size());
      EXPECT_LT(nameBox.right(), numberBox.left()) << row;
      EXPECT_LE(QFontMetrics(name->fittedFont()).horizontalAdvance(name->drawnText()), name->width()) << row;
      EXPECT_EQ(number->drawnText(), number->text()) << row;
    }
    screenshot(window.get(), QStringLiteral("gateway_codes_long_names_%1").arg(size.width()));
    // The names start 4 points and more right of their rows' pictures.
    EXPECT_TRUE(lintel::testing::drawnPartsApart(window.get(), "gateway_codes_long_names",
                                                 lintel::testing::parts::kAllRules));
  }
  window->resize(320, 568);
}

// The stored codes in a small wide window: three fit and the wheel does not move them; twelve
// scroll, and the wheel stops with the last one at the foot of the window (the list had a
// footer of 480 points below its rows). The bar button's title reads whole inside its border
// in Chinese.
TEST_F(GatewayCodes, TheStoredCodesStopAtTheirRowsAndTheBarButtonHoldsItsTitle) {
  const struct {
    int count;
    bool scrolls;
  } cases[] = {{3, false}, {12, true}};
  window->resize(568, 320);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    hub->allTheIRDataArray().clear();
    for (int i = 1; i <= c.count; ++i) codes({{std::uint16_t(i), "code"}});
    show(new ZqDefaultViewController);
    auto* list = new ShowGatewayIRDataViewController(0, nullptr);
    push(list);
    TableView* table = list->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), c.count);
    lintel::testing::windowWheel(table->viewport(), -10);
    settle();
    EXPECT_EQ(table->verticalScrollBar()->value() > 0, c.scrolls);
    EXPECT_TRUE(lintel::testing::listsStopAtTheirRows(window.get(), "gateway_codes_wheeled", true));
    auto* add = qobject_cast<lintel::platform::Button*>(barButton("editButton"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->drawnTitle(), add->currentTitle());
    EXPECT_TRUE(lintel::testing::barTitlesInsideTheirButtons(window.get(), "gateway_codes_bar_button"));
    screenshot(window.get(), QStringLiteral("gateway_codes_%1_at_568x320").arg(c.count));
  }
  window->resize(320, 568);
}

TEST_F(GatewayCodes, ADoubleClickInSelectModeHandsBackOneCodeAndLeavesOnce) {
  codes({{2, "b"}, {3, "c"}});
  Chooser chooser;
  auto* root = new ZqDefaultViewController;
  show(root);
  auto* editor = new ZqDefaultViewController;  // the screen that asked for a code
  push(editor);
  auto* list = new ShowGatewayIRDataViewController(1, &chooser);
  push(list);
  lintel::platform::TableViewCell* row = list->tableView()->cellForRowAtIndexPath({0, 1});
  ASSERT_NE(row, nullptr);
  QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, lintel::testing::windowPoint(row));
  settle();
  EXPECT_EQ(chooser.chosen.size(), 1u);
  advance(500);
  EXPECT_EQ(nav->topViewController(), editor);
}

// A scene's infrared steps at 320 points, with codes named as long as a name may be (two that
// differ only at their end), in either language: the row inset as the stored codes' list's,
// which shows the same names whole at this width, each step's name shows whole before its number
// (and, were it shortened, would end within one gap and one more character of it).
TEST_F(GatewayCodes, ASceneStepsLongNameTakesItsRoomToTheLetter) {
  struct Restore {
    std::string language = lintel::platform::currentLanguage();
    ~Restore() { lintel::platform::setLanguage(language); }
  } restore;
  codes({{4, "WWWWWWWWWWWWWWWWW1-Temp +"}, {5, "WWWWWWWWWWWWWWWWW2-Temp +"}});
  auto scene = std::make_shared<SenceInfo>();
  scene->setSenceID(7);
  scene->setSenceName(std::string("A"));
  for (std::uint16_t irid : {4, 5}) {
    auto m = std::make_shared<SenceData>();
    m->setSenceDataByUID(70196, 0x0161, 0, 0, 0, 0, irid, 0);
    scene->senceDatas().push_back(m);
  }
  window->resize(320, 568);
  for (const char* language : {"en", "zh-Hans"}) {
    SCOPED_TRACE(language);
    lintel::platform::setLanguage(language);
    auto* root = new ZqDefaultViewController;
    show(root);
    auto* steps = new EditSceneIRDeviceBtnViewController(scene, theTransponder);
    push(steps);
    advance(400);
    QStringList drawn;
    for (int r = 0; r < 2; ++r) {
      lintel::platform::TableViewCell* cell = steps->tableView()->cellForRowAtIndexPath({0, r});
      ASSERT_NE(cell, nullptr);
      auto* name = qobject_cast<lintel::platform::Label*>(cell->textLabel());
      ASSERT_NE(name, nullptr);
      // Inset as the stored codes' list, the whole name fits before its number; shortened, it
      // would end by it.
      if (name->drawnText() != name->text()) {
        EXPECT_TRUE(lintel::testing::nameEndsByItsNeighbour(name, cell->detailTextLabel()));
      }
      EXPECT_EQ(name->drawnText(), name->text());
      drawn << name->drawnText();
    }
    EXPECT_NE(drawn[0], drawn[1]);
    screenshot(window.get(), QStringLiteral("scene_ir_steps_long_names_%1").arg(QString::fromLatin1(language)));
  }
}

TEST_F(GatewayCodes, ASceneHoldsUpToFiveStepsPerTransponder) {
  codes({{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e"}, {6, "f"}});
  auto scene = std::make_shared<SenceInfo>();
  scene->setSenceID(7);
  scene->setSenceName(std::string("A"));
  auto step = [](std::uint32_t uid, std::uint16_t deviceId, std::uint16_t irid) {
    auto m = std::make_shared<SenceData>();
    m->setSenceDataByUID(uid, deviceId, 0, 0, 0, 0, irid, 0);
    return m;
  };
  // Steps of this transponder (code 9 unknown to the hub), another transponder's, a light.
  scene->senceDatas() = {step(70196, 0x0161, 1), step(0x15678, 0x0161, 6), step(70196, 0x0161, 9),
                         step(70196, 0x0161, 2), step(0x12222, 0x0102, 0), step(70196, 0x0161, 4)};
  auto* root = new ZqDefaultViewController;
  show(root);
  auto* steps = new EditSceneIRDeviceBtnViewController(scene, theTransponder);
  push(steps);
  EXPECT_EQ(rowTexts(steps->tableView()), (QStringList{"a 编号:1", "b 编号:2", "d 编号:4"}));
  advance(400);
  screenshot(window.get(), "scene_ir_steps");

  // The bar's button opens the code list to pick from; picking 3 adds the fifth step.
  tap(barButton("editButton"));
  settle();
  advance(400);  // the screen slides in
  auto* list = dynamic_cast<ShowGatewayIRDataViewController*>(nav->topViewController());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->currentType(), 1);
  stage.mark();
  tapRow(list->tableView(), 2);
  auto frames = sent(1);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0], (Bytes{0x91, 0x16, 0x02, 0x34, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
                              0x00, 0x00, 0x61, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x41, 0x03, 0x00}));
  flush();
  advance(500);
  EXPECT_EQ(nav->topViewController(), steps);
  EXPECT_EQ(toasts().last(), "添加成功");
  EXPECT_EQ(rowTexts(steps->tableView()), (QStringList{"a 编号:1", "b 编号:2", "d 编号:4", "c 编号:3"}));
  ASSERT_EQ(scene->senceDatas().size(), 7u);

  // Five now: a sixth is refused, a duplicate too, and nothing is sent.
  stage.mark();
  struct Case {
    std::uint16_t irid;
    const char* toast;
  } refused[] = {{5, "每个红外设备在场景中最多5个红外码"}, {3, "该红外码已在场景中"}};
  for (const auto& c : refused) {
    steps->sureToChooseIRData(step(70196, 0x0161, c.irid));
    flush();
    EXPECT_EQ(toasts().last(), c.toast);
  }
  EXPECT_EQ(scene->senceDatas().size(), 7u);

  // Deleting code 3 removes this transponder's member only.
  scene->senceDatas().insert(scene->senceDatas().begin(), step(0x15678, 0x0161, 3));
  tapRow(steps->tableView(), 3);
  pressAlertButton(steps->deleteAlert(), 1);
  frames = sent(1);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0], (Bytes{0x8B, 0x0E, 0x02, 0x34, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00,
                              0x01, 0x41}));
  flush();
  EXPECT_EQ(toasts().last(), "删除成功");
  EXPECT_EQ(rowTexts(steps->tableView()), (QStringList{"a 编号:1", "b 编号:2", "d 编号:4"}));
  ASSERT_EQ(scene->senceDatas().size(), 7u);
  EXPECT_EQ(scene->senceDatas()[0]->uID(), 0x15678u);  // the other transponder's step stays

  // With the link down both are refused and nothing changes.
  linkDown();
  steps->sureToChooseIRData(step(70196, 0x0161, 6));
  flush();
  EXPECT_EQ(toasts().last(), "添加失败");
  tapRow(steps->tableView(), 0);
  pressAlertButton(steps->deleteAlert(), 1);
  flush();
  EXPECT_EQ(toasts().last(), "删除失败");
  EXPECT_EQ(scene->senceDatas().size(), 7u);
  EXPECT_EQ(steps->theDatasourceArray().size(), 3u);
}

TEST_F(GatewayCodes, AKeyThatCannotBeStoredSaysSoAndTheFailedStoreIsShownOverTheList) {
  // "off" counts as storable (the device is marked complete) but was never learned.
  auto hall = device("Hall", 8);
  hall->setIsCreatedByStudy(true);
  hall->setIsStudySuccess(true);
  hall->setIRButtonsAndKeys({customKey(1, "on", {0x11, 0x22}),
                             lintel::platform::Value(lintel::platform::Dictionary{
                                 {"irbtnTag", lintel::platform::Value(2)},
                                 {"irbtnName", lintel::platform::Value(std::string("off"))},
                                 {"irbtnStudied", lintel::platform::Value(false)}})});
  auto* list = new ShowGatewayIRDataViewController(0);
  show(list);
  auto* pad = new SceneIRBtnViewController(hall, theTransponder, list);
  push(pad);
  ASSERT_EQ(pad->nameDataSource(), (QStringList{"on", "off"}));
  auto codeCommands = [&] {
    int n = 0;
    for (const auto& c : stage.commandsSinceMark())
      if (!c.empty() && c[0] == 0xA7) ++n;
    return n;
  };

  struct Case {
    const char* what;
    int row;
    int heldCodes;  // ids 1 .. heldCodes
    QString toast;
  } refused[] = {
      {"a key without code bytes", 1, 3, "操作失败"},
      {"every id from 1 to 255 held", 0, 255, "网关最多保存255个红外码"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    hub->allTheIRDataArray().clear();
    for (int id = 1; id <= c.heldCodes; ++id)
      hub->iOSSDK_GetIRDataWithInfo(std::make_shared<IRDataInfo>(70196, std::uint16_t(id), "c" + std::to_string(id)));
    stage.mark();
    tapRow(pad->tableView(), c.row);
    flush();
    EXPECT_EQ(toasts().last(), c.toast);
    EXPECT_EQ(nav->topViewController(), pad);  // the pad stays
    EXPECT_EQ(codeCommands(), 0);
    advance(3500);
  }

  // The gateway refuses the store: the pad has already gone back, and the list shows the failure.
  hub->allTheIRDataArray().clear();
  codes({{1, "a"}});
  linkDown();
  tapRow(pad->tableView(), 0);
  EXPECT_EQ(nav->topViewController(), list);
  flush();
  EXPECT_EQ(toasts().last(), "操作失败");
  EXPECT_EQ(hub->allTheIRDataArray().size(), 1u);
}
