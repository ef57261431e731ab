#pragma once

#include <string>

#include "platform/files.h"

namespace quarnel::platform {

// The system's message with its trailing white space removed, then " (os error N)".
std::string with_os_error_code(std::string message, OsErrorCode code);

}  // namespace quarnel::platform
