#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/file_access/file_gate.h"
#include "core/records/command_records.h"
#include "core/records/result.h"
#include "core/records/stored_records.h"

namespace quarnel {

inline constexpr const char* kIndexFolderName = "library-index-v1";
inline constexpr std::uint64_t kIndexFileLimit = 41'943'040;
inline constexpr std::uint64_t kIndexEntryLimit = 70'000;
inline constexpr std::uint64_t kIndexVisitedLimit = 350'000;

// The folder's key names its file: the SHA-256 of file_gate_key, in hex, ".json".
std::filesystem::path index_file_path(const std::filesystem::path& index_folder, const std::filesystem::path& folder);

// The gate's folder identity, its failures as "INDEX_ROOT_IDENTITY: {text}".
Result<std::string> read_folder_identity(FileGate& gate, const std::filesystem::path& folder);

// A relative path of an index file joined to its folder, or "INDEX_PATH_INVALID" /
// "INDEX_PATH_EXCLUDED". Works on texts so that both rule sets can be exercised.
Result<std::string> resolve_index_entry_text(std::string_view folder, std::string_view relative,
                                             PathRules rules = platform::native_path_rules());
Result<std::filesystem::path> resolve_index_entry_path(const std::filesystem::path& folder, std::string_view relative);

using SeenKeys = std::unordered_set<std::string>;
std::optional<std::string> validate_index_entry(std::string_view folder, const MusicEntry& entry, SeenKeys& seen,
                                                PathRules rules = platform::native_path_rules());
std::optional<std::string> validate_pending_path(std::string_view folder, std::string_view relative, SeenKeys& seen,
                                                 PathRules rules = platform::native_path_rules());
std::optional<std::string> validate_manifest(const Manifest& manifest, const std::filesystem::path& folder,
                                             FileGate& gate);
Result<Manifest> validate_index_file(const std::filesystem::path& file, const std::filesystem::path& folder,
                                     FileGate& gate);

// Nothing when the folder has no index file yet; else its report or why none can be used.
Result<std::optional<ScanReport>> load_music_index(const std::filesystem::path& index_folder,
                                                   const std::filesystem::path& folder, FileGate& gate);

// Where a save stands, for tests that stop it half-way.
enum class IndexSaveStep { TemporaryWritten, TemporaryChecked, PreviousKept, Replaced };
using IndexSaveHook = std::function<void(IndexSaveStep)>;

// Writes the folder's index from a report; answers the paths it had to leave out.
// The current file is replaced in one move, after the new one was read back.
Result<std::vector<std::string>> save_music_index(const std::filesystem::path& index_folder,
                                                  const std::filesystem::path& folder, const ScanReport& report,
                                                  FileGate& gate, std::int64_t now_ms,
                                                  const IndexSaveHook& after_step = {});

std::optional<std::string> replace_index_file(const std::filesystem::path& from, const std::filesystem::path& to);

// The save after work on the main folder: never fails, leaves its problems in the
// report's indexWarning and stamps the folder identity.
void save_folder_index(const std::filesystem::path& app_data, const std::filesystem::path& folder, ScanReport& report,
                       FileGate& gate, std::int64_t now_ms);

}  // namespace quarnel
