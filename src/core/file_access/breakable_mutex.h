#pragma once

#include <atomic>
#include <exception>
#include <mutex>

namespace quarnel {

// A mutex that is marked broken for good when code holding it leaves by an
// exception, so that later holders know the data it guards may be half-changed.
class BreakableMutex {
 public:
  class Guard {
   public:
    explicit Guard(BreakableMutex& mutex) : mutex_(&mutex), exceptions_(std::uncaught_exceptions()) {
      mutex_->mutex_.lock();
    }
    ~Guard() {
      if (!mutex_) return;
      if (std::uncaught_exceptions() > exceptions_) mutex_->broken_.store(true);
      mutex_->mutex_.unlock();
    }
    Guard(Guard&& other) noexcept : mutex_(other.mutex_), exceptions_(other.exceptions_) { other.mutex_ = nullptr; }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;

   private:
    BreakableMutex* mutex_;
    int exceptions_;
  };

  Guard lock() { return Guard(*this); }
  bool broken() const { return broken_.load(); }

 private:
  std::mutex mutex_;
  std::atomic<bool> broken_{false};
};

}  // namespace quarnel
