#pragma once

#include <functional>

namespace quarnel {

// Runs work on the event-loop thread (window work always goes there).
class MainThread {
 public:
  virtual ~MainThread() = default;
  // Runs `work` on the event-loop thread and waits for it; runs it inline when
  // already on that thread.
  virtual void run_and_wait(const std::function<void()>& work) = 0;
  virtual void post(std::function<void()> work) = 0;
};

}  // namespace quarnel
