/*
 * Implements metadata, path and identity queries and the ReadFile class on POSIX calls. Functions
 * return errno on failure and fill their output parameter on success; fill turns a stat result
 * into FileMetadata for both paths and open files. ReadFile owns one descriptor, passes it on when
 * moved and closes it on destruction.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/files.h"

namespace quarnel::platform {

namespace {

void fill(const struct stat& info, FileMetadata& out) {
  out.is_directory = S_ISDIR(info.st_mode);
  // Can be true only after lstat, since stat and fstat on an opened file describe the link's
  // target.
  out.is_name_surrogate = S_ISLNK(info.st_mode);
  out.size = static_cast<std::uint64_t>(info.st_size);
  // Nanoseconds count forward even before the epoch: -1 s and 500000000 ns give -1000 + 500 = -500
  // ms.
  out.modified_ms = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

int descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

std::optional<OsErrorCode> file_metadata(const std::filesystem::path& path, bool follow_links, FileMetadata& out) {
  struct stat info;
  const int rc = follow_links ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  if (rc != 0) return errno;
  fill(info, out);
  return std::nullopt;
}

std::optional<OsErrorCode> listed_entry_type(const std::filesystem::directory_entry& entry, FileMetadata& out) {
  // The entry's own type tests use the type the listing gave (symlink_status() would
  // stat every entry); only a listing without types makes them ask the disk.
  std::error_code error;
  out.is_name_surrogate = entry.is_symlink(error);
  if (error) return error.value();
  // is_directory follows links, so the first test keeps a link to a folder from counting as a
  // folder.
  out.is_directory = !out.is_name_surrogate && entry.is_directory(error);
  if (error) return error.value();
  return std::nullopt;
}

std::optional<OsErrorCode> canonical_path(const std::filesystem::path& path, std::filesystem::path& out) {
  // realpath allocates the result with malloc when given a null buffer, hence the release through
  // free.
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return errno;
  out = resolved.get();
  return std::nullopt;
}

std::optional<OsErrorCode> file_identity(const std::filesystem::path& path, FileIdentity& out) {
  // O_PATH opens folders and files alike without reading them.
  const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat info;
  const int rc = ::fstat(fd, &info);
  // Saved before close, which may change errno.
  const int error = errno;
  ::close(fd);
  if (rc != 0) return error;
  const auto device = static_cast<std::uint64_t>(info.st_dev);
  const auto inode = static_cast<std::uint64_t>(info.st_ino);
  // Folds the 64-bit device number into 32 bits by XOR of its halves, so distinct devices could in
  // principle share a value. The inode is split without loss: 0x100000002 gives high 1 and low 2.
  out.volume = static_cast<std::uint32_t>(device ^ (device >> 32));
  out.index_high = static_cast<std::uint32_t>(inode >> 32);
  out.index_low = static_cast<std::uint32_t>(inode);
  return std::nullopt;
}

// The source is left closed, so the descriptor has one owner and is closed once.
ReadFile::ReadFile(ReadFile&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}

ReadFile& ReadFile::operator=(ReadFile&& other) noexcept {
  // Without this test a self-move would close the descriptor it is meant to keep.
  if (this != &other) {
    if (is_open()) ::close(descriptor(handle_));
    handle_ = std::exchange(other.handle_, kClosed);
  }
  return *this;
}

ReadFile::~ReadFile() {
  if (is_open()) ::close(descriptor(handle_));
}

std::optional<OsErrorCode> ReadFile::open(const std::filesystem::path& path, ReadFile& out) {
  // Non-blocking so that a FIFO named like an audio file cannot hang the caller.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  // Reached only after a successful open: a file `out` already held is closed here, while a failed
  // open leaves it untouched.
  out = ReadFile();
  out.handle_ = fd;
  return std::nullopt;
}

std::optional<OsErrorCode> ReadFile::metadata(FileMetadata& out) const {
  struct stat info;
  if (::fstat(descriptor(handle_), &info) != 0) return errno;
  fill(info, out);
  return std::nullopt;
}

// May return fewer bytes than asked; `got` is set only on success, and a read interrupted by a
// signal is repeated.
std::optional<OsErrorCode> ReadFile::read(char* buffer, std::size_t size, std::size_t& got) {
  for (;;) {
    const ssize_t n = ::read(descriptor(handle_), buffer, size);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return std::nullopt;
    }
    if (errno != EINTR) return errno;
  }
}

std::optional<OsErrorCode> ReadFile::seek(SeekOrigin origin, std::int64_t offset, std::uint64_t& position) {
  const int whence = origin == SeekOrigin::Start ? SEEK_SET : origin == SeekOrigin::End ? SEEK_END : SEEK_CUR;
  const off_t at = ::lseek(descriptor(handle_), static_cast<off_t>(offset), whence);
  // On failure `position` keeps its former value, for example when the file is a pipe and cannot
  // seek.
  if (at < 0) return errno;
  position = static_cast<std::uint64_t>(at);
  return std::nullopt;
}

}  // namespace quarnel::platform
