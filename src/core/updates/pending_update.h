#pragma once

#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

namespace quarnel {

// The update found by the last check, kept for the install command.
class PendingUpdate {
 public:
  void set(std::optional<nlohmann::json> update) {
    std::lock_guard lock(mutex_);
    update_ = std::move(update);
  }
  std::optional<nlohmann::json> get() const {
    std::lock_guard lock(mutex_);
    return update_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<nlohmann::json> update_;
};

}  // namespace quarnel
