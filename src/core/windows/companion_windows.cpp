/*
 * Keeps companion windows on top and carries their geometry from one opening to the next. What
 * save_window_geometry writes is what clamp_window_placement later reads back for the same label.
 */
#include "core/windows/companion_windows.h"

#include "core/windows/companion_files.h"
#include "core/windows/window_placement.h"

namespace quarnel {

std::optional<std::string> keep_coach_window_on_top(WindowHost& windows, const std::filesystem::path& app_data,
                                                    const std::string& label) {
  // The pin is read from the stored file, not from the window. With no readable file it counts as
  // pinned.
  if (!load_window_pinned(app_data, label)) return std::nullopt;
  const auto state = windows.state(label);
  if (!state) return state.error();
  if (state->minimised || !state->visible) return std::nullopt;
  // Re-setting the hint on a shown window hides and re-shows it, which moves the
  // focus and would bring us straight back here.
  if (!state->always_on_top) {
    if (auto refused = windows.set_always_on_top(label, true)) return refused;
  }
  return windows.raise_without_focus(label);
}

void save_window_geometry(WindowHost& windows, const std::filesystem::path& app_data, const std::string& label) {
  const auto state = windows.state(label);
  const auto path = companion_geometry_path(app_data, label);
  // Without a window state or a path nothing is written, so an earlier record stays as it was.
  if (!state || !path) return;
  const CompanionGeometry geometry{state->outer_position.x, state->outer_position.y, state->inner_size.width,
                                   state->inner_size.height, state->scale_factor};
  write_whole_file(*path, write_companion_geometry(geometry));
}

void clamp_window_placement(WindowHost& windows, const std::filesystem::path& app_data, const std::string& label) {
  const auto saved = load_window_geometry(app_data, label);
  if (!saved) return;
  const auto listed = windows.monitors();
  // A failed monitor listing is passed on as an empty list; restored_placement then decides with
  // the primary monitor. No placement leaves the window where it was created.
  const auto placement =
      restored_placement(*saved, listed ? *listed : std::vector<Monitor>{}, windows.primary_monitor());
  if (!placement) return;
  windows.set_inner_size(label, placement->inner_size);
  windows.set_outer_position(label, placement->position);
}

}  // namespace quarnel
