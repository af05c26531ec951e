// The RTP demuxer (pin type 10): the incoming side of a call. The transport writes each
// received RTP packet (at the packet's offset) into it on the I/O thread; the demuxer strips
// the RTP header and routes the payload by payload type: audio to the audio play stream
// (output_pin, type 4), video to the video play stream (type 8). Other payload types (the
// peer's keep-alives among them) are released silently.
//
// A routed packet has offset at its payload, len = payload length without padding, seq the
// RTP sequence number and marker the RTP marker bit.
#pragma once

#include "viewer/rtp/pin.h"

// 0 with a new pin of type 10, or -1 with *out NULL.
// Operations: write, set_output (rtp_demuxer_set_output_pin), start (does nothing), stop,
// destroy. A stopped demuxer stays stopped: start does not clear it.
int rtp_demuxer_create(pin_t** out, int audio_payload_type, int video_payload_type);
// Always returns 0 except on a stopped demuxer (-1, the packet stays with the caller).
int rtp_demuxer_write(pin_t* demuxer, avpacket_t* packet);
// A pin of type 8 becomes the video pin, type 4 the audio pin; others are refused with a log
// line and change nothing. Returns 0.
int rtp_demuxer_set_output_pin(pin_t* demuxer, pin_t* pin);
// The pins set so far (NULL when none).
pin_t* rtp_demuxer_audio_pin(pin_t* demuxer);
pin_t* rtp_demuxer_video_pin(pin_t* demuxer);
