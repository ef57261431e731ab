#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/records/result.h"

namespace quarnel {

struct WindowDefinition;

// A rectangle or size on the desktop, in physical pixels.
struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Screen rectangles and sizes in physical pixels.
struct PhysicalPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PhysicalPoint&) const = default;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

struct Monitor {
  std::string name;
  PhysicalPoint position;
  PhysicalSize size;
  PhysicalPoint work_position;
  PhysicalSize work_size;
  double scale_factor = 1.0;
};

// What the framework reports of one window at a time.
struct WindowState {
  PhysicalPoint outer_position;
  PhysicalSize inner_size;
  PhysicalSize outer_size;
  double scale_factor = 1.0;
  bool visible = false;
  bool minimised = false;
  bool always_on_top = false;
};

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

  virtual std::optional<std::string> create(const WindowDefinition& definition) = 0;
  virtual std::optional<std::string> show(const std::string& label) = 0;
  virtual std::optional<std::string> unminimize(const std::string& label) = 0;
  virtual std::optional<std::string> minimise(const std::string& label) = 0;
  virtual std::optional<std::string> focus(const std::string& label) = 0;
  virtual std::optional<std::string> set_title(const std::string& label, const std::string& title) = 0;
  virtual std::optional<std::string> set_always_on_top(const std::string& label, bool on) = 0;
  // Puts the window at the top of its band without taking the focus.
  virtual std::optional<std::string> raise_without_focus(const std::string& label) = 0;
  virtual std::optional<std::string> set_logical_size(const std::string& label, int width, int height) = 0;
  virtual std::optional<std::string> set_inner_size(const std::string& label, PhysicalSize size) = 0;
  virtual std::optional<std::string> set_outer_position(const std::string& label, PhysicalPoint position) = 0;
  virtual Result<WindowState> state(const std::string& label) const = 0;
  // The monitor the window is on; none when the framework cannot tell.
  virtual Result<std::optional<Monitor>> current_monitor(const std::string& label) const = 0;
  virtual Result<std::vector<Monitor>> monitors() const = 0;
  virtual std::optional<Monitor> primary_monitor() const = 0;
};

}  // namespace quarnel
