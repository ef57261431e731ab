/*
 * Gives each TempFolder object its own folder on disk, and moves file contents in and out as raw
 * bytes. The constructor picks and empties the path, write and folder create entries below it, and
 * the destructor gives back permissions before deleting the tree.
 */
#include "support/temp_folder.h"

#include <unistd.h>

#include <atomic>
#include <sstream>

namespace quarnel::testing_support {

TempFolder::TempFolder() {
  static std::atomic<int> counter{0};
  // Process 812 gets quarnel-test-812-0, then quarnel-test-812-1, so programs running side by side
  // stay apart.
  path_ = std::filesystem::temp_directory_path() /
          ("quarnel-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Permissions a test took away would stop the removal.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // The iterator enters a folder only on the next increment, after its permissions are back.
    // Symlinks are skipped because permissions would follow them to their target.
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                   ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempFolder::write(std::string_view name, std::string_view bytes) const {
  const auto path = path_ / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::filesystem::path TempFolder::folder(std::string_view name) const {
  const auto path = path_ / name;
  std::filesystem::create_directories(path);
  return path;
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace quarnel::testing_support
