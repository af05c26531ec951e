// A serial queue of gateway commands on the global queues: blocks run one after another, in
// the order they were queued, on a worker thread (never on the main thread), so a control
// screen's commands reach the gateway in the order the user made them. No Qt here.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace lintel::device {

class DeviceCommandQueue {
 public:
  DeviceCommandQueue();
  // Any thread. The block runs after every block queued before it.
  void async(std::function<void()> block);
  // Like async for a gateway command: when `command` returns below 1 (nothing was sent),
  // `undo` runs on the main queue, so that a screen puts back what it changed before sending.
  void sendOrUndo(std::function<int()> command, std::function<void()> undo);
  // Blocks queued and not yet finished.
  std::size_t pending() const;

 private:
  struct State {
    std::mutex mutex;
    std::deque<std::function<void()>> blocks;
    bool draining = false;
    std::size_t unfinished = 0;
  };
  static void drain(const std::shared_ptr<State>& state);
  // Shared with the worker, so that blocks still run after the screen has gone.
  std::shared_ptr<State> state_;
};

}  // namespace lintel::device
