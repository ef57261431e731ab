#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>

#include "core/records/command_records.h"

namespace quarnel {

// Scan state of the main music folder. `scan_lock` makes folder scans one at a
// time and is held for a whole walk.
class MusicScans {
 public:
  std::mutex scan_lock;
  // Set without the lock when a status finds the main folder gone: the next scan
  // must not trust the index it holds in memory.
  std::atomic<bool> stale{false};
};

// Scan states of the extra music folders, one at a time under `scan_lock`.
class ExtraScans {
 public:
  std::mutex scan_lock;
  std::map<std::filesystem::path, ScanReport> reports;  // by extra folder, under scan_lock
};

}  // namespace quarnel
