#include "core/app/close_guard.h"

namespace quarnel {

namespace {
constexpr auto silent_page_delay = std::chrono::seconds(4);
}

bool CloseGuard::allows_close(TimePoint now) {
  if (confirmed()) return true;
  std::lock_guard lock(mutex_);
  if (pending_ && !pending_->prompt_shown && now - pending_->at > silent_page_delay) return true;
  pending_ = Pending{now, false};
  return false;
}

void CloseGuard::prompt_shown(TimePoint now) {
  std::lock_guard lock(mutex_);
  pending_ = Pending{now, true};
}

void CloseGuard::cancelled() {
  std::lock_guard lock(mutex_);
  pending_.reset();
}

}  // namespace quarnel
