#pragma once

#include <string>

#include "core/config/app_config.h"

namespace quarnel {

// The hidden engine window: never shown, never focused, off the taskbar.
WindowDefinition live_service_window();
// "live-float" or "live-coach", kept above other windows when pinned.
WindowDefinition companion_window(const std::string& label, bool pinned);

}  // namespace quarnel
