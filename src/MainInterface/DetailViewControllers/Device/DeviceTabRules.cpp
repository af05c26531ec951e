/*
 * Turns device ids, zone types, menu indices and counts into string-table keys, picture names,
 * list references and actions, keeping no state beyond constant tables. For the tab, nonEmptyTypes
 * makes the section list that numberOfSections and devicesOfSection then take back, so both must
 * be given the same list, built from the typed lists in use. The menus are tied to their readers
 * by position alone: the order of the entries here, the cases of settingAction and the order of
 * the typed lists have to change together.
 */
#include "MainInterface/DetailViewControllers/Device/DeviceTabRules.h"

#include <algorithm>
#include <cmath>

#include "Common/Helpers/DeviceControlRules.h"
#include "gateway/GatewayModels.h"

namespace lintel::device {

namespace {

// devicesOfSection returns a reference, so a section or filter that does not exist needs a real
// list that outlives the call. The static one serves for that and stays empty.
const DeviceList& emptyList() {
  static const DeviceList empty;
  return empty;
}

// The number word of a smart switch's outputs; null outside 1 to 4.
const char* numberWord(std::uint8_t n) {
  // The word for n sits at n - 1: 3 gives words[2], "three". The range test comes before the
  // indexing, so 0 and 5 give null.
  static const char* const words[] = {"one", "two", "three", "four"};
  return n >= 1 && n <= 4 ? words[n - 1] : nullptr;
}

}  // namespace

const std::array<const char*, kTypedListCount>& sectionTitleKeys() {
  // The order is that of the typed lists, because an index from nonEmptyTypes picks both the list
  // and its title.
  static const std::array<const char*, kTypedListCount> keys = {"lamp",     "socket",   "curtain", "sensor",
                                                                "switchs", "doorLock", "other"};
  return keys;
}

// With lamps (0) and sensors (3) as the only filled lists the result is {0, 3}, so section 1 of
// the tab stands for list 3. With no devices the result is empty.
std::vector<std::size_t> nonEmptyTypes(const TypedLists& typed) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < typed.size(); ++i)
    if (!typed[i].empty()) out.push_back(i);
  return out;
}

std::size_t numberOfSections(const DeviceTabLayout& layout, const std::vector<std::size_t>& sectionArray) {
  // Sorted per type and without devices the table has no section at all. In the other layouts it
  // has one, even when that one is empty.
  return layout.sectionsPerType() ? sectionArray.size() : 1;
}

// The reference returned points into the caller's own lists, so it follows their changes and holds
// only as long as they do.
const DeviceList& devicesOfSection(const DeviceTabLayout& layout, const std::vector<std::size_t>& sectionArray,
                                   std::size_t section, const DeviceList& all, const TypedLists& typed) {
  // Under a type filter neither the section nor the sort type counts. Filter 2 gives the curtains,
  // 7 gives everything, and 8 or more gives the empty list.
  if (layout.currentTableShowType == 1) {
    if (layout.currentShowByType == kShowAllDevices) return all;
    return layout.currentShowByType < typed.size() ? typed[layout.currentShowByType] : emptyList();
  }
  if (layout.currentSortType != 0) {
    if (layout.currentTableShowType != 0) return all;
    // Two steps, each with its own bound: the section picks a position in sectionArray, and the
    // value there picks the typed list. With {0, 3}, section 1 leads to typed[3] and section 2 to
    // the empty list.
    return section < sectionArray.size() && sectionArray[section] < typed.size() ? typed[sectionArray[section]]
                                                                                 : emptyList();
  }
  return all;
}

int tilesPerRow(double width) { return tileRowLayout(width).maxItemNum; }

int rowsForDevices(std::size_t count, int perRow) {
  // Keeps the division below from dividing by zero when no tile fits.
  if (perRow <= 0) return 0;
  // Division rounded up, so a part-filled row counts: 7 devices at 3 per row give (7 + 2) / 3 = 3
  // rows, and 0 devices give 2 / 3 = 0.
  return static_cast<int>((count + static_cast<std::size_t>(perRow) - 1) / static_cast<std::size_t>(perRow));
}

const std::vector<MenuEntry>& typeFilterMenu() {
  // After "allDevice" the keys repeat those of sectionTitleKeys in the same order. Moving an entry
  // here without moving its list would make the menu show the wrong devices.
  static const std::vector<MenuEntry> menu = {
      {"allDevice", "icon_type_node_all"},   {"lamp", "icon_type_node_bulb"},
      {"socket", "icon_type_node_outlet"},   {"curtain", "icon_type_node_curtain"},
      {"sensor", "icon_type_node_sensor"},   {"switchs", "icon_type_node_switch"},
      {"doorLock", "icon_type_node_switch"}, {"other", "icon_type_node_other"},
  };
  return menu;
}

const std::vector<MenuEntry>& normalSettingsMenu() {
  // The position is the index that settingAction receives with fromSettingList set: 0 refreshes, 1
  // sorts, 2 asks for the manager password and 3 opens the sensor alarms.
  static const std::vector<MenuEntry> menu = {
      {"refreshingTheDevice", "icon_menu_update"},
      {"sortingTheDevice", "icon_menu_sort"},
      {"configTheDevice", "icon_menu_setting"},
      {"pushInfo", "icon_menu_info"},
  };
  return menu;
}

const std::vector<const char*>& managerSettingsButtons() {
  // The alert counts "cancel" as 0, so these arrive one higher than their position: "permitJoin",
  // at position 1, comes in as index 2.
  static const std::vector<const char*> buttons = {"changeSort", "permitJoin", "sceneIRInvo"};
  return buttons;
}

// The mode is looked at before the menu, so one index can mean different things. Any pair without
// a case gives Nothing, which includes "cancel" (index 0) of the alert.
SettingAction settingAction(bool fromSettingList, long long mode, int index) {
  // In mode 1 the source of the choice makes no difference: both menus use the alert's numbering.
  if (mode == 1) {
    switch (index) {
      case 1: return SettingAction::Sort;
      case 2: return SettingAction::PermitJoin;
      case 3: return SettingAction::GatewayIRCodes;
      default: return SettingAction::Nothing;
    }
  }
  if (mode != 0) return SettingAction::Nothing;
  if (fromSettingList) {
    switch (index) {
      case 0: return SettingAction::Refresh;
      case 1: return SettingAction::SortResettingList;
      case 2: return SettingAction::ManagerPassword;
      case 3: return SettingAction::SensorAlarms;
      default: return SettingAction::Nothing;
    }
  }
  // The alert's numbering in mode 0, reached when the mode has changed while the alert was open.
  // Here 2 is the sensor alarms and 3 the password, the reverse of the list menu above.
  switch (index) {
    case 1: return SettingAction::SortEmptyingTiles;
    case 2: return SettingAction::SensorAlarms;
    case 3: return SettingAction::ManagerPassword;
    default: return SettingAction::Nothing;
  }
}

// The zone type matters for 0x0402 alone and the smart plug number for 0x0002 alone; other ids
// ignore both. An id without a case gives "unknownDevice".
std::vector<std::string> deviceTypeKeys(std::uint16_t deviceId, std::uint16_t zoneType, std::uint8_t smartPlugNumber) {
  switch (deviceId) {
    case 0x0000: return {"switch"};
    case 0x0002: {
      // Three outputs give {"three", "smartSwitch"}, which the caller joins after translation.
      // Five give no word, and the empty list leaves the wording to the caller.
      const char* word = numberWord(smartPlugNumber);
      if (!word) return {};
      return {word, "smartSwitch"};
    }
    case 0x0004: return {"scenceSwitch"};
    case 0x0009: return {"socket"};
    case 0x000A: return {"doorLock"};
    case 0x0060: return {"magnetometer"};
    case 0x0101: return {"dimmingLight"};
    case 0x0102: return {"colouredLantern"};
    case 0x0105: return {"adjustableColorLantern"};
    case 0x0106: return {"floodlight"};
    case 0x0107: return {"humanBodyInfrared"};
    case 0x0110:
    case 0x0220: return {"colorTemperatureLight"};
    case 0x0161: return {"infraredRemoteControl"};
    case 0x0162: return {"customDefDevice"};
    case 0x0202: return {"curtain"};
    case 0x0210: return {"philipslights"};
    case 0x0301:
    case 0x0302: return {"humiture"};
    case 0x0308: return {"combustibleGas"};
    case 0x0309: return {"pm2.5"};
    case 0x0310: return {"smoke"};
    case 0x0340: return {"dotmatrixdisplay"};
    case 0x0402:
      // Each case returns, the default included, so control cannot run on into 0x0403.
      switch (zoneType) {
        case 0: return {"CIE"};
        case 13: return {"humanBodyInfrared"};
        case 21: return {"magnetometer"};
        case 40:
        case 0x8000: return {"smoke"};
        case 42: return {"water"};
        case 43: return {"combustibleGas"};
        case 44: return {"emergencyBtn"};
        case 45: return {"vibration"};
        case 271: return {"infraredRemoteControl"};
        case 277: return {"keyFob"};
        case 541: return {"keyPad"};
        default: return {"unknownDevice"};
      }
    case 0x0403: return {"soundandlightalarm"};
    default: return {"unknownDevice"};
  }
}

// Starts from an empty look that shows the switch, and fills it by device id. The type names are
// written out again here beside those of deviceTypeKeys, so a renamed key has to be changed in
// both.
EquipRowLook equipRowLook(std::uint16_t deviceId, std::uint16_t zoneType, std::uint8_t smartPlugNumber, bool online) {
  // Picks the picture by the online flag. Devices with a plain picture name look the same online
  // and offline.
  auto pair = [online](const char* on, const char* off) { return std::string(online ? on : off); };
  EquipRowLook look;
  switch (deviceId) {
    case 0x0000:
    case 0x0002:
      // Taken from deviceTypeKeys for the number word. A smart switch with 5 outputs therefore has
      // an icon but no type text.
      look.typeKeys = deviceTypeKeys(deviceId, zoneType, smartPlugNumber);
      look.icon = pair("icon_device_switch_online", "icon_device_switch_offline");
      break;
    case 0x0004: look = {{"scenceSwitch"}, "icon_device_scene_switch", false}; break;
    case 0x0009: look = {{"socket"}, pair("icon_device_plug_online", "icon_device_plug_offline"), false}; break;
    case 0x000A: look = {{"doorLock"}, "ic_device_doorlock", true}; break;
    case 0x0060: look = {{"magnetometer"}, "icon_device_sensor_generic_door_normal", false}; break;
    case 0x0101: look = {{"dimmingLight"}, pair("icon_device_level_online", "icon_device_level_offline"), false}; break;
    case 0x0102:
      look = {{"colouredLantern"}, pair("icon_device_hue_online", "icon_device_hue_offline"), false};
      break;
    case 0x0105:
      look = {{"adjustableColorLantern"}, pair("icon_device_hue_online", "icon_device_hue_offline"), false};
      break;
    case 0x0106: look = {{"floodlight"}, "icon_device_sensor_lighting_light_normal", false}; break;
    case 0x0107: look = {{"humanBodyInfrared"}, "icon_device_sensor_occupancy_normal", false}; break;
    case 0x0110:
    case 0x0220:
      look = {{"colorTemperatureLight"}, pair("icon_device_hue_online", "icon_device_hue_offline"), false};
      break;
    case 0x0161: look = {{"infraredRemoteControl"}, "icon_device_sensor_ir", true}; break;
    case 0x0162: look = {{"customDefDevice"}, "icon_device_transmission", false}; break;
    case 0x0202: look = {{"curtain"}, pair("icon_device_window_online", "icon_device_window_offline"), false}; break;
    case 0x0210:
      look = {{"philipslights"}, pair("icon_device_hue_online", "icon_device_hue_offline"), false};
      break;
    case 0x0301:
    case 0x0302:
      look = {{"humiture"}, pair("icon_device_sensor_temperature", "icon_device_sensor_temperature_normal"), false};
      break;
    case 0x0308: look = {{"combustibleGas"}, "icon_device_sensor_hvac_burn_gas_normal", false}; break;
    case 0x0309: look = {{"pm2.5"}, "icon_device_sensor_intruder_pm250_normal", false}; break;
    case 0x0310: look = {{"smoke"}, "icon_device_sensor_hvac_smog_normal", false}; break;
    case 0x0340: look = {{"dotmatrixdisplay"}, "icon_device_unkown", false}; break;
    case 0x0402:
      // A zone type such as 277 has no case here and falls to the default, which gives "keyFob"
      // with the unknown-device icon.
      switch (zoneType) {
        case 0: look = {{"CIE"}, "icon_device_unkown", false}; break;
        case 13: look = {{"humanBodyInfrared"}, "icon_device_sensor_occupancy_normal", false}; break;
        case 21: look = {{"magnetometer"}, "icon_device_sensor_generic_door_normal", false}; break;
        case 40:
        case 0x8000: look = {{"smoke"}, "icon_device_sensor_hvac_smog_normal", false}; break;
        case 42: look = {{"water"}, "icon_device_unkown", false}; break;
        case 43: look = {{"combustibleGas"}, "icon_device_sensor_hvac_burn_gas_normal", false}; break;
        default:
          // Zone types the row's table leaves out take the tab's type name and the
          // unknown-device icon rather than an empty row.
          look = {deviceTypeKeys(deviceId, zoneType, smartPlugNumber), "icon_device_unkown", false};
          break;
      }
      break;
    case 0x0403: look = {{"soundandlightalarm"}, "icon_device_sensor_normal", false}; break;
    default: look = {{"unknownDevice"}, "icon_device_unkown", false}; break;
  }
  return look;
}

std::vector<std::string> chooserIcons(int kind) {
  std::vector<std::string> out;
  if (kind == 0) {
    // The picture names count from 1, so the scene set runs from scene_icons_1 to scene_icons_8.
    for (int i = 1; i <= 8; ++i) out.push_back("scene_icons_" + std::to_string(i));
  } else if (kind == 1) {
    for (int i = 1; i <= 18; ++i) out.push_back("group_icons_" + std::to_string(i));
  }
  return out;
}

int chooserRowCount(std::size_t iconCount) {
  // Rounded up: 8 icons give (8 + 5) / 6 = 2 rows, 18 give 3 and none give 0.
  return static_cast<int>((iconCount + kChooserIconsPerRow - 1) / kChooserIconsPerRow);
}

std::vector<std::string> chooserRow(const std::vector<std::string>& icons, int row) {
  // Tested before the cast, since a negative row would turn into a huge unsigned start.
  if (row < 0) return {};
  const std::size_t start = static_cast<std::size_t>(row) * kChooserIconsPerRow;
  if (start >= icons.size()) return {};
  // The last row may be short: row 1 of 8 icons starts at 6 and ends at min(8, 12) = 8, so it
  // holds two.
  const std::size_t end = std::min(icons.size(), start + kChooserIconsPerRow);
  return {icons.begin() + static_cast<std::ptrdiff_t>(start), icons.begin() + static_cast<std::ptrdiff_t>(end)};
}

// A combination of kind and mode without a branch returns the menu as it was made: no buttons and
// no control screen.
TileMenu tileMenu(unsigned kind, int tag, std::uint16_t deviceId, long long mode) {
  TileMenu menu;
  if (kind == 0) {
    // Scene tiles with tag 0 or 1 have no menu, even in mode 1.
    if (mode == 1 && tag != 0 && tag != 1) menu.buttons = {"addSceneTimer", "deleteScence", "changeBackIcon"};
  } else if (kind == 1) {
    if (mode == 1) menu.buttons = {"addGroupTimer", "deletaArea", "changeBackIcon"};
  } else if (kind == 2) {
    static const std::uint16_t controllable[] = {0x0000, 0x0002, 0x0009, 0x0101, 0x0102,
                                                 0x0105, 0x0110, 0x0202, 0x0210, 0x0220};
    const bool isControllable = std::find(std::begin(controllable), std::end(controllable), deviceId) !=
                                std::end(controllable);
    // For a device the mode decides what a press does: in mode 0 it may open the control screen,
    // in mode 1 it offers the buttons. The two do not occur together.
    if (mode == 0) {
      menu.opensControlScreen = isControllable;
    } else if (mode == 1) {
      menu.buttons = {"changeDeviceName", "deleteDevice"};
      // Appended last, so that the indices of rename and delete stay the same for all devices.
      if (deviceId == 0x0162) menu.buttons.push_back("changeBackIcon");
    }
  }
  return menu;
}

std::vector<const char*> iconSourceButtons(unsigned kind) {
  if (kind == 0 || kind == 1) return {"openCamera", "openPhoto", "useLocalIcon"};
  return {"openCamera", "openPhoto"};
}

// Counts UTF-8 bytes, not characters: six characters of three bytes make 18 and pass, seven make
// 21 and are refused.
bool deviceNameTooLong(const std::string& utf8Name) { return utf8Name.size() > kDeviceNameMaxBytes; }

}  // namespace lintel::device
