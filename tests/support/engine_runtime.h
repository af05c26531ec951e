// A test fixture with the media engine's runtime: the timer heap on a virtual clock and the
// I/O queue, set up before each test and torn down after it.
#pragma once

#include <gtest/gtest.h>

#include "support/virtual_clock.h"
#include "viewer/net/async_socket.h"
#include "viewer/utils/timer.h"

namespace lintel::testing {

class EngineRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto c = clock_.clock();
    ASSERT_EQ(timer_heap_init_with_clock(&c), 0);
    ASSERT_EQ(async_socket_ioqueue_init(), 0);
  }
  void TearDown() override {
    async_socket_ioqueue_fini();
    timer_heap_fini();
  }
  VirtualClock clock_;
};

}  // namespace lintel::testing
