/*
 * Returns the id Windows gives the calling process, as 32 bits.
 */
#include <windows.h>

#include "platform/process_id.h"

namespace quarnel::platform {

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(GetCurrentProcessId()); }

}  // namespace quarnel::platform
