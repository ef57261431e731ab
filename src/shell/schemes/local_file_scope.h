#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

namespace quarnel {

// The folders whose files pages may load through the local-file scheme; each
// allowed folder opens everything below it. Starts empty; safe to use from any thread.
class LocalFileScope {
 public:
  void allowDirectory(const std::filesystem::path& folder);

  // The file's real path when `path` names a regular file inside an allowed
  // folder once links and ".." are resolved; nothing otherwise.
  std::optional<std::filesystem::path> resolve(const std::filesystem::path& path) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::filesystem::path> folders_;
};

}  // namespace quarnel
