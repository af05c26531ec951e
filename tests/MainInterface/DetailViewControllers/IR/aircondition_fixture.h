// What the air-conditioner screen tests share: the stage of the infrared screens with the fake
// cloud relay behind the process's link, and the infrared frames read back from the gateway
// payloads (a frame of 65 bytes or more comes in two payloads, put together again here).
#pragma once

#include <algorithm>

#include "support/gateway_stage.h"
#include "MainInterface/DetailViewControllers/IR/Match/IRAirConditionPanel.h"
#include "ir_screens_fixture.h"
#include "platform/queues.h"
#include "platform/ui/system_sound.h"

namespace ir_test {

using Bytes = std::vector<std::uint8_t>;

// The infrared frames of a run of gateway payloads: A7 len, the transponder's three bytes,
// operation 3, the frame's length, the piece (0, 1) and up to 64 bytes of it (padding after).
inline std::vector<Bytes> irFrames(const std::vector<Bytes>& payloads) {
  std::vector<Bytes> out;
  for (const auto& p : payloads) {
    if (p.size() < 8 || p[0] != 0xA7 || p[5] != 0x03) continue;
    const std::size_t total = p[6];
    if (p[7] == 0) out.emplace_back();
    if (out.empty()) continue;
    const std::size_t have = out.back().size();
    const std::size_t take = std::min({p.size() - 8, std::size_t(64), total > have ? total - have : 0});
    out.back().insert(out.back().end(), p.begin() + 8, p.begin() + 8 + long(take));
  }
  return out;
}

class AirConditionScreensTest : public IRScreensTest {
 protected:
  void SetUp() override {
    IRScreensTest::SetUp();
    ASSERT_TRUE(stage.connected());
    lintel::testing::GatewayStage::freshHub();
    lintel::platform::clearPlayedSystemSounds();
    stage.mark();
  }
  void TearDown() override {
    lintel::platform::drainGlobalQueues();
    settle();
    IRScreensTest::TearDown();
  }
  // The infrared frames sent since the last call (or the mark), once all queued have arrived.
  std::vector<Bytes> framesSent() { return irFrames(stage.allCommandsSinceMark()); }
  // The raw gateway payloads sent since the last call.
  std::vector<Bytes> payloadsSent() { return stage.allCommandsSinceMark(); }
  // A person's tap on the panel's key.
  void press(IRAirConditionPanel* panel, int tag) {
    ASSERT_NE(panel, nullptr);
    lintel::testing::windowClick(panel->keyWithTag(tag));
    settle();
  }
  int vibrations() const {
    int n = 0;
    for (const auto& s : lintel::platform::playedSystemSounds()) n += s == "vibrate";
    return n;
  }

  lintel::testing::GatewayStage& stage = lintel::testing::GatewayStage::shared();
};

// The frame's state bytes: temperature, speed, direction, automatic direction, power, key tag,
// mode.
inline Bytes stateBytes(const Bytes& frame) {
  return frame.size() >= 11 ? Bytes(frame.begin() + 4, frame.begin() + 11) : Bytes{};
}

}  // namespace ir_test
