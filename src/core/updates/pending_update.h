#pragma once

#include <mutex>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

namespace quarnel {

// The update found by the last check (version, notes, date, download address,
// signature), kept for the install command. Empty: nothing to install.
class PendingUpdate {
 public:
  // A check's outcome replaces whatever was held, "nothing found" included.
  void replace(std::optional<nlohmann::json> update) {
    std::lock_guard lock(mutex_);
    update_ = std::move(update);
  }
  // An install attempt consumes the update, whatever follows.
  std::optional<nlohmann::json> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(update_, std::nullopt);
  }

 private:
  std::mutex mutex_;
  std::optional<nlohmann::json> update_;
};

}  // namespace quarnel
