#include <pthread.h>

#include "platform/thread_name.h"

namespace quarnel::platform {

std::size_t thread_name_limit() { return 15; }  // 16 bytes with the final NUL

bool set_current_thread_name(const std::string& name) {
  if (name.size() > thread_name_limit()) return false;
  return pthread_setname_np(pthread_self(), name.c_str()) == 0;
}

}  // namespace quarnel::platform
