/*
 * Replaces `fdopendir` and `open` for the whole test binary, so chosen paths meet faults while the
 * rest reach the C library. Tests add paths to two locked sets, and both replacements look them up
 * on every call.
 */
#include "support/faulty_files.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <mutex>
#include <set>
#include <string>

namespace quarnel::testing_support {

namespace {

struct Faults {
  std::mutex mutex;
  std::set<std::string> refused_listings;
  std::set<std::string> blocking_opens;
};

Faults& faults() {
  static Faults* const state = new Faults();  // used by system calls until the process ends
  return *state;
}

// `kind` picks which of the two sets is searched. Paths match as exact text, with no normalising.
bool has_fault(std::set<std::string> Faults::*kind, const std::string& path) {
  Faults& state = faults();
  std::lock_guard lock(state.mutex);
  return (state.*kind).count(path) > 0;
}

// Linux keeps a link to each open file there. It gives the resolved absolute path, so
// `refuse_listing` needs the folder in that form.
std::string path_of_descriptor(int fd) {
  char target[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

void refuse_listing(const std::filesystem::path& folder) {
  std::lock_guard lock(faults().mutex);
  faults().refused_listings.insert(folder.string());
}

void block_on_open(const std::filesystem::path& file) {
  std::lock_guard lock(faults().mutex);
  faults().blocking_opens.insert(file.string());
}

void clear_file_faults() {
  std::lock_guard lock(faults().mutex);
  faults().refused_listings.clear();
  faults().blocking_opens.clear();
}

}  // namespace quarnel::testing_support

using quarnel::testing_support::Faults;

// The standard library lists folders with fdopendir; the test binary's definition
// comes first, so every listing passes here.
extern "C" DIR* fdopendir(int fd) {
  // RTLD_NEXT finds the definition after this one; a plain call would come back here.
  static auto* const real = reinterpret_cast<DIR* (*)(int)>(dlsym(RTLD_NEXT, "fdopendir"));
  if (quarnel::testing_support::has_fault(&Faults::refused_listings,
                                          quarnel::testing_support::path_of_descriptor(fd))) {
    errno = EACCES;
    return nullptr;
  }
  return real(fd);
}

extern "C" int open(const char* path, int flags, ...) {
  static auto* const real = reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, "open"));
  mode_t mode = 0;
  // The mode argument exists just for these flags. O_TMPFILE has several bits, so all must be set.
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, unsigned int));
    va_end(args);
  }
  // Without this flag, opening a pipe for reading waits for a writer.
  if (quarnel::testing_support::has_fault(&Faults::blocking_opens, path)) flags &= ~O_NONBLOCK;
  return real(path, flags, mode);
}
