// The rules of storing a key as a gateway code: ids, the air conditioner's frame and which keys
// a device offers.
#include <gtest/gtest.h>

#include "MainInterface/DetailViewControllers/IR/IRGatewayCodeRules.h"

using lintel::platform::Dictionary;
using lintel::platform::Value;
using Bytes = std::vector<std::uint8_t>;

namespace {

Value key(int tag, bool studied, Bytes code = {0x11}, const char* name = nullptr) {
  Dictionary d{{"irbtnTag", Value(tag)}, {"irbtnStudied", Value(studied)}};
  if (!code.empty()) d["irbtnCMDData"] = Value(code);
  if (name) d["irbtnName"] = Value(std::string(name));
  return Value(d);
}

IRDeviceInformation device(std::int64_t type, bool study, bool success, lintel::platform::Array keys = {}) {
  IRDeviceInformation d;
  d.setIRDevType(type);
  d.setIsCreatedByStudy(study);
  d.setIsStudySuccess(success);
  d.setIRButtonsAndKeys(std::move(keys));
  return d;
}

std::vector<int> storableTags(const IRDeviceInformation& d) {
  std::vector<int> out;
  for (int tag = 1; tag <= int(ir_codes::keyNames(d).size()); ++tag)
    if (ir_codes::isStuided(d, tag)) out.push_back(tag);
  return out;
}

}  // namespace

TEST(GatewayCodeRules, TheNextIdIsTheSmallestFreeOne) {
  struct Case {
    std::vector<std::uint16_t> ids;
    std::uint32_t next;
  } cases[] = {{{}, 1}, {{1}, 2}, {{2}, 1}, {{1, 2, 3, 5}, 4}, {{2, 3}, 1}, {{1, 2, 3}, 4}};
  for (const auto& c : cases) EXPECT_EQ(ir_codes::createIRID(c.ids), c.next) << testing::PrintToString(c.ids);
  std::vector<std::uint16_t> full;
  for (int id = 1; id <= 255; ++id) full.push_back(std::uint16_t(id));
  EXPECT_GT(ir_codes::createIRID(full), ir_codes::kMaxGatewayCodeId);
}

TEST(GatewayCodeRules, TheAirConditionerFrameCarriesFixedSettings) {
  EXPECT_EQ(ir_codes::airConditionFrame({0xAA, 0xBB}, 300, 1),
            (Bytes{0x30, 0x01, 0x01, 0x2C, 0x19, 0x01, 0x02, 0x00, 0x01, 0x01, 0x01, 0xAA, 0xBB, 0xFF, 0xE1}));
  EXPECT_EQ(ir_codes::airConditionFrame({0xAA, 0xBB}, 300, 6)[4], 26);
  EXPECT_EQ(ir_codes::airConditionFrame({0xAA, 0xBB}, 300, 6)[9], 6);
  EXPECT_EQ(ir_codes::airConditionFrame({0xAA, 0xBB}, 300, 7)[4], 24);
  Bytes twenty(20, 0x10);
  const Bytes frame = ir_codes::airConditionFrame(twenty, 300, 1);
  ASSERT_EQ(frame.size(), 33u);
  EXPECT_EQ(frame[31], 0xFF);
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < 32; ++i) sum = std::uint8_t(sum + frame[i]);
  EXPECT_EQ(frame[32], sum);
  // A saved air conditioner gives its frame from the stored code set and index.
  IRDeviceInformation ac = device(0, false, true, {Value(Bytes{0xAA, 0xBB})});
  ac.setIRCMDNumber(300);
  EXPECT_EQ(ir_codes::keyCode(ac, 1), ir_codes::airConditionFrame({0xAA, 0xBB}, 300, 1));
  // Without a code set there is nothing to store.
  EXPECT_TRUE(ir_codes::keyCode(device(0, false, true), 1).empty());
}

// A stored frame goes to the gateway's store, not through the link: a code set longer than the
// link carries in one frame is stored all the same, as the remote's frame layout with the fixed
// settings.
TEST(GatewayCodeRules, ALongCodeSetIsStoredWhole) {
  const Bytes code(120, 0x21);
  const Bytes frame = ir_codes::airConditionFrame(code, 0x1234, 7);
  ASSERT_EQ(frame.size(), 133u);
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 11),
            (Bytes{0x30, 0x01, 0x12, 0x34, 24, 0x01, 0x02, 0x00, 0x01, 0x07, 0x01}));
  EXPECT_EQ(Bytes(frame.begin() + 11, frame.end() - 2), code);
  EXPECT_EQ(frame[131], 0xFF);
}

TEST(GatewayCodeRules, TheStorableKeysFollowHowTheDeviceWasMade) {
  std::vector<int> all25(25);
  for (int i = 0; i < 25; ++i) all25[std::size_t(i)] = i + 1;
  struct Case {
    const char* what;
    IRDeviceInformation device;
    std::size_t keys;
    std::vector<int> storable;
  } cases[] = {
      {"matched television", device(6, false, true), 25, all25},
      {"learned television not complete", device(6, true, false, {key(3, true), key(9, false)}), 25, {3, 9}},
      {"learned television complete", device(6, true, true, {key(3, true)}), 25, all25},
      {"learned lamp", device(7, true, false, {key(1, true), key(2, false), key(5, true)}), 23, {1, 5}},
      {"IP set-top box", device(3, false, true), 23, {}},
      {"custom device", device(8, true, false, {key(1, true, {1}, "on"), key(2, false, {}, "off")}), 2, {1}},
      {"unknown type", device(9, false, true), 0, {}},
  };
  for (auto& c : cases) {
    EXPECT_EQ(ir_codes::keyNames(c.device).size(), c.keys) << c.what;
    if (c.storable.empty() && c.keys != 0) {
      EXPECT_EQ(storableTags(c.device).size(), c.keys) << c.what;  // every key
    } else {
      EXPECT_EQ(storableTags(c.device), c.storable) << c.what;
    }
  }
  // Names: the set-top box's 23 keys (types 3 and 5 alike), a custom device's own in order.
  const auto stb = ir_codes::keyNames(device(3, false, true));
  EXPECT_EQ(stb.front().text, "standby");
  EXPECT_EQ(stb[11].text, "0");
  EXPECT_FALSE(stb[11].lookedUp);
  EXPECT_EQ(stb.back().text, "menu");
  EXPECT_EQ(ir_codes::keyNames(device(5, false, true)).size(), 23u);
  const auto custom = ir_codes::keyNames(device(8, true, true, {key(1, true, {1}, "开灯"), key(2, true, {2}, "关灯")}));
  ASSERT_EQ(custom.size(), 2u);
  EXPECT_EQ(custom[0].text, "开灯");
  EXPECT_EQ(custom[1].text, "关灯");
  EXPECT_FALSE(custom[0].lookedUp);
  // A storable key without code bytes (never learned on a device marked complete) has no code.
  EXPECT_TRUE(ir_codes::isStuided(device(8, true, true, {key(1, false, {}, "on")}), 1));
  EXPECT_TRUE(ir_codes::keyCode(device(8, true, true, {key(1, false, {}, "on")}), 1).empty());
  EXPECT_EQ(ir_codes::keyCode(device(6, false, true, {key(4, true, {0x0A, 0x0B})}), 4), (Bytes{0x0A, 0x0B}));
}
