/*
 * Fixes the path rules at compile time through _WIN32.
 */
#include "platform/platform.h"

namespace quarnel::platform {

PathRules native_path_rules() {
#ifdef _WIN32
  return PathRules::Windows;
#else
  return PathRules::Posix;
#endif
}

}  // namespace quarnel::platform
