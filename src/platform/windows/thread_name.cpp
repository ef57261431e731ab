/*
 * Names the calling thread through SetThreadDescription, found at run time, and answers false
 * where that function is missing, the name is too long or the call fails.
 */
#include <windows.h>

#include <vector>

#include "platform/thread_name.h"

namespace quarnel::platform {

namespace {

using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);

// Looked up at run time: older systems and some SDK headers lack it.
SetDescription set_description() {
  // The lookup happens once, and a null result is kept too.
  static const auto function = reinterpret_cast<SetDescription>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  return function;
}

}  // namespace

std::size_t thread_name_limit() { return 32767; }

bool set_current_thread_name(const std::string& name) {
  const SetDescription set = set_description();
  // The limit is compared with UTF-8 bytes; UTF-16 never needs more units than that, so a name
  // that passes also fits once converted.
  if (!set || name.size() > thread_name_limit()) return false;
  const int size = static_cast<int>(name.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, name.data(), size, nullptr, 0);
  // The extra element is the terminator, which a conversion with an explicit length does not
  // write. An empty name leaves just that.
  std::vector<wchar_t> wide(static_cast<std::size_t>(length) + 1, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, name.data(), size, wide.data(), length);
  return SUCCEEDED(set(GetCurrentThread(), wide.data()));
}

}  // namespace quarnel::platform
