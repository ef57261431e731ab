/*
 * Decides whether a path may be served by comparing it with a list of grants guarded by one mutex.
 * grant_exactly builds the list, add_form attaches further spellings to a grant already in it, and
 * allows accepts a path under any spelling. A new grant_exactly drops the added forms, so they
 * have to be added again afterwards.
 */
#include "core/file_access/asset_scope.h"

#include <algorithm>

#include "core/paths/path_text.h"

namespace quarnel {

namespace {

// A whole segment must be "..": "a/../b" climbs, "a/..b" does not. The loop runs one step past the
// end to test the last segment too.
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

void AssetScope::grant_exactly(const std::vector<std::string>& saved_folders) {
  // Built before the lock is taken, so readers see the old list or the new one and wait only for
  // the swap.
  std::vector<Grant> grants;
  for (const std::string& folder : saved_folders) grants.push_back({path_key(folder), {folder}});
  std::lock_guard lock(mutex_);
  grants_ = std::move(grants);
}

void AssetScope::add_form(std::string_view saved_folder, std::string_view form) {
  const std::string key = path_key(saved_folder);
  std::lock_guard lock(mutex_);
  for (Grant& grant : grants_) {
    if (grant.saved_key != key) continue;
    if (std::find(grant.forms.begin(), grant.forms.end(), form) == grant.forms.end()) grant.forms.emplace_back(form);
    return;
  }
}

bool AssetScope::allows(std::string_view path) const {
  if (path.empty() || climbs(path)) return false;
  std::lock_guard lock(mutex_);
  return std::any_of(grants_.begin(), grants_.end(), [&](const Grant& grant) {
    return std::any_of(grant.forms.begin(), grant.forms.end(),
                       [&](const std::string& form) { return lies_at_or_below(path, form); });
  });
}

}  // namespace quarnel
