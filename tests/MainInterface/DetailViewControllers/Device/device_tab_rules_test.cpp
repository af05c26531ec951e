// The device tab's rules without screens: sections, rows per width, menus, type names and
// row looks, the chooser's rows and the tile menu's entries.
#define LINTEL_UI_TEST_MAIN
#include <gtest/gtest.h>

#include "MainInterface/DetailViewControllers/Device/DeviceTabRules.h"
#include "gateway/GatewayModels.h"
#include "support/ui_test.h"

using namespace lintel::device;

namespace {

// Sets nothing but the id. Each call makes a new object, and the list comparisons below compare
// shared pointers, so they pass for the very same devices and not for others with equal ids.
std::shared_ptr<DeviceInfo> device(std::uint16_t id) {
  auto d = std::make_shared<DeviceInfo>();
  d->setDeviceId(id);
  return d;
}

}  // namespace

TEST(DeviceTabRules, SortedLayoutGivesOneSectionPerNonEmptyTypeInTypeOrder) {
  TypedLists typed;
  typed[3] = {device(0x0402)};                  // sensors
  typed[0] = {device(0x0101), device(0x0102)};  // lamps
  // The hub's order puts the sensor between the two lamps, so this list equals neither typed list
  // nor the two joined. A result taken from the wrong source fails the comparison.
  DeviceList all = {typed[0][0], typed[3][0], typed[0][1]};
  DeviceTabLayout sorted;
  sorted.currentSortType = 1;
  // A position in this vector is a table section and the value there is the type's index: section
  // 1 holds type 3, the sensors. Titles and device lists both go through that step.
  const auto sections = nonEmptyTypes(typed);
  ASSERT_EQ(sections, (std::vector<std::size_t>{0, 3}));
  EXPECT_EQ(numberOfSections(sorted, sections), 2u);
  EXPECT_EQ(std::string(sectionTitleKeys()[sections[0]]), "lamp");
  EXPECT_EQ(std::string(sectionTitleKeys()[sections[1]]), "sensor");
  EXPECT_EQ(devicesOfSection(sorted, sections, 0, all, typed), typed[0]);
  EXPECT_EQ(devicesOfSection(sorted, sections, 1, all, typed), typed[3]);
  // Two sections exist, so section 2 is one past the end and must give an empty list, not a read
  // beyond the vector.
  EXPECT_TRUE(devicesOfSection(sorted, sections, 2, all, typed).empty());

  // Unsorted: one section with every device in the hub's order.
  DeviceTabLayout flat;
  EXPECT_EQ(numberOfSections(flat, sections), 1u);
  EXPECT_EQ(devicesOfSection(flat, sections, 0, all, typed), all);
}

TEST(DeviceTabRules, TheFilterLayoutTakesPrecedenceOverSorting) {
  TypedLists typed;
  typed[5] = {device(0x000A)};
  typed[0] = {device(0x0101)};
  DeviceList all = {typed[0][0], typed[5][0]};
  DeviceTabLayout filter;
  filter.currentTableShowType = 1;
  filter.currentSortType = 1;
  filter.currentShowByType = 5;  // "doorLock"
  // With no sections passed in, a count taken from the sorting would be 0. The 1 shows that the
  // filter decides first, although currentSortType is 1 as well.
  EXPECT_EQ(numberOfSections(filter, {}), 1u);
  EXPECT_EQ(devicesOfSection(filter, {}, 0, all, typed), typed[5]);
  // Showing all devices is still the filter's choice: the hub's order comes back unsorted, in one
  // section.
  filter.currentShowByType = kShowAllDevices;
  EXPECT_EQ(devicesOfSection(filter, {}, 0, all, typed), all);
  filter.currentShowByType = 9;  // no such list
  EXPECT_TRUE(devicesOfSection(filter, {}, 0, all, typed).empty());
}

TEST(DeviceTabRules, RowsHoldAsManyTilesAsTheWidthAllows) {
  struct Case {
    double width;
    std::size_t devices;
    int perRow, rows;
  };
  // Tiles keep a gap from each other and the edges: 667 and 896 hold one tile fewer than
  // their width / 128.
  for (const Case c : {Case{320, 5, 2, 3}, Case{375, 6, 2, 3}, Case{736, 5, 5, 1}, Case{667, 11, 4, 3},
                       Case{768, 0, 5, 0}, Case{896, 7, 6, 2}, Case{100, 4, 0, 0}}) {
    // At 667, five tiles take 640 and leave 27 points for six gaps, 4.5 each, which is too little,
    // so the row holds four. At 736 the same five leave 96, or 16 each, and fit.
    EXPECT_EQ(tilesPerRow(c.width), c.perRow) << c.width;
    // Rows round up: 11 devices at 4 a row need 3. Width 100 holds no tile, and its 0 per row must
    // give 0 rows instead of a division by zero.
    EXPECT_EQ(rowsForDevices(c.devices, tilesPerRow(c.width)), c.rows) << c.width;
  }
}

TEST(DeviceTabRules, SettingChoicesFollowTheMenuAndTheModeAtTheChoice) {
  struct Case {
    bool list;
    long long mode;
    int index;
    SettingAction action;
  };
  // The same index means different things by menu and mode. In mode 0 the two menus swap indexes 2
  // and 3 (password and alarms) and differ at 0 and 1; in mode 1 they agree throughout. An unknown
  // mode or an index outside the menu gives Nothing.
  const Case cases[] = {
      {true, 0, 0, SettingAction::Refresh},          {true, 0, 1, SettingAction::SortResettingList},
      {true, 0, 2, SettingAction::ManagerPassword},  {true, 0, 3, SettingAction::SensorAlarms},
      {true, 1, 0, SettingAction::Nothing},          {true, 1, 1, SettingAction::Sort},
      {true, 1, 2, SettingAction::PermitJoin},       {true, 1, 3, SettingAction::GatewayIRCodes},
      {false, 1, 0, SettingAction::Nothing},         {false, 1, 1, SettingAction::Sort},
      {false, 1, 2, SettingAction::PermitJoin},      {false, 1, 3, SettingAction::GatewayIRCodes},
      {false, 0, 0, SettingAction::Nothing},         {false, 0, 1, SettingAction::SortEmptyingTiles},
      {false, 0, 2, SettingAction::SensorAlarms},    {false, 0, 3, SettingAction::ManagerPassword},
      {true, 2, 0, SettingAction::Nothing},          {false, 0, 10000, SettingAction::Nothing},
  };
  for (const Case& c : cases)
    EXPECT_EQ(settingAction(c.list, c.mode, c.index), c.action) << c.list << " " << c.mode << " " << c.index;
}

TEST(DeviceTabRules, TypeNames) {
  using Keys = std::vector<std::string>;
  // For 0x0402 the second argument picks the name, and a value without a name falls back to
  // "unknownDevice".
  EXPECT_EQ(deviceTypeKeys(0x0402, 44, 0), (Keys{"emergencyBtn"}));
  EXPECT_EQ(deviceTypeKeys(0x0402, 0x8000, 0), (Keys{"smoke"}));
  EXPECT_EQ(deviceTypeKeys(0x0402, 999, 0), (Keys{"unknownDevice"}));
  // For 0x0002 the third argument counts, and the name comes as two keys in reading order. A count
  // of 5 gives no key at all, not "unknownDevice", so callers must cope with an empty list.
  EXPECT_EQ(deviceTypeKeys(0x0002, 0, 3), (Keys{"three", "smartSwitch"}));
  EXPECT_EQ(deviceTypeKeys(0x0002, 0, 5), Keys{});
  EXPECT_EQ(deviceTypeKeys(0x0220, 0, 0), (Keys{"colorTemperatureLight"}));
  EXPECT_EQ(deviceTypeKeys(0x7777, 0, 0), (Keys{"unknownDevice"}));
}

TEST(DeviceTabRules, RowLooks) {
  struct Case {
    std::uint16_t id, zone;
    bool online;
    const char* icon;
    const char* type;
    bool switchHidden;
  };
  // The first two rows differ in the online flag alone, which changes the icon but not the type.
  // The two 0x0402 rows differ in zone alone, which changes the type but not the icon.
  const Case cases[] = {
      {0x0101, 0, false, "icon_device_level_offline", "dimmingLight", false},
      {0x0101, 0, true, "icon_device_level_online", "dimmingLight", false},
      {0x000A, 0, true, "ic_device_doorlock", "doorLock", true},
      {0x0161, 0, true, "icon_device_sensor_ir", "infraredRemoteControl", true},
      {0x0301, 0, false, "icon_device_sensor_temperature_normal", "humiture", false},
      {0x0402, 42, true, "icon_device_unkown", "water", false},
      {0x0402, 44, true, "icon_device_unkown", "emergencyBtn", false},
      {0x0005, 0, true, "icon_device_unkown", "unknownDevice", false},
  };
  for (const Case& c : cases) {
    const auto look = equipRowLook(c.id, c.zone, 0, c.online);
    EXPECT_EQ(look.icon, c.icon) << std::hex << c.id;
    // Stops the test here on a wrong count, because the next check reads element 0.
    ASSERT_EQ(look.typeKeys.size(), 1u) << std::hex << c.id;
    EXPECT_EQ(look.typeKeys[0], c.type);
    EXPECT_EQ(look.switchHidden, c.switchHidden);
  }
}

TEST(DeviceTabRules, ChooserRows) {
  const auto scenes = chooserIcons(0);
  const auto groups = chooserIcons(1);
  ASSERT_EQ(scenes.size(), 8u);
  ASSERT_EQ(groups.size(), 18u);
  EXPECT_TRUE(chooserIcons(2).empty());
  // A row holds six icons: 8 make one full row and one of two, while 18 fill three exactly, with
  // no empty fourth.
  EXPECT_EQ(chooserRowCount(scenes.size()), 2);
  EXPECT_EQ(chooserRowCount(groups.size()), 3);
  EXPECT_EQ(chooserRow(scenes, 0).size(), 6u);
  EXPECT_EQ(chooserRow(scenes, 1), (std::vector<std::string>{"scene_icons_7", "scene_icons_8"}));
  // Row 1 starts at index 6, so place 2 is index 8, and names count from 1: "group_icons_9".
  EXPECT_EQ(chooserRow(groups, 1).at(2), "group_icons_9");
  // Row 3 would start at index 18, just past the last icon. It and a negative row give an empty
  // list.
  EXPECT_TRUE(chooserRow(groups, 3).empty());
  EXPECT_TRUE(chooserRow(groups, -1).empty());
}

TEST(DeviceTabRules, TileMenus) {
  using Buttons = std::vector<std::string>;
  // Copies the entries into strings so that whole menus compare by text and order.
  auto buttons = [](const TileMenu& m) { return Buttons(m.buttons.begin(), m.buttons.end()); };
  EXPECT_EQ(buttons(tileMenu(0, 0, 0, 1)), Buttons{});  // built-in all-on
  EXPECT_EQ(buttons(tileMenu(0, 5, 0, 1)), (Buttons{"addSceneTimer", "deleteScence", "changeBackIcon"}));
  EXPECT_EQ(buttons(tileMenu(0, 5, 0, 0)), Buttons{});
  // The second argument is 0 here too, yet the menu is full: 0 empties the menu for scenes, not
  // for groups.
  EXPECT_EQ(buttons(tileMenu(1, 0, 0, 1)), (Buttons{"addGroupTimer", "deletaArea", "changeBackIcon"}));
  EXPECT_EQ(buttons(tileMenu(2, 0, 0x0402, 1)), (Buttons{"changeDeviceName", "deleteDevice"}));
  EXPECT_EQ(buttons(tileMenu(2, 0, 0x0162, 1)), (Buttons{"changeDeviceName", "deleteDevice", "changeBackIcon"}));
  // With a last argument of 0 a device tile offers no entries; whether it opens a control screen
  // depends on the device id.
  EXPECT_TRUE(tileMenu(2, 0, 0x0102, 0).opensControlScreen);
  EXPECT_FALSE(tileMenu(2, 0, 0x0402, 0).opensControlScreen);
  EXPECT_TRUE(tileMenu(2, 0, 0x0402, 0).buttons.empty());
  EXPECT_TRUE(tileMenu(2, 0, 0x0102, 2).buttons.empty());
  EXPECT_EQ(iconSourceButtons(2).size(), 2u);
  EXPECT_EQ(iconSourceButtons(0).size(), 3u);
  EXPECT_EQ(iconSourceButtons(1).size(), 3u);
  // The limit lies between these two lines: 18 bytes fit and 19 do not.
  EXPECT_FALSE(deviceNameTooLong(std::string(18, 'a')));
  EXPECT_TRUE(deviceNameTooLong(std::string(19, 'a')));
  // Length counts bytes, not characters. Each of these takes 3 bytes in UTF-8, so six of them (18)
  // would still fit and the seventh goes over.
  EXPECT_TRUE(deviceNameTooLong("七个汉字的名字"));  // 21 bytes
}
