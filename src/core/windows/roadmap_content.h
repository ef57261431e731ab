#pragma once

#include <mutex>
#include <string>

namespace quarnel {

// The road-map HTML shown by the "roadmap" window.
class RoadmapContent {
 public:
  void set(std::string html) {
    std::lock_guard lock(mutex_);
    html_ = std::move(html);
  }
  std::string get() const {
    std::lock_guard lock(mutex_);
    return html_;
  }

 private:
  mutable std::mutex mutex_;
  std::string html_;
};

}  // namespace quarnel
