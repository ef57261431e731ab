/*
 * Lists the commands the dispatcher accepts, one row per command, with its argument keys in
 * decoding order, the kind of each key and where the body runs. The Dispatcher constructor indexes
 * these rows by name, decode_args walks a row's keys, and invoke switches on its run kind. The
 * dispatcher keeps pointers to rows and views of their names, so the table has to stay in place
 * and unchanged while a dispatcher or one of its queued tasks is alive.
 */
#include "core/dispatch/command_signature.h"

namespace quarnel {
namespace {

// Short names for the argument kinds, so that a row fits on a line. The optional kinds pair with
// the accessors of DecodedArgs that answer nullopt for an absent or null value; the plain kinds
// pair with accessors that throw when the key is not there.
constexpr ArgKind text = ArgKind::Text;
constexpr ArgKind opt_text = ArgKind::OptionalText;
constexpr ArgKind boolean = ArgKind::Boolean;
constexpr ArgKind opt_boolean = ArgKind::OptionalBoolean;
constexpr ArgKind texts = ArgKind::TextList;
constexpr ArgKind records = ArgKind::RecordList;
// The run kind is a row's default, and binding can change its effect: bind_on_pool moves the body
// of a sync or async row to the blocking pool, and bind_deferred takes async rows alone.
constexpr RunKind sync = RunKind::Sync;
constexpr RunKind async = RunKind::Async;
constexpr RunKind pool = RunKind::AsyncPool;

// In a row the outer braces hold the key list and each inner pair is one key with its kind, so a
// command with a single key still needs both. Key order decides which error a page sees: if artist
// and title are both missing from a native_open_soundcloud call, the artist is reported. Names
// must be unique, because the dispatcher's emplace keeps the first row of a repeated name. A new
// row makes the name known, but it answers NOT_IMPLEMENTED until a body is bound.
const std::vector<CommandSignature> table = {
    // Music folders and file access
    {"native_get_music_folder", {}, pool},
    {"native_add_music_folder", {{"root", text}}, pool},
    {"native_remove_music_folder", {{"root", text}}, pool},
    {"native_clear_music_folder", {}, sync},
    {"native_select_music_folder", {}, pool},
    {"native_select_music_directory", {{"title", opt_text}}, pool},
    {"native_prepare_music_folder", {{"root", text}, {"feedback", opt_boolean}}, pool},
    {"native_commit_music_folder", {{"token", text}}, sync},
    {"native_cancel_music_folder", {{"token", text}}, sync},
    {"native_probe_music_folder", {}, pool},
    {"native_scan_music_folder", {{"force", opt_boolean}}, pool},
    {"native_restore_music_index", {}, pool},
    {"native_resume_music_checks", {}, pool},
    {"native_check_music_file", {{"absolutePath", text}}, pool},
    {"native_file_access_diagnostic", {}, pool},
    {"native_read_current_rekordbox_xml", {}, pool},
    {"native_choose_rekordbox_xml", {{"title", opt_text}}, pool},
    {"native_commit_rekordbox_xml", {{"token", text}}, sync},
    {"native_forget_xml_source", {}, sync},
    // Desktop core
    {"native_close_prompt_shown", {}, sync},
    {"native_close_cancelled", {}, sync},
    {"native_confirm_close", {}, async},
    // Live services and desktop integration
    {"native_bridge_read", {{"route", text}}, pool},
    {"native_bridge_capture", {{"action", text}}, pool},
    {"native_bridge_ensure", {}, pool},
    {"native_bridge_lifecycle", {{"enabled", boolean}, {"confirmed", boolean}}, pool},
    {"native_bridge_bundle_status", {}, pool},
    {"native_open_bridge_interface", {}, sync},
    {"native_detect_serato", {}, pool},
    {"native_drag_local_track", {{"absolutePath", text}}, pool},
    {"native_rekordbox_search_handoff", {{"query", text}, {"provider", opt_text}}, pool},
    {"native_open_live_window", {}, async},
    {"native_open_live_coach_window", {}, async},
    {"native_ensure_live_service", {}, async},
    {"native_open_roadmap_window", {{"html", text}, {"title", text}}, async},
    {"native_roadmap_content", {}, sync},
    {"native_live_window_pin", {{"enabled", boolean}}, sync},
    {"native_live_window_get_pinned", {}, sync},
    {"native_live_window_layout", {{"orientation", text}}, sync},
    {"native_live_window_snap", {{"side", text}}, sync},
    {"native_live_window_minimize", {}, sync},
    {"native_live_focus_main", {}, sync},
    {"native_live_coach_window_layout", {{"orientation", text}}, sync},
    {"native_live_coach_window_is_open", {}, sync},
    {"native_companion_pin", {{"label", text}, {"enabled", boolean}}, sync},
    {"native_companion_get_pinned", {{"label", text}}, sync},
    {"native_clear_vexmora_preferences", {}, sync},
    {"native_close_vexmora_auxiliary_windows", {}, sync},
    {"native_open_zove", {{"query", text}}, sync},
    {"native_open_soundcloud", {{"artist", text}, {"title", text}, {"url", opt_text}}, sync},
    {"native_open_listening_link", {{"url", text}}, sync},
    // File services for artwork, organising and exports
    {"native_extract_local_artwork", {{"absolutePath", text}, {"includeDataUrl", opt_boolean}}, pool},
    {"native_read_cached_artwork", {{"cacheKey", text}}, async},
    {"native_artwork_cache_fingerprints", {{"keys", texts}}, pool},
    {"native_clear_vexmora_cache", {}, sync},
    {"native_musicbrainz_search", {{"query", text}}, pool},
    {"native_organize_choose_root", {{"title", opt_text}}, pool},
    {"native_organize_run", {{"root", text}, {"mode", text}, {"items", records}}, pool},
    {"native_organize_cancel", {}, sync},
    {"native_organize_undo", {{"journal", text}}, pool},
    {"native_organize_last_journal", {}, pool},
    {"native_export_rekordbox_xml", {{"suggestedName", text}, {"xml", text}}, pool},
    {"native_export_text",
     {{"suggestedName", text}, {"content", text}, {"title", opt_text}, {"locale", opt_text}},
     pool},
    {"native_open_export_folder", {{"receipt", text}}, sync},
    // Updates
    {"native_update_check", {}, async},
    {"native_update_install", {}, async},
};

}  // namespace

// The vector is filled during static initialization, so this must not be called from another
// source file's static initializer, which could run first and get an empty span.
std::span<const CommandSignature> command_table() { return table; }

}  // namespace quarnel
