#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel {

// The folders whose files the pages may load through the local-file scheme:
// exactly the saved music folders, each under its saved text and the other forms
// under which its canonical path is reached. Rebuilt whenever the saved setting
// changes, so a folder removed from it is served no more.
class AssetScope {
 public:
  // Replaces every grant by the given saved folder texts.
  void grant_exactly(const std::vector<std::string>& saved_folders);
  // Adds a form under which a granted saved folder is reached; nothing when that
  // folder is not granted (any more).
  void add_form(std::string_view saved_folder, std::string_view form);
  // Whether a path lies at or below a granted folder. The caller passes the
  // canonical path of the file it is about to serve; a path that climbs ("..")
  // is refused whatever it names.
  bool allows(std::string_view path) const;

 private:
  struct Grant {
    std::string saved_key;
    std::vector<std::string> forms;
  };
  mutable std::mutex mutex_;
  std::vector<Grant> grants_;
};

}  // namespace quarnel
