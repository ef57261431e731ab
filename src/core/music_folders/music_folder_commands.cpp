/*
 * Carries out the page commands that add, remove, clear and report the saved music folders. Adding
 * and removing both load the setting, change it, write it back and renew the asset-scope grants as
 * one step under saved_folder_mutex, then build the answered status once that mutex is released.
 * The functions at the end fetch the shared services and scan states from the command context and
 * turn each result into an answer.
 */
#include "core/music_folders/music_folder_commands.h"

#include <algorithm>
#include <array>

#include "core/app/host_services.h"
#include "core/app/state_registry.h"
#include "core/dispatch/dispatcher.h"
#include "core/file_access/gated_operations.h"
#include "core/paths/path_text.h"
#include "core/records/record_writers.h"

namespace quarnel {

// The first folder ever added becomes the main one and later ones are appended to the extras. With
// "D:\A" saved, adding "D:\B" gives root "D:\A" and extra {"D:\B"}; adding "D:\B" again writes
// nothing but still renews the grants and answers the status.
Result<FolderStatus> add_music_folder(const SavedFolderPlace& place, const RootAdmission& admission,
                                      std::atomic<bool>& stale_mark, const std::string& root) {
  if (!is_nameable_path_text(root)) return failure("FOLDER_INACCESSIBLE");
  // The user asks for this folder now: let its recent failures be retried at once.
  const std::filesystem::path asked = path_from_text(root);
  place.gate.release_deferrals(asked);
  // A relative path would name a folder of the program's working directory.
  if (!asked.is_absolute()) return failure("FOLDER_INACCESSIBLE");
  // From here on the canonical form is used for the refusal test, the saved text and the key, so a
  // link in the request is judged by the folder it leads to, not by its own spelling.
  auto canonical = canonical_music_root(place.gate, asked);
  if (!canonical || refused_music_root(place.gate, *canonical, admission.own_folders))
    return failure("FOLDER_INACCESSIBLE");
  // Readable metadata does not prove that the folder can be listed, so a listing is opened once
  // before anything is saved. In this function it is the one FOLDER_INACCESSIBLE that carries the
  // system's text.
  if (auto listing = gated_open_listing(place.gate, *canonical, gate_op::add_directory); !listing)
    return failure("FOLDER_INACCESSIBLE: " + listing.error().text);
  const std::string text = path_to_string(*canonical);
  const std::string key = path_key(text);
  {
    std::lock_guard lock(saved_folder_mutex());
    auto saved = load_saved_folder(place.app_data);
    if (!saved) return failure(saved.take_error());
    const bool known = saved->has_value() && names_saved_folder(**saved, key);
    // A page names folders; only the user's own choice in the host's dialog grants one.
    if (!known && !admission.choices.handed(text)) return failure("FOLDER_INACCESSIBLE");
    if (!saved->has_value()) {
      // Neither save_saved_folder nor write_saved_folder takes the mutex, which is not recursive;
      // both rely on the caller holding it.
      if (auto error = save_saved_folder(place.app_data, *canonical)) return failure(std::move(*error));
    } else if (!known) {
      SavedFolder folder = std::move(**saved);
      folder.extra.push_back(text);
      if (auto error = write_saved_folder(place.app_data, folder)) return failure(std::move(*error));
    }
    grant_saved_folders(place.scope, place.app_data);
  }
  // Comes after the grants are renewed, because the canonical form is attached to the grant of the
  // saved text.
  allow_folder_in_asset_scope(place.scope, text, *canonical);
  return music_folder_status(place, stale_mark);
}

void forget_extra_scans(ExtraScans& extra_scans, const std::string& key) {
  std::lock_guard lock(extra_scans.scan_lock);  // a walk of an extra folder holds it: wait for its end
  // After a broken holder the map may be half-changed, so it is left untouched.
  if (extra_scans.scan_lock.broken()) return;
  std::erase_if(extra_scans.reports, [&](const auto& entry) { return path_key(path_to_string(entry.first)) == key; });
}

// Takes the text as given, without resolving it, so an extra folder on an unplugged disk can still
// be removed. Only extras are dropped: naming the main folder leaves the setting as it is and
// answers the current status.
Result<FolderStatus> remove_music_folder(const SavedFolderPlace& place, std::atomic<bool>& stale_mark,
                                         ExtraScans& extra_scans, const std::string& root) {
  if (!is_nameable_path_text(root)) return failure("FOLDER_INACCESSIBLE");
  const std::string key = path_key(root);
  {
    std::lock_guard lock(saved_folder_mutex());
    auto saved = load_saved_folder(place.app_data);
    if (!saved) return failure(saved.take_error());
    if (saved->has_value()) {
      SavedFolder folder = std::move(**saved);
      auto kept = retain_other_paths(folder.extra, root);
      // A shorter list is the sign that something matched. With two extras and one match the sizes
      // are 1 and 2, so the file is rewritten; with no match it is not touched.
      if (kept.size() != folder.extra.size()) {
        folder.extra = std::move(kept);
        if (auto error = write_saved_folder(place.app_data, folder)) return failure(std::move(*error));
      }
    }
    grant_saved_folders(place.scope, place.app_data);
  }
  // Done with the setting's mutex released: the scan lock can be held for a whole walk, and
  // waiting for it inside the block would hold up other changes of the setting.
  forget_extra_scans(extra_scans, key);
  return music_folder_status(place, stale_mark);
}

std::optional<std::string> clear_music_folder(const SavedFolderPlace& place) {
  auto path = saved_folder_path(place.app_data);
  if (!path) return path.take_error();
  std::lock_guard lock(saved_folder_mutex());
  auto exists = file_exists(*path);
  if (!exists) return exists.take_error();
  if (!*exists) return std::nullopt;
  std::error_code error;
  std::filesystem::remove(*path, error);
  // Reads the setting again, so the grants follow what is really on disk: none once the file is
  // gone, the old ones if the removal failed. The error is therefore reported only afterwards.
  grant_saved_folders(place.scope, place.app_data);
  if (error) return FileFailure::from(error).text;
  return std::nullopt;
}

namespace {

SavedFolderPlace place_of(const CommandContext& context) {
  return {context.services.folders.app_data, context.services.file_gate, context.services.asset_scope};
}

std::array<std::filesystem::path, 2> own_folders_of(const CommandContext& context) {
  return {context.services.folders.app_data, context.services.folders.local_data};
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
    // Needs a name of its own: RootAdmission keeps only a span over this array, which must outlive
    // the call below.
    const auto own_folders = own_folders_of(context);
    const RootAdmission admission{context.services.states.get<FolderChoices>(), own_folders};
    return status_answer(add_music_folder(place_of(context), admission, stale_mark_of(context), args.text("root")));
  });
  dispatcher.bind("native_remove_music_folder", [](const CommandContext& context, const DecodedArgs& args) {
    return status_answer(remove_music_folder(place_of(context), stale_mark_of(context),
                                             context.services.states.get<ExtraScans>(), args.text("root")));
  });
  dispatcher.bind("native_clear_music_folder", [](const CommandContext& context, const DecodedArgs&) {
    if (auto error = clear_music_folder(place_of(context))) return Answer::error(std::move(*error));
    return Answer::null_value();
  });
  dispatcher.bind("native_file_access_diagnostic", [](const CommandContext& context, const DecodedArgs&) {
    return Answer::json(file_access_report_body(context.services.file_gate.snapshot()));
  });
}

}  // namespace quarnel
