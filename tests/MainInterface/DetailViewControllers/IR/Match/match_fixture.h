// The stage of the matching screen tests: the infrared screens' stage, the fake cloud relay
// behind the process's link, and a small code library written by the test over the loader's
// copies: television brands "Alpha" (candidates 0 and 1) and "Beta" (candidate 2, a 50-byte set
// too short for the 25 keys), with models; set-top box, fan and projector lists alike.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/gateway_stage.h"
#include "MainInterface/DetailViewControllers/IR/Data/IRGetDataInfo.h"
#include "MainInterface/DetailViewControllers/IR/IRDeviceViewController.h"
#include "MainInterface/DetailViewControllers/IR/Match/IRMatchRemoteViewController.h"
#include "MainInterface/DetailViewControllers/IR/Match/IRMatchTrademarkViewController.h"
#include "ir_screens_fixture.h"
#include "platform/plist_file.h"
#include "platform/ui/system_sound.h"

namespace match_test {

namespace pf = lintel::platform;
using Bytes = std::vector<std::uint8_t>;

// A code set of `n` bytes (byte i = seed + i), with `first` at 0 and the tail 00 26 02 58.
inline pf::Data codeSet(std::size_t n, std::uint8_t seed, std::uint8_t first) {
  pf::Data c(n);
  for (std::size_t i = 0; i < n; ++i) c[i] = static_cast<std::uint8_t>(seed + i);
  c[0] = first;
  const std::uint8_t tail[] = {0x00, 0x26, 0x02, 0x58};
  for (int i = 0; i < 4; ++i) c[n - 4 + i] = tail[i];
  return c;
}

// Television set 0: the worked example's test frame (c[0] 01, c[9] A0, c[10] 5F).
inline pf::Data televisionSet0() {
  pf::Data c = codeSet(60, 0x40, 0x01);
  c[9] = 0xA0;
  c[10] = 0x5F;
  return c;
}

inline pf::Value brand(const char* en, const char* ch, std::vector<int> data) {
  pf::Array d;
  for (int v : data) d.push_back(pf::Value(v));
  return pf::Value(pf::Dictionary{{"en", pf::Value(en)}, {"ch", pf::Value(ch)}, {"data", pf::Value(std::move(d))}});
}

inline pf::Value models(const char* en, const char* ch, std::vector<std::pair<const char*, int>> list) {
  pf::Array info;
  for (const auto& [type, number] : list)
    info.push_back(pf::Value(pf::Dictionary{{"type", pf::Value(type)}, {"number", pf::Value(number)}}));
  return pf::Value(pf::Dictionary{{"en", pf::Value(en)}, {"ch", pf::Value(ch)}, {"information", pf::Value(std::move(info))}});
}

inline pf::Value codeSets(std::vector<pf::Data> sets) {
  pf::Array out;
  for (auto& s : sets) out.push_back(pf::Value(pf::Dictionary{{"cmd", pf::Value(std::move(s))}}));
  return pf::Value(std::move(out));
}

// The payload of an infrared send of a 10-byte frame through transponder 0x00011234.
inline Bytes sendPayload(const Bytes& frame) {
  Bytes p;
  for (std::uint8_t b : {0xA7, 0x10, 0x34, 0x12, 0x01, 0x03, 0x0A, 0x00}) p.push_back(b);
  for (std::uint8_t b : frame) p.push_back(b);
  return p;
}

// The key frame of key k of a code set, computed here from the bytes.
inline Bytes frameOf(const pf::Data& c, int k) {
  const std::size_t n = c.size();
  Bytes f{0x30, 0x00, c[0], c[2 * k - 1], c[2 * k], c[n - 4], c[n - 3], c[n - 2], c[n - 1]};
  unsigned sum = 0;
  for (auto b : f) sum += b;
  f.push_back(static_cast<std::uint8_t>(sum));
  return f;
}

class MatchTest : public ir_test::IRScreensTest {
 protected:
  void SetUp() override {
    IRScreensTest::SetUp();
    ASSERT_TRUE(stage.connected());
    lintel::testing::GatewayStage::freshHub();
    pf::clearPlayedSystemSounds();
    writeLibrary();
  }
  void TearDown() override {
    pf::drainGlobalQueues();
    settle();
    IRScreensTest::TearDown();
  }
  void writeList(const char* name, const pf::Value& list) {
    IRGetDataInfo& library = IRGetDataInfo::defaultObject();
    ASSERT_TRUE(pf::writePlistFile(library.pathOfSource(name), list)) << name;
  }
  void writeLibrary() {
    writeList("SMLTelevision", pf::Value(pf::Array{brand("Beta", "贝塔", {1, 2}), brand("Alpha", "阿尔法", {2, 0, 1})}));
    writeList("Television", pf::Value(pf::Array{models("Alpha", "阿尔法", {{"TV-200", 1}, {"TV-100", 0}}),
                                                 models("Beta", "贝塔", {{"TV-SHORT", 2}})}));
    writeList("BasicTelevision", codeSets({televisionSet0(), codeSet(60, 0x10, 0x02), codeSet(50, 0x20, 0x03)}));
    writeList("SMLSetTopBox", pf::Value(pf::Array{brand("Gamma", "伽马", {2, 1, 0})}));
    writeList("SMLIpTVSetBox", pf::Value(pf::Array{brand("Delta", "德尔塔", {1, 1})}));
    writeList("IPset", pf::Value(pf::Array{models("Delta", "德尔塔", {{"IP-1", 1}})}));
    writeList("BasicSetTopBox", codeSets({codeSet(47, 0x30, 0x04), codeSet(48, 0x50, 0x05)}));
    writeList("SMLFan", pf::Value(pf::Array{brand("Epsilon", "艾普", {1, 0})}));
    writeList("BasicFan", codeSets({codeSet(45, 0x60, 0x06)}));
    writeList("SMLProjector", pf::Value(pf::Array{brand("Zeta", "泽塔", {1, 0})}));
    writeList("BasicProjector", codeSets({codeSet(45, 0x70, 0x07)}));
  }
  // The device screen of the transponder as the open one, with the brand choice of `type` on it.
  IRMatchTrademarkViewController* openBrands(std::int64_t type, bool deviceScreenOpen = true) {
    devices = new IRDeviceViewController(theTransponder);
    if (deviceScreenOpen) app->setTheCurrentIRSceneVC(devices);
    show(devices);
    auto* brands = new IRMatchTrademarkViewController(type, devices->iRSceneInfo(), theTransponder);
    push(brands);
    advance(400);
    return brands;
  }
  // Taps row `row` of a table (section `section`).
  void tapRow(lintel::platform::TableView* table, int row, int section = 0) {
    ASSERT_NE(table, nullptr);
    auto* cell = table->cellForRowAtIndexPath(lintel::platform::IndexPath{section, row});
    ASSERT_NE(cell, nullptr) << row;
    lintel::testing::tap(cell);
    settle();
  }
  template <class T>
  T* top() {
    advance(500);  // a push or pop in progress ends
    return dynamic_cast<T*>(nav->topViewController());
  }
  // "autoMatch" on the brand choice, confirmed; the screen on top afterwards as a T (null if
  // it is none).
  template <class T>
  T* autoMatch(IRMatchTrademarkViewController* brands) {
    lintel::testing::tap(brands->autoMatchBtn());
    settle();
    pressAlertButton(brands->confirmAlert(), 1);
    return top<T>();
  }
  // The navigation bar's own back action (asks the top screen), and the pop it posts.
  void leaveByTheBar() {
    nav->navigationBarShouldPopItem();
    advance(500);
  }
  std::vector<Bytes> sent(std::size_t count) {
    EXPECT_TRUE(stage.waitForCommands(count)) << "only " << stage.commandsSinceMark().size();
    return stage.commandsSinceMark();
  }
  int vibrations() const {
    int n = 0;
    for (const auto& s : pf::playedSystemSounds()) n += s == "vibrate";
    return n;
  }
  // The devices of the store's first room as plistlib reads them.
  QJsonArray storedDevices() const {
    const auto json =
        QJsonDocument::fromJson(QByteArray::fromStdString(lintel::testing::plistAsJsonByPython(storePath)));
    return json.object()["array"].toArray()[0].toObject()["dict"].toObject()["IRSceneDev"].toObject()["array"].toArray();
  }

  lintel::testing::GatewayStage& stage = lintel::testing::GatewayStage::shared();
  IRDeviceViewController* devices = nullptr;
};

}  // namespace match_test
