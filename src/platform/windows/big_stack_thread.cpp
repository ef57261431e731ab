#include <process.h>
#include <windows.h>

#include "platform/thread.h"

namespace quarnel::platform {

namespace {

unsigned __stdcall run_work(void* work) {
  (*static_cast<const std::function<void()>*>(work))();
  return 0;
}

}  // namespace

bool run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work) {
  const auto handle =
      _beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), run_work, const_cast<std::function<void()>*>(&work),
                     STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == 0) return false;
  WaitForSingleObject(reinterpret_cast<HANDLE>(handle), INFINITE);
  CloseHandle(reinterpret_cast<HANDLE>(handle));
  return true;
}

}  // namespace quarnel::platform
