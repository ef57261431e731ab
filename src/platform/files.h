#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace quarnel::platform {

// Operating-system error numbers: errno here, the system error code on Windows.
// Every call answers nothing on success or the error number of the failed step.
using OsErrorCode = int;

// The system's message for an error number, trailing white space removed, then
// " (os error N)".
std::string os_error_text(OsErrorCode code);

// The standard kind name of an error number ("NotFound", "PermissionDenied", ...,
// "Uncategorized" for the rest).
std::string_view os_error_kind(OsErrorCode code);

// The system's error number behind an error of the standard library (whose
// emulated calls report C library numbers on Windows), or nothing when the error
// does not come from the system.
std::optional<OsErrorCode> os_error_code(const std::error_code& error);

// Creates or truncates the file, writes all bytes and flushes them to the disk.
std::optional<OsErrorCode> write_file_synced(const std::filesystem::path& path, std::string_view bytes);

// Creates the file only when no file of that name exists (nothing is overwritten),
// writes all bytes and flushes them to the disk.
std::optional<OsErrorCode> create_new_file_synced(const std::filesystem::path& path, std::string_view bytes);

// Moves `from` over `to` in one step (an existing `to` is replaced) and flushes the
// folder entry to the disk, so that after a crash `to` is either the old or the new file.
std::optional<OsErrorCode> replace_file_write_through(const std::filesystem::path& from,
                                                      const std::filesystem::path& to);

// Moves `from` to `to` only when `to` does not exist; never replaces a file.
std::optional<OsErrorCode> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Copies `from` to a new file `to`, created only when no file of that name exists
// (nothing is overwritten). A copy that fails part-way removes what it wrote of `to`.
std::optional<OsErrorCode> copy_file_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Makes `copy` hold the current content of `existing` without touching `existing`
// (a hard link where the file system has them, a synced copy otherwise); a former
// `copy` is replaced.
std::optional<OsErrorCode> keep_copy(const std::filesystem::path& existing, const std::filesystem::path& copy);

struct FileMetadata {
  bool is_directory = false;
  // A link that names another object (a symbolic link here; on Windows a reparse
  // point with the name-surrogate bit: symbolic links, junctions, mounted volumes).
  bool is_name_surrogate = false;
  std::uint64_t size = 0;
  std::int64_t modified_ms = 0;  // may lie before the epoch
};

// Metadata of a path, following a final link or not.
std::optional<OsErrorCode> file_metadata(const std::filesystem::path& path, bool follow_links, FileMetadata& out);

// Whether an entry of a listing is a folder and whether it is a name-surrogate
// link, without following it; `size` and `modified_ms` are left alone. Taken from
// the listing's own data where the system keeps it there.
std::optional<OsErrorCode> listed_entry_type(const std::filesystem::directory_entry& entry, FileMetadata& out);

// The final path of the object `path` names, every link resolved; on Windows in
// the verbatim form ("\\?\D:\Music", "\\?\UNC\server\share").
std::optional<OsErrorCode> canonical_path(const std::filesystem::path& path, std::filesystem::path& out);

// The identity of the object a path names, as three numbers: the volume (device)
// and the high and low halves of the file's index (inode). Opening never blocks,
// also on special files.
struct FileIdentity {
  std::uint32_t volume = 0;
  std::uint32_t index_high = 0;
  std::uint32_t index_low = 0;
};
std::optional<OsErrorCode> file_identity(const std::filesystem::path& path, FileIdentity& out);

enum class SeekOrigin { Start, End, Current };

// A file opened for reading; opening never blocks on special files. Closed on destruction.
class ReadFile {
 public:
  ReadFile() = default;
  ReadFile(ReadFile&& other) noexcept;
  ReadFile& operator=(ReadFile&& other) noexcept;
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;
  ~ReadFile();

  static std::optional<OsErrorCode> open(const std::filesystem::path& path, ReadFile& out);
  bool is_open() const { return handle_ != kClosed; }
  std::optional<OsErrorCode> metadata(FileMetadata& out) const;
  // Reads up to `size` bytes at the current position; 0 at the end of the file.
  std::optional<OsErrorCode> read(char* buffer, std::size_t size, std::size_t& got);
  std::optional<OsErrorCode> seek(SeekOrigin origin, std::int64_t offset, std::uint64_t& position);

 private:
  // A file descriptor, or a Windows HANDLE (whose invalid value is also -1).
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
};

}  // namespace quarnel::platform
