#pragma once

#include <atomic>
#include <mutex>
#include <utility>

namespace quarnel {

// A mutex that is marked broken for good when code holding it leaves by an
// exception, so that later holders know the data it guards may be half-changed.
class BreakableMutex {
 public:
  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }
  bool broken() const { return broken_.load(std::memory_order_relaxed); }
  void mark_broken() { broken_.store(true); }

  // Runs `work` holding the mutex; an exception leaving it breaks the mutex.
  template <class Work>
  auto locked(Work&& work) {
    std::lock_guard guard(mutex_);
    try {
      return work();
    } catch (...) {
      mark_broken();
      throw;
    }
  }

 private:
  std::mutex mutex_;
  std::atomic<bool> broken_{false};
};

}  // namespace quarnel
