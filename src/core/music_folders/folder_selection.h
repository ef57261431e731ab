#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "core/music_folders/music_scans.h"
#include "core/music_folders/root_admission.h"
#include "core/music_folders/saved_folder.h"
#include "core/pending_sources/pending_sources.h"
#include "core/ports/clock.h"
#include "core/ports/events.h"

namespace quarnel {

class Dispatcher;

inline constexpr const char* kFolderProgressEvent = "vexmora-folder-progress";
inline constexpr std::chrono::seconds kFolderPaintWait{10};

// What preparing and adopting a folder reach.
struct FolderSelectionPlace {
  SavedFolderPlace folders;
  EventSink& events;
  const Clock& clock;
  MusicScans& scans;
  PendingSources& pending;
  RootAdmission admission;
};

// Checks and lists a folder a page names (one the host's dialog answered, or a saved
// one), optionally after the page confirmed it painted the progress, and parks it.
Result<FolderPreparation> prepare_music_folder(const FolderSelectionPlace& place, const std::string& root,
                                               bool feedback);

// Adopts a parked folder without walking it again: the parked listing is its first report.
Result<ScanReport> commit_music_folder(const FolderSelectionPlace& place, const std::string& token);

// Binds native_select_music_folder, native_prepare_music_folder,
// native_commit_music_folder and native_cancel_music_folder.
void bind_folder_selection_commands(Dispatcher& dispatcher);

}  // namespace quarnel
