/*
 * Adds SEM_FAILCRITICALERRORS to the calling thread's error mode for the object's lifetime, so it
 * must be destroyed on the thread that created it.
 */
#include <windows.h>

#include "platform/thread.h"

namespace quarnel::platform {

QuietCriticalErrors::QuietCriticalErrors() {
  DWORD previous = 0;
  if (!SetThreadErrorMode(GetThreadErrorMode() | SEM_FAILCRITICALERRORS, &previous)) {
    failure_ = static_cast<OsErrorCode>(GetLastError());
    return;
  }
  previous_mode_ = previous;
}

QuietCriticalErrors::~QuietCriticalErrors() {
  // After a failed change there is no earlier mode to restore.
  if (!failure_) SetThreadErrorMode(previous_mode_, nullptr);
}

}  // namespace quarnel::platform
