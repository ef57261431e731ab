#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/ports/windows.h"

namespace quarnel {

class Dispatcher;
class RoadmapContent;
struct HostServices;
struct WindowDefinition;

inline constexpr std::size_t kRoadmapMaxBytes = 8'388'608;

// Why a road-map text cannot be stored, or nothing when it can.
std::optional<std::string> roadmap_refusal(std::string_view html);

// The window title: control characters skipped, 80 characters kept, trimmed, after the prefix.
std::string roadmap_window_title(std::string_view title);

WindowDefinition roadmap_window_definition(const std::string& title);

// Where a window of `size` goes to sit centred on `monitor` (never left of or above it).
ScreenRect centred_on(const ScreenRect& monitor, const ScreenRect& size);

// Stores the text and opens or refreshes the "roadmap" window; window work on the event loop.
std::optional<std::string> open_roadmap_window(HostServices& services, const std::string& html,
                                               const std::string& title);

void bind_roadmap_commands(Dispatcher& dispatcher);

}  // namespace quarnel
