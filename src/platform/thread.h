#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "platform/files.h"

namespace quarnel::platform {

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it to
// finish. Returns false, without running `work`, when the thread cannot be created.
bool run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work);

// While it lives, the calling thread's critical-error dialogs are off, so that an
// offline, removed or empty drive fails quietly instead of asking for a disk; the
// former mode comes back when it is destroyed. Systems without such dialogs do nothing.
class QuietCriticalErrors {
 public:
  QuietCriticalErrors();
  ~QuietCriticalErrors();
  QuietCriticalErrors(const QuietCriticalErrors&) = delete;
  QuietCriticalErrors& operator=(const QuietCriticalErrors&) = delete;

  // The error of switching the mode, when that failed (nothing is restored then).
  const std::optional<OsErrorCode>& failure() const { return failure_; }
  // The mode in force before, as the system numbers it.
  unsigned previous_mode() const { return previous_mode_; }

 private:
  unsigned previous_mode_ = 0;
  std::optional<OsErrorCode> failure_;
};

}  // namespace quarnel::platform
