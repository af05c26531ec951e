// The device list row against the fake gateway, offscreen, in virtual time.
#include <gtest/gtest.h>

#include <QFontMetrics>

#include "MainInterface/DetailViewControllers/Device/EquipListCell.h"
#include "MainInterface/DetailViewControllers/Device/ModeItemView.h"
#include "MainInterface/DetailViewControllers/Device/device_tab_fixture.h"
#include "platform/strings.h"
#include "platform/ui/table_view.h"

using namespace lintel::platform;
using namespace device_tab_test;
using lintel::testing::tap;

namespace {

constexpr std::uint8_t kSetState = 0x82;

class RowScreen : public ZqDefaultViewController, public TableViewDataSource, public EquipCellSelectDelegate {
 public:
  void viewDidLoad() override {
    ZqDefaultViewController::viewDidLoad();
    table = new TableView(TableViewStyle::Plain, view());
    table->setRowHeight(EquipListCell::kRowHeight);
    table->setDataSource(this);
  }
  void viewDidLayoutSubviews() override {
    table->setGeometry(view()->rect());
    table->reloadData();
  }
  int tableViewNumberOfRowsInSection(TableView*, int) override { return int(devices.size()); }
  TableViewCell* tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) override {
    auto* cell = qobject_cast<EquipListCell*>(tv->dequeueReusableCellWithIdentifier("EquipListCell"));
    if (!cell) cell = new EquipListCell("EquipListCell");
    cell->setDelegate(this);
    cell->fillCellWithDeciceInfo(devices[std::size_t(ip.row)], ip, this, false, canSelect);
    return cell;
  }
  void didSelected(bool selected, IndexPath ip) override { selections.push_back({selected, ip.row}); }
  EquipListCell* row(int r) { return qobject_cast<EquipListCell*>(table->cellForRowAtIndexPath({0, r})); }

  TableView* table = nullptr;
  std::vector<std::shared_ptr<DeviceInfo>> devices;
  bool canSelect = true;
  std::vector<std::pair<bool, int>> selections;
};

class EquipRow : public DeviceTabTest {
 protected:
  void SetUp() override {
    DeviceTabTest::SetUp();
    screen = new RowScreen;
  }
  void TearDown() override {
    ModeItemView::destinations().doorLock = nullptr;
    DeviceTabTest::TearDown();
  }
  RowScreen* screen = nullptr;
};

}  // namespace

TEST_F(EquipRow, TypeIconOnlineStateAndSwitch) {
  auto offline = makeDevice(0x0101, 0x7001, 1, "台灯", 1);
  offline->setDeviceStatus(0);
  screen->devices = {offline, makeDevice(0x0101, 0x7002, 1, "吊灯", 0), makeDevice(0x000A, 0x7003, 1, "大门锁"),
                     makeDevice(0x0161, 0x7004, 1, "红外")};
  show(screen);
  EquipListCell* row = screen->row(0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->iconName(), "icon_device_level_offline");
  EXPECT_EQ(row->nameState()->text(), "台灯-离线");
  EXPECT_EQ(row->type()->text(), "调光灯");
  EXPECT_TRUE(row->switchCtl()->isOn());
  EXPECT_EQ(screen->row(1)->iconName(), "icon_device_level_online");
  EXPECT_EQ(screen->row(1)->nameState()->text(), "吊灯-在线");
  EXPECT_FALSE(screen->row(1)->switchCtl()->isOn());
  // Door locks and infrared transponders have no switch.
  EXPECT_FALSE(screen->row(2)->switchCtl()->isVisible());
  EXPECT_FALSE(screen->row(3)->switchCtl()->isVisible());
  EXPECT_TRUE(screen->row(1)->switchCtl()->isVisible());
  // The switch sits centred 50 points from the right edge; the check box is hidden in normal mode.
  EXPECT_NEAR(row->switchCtl()->x() + row->switchCtl()->width() / 2.0, 270, 0.5);
  EXPECT_FALSE(row->selectBtn()->isVisible());
  lintel::testing::screenshot(window.get(), "device_rows");
}

TEST_F(EquipRow, TwoQuickTapsOnASwitchReachTheGatewayInOrder) {
  auto lamp = makeDevice(0x0101, 0x7101, 3, "台灯", 0);
  screen->devices = {lamp};
  show(screen);
  GatewayStage::shared().mark();
  EquipListCell* row = screen->row(0);
  tap(row->switchCtl());
  tap(row->switchCtl());
  EXPECT_EQ(lamp->deviceState(), 0);
  flush();
  const auto commands = sent(kSetState);
  ASSERT_EQ(commands.size(), 2u);
  // 15 bytes: address mode 2, short address 0x7101, endpoint 3, the state: first on, then off.
  for (const auto& c : commands) {
    ASSERT_EQ(c.size(), 15u);
    EXPECT_EQ((Bytes{c[2], c[3], c[4], c[11]}), (Bytes{2, 0x01, 0x71, 3}));
  }
  EXPECT_EQ(commands[0][14], 1);
  EXPECT_EQ(commands[1][14], 0);
}

TEST_F(EquipRow, ManagerModeCheckBoxAndDoorLockTap) {
  hub->setTheCurrentLoginMode(1);
  auto lock = makeDevice(0x000A, 0x7201, 1, "大门锁");
  screen->devices = {makeDevice(0x0101, 0x7202, 1, "台灯"), lock};
  std::vector<std::uint32_t> opened;
  ModeItemView::destinations().doorLock = [&](lintel::platform::ViewController*, std::shared_ptr<DeviceInfo> d) {
    opened.push_back(d->uId());
  };
  show(screen);
  EquipListCell* row = screen->row(0);
  ASSERT_TRUE(row->selectBtn()->isVisible());
  EXPECT_EQ(row->selectBtn()->geometry().right() + 1, row->switchCtl()->x() - 5);
  tap(row->selectBtn());
  EXPECT_TRUE(row->isNowSelected());
  tap(row->selectBtn());
  EXPECT_FALSE(row->isNowSelected());
  EXPECT_EQ(screen->selections, (std::vector<std::pair<bool, int>>{{true, 0}, {false, 0}}));
  lintel::testing::screenshot(window.get(), "device_rows_manager");

  // A tap on the row itself opens the lock screen for a lock only.
  tap(row->clickButton(), QPoint(100, 30));
  EXPECT_TRUE(opened.empty());
  tap(screen->row(1)->clickButton(), QPoint(100, 30));
  EXPECT_EQ(opened, (std::vector<std::uint32_t>{lock->uId()}));

  // Not selectable: the check box stays hidden in manager mode too.
  screen->canSelect = false;
  screen->table->reloadData();
  settle();
  EXPECT_FALSE(screen->row(0)->selectBtn()->isVisible());
}

// In the narrower manager row, in both languages and at both phone widths: a long name loses
// its middle (its state stays whole at the end, and two names that differ read apart); the
// type's words read whole.
TEST_F(EquipRow, ALongNameLosesItsMiddleAndTheTypeReadsWhole) {
  hub->setTheCurrentLoginMode(1);
  screen->devices = {makeDevice(0x0110, 0x7301, 1, "Bedroom ceiling light north"),
                     makeDevice(0x0110, 0x7302, 1, "Bedroom ceiling light south")};
  show(screen);
  const std::string language = currentLanguage();
  for (const char* lang : {"zh-Hans", "en"})
    for (QSize size : {QSize(320, 568), QSize(375, 667)}) {
      SCOPED_TRACE(std::string(lang) + " " + std::to_string(size.width()));
      setLanguage(lang);
      window->resize(size);
      settle();
      screen->table->reloadData();
      settle();
      QStringList drawn;
      for (int r = 0; r < 2; ++r) {
        EquipListCell* row = screen->row(r);
        ASSERT_NE(row, nullptr);
        const QString name = row->nameState()->drawnText();
        EXPECT_TRUE(name.startsWith("Bed")) << name.toStdString();
        EXPECT_TRUE(name.endsWith((r ? "south-" : "north-") + QString::fromStdString(localizedString("onLine"))))
            << name.toStdString();
        EXPECT_EQ(row->type()->drawnText(), row->type()->text());
        EXPECT_LE(QFontMetrics(row->type()->fittedFont()).horizontalAdvance(row->type()->text()),
                  row->type()->contentsRect().width());
        drawn << name;
      }
      EXPECT_NE(drawn[0], drawn[1]);
      lintel::testing::screenshot(window.get(), QString("device_rows_long_names_%1_%2").arg(lang).arg(size.width()));
    }
  setLanguage(language);
}

// The name and type labels run up to the first control that shows (8 points before it): the
// check box in manager mode where the row may be selected, else the switch, and where a lock
// or a transponder hides its switch too, up to 10 points before the row's end. A name that
// fits there is drawn whole at its full size; the type line keeps its size.
TEST_F(EquipRow, TheNameTakesTheRoomUpToTheNextControlThatShows) {
  const std::string language = currentLanguage();
  setLanguage("en");
  screen->devices = {makeDevice(0x0202, 0x7401, 1, "Balcony curtain"), makeDevice(0x000A, 0x7402, 1, "Balcony lock"),
                     makeDevice(0x0161, 0x7403, 1, "Balcony remote")};
  show(screen);
  window->resize(320, 568);
  settle();
  struct Case {
    int mode;
    bool canSelect;
  };
  for (const Case& c : {Case{0, true}, Case{1, true}, Case{1, false}}) {
    hub->setTheCurrentLoginMode(c.mode);
    screen->canSelect = c.canSelect;
    screen->table->reloadData();
    settle();
    for (int r = 0; r < 3; ++r) {
      SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.canSelect ? " selectable" : "") << " row " << r);
      EquipListCell* row = screen->row(r);
      ASSERT_NE(row, nullptr);
      const bool checkBox = c.mode == 1 && c.canSelect;
      const bool switchShows = r == 0;
      EXPECT_EQ(row->selectBtn()->isVisible(), checkBox);
      EXPECT_EQ(row->switchCtl()->isVisible(), switchShows);
      const int right = checkBox ? row->selectBtn()->x() - 8
                        : switchShows ? row->switchCtl()->x() - 8
                                      : row->contentView()->width() - 10;
      for (Label* l : {row->nameState(), row->type()}) EXPECT_EQ(l->geometry().right() + 1, right) << l->objectName().toStdString();
      Label* name = row->nameState();
      QFont full = name->font();
      full.setPixelSize(16);
      if (QFontMetrics(full).horizontalAdvance(name->text()) <= name->contentsRect().width()) {
        EXPECT_EQ(name->drawnText(), name->text());
        EXPECT_EQ(name->fittedFont().pixelSize(), 16);
      }
      EXPECT_EQ(row->type()->fittedFont().pixelSize(), 13);
    }
  }
  // Not selectable in manager mode, the curtain's whole name with its state fits at 320.
  if (!lintel::testing::longNamesPass()) {
    EXPECT_EQ(screen->row(0)->nameState()->drawnText(), "Balcony curtain-" + QString::fromStdString(localizedString("onLine")));
  }
  lintel::testing::screenshot(window.get(), "device_rows_room");
  hub->setTheCurrentLoginMode(0);
  setLanguage(language);
}

TEST_F(EquipRow, PlainDeviceAndSceneRows) {
  show(screen);
  auto* row = new EquipListCell;
  row->fillWithDevice(makeDevice(0x0402, 0x7301, 1, "烟感", 0, 40));
  EXPECT_EQ(row->nameState()->text(), "烟感");
  EXPECT_TRUE(row->switchCtl()->isHidden());
  EXPECT_EQ(row->iconName(), "icon_device_sensor_hvac_smog_normal");
  auto scene = std::make_shared<SenceInfo>();
  scene->setSenceName(std::string("回家"));
  row->fillWithScene(scene);
  EXPECT_EQ(row->nameState()->text(), "回家");
  EXPECT_EQ(row->type()->text(), "场景");
  EXPECT_EQ(row->iconName(), "icon_device_scene_switch");
  EXPECT_TRUE(row->switchCtl()->isHidden());
  delete row;
}
