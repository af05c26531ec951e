// What the hooks of a peer-to-peer transport report, kept under a lock for engine tests and
// benchmarks (the transport's user_data points at it).
#pragma once

#include <mutex>
#include <string>

#include "viewer/transports/p2p_transport.h"

namespace lintel::testing {

struct P2PHooks {
  std::mutex mutex;
  std::string host_ip, srvflx_ip;
  int host_port = 0, srvflx_port = 0;
  bool gathered = false, ok = false;
  int error = 0;
  template <typename F>
  auto read(F f) {
    std::lock_guard<std::mutex> lock(mutex);
    return f();
  }
  static void onGathered(stun_t* s, const char* hip, int hport, const char* sip, int sport) {
    auto* self = static_cast<P2PHooks*>(s->user_data);
    std::lock_guard<std::mutex> lock(self->mutex);
    self->host_ip = hip;
    self->host_port = hport;
    self->srvflx_ip = sip;
    self->srvflx_port = sport;
    self->gathered = true;
  }
  static void onOk(stun_t* s, const char*, int, const char*, int) {
    auto* self = static_cast<P2PHooks*>(s->user_data);
    std::lock_guard<std::mutex> lock(self->mutex);
    self->ok = true;
  }
  static void onError(stun_t* s, int code) {
    auto* self = static_cast<P2PHooks*>(s->user_data);
    std::lock_guard<std::mutex> lock(self->mutex);
    self->error = code;
  }
};

}  // namespace lintel::testing
