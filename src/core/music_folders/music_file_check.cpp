/*
 * Checks one audio file again and brings the loaded scan report up to date with the result. The
 * path is first matched to the main or an extra folder, then examined step by step down to opening
 * the file. For the main folder, a verified entry is merged into the loaded report, its pending
 * path is dropped and the index is saved, all under the scan lock. A file of an extra folder is
 * only reported back, under a prefixed relative path. Problems with the file become a state in the
 * answer, while problems with the folder or the index fail the call.
 */
#include "core/music_folders/music_file_check.h"

#include <algorithm>

#include "core/app/host_services.h"
#include "core/app/state_registry.h"
#include "core/dispatch/dispatcher.h"
#include "core/file_access/gated_operations.h"
#include "core/music_folders/folder_index.h"
#include "core/music_folders/folder_walk.h"
#include "core/paths/path_text.h"
#include "core/records/record_writers.h"

namespace quarnel {

namespace {

constexpr const char* kOutside = "AUDIO_OUTSIDE_AUTHORIZED_ROOT";
constexpr std::size_t kWaitingPathsShown = 20;

// Entries and pending paths are told apart by the path module's rules: case counts
// where the file system keeps it.
std::string entry_key(std::string_view relative) { return file_gate_key(std::string(relative)); }

// "rock\a.mp3" becomes "rock/a.mp3", the form an entry's relative path is kept in.
std::string slashed(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// The relative text: the path's components after as many as the root has.
std::string components_after(const std::filesystem::path& path, const std::filesystem::path& root) {
  // Counts components without comparing them, so the caller must already know the path lies below
  // the root. The root "/home/ana/music" has four, "/" included, which leaves "rock/a.mp3" of
  // "/home/ana/music/rock/a.mp3".
  const auto depth = std::distance(root.begin(), root.end());
  std::filesystem::path relative;
  auto part = path.begin();
  for (auto skipped = 0; skipped < depth && part != path.end(); ++skipped) ++part;
  for (; part != path.end(); ++part) relative /= *part;
  return path_to_string(relative);
}

}  // namespace

// The part before the colon is read again when the check's state is chosen, so the two must agree.
std::string audio_error_text(const FileFailure& failure) {
  return std::string(failure.kind == "NotFound" ? "AUDIO_MISSING" : "AUDIO_INACCESSIBLE") + ": " + failure.text;
}

// The main folder is also the answer when the path cannot be resolved or lies in no authorized
// root. The result is therefore no proof that the path is inside; the file check decides that and
// supplies the error.
Result<std::filesystem::path> authorized_root_for_path(const SavedFolderPlace& place, const std::string& path) {
  auto main = authorized_music_root(place);
  if (!main) return main;
  auto canonical = gated_canonical(place.gate, path, gate_op::canonicalize, false);
  if (!canonical) return main;
  const std::string text = path_to_string(*canonical);
  // Tested before the extras, so a file in an extra folder nested in the main one belongs to the
  // main one.
  if (lies_at_or_below(text, path_to_string(*main))) return main;
  for (auto& extra : authorized_extra_roots(place))
    if (lies_at_or_below(text, path_to_string(extra))) return std::move(extra);
  return main;
}

// True only strictly below the root. The separator after the prefix matters: "/musicbox/a.mp3" is
// not inside "/music". Trailing slashes are cut first, so the root "/" becomes empty and still
// holds "/a.mp3".
bool inside_root_text(std::string_view path, std::string_view root, PathRules rules) {
  std::string root_key = file_gate_key(std::string(root), rules);
  while (!root_key.empty() && root_key.back() == '/') root_key.pop_back();
  const std::string path_key_text = file_gate_key(std::string(path), rules);
  return path_key_text.size() > root_key.size() && path_key_text.compare(0, root_key.size(), root_key) == 0 &&
         path_key_text[root_key.size()] == '/';
}

Result<MusicEntry> check_audio_file(FileGate& gate, const std::filesystem::path& root, const std::string& path) {
  std::error_code error;
  // Resolved first so that the canonical path of the file can be compared with it further down.
  const auto canonical_root = std::filesystem::canonical(root, error);
  if (error) return failure(FileFailure::from(error).text);
  const std::string root_text = path_to_string(canonical_root);
  // A first test on text alone, before anything is looked up for the file; the component count
  // below relies on it.
  if (!inside_root_text(display_text(path), root_text)) return failure(kOutside);

  const std::string relative = components_after(std::filesystem::path(path), std::filesystem::path(root_text));
  auto resolved = resolve_index_entry_path(canonical_root, relative);
  if (!resolved) return failure(resolved.take_error());
  gate.release_deferrals(*resolved);

  std::filesystem::path prefix = canonical_root;
  // For "rock/live/a.mp3" this looks at "rock", "rock/live" and then the file. A link at any level
  // is refused, even if its target lies inside the root.
  for (const auto& component : std::filesystem::path(relative)) {
    prefix /= component;
    if (is_system_directory_path(path_to_string(prefix)))
      return failure(std::string("AUDIO_INACCESSIBLE: ") + "VEXMORA_SYSTEM_DIRECTORY_EXCLUDED");
    auto metadata = gated_link_metadata(gate, prefix, gate_op::audio_path_check);
    if (!metadata) return failure(audio_error_text(metadata.error()));
    if (metadata->is_name_surrogate) return failure("AUDIO_REPARSE_REFUSED");
  }

  auto canonical = gated_canonical(gate, *resolved, gate_op::canonicalize, false);
  if (!canonical) return failure(audio_error_text(canonical.error()));
  const std::string canonical_text = path_to_string(*canonical);
  const auto below = relative_text_below(canonical_text, root_text);
  // The earlier test saw the path as given; this one judges where it really leads.
  if (!below || below->empty() || is_system_directory_path(canonical_text)) return failure(kOutside);
  // The size and time in the entry come from this opening, so a file that can be seen but not
  // opened does not pass.
  auto opened = gated_open_metadata(gate, *canonical, gate_op::audio_open);
  if (!opened) return failure(audio_error_text(opened.error()));
  if (opened->is_directory || opened->size == 0 || opened->is_name_surrogate) return failure("AUDIO_FILE_INVALID");
  // A negative time is raised to 0, since the cast would turn -1 into 18446744073709551615.
  return MusicEntry{canonical_text, slashed(relative), opened->size,
                    static_cast<std::uint64_t>(std::max<std::int64_t>(opened->modified_ms, 0))};
}

namespace {

MusicFileCheck checked(Result<MusicEntry> entry) {
  if (entry) return {"verified", std::move(*entry), std::nullopt};
  const std::string& text = entry.error();
  // The 14 characters are "AUDIO_MISSING:" with its colon. Any other error, a path outside the
  // root included, counts as "inaccessible".
  const bool missing = text.compare(0, 14, "AUDIO_MISSING:") == 0;
  return {missing ? "missing" : "inaccessible", std::nullopt, text};
}

// The loaded index of `main` if the scan state holds one, after checking the folder
// is still the one it was listed from.
template <class Work>
std::optional<std::string> with_loaded_main(MusicScans& scans, FileGate& gate, const std::filesystem::path& main,
                                            Work&& work) {
  return scans.scan_lock.locked([&]() -> std::optional<std::string> {
    if (scans.scan_lock.broken()) return std::string("FOLDER_SCAN_LOCK");
    // Nothing loaded, or another folder loaded, is no error: the work is skipped and the caller
    // gets the same empty result as after a success.
    if (!scans.loaded || scans.loaded->root != main) return std::nullopt;
    auto identity = read_folder_identity(gate, main);
    if (!identity) return identity.take_error();
    // Compared under the lock right before the work, so the report is not altered on behalf of a
    // directory that has since been replaced.
    if (*identity != scans.loaded->report.source_identity) return std::string("INDEX_SOURCE_CHANGED");
    work(scans.loaded->report);
    return std::nullopt;
  });
}

// Puts the checked entry into the loaded report; true when the report changed.
bool merge_checked_entry(ScanReport& report, const MusicEntry& entry) {
  const std::string key = entry_key(entry.relative_path);
  auto known = std::find_if(report.files.begin(), report.files.end(),
                            [&](const MusicEntry& file) { return entry_key(file.relative_path) == key; });
  if (known == report.files.end()) {
    // At the limit a new file is left out and counts as no change, while a known one is still
    // updated.
    if (report.files.size() >= kIndexEntryLimit) return false;
    report.files.push_back(entry);
    return true;
  }
  // Must be worked out before the entry is overwritten. The relative path is compared too, because
  // equal keys can stand for differently written names.
  const bool changed = known->bytes != entry.bytes || known->modified_ms != entry.modified_ms ||
                       known->relative_path != entry.relative_path || known->absolute_path != entry.absolute_path;
  *known = entry;
  return changed;
}

// Pending paths are absolute, so each is first made relative to the main folder and then compared
// by key. One that does not lie below it is kept.
bool drop_pending_path(ScanReport& report, const std::filesystem::path& main, const MusicEntry& entry) {
  const std::string key = entry_key(entry.relative_path);
  const std::string main_text = path_to_string(main);
  const auto before = report.pending_paths.size();
  std::erase_if(report.pending_paths, [&](const std::filesystem::path& pending) {
    auto below = relative_text_below(path_to_string(pending), main_text);
    return below && entry_key(*below) == key;
  });
  if (report.pending_paths.size() == before) return false;
  report.pending_checks = report.pending_paths.size();
  // Rebuilt from the start because it shows only the first 20: when one of the first 20 out of 25
  // is dropped, the former 21st moves into view.
  report.waiting_paths.clear();
  for (std::size_t i = 0; i < report.pending_paths.size() && i < kWaitingPathsShown; ++i)
    report.waiting_paths.push_back(path_to_string(report.pending_paths[i]));
  return true;
}

}  // namespace

Result<MusicFileCheck> check_music_file(const SavedFolderPlace& place, MusicScans& scans, std::int64_t now_ms,
                                        const std::string& absolute_path) {
  auto main = authorized_music_root(place);
  if (!main) return failure(main.take_error());
  auto root = authorized_root_for_path(place, absolute_path);
  if (!root) return failure(root.take_error());
  // The loaded report is left alone here, as it describes the main folder.
  if (*root != *main) {
    auto entry = check_audio_file(place.gate, *root, absolute_path);
    if (entry) entry->relative_path = prefixed_relative_path(path_to_string(*root), entry->relative_path);
    return checked(std::move(entry));
  }
  // Does no work on the report; it makes a replaced folder or a broken lock fail the call before
  // the file is examined. The lock is not held during that examination, hence the second pass
  // below.
  if (auto error = with_loaded_main(scans, place.gate, *main, [](ScanReport&) {})) return failure(std::move(*error));
  auto entry = check_audio_file(place.gate, *main, absolute_path);
  // A file that fails its check leaves the report as it was, including an entry already known for
  // it.
  if (!entry) return checked(std::move(entry));
  auto error = with_loaded_main(scans, place.gate, *main, [&](ScanReport& report) {
    // Both steps run before their results are combined; joined directly with "||", a changed entry
    // would skip the dropping of its pending path.
    const bool changed = merge_checked_entry(report, *entry);
    const bool dropped = drop_pending_path(report, *main, *entry);
    // The index is written only when something changed, so checking an unchanged file again costs
    // no write.
    if (changed || dropped) save_folder_index(place.app_data, *main, report, place.gate, now_ms);
  });
  if (error) return failure(std::move(*error));
  return checked(std::move(entry));
}

void bind_music_file_check_command(Dispatcher& dispatcher) {
  dispatcher.bind("native_check_music_file", [](const CommandContext& context, const DecodedArgs& args) {
    HostServices& services = context.services;
    auto check =
        check_music_file({services.folders.app_data, services.file_gate, services.asset_scope},
                         services.states.get<MusicScans>(), services.clock.unix_ms(), args.text("absolutePath"));
    // A missing file is still a JSON answer with its state; an error means the check could not be
    // carried out.
    if (!check) return Answer::error(check.take_error());
    return Answer::json(music_file_check_body(*check));
  });
}

}  // namespace quarnel
