// The video record side: H.264 from this end towards the far end. One process-wide core reads
// NAL units from its source (a UDP test source, one unit per datagram), packetises them
// (RFC 6184, MTU 1300) and writes interleaved RTP packets (payload type 98) to up to 16
// output streams, sharing each packet among them by reference. Record devices (pin type 5)
// add outputs to the core and start and stop it; record streams (pin type 7) pass the core's
// packets on to their output (the RTP muxer).
#pragma once

#include "viewer/rtp/pin.h"

enum {
  VRECORD_MAX_STREAMS = 16,
  VRECORD_POOL_PACKETS = 210,
  VRECORD_POOL_PACKET_SIZE = 1500,  // record included
  VRECORD_NAL_BUF_SIZE = 200000,
  VRECORD_SOURCE_PORT = 10000,
};

int vrecord_device_core_init(void);
void vrecord_device_core_fini(void);
// Where the core's test source listens (default: any address, port 10000); port 0 lets the
// system choose. Takes effect at the next start of the core.
void vrecord_device_core_set_source(const char* address, int port);
// The port the running source is bound to, or -1.
int vrecord_device_core_source_port(void);
// Outputs added and not stopped.
int vrecord_device_core_output_count(void);

int vrecord_device_create(pin_t** out);
int vrecord_device_start(pin_t* device);
void vrecord_device_stop(pin_t* device);
// Adds `output` under the next free stream id; -1 ("too many video streams") when all 16 ids
// are taken. The device then stays with its creator, who destroys it.
int vrecord_add_output_pin(pin_t* device, pin_t* output);
void vrecord_device_destroy(pin_t* device);

int vrecord_stream_create(pin_t** out);

// The UDP test source: one NAL unit per datagram. `address` NULL: any local address.
int mtk_hd_source_create(pin_t** out, const char* address, int port);
// One datagram into `buf`: its length, or -1 once the source is stopped or the wait failed.
int mtk_hd_source_read(pin_t* source, uint8_t* buf, int size);
