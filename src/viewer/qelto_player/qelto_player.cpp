/*
 * Builds one call as a graph of pins and drives it through created, prepared, started and stopped.
 * Received packets go from the transport through the demuxer to the play streams; recorded media
 * goes through the muxer back to the same transport. The owner sets the transport and the enable
 * flags first, because prepare reads them once to decide which pins exist. Destroy unhooks the
 * transport before it releases the pins, and free then releases the record. These calls take no
 * lock on the player, so the owner makes them one at a time.
 */
#include "viewer/qelto_player/qelto_player.h"

#include <arpa/inet.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "viewer/audio/audio_manager.h"
#include "viewer/demuxer/rtp_demuxer.h"
#include "viewer/display/display_ios.h"
#include "viewer/muxer/rtp_muxer.h"
#include "viewer/net/async_socket.h"
#include "viewer/rtp/rtp.h"
#include "viewer/utils/log.h"
#include "viewer/video/vplay_device.h"
#include "viewer/video/vplay_stream.h"
#include "viewer/video/vrecord_device.h"

namespace {

// The call's fixed media settings.
constexpr int kSampleRate = 8000;
constexpr int kParam2 = 0;
constexpr int kChannels = 1;
// At 8000 samples a second and one channel, 1600 samples are 200 ms of sound per buffer.
constexpr int kSamplesPerBuffer = 1600;

// Waits until the I/O thread has finished whatever it was dispatching when this was called:
// a datagram to ourselves is read on that thread after every earlier event. Once a
// transport's output is cleared and this has returned, no packet of that transport is on
// its way into the pins it fed.
struct io_barrier_t {
  async_socket_t sock;
  std::mutex mutex;
  std::condition_variable cond;
  bool reached = false;
};

// Runs on the I/O thread. It empties the socket because the queue is level-triggered and would
// report leftover datagrams again. The flag is set under the mutex so that the waiter cannot miss
// it between testing it and going to sleep.
void io_barrier_read(async_socket_t* sock) {
  auto* b = static_cast<io_barrier_t*>(sock->user_data);
  uint8_t byte[16];
  while (async_socket_recv(sock, byte, sizeof byte) > 0) {
  }
  {
    std::lock_guard<std::mutex> lock(b->mutex);
    b->reached = true;
  }
  b->cond.notify_all();
}

void engine_io_barrier() {
  // On the I/O thread the wait could never end, since that same thread would have to read the
  // datagram. Without a queue there is nothing to wait for.
  if (g_ioqueue == nullptr || async_socket_ioqueue_on_thread()) return;
  io_barrier_t b;
  async_socket_callback_t cb{};
  cb.read_cb = io_barrier_read;
  if (async_socket_init(&b.sock, AF_INET, ASYNC_SOCK_DGRAM, &cb, &b) != 0) {
    ELOG_W("io barrier: no socket");
    return;
  }
  // The port stays 0, so the kernel picks a free one at bind; getsockname then writes it back into
  // addr, which becomes the destination of the datagram.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (async_socket_bind(&b.sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      async_socket_getsockname(&b.sock, &addr) == 0) {
    std::unique_lock<std::mutex> lock(b.mutex);
    // Sends again in each round in case a datagram is lost. 20 rounds of 100 ms bound the wait to
    // about 2 seconds. The mutex is released around the send and inside wait_for, so the callback
    // can take it.
    for (int attempt = 0; attempt < 20 && !b.reached; ++attempt) {
      lock.unlock();
      async_socket_sendto(&b.sock, "b", 1, &addr);
      lock.lock();
      b.cond.wait_for(lock, std::chrono::milliseconds(100), [&] { return b.reached; });
    }
    if (!b.reached) ELOG_W("io barrier not reached");
  }
  // The record lives on this stack frame. Fini returns only when no callback is using it, so it
  // has to run before the function ends, also after a failed bind.
  async_socket_fini(&b.sock);
}

// Pins that prepare left out are null and are skipped, so start can list every pin whatever was
// enabled.
void start_pin(pin_t* pin) {
  if (pin != nullptr && pin->start != nullptr) pin->start(pin);
}

void stop_pin(pin_t* pin, const char* name) {
  if (pin == nullptr) return;
  ELOG_I("stop %s begin\n", name);
  if (pin->stop != nullptr) pin->stop(pin);
  ELOG_I("stop %s end\n", name);
}

// Takes the address of the field so that it can be cleared: a second destroy then finds null and
// does nothing.
void destroy_pin(pin_t** pin) {
  if (*pin != nullptr && (*pin)->destroy != nullptr) (*pin)->destroy(*pin);
  *pin = nullptr;
}

// Never returns 0, even if rc is 0. Pins made so far stay in the player and the state stays
// created, so a later prepare reuses them or destroy releases them.
int prepare_failed(const char* message, int rc) {
  ELOG_E("%s", message);
  ELOG_E("qelto player prepare failed");
  return rc != 0 ? rc : -1;
}

}  // namespace

// There is no error value: an unlisted codec is logged and gets the keepalive payload type.
int get_pt_by_codec(av_codec_id codec) {
  switch (codec) {
    case ENGINE_CODEC_H264:
      return PAYLOAD_TYPE_H264;
    case ENGINE_CODEC_GSM:
      return PAYLOAD_TYPE_GSM;
    case ENGINE_CODEC_PCMA:
      return PAYLOAD_TYPE_PCMA;
    case ENGINE_CODEC_PCMU:
      return PAYLOAD_TYPE_PCMU;
    default:
      ELOG_W("unknown codec: %d\n", codec);
      return PAYLOAD_TYPE_KEEPALIVE;
  }
}

// The zeroed record matters: prepare takes a null pin pointer to mean "not created yet", and all
// features start out disabled.
int qelto_player_create(qelto_player_t** out) {
  if (out == nullptr) return -1;
  *out = static_cast<qelto_player_t*>(calloc(1, sizeof(qelto_player_t)));
  if (*out == nullptr) {
    ELOG_E("no memory\n");
    return -1;
  }
  (*out)->state = QELTO_PLAYER_CREATED;
  return 0;
}

// Frees only the record. Run qelto_player_destroy first, as the pins are reachable only through
// it.
void qelto_player_free(qelto_player_t* player) { free(player); }

// Takes effect at prepare; changing it later adds or removes no pins.
int qelto_player_enable_video_play(qelto_player_t* player, int flag) {
  player->video_play_enabled = static_cast<uint8_t>(flag);
  return 0;
}

int qelto_player_enable_audio_play(qelto_player_t* player, int flag) {
  player->audio_play_enabled = static_cast<uint8_t>(flag);
  return 0;
}

int qelto_player_enable_audio_record(qelto_player_t* player, int flag) {
  player->audio_record_enabled = static_cast<uint8_t>(flag);
  return 0;
}

// The transport is borrowed and never destroyed here. It must be set before prepare, stay valid
// until destroy has unhooked it, and not be swapped in between, or destroy would unhook the wrong
// one.
int qelto_player_set_transport(qelto_player_t* player, pin_t* transport) {
  player->transport = transport;
  return 0;
}

// In any state but created this changes nothing and still returns 0.
int qelto_player_prepare(qelto_player_t* p) {
  ELOG_I("qelto_player_prepare entry\n");
  if (p->state != QELTO_PLAYER_CREATED) {
    ELOG_W("the player maybe prepared, don't prepare again: %d", p->state);
    return 0;
  }
  p->video_codec = ENGINE_CODEC_H264;
  p->audio_param.sample_rate = kSampleRate;
  p->audio_param.param2 = kParam2;
  p->audio_param.channels = kChannels;
  p->audio_param.samples_per_buffer = kSamplesPerBuffer;
  p->audio_param.param5 = p->param5_flag ? 0 : 3;
  p->audio_param.codec_id = ENGINE_CODEC_GSM;
  int audio_pt = get_pt_by_codec(ENGINE_CODEC_GSM);
  int video_pt = get_pt_by_codec(p->video_codec);

  // Everything below hangs off the transport: without one there is no call to build.
  if (p->transport == nullptr) return prepare_failed("no transport set\n", -1);
  int rc = 0;
  // A pause requested before the muxer existed is handed over here.
  if (p->muxer == nullptr && (rc = rtp_muxer_create(&p->muxer, audio_pt, video_pt, p->audio_record_paused)) != 0)
    return prepare_failed("create rtp muxer failed\n", rc);
  if (p->demuxer == nullptr && (rc = rtp_demuxer_create(&p->demuxer, audio_pt, video_pt)) != 0)
    return prepare_failed("create rtp demuxer failed\n", rc);
  p->transport->set_output(p->transport, p->demuxer);
  // Set at once, not at the end, so that destroy unhooks the transport even if a later step fails.
  p->transport_wired = 1;
  p->muxer->set_output(p->muxer, p->transport);

  if (p->has_video_record) {
    if (p->vrecord_device == nullptr && (rc = vrecord_device_create(&p->vrecord_device)) != 0)
      return prepare_failed("create video record device failed\n", rc);
    if (p->vrecord_stream == nullptr && (rc = vrecord_stream_create(&p->vrecord_stream)) != 0)
      return prepare_failed("create video record stream failed\n", rc);
    p->vrecord_device->set_output(p->vrecord_device, p->vrecord_stream);
    p->vrecord_stream->set_output(p->vrecord_stream, p->muxer);
  } else {
    ELOG_I("no video record");
  }

  if (p->video_play_enabled) {
    if (p->vplay_stream == nullptr && (rc = vplay_stream_create(&p->vplay_stream)) != 0)
      return prepare_failed("create vplay stream failed\n", rc);
    // The device draws on our display.
    vplay_set_display_factory(display_create);
    if (p->vplay_device == nullptr && (rc = vplay_device_create(&p->vplay_device, p->display)) != 0)
      return prepare_failed("create vplay device failed\n", rc);
    p->demuxer->set_output(p->demuxer, p->vplay_stream);
    p->vplay_stream->set_output(p->vplay_stream, p->vplay_device);
  } else {
    ELOG_I("no video play");
  }

  if (p->audio_record_enabled) {
    if (p->audio_recorder == nullptr &&
        (rc = audiomanager_create_recorder(&p->audio_recorder, kSampleRate, kParam2, kChannels, kSamplesPerBuffer,
                                           ENGINE_CODEC_GSM, p->preprocess)) != 0)
      return prepare_failed("create audio recorder failed", rc);
    p->audio_recorder->set_output(p->audio_recorder, p->muxer);
  } else {
    ELOG_I("no audio record");
  }

  if (p->audio_play_enabled) {
    if (p->audioplay_stream == nullptr &&
        (rc = audioplay_stream_create2(&p->audioplay_stream, &p->audio_param, p->audio_play_paused)) != 0)
      return prepare_failed("create audio play stream failed", rc);
    p->demuxer->set_output(p->demuxer, p->audioplay_stream);
  } else {
    ELOG_I("no audio play");
  }

  // Reached only when every enabled pin exists and is connected, so start never runs a partial
  // graph.
  p->state = QELTO_PLAYER_PREPARED;
  ELOG_I("qelto player prepare success");
  return 0;
}

int qelto_player_start(qelto_player_t* p) {
  if (p->state != QELTO_PLAYER_PREPARED) {
    ELOG_E("the player not prepare, can't start it");
    return -1;
  }
  start_pin(p->transport);
  start_pin(p->muxer);
  start_pin(p->demuxer);
  start_pin(p->vplay_device);
  start_pin(p->vplay_stream);
  start_pin(p->vrecord_device);
  start_pin(p->vrecord_stream);
  start_pin(p->audioplay_stream);
  // Last, so that the muxer and transport its packets pass through have already been started.
  start_pin(p->audio_recorder);
  p->state = QELTO_PLAYER_STARTED;
  ELOG_I("qelto player start success");
  return 0;
}

// Stops the pins but keeps them; destroy releases them. A stopped player cannot be started again,
// because start accepts only the prepared state and prepare acts only on the created one.
void qelto_player_stop(qelto_player_t* p) {
  if (p->state != QELTO_PLAYER_STARTED) {
    ELOG_W("the player is not playing, not need to stop it");
    return;
  }
  stop_pin(p->transport, "transport");
  stop_pin(p->muxer, "muxer");
  stop_pin(p->demuxer, "demuxer");
  stop_pin(p->audio_recorder, "audio recorder");
  stop_pin(p->vrecord_device, "video record device");
  // Stopped ahead of the device it feeds, the reverse of the start order.
  stop_pin(p->vplay_stream, "video play stream");
  stop_pin(p->vrecord_stream, "video record stream");
  stop_pin(p->vplay_device, "video play device");
  stop_pin(p->audioplay_stream, "audio play stream");
  p->state = QELTO_PLAYER_STOPPED;
  ELOG_I("stop player exit");
}

// Accepts null and a player in any state, including one whose prepare failed halfway. The record
// itself remains for qelto_player_free.
void qelto_player_destroy(qelto_player_t* p) {
  if (p == nullptr) return;
  ELOG_I("qelto player destroy entry");
  if (p->state == QELTO_PLAYER_STARTED) qelto_player_stop(p);
  // The transport outlives the player: it must not hand another packet to the pins below,
  // also when it was never started or stopped by us.
  if (p->transport_wired && p->transport != nullptr) {
    if (p->transport->set_output != nullptr) p->transport->set_output(p->transport, nullptr);
    // Must follow the clearing of the output. The other way round, an event arriving after the
    // barrier could still carry a packet into the demuxer.
    engine_io_barrier();
    p->transport_wired = 0;
  }
  // The muxer goes first and the talk-back recorder last: the recorder (stopped with the
  // player) waits at its destroy for every packet of its pool, and the muxer's destroy hands
  // back the ones still queued for a transport that stopped taking them.
  destroy_pin(&p->muxer);
  destroy_pin(&p->demuxer);
  destroy_pin(&p->vrecord_device);
  destroy_pin(&p->vplay_stream);
  destroy_pin(&p->vplay_device);
  destroy_pin(&p->vrecord_stream);
  destroy_pin(&p->audioplay_stream);
  destroy_pin(&p->audio_recorder);
  ELOG_I("qelto player destroy success");
}

// The pause acts in the muxer; the recorder is not told. The flag is kept as well, so a call
// before prepare is not lost.
void qelto_player_audiorecord_pause(qelto_player_t* p) {
  p->audio_record_paused = 1;
  if (p->muxer != nullptr) rtp_muxer_audio_pause(p->muxer);
}

void qelto_player_audiorecord_resume(qelto_player_t* p) {
  p->audio_record_paused = 0;
  if (p->muxer != nullptr) rtp_muxer_audio_resume(p->muxer);
}

// Works like the recording pause, but on the play stream: before prepare only the flag is stored,
// and it is passed on when the stream is created.
void qelto_player_audioplay_pause(qelto_player_t* p) {
  p->audio_play_paused = 1;
  if (p->audioplay_stream != nullptr) audioplay_stream_pause(p->audioplay_stream);
}

void qelto_player_audioplay_resume(qelto_player_t* p) {
  p->audio_play_paused = 0;
  if (p->audioplay_stream != nullptr) audioplay_stream_resume(p->audioplay_stream);
}

// Does nothing, and reports nothing, when video play was not enabled or prepare has not run.
void qelto_player_capture(qelto_player_t* p, const char* path, int width, int height) {
  if (p->vplay_device != nullptr && p->vplay_device->snapshot != nullptr)
    p->vplay_device->snapshot(p->vplay_device, path, width, height);
}

// Records at the play stream, so it covers received video. The device is tested too because
// prepare makes the stream first and may fail before the device exists.
void qelto_player_record_start(qelto_player_t* p, const char* path, int width, int height) {
  if (p->vplay_device != nullptr && p->vplay_stream != nullptr && p->vplay_stream->record_start != nullptr)
    p->vplay_stream->record_start(p->vplay_stream, path, width, height);
}

void qelto_player_record_stop(qelto_player_t* p) {
  if (p->vplay_device != nullptr && p->vplay_stream != nullptr && p->vplay_stream->record_stop != nullptr)
    p->vplay_stream->record_stop(p->vplay_stream);
}
