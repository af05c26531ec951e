// The rules of the device tab, the device list row, the icon chooser and the home tile menu
// that need no screen: which devices each section of the tab lists, the type names and
// icons of a device row, the chooser's icon sets and rows, and the tile menu's entries.
// Names returned are string-table keys or picture names; the screens look them up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DeviceInfo;

namespace lintel::device {

// ---- device tab ---------------------------------------------------------------------------

// The seven type lists of the hub (lamp, socket, curtain, sensor, switch, door lock, other).
inline constexpr std::size_t kTypedListCount = 7;
// The filter value that shows every device.
inline constexpr std::uint64_t kShowAllDevices = 7;

using DeviceList = std::vector<std::shared_ptr<DeviceInfo>>;
using TypedLists = std::array<DeviceList, kTypedListCount>;

// The section titles' keys, in the order of the typed lists.
const std::array<const char*, kTypedListCount>& sectionTitleKeys();

// How the tab lists its devices.
struct DeviceTabLayout {
  std::uint64_t currentTableShowType = 0;  // 0 list per sort type, 1 list per type filter
  std::uint64_t currentShowByType = kShowAllDevices;  // 0..6 a typed list, 7 all devices
  std::uint64_t currentSortType = 0;  // 0 one section, 1 one section per non-empty type

  bool sectionsPerType() const { return currentTableShowType == 0 && currentSortType == 1; }
};

// The indices of the non-empty typed lists, in index order.
std::vector<std::size_t> nonEmptyTypes(const TypedLists& typed);
// The number of sections (sectionArray: the non-empty types when sorted per type).
std::size_t numberOfSections(const DeviceTabLayout& layout, const std::vector<std::size_t>& sectionArray);
// The devices of `section`; empty for a section or filter that does not exist.
const DeviceList& devicesOfSection(const DeviceTabLayout& layout, const std::vector<std::size_t>& sectionArray,
                                   std::size_t section, const DeviceList& all, const TypedLists& typed);
// Tiles per row for a screen `width` wide (each with its gaps, tileRowLayout), and the rows
// `count` devices take.
int tilesPerRow(double width);
int rowsForDevices(std::size_t count, int perRow);

// The type-filter menu: entry titles (keys) and pictures; entry i > 0 shows typed list i - 1.
struct MenuEntry {
  const char* title;
  const char* image;
};
const std::vector<MenuEntry>& typeFilterMenu();
// The normal-mode settings menu.
const std::vector<MenuEntry>& normalSettingsMenu();
// The manager-mode settings alert's other buttons (after "cancel").
const std::vector<const char*>& managerSettingsButtons();

// What a choice in a settings menu does.
enum class SettingAction { Nothing, Refresh, Sort, SortEmptyingTiles, SortResettingList, ManagerPassword, SensorAlarms,
                           PermitJoin, GatewayIRCodes };
// `fromSettingList`: the list menu (tag 1) rather than the manager-mode alert; `mode`: the
// hub's user mode at the moment of the choice.
SettingAction settingAction(bool fromSettingList, long long mode, int index);

// The device's type name as string-table keys to be joined (the number word and "smartSwitch"
// for a smart switch); empty when the table gives no name (a smart switch outside 1 to 4).
std::vector<std::string> deviceTypeKeys(std::uint16_t deviceId, std::uint16_t zoneType, std::uint8_t smartPlugNumber);

// ---- device list row ----------------------------------------------------------------------

struct EquipRowLook {
  std::vector<std::string> typeKeys;  // joined after lookup; empty: no type text
  std::string icon;                    // empty: no icon
  bool switchHidden = false;
};
EquipRowLook equipRowLook(std::uint16_t deviceId, std::uint16_t zoneType, std::uint8_t smartPlugNumber, bool online);

// ---- icon chooser -------------------------------------------------------------------------

inline constexpr int kChooserIconsPerRow = 6;
// The built-in icons of kind 0 (scenes) or 1 (groups); empty for another kind.
std::vector<std::string> chooserIcons(int kind);
int chooserRowCount(std::size_t iconCount);
// The icons of row `row` (six, or the remainder on the last row).
std::vector<std::string> chooserRow(const std::vector<std::string>& icons, int row);

// ---- home tile menu ------------------------------------------------------------------------

// The long-press menu's buttons after "cancel" (index 0), by tile kind (0 scene, 1 group,
// 2 device), the scene tile's tag, the device id and the user mode. An empty list shows no
// menu; `opensControlScreen` is set when the press opens the device's control screen instead.
struct TileMenu {
  std::vector<const char*> buttons;
  bool opensControlScreen = false;
};
TileMenu tileMenu(unsigned kind, int tag, std::uint16_t deviceId, long long mode);
// The icon source sheet: "openCamera", "openPhoto" and, for scenes and groups, "useLocalIcon".
std::vector<const char*> iconSourceButtons(unsigned kind);
// Names of 19 bytes or more are refused by the rename.
inline constexpr std::size_t kDeviceNameMaxBytes = 18;
bool deviceNameTooLong(const std::string& utf8Name);

}  // namespace lintel::device
