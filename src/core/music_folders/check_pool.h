#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/file_access/file_gate.h"
#include "core/ports/events.h"
#include "core/records/command_records.h"

namespace quarnel {

inline constexpr const char* kChecksReadyEvent = "vexmora-music-checks-ready";

// What confirming one candidate audio file found.
struct CheckResult {
  enum class Kind { Entry, Excluded, Skipped, Unreadable };
  Kind kind = Kind::Unreadable;
  MusicEntry entry;  // for Entry
};

// One check in flight, shared by the registry, the batch that scheduled it and its worker.
struct FileCheck {
  std::string key;
  std::filesystem::path file;
  std::mutex mutex;
  std::optional<CheckResult> result;  // under `mutex`
  // Set when the batch stopped waiting: the worker then tells the pages it finished.
  std::atomic<bool> abandoned{false};
};

// Replaces the callback that tells the pages a pending check finished, with the
// folder's display text.
void set_checks_ready_notifier(std::function<void(const std::string& root)> notifier);
// Tells every page through `events`.
void set_checks_ready_notifier(EventSink& events);
void notify_checks_ready(const std::filesystem::path& folder);

// Hands the check to the process's check workers, or nothing while the queue or the
// registry is full. A file already in flight answers its running check.
std::shared_ptr<FileCheck> schedule_file_check(const std::filesystem::path& folder, const std::filesystem::path& file,
                                               FileGate& gate);
std::optional<CheckResult> take_check_result(FileCheck& check);
std::uint64_t completed_check_count();
// Returns when a check completed since `seen` or after 50 ms.
void wait_for_check_progress(std::uint64_t seen);

// The check itself: canonical path inside the folder, opened and measured.
CheckResult check_music_file(FileGate& gate, const std::filesystem::path& folder, const std::filesystem::path& file);

// Confirms candidates into `report` for about 1 s without any completion or 5 s in
// all; answers the candidates still pending, in order. `progress` runs at most every 200 ms.
std::vector<std::filesystem::path> run_check_batch(const std::filesystem::path& folder,
                                                   const std::vector<std::filesystem::path>& candidates, FileGate& gate,
                                                   ScanReport& report, const std::function<void()>& progress);

// Works off the report's pending paths; `events` may be null (no progress events).
void resume_music_checks(const std::filesystem::path& folder, ScanReport& report, FileGate& gate, EventSink* events,
                         std::chrono::steady_clock::time_point start);

// Drops the pending paths below `folder` whose relative text, compared by the path
// rules' case, equals `relative` (given in that comparable form).
void remove_pending_path(std::vector<std::filesystem::path>& pending, const std::filesystem::path& folder,
                         std::string_view relative, PathRules rules = platform::native_path_rules());

// The first 20 pending paths as the pages see them.
std::vector<std::string> waiting_paths_of(const std::vector<std::filesystem::path>& pending);

}  // namespace quarnel
