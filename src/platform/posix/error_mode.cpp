/*
 * Does nothing on construction or destruction, leaving the members unused.
 */
#include "platform/error_mode.h"

namespace quarnel::platform {

QuietMediaErrors::QuietMediaErrors() = default;
QuietMediaErrors::~QuietMediaErrors() = default;

}  // namespace quarnel::platform
