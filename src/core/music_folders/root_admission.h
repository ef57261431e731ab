#pragma once

#include <filesystem>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "core/file_access/file_gate.h"

namespace quarnel {

// The folders the host's own folder dialog handed to a page during this run: besides
// the saved folders, the only ones a page may add. Kept by path key.
class FolderChoices {
 public:
  void remember(std::string_view folder_text);
  bool handed(std::string_view folder_text) const;

 private:
  mutable std::mutex mutex_;
  std::set<std::string> keys_;
};

// What decides whether a page may add a folder.
struct RootAdmission {
  const FolderChoices& choices;
  std::span<const std::filesystem::path> own_folders;  // the program's data folders
};

// True for a canonical folder no page may make a music folder, whoever chose it: the
// root of the file system, a whole volume, or a folder holding one of the program's
// own data folders.
bool refused_music_root(FileGate& gate, const std::filesystem::path& canonical,
                        std::span<const std::filesystem::path> own_folders);

}  // namespace quarnel
