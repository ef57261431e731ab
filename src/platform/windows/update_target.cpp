/*
 * Gives the fixed key of this platform's updates.
 */
#include "platform/update_target.h"

namespace quarnel::platform {

std::string_view update_platform_key() { return "windows-x86_64"; }

}  // namespace quarnel::platform
