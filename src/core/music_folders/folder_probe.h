#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_access/file_gate.h"
#include "core/music_folders/saved_folder.h"
#include "core/records/command_records.h"

namespace quarnel {

class Dispatcher;

// Where removable drives are mounted here: a folder one level below one of these is
// the root of its volume.
std::vector<std::filesystem::path> removable_media_parents();

// The root of the volume a folder text lies on: "E:\" or "\\server\share\" under the
// Windows rules, nothing for any other Windows text; under the Linux rules the
// folder one level below a removable-media parent, otherwise "/".
std::optional<std::string> volume_root_text(std::string_view path, const std::vector<std::filesystem::path>& parents,
                                            PathRules rules = platform::native_path_rules());

// "denied", "error", or for a folder not found "offline" when its volume root is gone
// too, "missing" otherwise.
std::string folder_state_for_error(std::string_view root, const FileFailure& failure,
                                   const std::vector<std::filesystem::path>& parents);

// "connected", "empty", "denied", "missing", "offline" or "error"; never fails.
std::string probe_music_folder(FileGate& gate, std::string_view root,
                               const std::vector<std::filesystem::path>& parents);

// The saved main folder's probe; a reachable folder is granted to the pages, any
// other state marks the loaded scan index stale.
Result<FolderProbe> probe_saved_folder(const SavedFolderPlace& place, std::atomic<bool>& stale_mark,
                                       const std::vector<std::filesystem::path>& parents);

// Binds native_probe_music_folder.
void bind_folder_probe_command(Dispatcher& dispatcher);

}  // namespace quarnel
