/*
 * Ends the process when a state type was never registered, naming it on stderr.
 */
#include "core/app/state_registry.h"

namespace quarnel {

void fail_unregistered_state(const char* type_name) {
  std::fprintf(stderr, "state object not registered: %s\n", type_name);
  std::abort();
}

}  // namespace quarnel
