/*
 * Puts back what an organising run did, using the journal it left. organize_undo checks the
 * journal's place, its `undone` mark and all its paths before it touches a file, then passes the
 * operations to reverse from last to first. An operation that can't be reversed is skipped with a
 * reason and the others go on. At the end the journal is marked as undone.
 */
#include "core/organize/organize_undo.h"

#include <algorithm>

#include "core/file_access/file_failure.h"
#include "core/organize/organize_files.h"
#include "core/paths/path_text.h"
#include "platform/files.h"

namespace quarnel {

namespace {

// Compares whole components, so a name such as "..a" is accepted.
bool has_dot_components(const std::filesystem::path& path) {
  return std::any_of(path.begin(), path.end(),
                     [](const std::filesystem::path& part) { return part == "." || part == ".."; });
}

// The canonical form of the part of `path` that exists, with the rest appended.
std::optional<std::filesystem::path> canonical_as_far_as_exists(const std::filesystem::path& path) {
  // Dot parts are refused because the missing tail is appended unresolved, and a ".." in it could
  // lead out of the folder being tested.
  if (!path.is_absolute() || has_dot_components(path)) return std::nullopt;
  std::filesystem::path existing = path;
  std::filesystem::path rest;
  std::filesystem::path canonical;
  // canonical_path returns a true value on failure, so each turn strips one name. If only /m
  // exists of /m/Jazz/a.mp3, a.mp3 and then Jazz move to `rest` and go back behind the resolved
  // /m.
  while (platform::canonical_path(existing, canonical)) {
    // The parent of a bare root is the root itself, so without this exit the loop would not end.
    if (!existing.has_relative_path()) return std::nullopt;
    rest = existing.filename() / rest;
    existing = existing.parent_path();
  }
  return rest.empty() ? canonical : canonical / rest;
}

// `folder` must already be canonical, since only `path` is resolved here. The folder itself does
// not count as below.
bool strictly_below(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const auto resolved = canonical_as_far_as_exists(path);
  if (!resolved) return false;
  const std::string text = path_to_string(*resolved);
  const std::string folder_text = path_to_string(folder);
  return lies_at_or_below(text, folder_text) && path_key(text) != path_key(folder_text);
}

// A failed lookup also answers true, so a journal folder that can't be examined is refused like a
// link.
bool is_link(const std::filesystem::path& path) {
  platform::FileMetadata metadata;
  return platform::file_metadata(path, false, metadata) || metadata.is_name_surrogate;
}

// Whether the journal belongs to the root it names and stays within its places.
bool journal_fits(const std::filesystem::path& journal_path, const Journal& journal,
                  const std::vector<std::filesystem::path>& music_roots) {
  const auto folder = journal_path.parent_path();
  std::filesystem::path root;
  std::filesystem::path folder_parent;
  if (is_link(folder) || platform::canonical_path(path_from_text(journal.root), root) ||
      platform::canonical_path(folder.parent_path(), folder_parent) || root != folder_parent)
    return false;
  // One operation outside its bounds refuses the whole journal. For a copy `from` is not checked,
  // because undoing a copy only looks at it, while undoing a move writes there.
  return std::all_of(journal.ops.begin(), journal.ops.end(), [&](const OrganizeOperation& op) {
    if (!strictly_below(path_from_text(op.to), root)) return false;
    if (journal.mode == "copy") return true;
    return std::any_of(music_roots.begin(), music_roots.end(), [&](const std::filesystem::path& music) {
      return strictly_below(path_from_text(op.from), music);
    });
  });
}

bool exists_without_following(const std::filesystem::path& path) {
  platform::FileMetadata metadata;
  return !platform::file_metadata(path, false, metadata);
}

// The reason an op stays, or nothing once it is reversed.
std::optional<std::string> reverse(const Journal& journal, const OrganizeOperation& op) {
  const auto from = path_from_text(op.from);
  const auto to = path_from_text(op.to);
  std::error_code error;
  const auto status = std::filesystem::status(to, error);
  platform::FileMetadata metadata;
  // A target that was edited to another length, replaced by a folder or removed stays as it is.
  if (error || !std::filesystem::is_regular_file(status) || platform::file_metadata(to, true, metadata) ||
      metadata.size != op.size)
    return "CHANGED_OR_GONE";
  if (journal.mode == "copy") {
    platform::FileMetadata original;
    // The copy is deleted only while the original can still be found, as it might otherwise be the
    // last one left.
    if (platform::file_metadata(from, true, original)) return "ORIGINAL_GONE";
    // remove returns false without an error when there was nothing to delete, hence the fixed
    // text.
    if (!std::filesystem::remove(to, error) || error) return error ? FileFailure::from(error).text : "not removed";
    return std::nullopt;
  }
  // A file or link that has since appeared at the old place is not overwritten.
  if (exists_without_following(from)) return "PLACE_TAKEN";
  if (from.has_parent_path()) {
    std::filesystem::create_directories(from.parent_path(), error);
    if (error) return FileFailure::from(error).text;
  }
  return move_file_verified(to, from, op.size);
}

}  // namespace

bool is_journal_path(const std::filesystem::path& journal_path) {
  return journal_path.has_parent_path() && journal_path.parent_path().filename() == kJournalFolder;
}

Result<OrganizeUndoResult> organize_undo(const std::filesystem::path& journal_path,
                                         const std::vector<std::filesystem::path>& music_roots) {
  if (!is_journal_path(journal_path)) return failure(std::string(kJournalPathError));
  auto read = read_organize_journal(journal_path);
  if (!read) return failure("ORGANIZE_JOURNAL: " + read.take_error());
  Journal journal = std::move(*read);
  if (journal.undone) return failure(std::string("ORGANIZE_ALREADY_UNDONE"));
  if (!journal_fits(journal_path, journal, music_roots)) return failure(std::string(kJournalPathError));

  OrganizeUndoResult result{{}, {}, journal.mode};
  const std::string root_key = path_key(journal.root);
  for (auto op = journal.ops.rbegin(); op != journal.ops.rend(); ++op) {
    if (auto reason = reverse(journal, *op)) {
      result.skipped.push_back({op->track_id, std::move(*reason)});
      continue;
    }
    result.undone.push_back(*op);
    const auto folder = path_from_text(op->to).parent_path();
    // Tried after each reversed operation, so a genre folder goes once its last file has left. The
    // root itself is exempt.
    if (path_key(path_to_string(folder)) != root_key) remove_if_empty(folder);
  }
  // Set even when operations were skipped, so a second undo is refused. If the mark can't be
  // saved, a repeat finds the reversed targets gone and skips them.
  journal.undone = true;
  static_cast<void>(write_organize_journal(journal_path, journal));  // the answer holds what was done
  return result;
}

}  // namespace quarnel
