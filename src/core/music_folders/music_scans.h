#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>

#include "core/records/command_records.h"
#include "core/sync/breakable_mutex.h"

namespace quarnel {

// The main folder's last listing, kept between scans.
struct LoadedIndex {
  std::filesystem::path root;
  std::chrono::steady_clock::time_point loaded_at;
  ScanReport report;  // with its pending paths and folder identity
};

// Scan state of the main music folder. `scan_lock` makes folder scans one at a
// time and is held for a whole walk; once a holder left by an exception it stays
// unusable, since the index it guards may be half-changed.
class MusicScans {
 public:
  BreakableMutex scan_lock;
  std::optional<LoadedIndex> loaded;  // under scan_lock
  // Set without the lock when a status finds the main folder gone: the next scan
  // must not trust the index it holds in memory.
  std::atomic<bool> stale{false};
};

// Scan states of the extra music folders, one at a time under `scan_lock`.
class ExtraScans {
 public:
  BreakableMutex scan_lock;
  std::map<std::filesystem::path, ScanReport> reports;  // by extra folder, under scan_lock
};

}  // namespace quarnel
