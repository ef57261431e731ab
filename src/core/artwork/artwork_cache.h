#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/result.h"
#include "platform/files.h"

namespace quarnel {

inline constexpr std::string_view kArtworkCacheFolder = "artwork-cache-v2";
// Fingerprints look at no more keys than this per call.
inline constexpr std::size_t kFingerprintKeyLimit = 60000;

// The cache folder below the local application data folder, created with its parents.
Result<std::filesystem::path> artwork_cache_dir(const std::filesystem::path& local_data);

// FNV-1a 64 of the bytes, as 16 lower-case hexadecimal digits.
std::string fnv1a64_hex(std::string_view bytes);

// "{16 digits}.{ext}" from the canonical audio path, its length and write time and
// the picture's MIME type: a file that changes gets a new name.
std::string artwork_cache_entry_name(const std::filesystem::path& audio_path, const platform::FileMetadata& audio,
                                     std::string_view mime);

// The entry's path for a key from the page, or the key's error text.
Result<std::filesystem::path> cache_path_for_key(const std::filesystem::path& cache_dir, std::string_view key);

std::string mime_for_cache_key(std::string_view key);

// "data:{mime};base64,{standard base64}".
std::string data_url(std::string_view mime, std::string_view bytes);

enum class EntryWriteStep { TemporaryWritten };

// Puts a new entry in place whole: the bytes go to a temporary file of the cache
// folder, then are moved to the entry's name unless something is already there.
// Nothing is written when the entry exists. Answers nothing or the error text.
std::optional<std::string> write_cache_entry(const std::filesystem::path& entry, std::string_view bytes,
                                             const std::function<void(EntryWriteStep)>& after_step = {});

// A cached picture of 1 byte to 16 MiB (the largest the extraction caches);
// nothing when no regular file is there.
Result<std::optional<std::string>> read_cache_entry(const std::filesystem::path& entry);

// Key (as received) -> first 10 bytes of the entry's SHA-256 in hex; bad keys and
// missing, unreadable or empty entries are left out.
std::map<std::string, std::string> artwork_cache_fingerprints(const std::filesystem::path& cache_dir,
                                                              const std::vector<std::string>& keys);

// Removes the cache's entries (and nothing else) from local_data's cache folder;
// answers how many, or the first error.
Result<std::uint64_t> clear_artwork_cache(const std::filesystem::path& local_data);

}  // namespace quarnel
