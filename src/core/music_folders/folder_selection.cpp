/*
 * Takes a music folder from a page's request to the adopted, loaded index in two steps. Preparing
 * checks the named folder, walks it and parks the listing under a token; committing takes that
 * token back, confirms the directory is still the same one, then saves, grants, indexes and loads
 * it. Cancelling drops the token's listing instead. The native dialog has a shorter route that
 * saves and grants the chosen folder without walking it. Both routes change the saved setting and
 * its grants under the saved-folder mutex, and the loaded index is replaced under the scan lock.
 */
#include "core/music_folders/folder_selection.h"

#include <array>
#include <condition_variable>
#include <memory>

#include "core/app/host_services.h"
#include "core/app/state_registry.h"
#include "core/dispatch/dispatcher.h"
#include "core/file_access/gated_operations.h"
#include "core/music_folders/folder_dialog_commands.h"
#include "core/music_folders/folder_index.h"
#include "core/music_folders/folder_probe.h"
#include "core/music_folders/folder_walk.h"
#include "core/paths/path_text.h"
#include "core/records/json_writer.h"
#include "core/records/record_writers.h"

namespace quarnel {

namespace {

// Stands alone when a rule refuses the folder, and is followed by ": " and the cause when a file
// operation failed.
constexpr const char* kInaccessible = "FOLDER_INACCESSIBLE";

// Compares whole components: "/music/../rock" is caught, while a folder named "..rock" passes.
bool has_parent_component(std::string_view text) {
  for (const auto& part : std::filesystem::path(std::string(text)))
    if (part == "..") return true;
  return false;
}

// A page names folders; only the user's own dialog answer or a saved folder may be
// listed, and never the top of a volume or a folder holding the program's data.
bool admitted(const FolderSelectionPlace& place, const std::filesystem::path& canonical) {
  // Comes first so that neither a dialog answer nor a saved setting can let a refused root
  // through.
  if (refused_music_root(place.folders.gate, canonical, place.admission.own_folders)) return false;
  const std::string text = path_to_string(canonical);
  if (place.admission.choices.handed(text)) return true;
  auto saved = load_saved_folder(place.folders.app_data);
  // A saved setting that cannot be loaded admits nothing.
  return saved && saved->has_value() && names_saved_folder(**saved, path_key(text));
}

// Returns the canonical path, which is what the caller walks and parks; the page's own text is not
// used after this.
Result<std::filesystem::path> checked_candidate(const FolderSelectionPlace& place, const std::string& root) {
  FileGate& gate = place.folders.gate;
  // Settled on the text alone, before the disk is touched. A relative path would depend on the
  // process's working directory.
  if (!is_nameable_path_text(root) || !std::filesystem::path(root).is_absolute() || has_parent_component(root))
    return failure(kInaccessible);
  gate.release_deferrals(root);
  // The state is not a verdict here. It is read only if canonicalizing fails, to tell an unplugged
  // volume from other causes.
  const std::string state = probe_music_folder(gate, root, removable_media_parents());
  auto canonical = gated_canonical(gate, root, gate_op::canonicalize_directory, false);
  if (!canonical) {
    if (state == "offline") return failure("FOLDER_OFFLINE");
    return failure(std::string(kInaccessible) + ": " + canonical.error().text);
  }
  auto metadata = gated_metadata(gate, *canonical, gate_op::directory_metadata, false);
  if (!metadata) return failure(metadata.error().text);
  if (!metadata->is_directory || metadata->is_name_surrogate) return failure("NOT_A_FOLDER");
  // Judged on the canonical path, so a name that leads elsewhere through a link is admitted or
  // refused by its target.
  if (!admitted(place, *canonical)) return failure(kInaccessible);
  // Opened only to learn whether it can be. The walk would reduce the same failure to a counter
  // and lose its text.
  if (auto listing = gated_open_listing(gate, *canonical, gate_op::prepare_directory); !listing)
    return failure(std::string(kInaccessible) + ": " + listing.error().text);
  return std::move(*canonical);
}

// Tells the pages the folder is being analysed and waits until one says it painted that.
std::optional<std::string> await_painted_progress(EventSink& events, const std::string& root_text) {
  struct Signal {
    std::mutex mutex;
    std::condition_variable changed;
    bool received = false;
  };
  // Shared with the listener, which keeps its own reference, so the mutex and flag outlive this
  // call if the callback still holds them after a timeout.
  auto signal = std::make_shared<Signal>();
  // Unique for each wait, so a late answer to an earlier preparation cannot end this one.
  const std::string ack = "vexmora-folder-painted-" + unique_suffix();
  // Registered before the event goes out; a page answering at once would otherwise not be heard.
  const ScopedListener listener(events, ack, [signal](const std::string&) {
    std::lock_guard lock(signal->mutex);
    signal->received = true;
    signal->changed.notify_all();
  });
  records::JsonWriter payload;
  payload.begin_object().key("ack").string(ack).key("root").string(root_text).key("stage").string("analysing");
  payload.end_object();
  if (auto error = events.emit(kFolderProgressEvent, payload.take())) return error;
  std::unique_lock lock(signal->mutex);
  // The flag is tested under the mutex, which covers an answer that came before the wait began as
  // well as a spurious wake-up.
  if (!signal->changed.wait_for(lock, kFolderPaintWait, [&] { return signal->received; }))
    return std::string("FOLDER_FEEDBACK_TIMEOUT");
  return std::nullopt;
}

}  // namespace

// Changes neither the saved folder nor its grants; the only thing left behind is the parked
// listing, and a failure before the last step parks nothing.
Result<FolderPreparation> prepare_music_folder(const FolderSelectionPlace& place, const std::string& root,
                                               bool feedback) {
  auto canonical = checked_candidate(place, root);
  if (!canonical) return failure(canonical.take_error());
  const std::string root_text = path_to_string(*canonical);
  if (feedback)
    if (auto error = await_painted_progress(place.events, root_text)) return failure(std::move(*error));
  auto listing = walk_unchanged_root(*canonical, place.folders.gate, &place.events);
  if (!listing) return failure(listing.take_error());
  // Unreadable subfolders are only counted, but an unreadable root would park an empty listing as
  // if the folder held no music.
  if (!listing->root_readable) return failure("FOLDER_SCAN_ROOT_UNREADABLE");
  // Filled in before the listing is moved into the pending store, since the counts could not be
  // read from it afterwards.
  FolderPreparation preparation{unique_suffix(), root_text, listing->files.size(), listing->unreadable,
                                listing->truncated};
  if (auto stored = place.pending.store_pending_folder(preparation.token, *canonical, std::move(*listing)); !stored)
    return failure(stored.take_error());
  return preparation;
}

// The checks all come before the save, so a folder that was replaced or cannot be opened leaves
// the saved setting as it was.
Result<ScanReport> commit_music_folder(const FolderSelectionPlace& place, const std::string& token) {
  auto taken = place.pending.take_pending_folder(token);
  if (!taken) return failure(taken.take_error());
  FileGate& gate = place.folders.gate;
  const std::filesystem::path& root = taken->root;
  ScanReport& listing = taken->listing;
  auto identity = read_folder_identity(gate, root);
  if (!identity) return failure(identity.take_error());
  // The identity was stamped when the folder was walked. A different one means the parked paths
  // describe another directory.
  if (*identity != listing.source_identity) return failure("INDEX_SOURCE_CHANGED");
  if (auto opened = gated_open_listing(gate, root, gate_op::commit_directory); !opened)
    return failure(opened.error().text);
  const std::string root_text = path_to_string(root);
  {
    // Grants follow the saved setting exactly, so the folder is granted once it is saved.
    std::lock_guard lock(saved_folder_mutex());
    if (auto error = save_saved_folder(place.folders.app_data, root)) return failure(std::move(*error));
    grant_saved_folders(place.folders.scope, place.folders.app_data);
  }
  allow_folder_in_asset_scope(place.folders.scope, root_text, root);
  save_folder_index(place.folders.app_data, root, listing, gate, place.clock.unix_ms());
  // The last step, once the setting, the grants and the index are written. The report is copied
  // into the scan state and a second copy goes back to the caller.
  return place.scans.scan_lock.locked([&]() -> Result<ScanReport> {
    if (place.scans.scan_lock.broken()) return failure("FOLDER_SCAN_LOCK");
    place.scans.loaded = LoadedIndex{root, place.clock.steady_now(), listing};
    return listing;
  });
}

namespace {

// Returns nothing on success and the error text otherwise. The folder is neither walked nor put
// into the scan state here.
std::optional<std::string> select_music_folder(const SavedFolderPlace& place, const std::string& chosen) {
  std::error_code error;
  const auto canonical = std::filesystem::canonical(chosen, error);
  if (error) return FileFailure::from(error).text;
  if (!std::filesystem::is_directory(canonical, error)) return std::string("Choisis un dossier, pas un fichier");
  // The same mutex as in a commit, so the two cannot interleave one folder's setting with the
  // other's grants.
  std::lock_guard lock(saved_folder_mutex());
  if (auto failed = save_saved_folder(place.app_data, canonical)) return failed;
  grant_saved_folders(place.scope, place.app_data);
  return std::nullopt;
}

// The place and the array of own folders live on this stack frame, so the work must be done with
// them when it returns.
template <class Work>
Answer with_selection_place(const CommandContext& context, Work&& work) {
  HostServices& services = context.services;
  const std::array<std::filesystem::path, 2> own_folders{services.folders.app_data, services.folders.local_data};
  const FolderSelectionPlace place{{services.folders.app_data, services.file_gate, services.asset_scope},
                                   services.events,
                                   services.clock,
                                   services.states.get<MusicScans>(),
                                   services.states.get<PendingSources>(),
                                   {services.states.get<FolderChoices>(), own_folders}};
  return work(place);
}

}  // namespace

void bind_folder_selection_commands(Dispatcher& dispatcher) {
  dispatcher.bind("native_select_music_folder", [](const CommandContext& context, const DecodedArgs&) {
    HostServices& services = context.services;
    const auto chosen = select_folder_job(services, "Choisir le dossier musical de Quarnel");
    // A dismissed dialog answers null rather than an error, and nothing is changed.
    if (!chosen) return Answer::null_value();
    const SavedFolderPlace place{services.folders.app_data, services.file_gate, services.asset_scope};
    if (auto error = select_music_folder(place, *chosen)) return Answer::error(std::move(*error));
    // Read after the save, so the answer describes the folder just chosen.
    auto status = music_folder_status(place, services.states.get<MusicScans>().stale);
    if (!status) return Answer::error(status.take_error());
    return Answer::json(folder_status_body(*status));
  });
  dispatcher.bind("native_prepare_music_folder", [](const CommandContext& context, const DecodedArgs& args) {
    return with_selection_place(context, [&](const FolderSelectionPlace& place) {
      // Without a "feedback" argument the preparation does not wait for a page to paint.
      auto prepared = prepare_music_folder(place, args.text("root"), args.optional_boolean("feedback").value_or(false));
      if (!prepared) return Answer::error(prepared.take_error());
      return Answer::json(folder_preparation_body(*prepared));
    });
  });
  // A commit may wait behind a whole scan and writes the index: off the event loop.
  dispatcher.bind_on_pool("native_commit_music_folder", [](const CommandContext& context, const DecodedArgs& args) {
    return with_selection_place(context, [&](const FolderSelectionPlace& place) {
      auto report = commit_music_folder(place, args.text("token"));
      if (!report) return Answer::error(report.take_error());
      return Answer::json(scan_report_body(*report));
    });
  });
  dispatcher.bind_on_pool("native_cancel_music_folder", [](const CommandContext& context, const DecodedArgs& args) {
    auto dropped = context.services.states.get<PendingSources>().drop_pending_folder(args.text("token"));
    if (!dropped) return Answer::error(dropped.take_error());
    return Answer::null_value();
  });
}

}  // namespace quarnel
