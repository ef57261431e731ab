#pragma once

#include <cstdint>

namespace quarnel::platform {

std::uint32_t current_process_id();

}  // namespace quarnel::platform
