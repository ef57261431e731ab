#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/records/result.h"
#include "core/records/stored_records.h"

namespace quarnel {

inline constexpr const char* kCopySizeMismatch = "ORGANIZE_COPY_SIZE_MISMATCH";
inline constexpr const char* kJournalFolder = ".quarnel-rangement";

// The journal as written on disk: two-space indented JSON, keys in record order.
Result<std::string> organize_journal_text(const Journal& journal);

// Writes the whole journal beside itself ("json.tmp") and renames it into place.
std::optional<std::string> write_organize_journal(const std::filesystem::path& path, const Journal& journal);

// The journal of a path, read whole; larger files than any run writes are refused.
Result<Journal> read_organize_journal(const std::filesystem::path& path);

// Copies to a new file and checks its size; a copy of another size is removed.
std::optional<std::string> copy_file_verified(const std::filesystem::path& from, const std::filesystem::path& to,
                                              std::uint64_t expected_size);

// A rename where possible, else the verified copy and the removal of `from`. Nothing
// is ever replaced, and a failed move leaves no second copy behind.
std::optional<std::string> move_file_verified(const std::filesystem::path& from, const std::filesystem::path& to,
                                              std::uint64_t expected_size);

// Removes a folder that holds nothing; a folder with content stays.
void remove_if_empty(const std::filesystem::path& folder);

// The organiser's own state: the journal of the last run, kept from before its
// first operation so that a run cut short can still be undone.
std::filesystem::path organize_state_path(const std::filesystem::path& app_data);
std::optional<std::string> record_last_journal(const std::filesystem::path& app_data, const std::string& journal);
// The journal path the state file names; nothing for an absent or unreadable file.
std::optional<std::string> read_last_journal(const std::filesystem::path& app_data);

}  // namespace quarnel
