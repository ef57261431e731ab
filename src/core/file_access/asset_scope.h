#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel {

// The folders whose files the pages may load through the local-file scheme. Grants
// only accumulate: nothing withdraws one while the process runs.
class AssetScope {
 public:
  // Allows the folder and everything below it.
  void allow_recursive(std::string_view folder);
  // Whether a path lies at or below a granted folder. The caller passes the
  // canonical path of the file it is about to serve; a path that climbs ("..")
  // is refused whatever it names.
  bool allows(std::string_view path) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> folders_;
};

// The process's scope, shared by the commands that grant and the scheme that serves.
AssetScope& process_asset_scope();

}  // namespace quarnel
