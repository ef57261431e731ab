/*
 * Checks two promises of TaskRuntime: blocking work gets as many threads as it needs at once, and
 * destruction waits for queued work, including work that queued tasks add themselves.
 */
#include "core/app/task_runtime.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>

namespace quarnel {
namespace {

using namespace std::chrono_literals;

TEST(TaskRuntime, BlockingPoolGrowsWhileEveryThreadIsBusy) {
  // Forty pieces of blocking work that each wait until all forty have started.
  constexpr int count = 40;
  TaskRuntime runtime(2);
  std::mutex mutex;
  std::condition_variable all_started;
  int started = 0;
  std::promise<void> done;
  std::atomic<int> finished{0};
  for (int i = 0; i < count; ++i) {
    runtime.spawn([&] {
      runtime.spawn_blocking([&] {
        std::unique_lock lock(mutex);
        if (++started == count) all_started.notify_all();
        const bool together = all_started.wait_for(lock, testing::scaled(20s), [&] { return started == count; });
        lock.unlock();
        // Only the increment that reaches 40 sets the promise, so it is set once. A piece that
        // timed out is not counted, and the wait below then fails.
        if (together && ++finished == count) done.set_value();
      });
    });
  }
  EXPECT_EQ(done.get_future().wait_for(testing::scaled(30s)), std::future_status::ready);
}

TEST(TaskRuntime, QueuedWorkRunsBeforeDestructionEnds) {
  std::atomic<int> ran{0};
  {
    TaskRuntime runtime(1);
    // One worker and a pause per task leave most of the queue waiting when the destructor starts,
    // so blocking work is also added during shutdown.
    for (int i = 0; i < 100; ++i)
      runtime.spawn([&] {
        std::this_thread::sleep_for(100us);
        runtime.spawn_blocking([&] { ++ran; });
      });
  }
  EXPECT_EQ(ran.load(), 100);
}

}  // namespace
}  // namespace quarnel
