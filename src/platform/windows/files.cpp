/*
 * Writes, replaces, renames and copies files through Win32 calls; the public functions answer
 * nullopt on success and the system's error code otherwise. The two write functions share
 * write_with_disposition and differ only in whether an existing file is emptied or refused;
 * success is reported only after a flush. keep_copy tries a hard link first and falls back to
 * copy_synced where links cannot be made.
 */
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/files.h"
#include "platform/windows/handles.h"

namespace quarnel::platform {

namespace {

using windows::Handle;
using windows::last_error;

std::optional<OsErrorCode> write_all_and_flush(HANDLE file, std::string_view bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    // WriteFile takes a 32-bit count, so one piece is at most 1 GiB: 2.5 GiB goes out as 1, 1 and
    // 0.5 GiB. Empty input skips the loop but is still flushed.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
    DWORD done = 0;
    if (!WriteFile(file, bytes.data() + written, chunk, &done, nullptr)) return last_error();
    written += done;
  }
  if (!FlushFileBuffers(file)) return last_error();
  return std::nullopt;
}

std::optional<OsErrorCode> write_with_disposition(const std::filesystem::path& path, std::string_view bytes,
                                                  DWORD disposition) {
  const Handle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return last_error();
  return write_all_and_flush(file.get(), bytes);
}

// File systems without hard links (FAT, many network shares) answer one of these.
bool lacks_hard_links(OsErrorCode code) {
  return code == ERROR_NOT_SAME_DEVICE || code == ERROR_INVALID_FUNCTION || code == ERROR_NOT_SUPPORTED ||
         code == ERROR_TOO_MANY_LINKS;
}

std::optional<OsErrorCode> copy_synced(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) return last_error();
  // The finished copy is opened again because FlushFileBuffers needs a handle with write access.
  const Handle copy(
      CreateFileW(to.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!copy.valid()) return last_error();
  if (!FlushFileBuffers(copy.get())) return last_error();
  return std::nullopt;
}

}  // namespace

std::optional<OsErrorCode> write_file_synced(const std::filesystem::path& path, std::string_view bytes) {
  return write_with_disposition(path, bytes, CREATE_ALWAYS);
}

std::optional<OsErrorCode> create_new_file_synced(const std::filesystem::path& path, std::string_view bytes) {
  return write_with_disposition(path, bytes, CREATE_NEW);
}

std::optional<OsErrorCode> replace_file_write_through(const std::filesystem::path& from,
                                                      const std::filesystem::path& to) {
  // A file someone has open (a reader of the setting, a virus scanner) cannot be
  // replaced until they close it, a moment later: only that case is tried again.
  constexpr int kTries = 20;
  // There are 19 pauses between 20 tries, so a file that stays blocked holds the caller for about
  // 475 ms before the error is returned.
  constexpr DWORD kPauseMs = 25;
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return std::nullopt;
    const OsErrorCode error = last_error();
    if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt == kTries) return error;
    Sleep(kPauseMs);
  }
}

std::optional<OsErrorCode> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Without MOVEFILE_REPLACE_EXISTING an existing target makes the move fail, and without
  // MOVEFILE_COPY_ALLOWED so does a target on another volume.
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return last_error();
  return std::nullopt;
}

std::optional<OsErrorCode> copy_file_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  const Handle in(CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!in.valid()) return last_error();
  // Set inside the block and acted on after it: `out` shares nothing, so its handle must be closed
  // before the partial file can be deleted.
  std::optional<OsErrorCode> failed;
  {
    // A target that already exists fails here and returns before the delete below, so it stays
    // untouched.
    const Handle out(CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.valid()) return last_error();
    std::string buffer(1 << 20, '\0');
    for (;;) {
      DWORD got = 0;
      if (!::ReadFile(in.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
        failed = last_error();
        break;
      }
      if (got == 0) break;
      DWORD put = 0;
      if (!::WriteFile(out.get(), buffer.data(), got, &put, nullptr)) {
        failed = last_error();
        break;
      }
      if (put != got) {
        failed = ERROR_DISK_FULL;
        break;
      }
    }
  }
  // The file is ours (created new above): a partial copy must not stay.
  if (failed) DeleteFileW(to.c_str());
  return failed;
}

std::optional<OsErrorCode> keep_copy(const std::filesystem::path& existing, const std::filesystem::path& copy) {
  // CreateHardLinkW refuses a name that exists, so an earlier copy is removed first; having none
  // is no error.
  if (!DeleteFileW(copy.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return last_error();
  // The link shares the file's data: replacing `existing` by a move leaves the copy with the old
  // contents, while writing into it in place would change both.
  if (CreateHardLinkW(copy.c_str(), existing.c_str(), nullptr)) return std::nullopt;
  const OsErrorCode error = last_error();
  if (!lacks_hard_links(error)) return error;
  return copy_synced(existing, copy);
}

}  // namespace quarnel::platform
