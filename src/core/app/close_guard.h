#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>

namespace quarnel {

// Keeps the main window open until its page has asked the user, unless the page
// stays silent: a second close request more than 4 s after an unanswered one passes.
class CloseGuard {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  bool allows_close(TimePoint now);
  void prompt_shown(TimePoint now);
  void cancelled();

  void confirm() { confirmed_.store(true); }
  bool confirmed() const { return confirmed_.load(); }

 private:
  struct Pending {
    TimePoint at;
    bool prompt_shown = false;
  };
  std::mutex mutex_;
  std::optional<Pending> pending_;
  std::atomic<bool> confirmed_{false};  // read by the window-event hook without the lock
};

}  // namespace quarnel
