#include <windows.h>

#include "platform/error_mode.h"

namespace quarnel::platform {

QuietMediaErrors::QuietMediaErrors() {
  DWORD former = 0;
  const DWORD current = GetThreadErrorMode();
  changed_ = SetThreadErrorMode(current | SEM_FAILCRITICALERRORS, &former) != FALSE;
  former_mode_ = former;
}

QuietMediaErrors::~QuietMediaErrors() {
  if (changed_) SetThreadErrorMode(static_cast<DWORD>(former_mode_), nullptr);
}

}  // namespace quarnel::platform
