/*
 * Runs blocks serially without a thread of its own: a block queued while idle starts one drain on
 * a global queue, which ends when no blocks are left.
 */
#include "MainInterface/DetailViewControllers/Device/DeviceCommandQueue.h"

#include "platform/queues.h"

namespace lintel::device {

DeviceCommandQueue::DeviceCommandQueue() : state_(std::make_shared<State>()) {}

void DeviceCommandQueue::async(std::function<void()> block) {
  bool start = false;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->blocks.push_back(std::move(block));
    ++state_->unfinished;
    if (!state_->draining) start = state_->draining = true;
  }
  if (start) {
    std::shared_ptr<State> state = state_;
    platform::dispatchGlobal(platform::QueuePriority::Default, [state] { drain(state); });
  }
}

void DeviceCommandQueue::sendOrUndo(std::function<int()> command, std::function<void()> undo) {
  async([command = std::move(command), undo = std::move(undo)]() mutable {
    if (command() >= 1) return;
    platform::mainQueue().post(std::move(undo));
  });
}

std::size_t DeviceCommandQueue::pending() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->unfinished;
}

void DeviceCommandQueue::drain(const std::shared_ptr<State>& state) {
  for (;;) {
    std::function<void()> block;
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      if (state->blocks.empty()) {
        // Cleared under the lock that saw the queue empty, so a block pushed next starts a new
        // drain instead of being stranded.
        state->draining = false;
        return;
      }
      block = std::move(state->blocks.front());
      state->blocks.pop_front();
    }
    // Runs without the lock, so a block can itself queue more.
    block();
    std::lock_guard<std::mutex> lock(state->mutex);
    // Counted down only after the run, so pending() includes the running block.
    --state->unfinished;
  }
}

}  // namespace lintel::device
