#pragma once

#include <string>

#include "core/bridge/bridge_manager.h"
#include "core/dispatch/answer.h"

namespace quarnel {

class Dispatcher;

// The pages' way to the bridge service; each answers the command's JSON or its error text.
Answer bridge_read(BridgeManager& manager, const std::string& route);
Answer bridge_capture(BridgeManager& manager, const std::string& action);
Answer bridge_ensure(BridgeManager& manager);
Answer bridge_lifecycle(BridgeManager& manager, bool enabled, bool confirmed, const std::string& window_label);
Answer bridge_bundle_status(BridgeManager& manager);

void bind_bridge_commands(Dispatcher& dispatcher);

}  // namespace quarnel
