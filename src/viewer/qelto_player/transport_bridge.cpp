/*
 * Builds the transport for each path of a call from the hooks and addresses held in an owner
 * object. The hooks are handed over before gathering or launching begins, so a result that arrives
 * early on another thread finds them in place. The peer-to-peer path goes in steps, gather, punch,
 * destroy, while each TCP path creates and launches in one call. Failure shows as a null pointer
 * in the owner, and a TCP peer that cannot launch is destroyed first, so a half-started one is
 * never handed out.
 */
#include "viewer/qelto_player/transport_bridge.h"

#include "viewer/transports/tcprelay_peer.h"
#include "viewer/transports/tcpturn_peer.h"
#include "viewer/utils/log.h"

namespace {

// Through the engine's logger (a debug line: standard output, or the log the program chose).
void print_line(const char* text) { ELOG_D("%s", text); }

}  // namespace

// ---- peer-to-peer ----

stun_t* nativeCreate(Transport_MyP2P* owner) {
  if (!ENGINE_ASSERT_AS(owner != nullptr, "transport != NULL")) return nullptr;
  stun_t* stun = nullptr;
  if (stun_create(&stun, ICE_ROLE_CONTROLLING) != 0 || stun == nullptr) return nullptr;
  // The hooks are copied once here, so changing the owner's fields after gather does not reach
  // this transport.
  stun->user_data = owner->user_data;
  stun->on_srvflx_gathered = owner->on_srvflx_gathered;
  stun->on_p2p_ok = owner->on_p2p_ok;
  stun->on_p2p_error = owner->on_p2p_error;
  return stun;
}

int TransportP2P_nativeGather(stun_t* stun, const char* ip, int port) {
  print_line("TransportP2P_nativeGather begin.\n");
  // A null argument skips only the request; the end line is still printed and 0 returned.
  if (ENGINE_ASSERT_AS(stun != nullptr && ip != nullptr, "stun != NULL && ip != NULL")) stun_gather_srvflx(stun, ip, port);
  print_line("TransportP2P_nativeGather end.\n");
  return 0;
}

int TransportP2P_nativePunch(stun_t* stun, const char* host_ip, int host_port, const char* srvflx_ip,
                             int srvflx_port) {
  if (!ENGINE_ASSERT_AS(stun != nullptr, "stun != NULL")) return -1;
  int rc = punch_hole(stun, host_ip, host_port, srvflx_ip, srvflx_port);
  if (rc != 0) print_line("TransportP2P_nativePunch failed.");
  return rc;
}

void nativeDestroy(stun_t* stun) {
  if (stun == nullptr) return;
  // Stop goes through the transport's pin and comes before destroy, so its work ends while the
  // record still exists.
  stun_stop(stun_pin(stun));
  stun_destroy(stun);
}

void Transport_MyP2P::setLocalProbe(const char* ip, int port) {
  // A null ip becomes empty text, which makes gather skip the override.
  probe_ip_ = ip != nullptr ? ip : "";
  probe_port_ = port;
}

int Transport_MyP2P::gather(const char* stun_ip, int port) {
  _p2p = nativeCreate(this);
  if (_p2p == nullptr) return -1;
  // The probe has to be set before the gather request that uses it; a refusal is only a warning
  // and gathering goes on.
  if (!probe_ip_.empty() && stun_set_local_probe(_p2p, probe_ip_.c_str(), probe_port_) != 0)
    ELOG_W("local probe %s:%d not used", probe_ip_.c_str(), probe_port_);
  TransportP2P_nativeGather(_p2p, stun_ip, port);
  return 0;
}

int Transport_MyP2P::punch(stun_t* stun, const char* host_ip, int host_port, const char* srvflx_ip,
                           int srvflx_port) {
  // Works on the stun argument rather than on _p2p.
  return TransportP2P_nativePunch(stun, host_ip, host_port, srvflx_ip, srvflx_port);
}

void Transport_MyP2P::destroy() {
  if (_p2p == nullptr) return;
  nativeDestroy(_p2p);
  // Clearing the pointer makes a second destroy do nothing.
  _p2p = nullptr;
}

// ---- TCP TURN ----

pin_t* tcpturn_create_and_launch(Transport_MyTurn* owner) {
  turnpeer_callback_t cb{owner->on_success, owner->on_error, owner->user_data};
  pin_t* peer = nullptr;
  if (tcpturn_peer_create(&peer, &cb, owner->relay_ip.c_str(), owner->relay_port) != 0 || peer == nullptr) {
    print_line("create tcpturn client failed\n");
    return nullptr;
  }
  if (tcpturn_peer_launch(peer) != 0) {
    tcpturn_peer_destroy(peer);
    return nullptr;
  }
  return peer;
}

int Transport_MyTurn::create(const char* ip, int port) {
  relay_ip = ip != nullptr ? ip : "";
  relay_port = port;
  // The address must be stored first, because the launch helper reads it back from the owner.
  tcpturn = tcpturn_create_and_launch(this);
  return 0;
}

void Transport_MyTurn::destroy() {
  if (tcpturn == nullptr) return;
  if (tcpturn->destroy != nullptr) tcpturn->destroy(tcpturn);
  tcpturn = nullptr;
}

// ---- TCP relay ----

pin_t* tcprelay_create_and_launch(Transport_MyRelay* owner) {
  relaypeer_callback_t cb{owner->on_relay_success, owner->on_relay_error, owner->user_data};
  pin_t* peer = nullptr;
  if (tcprelay_peer_create(&peer, &cb, owner->relay_ip.c_str(), owner->relay_port, owner->relay_sid.c_str()) != 0 ||
      peer == nullptr) {
    print_line("create tcprelay client failed\n");
    return nullptr;
  }
  if (tcprelay_peer_launch(peer) != 0) {
    tcprelay_peer_destroy(peer);
    return nullptr;
  }
  return peer;
}

int Transport_MyRelay::create(const char* ip, int port, const char* sid) {
  relay_ip = ip != nullptr ? ip : "";
  relay_port = port;
  // A std::string cannot be built from a null pointer, so null is turned into empty text.
  relay_sid = sid != nullptr ? sid : "";
  tcprelay = tcprelay_create_and_launch(this);
  return 0;
}
