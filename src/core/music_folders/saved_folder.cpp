/*
 * Keeps the chosen folders in one JSON file and turns its texts into checked folders and
 * asset-scope grants. The readers here all go through load_saved_folder, which tells an absent
 * setting (an empty optional) from an unusable one (an error). Folders are resolved and tested
 * again through the file gate on each use, since a disk may have gone since the last one. Nothing
 * here locks saved_folder_mutex; a caller that changes the setting holds it across load, write and
 * grant.
 */
#include "core/music_folders/saved_folder.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/file_access/gated_operations.h"
#include "core/paths/path_text.h"

namespace quarnel {

namespace {

constexpr const char* kSettingsFile = "selected_music_folder.json";

// A name surrogate is a reparse point that stands for another path, such as a junction or symbolic
// link. Reparse points of other kinds still count as real directories.
bool is_real_directory(const FileMetadata& metadata) { return metadata.is_directory && !metadata.is_name_surrogate; }

}  // namespace

std::mutex& saved_folder_mutex() {
  // Built on first use, which the language makes thread-safe, and shared by the whole process.
  static std::mutex mutex;
  return mutex;
}

Result<std::filesystem::path> saved_folder_path(const std::filesystem::path& app_data) {
  // An empty folder would make the setting's path relative to the working directory.
  if (app_data.empty()) return failure("unknown application data folder");
  std::error_code error;
  // Creates the folder even when the caller only wants to read, so loading also fails if it cannot
  // be created.
  std::filesystem::create_directories(app_data, error);
  if (error) return failure(FileFailure::from(error).text);
  return app_data / kSettingsFile;
}

Result<std::optional<SavedFolder>> load_saved_folder(const std::filesystem::path& app_data) {
  auto path = saved_folder_path(app_data);
  if (!path) return failure(path.take_error());
  auto exists = file_exists(*path);
  if (!exists) return failure(exists.take_error());
  if (!*exists) return std::optional<SavedFolder>();
  auto bytes = read_file_bytes(*path);
  if (!bytes) return failure(bytes.take_error());
  auto folder = read_saved_folder(*bytes);
  if (!folder) return failure(folder.take_error());
  // A main folder is required: a setting with extras but an empty root is rejected as a whole.
  if (folder->schema != 1 || folder->root.empty()) return failure(kInvalidFolderSetting);
  return std::optional<SavedFolder>(std::move(*folder));
}

std::string saved_folder_text(const SavedFolder& folder) {
  nlohmann::ordered_json json;
  json["schema"] = folder.schema;
  json["root"] = folder.root;
  if (!folder.extra.empty()) json["extra"] = folder.extra;
  // With the replace handler, bytes that are not UTF-8 become replacement characters; the default
  // handler would throw out of the save.
  return json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::string> write_saved_folder(const std::filesystem::path& app_data, const SavedFolder& folder,
                                              const WriteStepHook& after_step) {
  auto path = saved_folder_path(app_data);
  if (!path) return path.take_error();
  return write_json_with_backup(*path, saved_folder_text(folder), after_step);
}

// With root "D:\A" and extras {"D:\B", "D:\C"}, saving "D:\B" gives root "D:\B" and extras
// {"D:\C"}. The former main folder is not moved to the extras.
std::optional<std::string> save_saved_folder(const std::filesystem::path& app_data, const std::filesystem::path& root) {
  const std::string text = path_to_string(root);
  std::vector<std::string> extra;
  if (auto current = load_saved_folder(app_data); current && current->has_value()) extra = (*current)->extra;
  return write_saved_folder(app_data, SavedFolder{1, text, retain_other_paths(extra, text)});
}

// `key` must already be a path_key result, as it is compared with the keys of the saved texts, not
// with the texts themselves.
bool names_saved_folder(const SavedFolder& folder, const std::string& key) {
  return path_key(folder.root) == key || std::any_of(folder.extra.begin(), folder.extra.end(),
                                                     [&](const std::string& extra) { return path_key(extra) == key; });
}

std::optional<std::filesystem::path> canonical_music_root(FileGate& gate, const std::filesystem::path& path) {
  auto canonical = gated_canonical(gate, path, gate_op::canonicalize_directory, false);
  if (!canonical) return std::nullopt;
  auto metadata = gated_metadata(gate, *canonical, gate_op::directory_metadata, false);
  if (!metadata || !is_real_directory(*metadata)) return std::nullopt;
  return std::move(*canonical);
}

void allow_folder_in_asset_scope(AssetScope& scope, std::string_view saved_text, const std::filesystem::path& folder) {
  const std::string text = path_to_string(folder);
  scope.add_form(saved_text, text);
  // A canonical form may differ from its display text (a verbatim prefix, or bytes
  // that are not UTF-8): grant the path as the file system names it too.
  if (path_from_text(text) != folder) scope.add_form(saved_text, native_path_text(folder));
}

void grant_saved_folders(AssetScope& scope, const std::filesystem::path& app_data) {
  std::vector<std::string> folders;
  // An unreadable or damaged setting grants nothing.
  if (auto saved = load_saved_folder(app_data); saved && saved->has_value()) {
    folders.push_back((*saved)->root);
    folders.insert(folders.end(), (*saved)->extra.begin(), (*saved)->extra.end());
  }
  // Called with an empty list too, which withdraws the grants of a setting that has been deleted.
  scope.grant_exactly(folders);
}

// Follows the same steps as canonical_music_root, but keeps them apart because each failure has
// its own text to report to the user.
Result<std::filesystem::path> authorized_music_root(const SavedFolderPlace& place) {
  auto saved = load_saved_folder(place.app_data);
  if (!saved) return failure(saved.take_error());
  if (!saved->has_value()) return failure(kNoMusicFolder);
  auto canonical = gated_canonical(place.gate, path_from_text((*saved)->root), gate_op::canonicalize_directory, false);
  if (!canonical) return failure("Dossier musical temporairement indisponible : " + canonical.error().text);
  auto metadata = gated_metadata(place.gate, *canonical, gate_op::directory_metadata, false);
  if (!metadata) return failure(metadata.error().text);
  if (!is_real_directory(*metadata)) return failure("Le chemin choisi n'est pas un dossier");
  allow_folder_in_asset_scope(place.scope, (*saved)->root, *canonical);
  return std::move(*canonical);
}

// Unreachable extras are left out, so the result can be shorter than the saved list; a setting
// that cannot be loaded gives an empty one.
std::vector<std::filesystem::path> authorized_extra_roots(const SavedFolderPlace& place) {
  std::vector<std::filesystem::path> roots;
  auto saved = load_saved_folder(place.app_data);
  if (!saved || !saved->has_value()) return roots;
  for (const std::string& extra : (*saved)->extra) {
    auto canonical = canonical_music_root(place.gate, path_from_text(extra));
    if (!canonical) continue;
    allow_folder_in_asset_scope(place.scope, extra, *canonical);
    roots.push_back(std::move(*canonical));
  }
  return roots;
}

Result<FolderStatus> music_folder_status(const SavedFolderPlace& place, std::atomic<bool>& stale_mark) {
  auto saved = load_saved_folder(place.app_data);
  if (!saved) return failure(saved.take_error());
  if (!saved->has_value()) {
    stale_mark.store(true);
    return FolderStatus{false, false, std::nullopt, kNoMusicFolder, {}};
  }
  const SavedFolder& folder = **saved;
  std::vector<ExtraRootStatus> extra_roots;
  // An unreachable extra is reported as such but does not set the stale mark, which concerns the
  // main folder's index alone.
  for (const std::string& extra : folder.extra)
    extra_roots.push_back({extra, canonical_music_root(place.gate, path_from_text(extra)).has_value()});

  // The path answered is the canonical one when the folder is found, and the saved text when it is
  // missing, as nothing can be resolved then.
  if (auto canonical = canonical_music_root(place.gate, path_from_text(folder.root))) {
    allow_folder_in_asset_scope(place.scope, folder.root, *canonical);
    return FolderStatus{true, true, path_to_string(*canonical), kMusicFolderFound, std::move(extra_roots)};
  }
  stale_mark.store(true);
  return FolderStatus{true, false, folder.root, kMusicFolderMissing, std::move(extra_roots)};
}

}  // namespace quarnel
