/*
 * Turns system error codes into text and kind names, and std::error_code values into system codes.
 * Text comes from the system's message table, with the code added by with_os_error_code.
 * os_error_code works by category, because the same number means different things in the system
 * and generic categories.
 */
#include <windows.h>

#include <cerrno>
#include <iterator>
#include <utility>

#include "platform/files.h"
#include "platform/os_error_format.h"
#include "platform/windows/handles.h"
#include "platform/windows_error_kinds.h"

namespace quarnel::platform {

std::string os_error_text(OsErrorCode code) {
  wchar_t* message = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&message), 0, nullptr);
  // The text is copied out before LocalFree releases the buffer that FormatMessageW allocated. On
  // failure the length is 0 and `message` stays null, which LocalFree accepts.
  std::string text = length ? windows::utf8_from_wide(std::wstring_view(message, length)) : "Unknown error";
  LocalFree(message);
  return with_os_error_code(std::move(text), code);
}

std::string_view os_error_kind(OsErrorCode code) { return windows_error_kind(code); }

namespace {

// The C library numbers the standard library's emulated calls set, as the system
// codes the rest of the program knows.
constexpr std::pair<int, DWORD> kErrnoCodes[] = {
    {ENOENT, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {ENOTDIR, ERROR_DIRECTORY},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENOSPC, ERROR_DISK_FULL},
    {EBUSY, ERROR_BUSY},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {EROFS, ERROR_WRITE_PROTECT},
    {ENOSYS, ERROR_CALL_NOT_IMPLEMENTED},
};

}  // namespace

std::optional<OsErrorCode> os_error_code(const std::error_code& error) {
  if (error.category() == std::system_category()) return error.value();
  // A category other than these two has numbers of its own meaning, so no code is given.
  if (error.category() != std::generic_category()) return std::nullopt;
  for (const auto& [number, code] : kErrnoCodes)
    if (number == error.value()) return static_cast<OsErrorCode>(code);
  // A generic number missing from the table still yields a code: ENOSPC becomes ERROR_DISK_FULL,
  // but EPIPE ends here.
  return static_cast<OsErrorCode>(ERROR_GEN_FAILURE);
}

}  // namespace quarnel::platform
