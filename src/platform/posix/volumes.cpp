#include <sys/stat.h>

#include "platform/volumes.h"

namespace quarnel::platform {

bool is_mount_point(const std::filesystem::path& folder) {
  struct stat own;
  struct stat parent;
  if (::lstat(folder.c_str(), &own) != 0 || ::lstat((folder / "..").c_str(), &parent) != 0) return false;
  return own.st_dev != parent.st_dev;
}

}  // namespace quarnel::platform
