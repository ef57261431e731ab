#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/windows/handles.h"
#include "platform/windows_file_data.h"

namespace quarnel::platform {

namespace {

using windows::Handle;
using windows::last_error;
using windows::open_existing;

std::int64_t unix_ms(FILETIME time) {
  return unix_ms_from_file_time((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

std::optional<OsErrorCode> read_handle_metadata(HANDLE file, FileMetadata& out) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return last_error();
  FILE_ATTRIBUTE_TAG_INFO tag{};
  const bool has_tag = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                       GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag);
  out.is_directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  out.is_name_surrogate = has_tag && is_name_surrogate(info.dwFileAttributes, tag.ReparseTag);
  out.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  out.modified_ms = unix_ms(info.ftLastWriteTime);
  return std::nullopt;
}

}  // namespace

std::optional<OsErrorCode> file_metadata(const std::filesystem::path& path, bool follow_links, FileMetadata& out) {
  // A file that is no reparse point is the final object, followed or not: one call answers for it.
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return last_error();
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    out.is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    out.is_name_surrogate = false;
    out.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    out.modified_ms = unix_ms(data.ftLastWriteTime);
    return std::nullopt;
  }
  // Attribute access alone is not stopped by another program's sharing mode.
  const Handle file = open_existing(path, FILE_READ_ATTRIBUTES, follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  if (!file.valid()) return last_error();
  return read_handle_metadata(file.get(), out);
}

std::optional<OsErrorCode> listed_entry_type(const std::filesystem::directory_entry& entry, FileMetadata& out) {
  // The standard listing keeps no reparse tag: the entry itself is asked.
  FileMetadata metadata;
  if (auto error = file_metadata(entry.path(), false, metadata)) return error;
  out.is_directory = metadata.is_directory;
  out.is_name_surrogate = metadata.is_name_surrogate;
  return std::nullopt;
}

std::optional<OsErrorCode> canonical_path(const std::filesystem::path& path, std::filesystem::path& out) {
  const Handle file = open_existing(path, FILE_READ_ATTRIBUTES);
  if (!file.valid()) return last_error();
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return last_error();
    if (length < buffer.size()) {
      out = std::filesystem::path(std::wstring(buffer.data(), length));
      return std::nullopt;
    }
    buffer.resize(length + 1);  // the answer was the size needed
  }
}

std::optional<OsErrorCode> file_identity(const std::filesystem::path& path, FileIdentity& out) {
  const Handle file = open_existing(path, FILE_READ_ATTRIBUTES);
  if (!file.valid()) return last_error();
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file.get(), &info)) return last_error();
  out.volume = info.dwVolumeSerialNumber;
  out.index_high = info.nFileIndexHigh;
  out.index_low = info.nFileIndexLow;
  return std::nullopt;
}

namespace {

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

ReadFile::ReadFile(ReadFile&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}

ReadFile& ReadFile::operator=(ReadFile&& other) noexcept {
  if (this != &other) {
    if (is_open()) CloseHandle(native(handle_));
    handle_ = std::exchange(other.handle_, kClosed);
  }
  return *this;
}

ReadFile::~ReadFile() {
  if (is_open()) CloseHandle(native(handle_));
}

std::optional<OsErrorCode> ReadFile::open(const std::filesystem::path& path, ReadFile& out) {
  // Others may go on reading, writing, renaming or deleting the file meanwhile.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, windows::kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_error();
  out = ReadFile();
  out.handle_ = reinterpret_cast<std::intptr_t>(file);
  return std::nullopt;
}

std::optional<OsErrorCode> ReadFile::metadata(FileMetadata& out) const {
  return read_handle_metadata(native(handle_), out);
}

std::optional<OsErrorCode> ReadFile::read(char* buffer, std::size_t size, std::size_t& got) {
  DWORD done = 0;
  const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (!::ReadFile(native(handle_), buffer, chunk, &done, nullptr)) {
    if (GetLastError() != ERROR_HANDLE_EOF) return last_error();
  }
  got = done;
  return std::nullopt;
}

std::optional<OsErrorCode> ReadFile::seek(SeekOrigin origin, std::int64_t offset, std::uint64_t& position) {
  const DWORD method = origin == SeekOrigin::Start ? FILE_BEGIN : origin == SeekOrigin::End ? FILE_END : FILE_CURRENT;
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER at;
  if (!SetFilePointerEx(native(handle_), distance, &at, method)) return last_error();
  position = static_cast<std::uint64_t>(at.QuadPart);
  return std::nullopt;
}

}  // namespace quarnel::platform
