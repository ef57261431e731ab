/*
 * Walks a folder tree with an explicit stack and turns it into a scan report. Each folder taken
 * off the stack is listed, and its entries become either further folders to list or audio
 * candidates, which are checked in one batch once the walk is over. Failures along the way are
 * counted and do not stop it. The outer entry point reads the root's identity before and after, so
 * a listing is only handed out for a directory that stayed in place.
 */
#include "core/music_folders/folder_walk.h"

#include <chrono>
#include <unordered_set>
#include <vector>

#include "core/file_access/gated_operations.h"
#include "core/music_folders/check_pool.h"
#include "core/music_folders/folder_index.h"
#include "core/music_folders/scan_progress.h"
#include "core/paths/path_text.h"
#include "platform/error_mode.h"
#include "platform/volumes.h"

namespace quarnel {

namespace {

// Good for a single run, which moves the report out. The root is held by reference and must
// outlive the object.
class FolderWalk {
 public:
  FolderWalk(const std::filesystem::path& root, FileGate& gate, EventSink* events)
      : root_(root), root_text_(path_to_string(root)), gate_(gate), events_(events) {
    report_.root = root_text_;
  }

  ScanReport run() {
    emit_progress();
    stack_.push_back(root_);
    // Entered up front so that no folder resolving back to the root lists it a second time.
    visited_.insert(root_.native());
    while (!stack_.empty() && !report_.truncated) {
      std::filesystem::path folder = std::move(stack_.back());
      stack_.pop_back();
      list(folder);
    }
    const auto progress = [&] {
      report_.elapsed_ms = milliseconds_since(started_);
      emit_progress();
    };
    // Also runs after a truncated walk, so the candidates gathered up to the limit are still
    // checked.
    report_.pending_paths = run_check_batch(root_, candidates_, gate_, report_, progress);
    report_.pending_checks = report_.pending_paths.size();
    report_.waiting_paths = waiting_paths_of(report_.pending_paths);
    report_.elapsed_ms = milliseconds_since(started_);
    // Taken after the batch, because the checks go through the same gate and may have added
    // issues.
    report_.errors = issues_below(gate_.snapshot().issues, report_.root);
    emit_progress();
    // A member is not moved implicitly on return; without the move the whole report would be
    // copied.
    return std::move(report_);
  }

 private:
  void emit_progress() {
    if (events_) emit_scan_progress(*events_, report_, false);
  }

  void list(const std::filesystem::path& folder) {
    if (is_system_directory_path(path_to_string(folder))) {
      ++report_.excluded_directories;
      return;
    }
    // Counted before the opening, so a folder that cannot be opened is in both counters.
    ++report_.enumerated_directories;
    auto listing = gated_open_listing(gate_, folder, gate_op::read_directory);
    if (!listing) {
      ++report_.unreadable;
      return;
    }
    if (folder == root_) report_.root_readable = true;
    std::error_code outcome;
    // The error-code form does not throw. On failure it turns the iterator into the end, so the
    // loop stops with the outcome set and the code below it accounts for it.
    for (auto& it = *listing; it != std::filesystem::directory_iterator(); it.increment(outcome)) {
      if (progress_due(last_progress_)) {
        report_.elapsed_ms = milliseconds_since(started_);
        emit_progress();
      }
      // Tested only when another entry exists: 350,000 entries fit, and the next one sets the
      // flag.
      if (report_.visited >= kWalkEntryLimit || candidates_.size() >= kWalkCandidateLimit) {
        report_.truncated = true;
        return;
      }
      ++report_.visited;
      if (!gated_entry_outcome(gate_, folder, outcome, true)) {
        ++report_.unreadable;
        continue;
      }
      look_at(*it);
    }
    if (outcome) {
      // The listing failed while moving to its next entry.
      ++report_.visited;
      if (!gated_entry_outcome(gate_, folder, outcome, true)) ++report_.unreadable;
    }
  }

  void look_at(const std::filesystem::directory_entry& entry) {
    const std::filesystem::path& path = entry.path();
    if (is_system_directory_path(path_to_string(path))) {
      ++report_.excluded_directories;
      return;
    }
    auto type = gated_entry_type(gate_, entry);
    if (!type) {
      ++report_.unreadable;
      return;
    }
    // Must precede the directory test, or a link to a folder would be descended into. Links are
    // not counted.
    if (type->is_name_surrogate) return;
    if (type->is_directory) {
      descend(path);
      return;
    }
    // Chosen by name alone; the file itself is examined in the batch.
    if (is_audio_extension(path_to_string(path))) candidates_.push_back(path);
  }

  void descend(const std::filesystem::path& folder) {
    // Another volume mounted here: passed over like a link.
    if (platform::is_mount_point(folder)) return;
    auto canonical = gated_canonical(gate_, folder, gate_op::canonicalize_directory, false);
    if (!canonical) {
      ++report_.unreadable;
      return;
    }
    const std::string text = path_to_string(*canonical);
    if (is_system_directory_path(text)) {
      ++report_.excluded_directories;
      return;
    }
    // Drops a folder that resolves outside the root and one already met, which also keeps a cycle
    // from running forever.
    if (!lies_at_or_below(text, root_text_) || !visited_.insert(canonical->native()).second) return;
    stack_.push_back(std::move(*canonical));
  }

  const std::filesystem::path& root_;
  const std::string root_text_;
  FileGate& gate_;
  EventSink* const events_;
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  // Initialised from the start time, so it must stay declared after it.
  std::chrono::steady_clock::time_point last_progress_ = started_;
  ScanReport report_;
  std::vector<std::filesystem::path> stack_;
  std::unordered_set<std::filesystem::path::string_type> visited_;
  std::vector<std::filesystem::path> candidates_;
};

}  // namespace

ScanReport walk_music_root(const std::filesystem::path& root, FileGate& gate, EventSink* events) {
  const platform::QuietMediaErrors quiet;  // an empty drive must not raise a system dialog mid-walk
  return FolderWalk(root, gate, events).run();
}

// Under the Windows rules "E:\Music" and "/a/b.mp3" give "E/Music/a/b.mp3". Under the Linux rules
// a backslash is kept, being an ordinary character in a name there.
std::string prefixed_relative_path(std::string_view folder_text, std::string_view relative, PathRules rules) {
  std::string prefix;
  for (char c : folder_text) {
    if (c == ':') continue;
    prefix.push_back(rules == PathRules::Windows && c == '\\' ? '/' : c);
  }
  const std::size_t first = prefix.find_first_not_of('/');
  const std::size_t last = prefix.find_last_not_of('/');
  prefix = first == std::string::npos ? std::string() : prefix.substr(first, last - first + 1);
  const std::size_t start = relative.find_first_not_of('/');
  prefix.push_back('/');
  if (start != std::string_view::npos) prefix += relative.substr(start);
  return prefix;
}

Result<ScanReport> walk_unchanged_root(const std::filesystem::path& root, FileGate& gate, EventSink* events) {
  auto before = read_folder_identity(gate, root);
  if (!before) return failure(before.take_error());
  ScanReport report = walk_music_root(root, gate, events);
  auto after = read_folder_identity(gate, root);
  if (!after) return failure(after.take_error());
  if (*before != *after) return failure("INDEX_SOURCE_CHANGED");
  // Kept with the report so that a later commit or file check can compare it with the directory
  // then at that path.
  report.source_identity = std::move(after.value());
  return report;
}

}  // namespace quarnel
