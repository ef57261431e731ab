#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/records/command_records.h"
#include "core/records/result.h"

namespace quarnel {

inline constexpr const char* kJournalPathError = "ORGANIZE_JOURNAL_PATH";

// The journal path lies directly in a folder named exactly ".quarnel-rangement".
bool is_journal_path(const std::filesystem::path& journal_path);

// Reverses a run's journal newest first: copies deleted, moved files put back;
// anything that no longer looks as the run left it stays. Only a journal written
// for its own root is read: its `to` paths under that root and, for a move, its
// `from` paths inside the music folders.
Result<OrganizeUndoResult> organize_undo(const std::filesystem::path& journal_path,
                                         const std::vector<std::filesystem::path>& music_roots);

}  // namespace quarnel
