#pragma once

#include <cstddef>
#include <string>

namespace quarnel::platform {

// The longest thread name the system keeps, in bytes.
std::size_t thread_name_limit();

// Names the calling thread (seen in debuggers and process lists). False when the
// system refused the name; the thread runs on unnamed.
bool set_current_thread_name(const std::string& name);

}  // namespace quarnel::platform
