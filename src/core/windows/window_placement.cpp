/*
 * Computes window positions and sizes in physical pixels from the monitors the caller passes in;
 * it keeps no state and moves nothing itself. restored_placement checks the saved record, picks a
 * monitor, scales and limits the size, and only then limits the position, since the room left for
 * the edges depends on the final size. A refusal is an empty optional.
 */
#include "core/windows/window_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quarnel {

namespace {

bool holds(const Monitor& monitor, PhysicalPoint point) {
  // 64-bit sums, because position plus size can pass the 32-bit range.
  const std::int64_t left = monitor.position.x;
  const std::int64_t top = monitor.position.y;
  return point.x >= left && point.x < left + monitor.size.width && point.y >= top &&
         point.y < top + monitor.size.height;
}

// Saved length scaled to the monitor, kept between a floor and the monitor's room.
std::uint32_t clamped_length(double saved, double ratio, std::uint32_t monitor_length, std::int64_t margin,
                             double floor_logical, std::int64_t least, double monitor_scale) {
  const double maximum = static_cast<double>(std::max<std::int64_t>(monitor_length - margin, least));
  // Taking the smaller value keeps the bounds in order, as std::clamp requires. Saved 430 at ratio
  // 0.5 with floor 320 and scale 1 on a 1920 monitor gives 215, raised to 320.
  const double minimum = std::min(floor_logical * monitor_scale, maximum);
  return static_cast<std::uint32_t>(std::round(std::clamp(saved * ratio, minimum, maximum)));
}

std::int32_t clamped_edge(std::int32_t saved, std::int32_t start, std::uint32_t monitor_length,
                          std::uint32_t window_length, std::int64_t margin) {
  // With no room left the edge falls back to `start`. Monitor 1920, window 430 and margin 12 leave
  // 1478, so a saved 1800 becomes 1478 when `start` is 0.
  const std::int64_t room = std::max<std::int64_t>(std::int64_t{monitor_length} - window_length - margin, 0);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(saved, start, start + room));
}

}  // namespace

std::optional<Monitor> monitor_at_point(const std::vector<Monitor>& monitors, PhysicalPoint point) {
  for (const Monitor& monitor : monitors)
    if (holds(monitor, point)) return monitor;
  return std::nullopt;
}

std::optional<WindowPlacement> restored_placement(const CompanionGeometry& saved, const std::vector<Monitor>& monitors,
                                                  const std::optional<Monitor>& primary) {
  if (saved.width < 200 || saved.height < 150) return std::nullopt;
  // NaN would pass both range comparisons, so it needs its own test; the lower bound also keeps
  // the division below away from zero.
  if (!std::isfinite(saved.scale_factor) || saved.scale_factor < 0.5 || saved.scale_factor > 8.0) return std::nullopt;
  // The saved top-left corner alone decides the monitor.
  std::optional<Monitor> monitor = monitor_at_point(monitors, {saved.x, saved.y});
  if (!monitor) monitor = primary;
  if (!monitor) return std::nullopt;

  const double ratio = monitor->scale_factor / saved.scale_factor;
  const std::uint32_t width =
      clamped_length(saved.width, ratio, monitor->size.width, 24, 320.0, 200, monitor->scale_factor);
  const std::uint32_t height =
      clamped_length(saved.height, ratio, monitor->size.height, 70, 240.0, 150, monitor->scale_factor);
  return WindowPlacement{{clamped_edge(saved.x, monitor->position.x, monitor->size.width, width, 12),
                          clamped_edge(saved.y, monitor->position.y, monitor->size.height, height, 48)},
                         {width, height}};
}

std::optional<PhysicalPoint> snapped_position(const Monitor& monitor, PhysicalSize outer_size,
                                              const std::string& side) {
  const std::int32_t y = monitor.position.y + 12;
  if (side == "left") return PhysicalPoint{monitor.position.x + 12, y};
  if (side == "right") {
    const auto right =
        static_cast<std::int32_t>(std::int64_t{monitor.position.x} + monitor.size.width - outer_size.width - 12);
    return PhysicalPoint{right, y};
  }
  return std::nullopt;
}

}  // namespace quarnel
