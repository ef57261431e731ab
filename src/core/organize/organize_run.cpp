/*
 * Sorts audio files into genre folders under one root and keeps a journal that an undo can later
 * read. organize_run checks the mode and the root, writes an empty journal, then takes the items
 * in order: plan_item decides, the journal is rewritten with the planned operation, and only then
 * is the file copied or moved. An item that can't be handled is reported as skipped with its
 * reason. The cancel flag is shared by the whole process and read between items.
 */
#include "core/organize/organize_run.h"

#include "core/file_access/file_failure.h"
#include "core/organize/organize_files.h"
#include "core/organize/organize_paths.h"
#include "core/paths/path_text.h"
#include "platform/files.h"

namespace quarnel {

namespace {

constexpr std::uint64_t kProgressStep = 25;

// The operation for one item, or the reason it is left alone.
struct Planned {
  std::optional<OrganizeOperation> op;
  std::filesystem::path source;
  std::filesystem::path target_folder;
  std::string reason;
};

// Only reads the disk. The checks run in order and the first that fails sets the reason and leaves
// `op` empty, which is how the caller recognises a skip.
Planned plan_item(const std::filesystem::path& root, const OrganizeItem& item, const OrganizeRunPlace& place) {
  Planned planned;
  const auto local = resolve_track_location(item.location);
  if (!local) return planned.reason = "NOT_LOCAL", planned;
  planned.source = path_from_text(*local);
  if (!is_organizable_audio(planned.source)) return planned.reason = "NOT_AUDIO", planned;
  // Only a plain file: no folder, link, pipe or device.
  std::error_code error;
  const auto status = std::filesystem::symlink_status(planned.source, error);
  platform::FileMetadata metadata;
  // file_metadata returns a true value on failure. symlink_status does not follow links, so a link
  // to an audio file is not a regular file here and ends as MISSING.
  if (error || !std::filesystem::is_regular_file(status) || platform::file_metadata(planned.source, true, metadata))
    return planned.reason = "MISSING", planned;
  if (!inside_music_roots(place.music_roots, planned.source)) return planned.reason = "NOT_AUTHORIZED", planned;
  planned.target_folder = root / path_from_text(organize_folder_name(item.folder));
  const auto target = planned.target_folder / planned.source.filename();
  // Must come before the EXISTS test, since a file already sorted into its folder would otherwise
  // be reported as a name clash with itself.
  if (is_same_file(planned.source, target)) return planned.reason = "ALREADY_THERE", planned;
  platform::FileMetadata existing;
  // Looks at the name without following links, so even a link that leads nowhere counts as taken.
  if (!platform::file_metadata(target, false, existing)) return planned.reason = "EXISTS", planned;
  const std::string target_text = path_to_string(target);
  planned.op = OrganizeOperation{item.track_id, path_to_string(planned.source),     target_text, metadata.size,
                                 item.location, file_location_for_path(target_text)};
  return planned;
}

}  // namespace

std::atomic<bool>& organize_cancel_flag() {
  static std::atomic<bool> flag{false};
  return flag;
}

void emit_organize_progress(const OrganizeRunPlace& place, std::uint64_t done, std::uint64_t total) {
  // Zero is a multiple too: 60 items report 0, 25, 50 and 60.
  if (place.progress && (done % kProgressStep == 0 || done == total)) place.progress(done, total);
}

Result<OrganizeRunResult> organize_run(const std::string& root_text, const std::string& mode,
                                       const std::vector<OrganizeItem>& items, const OrganizeRunPlace& place,
                                       const OrganizeRunHooks& hooks) {
  if (mode != "copy" && mode != "move") return failure(std::string("ORGANIZE_MODE"));
  const auto root = path_from_text(root_text);
  // Comes before any folder is created, so a refused root gets no journal folder.
  if (auto code = validate_organize_root(root, place.home)) return failure(*code);
  const auto journal_folder = root / kJournalFolder;
  std::error_code error;
  std::filesystem::create_directories(journal_folder, error);
  if (error) return failure("ORGANIZE_JOURNAL: " + FileFailure::from(error).text);

  const auto write = [&](const std::filesystem::path& path, const Journal& journal) {
    return hooks.write_journal ? hooks.write_journal(path, journal) : write_organize_journal(path, journal);
  };
  Journal journal{1, mode, root_text, place.now_ms, {}, false};
  const auto journal_path = journal_folder / ("rangement-" + std::to_string(place.now_ms) + ".json");
  // Writing the journal while it is still empty shows that the folder accepts it before any file
  // is touched. The state file is updated afterwards, so it names a journal that has been written.
  if (auto failed = write(journal_path, journal)) return failure("ORGANIZE_JOURNAL: " + *failed);
  OrganizeRunResult result{path_to_string(journal_path), {}, {}, false};
  if (auto failed = record_last_journal(place.app_data, result.journal)) return failure("ORGANIZE_JOURNAL: " + *failed);
  // Clears a request left over from an earlier run, which would otherwise stop this one at its
  // first item.
  organize_cancel_flag().store(false);

  const std::uint64_t total = items.size();
  for (std::uint64_t i = 0; i < total; ++i) {
    if (organize_cancel_flag().load()) {
      result.cancelled = true;
      break;
    }
    emit_organize_progress(place, i, total);
    const OrganizeItem& item = items[i];
    Planned planned = plan_item(root, item, place);
    if (!planned.op) {
      result.skipped.push_back({item.track_id, planned.reason});
      continue;
    }
    std::filesystem::create_directories(planned.target_folder, error);
    if (error) {
      result.skipped.push_back({item.track_id, "FOLDER: " + FileFailure::from(error).text});
      continue;
    }
    journal.ops.push_back(*planned.op);
    // The journal must list the operation before the file changes, or an interruption could leave
    // a moved file that no undo knows of. If this write fails the run ends, and the items after
    // this one appear in neither `done` nor `skipped`.
    if (auto failed = write(journal_path, journal)) {
      journal.ops.pop_back();
      result.skipped.push_back({item.track_id, "JOURNAL: " + *failed});
      break;
    }
    if (hooks.before_operation) hooks.before_operation(*planned.op);
    const auto target = path_from_text(planned.op->to);
    const auto failed = mode == "copy" ? copy_file_verified(planned.source, target, planned.op->size)
                                       : move_file_verified(planned.source, target, planned.op->size);
    if (!failed) {
      result.done.push_back(*planned.op);
      continue;
    }
    // Takes the failed operation out again so that later writes omit it. Should this rewrite fail,
    // the stale entry stays on disk until the next successful write.
    journal.ops.pop_back();
    static_cast<void>(write(journal_path, journal));  // the op is gone either way
    result.skipped.push_back({item.track_id, "IO: " + *failed});
  }
  emit_organize_progress(place, total, total);
  return result;
}

}  // namespace quarnel
