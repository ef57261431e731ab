#include "core/music_folders/music_folder_commands.h"

#include <algorithm>

#include "core/app/host_services.h"
#include "core/app/state_registry.h"
#include "core/dispatch/dispatcher.h"
#include "core/file_access/gated_operations.h"
#include "core/paths/path_text.h"
#include "core/records/record_writers.h"
#include "platform/files.h"

namespace quarnel {

Result<FolderStatus> add_music_folder(const SavedFolderPlace& place, std::atomic<bool>& stale_mark,
                                      const std::string& root) {
  // The user asks for this folder now: let its recent failures be retried at once.
  place.gate.release_deferrals(root);
  // A relative path would name a folder of the program's working directory.
  if (!std::filesystem::path(root).is_absolute()) return failure("FOLDER_INACCESSIBLE");
  auto canonical = canonical_music_root(place.gate, root);
  if (!canonical) return failure("FOLDER_INACCESSIBLE");
  if (auto listing = gated_open_listing(place.gate, *canonical, gate_op::add_directory); !listing)
    return failure("FOLDER_INACCESSIBLE: " + listing.error().text);
  const std::string text = path_to_string(*canonical);
  {
    std::lock_guard lock(saved_folder_mutex());
    auto saved = load_saved_folder(place.app_data);
    if (!saved) return failure(saved.take_error());
    if (!saved->has_value()) {
      if (auto error = save_saved_folder(place.app_data, *canonical)) return failure(std::move(*error));
    } else {
      SavedFolder folder = std::move(**saved);
      const std::string key = path_key(text);
      const bool known = path_key(folder.root) == key ||
                         std::any_of(folder.extra.begin(), folder.extra.end(),
                                     [&](const std::string& extra) { return path_key(extra) == key; });
      if (!known) {
        folder.extra.push_back(text);
        if (auto error = write_saved_folder(place.app_data, folder)) return failure(std::move(*error));
      }
    }
  }
  allow_folder_in_asset_scope(place.scope, *canonical);
  return music_folder_status(place, stale_mark);
}

void forget_extra_scans(ExtraScans& extra_scans, const std::string& key) {
  std::lock_guard lock(extra_scans.scan_lock);  // a walk of an extra folder holds it: wait for its end
  std::erase_if(extra_scans.reports,
                [&](const auto& entry) { return path_key(path_to_string(entry.first)) == key; });
}

Result<FolderStatus> remove_music_folder(const SavedFolderPlace& place, std::atomic<bool>& stale_mark,
                                         ExtraScans& extra_scans, const std::string& root) {
  const std::string key = path_key(root);
  {
    std::lock_guard lock(saved_folder_mutex());
    auto saved = load_saved_folder(place.app_data);
    if (!saved) return failure(saved.take_error());
    if (saved->has_value()) {
      SavedFolder folder = std::move(**saved);
      auto kept = retain_other_paths(folder.extra, root);
      if (kept.size() != folder.extra.size()) {
        folder.extra = std::move(kept);
        if (auto error = write_saved_folder(place.app_data, folder)) return failure(std::move(*error));
      }
    }
  }
  forget_extra_scans(extra_scans, key);
  return music_folder_status(place, stale_mark);
}

std::optional<std::string> clear_music_folder(const std::filesystem::path& app_data) {
  auto path = saved_folder_path(app_data);
  if (!path) return path.take_error();
  std::lock_guard lock(saved_folder_mutex());
  platform::FileMetadata metadata;
  if (platform::file_metadata(*path, true, metadata)) return std::nullopt;
  std::error_code error;
  std::filesystem::remove(*path, error);
  if (error) return FileFailure::from(error).text;
  return std::nullopt;
}

namespace {

SavedFolderPlace place_of(const CommandContext& context) {
  return {context.services.folders.app_data, process_file_gate(), process_asset_scope()};
}

std::atomic<bool>& stale_mark_of(const CommandContext& context) {
  return context.services.states.get<MusicScans>().stale;
}

Answer status_answer(Result<FolderStatus> status) {
  if (!status) return Answer::error(status.take_error());
  return Answer::json(folder_status_body(*status));
}

}  // namespace

void bind_music_folder_commands(Dispatcher& dispatcher) {
  dispatcher.bind("native_get_music_folder", [](const CommandContext& context, const DecodedArgs&) {
    return status_answer(music_folder_status(place_of(context), stale_mark_of(context)));
  });
  dispatcher.bind("native_add_music_folder", [](const CommandContext& context, const DecodedArgs& args) {
    return status_answer(add_music_folder(place_of(context), stale_mark_of(context), args.text("root")));
  });
  dispatcher.bind("native_remove_music_folder", [](const CommandContext& context, const DecodedArgs& args) {
    return status_answer(remove_music_folder(place_of(context), stale_mark_of(context),
                                             context.services.states.get<ExtraScans>(), args.text("root")));
  });
  dispatcher.bind("native_clear_music_folder", [](const CommandContext& context, const DecodedArgs&) {
    if (auto error = clear_music_folder(context.services.folders.app_data)) return Answer::error(std::move(*error));
    return Answer::null_value();
  });
  dispatcher.bind("native_file_access_diagnostic", [](const CommandContext&, const DecodedArgs&) {
    return Answer::json(file_access_report_body(file_access_snapshot()));
  });
}

}  // namespace quarnel
