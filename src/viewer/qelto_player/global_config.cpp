/*
 * Starts the process-wide services in a fixed order (audio manager, I/O queue, timer heap, video
 * record core) and remembers success in one flag. The lock is held for the whole start, so a
 * second thread waits and then sees the finished result.
 */
#include "viewer/qelto_player/global_config.h"

#include <mutex>

#include "viewer/audio/audio_manager.h"
#include "viewer/net/async_socket.h"
#include "viewer/utils/log.h"
#include "viewer/utils/timer.h"
#include "viewer/video/vrecord_device.h"

namespace {

std::mutex g_lock;
int g_inited = 0;

}  // namespace

int global_config_init(void) {
  ELOG_I("global init entry");
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_inited) {
    ELOG_I("the global var inited, do not init again");
    return -1;
  }
  if (audio_manager_init() != 0) {
    ELOG_E("audio manager init failed");
    return -1;
  }
  // Only what this call made is torn down again: a queue or heap that was already there
  // belongs to someone else.
  bool ioqueue = false, heap = false;
  const char* failure = nullptr;
  if (async_socket_ioqueue_init() != 0) {
    failure = "async socket ioqueue init failed\n";
  } else {
    ioqueue = true;
    if (timer_heap_init() != 0) {
      failure = "timer heap init failed\n";
    } else {
      heap = true;
      if (vrecord_device_core_init() != 0) failure = "video record device init failed\n";
    }
  }
  // If the video record core fails, both flags are true and queue and heap are torn down; if the
  // heap fails, only the queue is.
  if (failure != nullptr) {
    ELOG_E("%s", failure);
    if (ioqueue) async_socket_ioqueue_fini();
    if (heap) timer_heap_fini();
    return -1;
  }
  g_inited = 1;
  return 0;
}

int global_config_inited(void) {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_inited;
}
