#include "platform/thread.h"

namespace quarnel::platform {

// No system dialog here asks for a missing disk.
QuietCriticalErrors::QuietCriticalErrors() = default;
QuietCriticalErrors::~QuietCriticalErrors() = default;

}  // namespace quarnel::platform
