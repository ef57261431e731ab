#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "core/music_folders/music_scans.h"
#include "core/music_folders/root_admission.h"
#include "core/music_folders/saved_folder.h"

namespace quarnel {

class Dispatcher;

// The saved-folder commands' work, apart from argument decoding and answer texts.
// Adds a folder the host's dialog handed out this run, or one already saved.
Result<FolderStatus> add_music_folder(const SavedFolderPlace& place, const RootAdmission& admission,
                                      std::atomic<bool>& stale_mark, const std::string& root);
Result<FolderStatus> remove_music_folder(const SavedFolderPlace& place, std::atomic<bool>& stale_mark,
                                         ExtraScans& extra_scans, const std::string& root);
// Deletes the setting file only; answers the system's text when that fails.
std::optional<std::string> clear_music_folder(const SavedFolderPlace& place);
// Drops the extra-folder reports whose folder has the given path key.
void forget_extra_scans(ExtraScans& extra_scans, const std::string& key);

// Binds native_get_music_folder, native_add_music_folder, native_remove_music_folder,
// native_clear_music_folder and native_file_access_diagnostic.
void bind_music_folder_commands(Dispatcher& dispatcher);

}  // namespace quarnel
