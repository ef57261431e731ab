/*
 * Remembers failed accesses by key and answers repeated ones from memory for a while.
 * record_failure fills an entry and may set a deadline; until it passes, deferred_answer returns
 * the recorded failure, unless record_success or release_below clears it first. No method removes
 * an entry, so a path that works again still appears in the snapshot, with the time of its last
 * success.
 */
#include "core/file_access/diagnostics_store.h"

namespace quarnel {

namespace {

// Wall-clock milliseconds, 0 before 1970.
std::uint64_t wall_ms(const Clock& clock) {
  const std::int64_t ms = clock.unix_ms();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

}  // namespace

std::optional<FileFailure> DiagnosticsStore::deferred_answer(std::string_view key, bool deferrable,
                                                             const Clock& clock) {
  if (!deferrable) return std::nullopt;
  auto found = entries_.find(key);
  // Deadlines use the steady clock, so setting the system time neither shortens nor lengthens the
  // wait. At the deadline itself the access runs again.
  if (found == entries_.end() || !found->second.deadline || clock.steady_now() >= *found->second.deadline)
    return std::nullopt;
  FileAccessIssue& issue = found->second.issue;
  // Counted apart from `attempts`, because this call is answered without a new access.
  ++issue.deferred_attempts;
  if (issue.raw_os_error) return FileFailure::os(*issue.raw_os_error);
  return FileFailure::program("Other", issue.message);
}

void DiagnosticsStore::record_failure(std::string_view key, const std::string& path, std::string_view operation,
                                      bool deferrable, const FileFailure& failure, const Clock& clock) {
  // The end of a file is no failure worth keeping.
  if (failure.kind == "UnexpectedEof" && !failure.raw_os_error) return;
  const std::uint64_t now_ms = wall_ms(clock);
  auto found = entries_.find(key);
  if (found == entries_.end()) {
    Entry entry;
    entry.issue.path = path;
    entry.issue.first_attempt_ms = now_ms;
    found = entries_.emplace(std::string(key), std::move(entry)).first;
  }
  // From here on the latest failure overwrites the entry, new or known; the path and the time of
  // the first attempt stay as first recorded.
  Entry& entry = found->second;
  entry.issue.operation = std::string(operation);
  entry.issue.raw_os_error = failure.raw_os_error;
  entry.issue.kind = failure.kind;
  entry.issue.message = failure.text;
  entry.issue.last_attempt_ms = now_ms;
  ++entry.issue.attempts;
  entry.issue.last_access_succeeded_ms.reset();
  // Entries of a listing fail one by one; holding them back would hide the folder's later entries.
  if (deferrable && operation != "directory-entry") entry.deadline = clock.steady_now() + kRetryDelay;
  else entry.deadline.reset();
}

void DiagnosticsStore::record_success(std::string_view key, const Clock& clock) {
  auto found = entries_.find(key);
  // A key that never failed gets no entry, so ordinary successes do not fill the table.
  if (found == entries_.end()) return;
  found->second.deadline.reset();
  found->second.issue.last_access_succeeded_ms = wall_ms(clock);
}

FileAccessReport DiagnosticsStore::snapshot() const {
  FileAccessReport report;
  for (const auto& [key, entry] : entries_) {
    // The report takes the first keys in byte order, not the newest. With 5200 entries it lists
    // 5000, error_paths is 5200 and omitted_issues is 200.
    if (report.issues.size() == kReportedIssues) break;
    report.issues.push_back(entry.issue);
  }
  report.error_paths = entries_.size();
  report.omitted_issues = entries_.size() > kReportedIssues ? entries_.size() - kReportedIssues : 0;
  report.retry_delay_seconds = static_cast<std::uint64_t>(kRetryDelay.count());
  report.repair_performed = false;
  return report;
}

void DiagnosticsStore::release_below(std::string_view folder_key) {
  // Keys sharing a prefix lie together in byte order, so the scan starts at the folder key and
  // stops at the first key without it. For "c:/music", the key "c:/music-old/a" is passed over and
  // keeps its deadline, because no slash follows the prefix; "c:/music/a" is released.
  for (auto it = entries_.lower_bound(folder_key); it != entries_.end(); ++it) {
    std::string_view key = it->first;
    if (!key.starts_with(folder_key)) break;
    if (key.size() == folder_key.size() || key[folder_key.size()] == '/') it->second.deadline.reset();
  }
}

}  // namespace quarnel
