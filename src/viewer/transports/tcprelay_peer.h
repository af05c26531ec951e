// The TCP relay peer: a call's media over one TCP connection to the kit's relay server. Launch
// starts the connect and returns; the connect finishes on the engine's I/O queue (at most
// 15 s); the peer then sends its 12-byte identification (the first six characters of the relay session id and
// "client") three times and reports success; RTP then flows both ways as interleaved frames
// ("$", channel, length, RTP). A frame header that does not start with "$" or announces more
// than 1500 bytes is dropped (4 bytes) without an error.
//
// Threads: the connect completion, on_relay_success, the reader and on_relay_error run on the
// I/O thread (a connect time-out on the timer thread); write on the muxer's send thread; stop
// and destroy on the caller's. No hook runs once destroy has returned.
#pragma once

#include "viewer/rtp/pin.h"

#define TCPRELAY_ERR_NOMEM (-3159)
#define TCPRELAY_ERR_READ (-3160)
#define TCPRELAY_ERR_CONNECT (-3162)  // returned by launch when the connect fails at once; no hook
#define TCPRELAY_ERR_POOL (-3163)
#define TCPRELAY_ERR_CLOSED (-3164)

#define TCPRELAY_ID_SIZE 12
#define TCPRELAY_MAX_FRAME 1500
#define TCPRELAY_CONNECT_TIMEOUT_MS 15000

typedef struct relaypeer_callback_t {
  void (*on_relay_success)(pin_t* peer, void* user_data);
  void (*on_relay_error)(pin_t* peer, int code, void* user_data);
  void* user_data;
} relaypeer_callback_t;

// 0, TCPRELAY_ERR_NOMEM or TCPRELAY_ERR_POOL (also -1 for missing arguments). The
// identification is built here and kept in the peer. `relay_port` in host order.
int tcprelay_peer_create(pin_t** out, const relaypeer_callback_t* cb, const char* relay_ip, int relay_port,
                         const char* relay_sid);
// Starts the connect (bounded by TCPRELAY_CONNECT_TIMEOUT_MS) and returns 0 at once; the
// identification and on_relay_success follow on the I/O thread, or on_relay_error with the
// socket layer's code when the connect fails or times out. TCPRELAY_ERR_CONNECT (no hook)
// when the connect cannot even start.
int tcprelay_peer_launch(pin_t* peer);
// The 12-byte identification this peer sends (not zero-terminated).
const uint8_t* tcprelay_peer_magic_id(pin_t* peer);
// Pin operations (also in the pin's table).
int tcprelay_peer_write(pin_t* peer, avpacket_t* packet);  // conn_send
void tcprelay_peer_stop(pin_t* peer);                       // conn_stop
void tcprelay_peer_destroy(pin_t* peer);
