#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/file_access/file_failure.h"
#include "core/ports/clock.h"
#include "core/records/command_records.h"

namespace quarnel {

// One record per gate key that ever failed, with the retry deadline that lets a
// deferrable access answer the recorded failure instead of touching the disk.
// Not locked itself: the file gate holds its lock around every call. The clock is
// read only when a record changes.
class DiagnosticsStore {
 public:
  using Instant = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::seconds kRetryDelay{300};
  static constexpr std::size_t kReportedIssues = 5000;

  // The recorded failure to answer in place of running a deferrable access.
  std::optional<FileFailure> deferred_answer(std::string_view key, bool deferrable, const Clock& clock);

  void record_failure(std::string_view key, const std::string& path, std::string_view operation, bool deferrable,
                      const FileFailure& failure, const Clock& clock);
  void record_success(std::string_view key, const Clock& clock);

  FileAccessReport snapshot() const;
  std::size_t size() const { return entries_.size(); }
  // Clears the deadlines of the keys at or below the folder key.
  void release_below(std::string_view folder_key);

 private:
  struct Entry {
    FileAccessIssue issue;
    std::optional<Instant> deadline;
  };
  std::map<std::string, Entry, std::less<>> entries_;  // byte order of the keys
};

}  // namespace quarnel
