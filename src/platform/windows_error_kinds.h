#pragma once

#include <string_view>

namespace quarnel::platform {

// The standard kind name of a Windows system error code, the same vocabulary as
// the kinds of errno values ("Uncategorized" for every code the table leaves out).
// Pure data, so it is built and checked on every system.
std::string_view windows_error_kind(int code);

}  // namespace quarnel::platform
