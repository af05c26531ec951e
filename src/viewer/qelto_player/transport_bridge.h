// The engine bridge's transports: one object per path of a call, filled with the owner's hooks
// right after construction, then asked to create (and for the TCP paths launch) its transport.
// The transport pin (`_p2p`, `tcpturn`, `tcprelay`) is NULL when creation failed; the owner
// checks it before handing it to the player. The operations run on the main thread and return
// without waiting for a server; the hooks are called on the engine's threads (see
// p2p_transport.h, tcpturn_peer.h, tcprelay_peer.h).
//
// Every hook gets the object's `user_data` back.
#pragma once

#include <string>

#include "viewer/rtp/pin.h"
#include "viewer/transports/p2p_transport.h"

// The peer-to-peer UDP path.
class Transport_MyP2P {
 public:
  Transport_MyP2P() {}

  // Creates the transport (controlling role) with the hooks and starts gathering towards the
  // STUN server. -1 when the transport cannot be created (`_p2p` stays NULL); 0 otherwise,
  // also when the gather request could not be queued (its outcome arrives through the hooks).
  int gather(const char* stun_ip, int port);
  // Starts the checks towards the viewer's host and server-reflexive addresses; returns the
  // engine's result (0).
  int punch(stun_t* stun, const char* host_ip, int host_port, const char* srvflx_ip, int srvflx_port);
  // Stops and destroys the transport (waiting for its threads).
  void destroy();
  // Where the host address is learnt from, for the next gather (the engine's default is a
  // public address; tests on loopback point it at 127.0.0.1).
  void setLocalProbe(const char* ip, int port);

  stun_t* _p2p = nullptr;
  stun_on_srvflx_gathered_t on_srvflx_gathered = nullptr;
  stun_on_p2p_ok_t on_p2p_ok = nullptr;
  stun_on_p2p_error_t on_p2p_error = nullptr;
  void* user_data = nullptr;

 private:
  std::string probe_ip_;
  int probe_port_ = 0;
};

// A running transport with the object's hooks copied in, or NULL.
stun_t* nativeCreate(Transport_MyP2P* owner);
// Prints "TransportP2P_nativeGather begin.\n" and "... end.\n" around the gather request;
// returns 0 whatever that returned.
int TransportP2P_nativeGather(stun_t* stun, const char* ip, int port);
int TransportP2P_nativePunch(stun_t* stun, const char* host_ip, int host_port, const char* srvflx_ip,
                             int srvflx_port);
void nativeDestroy(stun_t* stun);

// The TCP TURN path.
class Transport_MyTurn {
 public:
  Transport_MyTurn() {}

  // Creates and launches the peer towards the relay (the address text is copied). Returns 0;
  // `tcpturn` is NULL when creation ("create tcpturn client failed\n" on standard output) or
  // the launch failed.
  int create(const char* relay_ip, int relay_port);
  // Destroys the peer (closing its connection).
  void destroy();

  std::string relay_ip;
  int relay_port = 0;
  pin_t* tcpturn = nullptr;
  void (*on_success)(pin_t* peer, void* user_data) = nullptr;
  void (*on_error)(pin_t* peer, int code, void* user_data) = nullptr;
  void* user_data = nullptr;
};

pin_t* tcpturn_create_and_launch(Transport_MyTurn* owner);

// The TCP relay path. There is no destroy operation: the owner destroys `tcprelay` through
// its own `destroy` and then releases the object.
class Transport_MyRelay {
 public:
  Transport_MyRelay() {}

  // Creates the peer and starts its connect, without waiting for the relay: on_relay_success
  // (after the identification) or on_relay_error follows on the engine's I/O thread, within
  // 15 s. Returns 0; `tcprelay` is NULL when the peer could not be made or its connect could
  // not even start.
  int create(const char* relay_ip, int relay_port, const char* relay_sid);

  std::string relay_ip;
  int relay_port = 0;
  std::string relay_sid;
  pin_t* tcprelay = nullptr;
  void (*on_relay_success)(pin_t* peer, void* user_data) = nullptr;
  void (*on_relay_error)(pin_t* peer, int code, void* user_data) = nullptr;
  void* user_data = nullptr;
};

pin_t* tcprelay_create_and_launch(Transport_MyRelay* owner);
