// The RTP muxer (pin type 9): the outgoing side of a call. Senders write finished packets
// (rtp/rtp.h) into it from their own threads; a send thread of the muxer hands them in order
// to the transport (output_pin). While talk-back audio is paused the muxer drops outgoing
// audio and sends a keep-alive frame every 1.5 s on the global timer heap (m_timer_heap).
//
// One refused transport write ends all sending for the call: the muxer is stopped, later
// writes return -1 and keep-alives cease.
#pragma once

#include <stdint.h>

#include "viewer/rtp/pin.h"

#define RTP_MUXER_AUDIO_LIMIT 150
#define RTP_MUXER_VIDEO_LIMIT 150
#define RTP_MUXER_CONTROL_RESERVE 10
#define RTP_MUXER_BACKOFF_THRESHOLD 130  // above this many queued packets of a kind, write sleeps 50 ms
#define RTP_MUXER_KEEPALIVE_MS 1500

// 0 with a new pin of type 9 (running; its send thread started), or -1 with *out NULL.
// Operations: write, set_output (the transport), start (arms the keep-alive), stop, destroy.
int rtp_muxer_create(pin_t** out, int audio_payload_type, int video_payload_type, int audio_paused);
// Talk-back mute: paused audio is accepted by write and dropped by the send thread.
void rtp_muxer_audio_pause(pin_t* muxer);
void rtp_muxer_audio_resume(pin_t* muxer);
int rtp_muxer_audio_paused(pin_t* muxer);

// The pin operations, also callable directly.
int rtp_muxer_write(pin_t* muxer, avpacket_t* packet);
int rtp_muxer_set_output(pin_t* muxer, pin_t* transport);
int rtp_muxer_start(pin_t* muxer);
// Marks stopped, cancels the keep-alive, queues the stop packet and releases what is queued.
void rtp_muxer_stop(pin_t* muxer);
// Ends the send thread and frees the muxer once every packet of its pools is back.
void rtp_muxer_destroy(pin_t* muxer);
