#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/file_access/file_gate.h"
#include "core/music_folders/music_scans.h"
#include "core/music_folders/saved_folder.h"
#include "core/records/command_records.h"

namespace quarnel {

class Dispatcher;

// The folder a path is to be tested against: the main folder, or the first reachable
// extra folder holding it. Never refuses a path outside every folder.
Result<std::filesystem::path> authorized_root_for_path(const SavedFolderPlace& place, const std::string& path);

// "AUDIO_MISSING: {text}" for a file not found, "AUDIO_INACCESSIBLE: {text}" otherwise.
std::string audio_error_text(const FileFailure& failure);

// Whether a path text lies strictly inside a root text, compared by the path module's key.
bool inside_root_text(std::string_view path, std::string_view root, PathRules rules = platform::native_path_rules());

// The entry of an audio file strictly inside `root`: no link or other reparse point
// on the way, an audio extension, readable and not empty.
Result<MusicEntry> check_audio_file(FileGate& gate, const std::filesystem::path& root, const std::string& path);

// Verifies one file and, below the main folder, brings the loaded index up to date.
Result<MusicFileCheck> check_music_file(const SavedFolderPlace& place, MusicScans& scans, std::int64_t now_ms,
                                        const std::string& absolute_path);

// Binds native_check_music_file.
void bind_music_file_check_command(Dispatcher& dispatcher);

}  // namespace quarnel
