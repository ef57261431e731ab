#include "platform/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace quarnel::platform {

namespace {

std::optional<OsErrorCode> last_error() { return errno; }

std::optional<OsErrorCode> write_all_and_sync(int fd, std::string_view bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return last_error();
  return std::nullopt;
}

std::optional<OsErrorCode> write_with_flags(const std::filesystem::path& path, std::string_view bytes, int flags) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, 0644);
  if (fd < 0) return last_error();
  auto failed = write_all_and_sync(fd, bytes);
  if (::close(fd) != 0 && !failed) failed = last_error();
  return failed;
}

// A rename is durable only once the folder that holds the entry is on the disk.
std::optional<OsErrorCode> sync_folder_of(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return last_error();
  std::optional<OsErrorCode> failed;
  if (::fsync(fd) != 0) failed = last_error();
  ::close(fd);
  return failed;
}

std::optional<OsErrorCode> copy_synced(const std::filesystem::path& from, const std::filesystem::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return last_error();
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(in);
      return error;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(in);
  return write_file_synced(to, bytes);
}

// Kernel-side copy where the file systems allow it, plain reads and writes otherwise.
std::optional<OsErrorCode> copy_content(int in, int out) {
  for (;;) {
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
    if (n == 0) return std::nullopt;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) break;
    return last_error();
  }
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0) return std::nullopt;
    std::size_t written = 0;
    while (written < static_cast<std::size_t>(n)) {
      const ssize_t w = ::write(out, buffer + written, static_cast<std::size_t>(n) - written);
      if (w < 0) {
        if (errno == EINTR) continue;
        return last_error();
      }
      written += static_cast<std::size_t>(w);
    }
  }
}

}  // namespace

std::optional<OsErrorCode> write_file_synced(const std::filesystem::path& path, std::string_view bytes) {
  return write_with_flags(path, bytes, O_CREAT | O_TRUNC);
}

std::optional<OsErrorCode> create_new_file_synced(const std::filesystem::path& path, std::string_view bytes) {
  return write_with_flags(path, bytes, O_CREAT | O_EXCL);
}

std::optional<OsErrorCode> replace_file_write_through(const std::filesystem::path& from,
                                                      const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
  return sync_folder_of(to);
}

std::optional<OsErrorCode> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return sync_folder_of(to);
  if (errno != EINVAL && errno != ENOSYS) return last_error();
  // File systems without the no-replace flag: a hard link fails when `to` exists.
  if (::link(from.c_str(), to.c_str()) != 0) return last_error();
  if (::unlink(from.c_str()) != 0) return last_error();
  return sync_folder_of(to);
}

std::optional<OsErrorCode> copy_file_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return last_error();
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    return error;
  }
  std::optional<OsErrorCode> failed = copy_content(in, out);
  if (::close(out) != 0 && !failed) failed = last_error();
  ::close(in);
  // The file is ours (created exclusively above): a partial copy must not stay.
  if (failed) ::unlink(to.c_str());
  return failed;
}

std::optional<OsErrorCode> keep_copy(const std::filesystem::path& existing, const std::filesystem::path& copy) {
  if (::unlink(copy.c_str()) != 0 && errno != ENOENT) return last_error();
  if (::link(existing.c_str(), copy.c_str()) == 0) return sync_folder_of(copy);
  if (errno != EPERM && errno != EXDEV && errno != EMLINK && errno != ENOTSUP) return last_error();
  return copy_synced(existing, copy);
}

}  // namespace quarnel::platform
