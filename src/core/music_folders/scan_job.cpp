/*
 * Answers the scan, restore and resume commands with one report covering the main folder and the
 * extras. Each folder is settled from the cheapest source that will do: the report in memory, then
 * the stored index, then a full walk, whose result is kept for the next call. Extras are merged
 * into the returned copy, so the reports in memory keep to their own folder. Main and extra states
 * have separate locks, taken one after the other and never nested. A main folder failure ends the
 * job, while a failing extra only leaves a warning.
 */
#include "core/music_folders/scan_job.h"

#include <unordered_set>

#include "core/app/host_services.h"
#include "core/app/state_registry.h"
#include "core/dispatch/dispatcher.h"
#include "core/file_access/gated_operations.h"
#include "core/music_folders/check_pool.h"
#include "core/music_folders/folder_index.h"
#include "core/music_folders/folder_walk.h"
#include "core/music_folders/scan_progress.h"
#include "core/paths/path_text.h"
#include "core/records/json_writer.h"
#include "core/records/record_writers.h"

namespace quarnel {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The counters describe the work of the current call, so they are zeroed; the files and pending
// checks stay as loaded.
ScanReport answered_from_memory(const ScanReport& loaded) {
  ScanReport report = loaded;
  report.cache_hit = true;
  report.restored = true;
  report.visited = 0;
  report.elapsed_ms = 0;
  report.enumerated_directories = 0;
  report.completed_checks = 0;
  return report;
}

void emit_initial_scan(EventSink& events, const std::filesystem::path& root) {
  records::JsonWriter payload;
  payload.begin_object().key("root").string(path_to_string(root)).end_object();
  (void)events.emit(kInitialScanEvent, payload.take());
}

// Runs `work` holding the lock; an unusable lock answers its text instead.
template <class Work>
Result<ScanReport> with_scan_lock(BreakableMutex& lock, Work&& work) {
  // The broken flag is read with the lock held, since an earlier holder may have failed while this
  // caller was waiting.
  return lock.locked([&]() -> Result<ScanReport> {
    if (lock.broken()) return failure("FOLDER_SCAN_LOCK");
    return work();
  });
}

// Runs under the main scan lock. `force` skips both memory and the stored index and goes straight
// to the walk; `resume` matters only when the report in memory still fits.
Result<ScanReport> settle_main_root(const ScanPlace& place, const std::filesystem::path& root, bool force,
                                    bool resume) {
  FileGate& gate = place.folders.gate;
  // Reads and clears the mark in one step, so a mark set by a status during this scan survives for
  // the next one.
  const bool stale = place.main.stale.exchange(false);
  auto& loaded = place.main.loaded;
  if (!force && loaded && !stale && loaded->root == root) {
    auto identity = read_folder_identity(gate, root);
    if (!identity) return failure(identity.take_error());
    // The same path can lead to another folder, for example after a disk was swapped. A different
    // identity passes over the report in memory and tries the stored index.
    if (*identity == loaded->report.source_identity) {
      // A resume with 0 pending checks has nothing to do and is answered from memory; with 40
      // pending it goes on below.
      if (!resume || loaded->report.pending_checks == 0) return answered_from_memory(loaded->report);
      // Works on a copy, so the loaded index is replaced only after the checks have run.
      ScanReport report = loaded->report;
      report.cache_hit = true;
      report.visited = 0;
      report.enumerated_directories = 0;
      report.completed_checks = 0;
      resume_music_checks(root, report, gate, &place.events, SteadyClock::now());
      save_folder_index(place.folders.app_data, root, report, gate, place.clock.unix_ms());
      loaded = LoadedIndex{root, SteadyClock::now(), report};
      return report;
    }
  }
  if (!force) {
    const auto started = SteadyClock::now();
    auto stored = load_music_index(place.folders.app_data / kIndexFolderName, root, gate);
    if (!stored) return failure(stored.take_error());
    if (*stored) {
      ScanReport report = std::move(**stored);
      report.elapsed_ms = milliseconds_since(started);
      loaded = LoadedIndex{root, SteadyClock::now(), report};
      return report;
    }
  }
  // Sent only when a full walk is about to start, not when memory or the stored index gives the
  // answer.
  emit_initial_scan(place.events, root);
  auto walked = walk_unchanged_root(root, gate, &place.events);
  if (!walked) return failure(walked.take_error());
  ScanReport report = std::move(*walked);
  // Returns before saving, so an unreadable root does not overwrite the stored index or the one in
  // memory with an empty listing.
  if (!report.root_readable) return failure("FOLDER_SCAN_ROOT_UNREADABLE");
  save_folder_index(place.folders.app_data, root, report, gate, place.clock.unix_ms());
  loaded = LoadedIndex{root, SteadyClock::now(), report};
  return report;
}

// The extra folder's report, or the text of why it is missing from the answer.
Result<ScanReport> settle_extra_root(const ScanPlace& place, const std::filesystem::path& folder, bool force) {
  FileGate& gate = place.folders.gate;
  auto identity = read_folder_identity(gate, folder);
  if (!identity) return failure(identity.take_error());
  auto& reports = place.extras.reports;
  if (!force) {
    if (auto known = reports.find(folder); known != reports.end() && known->second.source_identity == *identity)
      return known->second;
    auto stored = load_music_index(place.folders.app_data / kIndexFolderName, folder, gate);
    // Unlike for the main folder, a stored index that fails to load is not an error here: the
    // folder is simply walked.
    if (stored && *stored) {
      reports[folder] = **stored;
      return std::move(**stored);
    }
  }
  // No event sink is passed, so an extra folder's walk reports no progress.
  ScanReport report = walk_music_root(folder, gate, nullptr);
  if (!report.root_readable) return failure("FOLDER_SCAN_ROOT_UNREADABLE");
  // This identity was read before the walk. If the folder is replaced meanwhile, the next call
  // finds another identity and does not reuse this report from memory.
  report.source_identity = std::move(identity.value());
  // An extra folder's index is a convenience: a failed save changes nothing here.
  (void)save_music_index(place.folders.app_data / kIndexFolderName, folder, report, gate, place.clock.unix_ms());
  reports[folder] = report;
  return report;
}

void merge_extra_report(ScanReport& main, const std::filesystem::path& folder, const ScanReport& extra,
                        std::unordered_set<std::string>& seen) {
  const std::string folder_text = path_to_string(folder);
  for (const MusicEntry& entry : extra.files) {
    // The limit applies to the merged list: if the main folder already fills it, no extra file is
    // added, though the extra's unreadable count still is.
    if (main.files.size() >= kWalkCandidateLimit) break;
    // Skips a file already listed, as happens when an extra folder lies inside the main one or
    // overlaps another extra.
    if (!seen.insert(path_key(entry.absolute_path)).second) continue;
    // Copied before its relative path changes, because `extra` is only lent and its paths are
    // relative to its own folder.
    MusicEntry merged = entry;
    merged.relative_path = prefixed_relative_path(folder_text, entry.relative_path);
    main.files.push_back(std::move(merged));
  }
  main.unreadable += extra.unreadable;
}

}  // namespace

Result<ScanReport> scan_main_root(const ScanPlace& place, bool force, bool resume) {
  if (force) {
    auto saved = load_saved_folder(place.folders.app_data);
    if (!saved) return failure(saved.take_error());
    // Asked for by the user: folders that failed recently are tried again now.
    if (*saved) place.folders.gate.release_deferrals((*saved)->root);
  }
  // Resolved before the lock is taken, so a missing folder is reported without waiting for a
  // running walk. It also has to follow the release above, since it goes through the same gate.
  auto root = authorized_music_root(place.folders);
  if (!root) return failure(root.take_error());
  return with_scan_lock(place.main.scan_lock, [&] { return settle_main_root(place, *root, force, resume); });
}

void scan_extra_roots(const ScanPlace& place, ScanReport& report, bool force) {
  std::unordered_set<std::string> seen;
  seen.reserve(report.files.size());
  for (const MusicEntry& entry : report.files) seen.insert(path_key(entry.absolute_path));
  for (const auto& folder : authorized_extra_roots(place.folders)) {
    // Locked anew for each folder, which lets a waiting forget_extra_scans in between two walks.
    auto extra = with_scan_lock(place.extras.scan_lock, [&] { return settle_extra_root(place, folder, force); });
    if (!extra) {
      // There is room for one warning: if two extras fail, the text of the later one remains.
      report.index_warning = "EXTRA_ROOT_UNAVAILABLE: " + path_to_string(folder) + " (" + extra.error() + ")";
      continue;
    }
    merge_extra_report(report, folder, *extra, seen);
  }
}

Result<ScanReport> run_scan_job(const ScanPlace& place, bool force, bool resume) {
  set_checks_ready_notifier(place.events);
  auto report = scan_main_root(place, force, resume);
  if (!report) return report;
  scan_extra_roots(place, *report, force);
  return report;
}

namespace {

Answer scan_answer(const CommandContext& context, bool force, bool resume) {
  HostServices& services = context.services;
  const ScanPlace place{{services.folders.app_data, services.file_gate, services.asset_scope},
                        services.events,
                        services.clock,
                        services.states.get<MusicScans>(),
                        services.states.get<ExtraScans>()};
  auto report = run_scan_job(place, force, resume);
  if (!report) return Answer::error(report.take_error());
  return Answer::json(scan_report_body(*report));
}

}  // namespace

// A scan without "force" and a restore run the same job, with both flags false; a resume differs
// only in its second flag.
void bind_scan_commands(Dispatcher& dispatcher) {
  dispatcher.bind("native_scan_music_folder", [](const CommandContext& context, const DecodedArgs& args) {
    return scan_answer(context, args.optional_boolean("force").value_or(false), false);
  });
  dispatcher.bind("native_restore_music_index",
                  [](const CommandContext& context, const DecodedArgs&) { return scan_answer(context, false, false); });
  dispatcher.bind("native_resume_music_checks",
                  [](const CommandContext& context, const DecodedArgs&) { return scan_answer(context, false, true); });
}

}  // namespace quarnel
