// The firmware transfer without its pacing: each packet goes from the main queue to a worker,
// through the LAN link to the fake gateway, and its answer back through the reply parser; the
// 10 ms ticks between packets pass in virtual time.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "fakes/fake_gateway_peers.h"
#include "gateway/GatewayUpgrade.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/log.h"
#include "platform/manual_loop.h"

namespace {

void BM_TransferPackets(benchmark::State& state) {
  lintel::platform::setLogSink([](lintel::platform::LogLevel, const std::string&, const std::string&) {});
  lintel::platform::ManualLoop loop;
  lintel::fakes::FakeLanGateway gateway;
  gateway.setRecording(false);
  gateway.replyTo(0xFA, lintel::fakes::Bytes{0xFA, 0x01, 0x00, 0, 0, 0, 0});
  JNI_iOS_SDK::Config config;
  config.lanPort = gateway.port();
  config.heartbeatIdleWaits = 1000000;
  auto link = std::make_unique<JNI_iOS_SDK>(config, loop);
  if (link->connectLANZllByIp("127.0.0.1", "0123abcd") != 1) {
    state.SkipWithError("no link to the fake gateway");
    return;
  }
  const std::size_t packets = static_cast<std::size_t>(state.range(0));
  std::vector<std::uint8_t> image(packets * lintel::gateway::kFirmwarePacketSize, 0x5A);
  int done = 0;
  lintel::gateway::GatewayUpgradeTransfer::Hooks hooks;
  hooks.succeeded = [&done] { ++done; };
  hooks.failed = [&done] { ++done; };
  lintel::gateway::GatewayUpgradeTransfer transfer(*link, hooks, &loop);
  for (auto _ : state) {
    done = 0;
    transfer.start(image);
    while (transfer.isRunning()) {
      loop.advance(lintel::gateway::GatewayUpgradeTransfer::kTick);
      // Until the packet sent on this tick has been answered (or the transfer has ended).
      loop.runUntil([&] { return !transfer.isRunning() || transfer.fileAddress() >= transfer.packageSended() * 256; });
    }
    loop.advance(lintel::gateway::GatewayUpgradeTransfer::kSuccessDelay);
    if (done != 1) state.SkipWithError("transfer did not end once");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * packets));
  link.reset();
  lintel::platform::drainGlobalQueues();
  lintel::platform::setLogSink(nullptr);
}
BENCHMARK(BM_TransferPackets)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
