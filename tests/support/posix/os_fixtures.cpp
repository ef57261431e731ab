/*
 * Puts awkward filesystem objects in place for tests: each function returns nullopt on success, or
 * a text when it cannot, while the std::filesystem calls here throw on failure.
 */
#include "support/os_fixtures.h"

#include <sys/stat.h>
#include <unistd.h>

namespace quarnel::testing_support {

std::optional<std::string> make_symlink(const std::filesystem::path& target, const std::filesystem::path& link,
                                        bool to_directory) {
  if (to_directory) std::filesystem::create_directory_symlink(target, link);
  else std::filesystem::create_symlink(target, link);
  return std::nullopt;
}

std::optional<std::string> make_fifo(const std::filesystem::path& path) {
  if (::mkfifo(path.c_str(), 0600) != 0) return "mkfifo failed";
  return std::nullopt;
}

std::optional<std::string> lock_folder(const std::filesystem::path& folder, bool keep_owner_search) {
  // Root passes these checks whatever the mode bits say.
  if (::geteuid() == 0) return "permissions do not bind the superuser";
  // Replaces the whole mode: owner_exec alone (0100) still reaches known names but lists nothing.
  std::filesystem::permissions(folder,
                               keep_owner_search ? std::filesystem::perms::owner_exec : std::filesystem::perms::none);
  return std::nullopt;
}

}  // namespace quarnel::testing_support
