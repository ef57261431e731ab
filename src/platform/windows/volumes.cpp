#include "platform/volumes.h"

namespace quarnel::platform {

// A volume mounted in a folder is a name-surrogate reparse point, which the walk
// already passes over from the listing's data.
bool is_mount_point(const std::filesystem::path&) { return false; }

}  // namespace quarnel::platform
