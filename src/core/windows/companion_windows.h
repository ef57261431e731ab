#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/ports/windows.h"

namespace quarnel {

// Companion-window rules used by the window-event hook and the window commands.
// They run on the event-loop thread.

// Pushes a pinned, shown coach window back to the top without taking the focus.
std::optional<std::string> keep_coach_window_on_top(WindowHost& windows, const std::filesystem::path& app_data,
                                                    const std::string& label);
// Stores where a companion window is being closed; never fails.
void save_window_geometry(WindowHost& windows, const std::filesystem::path& app_data, const std::string& label);
// Puts a new companion window back where it was last closed, clamped to today's monitors; never fails.
void clamp_window_placement(WindowHost& windows, const std::filesystem::path& app_data, const std::string& label);

}  // namespace quarnel
