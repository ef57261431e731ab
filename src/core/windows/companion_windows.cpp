#include "core/windows/companion_windows.h"

namespace quarnel {

std::optional<std::string> keep_coach_window_on_top(WindowHost&, const std::string&) { return std::nullopt; }

void save_window_geometry(WindowHost&, const std::string&) {}

}  // namespace quarnel
