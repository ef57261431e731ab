#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/file_access/asset_scope.h"
#include "core/file_access/file_gate.h"
#include "core/file_access/settings_files.h"
#include "core/records/command_records.h"
#include "core/records/result.h"
#include "core/records/stored_records.h"

namespace quarnel {

inline constexpr const char* kNoMusicFolder = "Aucun dossier musical sélectionné";
inline constexpr const char* kMusicFolderFound = "Dossier Windows retrouvé";
inline constexpr const char* kMusicFolderMissing = "Dossier déplacé ou disque débranché : reconnecte-le";
inline constexpr const char* kInvalidFolderSetting = "Configuration du dossier invalide";

// What the saved-folder operations reach: the application data folder that holds
// "selected_music_folder.json", the file gate and the pages' asset scope.
struct SavedFolderPlace {
  std::filesystem::path app_data;
  FileGate& gate;
  AssetScope& scope;
};

// Held around every read-change-write of the setting, so that two commands
// changing it at once cannot lose each other's folder.
std::mutex& saved_folder_mutex();

Result<std::filesystem::path> saved_folder_path(const std::filesystem::path& app_data);
// The setting, nothing when none is saved, or the reader's or system's text.
// A damaged file stays an error: its previous copy is never read.
Result<std::optional<SavedFolder>> load_saved_folder(const std::filesystem::path& app_data);
// Replaces the setting (two-space indented JSON, "extra" left out when empty).
std::optional<std::string> write_saved_folder(const std::filesystem::path& app_data, const SavedFolder& folder,
                                              const WriteStepHook& after_step = {});
std::string saved_folder_text(const SavedFolder& folder);
// Makes `root` the main folder; an extra folder with the same key is dropped.
std::optional<std::string> save_saved_folder(const std::filesystem::path& app_data, const std::filesystem::path& root);

// Whether the main or an extra folder has this path key.
bool names_saved_folder(const SavedFolder& folder, const std::string& key);

// The canonical folder when the path leads to a real directory (no link), else nothing.
std::optional<std::filesystem::path> canonical_music_root(FileGate& gate, const std::filesystem::path& path);
Result<std::filesystem::path> authorized_music_root(const SavedFolderPlace& place);
std::vector<std::filesystem::path> authorized_extra_roots(const SavedFolderPlace& place);
// Adds the canonical folder as a form of its saved folder's grant to the pages.
void allow_folder_in_asset_scope(AssetScope& scope, std::string_view saved_text, const std::filesystem::path& folder);
// Makes the pages' grants exactly the saved folders; called with saved_folder_mutex
// held after every change of the setting, and once at start-up.
void grant_saved_folders(AssetScope& scope, const std::filesystem::path& app_data);

// The saved folders as the pages see them; a missing main folder is a status, not an
// error, and marks the loaded scan index stale.
Result<FolderStatus> music_folder_status(const SavedFolderPlace& place, std::atomic<bool>& stale_mark);

}  // namespace quarnel
