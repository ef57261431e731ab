#pragma once

#include <optional>
#include <string>

#include "core/ports/windows.h"

namespace quarnel {

// Companion-window rules used by the window-event hook. Pinning and geometry
// files come with the live windows; until then both leave the windows as they are.
std::optional<std::string> keep_coach_window_on_top(WindowHost& windows, const std::string& label);
void save_window_geometry(WindowHost& windows, const std::string& label);

}  // namespace quarnel
