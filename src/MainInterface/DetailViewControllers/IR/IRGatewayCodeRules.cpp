/*
 * Answers questions about a saved infrared device's keys with functions that keep no state and
 * change nothing in the device. The key tag links them: row r of keyNames has tag r + 1, and
 * isStuided and keyCode look for the same number under irbtnTag in the device's key list. Air
 * conditioners differ, as the first element of their list is a code set from which
 * airConditionFrame builds the bytes. Missing data gives an empty result and no error.
 */
#include "MainInterface/DetailViewControllers/IR/IRGatewayCodeRules.h"

#include "MainInterface/DetailViewControllers/IR/Data/IRAirConditionCore.h"

namespace ir_codes {

using lintel::platform::Value;

namespace {

// Starts a list whose names are string-table keys; literals and append then extend it in row
// order.
std::vector<KeyName> keys(std::initializer_list<const char*> names) {
  std::vector<KeyName> out;
  for (const char* n : names) out.push_back({n, true});
  return out;
}
void literals(std::vector<KeyName>& out, std::initializer_list<const char*> texts) {
  for (const char* t : texts) out.push_back({t, false});
}
void append(std::vector<KeyName>& out, std::initializer_list<const char*> names) {
  for (const char* n : names) out.push_back({n, true});
}

// The first key entry of the device whose tag is `tag`, or null.
const Value* entryWithTag(const IRDeviceInformation& device, int tag) {
  // Elements that are not dictionaries are passed over. The result points into the device's own
  // list, so it must be used before that list changes.
  for (const Value& v : device.IRButtonsAndKeys())
    if (v.isDictionary() && v["irbtnTag"].toInteger(-1) == tag) return &v;
  return nullptr;
}

}  // namespace

// The order of the names is data: inserting one shifts the tags of all names after it, and stored
// entries would then be found under the wrong name.
std::vector<KeyName> keyNames(const IRDeviceInformation& device) {
  std::vector<KeyName> out;
  switch (device.IRDevType()) {
    case kIRDeviceAirCondition:
      // temperatureUp is in row 5 and temperatureDown in row 6, so their tags are 6 and 7, the two
      // that airConditionFrame treats specially.
      return keys({"power", "manualWindDir", "windSpeed", "mode", "autoWindDir", "temperatureUp", "temperatureDown"});
    case kIRDeviceDvd:
      return keys({"left", "up", "sure", "down", "right", "power", "mute", "fastBackward", "play", "fastForward",
                   "previousSong", "stopShow", "nextSong", "standard", "suspend", "title", "onoffbox", "menu",
                   "goback"});
    case kIRDeviceFan:
      out = keys({"power", "windSpeedUp", "sway", "mode", "time", "light", "negativeions"});
      // Seven names come before, so the digits 1 to 9 have tags 8 to 16 and "sleep" has 17.
      literals(out, {"1", "2", "3", "4", "5", "6", "7", "8", "9"});
      append(out, {"sleep", "colding", "windSpeedDown", "low", "middle", "high"});
      return out;
    case kIRDeviceIPSetTopBox:
    case kIRDeviceSetTopBox:
      out = keys({"standby"});
      literals(out, {"1", "2", "3", "4", "5", "6", "7", "8", "9"});
      append(out, {"advertisingMainPage"});
      literals(out, {"0"});
      append(out, {"goback", "up", "left", "sure", "right", "down", "volUp", "volDown", "channelUp", "channelDown",
                   "menu"});
      return out;
    case kIRDeviceProjector:
      return keys({"open", "close", "computer", "video", "signal", "zoomUp", "zoomDown", "frameUp", "frameDown",
                   "menu", "sure", "up", "left", "right", "down", "exit", "volUp", "volDown", "mute", "auto",
                   "suspend", "thelight"});
    case kIRDeviceTelevision:
      out = keys({"volDown", "channelUp", "menu", "channelDown", "volUp", "power", "mute"});
      literals(out, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "-/--", "0"});
      append(out, {"telAndVideo", "goback", "sure", "up", "left", "right", "down"});
      return out;
    case kIRDeviceLamp:
      out = keys({"allOn", "allOff", "open", "brighten", "darken", "close"});
      literals(out, {"1", "2", "3"});
      append(out, {"study"});
      literals(out, {"4", "5", "6"});
      append(out, {"preventionOfThievery"});
      literals(out, {"A", "B", "C", "D"});
      append(out, {"time1", "time2", "time3", "time4", "setting"});
      return out;
    case kIRDeviceCustom:
      // An element that is not a dictionary still gets a row, with an empty name, so that the rows
      // after it keep their places.
      for (const Value& v : device.IRButtonsAndKeys())
        out.push_back({v.isDictionary() ? v["irbtnName"].toString() : std::string(), false});
      return out;
    default: return out;
  }
}

// For a lamp or custom device an entry alone is not enough: it must be marked as studied, unless
// the whole study succeeded. For the default types a device not created by study offers all keys,
// and one whose study did not succeed offers just those with an entry. True does not promise
// bytes: keyCode may still return none.
bool isStuided(const IRDeviceInformation& device, int tag) {
  const Value* entry = entryWithTag(device, tag);
  switch (device.IRDevType()) {
    case kIRDeviceAirCondition: return true;
    case kIRDeviceLamp:
    case kIRDeviceCustom: return device.isStudySuccess() || (entry && (*entry)["irbtnStudied"].toBool());
    default: return !device.isCreatedByStudy() || device.isStudySuccess() || entry != nullptr;
  }
}

std::vector<std::uint8_t> keyCode(const IRDeviceInformation& device, int tag) {
  if (device.IRDevType() == kIRDeviceAirCondition) {
    const auto& keysAndCodes = device.IRButtonsAndKeys();
    if (keysAndCodes.empty() || !keysAndCodes[0].isData()) return {};
    return airConditionFrame(keysAndCodes[0].data(), device.IRCMDNumber(), tag);
  }
  const Value* entry = entryWithTag(device, tag);
  if (!entry || !(*entry)["irbtnCMDData"].isData()) return {};
  return (*entry)["irbtnCMDData"].data();
}

std::vector<std::uint8_t> airConditionFrame(const std::vector<std::uint8_t>& codeSet, std::uint64_t index, int tag) {
  // The remote's frame with fixed settings; the stored code set is already the sent code.
  lintel::ir::IRAirConditionFrameState fixed;
  // The middle value is 25, so the "up" key (tag 6) gives 26 and the "down" key (tag 7) gives 24.
  // Apart from this and keyTag, the settings are the same for all keys.
  fixed.temperature = tag == 6 ? 26 : tag == 7 ? 24 : 25;
  fixed.windSpeed = 1;
  fixed.windDirection = 2;
  fixed.autoDirection = 0;
  fixed.power = 1;
  fixed.keyTag = std::uint8_t(tag);
  fixed.mode = 1;
  // Stored in the gateway, not sent through the link: no limit of the link's frame length.
  return lintel::ir::buildAirConditionFrame(index, codeSet, fixed);
}

// For 1, 2, 4 the candidate rises to 3 and the loop stops at 4, giving 3. Zeros and duplicates are
// skipped as smaller than the candidate, and an empty list gives 1. The list must be ascending:
// with 4 before 1 it would stop at once and return 1, which is taken.
std::uint32_t createIRID(const std::vector<std::uint16_t>& ascendingIds) {
  // Wider than the ids, so even a list that holds 65535 cannot make it wrap to 0.
  std::uint32_t candidate = 1;
  for (std::uint16_t id : ascendingIds) {
    if (id < candidate) continue;
    if (id > candidate) break;
    ++candidate;
  }
  return candidate;
}

}  // namespace ir_codes
