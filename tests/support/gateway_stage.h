// The gateway behind the screens in tests: a fake cloud relay on loopback and the process's
// gateway link logged in to it, made once for the test program (the link is the process's one
// object), and the process's hub as the link's delegate with empty lists.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "MainInterface/DetailTabBarViewController.h"
#include "fakes/fake_gateway_peers.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/manual_loop.h"
#include "platform/queues.h"

namespace lintel::testing {

class GatewayStage {
 public:
  using Bytes = std::vector<std::uint8_t>;
  static GatewayStage& shared() {
    static GatewayStage* stage = new GatewayStage;  // lives as long as the process's link
    return *stage;
  }
  // How long a wait for the fake may take before a test gives up: long, as a busy machine
  // may hold a thread back for seconds; a passing test never waits it out.
  static constexpr std::chrono::milliseconds kPatience{30000};

  lintel::fakes::FakeCloudRelay& relay() { return *relay_; }
  bool connected() const { return connected_; }

  // Waits until everything queued for the gateway so far has reached the fake: the link
  // writes its pipe in order, so once a marker command (the manager-password query, 0xAB,
  // which no test sends otherwise) has arrived, everything queued before it has too.
  void flush() {
    lintel::platform::drainGlobalQueues();
    const std::size_t before = relay_->frameCount();
    JNI_iOS_SDK::defaultJNI_iOS_SDK().getUserString();
    const bool arrived = relay_->waitFor(
        [&] {
          const auto frames = relay_->frames();
          for (std::size_t i = before; i < frames.size(); ++i)
            if (frames[i].type == 12 && !frames[i].payload.empty() && frames[i].payload[0] == 0xAB) return true;
          return false;
        },
        kPatience);
    EXPECT_TRUE(arrived) << "the marker command did not reach the fake relay: earlier commands may still be on their way";
  }
  // Marks the frames received so far (after a flush, so that commands still on their way from
  // an earlier test come before it); commandsSinceMark() gives the gateway payloads after it.
  void mark() {
    flush();
    mark_ = relay_->frameCount();
  }
  std::vector<Bytes> commandsSinceMark() const {
    std::vector<Bytes> out;
    const auto frames = relay_->frames();
    for (std::size_t i = mark_; i < frames.size(); ++i)
      if (frames[i].type == 12 && !frames[i].payload.empty()) out.push_back(frames[i].payload);
    return out;
  }
  // Every command sent since the mark, once all that was queued before this call has arrived
  // (a marker command follows them through the link's pipe and is left out).
  std::vector<Bytes> allCommandsSinceMark() {
    const std::size_t from = mark_;
    mark();
    std::vector<Bytes> out;
    const auto frames = relay_->frames();
    for (std::size_t i = from; i < mark_ && i < frames.size(); ++i)
      if (frames[i].type == 12 && !frames[i].payload.empty() && frames[i].payload[0] != 0xAB)
        out.push_back(frames[i].payload);
    return out;
  }
  // Waits (real time, with a deadline) until `count` commands have come since the mark.
  bool waitForCommands(std::size_t count, std::chrono::milliseconds timeout = kPatience) {
    return relay_->waitFor([&] { return commandsSinceMark().size() >= count; }, timeout);
  }
  // A reply record from the gateway: code, length, data.
  void report(std::uint8_t code, const Bytes& data) {
    Bytes r(data.size() + 2);
    r[0] = code;
    r[1] = static_cast<std::uint8_t>(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) r[i + 2] = data[i];
    relay_->sendReply(r);
  }
  // A state, level, hue or saturation record (codes 7 to 10) for a device.
  void reportValue(std::uint8_t code, std::uint16_t shortAdr, std::uint8_t endPoint, std::uint8_t value) {
    report(code, {static_cast<std::uint8_t>(shortAdr & 0xFF), static_cast<std::uint8_t>(shortAdr >> 8), endPoint, value, 0});
  }

  // The hub with empty lists, normal mode and no delegates, and a relay without the replies
  // an earlier test scripted: call in each test's SetUp.
  static DetailTabBarViewController* freshHub() {
    shared().relay().clearReplies();
    auto* hub = DetailTabBarViewController::defaultDetailTabBarViewController();
    hub->model().clear();
    hub->deviceModelViewArray().clear();
    hub->setTheCurrentLoginMode(0);
    hub->setStateChangedDelegate(nullptr);
    hub->start();
    return hub;
  }

 private:
  GatewayStage() : relay_(new lintel::fakes::FakeCloudRelay) {
    JNI_iOS_SDK& link = JNI_iOS_SDK::presetServerHost("127.0.0.1", relay_->port());
    connected_ = link.connectRemoteZllByUserName("alice", "secret") == 1;
    ::testing::AddGlobalTestEnvironment(new Ending);
  }
  // After the last test the link is released while a main queue is still there, so that
  // nothing it delivers arrives once the tests' queues are gone.
  struct Ending : ::testing::Environment {
    void TearDown() override {
      lintel::platform::ManualLoop loop;
      loop.install();
      JNI_iOS_SDK& link = JNI_iOS_SDK::defaultJNI_iOS_SDK();
      link.setDelegate({});
      link.ReleaseResource();
      lintel::platform::drainGlobalQueues();
      loop.runUntilIdle();
    }
  };
  lintel::fakes::FakeCloudRelay* relay_;
  bool connected_ = false;
  std::size_t mark_ = 0;
};

}  // namespace lintel::testing
