#include "core/app/command_bindings.h"

#include "core/app/close_commands.h"
#include "core/artwork/artwork_commands.h"
#include "core/bridge/bridge_commands.h"
#include "core/cover_search/musicbrainz_search.h"
#include "core/drag/track_drag.h"
#include "core/exports/export_commands.h"
#include "core/handoff/rekordbox_handoff.h"
#include "core/links/link_commands.h"
#include "core/music_folders/folder_dialog_commands.h"
#include "core/music_folders/folder_probe.h"
#include "core/music_folders/folder_selection.h"
#include "core/music_folders/music_file_check.h"
#include "core/music_folders/music_folder_commands.h"
#include "core/music_folders/scan_job.h"
#include "core/music_folders/xml_source.h"
#include "core/organize/organize_commands.h"
#include "core/serato/serato_detection.h"
#include "core/updates/update_commands.h"
#include "core/windows/live_window_commands.h"
#include "core/windows/roadmap_window.h"

namespace quarnel {

void bind_commands(Dispatcher& dispatcher) {
  bind_close_commands(dispatcher);
  bind_export_commands(dispatcher);
  bind_music_folder_commands(dispatcher);
  bind_bridge_commands(dispatcher);
  bind_link_commands(dispatcher);
  bind_serato_command(dispatcher);
  bind_folder_dialog_commands(dispatcher);
  bind_scan_commands(dispatcher);
  bind_live_window_commands(dispatcher);
  bind_track_drag_command(dispatcher);
  bind_rekordbox_handoff_command(dispatcher);
  bind_folder_probe_command(dispatcher);
  bind_folder_selection_commands(dispatcher);
  bind_xml_source_commands(dispatcher);
  bind_music_file_check_command(dispatcher);
  bind_roadmap_commands(dispatcher);
  bind_artwork_commands(dispatcher);
  bind_cover_search_commands(dispatcher);
  bind_organize_commands(dispatcher);
  bind_update_commands(dispatcher);
}

}  // namespace quarnel
