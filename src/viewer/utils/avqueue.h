// The audio/video packet FIFO (the RTP muxer's send queue): packets of every kind in arrival
// order, with separate ceilings for audio and video; control and stop packets ignore the
// ceilings and use any free node (the control reserve keeps nodes for them).
//
// The queue holds packet references but never takes, adds or drops references itself: on a
// refused write the packet stays with the caller, and owners drain the queue with
// avqueue_try_read (releasing each packet) before destroying it.
#pragma once

#include <pthread.h>

#include "viewer/utils/avpacket.h"

typedef struct avqueue_node_t {
  struct avqueue_node_t* next;
  avpacket_t* packet;
} avqueue_node_t;

typedef struct avqueue_t {
  avqueue_node_t* nodes;  // audio limit + video limit + control reserve nodes
  avqueue_node_t* first;
  avqueue_node_t* last;
  avqueue_node_t* spare;
  pthread_mutex_t mutex;
  pthread_cond_t cond;
  int ndata;  // packets queued, all kinds
  int nfree;
  int bstop;
  int video_limit;
  int nvideo;
  int audio_limit;
  int naudio;
} avqueue_t;

int avqueue_create(avqueue_t** out, int audio_limit, int video_limit, int control_reserve);
// -1 when the audio (video) limit is reached, no node is free or the queue is stopped.
int avqueue_write_audio(avqueue_t* q, avpacket_t* packet);
int avqueue_write_video(avqueue_t* q, avpacket_t* packet);
// Control and stop packets: -1 only when no node is free or the queue is stopped.
int avqueue_write_rtcp(avqueue_t* q, avpacket_t* packet);
// Oldest packet of any kind; blocks while empty; -1 once stopped.
int avqueue_read(avqueue_t* q, avpacket_t** packet);
// -1 at once when empty; works on a stopped queue (draining).
int avqueue_try_read(avqueue_t* q, avpacket_t** packet);
// Queued audio and video packets (the muxer backs off above a threshold).
int avqueue_audio_count(avqueue_t* q);
int avqueue_video_count(avqueue_t* q);
// Stops the queue and wakes every reader.
void avqueue_stop(avqueue_t* q);
// Stops and frees the queue; no thread may still be inside it.
void avqueue_destroy(avqueue_t* q);
