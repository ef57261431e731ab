#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/records/command_records.h"
#include "core/records/result.h"
#include "core/records/stored_records.h"

namespace quarnel {

inline constexpr const char* kProgressEvent = "vexmora-organize-progress";

// The one cancel flag every run reads before each item.
std::atomic<bool>& organize_cancel_flag();

// What a run needs of the host around it.
struct OrganizeRunPlace {
  std::filesystem::path home;                      // the user's home, for the root checks
  std::vector<std::filesystem::path> music_roots;  // canonical music folders a source must lie in
  std::filesystem::path app_data;                  // holds the organiser's state file
  std::uint64_t now_ms = 0;
  // Receives (done, total) at multiples of 25 and at the end.
  std::function<void(std::uint64_t, std::uint64_t)> progress;
};

// Points where tests step into a run.
struct OrganizeRunHooks {
  // Between an operation's journal write and its file operation.
  std::function<void(const OrganizeOperation&)> before_operation;
  // In place of the journal writer.
  std::function<std::optional<std::string>(const std::filesystem::path&, const Journal&)> write_journal;
};

// Progress is thinned to multiples of 25 and the last count.
void emit_organize_progress(const OrganizeRunPlace& place, std::uint64_t done, std::uint64_t total);

// Copies or moves every item into its genre folder under `root`, journalling each
// operation before doing it. Fails only before anything is touched.
Result<OrganizeRunResult> organize_run(const std::string& root, const std::string& mode,
                                       const std::vector<OrganizeItem>& items, const OrganizeRunPlace& place,
                                       const OrganizeRunHooks& hooks = {});

}  // namespace quarnel
