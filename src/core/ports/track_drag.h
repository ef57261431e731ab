#pragma once

#include <optional>
#include <string>

namespace quarnel {

// Runs the operating system's drag of one file out of a window, on the event-loop
// thread; returns when the file was dropped or the drag cancelled (nothing), or
// with the error text when the drag could not start.
class DragPerformer {
 public:
  virtual ~DragPerformer() = default;
  virtual std::optional<std::string> drag_file(const std::string& window_label, const std::string& plain_path) = 0;
};

// Whether a canonical path lies on a network drive or share.
class NetworkVolumes {
 public:
  virtual ~NetworkVolumes() = default;
  virtual bool is_network(const std::string& plain_path) const = 0;
};

}  // namespace quarnel
