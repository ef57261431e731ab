#pragma once

#include "core/music_folders/music_scans.h"
#include "core/music_folders/saved_folder.h"
#include "core/ports/clock.h"
#include "core/ports/events.h"

namespace quarnel {

class Dispatcher;

inline constexpr const char* kInitialScanEvent = "vexmora-music-index-initial-scan";

// What a scan job reaches.
struct ScanPlace {
  SavedFolderPlace folders;
  EventSink& events;
  const Clock& clock;
  MusicScans& main;
  ExtraScans& extras;
};

// The main folder from memory, its index file or a walk, then every reachable
// extra folder merged in. `resume` finishes the main folder's pending checks.
Result<ScanReport> run_scan_job(const ScanPlace& place, bool force, bool resume);
Result<ScanReport> scan_main_root(const ScanPlace& place, bool force, bool resume);
void scan_extra_roots(const ScanPlace& place, ScanReport& report, bool force);

// Binds native_scan_music_folder, native_restore_music_index and native_resume_music_checks.
void bind_scan_commands(Dispatcher& dispatcher);

}  // namespace quarnel
