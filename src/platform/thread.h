#pragma once

#include <cstddef>
#include <functional>

namespace quarnel::platform {

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it to
// finish. Returns false, without running `work`, when the thread cannot be created.
bool run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work);

}  // namespace quarnel::platform
