#pragma once

#include <optional>
#include <string>

namespace quarnel {

// The framework's windows as the core sees them. Every call happens on the
// event-loop thread. Error results are the framework's display texts.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  virtual bool exists(const std::string& label) const = 0;
  virtual std::optional<std::string> close(const std::string& label) = 0;
  virtual std::optional<std::string> hide(const std::string& label) = 0;
  virtual std::optional<std::string> set_skip_taskbar(const std::string& label, bool skip) = 0;
  virtual void exit_application(int code) = 0;
};

}  // namespace quarnel
