// The air conditioner without screens: its frame, the keys' changes of the control state and
// what the panel shows for a state.
#include <gtest/gtest.h>

#include "MainInterface/DetailViewControllers/IR/Data/IRAirConditionCore.h"

using namespace lintel::ir;
using lintel::platform::Data;

namespace {

// Adds the first count bytes modulo 256; d must hold at least that many. The cast narrows each
// sum, which is computed as int.
std::uint8_t sum8(const Data& d, std::size_t count) {
  std::uint8_t s = 0;
  for (std::size_t i = 0; i < count; ++i) s = static_cast<std::uint8_t>(s + d[i]);
  return s;
}

}  // namespace

TEST(AirConditionFrame, Table) {
  const IRAirConditionFrameState test = airConditionTestState();
  // Changing these four fields shows where they go: temperature 28 appears as 0x1C at byte 4, mode
  // 5 at byte 10, and the cleared power and key tag as zeros at bytes 8 and 9.
  IRAirConditionFrameState off = test;
  off.power = 0;
  off.keyTag = 0;
  off.temperature = 28;
  off.mode = 5;
  // length is 11 bytes, the code and 2 closing bytes: a code of 2 gives 15, one of 99 gives 112.
  struct Case {
    const char* what;
    std::uint64_t index;
    Data cmd;
    IRAirConditionFrameState state;
    Data expected;  // empty: only the length and the sum are checked
    std::size_t length;
  } cases[] = {
      {"the worked example", 5, {0x10, 0x20}, test,
       {0x30, 0x01, 0x00, 0x05, 0x19, 0x01, 0x02, 0x01, 0x01, 0x01, 0x01, 0x11, 0x20, 0xFF, 0x86}, 15},
      {"one code byte", 0x0102, {0x7F}, test,
       {0x30, 0x01, 0x01, 0x02, 0x19, 0x01, 0x02, 0x01, 0x01, 0x01, 0x01, 0x80, 0xFF, 0xD3}, 14},
      {"a first byte of FF goes as 00", 1, {0xFF, 0x05}, off,
       {0x30, 0x01, 0x00, 0x01, 0x1C, 0x01, 0x02, 0x01, 0x00, 0x00, 0x05, 0x00, 0x05, 0xFF, 0x5B}, 15},
      {"only the index's low 16 bits", 0x10005, {0x10, 0x20}, test,
       {0x30, 0x01, 0x00, 0x05, 0x19, 0x01, 0x02, 0x01, 0x01, 0x01, 0x01, 0x11, 0x20, 0xFF, 0x86}, 15},
      {"an empty code", 7, {}, test, {}, 13},
      {"the longest code the link carries", 859, Data(99, 0xAB), test, {}, 112},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The code is raised first and framed afterwards, because the frame copies what it is given.
    // In the worked example 0x10 becomes 0x11, the bytes before the last add up to 390, which is
    // 0x186, and the frame ends in 0x86.
    const Data saved = airConditionSavedCode(c.cmd);
    const auto frame = airConditionFrame(c.index, saved, c.state);
    ASSERT_TRUE(frame.has_value());
    ASSERT_EQ(frame->size(), c.length);
    if (!c.expected.empty()) {
      EXPECT_EQ(*frame, c.expected);
    }
    // Bytes 11 on are the saved code, then FF and the sum of all bytes before it.
    EXPECT_EQ(Data(frame->begin() + 11, frame->end() - 2), saved);
    EXPECT_EQ((*frame)[c.length - 2], 0xFF);
    EXPECT_EQ((*frame)[c.length - 1], sum8(*frame, c.length - 1));
  }
}

// A code of 100 bytes would need 113, one more than the longest frame in the table. The answer is
// no frame at all, not a shortened one.
TEST(AirConditionFrame, ACodeTheLinkCannotCarryGivesNoFrame) {
  EXPECT_FALSE(airConditionFrame(1, Data(100, 0x01), airConditionTestState()).has_value());
}

TEST(AirConditionFrame, TheSavedCodeRaisesOnlyTheFirstByte) {
  EXPECT_EQ(airConditionSavedCode({0xFF, 0xFF, 0x00}), (Data{0x00, 0xFF, 0x00}));
  EXPECT_EQ(airConditionSavedCode({}), Data{});
}

TEST(AirConditionKeys, Transitions) {
  // The temperature stands apart from before because it lives in the IRAirCondition and not in the
  // control state; temp is read back from there after the key.
  struct Case {
    const char* what;
    IRAirConditionState before;
    std::uint8_t temperature;
    std::int64_t key;
    // after: power, mode, speed, direction, automatic direction, temperature
    bool powerOn;
    std::uint8_t mode, speed, dir, autoDir, temp;
  };
  // Arguments run mode, speed, direction, automatic direction, the order in which the rows must be
  // read. Starting from poweredOn or poweredOff leaves isPowerOn and theAirConditionPower to the
  // class, so they are not set separately here.
  auto with = [](std::uint8_t mode, std::uint8_t speed, std::uint8_t dir, std::uint8_t autoDir, bool on = true) {
    IRAirConditionState s = on ? IRAirConditionState::poweredOn() : IRAirConditionState::poweredOff();
    s.theAirConditionMode = mode;
    s.theAirConditionWSpeed = speed;
    s.theAirConditionWDir = dir;
    s.theAirConditionAutoDir = autoDir;
    return s;
  };
  // The rows pin the limits: mode steps through 1 to 5, speed through 1 to 4 and manual direction
  // through 1 to 3, and each returns to 1, while the temperature stops at 19 and 30. It moves in
  // modes 2 and 5 but not in 1, 3 or 4. A manual direction press clears the automatic flag; the
  // automatic key sets it and keeps the direction.
  const Case cases[] = {
      {"power on", with(1, 1, 2, 1, false), 25, kAirKeyPower, true, 1, 1, 2, 1, 25},
      {"power off", with(1, 1, 2, 1, true), 25, kAirKeyPower, false, 1, 1, 2, 1, 25},
      {"mode 1 to 2", with(1, 1, 2, 1), 25, kAirKeyMode, true, 2, 1, 2, 1, 25},
      {"mode 5 to 1", with(5, 1, 2, 1), 25, kAirKeyMode, true, 1, 1, 2, 1, 25},
      {"speed 3 to 4", with(1, 3, 2, 1), 25, kAirKeyWindSpeed, true, 1, 4, 2, 1, 25},
      {"speed 4 to 1", with(1, 4, 2, 1), 25, kAirKeyWindSpeed, true, 1, 1, 2, 1, 25},
      {"manual direction 2 to 3, automatic off", with(1, 1, 2, 1), 25, kAirKeyManualWindDir, true, 1, 1, 3, 0, 25},
      {"manual direction 3 to 1", with(1, 1, 3, 0), 25, kAirKeyManualWindDir, true, 1, 1, 1, 0, 25},
      {"automatic direction keeps the direction", with(1, 1, 3, 0), 25, kAirKeyAutoWindDir, true, 1, 1, 3, 1, 25},
      {"cooling: up", with(2, 1, 2, 1), 25, kAirKeyTemperatureUp, true, 2, 1, 2, 1, 26},
      {"heating: down", with(5, 1, 2, 1), 25, kAirKeyTemperatureDown, true, 5, 1, 2, 1, 24},
      {"up at 30 stays 30", with(2, 1, 2, 1), 30, kAirKeyTemperatureUp, true, 2, 1, 2, 1, 30},
      {"down at 19 stays 19", with(5, 1, 2, 1), 19, kAirKeyTemperatureDown, true, 5, 1, 2, 1, 19},
      {"automatic mode: up does nothing", with(1, 1, 2, 1), 25, kAirKeyTemperatureUp, true, 1, 1, 2, 1, 25},
      {"drying: down does nothing", with(3, 1, 2, 1), 25, kAirKeyTemperatureDown, true, 3, 1, 2, 1, 25},
      {"fan: up does nothing", with(4, 1, 2, 1), 25, kAirKeyTemperatureUp, true, 4, 1, 2, 1, 25},
      {"power off: the mode still steps", with(2, 1, 2, 1, false), 25, kAirKeyMode, false, 3, 1, 2, 1, 25},
      {"an unknown key", with(2, 2, 2, 0), 25, 9, true, 2, 2, 2, 0, 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IRAirCondition device;
    device.setAirConditionTemperature(c.temperature);
    IRAirConditionState s = c.before;
    // One press can change two objects, the state and the device passed in, so the device needs
    // its starting temperature before this call.
    s.press(c.key, device);
    // Holds for the unknown key 9 as well: its tag is stored although nothing else changes.
    EXPECT_EQ(s.currentStudyBtnTag, c.key);
    EXPECT_EQ(s.isPowerOn, c.powerOn);
    EXPECT_EQ(s.theAirConditionPower, c.powerOn ? 1 : 0);
    EXPECT_EQ(s.theAirConditionMode, c.mode);
    EXPECT_EQ(s.theAirConditionWSpeed, c.speed);
    EXPECT_EQ(s.theAirConditionWDir, c.dir);
    EXPECT_EQ(s.theAirConditionAutoDir, c.autoDir);
    EXPECT_EQ(device.currentAirConditionTemperature(), c.temp);
    // The frame carries the key's tag and the unchanged or changed temperature.
    const auto f = s.frameState(device.currentAirConditionTemperature());
    EXPECT_EQ(f.keyTag, std::uint8_t(c.key));
    EXPECT_EQ(f.temperature, c.temp);
    EXPECT_EQ(f.power, c.powerOn ? 1 : 0);
  }
}

TEST(AirConditionKeys, TheFrameCarriesTheTagsLowByte) {
  IRAirCondition device;
  IRAirConditionState s;
  // The tag is one byte in the frame, so 0x107 loses its high part and goes out as 0x07.
  s.press(0x107, device);
  EXPECT_EQ(s.frameState(25).keyTag, 0x07);
  EXPECT_EQ(IRAirConditionState().frameState(25),
            (IRAirConditionFrameState{25, 1, 2, 1, 0, 0, 1}));  // a new state: tag 0, power 0
}

// An empty string and nullopt mean different things here: "" clears what the panel shows, nullopt
// leaves it as it was. Code that uses the result must keep the two apart.
TEST(AirConditionDisplay, Table) {
  using Opt = std::optional<std::string>;
  auto on = [](std::uint8_t mode, std::uint8_t speed, std::uint8_t dir, std::uint8_t autoDir) {
    IRAirConditionState s = IRAirConditionState::poweredOn();
    s.theAirConditionMode = mode;
    s.theAirConditionWSpeed = speed;
    s.theAirConditionWDir = dir;
    s.theAirConditionAutoDir = autoDir;
    return s;
  };
  // An automatic direction of 1 wins over the stored direction: the heating row has direction 3,
  // which alone would show the down picture, yet expects the automatic one.
  struct Case {
    const char* what;
    IRAirConditionState state;
    Opt mode, speed, dir, temperature;
  } cases[] = {
      {"power off clears everything", IRAirConditionState::poweredOff(), "", "", "", ""},
      {"automatic", on(1, 1, 2, 1), "ic_air_mode_auto", "ic_air_mode_auto", "ic_air_mode_auto", ""},
      {"cooling, low, up", on(2, 2, 1, 0), "ic_air_mode_cold", "ic_air_mode_speed_low", "ic_air_dir_up", "27"},
      {"drying, middle, middle", on(3, 3, 2, 0), "ic_air_mode_drying", "ic_air_mode_speed_mid", "ic_air_dir_mid", ""},
      {"fan, high, down", on(4, 4, 3, 0), "ic_air_mode_wind", "ic_air_mode_speed_high", "ic_air_dir_down", ""},
      {"heating shows the temperature", on(5, 1, 3, 1), "ic_air_mode_warm", "ic_air_mode_auto", "ic_air_mode_auto", "27"},
      {"values outside the lists leave all as it was", on(6, 0, 4, 0), std::nullopt, std::nullopt, std::nullopt,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The same 27 goes in for each row, so temperatureText tells only whether the state shows it:
    // powered on and in mode 2 or 5, the modes in which the up and down keys act.
    const auto d = airConditionDisplay(c.state, 27);
    EXPECT_EQ(d.modePicture, c.mode);
    EXPECT_EQ(d.windSpeedPicture, c.speed);
    EXPECT_EQ(d.windDirectionPicture, c.dir);
    EXPECT_EQ(d.temperatureText, c.temperature);
  }
}
