// The TCP TURN peer: a call's media over one TCP connection to the kit's TURN server. After
// the connect the server speaks first with a STUN indication carrying USERNAME (the channel
// id); then RTP flows both ways as interleaved frames ("$", channel, length, RTP). The peer is
// a pin (type 0): the muxer writes outgoing frames into it, it writes received RTP packets
// (frame header stripped, offset 0) into its output pin, the demuxer.
//
// Threads: the connect completion runs on the I/O thread (the timer thread on time-out); the
// opening, the media reader, on_success and the read-failure on_error on the I/O thread;
// write on the muxer's send thread (a blocking send); stop and destroy on the caller's. No
// hook runs once destroy has returned. A failure after launch is reported once through
// on_error; send failures go back to the muxer only.
#pragma once

#include "viewer/rtp/pin.h"

#define TCPTURN_ERR_NOMEM (-3121)
#define TCPTURN_ERR_READ_DATA (-3122)      // read error or oversized frame on the media stream
#define TCPTURN_ERR_READ_OPENING (-3124)   // read error during the opening
#define TCPTURN_ERR_BAD_OPENING (-3125)    // opening not a STUN indication with USERNAME (or too long)
#define TCPTURN_ERR_CONNECT (-3126)        // connect failed at once (launch)
#define TCPTURN_ERR_POOL (-3127)
#define TCPTURN_ERR_CLOSED (-3128)         // the server closed the connection

#define TCPTURN_MAX_STUN 1024   // an opening message must be shorter
#define TCPTURN_MAX_FRAME 1500  // longest RTP packet of a frame

typedef struct turnpeer_callback_t {
  void (*on_success)(pin_t* peer, void* user_data);
  // code: one of TCPTURN_ERR_*, or the socket layer's -3003 / -3004 for the connect.
  void (*on_error)(pin_t* peer, int code, void* user_data);
  void* user_data;
} turnpeer_callback_t;

// 0, TCPTURN_ERR_NOMEM or TCPTURN_ERR_POOL (also -1 for missing arguments). Nothing is
// connected yet. `relay_port` in host order.
int tcpturn_peer_create(pin_t** out, const turnpeer_callback_t* cb, const char* relay_ip, int relay_port);
// Starts the connect (15 s time-out); 0, or TCPTURN_ERR_CONNECT when it fails at once.
int tcpturn_peer_launch(pin_t* peer);
// The channel id of the server's opening (empty until then), at most 16 characters.
const char* tcpturn_peer_channel_id(pin_t* peer);
// Pin operations (also in the pin's table).
int tcpturn_peer_write(pin_t* peer, avpacket_t* packet);  // dataconn_send
void tcpturn_peer_stop(pin_t* peer);                       // dataconn_stop
void tcpturn_peer_destroy(pin_t* peer);
