#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/ports/windows.h"
#include "core/records/stored_records.h"

namespace quarnel {

struct WindowPlacement {
  PhysicalPoint position;
  PhysicalSize inner_size;
  bool operator==(const WindowPlacement&) const = default;
};

// The first monitor whose full rectangle holds the point (left and top edges in).
std::optional<Monitor> monitor_at_point(const std::vector<Monitor>& monitors, PhysicalPoint point);

// Where a saved companion window goes back on today's monitors: none when the record
// is out of range or there is no monitor to put it on.
std::optional<WindowPlacement> restored_placement(const CompanionGeometry& saved, const std::vector<Monitor>& monitors,
                                                  const std::optional<Monitor>& primary);

// The left edge of a window snapped to a side of its monitor; none for an unknown side.
std::optional<PhysicalPoint> snapped_position(const Monitor& monitor, PhysicalSize outer_size, const std::string& side);

}  // namespace quarnel
