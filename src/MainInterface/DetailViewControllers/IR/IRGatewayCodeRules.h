// The rules of storing a saved infrared device's key as a code of the gateway: the keys a
// device offers and their names, which keys can be stored, the code bytes of a key (an air
// conditioner's frame is built from its code set with fixed settings), and the id of the next
// code. No screen, no link.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "MainInterface/DetailViewControllers/IR/Data/IRDeviceInformation.h"

namespace ir_codes {

// A key's name: a string-table key, or (lookedUp false) the text itself.
struct KeyName {
  std::string text;
  bool lookedUp = true;
};

// The names of the device's keys in row order (row r is the key with tag r + 1); a custom
// device's are its own, in the order of its key list; a type outside 0 to 8 has none.
std::vector<KeyName> keyNames(const IRDeviceInformation& device);

// Whether the key with `tag` may be stored (the pad's isStuided:).
bool isStuided(const IRDeviceInformation& device, int tag);

// The code bytes of the key with `tag`: its entry's code, or for an air conditioner the
// frame built from its code set. Empty when there are none.
std::vector<std::uint8_t> keyCode(const IRDeviceInformation& device, int tag);

// The air conditioner's frame (W + 13 bytes) for a code set of W bytes, the code set's index
// and the key tag 1 to 7.
std::vector<std::uint8_t> airConditionFrame(const std::vector<std::uint8_t>& codeSet, std::uint64_t index, int tag);

// The smallest id from 1 up that the ascending list of ids does not hold (256 or more when
// 1 to 255 are all held).
std::uint32_t createIRID(const std::vector<std::uint16_t>& ascendingIds);

// Ids the pad may give: 1 to 255.
inline constexpr std::uint32_t kMaxGatewayCodeId = 255;

}  // namespace ir_codes
