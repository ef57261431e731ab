#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/music_folders/saved_folder.h"
#include "core/records/command_records.h"
#include "core/records/result.h"

namespace quarnel {

class Dispatcher;

// Extracts the cover of an audio file of the music folders, keeps it in the cache
// under a key from the file, and answers it (with a data URL when asked).
Result<ArtworkResult> extract_local_artwork(const SavedFolderPlace& place, const std::filesystem::path& local_data,
                                            const std::string& absolute_path, bool include_data_url);

// A cached cover by its key; a missing entry is a "cache-miss", not an error.
Result<ArtworkResult> read_cached_artwork(const std::filesystem::path& local_data, const std::string& key);

// The JSON object of key -> fingerprint.
Result<std::string> artwork_fingerprints_body(const std::filesystem::path& local_data,
                                              const std::vector<std::string>& keys);

// Binds native_extract_local_artwork, native_read_cached_artwork,
// native_artwork_cache_fingerprints and native_clear_vexmora_cache.
void bind_artwork_commands(Dispatcher& dispatcher);

}  // namespace quarnel
