/*
 * Runs queued work in arrival order on two pools: the workers keep a fixed size, while the
 * blocking pool starts with one thread and grows on push. Each pool's mutex guards its queue, idle
 * count and stop flag.
 */
#include "core/app/task_runtime.h"

namespace quarnel {

TaskRuntime::Pool::Pool(std::size_t initial_threads, std::size_t max_threads) : max_threads_(max_threads) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < initial_threads; ++i) threads_.emplace_back([this] { run(); });
}

TaskRuntime::Pool::~Pool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void TaskRuntime::Pool::push(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
    // With one idle thread and two queued items a thread is added, up to the maximum. None is
    // added once stopping, because the destructor walks threads_ without the lock.
    if (!stopping_ && idle_ < queue_.size() && threads_.size() < max_threads_) threads_.emplace_back([this] { run(); });
  }
  wake_.notify_one();
}

void TaskRuntime::Pool::run() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      --idle_;
      if (queue_.empty()) return;  // stopping, and everything queued has run
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs outside the lock; an exception escaping here would terminate the process.
    work();
  }
}

TaskRuntime::TaskRuntime(std::size_t workers, std::size_t max_blocking_threads)
    : blocking_(1, max_blocking_threads), workers_(workers, workers) {}

TaskRuntime::~TaskRuntime() = default;

void TaskRuntime::spawn(std::function<void()> task) { workers_.push(std::move(task)); }

void TaskRuntime::spawn_blocking(std::function<void()> work) { blocking_.push(std::move(work)); }

}  // namespace quarnel
