#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quarnel {

// A one-shot stop channel: closing it wakes every waiter at once.
class StopSignal {
 public:
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
  }
  bool closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }
  // True when closed before `timeout` ran out.
  bool wait_for(std::chrono::nanoseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return closed_; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool closed_ = false;
};

// Time as the bridge's waiting rules see it, so tests can run them fast.
class Timing {
 public:
  virtual ~Timing() = default;
  virtual std::chrono::steady_clock::time_point now() = 0;
  virtual void sleep_for(std::chrono::nanoseconds duration) = 0;
  // Waits on `stop` up to `timeout`; true when it was closed.
  virtual bool wait_for_stop(StopSignal& stop, std::chrono::nanoseconds timeout) = 0;
};

class SystemTiming final : public Timing {
 public:
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
  void sleep_for(std::chrono::nanoseconds duration) override { std::this_thread::sleep_for(duration); }
  bool wait_for_stop(StopSignal& stop, std::chrono::nanoseconds timeout) override { return stop.wait_for(timeout); }
};

}  // namespace quarnel
