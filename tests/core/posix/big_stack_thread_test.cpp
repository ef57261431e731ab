/*
 * Checks that work handed to the platform helper runs on another thread, with at least the
 * requested stack, and has finished when the call returns.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>

#include "platform/thread.h"

namespace quarnel::platform {
namespace {

TEST(BigStackThreadTest, RunsTheWorkOnAThreadWithTheAskedStackAndWaits) {
  // Above the usual 8 MiB default, so that an ignored size shows.
  constexpr std::size_t asked = 32 * 1024 * 1024;
  std::thread::id ran_on;
  std::size_t stack = 0;
  const bool ran = run_on_thread_with_stack(asked, [&] {
    ran_on = std::this_thread::get_id();
    pthread_attr_t attributes;
    // A failed ASSERT leaves only the lambda; the stack size then stays zero and the last check
    // fails.
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
  });
  ASSERT_TRUE(ran);
  EXPECT_NE(ran_on, std::this_thread::get_id());
  EXPECT_GE(stack, asked);
}

}  // namespace
}  // namespace quarnel::platform
