// What the air-conditioner screen tests share: the stage of the infrared screens with the fake
// cloud relay behind the process's link, and the infrared frames read back from the gateway
// payloads (a frame of 65 bytes or more comes in two payloads, put together again here).
#pragma once

#include <QFontMetricsF>
#include <algorithm>

#include "support/gateway_stage.h"
#include "support/screen_checks.h"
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

// The window sizes a user gives the panel, the tall ones among them (the number's square grows
// with the height), and a desktop's maximised window.
inline const std::vector<QSize>& panelSizes() {
  static const std::vector<QSize> sizes{QSize(375, 900), QSize(320, 900), QSize(375, 667),
                                        QSize(320, 568), QSize(568, 320), QSize(667, 375), QSize(1280, 1024)};
  return sizes;
}

// The panel's parts on its picture keep apart, each wholly inside the picture: the temperature
// number, the rows' names and their pictures (frames, and the number's digits inside its own).
inline ::testing::AssertionResult panelPartsApart(IRAirConditionPanel* panel) {
  if (!panel) return ::testing::AssertionFailure() << "no panel";
  QWidget* picture = panel->showDetailView();
  const char* const names[] = {"temperatureNumberLabel", "modeLabel",          "windSpeedLabel",        "windDirectionLabel",
                               "modeImageView",          "windSpeedImageView", "windDirectionImageView"};
  std::vector<std::pair<std::string, QRect>> parts;
  for (const char* name : names) {
    auto* w = picture->findChild<QWidget*>(name);
    if (!w) return ::testing::AssertionFailure() << "no " << name;
    if (!w->isVisible() || w->geometry().isEmpty()) return ::testing::AssertionFailure() << name << " does not show";
    if (!picture->rect().contains(w->geometry()))
      return ::testing::AssertionFailure() << name << " at " << lintel::testing::detail::describe(w->geometry())
                                           << " runs out of the panel picture " << lintel::testing::detail::describe(picture->rect());
    parts.emplace_back(name, w->geometry());
  }
  for (std::size_t i = 0; i < parts.size(); ++i)
    for (std::size_t j = i + 1; j < parts.size(); ++j)
      if (parts[i].second.intersects(parts[j].second))
        return ::testing::AssertionFailure() << parts[i].first << " at " << lintel::testing::detail::describe(parts[i].second)
                                             << " overlaps " << parts[j].first << " at "
                                             << lintel::testing::detail::describe(parts[j].second) << " on a picture "
                                             << picture->width() << " x " << picture->height();
  auto* number = panel->temperatureNumberLabel();
  const QFontMetricsF m(number->font());
  if (m.horizontalAdvance(number->text()) > number->width() + 0.5 || m.ascent() + m.descent() > number->height() + 0.5)
    return ::testing::AssertionFailure() << "the number \"" << number->text().toStdString() << "\" runs out of its "
                                         << lintel::testing::detail::describe(number->geometry());
  return ::testing::AssertionSuccess();
}

// The frame's state bytes: temperature, speed, direction, automatic direction, power, key tag,
// mode.
inline Bytes stateBytes(const Bytes& frame) {
  return frame.size() >= 11 ? Bytes(frame.begin() + 4, frame.begin() + 11) : Bytes{};
}

}  // namespace ir_test
