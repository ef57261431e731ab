#include "core/file_access/asset_scope.h"

#include <algorithm>

#include "core/paths/path_text.h"

namespace quarnel {

namespace {

bool climbs(std::string_view path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || path[i] == '\\') {
      if (path.substr(start, i - start) == "..") return true;
      start = i + 1;
    }
  }
  return false;
}

}  // namespace

void AssetScope::allow_recursive(std::string_view folder) {
  std::lock_guard lock(mutex_);
  if (std::find(folders_.begin(), folders_.end(), folder) == folders_.end()) folders_.emplace_back(folder);
}

bool AssetScope::allows(std::string_view path) const {
  if (path.empty() || climbs(path)) return false;
  std::lock_guard lock(mutex_);
  return std::any_of(folders_.begin(), folders_.end(),
                     [&](const std::string& folder) { return lies_at_or_below(path, folder); });
}

AssetScope& process_asset_scope() {
  static AssetScope* scope = new AssetScope();  // lives as long as the process
  return *scope;
}

}  // namespace quarnel
