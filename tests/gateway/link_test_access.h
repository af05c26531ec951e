// Test access to the gateway link: a link marked up with a send pipe but without threads or
// socket, so that a test reads the records that the command operations write.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "gateway/JNI_iOS_SDK.h"

struct JNI_iOS_SDKTestAccess {
  // Marks `link` up as a link of `connectType` with a fresh send pipe; returns the pipe's
  // reading end (non-blocking), or -1.
  static int connectWithoutThreads(JNI_iOS_SDK& link, int connectType) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    {
      std::unique_lock lock(link.pipeMutex_);
      link.pipeRead_ = fds[0];
      link.pipeWrite_.store(fds[1]);
    }
    link.setSnidBySerial("0123abcd");
    link.connectType_.store(connectType);
    link.linkState_.store(lintel::gateway::kLinkUp);
    return fds[0];
  }
  static void setLinkState(JNI_iOS_SDK& link, int state) { link.linkState_.store(state); }
  // The reconnect pauses of a link made elsewhere (the process's link) go through `sleep`;
  // set while no reconnect runs.
  static void setReconnectSleep(JNI_iOS_SDK& link, std::function<void(JNI_iOS_SDK::Millis)> sleep) {
    link.config_.reconnectSleep = std::move(sleep);
  }
  // The next record in the pipe, if there is one.
  static std::optional<lintel::gateway::PipeRecord> readRecord(int fd) {
    lintel::gateway::PipeRecord record;
    const ssize_t n = ::read(fd, record.data(), record.size());
    if (n != static_cast<ssize_t>(record.size())) return std::nullopt;
    return record;
  }
};

// A link configuration for the loopback fakes: the relay and the gateway on 127.0.0.1, no
// heartbeat unless a test asks for it, `timeout` for both connects and no give-up pause.
inline JNI_iOS_SDK::Config loopbackLinkConfig(int relayPort, int gatewayPort, JNI_iOS_SDK::Millis timeout) {
  JNI_iOS_SDK::Config config;
  config.cloudHost = "127.0.0.1";
  config.cloudPort = relayPort;
  config.lanPort = gatewayPort;
  config.heartbeatIdleWaits = 1000000;
  config.cloudTimeout = timeout;
  config.lanTimeout = timeout;
  config.giveUpPause = JNI_iOS_SDK::Millis{0};
  return config;
}
