#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "platform/thread.h"

namespace quarnel::platform {
namespace {

TEST(BigStackThreadTest, RunsTheWorkOnAThreadWithTheAskedStackAndWaits) {
  // Far above the 1 MiB default of Windows threads, so that an ignored size shows.
  constexpr std::size_t asked = 32 * 1024 * 1024;
  std::thread::id ran_on;
  ULONG_PTR low = 0, high = 0;
  const bool ran = run_on_thread_with_stack(asked, [&] {
    ran_on = std::this_thread::get_id();
    GetCurrentThreadStackLimits(&low, &high);
  });
  ASSERT_TRUE(ran);
  EXPECT_NE(ran_on, std::this_thread::get_id());
  EXPECT_GE(high - low, asked);
}

}  // namespace
}  // namespace quarnel::platform
