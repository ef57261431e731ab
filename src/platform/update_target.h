#pragma once

#include <string_view>

namespace quarnel::platform {

// The update manifest's "platforms" key of this build: "linux-x86_64", "windows-x86_64".
std::string_view update_platform_key();

}  // namespace quarnel::platform
