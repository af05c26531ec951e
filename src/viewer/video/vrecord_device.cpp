/*
 * One background thread pulls H.264 data from a UDP socket, cuts it into RTP packets and hands
 * each packet by counted reference to the enabled outputs. The process-wide core holds the thread,
 * packet pool, buffer and output table; a device pin only claims a slot in that table and counts
 * as a user of the thread. The core is initialised first, then a device is created, given an
 * output and started; the first start makes the source and thread, and the last stop joins and
 * frees them. Adding, starting and stopping share one mutex, which the thread's own loop never
 * takes, so a stop can join while holding it.
 */
#include "viewer/video/vrecord_device.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <new>
#include <type_traits>
#include <string>

#include "viewer/utils/log.h"
#include "viewer/utils/ref_pool.h"
#include "viewer/rtp/rtp.h"
#include "viewer/video/h264_rtp.h"

namespace {

// A UDP socket behind a pin head. The reader checks `stopped` between short waits, so another
// thread ends a read by setting the flag and leaves the descriptor alone until the reader is gone.
struct mtk_hd_source_t {
  pin_t base;  // first
  int (*read)(pin_t* self, uint8_t* buf, int size);
  std::atomic<bool> stopped{false};
  int fd = -1;
};

struct vrecord_core_t {
  std::atomic<bool> stop{false};
  // True from a successful thread creation until the join, even if the thread has already returned
  // by itself, so its handle is still joined. Guarded by `lock`.
  bool running = false;
  ref_pool_t pool;
  uint8_t* nal_buf = nullptr;
  int nal_size = 0;
  h264_packetizer_t packetizer;
  pin_t* input = nullptr;
  // A slot is free only when its pointer is null and its enabled flag is 0: adding an output fills
  // the pointer, starting the device sets the flag. Both are atomic because the thread scans them
  // without the lock.
  std::atomic<pin_t*> outputs[VRECORD_MAX_STREAMS];
  std::atomic<uint8_t> enabled[VRECORD_MAX_STREAMS];
  // Counts outputs that were added, started or not, so it can exceed the number of enabled slots.
  std::atomic<int> output_count{0};
  int id_cursor = VRECORD_MAX_STREAMS - 1;  // the first id handed out is 0
  std::mutex lock;
  pthread_t thread;
  // Cleared by the thread when it leaves for want of outputs; the next device creation then sets
  // the packetizer up again.
  std::atomic<int> packetizer_set{0};
  // Number of started devices, guarded by `lock`; the thread and source live until it falls back
  // to 0.
  int ref = 0;
  bool initialised = false;
  pin_t* source = nullptr;
  std::string source_address;
  int source_port = VRECORD_SOURCE_PORT;
};

vrecord_core_t g_core;

struct vrecord_device_t {
  pin_t base;  // first
  vrecord_core_t* core;
  int stream_id;
};

struct vrecord_stream_t {
  pin_t base;  // first
  pin_t* output;
};

// Handled through pointers to its pin_t head.
static_assert(std::is_standard_layout_v<vrecord_device_t>);

vrecord_device_t* device_of(pin_t* pin) { return reinterpret_cast<vrecord_device_t*>(pin); }

void reset_packetizer(vrecord_core_t* core) {
  h264_packetizer_init(&core->packetizer, H264_DEFAULT_MTU);
  core->packetizer_set = 1;
}

// Type of the last NAL unit in an Annex B buffer (-1 when there is none).
int last_nal_type(const uint8_t* bits, size_t len) {
  // Each start code found moves `last` to the byte behind it, so the loop ends on the header of
  // the final unit. For 00 00 00 01 67 ... 00 00 00 01 65 ... that header is 0x65, and 0x65 & 0x1F
  // gives 5.
  size_t pos = 0, code = 0, last = len;
  for (;;) {
    size_t at = h264_find_start_code(bits, len, pos, &code);
    if (code == 0) break;
    last = at + code;
    pos = last;
  }
  if (last == len) return len > 0 ? bits[0] & 0x1F : -1;  // a raw unit without start code
  return bits[last] & 0x1F;
}

// Offers one packet to every enabled output; returns when `count` outputs were served.
void deliver(vrecord_core_t* core, avpacket_t* pkt, int count) {
  // The packet arrives holding `count` references, one for each output to serve. The bound on
  // `served` matters when an output is enabled after the count was read: it gets nothing this
  // time, because no reference exists for it.
  int served = 0;
  for (int id = 0; id < VRECORD_MAX_STREAMS && served < count; ++id) {
    pin_t* out = core->outputs[id].load();
    if (!core->enabled[id].load() || out == nullptr || out->write == nullptr) continue;
    ++served;
    if (out->write(out, pkt) != 0) {
      ELOG_E("videorecord_device.c : run( write packet failed )\n");
      // A refused packet stays with the caller, so the reference meant for this output is given
      // back here.
      ref_pool_free(pkt);
    }
  }
  // Outputs that were counted but not enabled leave references over. With 3 added and 2 started,
  // count is 3 and served is 2, so one is returned; otherwise the packet would never go back to
  // the pool.
  if (served < count) ref_pool_free2(pkt, count - served);
}

void* run(void* arg) {
  vrecord_core_t* core = static_cast<vrecord_core_t*>(arg);
  ELOG_I("running thread start\n");
  rtp_session_t session;
  // The session lives as long as this thread, and its packets go to all outputs alike, so they
  // share one RTP stream; a restarted thread begins a new session.
  Osrtp_session_init(&session, PAYLOAD_TYPE_H264, (uint32_t)random());
  uint8_t payload[VRECORD_POOL_PACKET_SIZE];
  const size_t room = AVPACKET_ROOM(VRECORD_POOL_PACKET_SIZE);

  while (!core->stop.load()) {
    mtk_hd_source_t* src = reinterpret_cast<mtk_hd_source_t*>(core->source);
    int n = src->read(core->source, core->nal_buf, VRECORD_NAL_BUF_SIZE);
    if (n <= 0) {
      ELOG_E("get nal failed\n");
      break;
    }
    core->nal_size = n;
    const int last_type = last_nal_type(core->nal_buf, (size_t)n);
    // Types 1 to 5 are coded picture slices. A datagram that ends in a parameter set (7 or 8)
    // completes no picture, so its packets carry no marker.
    const bool picture = last_type >= 1 && last_type <= 5;
    unsigned pos = 0;
    // Fragmentation state must not run over from the previous datagram, so the packetizer is set
    // up afresh for each one, keeping its MTU if it has one.
    h264_packetizer_init(&core->packetizer, core->packetizer.mtu ? core->packetizer.mtu : (unsigned)H264_DEFAULT_MTU);
    while (pos < (unsigned)n && !core->stop.load()) {
      size_t len = 0;
      if (h264_packetize(&core->packetizer, core->nal_buf, (size_t)n, &pos, payload, sizeof payload, &len) != 0) {
        ELOG_E("packetize failed\n");
        break;  // skip the rest of this unit
      }
      if (!ENGINE_ASSERT_AS(len < 1500, "payload_len<1500")) continue;
      if (len == 0) continue;
      if (RTP_PAYLOAD_OFFSET + len > room) continue;
      // The last packet of a picture's unit carries the marker.
      const int marker = picture && pos >= (unsigned)n ? 1 : 0;

      avpacket_t* pkt = nullptr;
      int count = 0;
      while (pkt == nullptr) {
        // The count is read again on each attempt because outputs may come or go while the pool is
        // empty, and the allocation must carry the number of references that deliver will account
        // for.
        count = core->output_count.load();
        if (count <= 0) {
          ELOG_E("thereis no output stream, exit running thread\n");
          core->packetizer_set = 0;
          ELOG_I("run thread exit\n");
          return nullptr;
        }
        pkt = static_cast<avpacket_t*>(ref_pool_alloc(&core->pool, count));
        if (pkt == nullptr) {
          ELOG_W("ref pool alloc failed\n");
          if (core->stop.load()) {
            ELOG_I("run thread exit\n");
            return nullptr;
          }
          // An empty pool means outputs still hold the packets. Waiting 10 ms and retrying holds
          // back reading of the source instead of dropping this piece, and the stop flag checked
          // above keeps the wait from outlasting a stop.
          usleep(10 * 1000);
        }
      }
      // The bytes before RTP_PAYLOAD_OFFSET are left free for the headers, so the payload need not
      // be moved again.
      memcpy(pkt->buf + RTP_PAYLOAD_OFFSET, payload, len);
      rtp_packet_finish(&session, pkt, AVPACKET_KIND_VIDEO, PAYLOAD_TYPE_H264, marker, (int)len);
      pkt->seq = 0;
      pkt->marker = marker;
      deliver(core, pkt, count);
    }
  }
  ELOG_I("run thread exit\n");
  return nullptr;
}

int source_start(pin_t*) { return 0; }
// Only raises the flag. The socket stays open because the thread may still be polling it;
// source_destroy closes it after the join.
void source_stop(pin_t* pin) { reinterpret_cast<mtk_hd_source_t*>(pin)->stopped = true; }
void source_destroy(pin_t* pin) {
  if (pin == nullptr) return;
  mtk_hd_source_t* src = reinterpret_cast<mtk_hd_source_t*>(pin);
  src->stopped = true;
  if (src->fd >= 0) close(src->fd);
  delete src;
}

int stream_write(pin_t* pin, avpacket_t* pkt) {
  vrecord_stream_t* s = reinterpret_cast<vrecord_stream_t*>(pin);
  // Failing without an output leaves the reference with deliver, which frees it.
  if (s->output == nullptr || s->output->write == nullptr) return -1;
  return s->output->write(s->output, pkt);
}
int stream_set_output(pin_t* pin, pin_t* next) {
  reinterpret_cast<vrecord_stream_t*>(pin)->output = next;
  pin->output_pin = next;
  return 0;
}
int stream_start(pin_t*) { return 0; }
void stream_stop(pin_t*) {}
void stream_destroy(pin_t* pin) { delete reinterpret_cast<vrecord_stream_t*>(pin); }

int device_set_input(pin_t* pin, pin_t* input) {
  vrecord_device_t* dev = device_of(pin);
  std::lock_guard<std::mutex> guard(dev->core->lock);
  dev->core->input = input;
  return 0;
}

}  // namespace

int vrecord_device_core_init(void) {
  vrecord_core_t* core = &g_core;
  if (core->initialised) {
    ELOG_E("video record core already initialised\n");
    return -1;
  }
  // The source address and port are not reset here, so values set before initialisation still
  // apply.
  core->stop = false;
  core->running = false;
  memset(&core->pool, 0, sizeof core->pool);
  for (int i = 0; i < VRECORD_MAX_STREAMS; ++i) {
    core->outputs[i] = nullptr;
    core->enabled[i] = 0;
  }
  core->output_count = 0;
  core->id_cursor = VRECORD_MAX_STREAMS - 1;
  core->ref = 0;
  core->source = nullptr;
  core->input = nullptr;
  if (ref_pool_create(&core->pool, VRECORD_POOL_PACKET_SIZE, VRECORD_POOL_PACKETS) != 0) {
    ELOG_E("create ref pool failed\n");
    return -1;
  }
  core->nal_buf = new (std::nothrow) uint8_t[VRECORD_NAL_BUF_SIZE];
  if (core->nal_buf == nullptr) {
    ELOG_E(" create nal buf failed\n");
    ref_pool_destroy(&core->pool);
    // Zeroing the pool record after destroying it leaves no stale pointers behind for a later
    // attempt.
    memset(&core->pool, 0, sizeof core->pool);
    return -1;
  }
  core->nal_size = 0;
  reset_packetizer(core);
  core->initialised = true;
  ELOG_I("stream ount = %d\n", core->output_count.load());
  return 0;
}

void vrecord_device_core_fini(void) {
  vrecord_core_t* core = &g_core;
  if (!core->initialised) return;
  {
    std::lock_guard<std::mutex> guard(core->lock);
    if (core->running) {
      // The order matters: the flags let the thread leave its loop and its read, the join waits
      // for that, and only then can the source, pool and unit buffer go, since the thread uses all
      // three.
      core->stop = true;
      source_stop(core->source);
      pthread_join(core->thread, nullptr);
      source_destroy(core->source);
      core->source = nullptr;
      core->running = false;
    }
  }
  ref_pool_destroy(&core->pool);
  memset(&core->pool, 0, sizeof core->pool);
  delete[] core->nal_buf;
  core->nal_buf = nullptr;
  core->initialised = false;
}

void vrecord_device_core_set_source(const char* address, int port) {
  std::lock_guard<std::mutex> guard(g_core.lock);
  g_core.source_address = address != nullptr ? address : "";
  g_core.source_port = port;
}

int vrecord_device_core_source_port(void) {
  // Start and stop replace the source under this lock, so its descriptor cannot be closed during
  // the query.
  std::lock_guard<std::mutex> guard(g_core.lock);
  if (g_core.source == nullptr) return -1;
  mtk_hd_source_t* src = reinterpret_cast<mtk_hd_source_t*>(g_core.source);
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  // Asking the socket rather than returning the configured number gives the real port when 0 was
  // configured and the system chose one.
  if (getsockname(src->fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return -1;
  return ntohs(sa.sin_port);
}

int vrecord_device_core_output_count(void) { return g_core.output_count.load(); }

int vrecord_device_create(pin_t** out) {
  *out = nullptr;
  if (!g_core.initialised) {
    ELOG_E("video record core not initialised\n");
    return -1;
  }
  // The braces zero the whole record, so pin callbacks not assigned below stay null.
  vrecord_device_t* dev = new (std::nothrow) vrecord_device_t{};
  if (dev == nullptr) {
    ELOG_E("malloc device failed\n");
    return -1;
  }
  {
    std::lock_guard<std::mutex> guard(g_core.lock);
    if (!g_core.packetizer_set.load()) reset_packetizer(&g_core);
  }
  dev->core = &g_core;
  dev->stream_id = -1;
  dev->base.type = PIN_TYPE_VIDEO_RECORD_DEVICE;
  dev->base.start = vrecord_device_start;
  dev->base.stop = vrecord_device_stop;
  dev->base.destroy = vrecord_device_destroy;
  dev->base.set_input = device_set_input;
  dev->base.set_output = vrecord_add_output_pin;
  *out = &dev->base;
  return 0;
}

int vrecord_add_output_pin(pin_t* pin, pin_t* output) {
  vrecord_device_t* dev = device_of(pin);
  vrecord_core_t* core = dev->core;
  std::lock_guard<std::mutex> guard(core->lock);
  if (dev->stream_id >= 0 && core->outputs[dev->stream_id].load() != nullptr) {
    // A device has one output: a second call moves it to the new pin.
    core->outputs[dev->stream_id] = output;
    return 0;
  }
  dev->stream_id = -1;
  for (int tries = 0; tries < VRECORD_MAX_STREAMS; ++tries) {
    // The search goes on from the last id handed out instead of from 0, so a freed id is not
    // reused at once. After id 0 is given out and released, the next output gets 1; after 15 the
    // cursor wraps to 0.
    core->id_cursor = (core->id_cursor + 1) % VRECORD_MAX_STREAMS;
    int id = core->id_cursor;
    if (core->enabled[id].load() == 0 && core->outputs[id].load() == nullptr) {
      dev->stream_id = id;
      core->outputs[id] = output;
      core->output_count++;
      pin->output_pin = output;
      return 0;
    }
  }
  ELOG_E("too many video streams");
  return -1;
}

int vrecord_device_start(pin_t* pin) {
  vrecord_device_t* dev = device_of(pin);
  vrecord_core_t* core = dev->core;
  std::lock_guard<std::mutex> guard(core->lock);
  // An output must have been added first, since that is what assigns the id. Stopping takes the id
  // away, so a restart needs a new output call too.
  if (!ENGINE_ASSERT_AS(dev->stream_id >= 0 && dev->stream_id < VRECORD_MAX_STREAMS, "vrecord_device->stream_id<16"))
    return -1;
  // A repeated start returns before the reference count is raised, so one stop is enough to undo
  // it.
  if (core->enabled[dev->stream_id].load()) return 0;  // already started
  // The last stop left this flag set; a new thread would otherwise leave its loop at once.
  core->stop = false;
  if (!core->running) {
    pin_t* source = nullptr;
    const char* address = core->source_address.empty() ? nullptr : core->source_address.c_str();
    if (mtk_hd_source_create(&source, address, core->source_port) != 0) {
      ELOG_E("create test h264 source failed");
      return -1;
    }
    core->source = source;
    // Enabled before the thread exists, so that its first packets already find this output; a
    // failed creation takes it back.
    core->enabled[dev->stream_id] = 1;
    if (pthread_create(&core->thread, nullptr, run, core) != 0) {
      ELOG_E("create running thread failed\n");
      core->enabled[dev->stream_id] = 0;
      source_destroy(source);
      core->source = nullptr;
      return -1;
    }
    core->running = true;
  } else {
    core->enabled[dev->stream_id] = 1;
  }
  core->ref++;
  pin_set_state(pin, PIN_STATE_RUNNING);
  return 0;
}

void vrecord_device_stop(pin_t* pin) {
  vrecord_device_t* dev = device_of(pin);
  vrecord_core_t* core = dev->core;
  std::lock_guard<std::mutex> guard(core->lock);
  pin_set_state(pin, PIN_STATE_STOPPED);
  // Only a started device gives back its output and its reference.
  if (dev->stream_id < 0 || dev->stream_id >= VRECORD_MAX_STREAMS || !core->enabled[dev->stream_id].load()) return;
  core->enabled[dev->stream_id] = 0;
  core->outputs[dev->stream_id] = nullptr;
  core->output_count--;
  dev->stream_id = -1;
  if (!ENGINE_ASSERT_AS(core->ref > 0, "core->ref>0")) return;
  // Only the last started device ends the thread. The join can take about 200 ms, the time an idle
  // read waits before it looks at its flag again.
  if (--core->ref == 0 && core->running) {
    core->stop = true;
    ELOG_I("core ref is 0, release video device");
    source_stop(core->source);
    pthread_join(core->thread, nullptr);
    source_destroy(core->source);
    core->source = nullptr;
    core->running = false;
  }
}

void vrecord_device_destroy(pin_t* pin) {
  if (pin == nullptr) return;
  vrecord_device_t* dev = device_of(pin);
  {
    // The lock is held for this block only: vrecord_device_stop below takes the same non-recursive
    // mutex and would deadlock if it were still held.
    std::lock_guard<std::mutex> guard(dev->core->lock);
    // An output that was added but never started gives its id back.
    if (dev->stream_id >= 0 && dev->stream_id < VRECORD_MAX_STREAMS && !dev->core->enabled[dev->stream_id].load() &&
        dev->core->outputs[dev->stream_id].load() != nullptr) {
      dev->core->outputs[dev->stream_id] = nullptr;
      dev->core->output_count--;
    }
  }
  if (dev->stream_id >= 0 && dev->core->enabled[dev->stream_id].load()) vrecord_device_stop(pin);
  delete dev;
}

int vrecord_stream_create(pin_t** out) {
  *out = nullptr;
  vrecord_stream_t* s = new (std::nothrow) vrecord_stream_t{};
  if (s == nullptr) {
    ELOG_E("malloc stream failed\n");
    return -1;
  }
  s->base.type = PIN_TYPE_VIDEO_RECORD_STREAM;
  s->base.write = stream_write;
  s->base.destroy = stream_destroy;
  s->base.set_output = stream_set_output;
  s->base.start = stream_start;
  s->base.stop = stream_stop;
  *out = &s->base;
  return 0;
}

int mtk_hd_source_create(pin_t** out, const char* address, int port) {
  *out = nullptr;
  mtk_hd_source_t* src = new (std::nothrow) mtk_hd_source_t;
  if (src == nullptr) {
    ELOG_E("mtk_hd_source_create malloc source failed\n");
    return -1;
  }
  // Plain `new` leaves the pin head uninitialised, so it is cleared before the callbacks are
  // filled in.
  memset(&src->base, 0, sizeof src->base);
  src->fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (src->fd < 0) {
    ELOG_SYSERR("mtk_hd_source_create socket failed");
    delete src;
    return -1;
  }
  int rcvbuf = 2000000;
  // A large receive buffer lets bursts of datagrams queue while the thread is packetising. The
  // result is not checked, as the system may grant less and the source still works.
  setsockopt(src->fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons((uint16_t)port);
  sa.sin_addr.s_addr = htonl(INADDR_ANY);
  if (address != nullptr && inet_pton(AF_INET, address, &sa.sin_addr) != 1) {
    ELOG_E("mtk_hd_source_create bad address %s\n", address);
    close(src->fd);
    delete src;
    return -1;
  }
  if (bind(src->fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ELOG_SYSERR("mtk_hd_source_create bind failed");
    close(src->fd);
    delete src;
    return -1;
  }
  src->read = mtk_hd_source_read;
  src->base.destroy = source_destroy;
  src->base.start = source_start;
  src->base.stop = source_stop;
  *out = &src->base;
  return 0;
}

int mtk_hd_source_read(pin_t* pin, uint8_t* buf, int size) {
  mtk_hd_source_t* src = reinterpret_cast<mtk_hd_source_t*>(pin);
  while (!src->stopped.load()) {
    // The wait is cut into 200 ms slices so that a stop is noticed even when no data arrives. A
    // timeout or an interrupting signal just goes round again to the flag check.
    pollfd pfd{src->fd, POLLIN, 0};
    int rc = poll(&pfd, 1, 200);
    if (rc < 0) {
      if (errno == EINTR) continue;
      ELOG_E("select failed\n");
      return -1;
    }
    if (rc == 0) {
      ELOG_I("select time out");
      continue;
    }
    // One call takes one datagram, and bytes beyond `size` would be discarded. The core passes
    // 200000, more than a UDP datagram over IPv4 can hold, so nothing is cut there.
    ssize_t n = recv(src->fd, buf, (size_t)size, 0);
    if (n <= 0) {
      ELOG_E("recv failed\n: %s", strerror(errno));
      return (int)n;
    }
    return (int)n;
  }
  return -1;
}
